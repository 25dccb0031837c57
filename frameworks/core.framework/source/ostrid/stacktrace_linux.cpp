#include "configuration.h"

#include <execinfo.h>

#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid::platform
{

__attribute__((noinline)) UInt16 CaptureStackBackTrace(UInt32 framesToSkip, UInt32 framesToCapture, void** frames)
{
	constexpr int DEPTH = 256;
	void* walked[DEPTH];
	const int depth = backtrace(walked, DEPTH);
	if (depth <= 0)
		return 0;
	// The walk starts in this function, or in a wrapper of backtrace when one intercepts it: the caller's frame is
	// the one this function returns to.
	const void* caller = __builtin_return_address(0);
	UInt64 callerAt = 1;
	for (int i = 0; i < depth; ++i)
		if (walked[i] == caller)
		{
			callerAt = static_cast<UInt64>(i);
			break;
		}
	const UInt64 first = callerAt + framesToSkip;
	if (static_cast<UInt64>(depth) <= first)
		return 0;
	UInt64 count = static_cast<UInt64>(depth) - first;
	if (count > framesToCapture)
		count = framesToCapture;
	if (count > 0xffff)
		count = 0xffff;
	std::memcpy(frames, walked + first, count * sizeof(void*));
	return static_cast<UInt16>(count);
}

} // namespace ostrid::platform

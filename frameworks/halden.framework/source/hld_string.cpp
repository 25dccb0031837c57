/*
 * Makes classic-interface copies of Strings: a String constructed in place in given storage, a
 * number's text from the host, and a String's text copied into a new zeroed buffer from the host
 * allocator.
 */
#include "hld_string.h"

#include "hld_memory.h"
#include "hldos_generations.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"
#include "ostrid/module.h"

#include <new>

OSTRID_TRANSLATION_UNIT(::hld::g_module)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header)

namespace
{
// The location under which the C-string buffer is allocated and under which its out-of-memory
// error is set.
const ostrid::SourceLocation CSTRING_LOCATION =
	OSTRID_FRAMEWORK_LOCATION("frameworks/halden.framework/source/hld_string.cpp", 34);
}

ostrid::String* ConstructSharedString(void* storage, const ostrid::String& source)
{
	// Placement new runs the copy constructor on the raw storage and returns the String built
	// there.
	return new (storage) ostrid::String(source);
}

ostrid::String FloatToString(ostrid::Float64 value, ostrid::Int32 before, ostrid::Int32 after, ostrid::Bool exponent,
							 ostrid::UInt32 fill)
{
#if HLD_BRIDGE_ONLY
	ostrid::String text;
	::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::StringFunctions::FloatToString(&text, value, before, after, exponent,
																			   fill);
	return text;
#else
	ostrid::Result<ostrid::StringObject*> number;
	ostrid::hostif::StringConversion::FloatToString64(&number, value, before, after, exponent, fill, nullptr);
	// On a host error the answer is the empty String; otherwise the String takes the host's
	// object.
	if (number.IsError())
		return ostrid::String();
	return ostrid::String::Adopt(number.value);
#endif
}

ostrid::Char* CopyToNewCString(const ostrid::String& text, STRINGENCODING encoding)
{
	const ostrid::Int32 length = hld::StringFunctions::GetCStringLength(&text, static_cast<ostrid::Int32>(encoding));
	// Covers an empty text as well as any negative answer from the host.
	if (length < 1)
		return nullptr;
	// Room for the terminator the host writes and one byte beyond it.
	const ostrid::Int32 size = length + 2;
	auto* buffer = static_cast<ostrid::Char*>(hld::memory::AllocClear(size, CSTRING_LOCATION));
	if (buffer == nullptr)
	{
		ostrid::SetCurrentErrorOfType(CSTRING_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY);
		return nullptr;
	}
	hld::StringFunctions::GetCString(&text, buffer, size, static_cast<ostrid::Int32>(encoding));
	// Example: a length of 5 gives a zeroed 7-byte buffer. The host writes into it, and byte 5 is
	// then set to 0, so the string ends at the measured length whatever the host wrote.
	buffer[length] = 0;
	return buffer;
}

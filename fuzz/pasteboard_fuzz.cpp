// The pasteboard-bridge store file's parser. A store read whole gives its types once each, and written out again it
// reads back the same.
#include "filepasteboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	using namespace pasteboard_bridge;
	const ParsedStore parsed = ParseStore(std::string_view(reinterpret_cast<const char*>(data), size));
	if (parsed.failure)
		return 0;
	const ParsedStore again = ParseStore(FormatStore(parsed.contents));
	if (again.failure || again.contents != parsed.contents)
	{
		std::fprintf(stderr, "pasteboard: a store read whole does not read back the same once written: %s\n",
					 again.failure.value_or("other contents").c_str());
		std::abort();
	}
	return 0;
}

// A plug-in's string table (strings.txt of its resource directory) as the host reads it. A table read whole lists
// each id once; a refused one names the line.
#include "resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::istringstream text(std::string(reinterpret_cast<const char*>(data), size));
	std::map<int, std::string> strings;
	std::string error;
	if (!standin::resources::ParseStringTable(text, "res/strings.txt", &strings, &error)
		&& error.rfind("res/strings.txt:", 0) != 0)
	{
		std::fprintf(stderr, "strings: a refused table does not name its line: %s\n", error.c_str());
		std::abort();
	}
	return 0;
}

// Replays the corpus of one fuzz target without the fuzzer: `fuzz_replay NAME DIR` hands every file of DIR, in name
// order, to the target NAME's input function, as the fuzzer would. A fault aborts under the sanitizers; a folder
// without inputs is an error, so that a corpus cannot go missing unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define HALDEN_FUZZ_TARGET(name) extern "C" int halden_fuzz_##name(const uint8_t* data, size_t size);
#include "fuzz_targets.h"
#undef HALDEN_FUZZ_TARGET

namespace
{

struct Target
{
	const char* name;
	int (*input)(const uint8_t*, size_t);
};

constexpr Target TARGETS[] = {
#define HALDEN_FUZZ_TARGET(name) {#name, halden_fuzz_##name},
#include "fuzz_targets.h"
#undef HALDEN_FUZZ_TARGET
};

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3)
	{
		std::fprintf(stderr, "usage: fuzz_replay NAME DIR\n");
		return 2;
	}
	const std::string name = argv[1];
	const auto target = std::find_if(std::begin(TARGETS), std::end(TARGETS),
									 [&](const Target& t) { return name == t.name; });
	if (target == std::end(TARGETS))
	{
		std::fprintf(stderr, "fuzz_replay: no target %s\n", argv[1]);
		return 2;
	}
	std::vector<std::filesystem::path> inputs;
	std::error_code code;
	for (const auto& entry : std::filesystem::directory_iterator(argv[2], code))
		if (entry.is_regular_file())
			inputs.push_back(entry.path());
	if (code || inputs.empty())
	{
		std::fprintf(stderr, "fuzz_replay: no inputs in %s\n", argv[2]);
		return 1;
	}
	std::sort(inputs.begin(), inputs.end());
	for (const std::filesystem::path& path : inputs)
	{
		std::ifstream file(path, std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		std::fprintf(stderr, "%s: %s (%zu bytes)\n", argv[1], path.filename().c_str(), bytes.size());
		target->input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
	}
	std::printf("%s: %zu inputs replayed\n", argv[1], inputs.size());
	return 0;
}

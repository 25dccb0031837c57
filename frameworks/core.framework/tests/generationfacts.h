// What the host sees of the core framework in each generation that carries it, written out as the host's own numbers
// rather than read from the generations header, so that a wrong entry there fails the tests. The core tests built for
// a generation check against its row.
#pragma once

#include "ostrid/apibase.h"

#include <iterator>
#include <string>

namespace coretest
{

struct GenerationFacts
{
	int floor;
	const char* chainExport;
	ostrid::UInt64 firstWord;
	int initializerOffset;
	ostrid::UInt32 frameworkModuleFlags;
	// The flags a module record carries once constructed, besides those it was given.
	ostrid::UInt32 moduleConstructedFlags;
	ostrid::UInt32 refusedFlags;
	const char* assertion;
	int assertionLine;
	int reportLines[3];
};

// clang-format off
inline constexpr GenerationFacts GENERATION_FACTS[] = {
	{23000, "g_ostrid", 23004, 40, 0x8001000, 0x201, 0x98005e, "Assertion failed: g_ostrid.GetInitializer()", 148,
	 {356, 357, 358}},
	{22000, "g_ostrid", 21014, 40, 0x8001000, 0x201, 0x98005e, "Assertion failed: g_ostrid.GetInitializer()", 141,
	 {349, 350, 351}},
	{21000, "g_ostrid", 21014, 40, 0x8001000, 0x201, 0x98005e, "Assertion failed: g_ostrid.GetInitializer()", 139,
	 {347, 348, 349}},
	{20004, "g_privateBinary", 1, 32, 0x1000, 0x1, 0x898005e, "Assertion failed: g_privateBinary.GetInitializer()",
	 259, {460, 461, 462}},
};
// clang-format on

constexpr int FactsIndexOf(int floor)
{
	for (int i = 0; i < static_cast<int>(std::size(GENERATION_FACTS)); ++i)
		if (GENERATION_FACTS[i].floor == floor)
			return i;
	return -1;
}
static_assert(FactsIndexOf(HLD_API_VERSION) >= 0, "no facts for the generation these tests are built for");

// The row of the generation this program's core is built for.
inline constexpr const GenerationFacts& THIS_GENERATION = GENERATION_FACTS[FactsIndexOf(HLD_API_VERSION)];

// A console line with a location as the framework prints it without a debugger.
inline std::string ObjectLine(const std::string& text, int line)
{
	return text + " [object.cpp(" + std::to_string(line) + ")]\n";
}

} // namespace coretest

// What the host sees of this program's core in the generation it is built for: the export that heads the module
// chain and where the host writes its initializer, the module records' flags and chain words, the flags the record
// constructors refuse, and the lines of "object" at which the unresolved-interface reports are printed. The same
// tests run in the core tests of every framework generation against that generation's row of generationfacts.h.
#include "ostrid/debugbreak.h"
#include "ostrid/interfaces.h"
#include "ostrid/records.h"

#include "breakcounter.h"
#include "generationfacts.h"
#include "hostconsole.h"
#include "hosttest.h"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using namespace ostrid::EntityBase;
using coretest::THIS_GENERATION;

// The word at this byte offset of a record, as the host reads it.
template <typename Record>
UInt64 WordAt(const Record& record, int offset)
{
	UInt64 word = 0;
	std::memcpy(&word, reinterpret_cast<const char*>(&record) + offset, sizeof(word));
	return word;
}

template <typename T>
UInt64 AddressOf(T* pointer)
{
	return reinterpret_cast<UInt64>(pointer);
}

class ChainExportTest : public standin::testing::BoundTest
{
};

TEST_F(ChainExportTest, TheHostFindsTheRecordByNameAndWritesTheInitializerWhereTheGenerationSays)
{
	// The program exports its symbols as a library does: the record is there under this generation's name alone.
	EXPECT_EQ(dlsym(RTLD_DEFAULT, THIS_GENERATION.chainExport), static_cast<void*>(&g_ostrid));
	const char* otherName = std::strcmp(THIS_GENERATION.chainExport, "g_ostrid") == 0 ? "g_privateBinary" : "g_ostrid";
	EXPECT_EQ(dlsym(RTLD_DEFAULT, otherName), nullptr) << otherName;

	EXPECT_EQ(WordAt(g_ostrid, 0), THIS_GENERATION.firstWord);
	EXPECT_EQ(WordAt(g_ostrid, 8), AddressOf(g_ostrid.moduleChain));
	const int otherOffset = THIS_GENERATION.initializerOffset == 40 ? 32 : 40;
	EXPECT_EQ(WordAt(g_ostrid, THIS_GENERATION.initializerOffset), AddressOf(&standin::HostInitializer));
	EXPECT_EQ(WordAt(g_ostrid, otherOffset), 0u);
	EXPECT_EQ(g_ostrid.GetInitializer(), &standin::HostInitializer);

	_binding.Release();
	EXPECT_EQ(WordAt(g_ostrid, THIS_GENERATION.initializerOffset), 0u) << "the host takes its initializer back";
	EXPECT_EQ(g_ostrid.GetInitializer(), nullptr);
}

TEST(GenerationRecords, ModulesCarryTheGenerationsFlagsAndChainWords)
{
	ASSERT_NE(g_ostrid.moduleChain, nullptr);
	const ModuleDefinition& core = *g_ostrid.moduleChain;
	EXPECT_EQ(core.header.flags & ~FLAGS::RUNTIME_STATES,
			  THIS_GENERATION.frameworkModuleFlags | THIS_GENERATION.moduleConstructedFlags);
	EXPECT_EQ(WordAt(core, 144), AddressOf(core.nextModule));
	EXPECT_EQ(WordAt(core, 152), AddressOf(&g_ostrid));

	// A module record built now, over zeroed storage, into a chain of its own.
	std::vector<UInt64> storage((sizeof(OstridBinary) + sizeof(TranslationUnit) + 2 * sizeof(ModuleDefinition)) / 8);
	auto* binary = reinterpret_cast<OstridBinary*>(storage.data());
	auto* unit = reinterpret_cast<TranslationUnit*>(binary + 1);
	auto* first = reinterpret_cast<ModuleDefinition*>(unit + 1);
	ModuleDefinition* second = first + 1;
	TranslationUnit::Construct(*unit, *first, "register.cpp", FLAGS::REGISTRATION_UNIT);
	ModuleDefinition::Construct(*first, "net.ostridexample.first", unit, THIS_GENERATION.frameworkModuleFlags, *binary);
	ModuleDefinition::Construct(*second, "net.ostridexample.second", unit, 0, *binary);
	EXPECT_EQ(first->header.flags, THIS_GENERATION.frameworkModuleFlags | THIS_GENERATION.moduleConstructedFlags);
	EXPECT_EQ(second->header.flags, THIS_GENERATION.moduleConstructedFlags);
	EXPECT_EQ(WordAt(*binary, 8), AddressOf(second));
	EXPECT_EQ(WordAt(*second, 144), AddressOf(first));
	EXPECT_EQ(WordAt(*second, 152), AddressOf(binary));
	EXPECT_EQ(WordAt(*first, 144), 0u);
	EXPECT_EQ(WordAt(*first, 152), AddressOf(binary));
}

using breakcounter::CountBreak;
using breakcounter::g_breaks;

// Every single flag bit given to a constructor: the refused ones break (once), the others are kept.
TEST(GenerationRecords, ConstructorsRefuseExactlyTheGenerationsMask)
{
	const DebugBreakHook previous = SetDebugBreakHook(&CountBreak);
	std::vector<UInt64> unitStorage(sizeof(TranslationUnit) / 8 + sizeof(ModuleDefinition) / 8 + 1);
	auto* unit = reinterpret_cast<TranslationUnit*>(unitStorage.data());
	auto* module = reinterpret_cast<ModuleDefinition*>(unit + 1);
	g_breaks = 0;
	TranslationUnit::Construct(*unit, *module, "register.cpp", 0);
	ASSERT_EQ(g_breaks, 0);

	for (int bit = 0; bit < 32; ++bit)
	{
		const UInt32 flag = UInt32{1} << bit;
		if (flag == FLAGS::CLASS_PROXY)
			continue; // a class proxy is exempt from the test by design
		std::vector<UInt64> storage(sizeof(DeclarationReference) / 8);
		auto* record = reinterpret_cast<DeclarationReference*>(storage.data());
		g_breaks = 0;
		DeclarationReference::Construct(*record, TYPE::DECLARATION, LiteralId::Of("net.ostridexample.flag"), unit, flag);
		const bool refused = (THIS_GENERATION.refusedFlags & flag) != 0;
		EXPECT_EQ(g_breaks, refused ? 1 : 0) << std::hex << "flag 0x" << flag;
		if (!refused)
		{
			EXPECT_EQ(record->header.flags, flag | FLAGS::CONSTRUCTED) << std::hex << "flag 0x" << flag;
		}
	}
	SetDebugBreakHook(previous);
}

// The host console with its system interface slot replaced for a moment, recording each line with the line number
// the framework handed over.
struct ReportedLine
{
	std::string text;
	Int64 line;
};
std::vector<ReportedLine> g_reported;
void RecordLine(const Char* text, const SourceLocation& location)
{
	g_reported.push_back({text, location.line});
}

template <typename Call>
std::vector<ReportedLine> Reported(Call call)
{
	g_reported.clear();
	void*& slot = hostif::System::table[hostif::System::SLOT_ConsoleOutput];
	void* const host = slot;
	slot = reinterpret_cast<void*>(&RecordLine);
	call();
	slot = host;
	return g_reported;
}

class ReportTest : public standin::testing::BoundTest
{
};

TEST_F(ReportTest, TheReportOfAnUnresolvableInterfaceIsPrintedAtTheGenerationsLines)
{
	// An interface the host never bound, with no default installer: the reporting test prints its id between the
	// fixed texts on the host's console.
	NonvirtualInterfaceReference absent{};
	absent.header.id = LiteralId::Of("net.ostridexample.interface.absent");
	const std::vector<ReportedLine> lines = Reported([&] { EXPECT_FALSE(IsResolved(absent, true)); });
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(lines[0].text, "Method invocation of unresolvable interface ");
	EXPECT_EQ(lines[1].text, "net.ostridexample.interface.absent\n");
	EXPECT_EQ(lines[2].text, coretest::ObjectLine("CRITICAL: Stop", THIS_GENERATION.reportLines[2]));
	for (int i = 0; i < 3; ++i)
		EXPECT_EQ(lines[i].line, THIS_GENERATION.reportLines[i]) << "line " << i;
}

TEST_F(ReportTest, AMissingInitializerIsAssertedAtTheGenerationsLineUnderTheExportsName)
{
	const std::vector<ReportedLine> lines = Reported([] {
		const Initializer initializer = g_ostrid.InitializerWord();
		g_ostrid.InitializerWord() = nullptr;
		EXPECT_FALSE(IsResolved(hostif::System::reference, false));
		g_ostrid.InitializerWord() = initializer;
	});
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0].text,
			  coretest::ObjectLine(std::string("CRITICAL: ") + THIS_GENERATION.assertion, THIS_GENERATION.assertionLine));
	EXPECT_EQ(lines[0].line, THIS_GENERATION.assertionLine);
}

} // namespace

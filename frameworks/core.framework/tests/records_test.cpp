/*
 * Tests the static records a library builds for the host: binaries, modules, translation units,
 * entities, usages and interned-id nodes. Each record is made by a Construct function over storage
 * that starts zeroed. Modules push themselves onto their binary's chain and units onto their
 * module, entities append to their unit's list, and usages push onto their unit. A faulty record
 * goes through the one debug-break hook, which the fixture swaps for a counter so that each case
 * can check it broke exactly once. The last test walks the core library's own records through
 * g_ostrid.
 */
#include "ostrid/debugbreak.h"
#include "ostrid/interfaces.h"
#include "ostrid/records.h"

#include "breakcounter.h"
#include "generationfacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using namespace ostrid::EntityBase;

using breakcounter::CountBreak;
using breakcounter::g_breaks;

// Builds the string from the id's pointer and its stored length, so the text needs no terminator,
// and a null text becomes "".
std::string Text(const IdWords& id)
{
	return std::string(id.characters != nullptr ? id.characters : "", id.Length());
}

// Fresh zeroed storage for records, as a library's static data is before its initialisers run, with breaks counted.
class RecordTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_breaks = 0;
		// Breaks go to CountBreak during the test, and TearDown puts back whichever hook was set
		// before.
		_previousHook = SetDebugBreakHook(&CountBreak);
	}
	void TearDown() override { SetDebugBreakHook(_previousHook); }

	// Records are built over zeroed storage, as a library's statics are before initialisation, so
	// Construct sees every field zero on first use. make_unique<UInt64[]> value-initialises the
	// words to zero, and the size is rounded up to whole 8-byte words; for example, a 20-byte
	// record gets 3 words. The storage stays in _storage until the fixture ends, so records can
	// point at each other throughout a test.
	template <typename T>
	T& Fresh()
	{
		auto storage = std::make_unique<UInt64[]>((sizeof(T) + 7) / 8);
		T* record = reinterpret_cast<T*>(storage.get());
		_storage.push_back(std::move(storage));
		return *record;
	}

	DebugBreakHook _previousHook = nullptr;
	std::vector<std::unique_ptr<UInt64[]>> _storage;
};

// Each module prepends itself to binary.moduleChain, so walking from the head yields the three ids
// in reverse order of construction. Each module's owner is its registration unit, and its flags
// are the ones passed in plus the constructed flags.
TEST_F(RecordTest, ModulesChainLastBuiltFirst)
{
	OstridBinary& binary = Fresh<OstridBinary>();
	const char* ids[] = {"net.ostridexample.plugin", "net.ostrid.hld.halden.framework", "net.ostrid.core.framework"};
	for (const char* id : ids)
	{
		TranslationUnit& unit = Fresh<TranslationUnit>();
		ModuleDefinition& module = Fresh<ModuleDefinition>();
		TranslationUnit::Construct(unit, module, "register.cpp", FLAGS::REGISTRATION_UNIT);
		ModuleDefinition::Construct(module, id, &unit, coretest::THIS_GENERATION.frameworkModuleFlags, binary);
	}
	std::vector<std::string> chain;
	for (ModuleDefinition* m = binary.moduleChain; m != nullptr; m = m->nextModule)
	{
		chain.push_back(Text(m->header.id));
		EXPECT_EQ(m->binary, &binary);
		EXPECT_EQ(m->header.type, TYPE::MODULE);
		EXPECT_EQ(m->header.flags,
				  coretest::THIS_GENERATION.frameworkModuleFlags | coretest::THIS_GENERATION.moduleConstructedFlags);
		EXPECT_EQ(Text(m->header.owner->header.id), "register.cpp");
	}
	EXPECT_EQ(chain, (std::vector<std::string>{ids[2], ids[1], ids[0]}));
	EXPECT_EQ(g_breaks, 0);
}

// A module whose id field is already set keeps that id; the id passed to Construct is used only
// when the field is empty.
TEST_F(RecordTest, ModuleKeepsAnIdSetEarlier)
{
	OstridBinary& binary = Fresh<OstridBinary>();
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	module.header.id = LiteralId::Of("net.ostrid.earlier");
	ModuleDefinition::Construct(module, "net.ostrid.later", nullptr, 0, binary);
	EXPECT_EQ(Text(module.header.id), "net.ostrid.earlier");
}

TEST_F(RecordTest, UnitsAreNamedAfterTheBareFileNameOfTheirPath)
{
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	TranslationUnit& named = Fresh<TranslationUnit>();
	TranslationUnit::Construct(named, module, "frameworks/core.framework/source/ostrid/register.cpp", 0);
	EXPECT_EQ(Text(named.header.id), "register.cpp");
	EXPECT_EQ(named.header.id.word, 0xc7339a248fd8ULL);
	EXPECT_EQ(named.header.owner, &named);
	EXPECT_EQ(named.Module(), &module);
	EXPECT_EQ(named.hostWords[0], -1);
	EXPECT_EQ(named.hostWords[1], -2);
	EXPECT_EQ(named.hostWords[2], -1);

	TranslationUnit& unnamed = Fresh<TranslationUnit>();
	TranslationUnit::Construct(unnamed, module, nullptr, 0);
	EXPECT_EQ(Text(unnamed.header.id), "??.cpp");
	EXPECT_EQ(module.units, &unnamed) << "units push themselves";

	DependencyEntity& dependency = Fresh<DependencyEntity>();
	DependencyEntity::Construct(dependency, TYPE::DEPENDENCY, LiteralId::Of("configuration"), &unnamed,
								"frameworks\\core\\configuration.cpp", FLAGS::HIDDEN);
	EXPECT_EQ(Text(unnamed.header.id), "configuration.cpp") << "a record with a source path names its unit";
	EXPECT_EQ(unnamed.Entities(), &dependency.header);
	EXPECT_EQ(g_breaks, 0);
}

// Entities are added at the tail through entityTail, so the list keeps construction order. An
// entity with ADAPTER also sets ADAPTER on its unit, and every entity gets CONSTRUCTED and
// DEFINITION added to its own flags.
TEST_F(RecordTest, EntitiesAppendInConstructionOrderAndPassOnTheAdapterBit)
{
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	TranslationUnit& unit = Fresh<TranslationUnit>();
	TranslationUnit::Construct(unit, module, "unit.cpp", 0);
	DependencyEntity& first = Fresh<DependencyEntity>();
	DependencyEntity& second = Fresh<DependencyEntity>();
	DependencyEntity::Construct(first, TYPE::DEPENDENCY, LiteralId::Of("first"), &unit, nullptr, 0);
	DependencyEntity::Construct(second, TYPE::DEPENDENCY, LiteralId::Of("second"), &unit, nullptr, FLAGS::ADAPTER);
	EXPECT_EQ(unit.Entities(), &first.header);
	EXPECT_EQ(first.header.next, &second.header);
	EXPECT_EQ(unit.entityTail, &second.header);
	EXPECT_NE(unit.header.flags & FLAGS::ADAPTER, 0u);
	EXPECT_EQ(second.header.flags, FLAGS::ADAPTER | FLAGS::CONSTRUCTED | FLAGS::DEFINITION);
}

// Constructing over an interface reference that is already constructed is allowed. The flags are
// reset, so the MARK bit is gone, no break happens, and the reference is not linked a second time
// into the references list of the module reached through the unit.
TEST_F(RecordTest, InterfaceReferenceMayBeBuiltOverAnExistingOne)
{
	OstridBinary& binary = Fresh<OstridBinary>();
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	TranslationUnit& unit = Fresh<TranslationUnit>();
	TranslationUnit::Construct(unit, module, "register.cpp", 0);
	ModuleDefinition::Construct(module, "net.ostrid.m", &unit, 0, binary);

	InterfaceReference& reference = Fresh<InterfaceReference>();
	const void* const noBases[1] = {nullptr};
	InterfaceReference::Construct(reference, LiteralId::Of("net.ostrid.interface.object"), &unit,
								  FLAGS::REFERENCE_NORMAL, noBases, "", "ostrid.ObjectInterface");
	reference.header.flags |= FLAGS::MARK;
	InterfaceReference::Construct(reference, LiteralId::Of("net.ostrid.interface.object"), &unit,
								  FLAGS::REFERENCE_NORMAL, noBases, "", "ostrid.ObjectInterface");
	EXPECT_EQ(g_breaks, 0);
	EXPECT_EQ(reference.header.flags, FLAGS::REFERENCE_NORMAL | FLAGS::CONSTRUCTED) << "flags reset first";
	EXPECT_EQ(reference.displacement, DISPLACEMENT_UNSET);
	EXPECT_EQ(reference.minusOne, -1);
	EXPECT_EQ(module.references, &reference.header);
	EXPECT_EQ(reference.header.next, nullptr) << "listed once";
}

// Each of these is a programming error in a library's own static records: it breaks once, through the one break
// function, and leaves the records usable.
TEST_F(RecordTest, InconsistentRecordsBreakThroughTheOneBreakFunction)
{
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	TranslationUnit& unit = Fresh<TranslationUnit>();
	TranslationUnit::Construct(unit, module, "register.cpp", 0);
	ASSERT_EQ(g_breaks, 0);

	struct Case
	{
		const char* name;
		std::function<void()> construct;
	};
	// Cases that first construct a valid record clear g_breaks in between, so only the faulty
	// second step is counted by the check after the loop.
	const Case cases[] = {
		{"a run-time state among the flags",
		 [&] {
			 DeclarationReference::Construct(Fresh<DeclarationReference>(), TYPE::DECLARATION,
											 LiteralId::Of("net.ostrid.error.nullptr"), &unit, FLAGS::INITIALIZED);
		 }},
		{"a record without an id",
		 [&] {
			 DeclarationReference::Construct(Fresh<DeclarationReference>(), TYPE::DECLARATION, LiteralId{}, &unit, 0);
		 }},
		{"an owned literal",
		 [&] {
			 LiteralId owned = LiteralId::Of("owned");
			 // Setting the owned bit makes the literal claim its text is a counted block, which a
			 // static record may not do.
			 owned.word |= ID_OWNED_BIT;
			 DeclarationReference::Construct(Fresh<DeclarationReference>(), TYPE::DECLARATION, owned, &unit, 0);
		 }},
		{"a record constructed twice",
		 [&] {
			 DeclarationReference& twice = Fresh<DeclarationReference>();
			 DeclarationReference::Construct(twice, TYPE::DECLARATION, LiteralId::Of("once"), &unit, 0);
			 g_breaks = 0;
			 DeclarationReference::Construct(twice, TYPE::DECLARATION, LiteralId::Of("once"), &unit, 0);
			 EXPECT_EQ(module.references, &twice.header);
			 EXPECT_NE(twice.header.next, &twice.header) << "not linked a second time";
		 }},
		{"a second dependency table",
		 [&] {
			 // Static, so the table handed to the module outlives the lambda call.
			 static const LiteralId table[] = {LiteralId::Of("net.ostrid.core.framework")};
			 ModuleDefinition& m = Fresh<ModuleDefinition>();
			 ModuleDefinition::SetDependencies(m, table, 1);
			 ModuleDefinition::SetDependencies(m, table, 1);
			 EXPECT_EQ(m.dependencyCount, 1u);
		 }},
		{"a usage of nothing", [&] { EntityUsage::Construct(Fresh<EntityUsage>(), nullptr, &unit, "x.h", 0); }},
		{"a usage naming both a name and an entity",
		 [&] {
			 // Gives both a name and an entity, when a usage must name exactly one of the two.
			 EntityUsage::ConstructGeneral(Fresh<EntityUsage>(), "name", &unit, nullptr, nullptr, &unit.header, 0);
		 }},
		{"an interned-id node linked twice",
		 [&] {
			 InternedIdInitializer& node = Fresh<InternedIdInitializer>();
			 InternedIdBlock* target = nullptr;
			 InternedIdInitializer::Construct(node, &target, "net.ostrid.x", module);
			 g_breaks = 0;
			 InternedIdInitializer::Construct(node, &target, "net.ostrid.x", module);
		 }},
		{"an interned-id node linked again while it is the list's last node",
		 [&] {
			 ModuleDefinition& own = Fresh<ModuleDefinition>();
			 InternedIdInitializer& tail = Fresh<InternedIdInitializer>();
			 InternedIdInitializer& head = Fresh<InternedIdInitializer>();
			 InternedIdBlock* target = nullptr;
			 InternedIdInitializer::Construct(tail, &target, "net.ostrid.tail", own);
			 InternedIdInitializer::Construct(head, &target, "net.ostrid.head", own);
			 g_breaks = 0;
			 // The tail's next is null, just like that of a node never linked. This case checks
			 // that relinking it still breaks, and that the list keeps its head, head.next ==
			 // tail, and a null end.
			 InternedIdInitializer::Construct(tail, &target, "net.ostrid.tail", own);
			 EXPECT_EQ(own.internedIds, &head);
			 EXPECT_EQ(head.next, &tail);
			 EXPECT_EQ(tail.next, nullptr) << "the list must not become a cycle";
		 }},
	};
	for (const Case& c : cases)
	{
		// Reset for each case, so every case must produce exactly one break of its own.
		g_breaks = 0;
		c.construct();
		EXPECT_EQ(g_breaks, 1) << c.name;
	}
}

TEST_F(RecordTest, UsagesNameTheirEntityOrTheirText)
{
	ModuleDefinition& module = Fresh<ModuleDefinition>();
	TranslationUnit& unit = Fresh<TranslationUnit>();
	TranslationUnit::Construct(unit, module, "register.cpp", 0);
	DependencyEntity& configuration = Fresh<DependencyEntity>();
	DependencyEntity::Construct(configuration, TYPE::DEPENDENCY, LiteralId::Of("configuration"), &unit, nullptr,
								FLAGS::HIDDEN);

	EntityUsage& byEntity = Fresh<EntityUsage>();
	EntityUsage::Construct(byEntity, &configuration.header, &unit, "ostrid/configuration.h", 0);
	EntityUsage& byName = Fresh<EntityUsage>();
	EntityUsage::ConstructByName(byName, ".configuration", &unit, &configuration);
	EntityUsage& module_ = Fresh<EntityUsage>();
	EntityUsage::ConstructByName(module_, "net.ostrid.hldplugin", &unit, nullptr);

	EXPECT_EQ(unit.usages, &module_);
	EXPECT_EQ(byEntity.Kind(), TYPE::DEPENDENCY);
	EXPECT_STREQ(byEntity.Name(), "configuration");
	EXPECT_EQ(byName.Kind(), TYPE::DEPENDENCY);
	EXPECT_EQ(byName.dependencyAgain, &configuration);
	EXPECT_EQ(module_.Kind(), TYPE::MODULE);
	EXPECT_STREQ(module_.Name(), "net.ostrid.hldplugin");
	EXPECT_EQ(g_breaks, 0);
}

// Reads the records this library's own static initialisers built before the test ran. Core sits at
// the head of g_ostrid.moduleChain because the chain is last-built first. Run-time state bits are
// masked out of the module's flags, while each reference must carry none at all.
TEST(LibraryRecords, TheCoreModuleHoldsEveryReferenceOfTheLibrary)
{
	ASSERT_NE(g_ostrid.moduleChain, nullptr);
	EXPECT_EQ(g_ostrid.abi, coretest::THIS_GENERATION.firstWord);
	ModuleDefinition* core = g_ostrid.moduleChain;
	EXPECT_EQ(Text(core->header.id), "net.ostrid.core.framework");
	EXPECT_EQ(core->header.flags & ~FLAGS::RUNTIME_STATES,
			  coretest::THIS_GENERATION.frameworkModuleFlags | coretest::THIS_GENERATION.moduleConstructedFlags);
	EXPECT_EQ(core->dependencies, nullptr);
	EXPECT_EQ(Text(core->header.owner->header.id), "register.cpp");
	EXPECT_NE(core->header.owner->header.flags & FLAGS::REGISTRATION_UNIT, 0u);

	int nonvirtual = 0;
	int declarations = 0;
	for (EntityHeader* reference = core->references; reference != nullptr; reference = reference->next)
	{
		EXPECT_EQ(reference->owner, core->header.owner) << Text(reference->id);
		EXPECT_EQ(reference->flags & FLAGS::RUNTIME_STATES, 0u) << Text(reference->id);
		// Each comparison adds 0 or 1, so both counters end up as the number of references of
		// their types.
		nonvirtual += reference->type == TYPE::NONVIRTUAL_INTERFACE;
		declarations += reference->type == TYPE::DECLARATION || reference->type == TYPE::REGISTRY;
	}
	EXPECT_GT(nonvirtual, 0);
	EXPECT_GT(declarations, 0);

	// The dimension interface's method-table record hangs on the same list, over its static part's table.
	const InterfaceNvmTableReference& dimension = hostif::g_dimensionMethodTable;
	EXPECT_EQ(dimension.header.type, TYPE::INTERFACE_NVMTABLE);
	EXPECT_EQ(Text(dimension.header.id), "net.ostrid.interface.dimension");
	EXPECT_EQ(dimension.table, hostif::Dimension::table);
	EXPECT_NE(dimension.callback, nullptr);
	bool listed = false;
	for (EntityHeader* reference = core->references; reference != nullptr; reference = reference->next)
		listed = listed || reference == &dimension.header;
	EXPECT_TRUE(listed);

	// Units record what their code names, with the header that declares it.
	std::vector<std::string> errorsUsed;
	// Units are chained through header.next and read back as TranslationUnit. Only usages of a
	// DECLARATION entity are collected, and each of them must cite ostrid/interfaces.h as its
	// header.
	for (TranslationUnit* unit = core->units; unit != nullptr; unit = reinterpret_cast<TranslationUnit*>(unit->header.next))
		for (EntityUsage* usage = unit->usages; usage != nullptr; usage = usage->next)
			if (usage->entity != nullptr && usage->entity->type == TYPE::DECLARATION)
			{
				EXPECT_STREQ(usage->headerPath, "ostrid/interfaces.h");
				errorsUsed.emplace_back(usage->Name());
			}
	EXPECT_NE(std::find(errorsUsed.begin(), errorsUsed.end(), "net.ostrid.error.outofmemory"), errorsUsed.end());

	// The system reference's table end is its table plus 33 slots, the same count the host rows
	// give for net.ostrid.interface.system. Its methodIds text begins with the name of slot 0.
	const NonvirtualInterfaceReference& system = hostif::System::reference;
	EXPECT_EQ(Text(system.header.id), "net.ostrid.interface.system");
	EXPECT_EQ(system.methodCount, 33u);
	EXPECT_EQ(system.methodTable, hostif::System::table);
	EXPECT_EQ(system.methodTableEnd, hostif::System::table + 33);
	EXPECT_STREQ(system.methodIds, "_ConsoleOutput@bed46b61629a68bb");
}

} // namespace

// A plug-in library between load and binding, and what it hands the host when it is bound.
#include "configuration.h"
#include "loader.h"

#include "librarytest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using namespace standin;
using standin::testing::HostTest;
namespace hi = ostrid::hostif;

// Interface ids that the first test leaves unbound and that both tests look up among the library's
// references; the second test also indexes the host's interfaces by them.
constexpr const char* SYSTEM = "net.ostrid.interface.system";
constexpr const char* WEAKREFS = "net.ostrid.interface.weakrefservices";
constexpr const char* DATATYPES = "net.ostrid.interface.datatypelib";

// The method table of one of a library's interface references.
void** TableOf(const Library& library, const char* interfaceId)
{
	// Walks every module in the chain and each module's reference list, and the first non-virtual
	// interface reference with a matching id wins. The id is compared as a counted string built
	// from its length, so it needs no terminator.
	for (ostrid::ModuleDefinition* module = library.Binary()->moduleChain; module != nullptr;
		 module = module->nextModule)
		for (ostrid::EntityHeader* reference = module->references; reference != nullptr; reference = reference->next)
			if (reference->type == ostrid::EntityBase::TYPE::NONVIRTUAL_INTERFACE
				&& std::string(reference->id.characters, reference->id.Length()) == interfaceId)
				return reinterpret_cast<ostrid::NonvirtualInterfaceReference*>(reference)->methodTable;
	// No module references the id.
	return nullptr;
}

class StartupTest : public standin::testing::LibraryTest
{
};

TEST_F(StartupTest, ALibraryNotYetBoundSurvivesThePlaceholderCalls)
{
	LoadOptions options;
	// Leaving all three unbound keeps the library's own placeholder entries in their tables, so
	// the calls below reach them.
	options.bind.leaveUnbound = {SYSTEM, WEAKREFS, DATATYPES};
	std::unique_ptr<Library> library = Open(options);
	ASSERT_NE(library, nullptr);
	void** system = TableOf(*library, SYSTEM);
	void** weakrefs = TableOf(*library, WEAKREFS);
	void** datatypes = TableOf(*library, DATATYPES);
	ASSERT_NE(system, nullptr);
	ASSERT_NE(weakrefs, nullptr);
	ASSERT_NE(datatypes, nullptr);
	auto free = reinterpret_cast<hi::System::Free_Caller::Function>(system[hi::System::SLOT_Free]);
	auto removeWeak = reinterpret_cast<hi::WeakRefServices::RemoveWeakReference_Caller::Function>(
		weakrefs[hi::WeakRefServices::SLOT_RemoveWeakReference]);
	auto unreferenced = reinterpret_cast<hi::DataTypeLib::PrivateHandleUnreferencedType_Caller::Function>(
		datatypes[hi::DataTypeLib::SLOT_PrivateHandleUnreferencedType]);
	ASSERT_NE(free, nullptr);
	ASSERT_NE(removeWeak, nullptr);
	ASSERT_NE(unreferenced, nullptr);
	// Free is set while Alloc is null, so the placeholders cover only releasing: an unbound
	// library can release but not allocate.
	EXPECT_EQ(system[hi::System::SLOT_Alloc], nullptr) << "only the releasing slots are pre-set";

	// Without the system interface the library's console is standard output.
	::testing::internal::CaptureStdout();
	// Releasing null is quiet and prints nothing.
	free(nullptr);
	const std::string afterNull = ::testing::internal::GetCapturedStdout();
	EXPECT_EQ(afterNull, "");

	// Memory the library never allocated. Its values, and the weak pointer to it, are checked
	// afterwards to show that no placeholder wrote to it.
	long foreign[2] = {7, 7};
	void* weak = foreign;
	::testing::internal::CaptureStdout();
	free(foreign);
	removeWeak(&weak);
	unreferenced(reinterpret_cast<const ostrid::DataTypeObject*>(foreign));
	const std::string printed = ::testing::internal::GetCapturedStdout();
	// The three calls on foreign memory print a single line between them, and that line starts
	// with the critical stop prefix.
	EXPECT_EQ(printed.rfind("CRITICAL: Stop [startup.cpp(", 0), 0u) << printed;
	EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
	EXPECT_EQ(foreign[0], 7);
	EXPECT_EQ(weak, foreign);

	EXPECT_TRUE(configuration::EntriesOf(library->Binary()).empty())
		<< "nothing to hand the configuration to without the system interface";
	ExpectCleanUnload(std::move(library));
}

TEST_F(StartupTest, BindingReplacesThePlaceholdersAndTakesTheConfigurationEntries)
{
	std::unique_ptr<Library> library = Open();
	ASSERT_NE(library, nullptr);
	struct Case
	{
		const char* interfaceId;
		ostrid::Int slot;
	} cases[] = {
		{SYSTEM, hi::System::SLOT_Free},
		{WEAKREFS, hi::WeakRefServices::SLOT_RemoveWeakReference},
		{DATATYPES, hi::DataTypeLib::SLOT_PrivateHandleUnreferencedType},
	};
	// Once the library is bound, each releasing slot holds the host's own function from the same
	// index, so the placeholder is gone.
	for (const Case& c : cases)
		EXPECT_EQ(TableOf(*library, c.interfaceId)[c.slot],
				  HostInterfaces().at(c.interfaceId).functions[static_cast<size_t>(c.slot)])
			<< c.interfaceId;

	// The library hands over two entries in this order. Each is a bool of category 1 with the text
	// default true, tagged with the plug-in's path.
	const std::vector<configuration::Entry> entries = configuration::EntriesOf(library->Binary());
	ASSERT_EQ(entries.size(), 2u);
	EXPECT_EQ(entries[0].name, "g_enableDebugBreak");
	EXPECT_EQ(entries[1].name, "g_enableParallelFor");
	for (const configuration::Entry& entry : entries)
	{
		EXPECT_EQ(entry.library, TEST_PLUGIN_PATH);
		EXPECT_STREQ(configuration::KindName(entry.record.kind), "bool");
		EXPECT_EQ(entry.record.category, 1);
		EXPECT_EQ(entry.defaultText, "true");
	}
	ExpectCleanUnload(std::move(library));
}

} // namespace

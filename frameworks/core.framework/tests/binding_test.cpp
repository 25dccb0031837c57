// The host binding of this program's own records, and what the framework does with bound and unbound interfaces.
#include "ostrid/console.h"
#include "ostrid/debugbreak.h"
#include "ostrid/interfaces.h"
#include "ostrid/internedids.h"
#include "ostrid/startup.h"

#include "breakcounter.h"
#include "generationfacts.h"
#include "hosttest.h"
#include "values.h"

#include <string>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// Adds nothing to BoundTest; the tests below use its _binding and _options members as it sets them
// up.
class BindingTest : public BoundTest
{
};

TEST_F(BindingTest, EveryInterfaceIsBoundByMethodIdAndMarkedInitialized)
{
	// Only declarations whose objects the host does not make yet may stay unresolved.
	for (const std::string& line : _binding.Unresolved())
		EXPECT_EQ(line.rfind("declaration ", 0), 0u) << line;
	// Walks every reference on the core module chain. Plain declarations and registries are
	// skipped, but error declarations are not, so every interface and every error declaration must
	// be bound.
	for (EntityHeader* reference = g_ostrid.moduleChain->references; reference != nullptr; reference = reference->next)
	{
		const std::string id(reference->id.characters, reference->id.Length());
		// Error declarations are recognised only by the net.ostrid.error. prefix of their id.
		const bool isError = id.rfind("net.ostrid.error.", 0) == 0;
		const bool declaration = reference->type == EntityBase::TYPE::DECLARATION || reference->type == EntityBase::TYPE::REGISTRY;
		if (declaration && !isError)
			continue;
		EXPECT_TRUE(IsBoundAndInitialized(*reference)) << id;
		if (reference->type == EntityBase::TYPE::NONVIRTUAL_INTERFACE)
		{
			// The type tag decides the cast. Every slot below methodCount must then hold a
			// function.
			auto* nonvirtual = reinterpret_cast<NonvirtualInterfaceReference*>(reference);
			for (UInt64 slot = 0; slot < nonvirtual->methodCount; ++slot)
				EXPECT_NE(nonvirtual->methodTable[slot], nullptr) << id << " slot " << slot;
		}
		if (reference->type == EntityBase::TYPE::INTERFACE)
		{
			// A virtual interface must leave binding with its displacement set, not at
			// DISPLACEMENT_UNSET.
			EXPECT_NE(reinterpret_cast<InterfaceReference*>(reference)->displacement, DISPLACEMENT_UNSET) << id;
		}
	}
	// A bound slot reaches the host's implementation.
	const auto before = standin::memory::Live();
	// Calling through System's Alloc slot must raise standin::memory's live block count by exactly
	// one, which shows that the bound slot reaches the host's allocator. The block is freed again
	// so the test ends balanced.
	void* block = hostif::System::Alloc(24, OSTRID_HERE);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks + 1);
	hostif::System::Free(block);
}

TEST_F(BindingTest, DeclarationsResolveOnFirstUseThroughTheInitializer)
{
	// The declaration starts with no holder. The first DeclarationObject call resolves it through
	// the initializer and fills holder, and a second call must give back the same object.
	DeclarationReference& nullptrError = hostif::decl::ErrorNullptr::reference;
	EXPECT_EQ(nullptrError.holder, nullptr);
	const ObjectInstance* object = DeclarationObject(nullptrError);
	ASSERT_NE(object, nullptr);
	EXPECT_NE(nullptrError.holder, nullptr);
	EXPECT_EQ(DeclarationObject(nullptrError), object);
	// The object's kind and its SetLocation support show that the initializer handed over the
	// nullptr error object.
	EXPECT_EQ(standin::ErrorKindOf(object), "net.ostrid.interface.nullptrerror");
	EXPECT_TRUE(hostif::virt::Error::SetLocation_Caller::Implements(object));
}

// The host interns the text of every node on the core module's list into the node's target. Letting go of one, as
// the InternedId's destructor does when the library is unloaded, hands the last reference back to the host.
TEST_F(BindingTest, InternedIdNodesAreFilledByTheHostAndReleasedThroughIt)
{
	int nodes = 0;
	for (const InternedIdInitializer* node = g_coreModule.internedIds; node != nullptr; node = node->next, ++nodes)
	{
		// Each node's target must be filled and must carry exactly the node's own text.
		ASSERT_NE(*node->target, nullptr) << node->text;
		const IdWords& id = (*node->target)->id;
		EXPECT_EQ(std::string(id.characters, id.Length()), node->text);
	}
	// Pins the core module's list at four nodes, so adding or removing an interned id changes this
	// count.
	EXPECT_EQ(nodes, 4);
	EXPECT_EQ(std::string(ids::g_memberName.Get().characters, ids::g_memberName.Get().Length()), "name");

	const auto before = standin::memory::Live();
	// Reset drops the InternedId's reference. The host then frees exactly one block, and Block
	// reads null afterwards.
	ids::g_memberName.Reset();
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks - 1);
	EXPECT_EQ(ids::g_memberName.Block(), nullptr);
}

// The host fills the dimension interface's method-table record with its functions, and gives the table back empty.
TEST_F(BindingTest, TheMethodTableRecordIsFilledAndTakenBack)
{
	EXPECT_TRUE(IsBoundAndInitialized(hostif::g_dimensionMethodTable.header));
	EXPECT_NE(hostif::Dimension::table[0], nullptr);
	// Release undoes the binding: the header no longer reads bound, and the table's first slot is
	// null again.
	_binding.Release();
	EXPECT_FALSE(IsBoundAndInitialized(hostif::g_dimensionMethodTable.header));
	EXPECT_EQ(hostif::Dimension::table[0], nullptr);
}

TEST_F(BindingTest, TableFillerHandsOverProxiesAndNullReturnTypes)
{
	// These are statics because the callback lambda captures nothing, so it can only pass its
	// results out through statics.
	static std::vector<NULL_RETURN_TYPE> types;
	static const NonvirtualInterfaceReference* record = nullptr;
	// Gives 33 slots, the count the callback must be handed for System.
	void* table[33] = {};
	hostif::System::reference.tableFiller(
		[](const NonvirtualInterfaceReference* r, void**, const NULL_RETURN_TYPE* nullTypes, Int count) {
			record = r;
			types.assign(nullTypes, nullTypes + count);
		},
		table);
	EXPECT_EQ(record, &hostif::System::reference);
	ASSERT_EQ(types.size(), 33u);
	// Only the first six null return types are pinned. Slots 1, 25, 27 and 30 must be filled, and
	// slot 1 must be the GetConsoleOutputType proxy.
	const std::vector<NULL_RETURN_TYPE> first(types.begin(), types.begin() + 6);
	EXPECT_EQ(first, (std::vector<NULL_RETURN_TYPE>{NULL_RETURN_TYPE::VOID_ZERO, NULL_RETURN_TYPE::OTHER,
													NULL_RETURN_TYPE::INTEGRAL_ZERO, NULL_RETURN_TYPE::INTEGRAL_ZERO,
													NULL_RETURN_TYPE::INTEGRAL_ZERO,
													NULL_RETURN_TYPE::VOID_ZERO_FREE_FUNCTION}));
	for (Int slot : {1, 25, 27, 30})
		EXPECT_NE(table[slot], nullptr) << slot;
	EXPECT_EQ(table[1], reinterpret_cast<void*>(&hostif::System::GetConsoleOutputType_Caller::Proxy));
}

// The host leaves the logger interface unbound: its reporting proxies print and answer zero, its silent ones answer
// the shared unresolved error.
class UnboundLoggerTest : public BoundTest
{
protected:
	// The fixture's binding leaves every interface id in leaveUnbound unbound.
	UnboundLoggerTest() { _options.leaveUnbound = {"net.ostrid.interface.logger"}; }
};

TEST_F(UnboundLoggerTest, ReportingProxyPrintsTheInterfaceBetweenTheFixedTexts)
{
	EXPECT_FALSE(IsBoundAndInitialized(hostif::Logger::reference.header));
	// Without the logger the console is not the host's: lines go to standard output.
	::testing::internal::CaptureStdout();
	// The reporting proxy answers zero, which here is a null name. Its report is captured from
	// standard output: the fixed text naming the interface, then a critical stop line whose line
	// number comes from the generation facts.
	const StringObject* name = hostif::Logger::GetName(nullptr);
	const std::string printed = ::testing::internal::GetCapturedStdout();
	EXPECT_EQ(name, nullptr);
	EXPECT_EQ(printed, "Method invocation of unresolvable interface net.ostrid.interface.logger\n"
						   + coretest::ObjectLine("CRITICAL: Stop", coretest::THIS_GENERATION.reportLines[2]));
}

// Both ways an entry's result carries an error: a result record, and an error word as the answer. Neither may read
// as success when nothing answered the call.
TEST_F(UnboundLoggerTest, SilentProxyAnswersTheSharedUnresolvedError)
{
	// Every silent proxy must answer this one pointer: the object of the unresolved error
	// declaration.
	const ErrorWord shared = const_cast<ObjectInstance*>(DeclarationObject(hostif::decl::ErrorUnresolved::reference));
	ASSERT_NE(shared, nullptr);

	::testing::internal::CaptureStdout();
	Result<ObjectInstance*> result;
	// Preset to a non-null value, so the check below shows that the proxy clears value rather than
	// leaving it alone.
	result.value = reinterpret_cast<ObjectInstance*>(0x1);
	hostif::Logger::Alloc(&result, OSTRID_HERE);
	const ErrorWord added = hostif::Logger::AddLoggerType(nullptr, 0, nullptr);
	const ErrorWord removed = hostif::Logger::RemoveLoggerType(nullptr, nullptr);
	// Silent proxies print nothing at all.
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(result.value, nullptr);
	EXPECT_EQ(result.error, shared);
	EXPECT_EQ(added, shared);
	EXPECT_EQ(removed, shared);
}

class UnboundUnresolvedErrorTest : public BoundTest
{
protected:
	UnboundUnresolvedErrorTest()
	{
		// Leaves the unresolved error unbound as well, so the proxies have no host error object to
		// answer with.
		_options.leaveUnbound = {"net.ostrid.interface.logger", "net.ostrid.error.unresolved"};
	}
};

TEST_F(UnboundUnresolvedErrorTest, FailureNeverReadsAsSuccessWithoutTheHostsError)
{
	EXPECT_EQ(DeclarationObject(hostif::decl::ErrorUnresolved::reference), nullptr);
	Result<ObjectInstance*> result;
	hostif::Logger::Alloc(&result, OSTRID_HERE);
	// Even with no host error, the result must carry a non-null error: the one
	// FrameworkUnresolvedError gives.
	EXPECT_NE(result.error, nullptr);
	EXPECT_EQ(result.error, FrameworkUnresolvedError());
}

TEST_F(BindingTest, WithoutAnInitializerDeclarationsStayUnresolved)
{
	// Release leaves the framework without an initializer, so resolution has nothing to ask.
	_binding.Release();
	ASSERT_EQ(g_ostrid.GetInitializer(), nullptr);
	DeclarationReference& declaration = hostif::decl::ErrorNullptr::reference;
	// Repeated calls keep answering null and never fill holder.
	EXPECT_EQ(DeclarationObject(declaration), nullptr);
	EXPECT_EQ(DeclarationObject(declaration), nullptr);
	EXPECT_EQ(declaration.holder, nullptr);
}

TEST_F(BindingTest, ReleaseGivesTheTablesBackAsTheyWereBeforeBinding)
{
	_binding.Release();
	// After Release, Free and RemoveWeakReference hold their placeholders again, while Alloc goes
	// back to null.
	EXPECT_EQ(hostif::System::table[hostif::System::SLOT_Free], reinterpret_cast<void*>(&UnboundFree));
	EXPECT_EQ(hostif::WeakRefServices::table[hostif::WeakRefServices::SLOT_RemoveWeakReference],
			  reinterpret_cast<void*>(&UnboundRemoveWeakReference));
	EXPECT_EQ(hostif::System::table[hostif::System::SLOT_Alloc], nullptr);
	EXPECT_FALSE(IsBoundAndInitialized(hostif::System::reference.header));
	hostif::System::Free(nullptr); // reaches the placeholder, which lets null pass
}

using breakcounter::CountBreak;
using breakcounter::g_breaks;

TEST_F(BindingTest, MissingInitializerIsAssertedAndTheInterfaceReadsUnresolved)
{
	// Clears the initializer word for a single IsResolved call and restores it before any check,
	// so a failing expectation cannot leave later code without an initializer.
	const Initializer initializer = g_ostrid.InitializerWord();
	g_ostrid.InitializerWord() = nullptr;
	const Bool resolved = IsResolved(hostif::Logger::reference, false);
	g_ostrid.InitializerWord() = initializer;
	EXPECT_FALSE(resolved);
	// The missing initializer must give exactly one critical console line: the assertion text at
	// the line the generation facts name.
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], coretest::ObjectLine(std::string("CRITICAL: ") + coretest::THIS_GENERATION.assertion,
											 coretest::THIS_GENERATION.assertionLine));
}

// A default installer answers for a binding the initializer refuses.
TEST_F(BindingTest, DefaultInstallerAnswersForARefusedBinding)
{
	// Static so that the captureless installer can count its calls. It is zeroed here because a
	// static keeps its value across repeated runs of the test.
	static int installs = 0;
	installs = 0;
	NonvirtualInterfaceReference reference{};
	void* table[1] = {};
	EntityHeader notReady{};
	// The binding points at an empty header, so the test expects resolution to fall to
	// defaultInstaller exactly once, and that call fills the only slot.
	reference.header.binding = &notReady;
	reference.methodTable = table;
	reference.defaultInstaller = [](void** t) {
		++installs;
		t[0] = reinterpret_cast<void*>(&CountBreak);
	};
	EXPECT_TRUE(IsResolved(reference, true));
	EXPECT_EQ(installs, 1);
	EXPECT_NE(table[0], nullptr);
	// No console lines: an answer from the default installer is not reported as a failure.
	EXPECT_TRUE(standin::console::Lines().empty());
}

TEST_F(BindingTest, StopBreaksOnlyWithADebuggerAndBreaksEnabled)
{
	// Saves the hook and both flags, and restores all three after the cases so later tests see
	// them unchanged.
	const DebugBreakHook previous = SetDebugBreakHook(&CountBreak);
	const Bool debugger = g_isDebuggerPresent;
	const Bool enabled = g_enableDebugBreak;
	struct Case
	{
		Bool debugger;
		Bool enabled;
		int breaks;
	} cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
	for (const Case& c : cases)
	{
		// g_breaks is shared, so it is zeroed for each case.
		g_breaks = 0;
		g_isDebuggerPresent = c.debugger;
		g_enableDebugBreak = c.enabled;
		ReportStop(LOCATION_OBJECT, 1);
		EXPECT_EQ(g_breaks, c.breaks) << c.debugger << c.enabled;
	}
	g_isDebuggerPresent = debugger;
	g_enableDebugBreak = enabled;
	SetDebugBreakHook(previous);
}

} // namespace

// Making errors: the kind's shared object is copied, stamped with the location and handed to the host as the
// thread's current error.
#include "ostrid/console.h"
#include "ostrid/datatype.h"
#include "ostrid/errors.h"
#include "ostrid/interfaces.h"

#include "hostconsole.h"
#include "hosttest.h"
#include "values.h"

#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

class ErrorTest : public BoundTest
{
protected:
	void TearDown() override
	{
		// Current errors are dropped before the base teardown so none set here is seen by the next
		// test.
		standin::ClearCurrentErrors();
		BoundTest::TearDown();
	}
};

// Two locations that differ in both file and line, so a test can tell which stamp an error
// carries.
const SourceLocation HERE_A{"/src/plugins/a.cpp", 10, nullptr};
const SourceLocation HERE_B{"/src/plugins/b.cpp", 20, nullptr};

TEST_F(ErrorTest, EachKindMakesItsErrorStampedWithTheLocation)
{
	struct Case
	{
		// Raw number rather than ERROR_TYPE, so the out-of-range 9 can be listed; it is expected
		// to fall back to the unknown error like 6.
		Int32 kind;
		const char* errorInterface;
	} cases[] = {
		{0, "net.ostrid.interface.outofmemoryerror"},
		{1, "net.ostrid.interface.nullptrerror"},
		{2, "net.ostrid.interface.illegalargumenterror"},
		{3, "net.ostrid.interface.illegalstateerror"},
		{4, "net.ostrid.interface.functionnotimplementederror"},
		{5, "net.ostrid.interface.unresolvederror"},
		{6, "net.ostrid.interface.unknownerror"},
		{9, "net.ostrid.interface.unknownerror"},
	};
	for (const Case& c : cases)
	{
		// The answered word must also be the host's current error, checked two lines down.
		const ErrorWord word = SetCurrentErrorOfType(HERE_A, static_cast<ERROR_TYPE>(c.kind));
		ASSERT_NE(word, nullptr) << c.kind;
		const auto* error = static_cast<const ObjectInstance*>(word);
		EXPECT_EQ(error, standin::CurrentError()) << c.kind;
		EXPECT_EQ(standin::ErrorKindOf(error), c.errorInterface) << c.kind;
		const SourceLocation* location = ErrorLocation(error);
		ASSERT_NE(location, nullptr) << c.kind;
		EXPECT_STREQ(location->file, HERE_A.file) << c.kind;
		EXPECT_EQ(location->line, 10) << c.kind;
	}
}

TEST_F(ErrorTest, SharedObjectsStayUntouched)
{
	const ObjectInstance* shared = DeclarationObject(hostif::decl::ErrorIllegalArgument::reference);
	ASSERT_NE(shared, nullptr);
	// The shared object's reference counter is read first, to show that making errors never takes
	// references on it.
	const UInt64 counter = ReadCounter(shared);

	const ErrorWord first = SetCurrentErrorOfType(HERE_A, ERROR_TYPE::ILLEGAL_ARGUMENT);
	// Holding the first copy keeps it alive, so the second failure cannot reuse it and the two
	// stamps can be compared side by side.
	Error held(static_cast<const ObjectInstance*>(first)); // the caller keeps the first while failing again
	const ErrorWord second = SetCurrentErrorOfType(HERE_B, ERROR_TYPE::ILLEGAL_ARGUMENT);
	EXPECT_NE(first, second);
	EXPECT_NE(first, shared);
	EXPECT_EQ(ErrorLocation(held.Get())->line, 10);
	EXPECT_EQ(ErrorLocation(static_cast<const ObjectInstance*>(second))->line, 20);
	EXPECT_EQ(ErrorLocation(shared)->file, nullptr) << "the shared object carries no location";
	EXPECT_EQ(ReadCounter(shared), counter);
}

TEST_F(ErrorTest, WithoutMemoryForTheCopyTheSharedObjectIsMadeCurrentUnstamped)
{
	const ObjectInstance* shared = DeclarationObject(hostif::decl::ErrorNullptr::reference);
	standin::memory::FailAllocation(1);
	// Copying the shared object is the allocation that fails, so the unstamped shared object
	// itself becomes current.
	const ErrorWord word = SetCurrentErrorOfType(HERE_A, ERROR_TYPE::NULLPTR);
	EXPECT_EQ(word, shared);
	EXPECT_EQ(ErrorLocation(shared)->file, nullptr);
}

TEST_F(ErrorTest, CreatedErrorsAreCopiesWithTheLocation)
{
	using Create = Error (*)(const SourceLocation&);
	struct Case
	{
		Create create;
		const char* errorInterface;
	} cases[] = {
		{&CreateNullptrError, "net.ostrid.interface.nullptrerror"},
		{&CreateIllegalArgumentError, "net.ostrid.interface.illegalargumenterror"},
		{&CreateUnexpectedError, "net.ostrid.interface.unexpectederror"},
	};
	for (const Case& c : cases)
	{
		Error error = c.create(HERE_B);
		ASSERT_TRUE(error) << c.errorInterface;
		EXPECT_EQ(standin::ErrorKindOf(error.Get()), c.errorInterface);
		// A counter of exactly one unit means nothing else references the object, so it is a fresh
		// copy and not the shared one.
		EXPECT_EQ(ReadCounter(error.Get()), REFERENCE_UNIT) << "a private copy";
		EXPECT_EQ(ErrorLocation(error.Get())->line, 20);
		// SetCurrentError takes ownership, leaving the local Error empty.
		const ErrorWord word = SetCurrentError(std::move(error));
		EXPECT_FALSE(error);
		EXPECT_EQ(word, standin::CurrentError());
	}
}

TEST_F(ErrorTest, NullReturnErrorsAreTheSharedObjects)
{
	using namespace hostif::decl;
	// Known reasons map to shared objects without writing to the console. NULLPTR and
	// MAKE_WRITABLE_FAILED both give the null-pointer error.
	EXPECT_EQ(PrivateGetNullReturnError(NULL_RETURN_REASON::NULLPTR), DeclarationObject(ErrorNullptr::reference));
	EXPECT_EQ(PrivateGetNullReturnError(NULL_RETURN_REASON::MAKE_WRITABLE_FAILED),
			  DeclarationObject(ErrorNullptr::reference));
	EXPECT_EQ(PrivateGetNullReturnError(NULL_RETURN_REASON::UNRESOLVED), DeclarationObject(ErrorUnresolved::reference));
	EXPECT_EQ(PrivateGetNullReturnError(NULL_RETURN_REASON::NULLIMPL),
			  DeclarationObject(ErrorFunctionNotImplemented::reference));
	EXPECT_TRUE(standin::console::Lines().empty());

	// An unsupported reason still answers the null-pointer error, but writes one CRITICAL line.
	EXPECT_EQ(PrivateGetNullReturnError(static_cast<NULL_RETURN_REASON>(7)), DeclarationObject(ErrorNullptr::reference));
	const auto lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "CRITICAL: Stop: reason not supported by PrivateGetNullReturnError. [object.cpp(662)]\n");
}

class UnresolvedErrorDeclarationTest : public ErrorTest
{
protected:
	// Leaving the illegal-state declaration unbound makes its shared object null, as the test
	// checks first.
	UnresolvedErrorDeclarationTest() { _options.leaveUnbound = {"net.ostrid.error.illegalstate"}; }
};

TEST_F(UnresolvedErrorDeclarationTest, AFailureStillAnswersAnErrorWord)
{
	EXPECT_EQ(DeclarationObject(hostif::decl::ErrorIllegalState::reference), nullptr);
	EXPECT_NE(SetCurrentErrorOfType(HERE_A, ERROR_TYPE::ILLEGAL_STATE), nullptr);
}

// The two stack traces of one call of this function: one from here on, one that leaves this frame out.
__attribute__((noinline)) void TraceTwice(Error& fromHere, Error& fromCaller)
{
	// Skip count 0 starts the trace in this frame; 1 drops it, so the second trace starts where
	// the first one's second frame is.
	SetErrorStackTrace(fromHere, 0);
	SetErrorStackTrace(fromCaller, 1);
}

std::vector<void*> TraceOf(const Error& error)
{
	// Room for 32 frames. GetStackTrace answers how many it filled, and the vector is cut to that
	// count.
	std::vector<void*> frames(32, nullptr);
	const Int count = hostif::virt::Error::GetStackTrace(error.Get(), frames.data(), static_cast<Int>(frames.size()));
	frames.resize(static_cast<size_t>(count));
	return frames;
}

TEST_F(ErrorTest, AStackTraceStartsAtTheCallerAndLeavesOutTheFramesAskedFor)
{
	Error fromHere = CreateNullptrError(HERE_A);
	Error fromCaller = CreateNullptrError(HERE_A);
	TraceTwice(fromHere, fromCaller);
	const std::vector<void*> here = TraceOf(fromHere);
	const std::vector<void*> caller = TraceOf(fromCaller);
	ASSERT_GE(here.size(), 2u);
	// A trace from a test body is expected to stay within 20 frames.
	EXPECT_LE(here.size(), 20u);
	ASSERT_FALSE(caller.empty());
	EXPECT_EQ(caller[0], here[1]) << "skipping one frame starts at the caller's caller";
	EXPECT_NE(here[0], here[1]);

	Error none;
	// An empty Error has nothing to copy or stamp and stays empty.
	SetErrorStackTrace(none, 0); // nothing to store into
	EXPECT_FALSE(none);
}

// Short of memory for the private copy, the shared error stays as it was: no trace on it, nothing leaked.
TEST_F(ErrorTest, AStackTraceNeedsItsOwnCopyOfASharedError)
{
	// FailAllocation(n) is raised each round until SetErrorStackTrace manages to replace the
	// shared object with its own copy. Until then the shared object must have no trace, and
	// ASSERT_LT stops the loop after ten rounds.
	for (Int n = 1;; ++n)
	{
		// A fresh handle on the shared object each round, since a successful round swaps it for a
		// copy.
		Error shared(DeclarationObject(hostif::decl::ErrorNullptr::reference));
		standin::memory::FailAllocation(n);
		SetErrorStackTrace(shared, 0);
		standin::memory::FailAllocation(0);
		if (shared.Get() != DeclarationObject(hostif::decl::ErrorNullptr::reference))
		{
			EXPECT_FALSE(TraceOf(shared).empty()) << n;
			break;
		}
		EXPECT_TRUE(TraceOf(shared).empty()) << "the shared object must stay untouched, allocation " << n;
		ASSERT_LT(n, 10);
	}
}

// CallInitializer asks the host's initializer; without one it asserts and answers a failure, never success.
TEST_F(ErrorTest, CallInitializerAnswersTheHostsVerdictOrAFailure)
{
	const NonvirtualInterfaceReference& system = hostif::System::reference;
	// A non-null preset shows that success writes null into result.
	ErrorWord result = reinterpret_cast<ErrorWord>(0x1);
	EXPECT_EQ(CallInitializer(system.header.binding, &result, &system.header.id), nullptr);
	EXPECT_EQ(result, nullptr);

	// A zeroed header is not a bound entity, so the initializer refuses it with an error.
	const EntityHeader refused{};
	EXPECT_NE(CallInitializer(&refused, &result, &system.header.id), nullptr);

	const Initializer initializer = g_ostrid.InitializerWord();
	g_ostrid.InitializerWord() = nullptr;
	result = nullptr;
	const ErrorWord answer = CallInitializer(system.header.binding, &result, &system.header.id);
	// The initializer is put back before the checks, so a failing EXPECT cannot leave later tests
	// without it.
	g_ostrid.InitializerWord() = initializer;
	// Without an initializer the answer is the framework's unresolved error, also stored into
	// result, plus one assertion line.
	EXPECT_EQ(answer, FrameworkUnresolvedError());
	EXPECT_EQ(result, answer);
	const std::vector<std::string> lines = standin::console::Lines();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0], "CRITICAL: Assertion failed: g_ostrid.GetInitializer() [object.cpp(148)]\n");
}

// A host that left the error interface unbound: its objects can still be copied, but nothing can stamp them. The
// error goes out unstamped instead of through a method entry that does not exist.
class UnboundErrorInterfaceTest : public ErrorTest
{
protected:
	UnboundErrorInterfaceTest() { _options.leaveUnbound = {"net.ostrid.interface.error"}; }
};

TEST_F(UnboundErrorInterfaceTest, FailuresStillAnswerAnUnstampedError)
{
	// The unbound interface leaves its method displacement unset, so no stamping entry can be
	// reached.
	ASSERT_EQ(hostif::virt::Error::reference.displacement, DISPLACEMENT_UNSET);
	for (const ERROR_TYPE kind : {ERROR_TYPE::NULLPTR, ERROR_TYPE::ILLEGAL_ARGUMENT, ERROR_TYPE::UNKNOWN})
	{
		const ErrorWord word = SetCurrentErrorOfType(HERE_A, kind);
		EXPECT_NE(word, nullptr);
		// Each kind still answers an error, but one without a location.
		EXPECT_EQ(ErrorLocation(static_cast<const ObjectInstance*>(word)), nullptr);
	}
	// CopyFrom with null arguments is expected to answer an error word rather than null.
	EXPECT_NE(DefaultTypeOperations::CopyFrom(nullptr, nullptr, nullptr), nullptr);
}

} // namespace

// Jobs of the framework on the host's main-thread queue: a closure job runs once, on the GUI thread, when that thread
// pumps; cancelled jobs are dropped unrun, held ones wait; every job ends with its last reference, run or not.
#include "ostrid/job.h"

#include "hosttest.h"
#include "jobs.h"
#include "values.h"

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;

// Fixture that records each closure's runs and ends. The host's main-thread queue is shared by all
// tests and is emptied after each one.
class JobTest : public BoundTest
{
protected:
	// Emptying the queue ends any job a test left behind, whose closure still points at this
	// fixture, before the base teardown runs.
	void TearDown() override
	{
		standin::jobs::ResetQueue();
		BoundTest::TearDown();
	}

	// A closure that notes each run (its tag, and the thread type it ran on) and counts its copies' ends.
	struct Noting
	{
		JobTest* test;
		int tag;
		Noting(JobTest* t, int g) : test(t), tag(g) {}
		// Moving nulls the source's test pointer, so only the closure that finally lives in the
		// job counts an end. Moved-from temporaries count nothing, which keeps _ended at one per
		// job.
		Noting(Noting&& other) noexcept : test(other.test), tag(other.tag) { other.test = nullptr; }
		Noting(const Noting&) = delete;
		~Noting()
		{
			if (test != nullptr)
				++test->_ended;
		}
		// Records the tag and the calling thread's type, then succeeds. It dereferences test, so a
		// moved-from closure must never be run.
		Result<void> operator()()
		{
			test->_runs.push_back(tag);
			test->_threadTypes.push_back(hostif::ThreadServices::GetCurrentThreadType());
			return {};
		}
	};

	// Puts a new job with the tag on the main-thread queue and drops the caller's reference: the queue's keeps it.
	JobInterfaceBase* Enqueue(int tag)
	{
		// Once the caller's reference is dropped below, the returned pointer stays usable only
		// while the queue holds the job, that is, until a pump or a drop ends it.
		auto made = NewClosureJob(Noting(this, tag), OSTRID_HERE);
		EXPECT_TRUE(made.IsOk());
		if (made.IsError())
			return nullptr;
		JobInterfaceBase* job = made.value;
		EXPECT_TRUE(job->Enqueue(hostif::JobQueue::GetMainThreadQueue()).IsOk());
		job->RemoveReference();
		return job;
	}

	static std::string ErrorKind(ErrorWord error)
	{
		// A null error word gives "no error", so a missing error shows up as a readable mismatch
		// instead of a call made with null.
		return error != nullptr ? standin::ErrorKindOf(static_cast<const ObjectInstance*>(error)) : "no error";
	}

	std::vector<int> _runs;
	std::vector<Int32> _threadTypes;
	// Counts closure ends: one per job, whether the job ran, was skipped or was dropped.
	int _ended = 0;
};

TEST_F(JobTest, AQueuedJobRunsOnceOnTheGuiThreadWhenItPumpsAndEndsAfterwards)
{
	Result<ClosureJob<Noting>*> made = ClosureJob<Noting>::Create(Noting(this, 1), OSTRID_HERE);
	ASSERT_TRUE(made.IsOk());
	JobInterfaceBase* job = made.value;
	EXPECT_STREQ(hostif::ThreadServices::GetJobName(job->GetJob()), "ClosureJob") << "the host sees the type name";
	ASSERT_TRUE(job->Enqueue(hostif::JobQueue::GetMainThreadQueue()).IsOk());
	job->RemoveReference();

	EXPECT_TRUE(_runs.empty()) << "nothing runs before the pump";
	EXPECT_EQ(standin::jobs::Waiting(), 1);
	EXPECT_EQ(_ended, 0) << "the queue's reference keeps the job";

	// Pump returns the number of jobs it ran. The job ends inside the pump because the queue held
	// its last reference.
	EXPECT_EQ(standin::jobs::Pump(), 1);
	EXPECT_EQ(_runs, (std::vector<int>{1}));
	// Thread type 0 is what GetCurrentThreadType reports on the GUI thread, as the worker-thread
	// test below also checks.
	EXPECT_EQ(_threadTypes, (std::vector<Int32>{0})) << "the GUI thread";
	EXPECT_EQ(_ended, 1) << "the job ended with the queue's reference";
	EXPECT_EQ(standin::jobs::JobsRun(), (std::vector<std::string>{"ClosureJob"}));

	EXPECT_EQ(standin::jobs::Pump(), 0) << "a job runs once";
	EXPECT_EQ(_runs.size(), 1u);
}

TEST_F(JobTest, CancelledJobsAreDroppedUnrunAndTheOthersRunInOrder)
{
	Enqueue(1);
	JobInterfaceBase* second = Enqueue(2);
	Enqueue(3);
	ASSERT_NE(second, nullptr);
	// Cancel marks the job on the host side, and the job stays queued until the pump skips it.
	second->Cancel();
	EXPECT_TRUE(hostif::ThreadServices::IsCancelled(second->GetJob()));

	EXPECT_EQ(standin::jobs::Pump(), 2);
	EXPECT_EQ(_runs, (std::vector<int>{1, 3}));
	EXPECT_EQ(standin::jobs::JobsSkipped(), (std::vector<std::string>{"ClosureJob"}));
	// Three ends in total: two jobs ended after running, and the skipped job ended unrun.
	EXPECT_EQ(_ended, 3) << "the skipped job ends as well";
}

TEST_F(JobTest, HeldJobsWaitUntilTheQueueIsReleased)
{
	// While the queue is held, Pump runs nothing and both jobs stay waiting. Releasing the hold
	// lets them run in the order they were queued.
	standin::jobs::HoldQueue(true);
	Enqueue(1);
	Enqueue(2);
	EXPECT_EQ(standin::jobs::Pump(), 0);
	EXPECT_EQ(standin::jobs::Waiting(), 2);
	EXPECT_TRUE(_runs.empty());

	standin::jobs::HoldQueue(false);
	EXPECT_EQ(standin::jobs::Pump(), 2);
	EXPECT_EQ(_runs, (std::vector<int>{1, 2}));
	EXPECT_EQ(standin::jobs::Waiting(), 0);
}

TEST_F(JobTest, AJobQueuedFromAnotherThreadRunsOnlyWhenTheGuiThreadPumps)
{
	EXPECT_EQ(hostif::ThreadServices::GetCurrentThreadType(), 0) << "the test runs on the GUI thread";
	Int32 workerType = -1;
	int pumpedThere = -1;
	// The lambda captures this, so Enqueue and the Noting closure both refer to the fixture. The
	// worker's Pump runs on thread type 1 and finds nothing it may run.
	std::thread worker([&] {
		workerType = hostif::ThreadServices::GetCurrentThreadType();
		Enqueue(1);
		pumpedThere = standin::jobs::Pump();
	});
	// Joined before any check, so workerType and pumpedThere are final when they are read.
	worker.join();
	EXPECT_EQ(workerType, 1);
	EXPECT_EQ(pumpedThere, 0) << "only the GUI thread runs the main-thread queue";
	EXPECT_TRUE(_runs.empty());

	EXPECT_EQ(standin::jobs::Pump(), 1);
	EXPECT_EQ(_threadTypes, (std::vector<Int32>{0}));
}

TEST_F(JobTest, JobsLeftOnTheQueueEndUnrunWhenTheHostDropsThem)
{
	Enqueue(1);
	Enqueue(2);
	// Resetting the queue releases its references, so both closures end without running.
	standin::jobs::ResetQueue();
	EXPECT_TRUE(_runs.empty());
	EXPECT_EQ(_ended, 2);
}

// What the host does before it unloads a library: the library's jobs lose the queue's reference while their code is
// still there; jobs of other libraries wait on.
TEST_F(JobTest, ALibraryThatGoesTakesItsWaitingJobsAndNoOthers)
{
	Enqueue(1);
	Enqueue(2);
	// An address outside this program's code matches none of the queued jobs, and neither does
	// null.
	EXPECT_EQ(standin::jobs::DropJobsOf(reinterpret_cast<const void*>(&::write)), 0) << "an address in the C library";
	EXPECT_EQ(standin::jobs::DropJobsOf(nullptr), 0);
	EXPECT_EQ(standin::jobs::Waiting(), 2);

	// Both closures' code lies in this test program, the same image as JobOutOfMemory, so both
	// jobs are dropped unrun and end.
	EXPECT_EQ(standin::jobs::DropJobsOf(reinterpret_cast<const void*>(&JobOutOfMemory)), 2) << "this program's";
	EXPECT_EQ(standin::jobs::Waiting(), 0);
	EXPECT_TRUE(_runs.empty());
	EXPECT_EQ(_ended, 2);
}

TEST_F(JobTest, AJobWithoutMemoryIsTheOutOfMemoryErrorAndNothingIsQueued)
{
	// FailAllocation(1) makes Create fail. It is set back to 0 straight after, so the checks below
	// are not affected by it.
	standin::memory::FailAllocation(1);
	Result<ClosureJob<Noting>*> made = ClosureJob<Noting>::Create(Noting(this, 1), OSTRID_HERE);
	standin::memory::FailAllocation(0);
	ASSERT_TRUE(made.IsError());
	EXPECT_EQ(made.value, nullptr);
	EXPECT_EQ(ErrorKind(made.error), "net.ostrid.interface.outofmemoryerror");
	// The closure was moved into Create, and it ends there when no job can be made to hold it.
	EXPECT_EQ(_ended, 1) << "the closure ended with the failed call";
	EXPECT_EQ(standin::jobs::Waiting(), 0);
	// Clears the current error the failed call left, so later tests start without one.
	standin::ClearCurrentErrors();
}

TEST_F(JobTest, TheHostRefusesAJobForAQueueItDoesNotHave)
{
	Result<ClosureJob<Noting>*> made = ClosureJob<Noting>::Create(Noting(this, 1), OSTRID_HERE);
	ASSERT_TRUE(made.IsOk());
	// A null queue is refused with illegalargumenterror, and the job keeps only the caller's
	// reference.
	const Result<void> queued = made.value->Enqueue(nullptr);
	EXPECT_EQ(ErrorKind(queued.error), "net.ostrid.interface.illegalargumenterror");
	EXPECT_EQ(standin::jobs::Waiting(), 0);
	made.value->RemoveReference();
	EXPECT_EQ(_ended, 1) << "the caller's reference was the last";
	EXPECT_TRUE(_runs.empty());
	standin::ClearCurrentErrors();
}

} // namespace

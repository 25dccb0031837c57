// Threads: the host runs a plug-in thread's body, and the body's loop stops when the break test answers true, be it
// the host's (a break raised after n polls, an ended thread) or the object's own.
#include "hld_thread.h"

#include "bridgetest.h"
#include "memory.h"
#include "ostrid/configuration.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using bridgetest::BridgeTest;

// A case sets the global legacy flag, so TearDown clears it for the next test.
class ThreadTest : public BridgeTest
{
protected:
	void TearDown() override
	{
		hld::g_enableLegacyThreadBreak = false;
		BridgeTest::TearDown();
	}
};

// Works in a loop that polls the break test each round, as long work does.
class PollingThread : public HLDThread
{
public:
	// These are atomic because the test thread reads them while Run works on the host's thread.
	std::atomic<int> rounds{0};
	std::atomic<bool> finished{false};

	void Run() override
	{
		while (!TestBreak())
			++rounds;
		finished = true;
	}
	const ostrid::Char* GetName() override { return "polling"; }
};

// Checks up to 5000 times with a 1 ms sleep between checks, then answers the condition one last
// time.
bool Eventually(const std::function<bool()>& condition)
{
	for (int i = 0; i < 5000 && !condition(); ++i)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return condition();
}

TEST_F(ThreadTest, ABreakRaisedAfterNPollsStopsALoopThatPolls)
{
	for (THREADMODE mode : {THREADMODE_DEPRECATED_SYNCHRONOUS, THREADMODE_ASYNC})
	{
		const long long pollsBefore = standin::jobs::Polls();
		// The first four polls answer false and the fifth answers true, so the loop counts 4
		// rounds and polls 5 times.
		standin::jobs::BreakAfterPolls(5);
		PollingThread thread;
		ASSERT_TRUE(thread.Start(mode)) << mode;
		ASSERT_TRUE(Eventually([&] { return thread.finished.load(); })) << mode;
		EXPECT_EQ(thread.rounds, 4) << mode;
		EXPECT_EQ(standin::jobs::Polls() - pollsBefore, 5) << mode;
		thread.End(true);
		// Setting the count back to 0 stops the break from carrying into the next mode.
		standin::jobs::BreakAfterPolls(0);
	}
	// The host records each started thread by its name, once for each mode.
	EXPECT_EQ(standin::jobs::StartedThreads(), (std::vector<std::string>{"polling", "polling"}));
}

TEST_F(ThreadTest, EndingAThreadStopsItsLoopAndWaitsForIt)
{
	PollingThread thread;
	ASSERT_TRUE(thread.Start());
	// Waiting until the loop has run once means End has to stop a loop that is running.
	ASSERT_TRUE(Eventually([&] { return thread.rounds > 0; }));
	thread.End(true);
	EXPECT_TRUE(thread.finished);
}

// Works a while without polling the break test.
class SlowThread : public HLDThread
{
public:
	std::atomic<bool> finished{false};

	void Run() override
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
		finished = true;
	}
	const ostrid::Char* GetName() override { return "slow"; }
};

TEST_F(ThreadTest, WaitingForAThreadLetsItsBodyFinishWithoutAskingItToStop)
{
	SlowThread thread;
	ASSERT_TRUE(thread.Start());
	// Wait returns only after the body has finished, and it raises no break on the host thread.
	thread.Wait(0);
	EXPECT_TRUE(thread.finished);
	EXPECT_FALSE(thread.Get()->TestBreak()) << "waiting does not end the thread";
}

// A thread whose own break test always asks to stop.
class StoppingThread : public HLDThread
{
public:
	int asked = 0;

	ostrid::Bool TestDBreak() override
	{
		++asked;
		return true;
	}
	void Run() override {}
	const ostrid::Char* GetName() override { return "stopping"; }
};

TEST_F(ThreadTest, TheObjectsBreakCancelsTheHostThreadUnlessTheLegacyBreakIsSet)
{
	struct Case
	{
		bool legacy;
		bool breaks;
		int asked;
		bool hostBreaksAfterwards;
	} cases[] = {
		{false, true, 1, true},
		{true, false, 0, false},
	};
	// Without the legacy flag, the object is asked once, and its true answer cancels the host
	// thread. With the flag, the object is not asked and the answer is false.
	for (const Case& c : cases)
	{
		hld::g_enableLegacyThreadBreak = c.legacy;
		StoppingThread thread;
		ASSERT_NE(thread.Get(), nullptr);
		EXPECT_EQ(thread.TestBreak(), c.breaks) << "legacy " << c.legacy;
		EXPECT_EQ(thread.asked, c.asked) << "legacy " << c.legacy;
		EXPECT_EQ(thread.Get()->TestBreak(), c.hostBreaksAfterwards) << "legacy " << c.legacy;
	}
}

TEST_F(ThreadTest, WithoutAHostThreadEveryOperationDoesNothing)
{
	// Only the thread's construction fails to allocate, so Get() is null and every later call does
	// nothing.
	standin::memory::FailAllocation(1);
	PollingThread thread;
	standin::memory::FailAllocation(0);
	EXPECT_EQ(thread.Get(), nullptr);
	EXPECT_FALSE(thread.Start());
	thread.End(true);
	thread.Wait(0);
	EXPECT_FALSE(thread.TestBreak());
	EXPECT_TRUE(standin::jobs::StartedThreads().empty());
}

TEST_F(ThreadTest, TheLegacyBreakIsAConfigurationEntryDefaultingToFalse)
{
	const ostrid::Int queued = ostrid::ConfigurationQueue::Count();
	// Registering adds one entry to the configuration queue and answers false.
	EXPECT_FALSE(hld::RegisterLegacyThreadBreakConfiguration());
	ASSERT_EQ(ostrid::ConfigurationQueue::Count(), queued + 1);
	const ostrid::ConfigInit& entry = ostrid::ConfigurationQueue::Record(queued);
	EXPECT_STREQ(entry.name, "g_enableLegacyThreadBreak");
	EXPECT_STREQ(entry.help, "Enables the legacy code for TestDBreak /((fallback).");
	EXPECT_EQ(entry.category, 1);
	EXPECT_EQ(entry.kind, static_cast<ostrid::Int32>(ostrid::CONFIGURATION_KIND::BOOL));
	EXPECT_EQ(entry.target, &hld::g_enableLegacyThreadBreak);
	// Truncating to the earlier count removes the added entry, so the queue is as it was before
	// the test.
	ostrid::ConfigurationQueue::TruncateForTesting(queued);
}

} // namespace

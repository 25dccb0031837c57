// Fixtures for tests that run framework or plug-in code against the stand-in host. Every such test ends with the
// host's checks: no trap was hit, no allocation failure is still armed, and the live blocks are back where they
// started.
#pragma once

#include "areas.h"
#include "binding.h"
#include "hostconsole.h"
#include "memory.h"

#include <gtest/gtest.h>

namespace standin::testing
{

class HostTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		HostInterfaces();
		HostUnresolvedError();
		ResetAreas();
		_before = memory::Live();
	}

	void TearDown() override
	{
		memory::FailAllocation(0);
		for (const TrapRecord& trap : Traps())
			ADD_FAILURE() << "trap: " << trap.table << " entry " << trap.entry << " (" << trap.function << ")";
		ClearTraps();
		const memory::Counts after = memory::Live();
		EXPECT_EQ(after.blocks, _before.blocks) << "live blocks after the test";
		EXPECT_EQ(after.bytes, _before.bytes) << "live bytes after the test";
		if (after.blocks != _before.blocks)
			for (const std::string& block : memory::DescribeLiveBlocks(10))
				ADD_FAILURE() << "live: " << block;
	}

	memory::Counts _before;
};

// Binds this test program's own records (its core module) for the length of one test.
class BoundTest : public HostTest
{
protected:
	// Ids the host leaves unbound; set before SetUp runs (in the constructor of a derived fixture).
	BindOptions _options;
	// How many module start-ups are to fail (a fixture that leaves the system interface unbound expects one).
	size_t _expectedStartupFailures = 0;
	Binding _binding;

	void SetUp() override
	{
		HostTest::SetUp();
		std::string error;
		ASSERT_TRUE(_binding.Bind(&ostrid::g_ostrid, _options, &error)) << error;
		EXPECT_EQ(_binding.FailedStartups().size(), _expectedStartupFailures)
			<< (_binding.FailedStartups().empty() ? std::string() : _binding.FailedStartups().front());
	}

	void TearDown() override
	{
		_binding.Release();
		HostTest::TearDown();
	}
};

} // namespace standin::testing

// Binding a module chain the host cannot trust: the intact chain of brokenchain.h binds, and each of its corrupt
// forms is refused by the record that cannot be read, before anything of it is bound or any of its code runs.
#include "binding.h"
#include "brokenchain.h"

#include "hosttest.h"

#include <string>

namespace
{

using namespace standin;
using namespace ostrid;

class CorruptChainTest : public standin::testing::HostTest
{
protected:
	brokenchain::Chain _chain;
	OstridBinary _binary;

	void SetUp() override
	{
		HostTest::SetUp();
		brokenchain::Build(_chain, _binary);
		brokenchain::g_starts = 0;
	}
};

TEST_F(CorruptChainTest, TheIntactChainBindsAndStarts)
{
	Binding binding;
	std::string error;
	ASSERT_TRUE(binding.Bind(&_binary, {}, &error)) << error;
	ASSERT_EQ(binding.Modules().size(), 2u);
	EXPECT_EQ(binding.Modules()[0].id, brokenchain::HEAD_MODULE);
	EXPECT_EQ(binding.Modules()[0].dependencies, std::vector<std::string>{brokenchain::TAIL_MODULE});
	EXPECT_EQ(binding.Modules()[1].units, (std::vector<std::string>{"register.cpp", "system.cpp"}));
	EXPECT_EQ(binding.Modules()[1].usages.size(), 2u);
	EXPECT_EQ(binding.Modules()[1].internedIds, (std::vector<std::string>{"broken.first", "broken.second"}));
	EXPECT_TRUE(_chain.interface.header.IsInitialized());
	EXPECT_EQ(brokenchain::g_starts, 1);
	binding.Release();
	EXPECT_EQ(_chain.internedTargets[0], nullptr);
}

TEST_F(CorruptChainTest, EachCorruptionIsRefusedBeforeAnythingIsBound)
{
	for (const brokenchain::Case& c : brokenchain::CASES)
	{
		SCOPED_TRACE(c.name);
		brokenchain::Build(_chain, _binary);
		c.corrupt(_chain);
		Binding binding;
		std::string error;
		EXPECT_FALSE(binding.Bind(&_binary, {}, &error));
		EXPECT_EQ(error, c.refusal);
		EXPECT_TRUE(binding.Modules().empty());
		EXPECT_FALSE(_chain.interface.header.IsInitialized());
		EXPECT_EQ(_chain.methodTable[0], nullptr);
		EXPECT_EQ(_chain.internedTargets[0], nullptr);
		EXPECT_EQ(_binary.initializer, nullptr);
		EXPECT_EQ(brokenchain::g_starts, 0);
		binding.Release();
	}
}

} // namespace

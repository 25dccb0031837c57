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
		EXPECT_EQ(_binary.InitializerAt(32), nullptr);
		EXPECT_EQ(_binary.InitializerAt(40), nullptr);
		EXPECT_EQ(brokenchain::g_starts, 0);
		binding.Release();
	}
}

// The intact chain under each first word: the host binds a generation's words (g_ostrid's 23004 and 21014, with the
// initializer at 40; g_privateBinary's 1, with it at 32), writes its initializer only there and takes it back on
// release; any other word is refused by name, before anything is bound.
TEST_F(CorruptChainTest, TheFirstWordSaysWhereTheInitializerGoesOrRefusesTheChain)
{
	struct Case
	{
		UInt64 firstWord;
		int initializerOffset; // 0: refused
	};
	const Case cases[] = {{23004, 40}, {21014, 40}, {1, 32}, {0, 0}, {2, 0}, {23003, 0}, {21013, 0}, {20004, 0}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.firstWord);
		brokenchain::Build(_chain, _binary);
		brokenchain::g_starts = 0;
		_binary.abi = c.firstWord;
		Binding binding;
		std::string error;
		const bool bound = binding.Bind(&_binary, {}, &error);
		if (c.initializerOffset == 0)
		{
			EXPECT_FALSE(bound);
			EXPECT_EQ(error, "the chain export begins with " + std::to_string(c.firstWord)
								 + ", which no host generation writes there (g_ostrid: 23004 or 21014; "
								   "g_privateBinary: 1)");
			EXPECT_FALSE(_chain.interface.header.IsInitialized());
			EXPECT_EQ(brokenchain::g_starts, 0);
			EXPECT_EQ(_binary.InitializerAt(32), nullptr);
			EXPECT_EQ(_binary.InitializerAt(40), nullptr);
		}
		else
		{
			ASSERT_TRUE(bound) << error;
			EXPECT_TRUE(_chain.interface.header.IsInitialized());
			EXPECT_EQ(brokenchain::g_starts, 1);
			EXPECT_EQ(_binary.InitializerAt(c.initializerOffset), &HostInitializer);
			EXPECT_EQ(_binary.InitializerAt(72 - c.initializerOffset), nullptr) << "the other word stays zero";
		}
		binding.Release();
		EXPECT_EQ(_binary.InitializerAt(32), nullptr);
		EXPECT_EQ(_binary.InitializerAt(40), nullptr);
	}
}

// A record found under one export's name must begin with one of that export's words.
TEST(ChainExportRefusal, TheNameAndTheWordMustBelongToTheSameExport)
{
	struct Case
	{
		const char* name;
		UInt64 firstWord;
		bool bindable;
	};
	const Case cases[] = {
		{"g_ostrid", 23004, true},			{"g_ostrid", 21014, true},		   {"g_privateBinary", 1, true},
		{"g_ostrid", 1, false},				{"g_privateBinary", 23004, false}, {"g_privateBinary", 21014, false},
		{"g_ostrid", 0xffffffffffffffff, false},
	};
	for (const Case& c : cases)
	{
		const std::string refusal = ChainExportRefusal(c.name, c.firstWord);
		if (c.bindable)
			EXPECT_EQ(refusal, "") << c.name << " " << c.firstWord;
		else
			EXPECT_EQ(refusal, std::string(c.name) + " begins with " + std::to_string(c.firstWord)
								   + ", which no host generation writes there (g_ostrid: 23004 or "
									 "21014; g_privateBinary: 1)");
	}
	const std::vector<const char*> names = ChainExportNames();
	EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
			  (std::vector<std::string>{"g_ostrid", "g_privateBinary"}));
}

} // namespace

// The fixture of the bitmap tests: the stand-in's host table with the entries a test answers itself, for what the
// stand-in does not play (loader and saver plug-ins, files opened for frame reading, layered bitmaps).
#pragma once

#include "bridgetest.h"
#include "hostconsole.h"

#include <optional>
#include <string>

namespace bitmapstest
{

class BitmapTest : public bridgetest::BridgeTest
{
protected:
	void SetUp() override
	{
		BridgeTest::SetUp();
		_patched.emplace(*_host.Get());
		standin::console::Clear();
	}

	void TearDown() override
	{
		hld::InitOS(_host.Get());
		BridgeTest::TearDown();
		_patched.reset();
	}

	// Hands the bridge the table with the entries patched so far.
	void UsePatchedTable() { hld::InitOS(_patched->Get()); }

	// The host's own entry, as the stand-in answers it.
	template <typename Function>
	Function HostEntry(hld::SubTable hld::HLDOS::*table, ostrid::Int entry)
	{
		return reinterpret_cast<Function>((_host.Get()->*table)[entry]);
	}

	// Console lines reporting "Stop" in a source file of the bridge.
	static int StopsIn(const std::string& file)
	{
		int count = 0;
		for (const std::string& text : standin::console::Lines())
			if (text.find("CRITICAL: Stop") != std::string::npos && text.find(file + "(") != std::string::npos)
				++count;
		return count;
	}

	std::optional<bridgetest::PatchedTable> _patched;
};

} // namespace bitmapstest

// The fixture of the clone data, link list and pattern tests: the values fixture, with a library withheld or shortened
// for a while and offered again at its full size.
#pragma once

#include "hld_clonedata.h"
#include "hld_objectlinklist.h"

#include "valuestest.h"

#include <functional>

namespace clonestest
{

class ClonesTest : public valuestest::ValuesTest
{
protected:
	void SetUp() override
	{
		ValuesTest::SetUp();
		Restore();
	}

	void TearDown() override
	{
		Restore();
		ValuesTest::TearDown();
	}

	// Runs `check` once with the library withheld and once with its table too short for any entry, then offers it
	// again.
	static void WithEachWayOfMissing(ostrid::Int32 id, const std::function<void()>& check)
	{
		for (const bool withheld : {true, false})
		{
			SCOPED_TRACE(withheld ? "library withheld" : "table too short");
			if (withheld)
				Withhold(id);
			else
				Shorten(id);
			check();
			Restore();
		}
	}

	static void Withhold(ostrid::Int32 id)
	{
		ForgetLibraries();
		standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, true);
	}

	// The table states only its header: every entry lies beyond it.
	static void Shorten(ostrid::Int32 id)
	{
		ForgetLibraries();
		standin::libraries::SetStatedSize(id, 8);
	}

	static void Restore()
	{
		ForgetLibraries();
		for (const ostrid::Int32 id : valuestest::HOST_LIBRARIES)
		{
			standin::registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, false);
			standin::libraries::RestoreSize(id);
		}
	}
};

} // namespace clonestest

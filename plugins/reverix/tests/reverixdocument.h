// The document the Reverix tests place their effectors in: frames 0 to 90 at 30 frames per second, standing at frame
// 0, with the host's records of boxes, URLs and the status bar cleared before and after each test.
#pragma once

#include "hld_basedocument.h"
#include "hld_basetime.h"

#include "hostui.h"
#include "valuestest.h"

// The arrays of a clone record the effectors read and write, by their ids.
namespace clonearrays
{
inline constexpr ostrid::Int32 MATRICES = 40000000;
inline constexpr ostrid::Int32 COLOURS = 40000001;
inline constexpr ostrid::Int32 WEIGHTS = 40000002;
} // namespace clonearrays

class ReverixDocumentTest : public valuestest::ValuesTest
{
protected:
	valuestest::OwnedNode _document;

	void SetUp() override
	{
		ValuesTest::SetUp();
		standin::hostui::Reset();
		_document = Document();
		Doc()->SetFps(30);
		Doc()->SetMinTime(BaseTime(0, 30));
		Doc()->SetMaxTime(BaseTime(90, 30));
		Doc()->SetTime(BaseTime(0, 30));
	}

	// After the test has freed its effectors.
	void TearDown() override
	{
		_document.reset();
		standin::hostui::Reset();
		ValuesTest::TearDown();
	}

	BaseDocument* Doc() { return valuestest::scene::HandleOf<BaseDocument>(_document.get()); }
};

// The default Draw of an object's handles as a generation before 21000 builds it, against a host table of the test's
// own that records what the view is asked to do: the ordinary handles take the generation's view colour, the
// highlighted one colour 47. Built into a test program of each such generation that carries the object bridge.
#include "hld_objectplugin.h"
#include "hld_pmain.h"
#include "hldos.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;

// What the host of each generation holds: the view colour of the ordinary handles and the object entry that answers
// the highlighted handle.
struct DrawFacts
{
	Int32 floor;
	Int32 handleColour;
	Int32 highlightedColour;
	Int highlightEntry;
};
constexpr DrawFacts DRAW_FACTS[] = {
	{20004, 12, 47, 135},
	{17000, 12, 47, 136},
	{14000, 12, 47, 135},
};

const DrawFacts& ThisGenerationsFacts()
{
	for (const DrawFacts& facts : DRAW_FACTS)
		if (facts.floor == HLD_API_VERSION)
			return facts;
	throw std::logic_error("no host facts for this generation");
}

struct DrawRecorder
{
	std::vector<std::string> calls;
	Int32 highlighted = -1;
	const BaseObject* askedFor = nullptr;
	const BaseDraw* askedIn = nullptr;
};
DrawRecorder g_recorder;

// The colour of an id carries the id, so that the pen says which colour it took. These generations' entry has no
// Bool.
Vector64* ViewColor(Vector64* result, Int32 id)
{
	*result = Vector64{Float64(id), 0.0, 0.0};
	return result;
}

Int32 HighlightHandle(BaseObject* op, BaseDraw* view)
{
	g_recorder.askedFor = op;
	g_recorder.askedIn = view;
	return g_recorder.highlighted;
}

void SetPen(BaseDraw*, const Vector64* colour, Int32)
{
	g_recorder.calls.push_back("pen " + std::to_string(Int32(colour->x)));
}

// A draw help is the global matrix it holds.
const Matrix64* HelpMatrix(BaseDrawHelp* help)
{
	return reinterpret_cast<const Matrix64*>(help);
}

void SetMatrix(BaseDraw*, BaseObject*, const Matrix64* m)
{
	g_recorder.calls.push_back("matrix at " + std::to_string(Int32(m->off.x)));
}

void DrawHandle(BaseDraw*, const Vector64* position, Int32 kind, Int32)
{
	g_recorder.calls.push_back("handle " + std::to_string(Int32(position->x)) + " kind " + std::to_string(kind));
}

struct DrawHost
{
	std::array<void*, 64> general{};
	std::array<void*, 160> objects{};
	std::array<void*, 40> draw{};
	hld::HLDOS hldos{};

	DrawHost()
	{
		general[42] = reinterpret_cast<void*>(&ViewColor);
		objects[static_cast<size_t>(ThisGenerationsFacts().highlightEntry)] = reinterpret_cast<void*>(&HighlightHandle);
		draw[6] = reinterpret_cast<void*>(&SetPen);
		draw[15] = reinterpret_cast<void*>(&HelpMatrix);
		draw[28] = reinterpret_cast<void*>(&SetMatrix);
		draw[33] = reinterpret_cast<void*>(&DrawHandle);
		hldos.version = HLD_API_VERSION;
		hldos.GeneralFunctions = general.data();
		hldos.BaseObjectFunctions = objects.data();
		hldos.BaseDrawFunctions = draw.data();
	}
};

// Three handles along x, at 1, 2 and 3.
class ThreeHandles : public ObjectData
{
public:
	Int32 GetHandleCount(BaseObject*) override { return 3; }
	void GetHandle(BaseObject*, Int32 index, HandleInfo& info) override
	{
		info.position = Vector64{Float64(index + 1), 0.0, 0.0};
		info.type = HANDLECONSTRAINTTYPE_LINEAR;
	}
};

TEST(DefaultDraw, OrdinaryHandlesTakeTheGenerationsViewColourAndTheHighlightedOne47)
{
	DrawHost table;
	hld::InitOS(&table.hldos);
	ThreeHandles data;
	Matrix64 global;
	global.off = Vector64{9.0, 0.0, 0.0};
	auto* op = reinterpret_cast<BaseObject*>(&global);
	auto* view = reinterpret_cast<BaseDraw*>(&table);
	const DrawFacts& facts = ThisGenerationsFacts();
	const std::string ordinary = "pen " + std::to_string(facts.handleColour);
	const std::string highlighted = "pen " + std::to_string(facts.highlightedColour);
	struct Case
	{
		Int32 highlighted;
		std::vector<std::string> drawn;
	} cases[] = {
		{-1, {"matrix at 9", ordinary, "handle 1 kind 3", "handle 2 kind 3", "handle 3 kind 3", highlighted}},
		{1, {"matrix at 9", ordinary, "handle 1 kind 3", "handle 3 kind 3", highlighted, "handle 2 kind 3"}},
	};
	for (const Case& c : cases)
	{
		g_recorder = DrawRecorder{};
		g_recorder.highlighted = c.highlighted;
		EXPECT_EQ(data.Draw(op, DRAWPASS_HANDLES, view, reinterpret_cast<BaseDrawHelp*>(&global)), DRAWRESULT_OK);
		EXPECT_EQ(g_recorder.calls, c.drawn) << "handle " << c.highlighted << " highlighted";
		EXPECT_EQ(g_recorder.askedFor, op);
		EXPECT_EQ(g_recorder.askedIn, view);
	}
}

} // namespace

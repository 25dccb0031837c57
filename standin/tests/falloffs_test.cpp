// The host's falloff library through its table: the shapes' weights, their placement, dirty counts, descriptions,
// handles, drawing and copies, and the neutral answers to bad input.
#include "containers.h"
#include "descriptions.h"
#include "drawing.h"
#include "falloffs.h"
#include "hld_ids.h"
#include "hld_objectplugin.h"
#include "hosttest.h"
#include "libraries.h"
#include "objects.h"
#include "scene.h"
#include "tables.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace standin::testing
{
namespace
{

using namespace standin::falloffs;
using ostrid::Int;

// The function the host's falloff table holds for an entry.
#define FALLOFF_ENTRY(Ident) (HostEntry<hld::LibFalloff::Ident##_Entry::Function>(hld::LibFalloff::OFFSET_##Ident))

// Runs the host's falloff library through its function table rather than by direct calls, reading
// each entry with memcpy from the table base plus the entry's offset into a function pointer of
// the entry's type. The fixture makes a Null owner whose container holds the falloff's parameters
// and allocates a sampler from the table. Shape must run SetFalloffType and then InitFromContainer
// before Sample gives weights, and later changes to the owner's matrix take effect only after
// InitFromContainer runs again. The tests cover weights and fades, placement, dirty counts, a type
// changed through the container, drawing, description elements, handles, copies, null arguments
// and a stray handle.
template <typename Function>
Function HostEntry(Int offset)
{
	Function function;
	std::memcpy(&function, reinterpret_cast<const unsigned char*>(libraries::HostTableOf(hld::LibFalloff::ID)) + offset,
				sizeof(function));
	return function;
}

// A falloff owned by a Null object, its parameters in the object's container.
class FalloffTest : public HostTest
{
protected:
	void SetUp() override
	{
		// _table is a member and so was built when the fixture was constructed, before SetUp,
		// which means the table entries used here are already in place.
		HostTest::SetUp();
		_owner = objects::NewObject(Onull);
		ASSERT_NE(_owner, nullptr);
		// Alloc takes no arguments; the sampler it returns is owned by the fixture until TearDown.
		_falloff = FALLOFF_ENTRY(Alloc)();
		ASSERT_NE(_falloff, nullptr);
	}

	void TearDown() override
	{
		// Free takes the address of the pointer and sets it to null, which the next line checks.
		FALLOFF_ENTRY(Free)(&_falloff);
		EXPECT_EQ(_falloff, nullptr);
		// The owner is freed after the falloff.
		scene::FreeNode(_owner);
		HostTest::TearDown();
	}

	// The table functions take a BaseContainer, so the node's data is passed in that form. The
	// setters below write the same storage through scene::DataOf.
	BaseContainer* Container() { return reinterpret_cast<BaseContainer*>(scene::DataOf(_owner)); }
	BaseObject* Owner() { return scene::HandleOf<BaseObject>(_owner); }

	void SetFloat(Int32 id, double number)
	{
		containers::ValueRecord value{containers::VALUE_FLOAT, 0, 0};
		// The payload carries the double's bits, copied with memcpy to avoid type punning.
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(_owner), id, &value));
	}

	void SetInt(Int32 id, Int32 number)
	{
		containers::ValueRecord value{containers::VALUE_INT32, 0, 0};
		// Only four bytes are copied into a payload that starts at zero, so the upper bytes stay
		// zero.
		std::memcpy(&value.payload, &number, sizeof(number));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(_owner), id, &value));
	}

	double FloatAt(Int32 id)
	{
		const containers::ValueRecord* value = containers::FindValue(scene::DataOf(_owner), id);
		// -1.0 is returned when the id is absent or not a float, so a missing size never equals an
		// expected one.
		double number = -1.0;
		if (value != nullptr && value->type == containers::VALUE_FLOAT)
			std::memcpy(&number, &value->payload, sizeof(number));
		return number;
	}

	// The falloff made a shape of `type` and initialised from the owner's container and matrix.
	void Shape(Int32 type)
	{
		ASSERT_TRUE(FALLOFF_ENTRY(SetFalloffType)(_falloff, type, Container()));
		ASSERT_TRUE(FALLOFF_ENTRY(InitFromContainer)(_falloff, Container(), nullptr, Owner()));
	}

	double Sample(const Vector64& world)
	{
		// The weight starts at -1, so a result that was never written shows up. One point is
		// sampled with 0 as the last argument.
		double weight = -1.0;
		EXPECT_TRUE(FALLOFF_ENTRY(Sample)(_falloff, &world, &weight, 1, 0));
		return weight;
	}

	// Building the host's table puts its libraries in place.
	HostTable _table{23000};
	scene::Node* _owner = nullptr;
	FalloffSampler* _falloff = nullptr;
};

TEST_F(FalloffTest, WeighsOneInsideTheInnerPartAndFadesLinearlyToZeroAtTheSize)
{
	struct Case
	{
		const char* name;
		Int32 type;
		double fraction;
		Vector64 point;
		double weight;
	};
	// A sphere of radius 2; a box of half-sizes 1, 2 and 4.
	const Case cases[] = {
		{"sphere centre", FALLOFF_SPHERE, 0.0, {0, 0, 0}, 1.0},
		{"sphere hard edge: exactly at the radius", FALLOFF_SPHERE, 0.0, {0, 2, 0}, 1.0},
		{"sphere hard edge: just beyond", FALLOFF_SPHERE, 0.0, {0, 2.001, 0}, 0.0},
		{"sphere f 0.5: inside the inner half", FALLOFF_SPHERE, 0.5, {0.6, 0, 0.8}, 1.0},
		{"sphere f 0.5: three quarters out", FALLOFF_SPHERE, 0.5, {0, 0, -1.5}, 0.5},
		{"sphere f 0.5: at the radius", FALLOFF_SPHERE, 0.5, {2, 0, 0}, 0.0},
		{"sphere f 1: halfway", FALLOFF_SPHERE, 1.0, {1, 0, 0}, 0.5},
		{"sphere f 1: centre", FALLOFF_SPHERE, 1.0, {0, 0, 0}, 1.0},
		{"box corner, hard", FALLOFF_BOX, 0.0, {1, -2, 4}, 1.0},
		{"box: beyond one half-size only", FALLOFF_BOX, 0.0, {0, 2.01, 0}, 0.0},
		{"box: the largest ratio counts, not the distance", FALLOFF_BOX, 0.5, {0.5, 0, 3}, 0.5},
		{"box f 0.5: y at 1.5 of 2", FALLOFF_BOX, 0.5, {0, 1.5, 0}, 0.5},
		{"box f 1: z at 2 of 4", FALLOFF_BOX, 1.0, {0, 0, 2}, 0.5},
		{"box f 1: outside", FALLOFF_BOX, 1.0, {1.5, 0, 0}, 0.0},
	};
	// The radius and half-sizes are set once; each shape reads only its own ids, so sphere cases
	// ignore the half-sizes.
	SetFloat(FALLOFF_RADIUS, 2.0);
	SetFloat(FALLOFF_HALFSIZE_X, 1.0);
	SetFloat(FALLOFF_HALFSIZE_Y, 2.0);
	SetFloat(FALLOFF_HALFSIZE_Z, 4.0);
	for (const Case& c : cases)
	{
		SetFloat(FALLOFF_FRACTION, c.fraction);
		// Shape runs again for each case so that the new fraction and type take effect.
		Shape(c.type);
		EXPECT_DOUBLE_EQ(Sample(c.point), c.weight) << c.name;
	}
}

TEST_F(FalloffTest, StandsWhereItsObjectStands)
{
	// Turned a quarter about z and moved to x = 10: the box's long local y axis lies along world x.
	Matrix64 placement;
	placement.off = {10, 0, 0};
	// v1 sends local x to world y and v2 sends local y to world -x, so world x = 8.5 is local y =
	// 1.5.
	placement.v1 = {0, 1, 0};
	placement.v2 = {-1, 0, 0};
	objects::SetLocalMatrix(_owner, placement);
	SetFloat(FALLOFF_HALFSIZE_X, 1.0);
	SetFloat(FALLOFF_HALFSIZE_Y, 3.0);
	SetFloat(FALLOFF_HALFSIZE_Z, 1.0);
	SetFloat(FALLOFF_FRACTION, 1.0);
	Shape(FALLOFF_BOX);
	EXPECT_DOUBLE_EQ(Sample({10, 0, 0}), 1.0);
	EXPECT_DOUBLE_EQ(Sample({8.5, 0, 0}), 0.5) << "local y 1.5 of 3";
	EXPECT_DOUBLE_EQ(Sample({10, 0.5, 0}), 0.5) << "local x 0.5 of 1";
	EXPECT_DOUBLE_EQ(Sample({0, 0, 0}), 0.0) << "the origin lies outside the moved box";

	// The falloff keeps the placement it was initialised with until it is initialised again.
	objects::SetLocalMatrix(_owner, Matrix64{});
	// The falloff still uses the old placement, under which the origin is 10 away, so it weighs 0.
	EXPECT_DOUBLE_EQ(Sample({0, 0, 0}), 0.0);
	ASSERT_TRUE(FALLOFF_ENTRY(InitFromContainer)(_falloff, Container(), nullptr, Owner()));
	// Initialised again at the identity placement, the origin is the box centre and weighs 1.
	EXPECT_DOUBLE_EQ(Sample({0, 0, 0}), 1.0);
}

TEST_F(FalloffTest, DirtyCountMovesWithTheTypeOrAParameterOnly)
{
	// The count is asked for against the owner's container each time, so a change written straight
	// into it is seen.
	const auto count = [this] { return FALLOFF_ENTRY(GetDirtyCount)(_falloff, Container()); };
	const Int32 first = count();
	EXPECT_NE(first, 0) << "differs from the count an owner starts with";
	EXPECT_EQ(count(), first) << "nothing changed";
	// Writing an id that is no falloff parameter must leave the count alone.
	SetFloat(9999, 3.0);
	EXPECT_EQ(count(), first) << "an id of no falloff parameter";
	SetFloat(FALLOFF_RADIUS, 3.0);
	const Int32 second = count();
	EXPECT_NE(second, first);
	EXPECT_EQ(count(), second);
	// A type change through SetFalloffType also moves the count, even with no container value
	// changed.
	ASSERT_TRUE(FALLOFF_ENTRY(SetFalloffType)(_falloff, FALLOFF_BOX, Container()));
	const Int32 third = count();
	EXPECT_NE(third, second);
	SetFloat(FALLOFF_FRACTION, 0.25);
	EXPECT_NE(count(), third);
}

// The user sets the type in the owner's container after the falloff was given one: the falloff follows it, and its
// dirty count tells the owner so.
TEST_F(FalloffTest, TheTypeFollowsTheOwnersContainer)
{
	SetFloat(FALLOFF_RADIUS, 1.0);
	Shape(FALLOFF_SPHERE);
	const Vector64 corner{0.9, 0.9, 0.0}; // inside the unit box, outside the unit sphere
	EXPECT_DOUBLE_EQ(Sample(corner), 0.0);
	// The count is taken after Shape, so only the container write below can move it.
	const Int32 before = FALLOFF_ENTRY(GetDirtyCount)(_falloff, Container());

	// The type is written straight into the container, not through SetFalloffType. The dirty count
	// and the handle count see it before InitFromContainer runs.
	SetInt(FALLOFF_TYPE, 1019544);
	EXPECT_NE(FALLOFF_ENTRY(GetDirtyCount)(_falloff, Container()), before) << "the owner learns of the new type";
	EXPECT_EQ(FALLOFF_ENTRY(GetHandleCount)(_falloff, Container()), 3) << "a box's three half-sizes";
	ASSERT_TRUE(FALLOFF_ENTRY(InitFromContainer)(_falloff, Container(), nullptr, Owner()));
	EXPECT_DOUBLE_EQ(Sample(corner), 1.0) << "the box weighs";

	// A type the library does not know leaves the one the falloff has.
	SetInt(FALLOFF_TYPE, 1234567);
	ASSERT_TRUE(FALLOFF_ENTRY(InitFromContainer)(_falloff, Container(), nullptr, Owner()));
	EXPECT_DOUBLE_EQ(Sample(corner), 1.0);
	EXPECT_EQ(FALLOFF_ENTRY(GetHandleCount)(_falloff, Container()), 3);
}

// The object pass draws the outline in the owner's space, every call marked as the falloff's; the other passes draw
// nothing of it.
TEST_F(FalloffTest, DrawsItsOutlineInTheObjectPass)
{
	struct Case
	{
		Int32 type;
		size_t lines;
	};
	// The expected call count is these line counts plus a leading matrix call and pen call.
	const Case cases[] = {{FALLOFF_SPHERE, 72}, {FALLOFF_BOX, 12}};
	SetFloat(FALLOFF_RADIUS, 2.0);
	SetFloat(FALLOFF_HALFSIZE_X, 1.0);
	SetFloat(FALLOFF_HALFSIZE_Y, 2.0);
	SetFloat(FALLOFF_HALFSIZE_Z, 3.0);
	Matrix64 placement;
	placement.off = {5, 0, 0};
	for (const Case& c : cases)
	{
		// Only the container is changed here, with no Shape call, so Draw takes the type from the
		// container it is given.
		SetInt(FALLOFF_TYPE, c.type);
		// view records every draw call, and help carries the owner placement at x = 5.
		drawing::View view;
		drawing::DrawHelp help(drawing::FromMatrix64(placement));
		// These passes must return OK and record nothing.
		for (Int32 pass : {DRAWPASS_BOX, DRAWPASS_HANDLES, DRAWPASS_HIGHLIGHTS})
			EXPECT_EQ(FALLOFF_ENTRY(Draw)(_falloff, view.Draw(), help.Get(), pass, Container()), DRAWRESULT_OK);
		EXPECT_TRUE(view.Calls().empty()) << c.type;
		EXPECT_EQ(FALLOFF_ENTRY(Draw)(_falloff, view.Draw(), help.Get(), DRAWPASS_OBJECT, Container()),
				  DRAWRESULT_OK);
		const std::vector<drawing::Call>& calls = view.Calls();
		ASSERT_EQ(calls.size(), c.lines + 2) << c.type;
		EXPECT_EQ(calls[0].kind, drawing::CallKind::SET_MATRIX);
		// The first call sets help's placement. The lines that follow are in the owner's local
		// space, so their points are not shifted by 5.
		EXPECT_EQ(drawing::ToMatrix64(calls[0].matrix).off, placement.off);
		EXPECT_EQ(calls[1].kind, drawing::CallKind::SET_PEN);
		// Every call, including the matrix and pen calls, is tagged with the library name
		// "falloff".
		for (size_t i = 0; i < calls.size(); ++i)
		{
			ASSERT_NE(calls[i].library, nullptr);
			EXPECT_STREQ(calls[i].library, "falloff");
			if (i < 2)
				continue;
			ASSERT_EQ(calls[i].kind, drawing::CallKind::LINE);
			const Vector64 from = calls[i].point;
			const Vector64 to = calls[i].to;
			if (c.type == FALLOFF_SPHERE)
			{
				// Sphere line ends lie at the radius within 1e-12, measured from the local origin.
				EXPECT_NEAR(from.GetLength(), 2.0, 1e-12);
				EXPECT_NEAR(to.GetLength(), 2.0, 1e-12);
				continue;
			}
			// A box edge joins two corners that differ along one axis only.
			for (const Vector64& corner : {from, to})
			{
				EXPECT_DOUBLE_EQ(std::fabs(corner.x), 1.0);
				EXPECT_DOUBLE_EQ(std::fabs(corner.y), 2.0);
				EXPECT_DOUBLE_EQ(std::fabs(corner.z), 3.0);
			}
			// Each comparison adds 0 or 1, so exactly one differing axis means an edge rather than
			// a diagonal.
			const int differing = (from.x != to.x) + (from.y != to.y) + (from.z != to.z);
			EXPECT_EQ(differing, 1);
		}
	}
}

TEST_F(FalloffTest, DescribesHandlesAndDrawsEachSizeAxis)
{
	struct Case
	{
		Int32 type;
		std::vector<Int32> elements;
		std::vector<Int32> sizeIds;
	};
	const Case cases[] = {
		{FALLOFF_SPHERE, {FALLOFF_TYPE, FALLOFF_RADIUS, FALLOFF_FRACTION}, {FALLOFF_RADIUS}},
		{FALLOFF_BOX,
		 {FALLOFF_TYPE, FALLOFF_HALFSIZE_X, FALLOFF_HALFSIZE_Y, FALLOFF_HALFSIZE_Z, FALLOFF_FRACTION},
		 {FALLOFF_HALFSIZE_X, FALLOFF_HALFSIZE_Y, FALLOFF_HALFSIZE_Z}},
	};
	for (const Case& c : cases)
	{
		Shape(c.type);
		Description* description = libraries::NewDescription();
		ASSERT_NE(description, nullptr);
		EXPECT_TRUE(FALLOFF_ENTRY(AddToDescription)(_falloff, description, Container()));
		EXPECT_EQ(libraries::ElementIdsOf(description), c.elements) << c.type;
		libraries::FreeDescription(description);

		const auto handles = static_cast<Int32>(c.sizeIds.size());
		ASSERT_EQ(FALLOFF_ENTRY(GetHandleCount)(_falloff, Container()), handles) << c.type;
		for (Int32 i = 0; i < handles; ++i)
		{
			// A handle dragged along its axis to 2 + i sets that size, and reads back there.
			Vector64 position;
			(i == 0 ? position.x : i == 1 ? position.y : position.z) = 2.0 + i;
			HandleInfo info;
			EXPECT_TRUE(FALLOFF_ENTRY(SetHandle)(_falloff, i, &position, Container(), &info));
			// SetHandle writes the new size into the owner's container, which FloatAt reads back.
			EXPECT_DOUBLE_EQ(FloatAt(c.sizeIds[static_cast<size_t>(i)]), 2.0 + i);
			HandleInfo read;
			EXPECT_TRUE(FALLOFF_ENTRY(GetHandle)(_falloff, i, Container(), &read));
			EXPECT_EQ(read.position, position) << c.type << " handle " << i;
		}
		HandleInfo untouched;
		untouched.radius = 7.0;
		const Vector64 anywhere{1, 1, 1};
		// Indices at or past the handle count, and negative ones, are refused, and the result's
		// position keeps its default value.
		EXPECT_FALSE(FALLOFF_ENTRY(GetHandle)(_falloff, handles, Container(), &untouched));
		EXPECT_FALSE(FALLOFF_ENTRY(SetHandle)(_falloff, -1, &anywhere, Container(), &untouched));
		EXPECT_EQ(untouched.position, Vector64{});

		// Reset clears the draws the library records. Draws() lists what the library was asked to
		// draw, separate from any view calls.
		falloffs::Reset();
		auto* view = reinterpret_cast<BaseDraw*>(&untouched);
		EXPECT_EQ(FALLOFF_ENTRY(Draw)(_falloff, view, nullptr, DRAWPASS_HANDLES, Container()), DRAWRESULT_OK);
		// A handles pass with a null help records exactly one draw, naming the falloff, the pass
		// and the type.
		ASSERT_EQ(Draws().size(), 1u);
		EXPECT_EQ(Draws()[0].falloff, _falloff);
		EXPECT_EQ(Draws()[0].pass, DRAWPASS_HANDLES);
		EXPECT_EQ(Draws()[0].type, c.type);
	}
}

TEST_F(FalloffTest, CopyTakesTheTypeParametersAndPlacement)
{
	Matrix64 placement;
	placement.off = {5, 0, 0};
	objects::SetLocalMatrix(_owner, placement);
	SetFloat(FALLOFF_HALFSIZE_X, 0.5);
	// Half-size x is 0.5, so world x = 5.6 lies 0.6 from the centre, outside the box.
	Shape(FALLOFF_BOX);
	FalloffSampler* copy = FALLOFF_ENTRY(Alloc)();
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(FALLOFF_ENTRY(CopyTo)(_falloff, copy));
	for (const Vector64& point : {Vector64{5, 0, 0}, Vector64{5.6, 0, 0}, Vector64{0, 0, 0}})
	{
		double weight = -1.0;
		EXPECT_TRUE(FALLOFF_ENTRY(Sample)(copy, &point, &weight, 1, 0));
		// The copy and the source must give exactly equal weights at the centre, just outside the
		// box and far away.
		EXPECT_EQ(weight, Sample(point)) << point.x;
	}
	FALLOFF_ENTRY(Free)(&copy);
	EXPECT_EQ(copy, nullptr);
}

TEST_F(FalloffTest, BadInputAnswersTheNeutralValueAndChangesNothing)
{
	SetFloat(FALLOFF_RADIUS, 1.0);
	Shape(FALLOFF_SPHERE);
	const Vector64 centre{};
	double weight = 0.25;
	HandleInfo info;
	Description* description = libraries::NewDescription();
	ASSERT_NE(description, nullptr);
	auto* view = reinterpret_cast<BaseDraw*>(&info);

	// Through SetFalloffType an unknown type is refused, and the handle count shows the sphere
	// kept.
	EXPECT_FALSE(FALLOFF_ENTRY(SetFalloffType)(_falloff, 1234567, Container())) << "an unknown type";
	EXPECT_EQ(FALLOFF_ENTRY(GetHandleCount)(_falloff, Container()), 1) << "the type stays a sphere";
	EXPECT_FALSE(FALLOFF_ENTRY(SetFalloffType)(nullptr, FALLOFF_BOX, Container()));
	EXPECT_FALSE(FALLOFF_ENTRY(InitFromContainer)(nullptr, Container(), nullptr, Owner()));
	EXPECT_FALSE(FALLOFF_ENTRY(InitFromContainer)(_falloff, nullptr, nullptr, Owner()));
	EXPECT_FALSE(FALLOFF_ENTRY(InitFromContainer)(_falloff, Container(), nullptr, nullptr));
	EXPECT_FALSE(FALLOFF_ENTRY(Sample)(nullptr, &centre, &weight, 1, 0));
	EXPECT_FALSE(FALLOFF_ENTRY(Sample)(_falloff, nullptr, &weight, 1, 0));
	EXPECT_FALSE(FALLOFF_ENTRY(Sample)(_falloff, &centre, nullptr, 1, 0));
	// Failing Sample calls leave the weight untouched.
	EXPECT_EQ(weight, 0.25) << "the result is left as it was";
	EXPECT_EQ(FALLOFF_ENTRY(GetDirtyCount)(nullptr, Container()), 0);
	EXPECT_EQ(FALLOFF_ENTRY(GetDirtyCount)(_falloff, nullptr), 0);
	EXPECT_FALSE(FALLOFF_ENTRY(AddToDescription)(nullptr, description, Container()));
	EXPECT_FALSE(FALLOFF_ENTRY(AddToDescription)(_falloff, nullptr, Container()));
	// Failed AddToDescription calls must add no elements.
	EXPECT_TRUE(libraries::ElementIdsOf(description).empty());
	EXPECT_EQ(FALLOFF_ENTRY(GetHandleCount)(nullptr, Container()), 0);
	EXPECT_EQ(FALLOFF_ENTRY(GetHandleCount)(_falloff, nullptr), 0);
	EXPECT_FALSE(FALLOFF_ENTRY(GetHandle)(nullptr, 0, Container(), &info));
	EXPECT_FALSE(FALLOFF_ENTRY(GetHandle)(_falloff, 0, Container(), nullptr));
	EXPECT_FALSE(FALLOFF_ENTRY(SetHandle)(_falloff, 0, nullptr, Container(), &info));
	EXPECT_FALSE(FALLOFF_ENTRY(SetHandle)(_falloff, 0, &centre, nullptr, &info));
	EXPECT_EQ(FALLOFF_ENTRY(Draw)(nullptr, view, nullptr, DRAWPASS_OBJECT, Container()), DRAWRESULT_ERROR);
	EXPECT_EQ(FALLOFF_ENTRY(Draw)(_falloff, nullptr, nullptr, DRAWPASS_OBJECT, Container()), DRAWRESULT_ERROR);
	// None of the refused Draw calls recorded a draw.
	EXPECT_TRUE(Draws().empty());
	EXPECT_FALSE(FALLOFF_ENTRY(CopyTo)(_falloff, nullptr));
	EXPECT_FALSE(FALLOFF_ENTRY(CopyTo)(nullptr, _falloff));
	FalloffSampler* none = nullptr;
	// Free accepts both a pointer to null and a null address, and does nothing with either.
	FALLOFF_ENTRY(Free)(&none);
	FALLOFF_ENTRY(Free)(nullptr);
	// After all the refused calls, the falloff still weighs 1 at its centre.
	EXPECT_DOUBLE_EQ(Sample(centre), 1.0) << "the falloff still works";
	libraries::FreeDescription(description);
}

TEST_F(FalloffTest, AStrayHandleIsATrapNotARead)
{
	double weight = 0.25;
	const Vector64 centre{};
	// The host looks for a block's header just before a handle, so the stray one has readable memory on both sides.
	alignas(16) unsigned char memory[256] = {};
	unsigned char* stray = memory + 128;
	// A handle that never came from Alloc is refused: Sample returns false and leaves the weight
	// alone.
	EXPECT_FALSE(FALLOFF_ENTRY(Sample)(reinterpret_cast<FalloffSampler*>(stray), &centre, &weight, 1, 0));
	EXPECT_EQ(weight, 0.25);
	// Exactly one trap is recorded, and it names the table that was called.
	ASSERT_EQ(Traps().size(), 1u);
	EXPECT_EQ(Traps()[0].table, "LibFalloff");
	// The trap list is emptied after the check so that the expected trap does not remain recorded.
	ClearTraps();
}

} // namespace
} // namespace standin::testing

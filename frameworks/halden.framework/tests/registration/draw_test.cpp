// Drawing wrappers: what reaches a view the host draws in, and the projections with their result storage.
#include "hld_basedraw.h"
#include "hld_general.h"

#include "registrationtest.h"
#include "drawing.h"
#include "scene.h"

#include <cstring>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;
using standin::drawing::CallKind;

// Adds nothing to RegistrationTest; the tests below run under its setup and teardown with a name
// of their own.
class DrawTest : public RegistrationTest
{
};

// A view with its eye at (10, 20, -100), two pixels per unit, the screen centred at (400, 300).
standin::drawing::Camera TestCamera()
{
	// The fields run eye, pixels per unit, then the screen centre's x and y; the side and top
	// tests below add a view axis as a fifth field, which this camera omits.
	return {{10.0, 20.0, -100.0}, 2.0, 400.0, 300.0};
}

TEST_F(DrawTest, DrawingCallsReachTheViewInOrder)
{
	standin::drawing::View view(TestCamera());
	BaseDraw* draw = view.Draw();
	const standin::drawing::Matrix matrix = {1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1};
	// No object lives at this address; the test only checks that the same pointer value comes back
	// in the recorded call.
	auto* object = reinterpret_cast<BaseObject*>(0x5000);

	// The twelve doubles are read as a Matrix64, so this relies on that type being twelve
	// contiguous doubles; the recorded matrix is then compared with the same array.
	draw->SetMatrix_Matrix(object, *reinterpret_cast<const Matrix64*>(matrix.data()));
	draw->SetPen(Vector64{1.0, 0.5, 0.0});
	draw->DrawHandle(Vector64{4.0, 5.0, 6.0}, DRAWHANDLE_BIG, 0);

	const std::vector<standin::drawing::Call>& calls = view.Calls();
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].kind, CallKind::SET_MATRIX);
	EXPECT_EQ(calls[0].object, object);
	EXPECT_EQ(calls[0].matrix, matrix);
	EXPECT_EQ(calls[1].kind, CallKind::SET_PEN);
	EXPECT_EQ(calls[1].point, (Vector64{1.0, 0.5, 0.0}));
	EXPECT_EQ(calls[1].flags, 0);
	EXPECT_EQ(calls[2].kind, CallKind::DRAW_HANDLE);
	EXPECT_EQ(calls[2].point, (Vector64{4.0, 5.0, 6.0}));
	// DRAWHANDLE_BIG is recorded as its numeric value; the handle call's last argument is not
	// among the checked fields.
	EXPECT_EQ(calls[2].value, 3);
}

TEST_F(DrawTest, LinesPointsAndThePointSizeReachTheView)
{
	standin::drawing::View view(TestCamera());
	BaseDraw* draw = view.Draw();
	const Vector32 points[2] = {{1.0f, 2.0f, 3.0f}, {4.5f, 5.0f, 6.0f}};

	// The line's third argument is what the record keeps as flags, and the point size travels in a
	// call of its own before DrawPoints.
	draw->DrawLine(Vector64{1.0, 2.0, 3.0}, Vector64{4.0, 5.0, 6.0}, 2);
	draw->SetPointSize(5.0);
	draw->DrawPoints(points, 2);

	const std::vector<standin::drawing::Call>& calls = view.Calls();
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].kind, CallKind::LINE);
	EXPECT_EQ(calls[0].point, (Vector64{1.0, 2.0, 3.0}));
	EXPECT_EQ(calls[0].to, (Vector64{4.0, 5.0, 6.0}));
	EXPECT_EQ(calls[0].flags, 2);
	EXPECT_EQ(calls[1].kind, CallKind::POINT_SIZE);
	EXPECT_EQ(calls[1].size, 5.0);
	EXPECT_EQ(calls[2].kind, CallKind::POINTS);
	// Both Vector32 entries must be recorded in order, so the record holds the point data and not
	// only the count.
	EXPECT_EQ(calls[2].points, (std::vector<Vector32>{points[0], points[1]}));
}

TEST_F(DrawTest, AViewMayLackAHighlightColourButAlwaysHasAnObjectColour)
{
	standin::drawing::View view(TestCamera());
	standin::drawing::DrawHelp help({});
	auto* object = reinterpret_cast<BaseObject*>(0x5000);
	const Vector64 orange{1.0, 0.5, 0.0};
	view.SetHighlightColor(&orange);
	view.SetObjectColor(Vector64{0.25, 0.5, 0.75});

	// The colour starts at a value no call here would write, so the test can see whether
	// GetHighlightColor wrote it.
	Vector64 color{-1.0, -1.0, -1.0};
	EXPECT_TRUE(view.Draw()->GetHighlightColor(help.Get(), true, color));
	EXPECT_EQ(color, orange);
	EXPECT_EQ(view.Draw()->GetObjectColor(help.Get(), object), (Vector64{0.25, 0.5, 0.75}));

	// A null highlight colour removes it: the call then answers false and leaves its output alone.
	view.SetHighlightColor(nullptr);
	color = Vector64{-1.0, -1.0, -1.0};
	EXPECT_FALSE(view.Draw()->GetHighlightColor(help.Get(), true, color));
	EXPECT_EQ(color, (Vector64{-1.0, -1.0, -1.0})) << "the caller's colour stays as it was";
}

// An object's default Draw asks the view which of the object's handles it shows highlighted: none until the view is
// told one, and only in that view and of that object.
TEST_F(DrawTest, AViewAnswersTheHandleItHighlightsOfEachObject)
{
	standin::drawing::View view(TestCamera());
	standin::drawing::View other(TestCamera());
	auto* first = reinterpret_cast<BaseObject*>(0x5000);
	auto* second = reinterpret_cast<BaseObject*>(0x6000);
	// Before any SetHighlightedHandle the answer is -1, meaning no handle is highlighted.
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(first, view.Draw()), -1);
	view.SetHighlightedHandle(first, 2);
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(first, view.Draw()), 2);
	// The highlight is kept per object and per view: the second object and the other view still
	// answer -1.
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(second, view.Draw()), -1);
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(first, other.Draw()), -1);
	// Handle 0 is a real index and must read back as 0, distinct from the -1 that means none;
	// setting -1 then clears it.
	view.SetHighlightedHandle(first, 0);
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(first, view.Draw()), 0);
	view.SetHighlightedHandle(first, -1);
	EXPECT_EQ(hld::BaseObjectFunctions::GetHighlightHandle(first, view.Draw()), -1);
}

TEST_F(DrawTest, TheDrawHelpAnswersTheDocumentOfTheDrawnObject)
{
	// Only the pointer's value is compared; nothing is read through it.
	auto* document = reinterpret_cast<BaseDocument*>(0x6000);
	standin::drawing::DrawHelp inDocument({}, document);
	// Without a document argument the help answers a null document.
	standin::drawing::DrawHelp loose({});
	EXPECT_EQ(inDocument.Get()->GetDocument(), document);
	EXPECT_EQ(loose.Get()->GetDocument(), nullptr);
}

// Each view colour id has a colour of its own, which names the id back.
TEST_F(DrawTest, ViewColoursAreOnePerId)
{
	std::vector<Vector64> seen;
	// Covers ids 0 through 342; each colour is compared with every earlier one, so the check grows
	// with the square of the count.
	for (Int32 id = 0; id < 343; ++id)
	{
		const Vector64 color = GetViewColor(id);
		for (const Vector64& other : seen)
			ASSERT_NE(color, other) << id;
		seen.push_back(color);
		// ViewColorId must invert GetViewColor exactly, which the distinctness checked above makes
		// possible.
		EXPECT_EQ(standin::drawing::ViewColorId(color), id);
	}
	// A colour that no id produces answers nullopt.
	EXPECT_EQ(standin::drawing::ViewColorId(Vector64{0.3, 0.0, 0.0}), std::nullopt);
}

TEST_F(DrawTest, TheDrawHelpAnswersTheHostsMatrix)
{
	standin::drawing::DrawHelp help({7, 8, 9, 1, 0, 0, 0, 1, 0, 0, 0, 1});
	const Matrix64& mg = help.Get()->GetMg();
	double words[12];
	// Copying the bytes out reads the matrix as twelve doubles without reaching a Matrix64 through
	// a double pointer: words 0 and 2 are the first and third values passed, word 11 the last.
	std::memcpy(words, &mg, sizeof(words));
	EXPECT_EQ(words[0], 7.0);
	EXPECT_EQ(words[2], 9.0);
	EXPECT_EQ(words[11], 1.0);
}

// The point is taken as screen coordinates, its z is ignored and the range is inclusive. From
// (100, 100), (106, 108) lies at sqrt(36 + 64) = 10 and counts, (106, 108.1) lies just past 10 and
// does not, and (90, 100, 5) lies at 10 whatever its depth.
TEST_F(DrawTest, PointInRangeMeasuresScreenDistance)
{
	standin::drawing::View view(TestCamera());
	struct Case
	{
		Vector64 point;
		Int32 x;
		Int32 y;
		bool inRange;
	} cases[] = {
		{{100.0, 100.0, 0.0}, 100, 100, true},
		{{106.0, 108.0, 0.0}, 100, 100, true},
		{{106.0, 108.1, 0.0}, 100, 100, false},
		{{90.0, 100.0, 5.0}, 100, 100, true},
	};
	for (const Case& c : cases)
		EXPECT_EQ(view.Draw()->PointInRange(c.point, c.x, c.y, 10.0), c.inRange) << c.point.x << ", " << c.point.y;
}

TEST_F(DrawTest, ProjectionsWriteIntoTheCallersStorage)
{
	standin::drawing::View view(TestCamera());
	// The same view seen through its BaseView interface, which carries the projections.
	BaseView* baseView = view.AsView();

	// The mouse at (420, 280) looks at world x 20, y 30.
	Vector64 onLine{-1.0, -1.0, -1.0};
	Float64 offset = -1.0;
	Int32 error = -1;
	// The line through (0, 30, 5) along (2, 0, 0) reaches x 20 at (20, 30, 5); the offset counts
	// direction vectors, 10 × 2 = 20 units, and the result pointer is the storage passed in.
	EXPECT_EQ(baseView->ProjectPointOnLine(&onLine, Vector64{0.0, 30.0, 5.0}, Vector64{2.0, 0.0, 0.0}, 420.0, 280.0,
										   &offset, &error),
			  &onLine);
	EXPECT_EQ(onLine, (Vector64{20.0, 30.0, 5.0}));
	EXPECT_EQ(offset, 10.0);
	EXPECT_EQ(error, 0);
	// The offset output may be null. A line along z is seen end-on by this camera, which looks
	// down z, so the error is set.
	baseView->ProjectPointOnLine(&onLine, Vector64{}, Vector64{0.0, 0.0, 1.0}, 420.0, 280.0, nullptr, &error);
	EXPECT_NE(error, 0) << "a line along the view direction";

	Vector64 onPlane;
	// The mouse ray meets the plane z = 7 at the x and y it looks at.
	EXPECT_EQ(baseView->ProjectPointOnPlane(&onPlane, Vector64{0.0, 0.0, 7.0}, Vector64{0.0, 0.0, 1.0}, 420.0, 280.0,
											&error),
			  &onPlane);
	EXPECT_EQ(onPlane, (Vector64{20.0, 30.0, 7.0}));
	EXPECT_EQ(error, 0);
	// A plane with its normal along x contains the view direction, so the ray at x 20 runs
	// parallel to it and the error is set.
	baseView->ProjectPointOnPlane(&onPlane, Vector64{}, Vector64{1.0, 0.0, 0.0}, 420.0, 280.0, &error);
	EXPECT_NE(error, 0) << "a plane seen edge-on";

	const Vector64 world{20.0, 30.0, 7.0};
	Vector64 screen;
	// World to screen: x is 400 + 2 × (20 − 10) = 420, y is 300 − 2 × (30 − 20) = 280 because
	// screen y grows downward, and z is the depth from the eye, 7 − (−100) = 107.
	EXPECT_EQ(hld::BaseViewFunctions::WS(&screen, baseView, &world), &screen);
	EXPECT_EQ(screen, (Vector64{420.0, 280.0, 107.0}));
	// WP_W answers the camera's two pixels per world unit for this point.
	EXPECT_EQ(baseView->WP_W(world, true), 2.0);
}

// The side and top views turn the same projections: a point maps to the screen and back, and the mouse ray meets a
// plane facing the view where the front view's would, in the view's own directions.
TEST_F(DrawTest, SideAndTopViewsProjectAlongTheirAxes)
{
	struct Case
	{
		standin::drawing::ViewAxis axis;
		Vector64 world;
		Vector64 screen;
		Vector64 facing; // a normal toward the eye
	};
	// Side maps (−5, 10, 20) to x 400 + 2 × 20 = 440, y 300 − 2 × 10 = 280 and depth 100 − (−5) =
	// 105; top maps (20, −5, 10) to the same screen point, with depth 100 + 5.
	const Case cases[] = {
		// Right is +z, up +y, depth along -x: the eye at (100, 0, 0).
		{standin::drawing::ViewAxis::SIDE, {-5.0, 10.0, 20.0}, {440.0, 280.0, 105.0}, {1.0, 0.0, 0.0}},
		// Right is +x, up +z, depth along -y: the eye at (0, 100, 0).
		{standin::drawing::ViewAxis::TOP, {20.0, -5.0, 10.0}, {440.0, 280.0, 105.0}, {0.0, 1.0, 0.0}},
	};
	for (const Case& c : cases)
	{
		standin::drawing::Camera camera{{0.0, 0.0, 0.0}, 2.0, 400.0, 300.0, c.axis};
		// The eye sits 100 units out along the axis the view looks down, replacing the origin
		// given above.
		camera.eye = c.axis == standin::drawing::ViewAxis::SIDE ? Vector64{100.0, 0.0, 0.0} : Vector64{0.0, 100.0, 0.0};
		standin::drawing::View view(camera);
		BaseView* baseView = view.AsView();
		Vector64 screen;
		hld::BaseViewFunctions::WS(&screen, baseView, &c.world);
		EXPECT_EQ(screen, c.screen);
		Vector64 back;
		// SW must undo WS exactly for these values, since the round trip is compared with no
		// tolerance.
		hld::BaseViewFunctions::SW(&back, baseView, &screen);
		EXPECT_EQ(back, c.world);

		Int32 error = -1;
		Vector64 onPlane;
		// The mouse at the point's own screen position sees a plane through the point facing the
		// eye, so the hit is the point itself.
		baseView->ProjectPointOnPlane(&onPlane, c.world, c.facing, c.screen.x, c.screen.y, &error);
		EXPECT_EQ(error, 0);
		EXPECT_EQ(onPlane, c.world);
		// The facing normal lies along the view direction, so a line along it is seen end-on;
		// onPlane is only scratch output here.
		baseView->ProjectPointOnLine(&onPlane, c.world, c.facing, c.screen.x, c.screen.y, nullptr, &error);
		EXPECT_NE(error, 0) << "a line along the view direction";
	}
}

TEST_F(DrawTest, ReadParameterAnswersTheViewsValueOrAnEmptyOne)
{
	// A scene node of kind Object whose handle is read as a BaseDraw, so ReadParameter reads this
	// node's own data.
	standin::scene::Node* node = standin::scene::NewNode(1000700, standin::scene::NodeKind::Object);
	ASSERT_NE(node, nullptr);
	standin::containers::ValueRecord value{standin::containers::VALUE_INT32, 0, 12};
	ASSERT_TRUE(standin::containers::SetValue(standin::scene::DataOf(node), 1000, &value));
	BaseDraw* view = standin::scene::HandleOf<BaseDraw>(node);

	// Parameter 1000 holds the Int32 12 set above; 1001 was never set and answers an empty value.
	EXPECT_EQ(view->ReadParameter(1000).GetInt32(), 12);
	EXPECT_EQ(view->ReadParameter(1001).GetType(), GEDATATYPE_NONE);
	standin::scene::FreeNode(node);
}

} // namespace

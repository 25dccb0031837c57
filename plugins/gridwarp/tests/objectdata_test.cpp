// The deformer's host side against the stand-in: the cage built, resampled and reset as the parameters change, the
// scene data and copies, the messages, and the cage left as it was whenever an upkeep step fails.
#include "hld_basecontainer.h"
#include "hld_basedocument.h"
#include "hld_baseselect.h"
#include "hld_description.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_gridwarp_objectdata.h"
#include "hld_hyperfile.h"

#include "bridgetest.h"
#include "gridwarptest.h"
#include "documents.h"
#include "drawing.h"
#include "memory.h"
#include "threads.h"
#include "values.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using ostrid::Float64;
using ostrid::Int32;

using gridwarptest::ILLEGAL_ARGUMENT;
using gridwarptest::KindOf;
using gridwarptest::UNEXPECTED;
// The error kind that a failed allocation may carry. The allocation-failure loops accept either
// this kind or UNEXPECTED, because a failure can surface as either one.
constexpr const char* OUT_OF_MEMORY = "net.ostrid.interface.outofmemoryerror";
// The deformer's plugin id. It is passed to both the write open and the read open of each scratch
// file, so the two opens agree on the ident.
constexpr Int32 IDENT = 1040414;

// Matches a substring of any captured console line. Tests therefore check only the prefix of a
// diagnostic, such as "Error on ResetCagePoints: ", and not the error text that follows it.
bool Printed(const std::string& text)
{
	for (const std::string& line : standin::console::Lines())
		if (line.find(text) != std::string::npos)
			return true;
	return false;
}

// A modifier initialised on a host point object that holds its cage.
class CageTest : public bridgetest::BridgeTest
{
protected:
	// The point object that holds the cage. The modifier reads and writes the cage points here,
	// and TearDown frees it.
	PolygonObject* _node = nullptr;
	// Held by value. Init in SetUp builds the default cage of 3 x 3 cells, which is 16 points,
	// into _node.
	GridwarpModifier _modifier;

	void SetUp() override
	{
		BridgeTest::SetUp();
		_node = PolygonObject::Alloc(0, 0);
		ASSERT_NE(_node, nullptr);
		ASSERT_TRUE(_modifier.Init(_node));
		// Cleared after Init so that each test sees only the lines printed by its own steps.
		standin::console::Clear();
	}

	void TearDown() override
	{
		BaseObject* node = _node;
		BaseObject::Free(node);
		// Raised errors are cleared before the base teardown, so an error left by one test does
		// not carry into the next.
		standin::ClearCurrentErrors();
		BridgeTest::TearDown();
	}

	std::vector<Vector64> Cage() const
	{
		// Copies the cage points into a vector, so a test can compare the cage before and after a
		// step by value.
		return {_node->GetPointR(), _node->GetPointR() + _node->GetPointCount()};
	}

	// The layout is row by row, with a row width of the applied column count plus one. With the
	// default 3 cells, Point(1, 1) is index 1 + 1 * 4 = 5. The index follows the applied count, so
	// after CELLS_X becomes 6 the row width is 7.
	Vector64& Point(Int32 i, Int32 j) { return _node->GetPointW()[i + j * (_modifier.CellsXApplied() + 1)]; }

	bool Set(Int32 id, const GeData& value)
	{
		// Sets the parameter through SetDParameter with empty flags, as the host would. The
		// modifier's boolean answer is returned unchanged.
		DESCFLAGS_SET flags = static_cast<DESCFLAGS_SET>(0);
		return _modifier.SetDParameter(_node, DescID(id), value, flags);
	}

	// Writes the four applied values to a file and reads them back into the modifier.
	void ReadApplied(Int32 cellsX, Int32 cellsY, Float64 sizeX, Float64 sizeY)
	{
		bridgetest::ScratchDirectory directory;
		const Filename name((directory / "cage.hld").c_str());
		HyperFile* file = HyperFile::Alloc();
		ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_WRITE, FILEDIALOG_NONE));
		// Writes cellsX, cellsY, sizeX and sizeY in the order that Write emits them, as
		// SceneDataAndCopiesCarryTheAppliedValues reads them back. This lets a test plant applied
		// values that disagree with the cage without passing SetDParameter's checks.
		file->WriteInt32(cellsX);
		file->WriteInt32(cellsY);
		file->WriteFloat(sizeX);
		file->WriteFloat(sizeY);
		ASSERT_TRUE(file->Close());
		// The same handle is reopened for reading once the written file is closed.
		ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_READ, FILEDIALOG_NONE));
		EXPECT_TRUE(_modifier.Read(_node, file, 0));
		HyperFile::Free(file);
	}
};

TEST_F(CageTest, InitBuildsTheDefaultCageAtRestAndTheDefaults)
{
	EXPECT_EQ(_modifier.CellsXApplied(), 3);
	EXPECT_EQ(_modifier.CellsYApplied(), 3);
	EXPECT_EQ(_modifier.SizeXApplied(), 200.0);
	EXPECT_EQ(_modifier.SizeYApplied(), 200.0);
	ASSERT_EQ(_node->GetPointCount(), 16);
	// The cage spans -100 to 100 in 3 cells, so column 1 sits at -100 + 200 / 3 = -33.33.
	EXPECT_NEAR(Point(1, 1).x, -100.0 / 3, 1e-12);
	EXPECT_NEAR(Point(1, 1).y, -100.0 / 3, 1e-12);
	// Column 3, row 0 is the corner at the largest x and the smallest y.
	EXPECT_EQ(Point(3, 0), (Vector64{100, -100, 0}));
	const BaseContainer* data = _node->GetDataInstance();
	EXPECT_EQ(data->GetInt32(GridwarpModifier::MODE), 1);
	EXPECT_TRUE(data->GetBool(GridwarpModifier::RESTRICT_BY_NORMAL));
	const Float64 angle = data->GetFloat(GridwarpModifier::NORMAL_ANGLE);
	EXPECT_EQ(angle, 1.5707963705062866) << "pi/2 in single precision, not the double pi/2";
	Vector64 radius;
	// The radius is half the 200 x 200 size, with z zero for a flat cage.
	_modifier.GetDimension(_node, nullptr, &radius);
	EXPECT_EQ(radius, (Vector64{100, 100, 0}));
}

TEST_F(CageTest, MoreColumnsKeepTheMovedShape)
{
	// Raises the point at x = -33.3 so that the resample must carry the bump.
	Point(1, 1).z = 30;
	ASSERT_TRUE(Set(GridwarpModifier::CELLS_X, GeData(Int32(6))));
	ASSERT_EQ(_node->GetPointCount(), 28);
	// Each new column i sits at fraction i / 6, which is old column i / 2, and its z is
	// interpolated between the old columns. For example, i = 1 lies halfway between 0 and 30,
	// giving 15, and i = 3 lies halfway between 30 and 0, also giving 15. The count is 7 * 4 = 28.
	const double row1[] = {0, 15, 30, 15, 0, 0, 0};
	for (Int32 i = 0; i <= 6; ++i)
	{
		EXPECT_DOUBLE_EQ(Point(i, 1).z, row1[i]) << "column " << i;
		EXPECT_NEAR(Point(i, 1).x, (i / 6.0 - 0.5) * 200, 1e-12) << "column " << i;
	}
	EXPECT_EQ(_modifier.CellsXApplied(), 6);
}

TEST_F(CageTest, ANewSizeScalesAndFewerColumnsInterpolate)
{
	Point(1, 1).z = 30;
	ASSERT_TRUE(Set(GridwarpModifier::SIZE_X, GeData(400.0)));
	// Scaling by 400 / 200 moves x from -100 / 3 to -200 / 3.
	EXPECT_NEAR(Point(1, 1).x, -400.0 / 6, 1e-12);
	ASSERT_TRUE(Set(GridwarpModifier::CELLS_X, GeData(Int32(2))));
	ASSERT_EQ(_node->GetPointCount(), 12);
	// With two cells the columns fall at fractions 0, 0.5 and 1, which are old columns 0, 1.5 and
	// 3. Their z is 0, halfway between 30 and 0 (giving 15), and 0. The count is 3 * 4 = 12.
	const double x[] = {-200, 0, 200};
	const double z[] = {0, 15, 0};
	for (Int32 i = 0; i <= 2; ++i)
	{
		EXPECT_NEAR(Point(i, 1).x, x[i], 1e-12);
		EXPECT_DOUBLE_EQ(Point(i, 1).z, z[i]);
	}
	const std::vector<Vector64> before = Cage();
	// The result is not checked; only the unchanged cage is.
	Set(GridwarpModifier::CELLS_X, GeData(Int32(2)));
	EXPECT_EQ(Cage(), before) << "the same value again changes nothing";
}

TEST_F(CageTest, RowsResampleLikeColumns)
{
	Point(2, 1).z = 30;
	ASSERT_TRUE(Set(GridwarpModifier::CELLS_Y, GeData(Int32(6))));
	ASSERT_EQ(_node->GetPointCount(), 28);
	// This is the same interpolation as for columns, taken down column 2. The count is 4 * 7 = 28.
	const double column2[] = {0, 15, 30, 15, 0, 0, 0};
	for (Int32 j = 0; j <= 6; ++j)
		EXPECT_DOUBLE_EQ(Point(2, j).z, column2[j]) << "row " << j;
}

TEST_F(CageTest, ARefusedChangeKeepsTheCageAndSaysWhy)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case
	{
		const char* name;
		Int32 id;
		GeData value;
	} cases[] = {
		{"no columns", GridwarpModifier::CELLS_X, GeData(Int32(0))},
		{"negative rows", GridwarpModifier::CELLS_Y, GeData(Int32(-2))},
		{"a size of zero", GridwarpModifier::SIZE_X, GeData(0.0)},
		{"a size that is not a number", GridwarpModifier::SIZE_Y, GeData(nan)},
		{"an infinite size", GridwarpModifier::SIZE_X, GeData(std::numeric_limits<double>::infinity())},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case uses a fresh modifier initialised on the shared node, so every refusal starts
		// from the default cage and applied values.
		GridwarpModifier modifier;
		ASSERT_TRUE(modifier.Init(_node));
		standin::console::Clear();
		const std::vector<Vector64> before = Cage();
		DESCFLAGS_SET flags = static_cast<DESCFLAGS_SET>(0);
		EXPECT_FALSE(modifier.SetDParameter(_node, DescID(c.id), c.value, flags));
		// The prefix is checked exactly as the modifier prints it.
		EXPECT_TRUE(Printed("Error on UpdateCageDate: ")) << "one diagnostic line";
		EXPECT_EQ(Cage(), before);
		EXPECT_EQ(modifier.CellsXApplied(), 3);
		EXPECT_EQ(modifier.CellsYApplied(), 3);
		EXPECT_EQ(modifier.SizeXApplied(), 200.0);
		standin::ClearCurrentErrors();
		// Writes the defaults back into the container, so the next case's Init starts from the
		// same parameters.
		_node->GetDataInstance()->SetFloat(GridwarpModifier::SIZE_X, 200.0);
		_node->GetDataInstance()->SetFloat(GridwarpModifier::SIZE_Y, 200.0);
		_node->GetDataInstance()->SetInt32(GridwarpModifier::CELLS_X, 3);
		_node->GetDataInstance()->SetInt32(GridwarpModifier::CELLS_Y, 3);
	}
}

TEST_F(CageTest, ResamplingDirectlyRefusesBadArgumentsAndBadCages)
{
	const double nan = std::numeric_limits<double>::quiet_NaN();
	// A size that is not a number, zero cells and a null node are each refused as illegal
	// arguments.
	EXPECT_EQ(KindOf(_modifier.ResampleCageAlongX(_node, 3, nan).error), ILLEGAL_ARGUMENT);
	EXPECT_EQ(KindOf(_modifier.ResampleCageAlongY(_node, 0, 200).error), ILLEGAL_ARGUMENT);
	EXPECT_EQ(KindOf(_modifier.ResampleCageAlongX(nullptr, 3, 200).error), ILLEGAL_ARGUMENT);

	// Applied values read from a file that do not fit the cage, or an applied size that would scale without bound.
	struct Case
	{
		const char* name;
		Int32 cellsX, cellsY;
		Float64 sizeX;
	} cases[] = {
		{"more cells than the cage has points", 5, 5, 200},
		{"negative cells", -1, -1, 200},
		{"an applied size of zero", 3, 3, 0},
		{"an applied size that is not a number", 3, 3, nan},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ReadApplied(c.cellsX, c.cellsY, c.sizeX, 200);
		const std::vector<Vector64> before = Cage();
		// The arguments 4 and 300 are valid, so the refusal comes from the applied values. For
		// example, 5 x 5 cells imply 36 points against 16, and an applied size of 0 or NaN gives
		// no usable scale from the old size to the new one.
		EXPECT_EQ(KindOf(_modifier.ResampleCageAlongX(_node, 4, 300).error), UNEXPECTED);
		EXPECT_EQ(Cage(), before);
		// A refused resample keeps the applied values exactly as they were read, even when they do
		// not fit the cage.
		EXPECT_EQ(_modifier.CellsXApplied(), c.cellsX) << "the stored layout stays";
		standin::ClearCurrentErrors();
	}
}

TEST_F(CageTest, TheResetButtonPutsTheCageBackAtRest)
{
	Point(1, 1) = {5, 6, 7};
	DescriptionCommand command{DescID(GridwarpModifier::RESET)};
	// MSG_18 with a DescriptionCommand for RESET is the button press. A reset that wrote the cage
	// answers true.
	EXPECT_TRUE(_modifier.Message(_node, MSG_18, &command));
	EXPECT_NEAR(Point(1, 1).x, -100.0 / 3, 1e-12);
	EXPECT_NEAR(Point(1, 1).y, -100.0 / 3, 1e-12);
	EXPECT_EQ(Point(1, 1).z, 0.0);

	// A command for any other id must leave the cage alone; its answer is not checked.
	DescriptionCommand other{DescID(GridwarpModifier::MODE)};
	Point(1, 1).z = 9;
	_modifier.Message(_node, MSG_18, &other);
	EXPECT_EQ(Point(1, 1).z, 9.0) << "another command leaves the cage";
}

TEST_F(CageTest, ResetRefusesCountsBelowOneSizesNotAboveZeroAndCagesThatDoNotFit)
{
	struct Case
	{
		const char* name;
		Int32 cellsX, cellsY;
		const char* kind;
		Float64 sizeX = 200, sizeY = 200;
	} cases[] = {
		{"no cells", 0, 3, ILLEGAL_ARGUMENT},
		{"negative cells", 3, -1, ILLEGAL_ARGUMENT},
		{"more cells than points", 4, 3, UNEXPECTED},
		{"a size that is not a number", 3, 3, ILLEGAL_ARGUMENT, std::numeric_limits<Float64>::quiet_NaN()},
		{"an infinite size", 3, 3, ILLEGAL_ARGUMENT, 200, std::numeric_limits<Float64>::infinity()},
		{"a size of zero", 3, 3, ILLEGAL_ARGUMENT, 200, 0},
		{"a negative size", 3, 3, ILLEGAL_ARGUMENT, -200},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const std::vector<Vector64> before = Cage();
		// The static reset is called directly with the case's values, and the cage must be
		// untouched.
		const ostrid::Result<void> reset = GridwarpModifier::ResetCagePoints(_node, c.sizeX, c.sizeY, c.cellsX, c.cellsY);
		ASSERT_TRUE(reset.IsError());
		EXPECT_EQ(KindOf(reset.error), c.kind);
		EXPECT_EQ(Cage(), before);
		// The same values are then loaded as applied, so the button press below meets them through
		// the modifier. It must answer false, print the reset prefix and still leave the cage.
		ReadApplied(c.cellsX, c.cellsY, c.sizeX, c.sizeY);
		standin::console::Clear();
		DescriptionCommand command{DescID(GridwarpModifier::RESET)};
		EXPECT_FALSE(_modifier.Message(_node, MSG_18, &command));
		EXPECT_TRUE(Printed("Error on ResetCagePoints: "));
		EXPECT_EQ(Cage(), before);
		standin::ClearCurrentErrors();
	}
}


TEST_F(CageTest, SceneDataAndCopiesCarryTheAppliedValues)
{
	ASSERT_TRUE(Set(GridwarpModifier::CELLS_X, GeData(Int32(5))));
	bridgetest::ScratchDirectory directory;
	const Filename name((directory / "cage.hld").c_str());
	HyperFile* file = HyperFile::Alloc();
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_WRITE, FILEDIALOG_NONE));
	// Write stores the two applied counts and then the two applied sizes. Here CELLS_X is 5 and
	// the rest stay at the defaults 3 and 200.
	ASSERT_TRUE(_modifier.Write(_node, file));
	ASSERT_TRUE(file->Close());
	ASSERT_TRUE(HyperFile::Open(file, IDENT, name, FILEOPEN_READ, FILEDIALOG_NONE));
	Int32 cells[2] = {};
	Float64 sizes[2] = {};
	EXPECT_TRUE(file->ReadInt32(&cells[0]) && file->ReadInt32(&cells[1]));
	EXPECT_TRUE(file->ReadFloat(&sizes[0]) && file->ReadFloat(&sizes[1]));
	HyperFile::Free(file);
	EXPECT_EQ(cells[0], 5);
	EXPECT_EQ(cells[1], 3);
	EXPECT_EQ(sizes[0], 200.0);
	EXPECT_EQ(sizes[1], 200.0);

	GridwarpModifier copy;
	// The copy is never initialised, so its applied values can only come from CopyTo.
	EXPECT_TRUE(_modifier.CopyTo(&copy, _node, _node, static_cast<COPYFLAGS>(0), nullptr));
	EXPECT_EQ(copy.CellsXApplied(), 5);
	EXPECT_EQ(copy.CellsYApplied(), 3);
	EXPECT_EQ(copy.SizeXApplied(), 200.0);
}

TEST_F(CageTest, TheAngleIsEnabledWithItsSwitch)
{
	const auto enabled = [&](Int32 id) {
		return _modifier.GetDEnabling(_node, DescID(id), GeData(), static_cast<DESCFLAGS_ENABLE>(0), nullptr);
	};
	EXPECT_TRUE(enabled(GridwarpModifier::NORMAL_ANGLE));
	// Turning the switch off disables only NORMAL_ANGLE; SIZE_X stays enabled.
	_node->GetDataInstance()->SetBool(GridwarpModifier::RESTRICT_BY_NORMAL, false);
	EXPECT_FALSE(enabled(GridwarpModifier::NORMAL_ANGLE));
	EXPECT_TRUE(enabled(GridwarpModifier::SIZE_X));
}

TEST_F(CageTest, SelectionsAreClearedWhenTheCellsChangeOnly)
{
	BaseSelect* selection = _node->GetPointS();
	ASSERT_NE(selection, nullptr);
	selection->Select(2);
	// A new size keeps the point count, so point index 2 still names the same point.
	ASSERT_TRUE(Set(GridwarpModifier::SIZE_X, GeData(300.0)));
	EXPECT_TRUE(selection->IsSelected(2)) << "a new size keeps the selection";
	// Four rows change the count to 4 * 5 = 20, and the selection is cleared.
	ASSERT_TRUE(Set(GridwarpModifier::CELLS_Y, GeData(Int32(4))));
	EXPECT_FALSE(selection->IsSelected(2));
}

TEST_F(CageTest, EachAllocationOfAResampleFailedInTurnLeavesTheCage)
{
	Point(1, 1).z = 30;
	const std::vector<Vector64> before = Cage();
	// Fails the nth allocation for n = 1, 2 and so on. The loop ends at the first n the resample
	// no longer reaches and it succeeds; the assertion bounds the loop.
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 100);
		const standin::memory::Counts live = standin::memory::Live();
		standin::memory::FailAllocation(n);
		const ostrid::Result<void> resampled = _modifier.ResampleCageAlongX(_node, 6, 200);
		// Switched back straight after the call, before the checks themselves allocate.
		standin::memory::FailAllocation(0);
		if (resampled.IsOk())
		{
			EXPECT_EQ(_node->GetPointCount(), 28);
			break;
		}
		const std::string kind = KindOf(resampled.error);
		EXPECT_TRUE(kind == OUT_OF_MEMORY || kind == UNEXPECTED) << kind;
		EXPECT_EQ(Cage(), before);
		EXPECT_EQ(_modifier.CellsXApplied(), 3);
		standin::ClearCurrentErrors();
		// Every failure must free whatever it had allocated before returning.
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing kept";
	}
}

TEST_F(CageTest, AnEditRecordsAnUndoStep)
{
	BaseDocument* document = BaseDocument::Alloc();
	DocumentMessageData data{document};
	// MSG_16 with a document records one undo step of UNDOTYPE_CHANGE_NOCHILDREN on the node.
	EXPECT_TRUE(_modifier.Message(_node, MSG_16, &data));
	DocumentMessageData none{nullptr};
	// A null document still answers true but records no step.
	EXPECT_TRUE(_modifier.Message(_node, MSG_16, &none)) << "the default answers";
	const std::vector<standin::documents::UndoStep>& steps = standin::documents::UndoSteps();
	ASSERT_EQ(steps.size(), 1u) << "one step, for the message with a document";
	EXPECT_EQ(steps[0].type, UNDOTYPE_CHANGE_NOCHILDREN);
	EXPECT_EQ(steps[0].node, standin::scene::NodeOf(_node));
	BaseDocument::Free(document);
}

// The deformer bending host objects with a cage of one cell of 200 x 200 whose corner (1, 1) is raised to 50.
class DeformTest : public CageTest
{
protected:
	BaseDocument* _document = nullptr;
	BaseThread* _thread = nullptr;
	std::vector<BaseObject*> _objects;

	void SetUp() override
	{
		CageTest::SetUp();
		// Columns go first and rows second. This leaves 2 x 2 points at the corners (-100, -100),
		// (100, -100), (-100, 100) and (100, 100).
		ASSERT_TRUE(Set(GridwarpModifier::CELLS_X, GeData(Int32(1))));
		ASSERT_TRUE(Set(GridwarpModifier::CELLS_Y, GeData(Int32(1))));
		// Point(1, 1) is index 1 + 1 * 2 = 3, the corner (100, 100), raised to z = 50.
		Point(1, 1) = {100, 100, 50};
		_document = BaseDocument::Alloc();
		_thread = standin::jobs::NewIdleThread();
	}

	void TearDown() override
	{
		for (BaseObject*& object : _objects)
			BaseObject::Free(object);
		standin::jobs::FreeIdleThread(_thread);
		BaseDocument::Free(_document);
		CageTest::TearDown();
	}

	// Loose points: a spline, which has no polygons and so no normals.
	PointObject* Points(const std::vector<Vector64>& points)
	{
		SplineObject* spline = SplineObject::Alloc(static_cast<Int32>(points.size()), SPLINETYPE_LINEAR);
		std::copy(points.begin(), points.end(), spline->GetPointW());
		_objects.push_back(spline);
		return spline;
	}

	PolygonObject* Quad(const std::vector<Vector64>& points, const CPolygon& polygon)
	{
		PolygonObject* object = PolygonObject::Alloc(static_cast<Int32>(points.size()), 1);
		std::copy(points.begin(), points.end(), object->GetPointW());
		object->GetPolygonW()[0] = polygon;
		_objects.push_back(object);
		return object;
	}

	bool Modify(BaseObject* op)
	{
		// Identity matrices, so cage and object space coincide. _node supplies the cage and op is
		// the object that is bent.
		return _modifier.ModifyObject(_node, _document, op, Matrix64{}, Matrix64{}, 0.0, 0, _thread);
	}

	static std::vector<Vector64> PointsOf(const PointObject* object)
	{
		return {object->GetPointR(), object->GetPointR() + object->GetPointCount()};
	}
};

TEST_F(DeformTest, PointsFollowTheRaisedCornerInsideTheCage)
{
	struct Case
	{
		const char* name;
		Int32 mode;
		Vector64 from, to;
	} cases[] = {
		{"centre", 1, {0, 0, 0}, {0, 0, 12.5}},
		{"a raised point keeps its height", 1, {50, 50, 10}, {50, 50, 38.125}},
		{"at the corner", 1, {100, 100, 0}, {100, 100, 50}},
		{"just outside in mode 1", 1, {100.00002, 0, 0}, {100.00002, 0, 0}},
		{"outside in mode 1", 1, {150, 0, 0}, {150, 0, 0}},
		{"outside in mode 0", 0, {150, 0, 0}, {150, 0, 31.25}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		_node->GetDataInstance()->SetInt32(GridwarpModifier::MODE, c.mode);
		PointObject* object = Points({c.from});
		ASSERT_TRUE(Modify(object));
		EXPECT_NEAR((object->GetPointR()[0] - c.to).GetLength(), 0.0, 1e-9);
	}
}

TEST_F(DeformTest, AQuadFacingTheCageBendsAndOneFacingAwayStays)
{
	const std::vector<Vector64> square = {{50, 50, 0}, {60, 50, 0}, {60, 60, 0}, {50, 60, 0}};
	PolygonObject* facing = Quad(square, {0, 1, 2, 3});
	// The reversed winding flips the normal. With the default restriction by normal and the angle
	// of pi/2, only the quad wound 0, 1, 2, 3 moves. Its first point gains 50 * 0.75 * 0.75 =
	// 28.125.
	PolygonObject* away = Quad(square, {0, 3, 2, 1});
	ASSERT_TRUE(Modify(facing));
	ASSERT_TRUE(Modify(away));
	EXPECT_DOUBLE_EQ(facing->GetPointR()[0].z, 28.125);
	EXPECT_EQ(PointsOf(away), square);
}

TEST_F(DeformTest, AFailedStepSaysWhichAndLeavesTheObject)
{
	struct Case
	{
		const char* name;
		double cageScale; // the cage's x and y multiplied: 0 gives a radius of zero
		bool withPoints;
	} cases[] = {
		{"a radius of zero", 0.0, true},
		{"a cage so large that the plane cannot be solved", 1e200, true},
		{"an object without points", 1.0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		Vector64* cage = _node->GetPointW();
		const std::vector<Vector64> kept = Cage();
		for (Int32 k = 0; k < _node->GetPointCount(); ++k)
			cage[k] = {cage[k].x * c.cageScale, cage[k].y * c.cageScale, cage[k].z};
		const std::vector<Vector64> from = c.withPoints ? std::vector<Vector64>{{10, 10, 0}} : std::vector<Vector64>{};
		PointObject* object = Points(from);
		standin::console::Clear();
		EXPECT_FALSE(Modify(object));
		// All three cases fail at the normal step with this prefix, and the object's points stay
		// as given.
		EXPECT_TRUE(Printed("Error on EvaluateAndStoreVertexNormals: "));
		EXPECT_EQ(PointsOf(object), from);
		// Restores the cage after each case, so the next case scales the original.
		std::copy(kept.begin(), kept.end(), cage);
		standin::ClearCurrentErrors();
	}
}

TEST_F(DeformTest, CountsTheCagePointsDoNotHoldAreRefusedBeforeAnyWork)
{
	// Counts as a damaged file may hold, over the cage of 2 x 2 points. The weights' cost grows with the square of the
	// counts, so they must be refused before any work: while the deformer runs, no block above a megabyte is given,
	// which cuts short work that should not have started, and the answer must still be the cage's refusal.
	struct Case
	{
		const char* name;
		Int32 cellsX, cellsY;
	} cases[] = {
		{"one column too many", 2, 1},
		{"a million columns", 1000000, 1},
		{"a million rows", 1, 1000000},
		{"the largest count", 2147483647, 1},
		{"the largest counts both ways", 2147483647, 2147483647},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ReadApplied(c.cellsX, c.cellsY, 200, 200);
		const std::vector<Vector64> from = {{10, 10, 0}, {50, 50, 0}};
		PointObject* object = Points(from);
		standin::console::Clear();
		const ostrid::Int refused = standin::memory::RefusedAllocations();
		// Allocations above one megabyte are refused while the deformer runs. An unchanged refusal
		// count then shows that no such block was even requested.
		standin::memory::FailAllocationsAbove(1 << 20);
		const bool modified = Modify(object);
		standin::memory::FailAllocationsAbove(0);
		EXPECT_FALSE(modified);
		EXPECT_EQ(standin::memory::RefusedAllocations(), refused) << "no large block asked for";
		EXPECT_TRUE(Printed("Error on EvaluateFFD: "));
		EXPECT_EQ(PointsOf(object), from);
		standin::ClearCurrentErrors();
	}
}

TEST_F(DeformTest, EachAllocationFailedInTurnLeavesTheObjectUndeformed)
{
	const std::vector<Vector64> square = {{50, 50, 0}, {60, 50, 0}, {60, 60, 0}, {50, 60, 0}};
	PolygonObject* object = Quad(square, {0, 1, 2, 3});
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		// The same allocation-failure walk as for the resample, bounded at 200, over the whole
		// deformer pass on a quad.
		ASSERT_LT(n, 200);
		const standin::memory::Counts live = standin::memory::Live();
		standin::memory::FailAllocation(n);
		const bool modified = Modify(object);
		standin::memory::FailAllocation(0);
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing kept";
		if (modified)
		{
			// The first success must give the full result, 28.125, as in the facing-quad test.
			EXPECT_DOUBLE_EQ(object->GetPointR()[0].z, 28.125);
			break;
		}
		EXPECT_EQ(PointsOf(object), square);
	}
}

// The cage drawn in a view of the stand-in, which records every call.
class DrawTest : public CageTest
{
protected:
	// Records every drawing call, so tests can count them by kind and read their pens and points.
	standin::drawing::View _view;
	BaseDocument* _document = nullptr;

	void SetUp() override
	{
		CageTest::SetUp();
		_document = BaseDocument::Alloc();
	}

	void TearDown() override
	{
		BaseDocument::Free(_document);
		CageTest::TearDown();
	}

	DRAWRESULT DrawPass(DRAWPASS pass)
	{
		// An identity matrix with the test's document.
		standin::drawing::DrawHelp help(standin::drawing::Matrix{}, _document);
		return _modifier.Draw(_node, pass, _view.Draw(), help.Get());
	}

	std::vector<standin::drawing::Call> CallsOf(standin::drawing::CallKind kind) const
	{
		std::vector<standin::drawing::Call> calls;
		for (const standin::drawing::Call& call : _view.Calls())
			if (call.kind == kind)
				calls.push_back(call);
		return calls;
	}
};

TEST_F(DrawTest, TheCageIsDrawnAsTwentyFourLinesInTheObjectColour)
{
	const Vector64 colour{0.5, 0.25, 1.0};
	_view.SetObjectColor(colour);
	EXPECT_EQ(DrawPass(DRAWPASS_OBJECT), DRAWRESULT_OK);
	// The 4 x 4 points give 4 rows of 3 segments and 4 columns of 3 segments, 24 lines in all.
	EXPECT_EQ(CallsOf(standin::drawing::CallKind::LINE).size(), 24u);
	const auto pens = CallsOf(standin::drawing::CallKind::SET_PEN);
	ASSERT_FALSE(pens.empty());
	// The first pen set is the object colour of the view.
	EXPECT_EQ(pens.front().point, colour);
	EXPECT_TRUE(CallsOf(standin::drawing::CallKind::POINTS).empty()) << "points only in component mode";
}

TEST_F(DrawTest, HighlightsAreSkippedInAViewWithoutAHighlightColour)
{
	_view.SetHighlightColor(nullptr);
	// Without a highlight colour the highlights pass is skipped and draws no lines.
	EXPECT_EQ(DrawPass(DRAWPASS_HIGHLIGHTS), DRAWRESULT_SKIP);
	EXPECT_TRUE(CallsOf(standin::drawing::CallKind::LINE).empty());
	const Vector64 highlight{1, 1, 0};
	_view.SetHighlightColor(&highlight);
	EXPECT_EQ(DrawPass(DRAWPASS_HIGHLIGHTS), DRAWRESULT_OK);
	EXPECT_EQ(CallsOf(standin::drawing::CallKind::SET_PEN).front().point, highlight);
}

TEST_F(DrawTest, AnActiveCageInComponentModeShowsItsPointsBySelection)
{
	// SetMode1019(5) and SetAllBits(2) together put the drawing into the path that draws points by
	// selection.
	_document->SetMode1019(5);
	_node->SetAllBits(2);
	_node->GetPointS()->Select(1);
	_node->GetPointS()->Select(4);
	EXPECT_EQ(DrawPass(DRAWPASS_OBJECT), DRAWRESULT_OK);
	const auto sizes = CallsOf(standin::drawing::CallKind::POINT_SIZE);
	ASSERT_EQ(sizes.size(), 1u);
	EXPECT_EQ(sizes[0].size, 5.0);
	const auto points = CallsOf(standin::drawing::CallKind::POINTS);
	ASSERT_EQ(points.size(), 2u);
	// Of the 16 points, the 14 unselected ones are drawn in the first call and the 2 selected ones
	// in the second.
	EXPECT_EQ(points[0].points.size(), 14u) << "the unselected first";
	EXPECT_EQ(points[1].points.size(), 2u);
	const auto pens = CallsOf(standin::drawing::CallKind::SET_PEN);
	ASSERT_GE(pens.size(), 3u);
	// The last two pens carry the view colour ids 13 and then 12.
	EXPECT_EQ(standin::drawing::ViewColorId(pens[pens.size() - 2].point), 13);
	EXPECT_EQ(standin::drawing::ViewColorId(pens.back().point), 12);
}

TEST_F(DrawTest, CountsThatDoNotFitTheCageDrawNothing)
{
	struct Case
	{
		const char* name;
		Int32 cellsX, cellsY;
	} cases[] = {{"no columns", 0, 3}, {"no rows", 3, 0}, {"more cells than points", 5, 5}, {"negative", -2, -2}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Each case plants applied counts that do not fit the 16-point cage.
		ReadApplied(c.cellsX, c.cellsY, 200, 200);
		for (DRAWPASS pass : {DRAWPASS_OBJECT, DRAWPASS_BOX, DRAWPASS_HIGHLIGHTS})
			EXPECT_EQ(DrawPass(pass), DRAWRESULT_ERROR) << pass;
		EXPECT_TRUE(CallsOf(standin::drawing::CallKind::LINE).empty());
		// The handles pass does not answer DRAWRESULT_ERROR even with these counts.
		EXPECT_NE(DrawPass(DRAWPASS_HANDLES), DRAWRESULT_ERROR) << "handles go to the default";
	}
}

} // namespace

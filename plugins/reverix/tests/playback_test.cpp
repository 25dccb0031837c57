// Playback of the caching effector against the stand-in: the matrix blend and where a time falls among the frames as
// plain functions, then ModifyClones over clone records made in the host's clone data library, with the weights the
// host's effector library hands out and a cache loaded from files written here.
#include "hld_basedocument.h"
#include "hld_baseobject.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_filename.h"
#include "hld_hyperfile.h"
#include "hld_reverix.h"
#include "hld_reverix_playback.h"

#include "bridgetest.h"
#include "clonedata.h"
#include "clonegenerators.h"
#include "hostui.h"
#include "reverixdocument.h"
#include "valuestest.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using ostrid::Float64;
using ostrid::Int32;
using ostrid::Int64;

using clonearrays::COLOURS;
using clonearrays::MATRICES;
using clonearrays::WEIGHTS;
constexpr Int32 FLAGS = 40000003;
constexpr Int32 TIMES = 40000004;
constexpr Int32 COUNTS = 40000005;

constexpr Float64 CLOSE = 1e-6;

Matrix64 Axes(const Vector64& off, const Vector64& v1, const Vector64& v2, const Vector64& v3)
{
	Matrix64 m;
	m.off = off;
	m.v1 = v1;
	m.v2 = v2;
	m.v3 = v3;
	return m;
}

// The turn by `angle` about the unit direction of `axis`, written out from the axis and angle alone.
Matrix64 Turn(const Vector64& axis, Float64 angle)
{
	const Vector64 k = axis.GetNormalized();
	const auto turned = [&](const Vector64& v) {
		return v * std::cos(angle) + Cross(k, v) * std::sin(angle) + k * (Dot(k, v) * (1.0 - std::cos(angle)));
	};
	return Axes({}, turned({1, 0, 0}), turned({0, 1, 0}), turned({0, 0, 1}));
}

void ExpectNear(const Vector64& actual, const Vector64& expected, Float64 tolerance, const char* what)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

void ExpectNear(const Matrix64& actual, const Matrix64& expected, Float64 tolerance = CLOSE)
{
	ExpectNear(actual.off, expected.off, tolerance, "offset");
	ExpectNear(actual.v1, expected.v1, tolerance, "v1");
	ExpectNear(actual.v2, expected.v2, tolerance, "v2");
	ExpectNear(actual.v3, expected.v3, tolerance, "v3");
}

bool Finite(const Matrix64& m)
{
	for (const Vector64& v : {m.off, m.v1, m.v2, m.v3})
		if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
			return false;
	return true;
}

const Matrix64 IDENTITY{};
// A quarter turn about z with axes of length 3, at (10, 0, 0).
const Matrix64 QUARTER = Axes({10, 0, 0}, {0, 3, 0}, {-3, 0, 0}, {0, 0, 3});

TEST(InterpolateMatrix, BlendsLengthsRotationAndOffsetApart)
{
	const struct
	{
		Float64 t;
		Matrix64 expected;
	} cases[] = {
		{0.0, IDENTITY},
		{0.5, Axes({5, 0, 0}, {1.414214, 1.414214, 0}, {-1.414214, 1.414214, 0}, {0, 0, 2})},
		// 18.4 degrees along, not a slerp's 22.5.
		{0.25, Axes({2.5, 0, 0}, {1.423025, 0.474342, 0}, {-0.474342, 1.423025, 0}, {0, 0, 1.5})},
		{1.0, QUARTER},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.t);
		ExpectNear(reverix::InterpolateMatrix(IDENTITY, QUARTER, c.t), c.expected);
	}
}

TEST(InterpolateMatrix, HalfTurnsApartGiveAFiniteQuarterTurnHalfway)
{
	const Matrix64 half = Turn({0, 1, 0}, M_PI);
	const Matrix64 m = reverix::InterpolateMatrix(half, IDENTITY, 0.5);
	ASSERT_TRUE(Finite(m));
	ExpectNear(m.v2, {0, 1, 0}, CLOSE, "the axis of the turn stays");
	EXPECT_NEAR(std::abs(m.v1.z), 1.0, CLOSE) << "a quarter turn one way or the other";
	EXPECT_NEAR(Dot(m.v1, m.v3), 0.0, CLOSE);
}

// Every branch of the conversion: the trace, then the largest diagonal term on x, y and z, with the half turns about
// each axis where the trace gives nothing to divide by.
TEST(MatrixToQuaternion, ReadsEveryRotationWhicheverTermIsLargest)
{
	const struct
	{
		Vector64 axis;
		Float64 angle;
	} cases[] = {
		{{1, 2, 3}, 0.5},	  {{0, 0, 1}, 0.0},		{{1, 0, 0}, M_PI},	  {{0, 1, 0}, M_PI}, {{0, 0, 1}, M_PI},
		{{1, 0.2, 0.1}, 3.0}, {{0.1, 1, 0.2}, 3.0}, {{0.2, 0.1, 1}, 3.0}, {{-1, 1, 1}, 2.5}, {{0, 1, -1}, 1.5},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.axis.x << " " << c.axis.y << " " << c.axis.z << " by " << c.angle);
		const Matrix64 m = Turn(c.axis, c.angle);
		const Quat q = reverix::MatrixToQuaternion(m);
		// The quaternion read is that of the turn the other way (the axes taken as rows), and the blend's axes read it
		// back the same way.
		const Vector64 k = -c.axis.GetNormalized();
		// q and -q are the same rotation.
		const Float64 sign = q.w * std::cos(c.angle / 2) + Dot(q.v, k) * std::sin(c.angle / 2) < 0 ? -1.0 : 1.0;
		EXPECT_NEAR(sign * q.w, std::cos(c.angle / 2), CLOSE);
		ExpectNear(q.v * sign, k * std::sin(c.angle / 2), CLOSE, "vector part");
		// Back to axes: the same matrix.
		ExpectNear(reverix::InterpolateMatrix(m, m, 0.5), m);
	}
}

TEST(NormalizeMatrixAxes, UnitAxesZeroStaysZeroOffsetKept)
{
	const Matrix64 m = reverix::NormalizeMatrixAxes(Axes({1, 2, 3}, {2, 0, 0}, {0, 0, 0}, {0, 3, 4}));
	ExpectNear(m, Axes({1, 2, 3}, {1, 0, 0}, {0, 0, 0}, {0, 0.6, 0.8}), 1e-15);
}

TEST(PlaybackPosition, FrameAndFractionOfADocumentTime)
{
	const struct
	{
		Float64 numerator, denominator;
		Int32 frame;
		Float64 fraction;
	} cases[] = {
		{5, 12, 12, 0.5},
		{11, 60, 5, 0.5},
		{7, 30, 7, 0.0},
		// Between frames 0 and 1 playback holds frame 0.
		{1, 60, 0, 0.0},
		{-1, 60, 0, 0.0},
		// 4.5 frames before 0: truncation gives frame -4, which the fraction must not reach back from.
		{-3, 20, -4, 0.0},
		{-2, 30, -2, 0.0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
		const reverix::PlaybackPosition at = reverix::PlaybackPositionOf(c.numerator, c.denominator, 30);
		EXPECT_EQ(at.frame, c.frame);
		EXPECT_DOUBLE_EQ(at.fraction, c.fraction);
	}
}

// A clone record of the host's library, freed at the end of its scope. Its matrices start as the identity, every
// other element as zero.
class Clones
{
public:
	Clones(Int64 count, std::initializer_list<std::pair<Int32, Int32>> arrays) : _data(standin::clonedata::New())
	{
		EXPECT_TRUE(standin::clonedata::SetCount(_data, count));
		for (const auto& [id, type] : arrays)
			EXPECT_TRUE(standin::clonedata::AddArray(_data, id, type));
		for (Int64 j = 0; j < count && Matrices() != nullptr; ++j)
			Matrices()[j] = Matrix64{};
	}
	~Clones() { standin::clonedata::Delete(_data); }
	Clones(const Clones&) = delete;
	Clones& operator=(const Clones&) = delete;

	CloneData* Get() const { return _data; }
	template <typename T>
	T* Array(Int32 id) const
	{
		return static_cast<T*>(standin::clonedata::ArrayData(_data, id));
	}
	Matrix64* Matrices() const { return Array<Matrix64>(MATRICES); }
	Vector64* Colours() const { return Array<Vector64>(COLOURS); }

	// The bytes of every array, to tell whether anything changed.
	std::vector<std::vector<unsigned char>> Bytes() const
	{
		std::vector<std::vector<unsigned char>> bytes;
		for (const Int32 id : standin::clonedata::ArrayIds(_data))
		{
			const auto* first = static_cast<const unsigned char*>(standin::clonedata::ArrayData(_data, id));
			const Int64 size = standin::clonedata::ElementSize(standin::clonedata::ArrayType(_data, id))
							   * standin::clonedata::Count(_data);
			bytes.emplace_back(first, first + size);
		}
		return bytes;
	}

private:
	CloneData* _data;
};

// A caching effector on an object of a document running at 30 frames per second, its library instance made by the
// host's effector library, so that it reads the clones' weights as it does in a scene.
class PlaybackTest : public ReverixDocumentTest
{
protected:
	BaseList2D* _object = nullptr;
	Reverix* _effector = nullptr;
	bridgetest::ScratchDirectory _directory;

	void SetUp() override
	{
		ReverixDocumentTest::SetUp();
		_effector = New(_object);
	}

	void TearDown() override
	{
		Delete(_object, _effector);
		ReverixDocumentTest::TearDown();
	}

	// A new effector on a new object of the document, initialised by the host.
	Reverix* New(BaseList2D*& object)
	{
		object = ObjectIn(_document);
		auto* effector = static_cast<Reverix*>(Reverix::Alloc());
		standin::scene::SetNodeData(standin::scene::NodeOf(object), effector);
		EXPECT_TRUE(effector->Init(object));
		return effector;
	}

	static void Delete(BaseList2D* object, Reverix*& effector)
	{
		if (effector == nullptr)
			return;
		effector->Free(object);
		standin::scene::SetNodeData(standin::scene::NodeOf(object), nullptr);
		effector->~Reverix();
		ostrid::DefaultAllocator::Free(effector);
		effector = nullptr;
	}

	BaseContainer& Data() { return *_object->GetDataInstance(); }

	Filename PathOf(Int32 frame) const
	{
		char name[32];
		std::snprintf(name, sizeof(name), "take_%05d.rvx", frame);
		return Filename((_directory / name).c_str());
	}

	// The frames as the effector's cache, cached frame i at document frame first + i: written one file per frame,
	// as an export writes them, and loaded.
	void Cache(const std::vector<const Clones*>& frames, Int32 first)
	{
		for (const auto& entry : std::filesystem::directory_iterator(_directory.Path()))
			std::filesystem::remove(entry.path());
		for (size_t i = 0; i < frames.size(); ++i)
		{
			HyperFile* file = HyperFile::Alloc();
			ASSERT_TRUE(
				HyperFile::Open(file, 0, PathOf(first + static_cast<Int32>(i)), FILEOPEN_WRITE, FILEDIALOG_NONE));
			EXPECT_TRUE(frames[i]->Get()->Write(file));
			ASSERT_TRUE(file->Close());
			HyperFile::Free(file);
		}
		// The files below the first are missing: the user goes on.
		standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
		ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf(first), false));
		ASSERT_EQ(_effector->GetFrameCount(), static_cast<Int32>(frames.size()));
		ASSERT_EQ(_effector->GetFirstFrame(), first);
	}

	// One ModifyClones at the document time numerator / denominator seconds, with the blend factor `s`.
	static void Play(Reverix* effector, BaseList2D* object, BaseDocument* doc, const Clones& live, Float64 numerator,
					 Float64 denominator, Float64 s = 1.0)
	{
		doc->SetTime(BaseTime(numerator, denominator));
		standin::clones::EffectorValues values{};
		values.strength = s;
		effector->ModifyClones(static_cast<BaseObject*>(object), nullptr, doc, &values, live.Get());
	}
	void Play(const Clones& live, Float64 numerator, Float64 denominator, Float64 s = 1.0)
	{
		Play(_effector, _object, Doc(), live, numerator, denominator, s);
	}
};

// Cached frames 10 and 11 hold, for three clones, a matrix, a colour, a time, a whole number and an Int64 each; the
// live clones weigh 0.5 and playback stands halfway between the two frames.
TEST_F(PlaybackTest, EachKindOfArrayMovesTowardTheCachedFrameByItsWeight)
{
	const std::initializer_list<std::pair<Int32, Int32>> arrays = {{MATRICES, CLONEARRAYTYPE_MATRIX},
																   {COLOURS, CLONEARRAYTYPE_VECTOR64},
																   {FLAGS, CLONEARRAYTYPE_INT32},
																   {TIMES, CLONEARRAYTYPE_FLOAT},
																   {COUNTS, 17}};
	Clones current(3, arrays);
	Clones next(3, arrays);
	const Int32 cachedFlags[] = {10, 0, -3};
	for (Int32 j = 0; j < 3; ++j)
	{
		next.Matrices()[j] = QUARTER;
		next.Colours()[j] = {10, 0, 0};
		current.Array<Int32>(FLAGS)[j] = cachedFlags[j];
		next.Array<Int32>(FLAGS)[j] = 100;
		next.Array<Float64>(TIMES)[j] = 10;
		current.Array<Int64>(COUNTS)[j] = 9;
	}
	Cache({&current, &next}, 10);
	for (const Int32 n : {3, 4, 5})
		Data().SetBool(Reverix::APPLY_ARRAY + n, true);

	Clones live(3, arrays);
	ASSERT_TRUE(standin::clonedata::AddArray(live.Get(), WEIGHTS, CLONEARRAYTYPE_FLOAT));
	const Int32 liveFlags[] = {3, 3, 0};
	for (Int32 j = 0; j < 3; ++j)
	{
		live.Matrices()[j].off = {100, 0, 0};
		live.Colours()[j] = {100, 0, 0};
		live.Array<Float64>(TIMES)[j] = 100;
		live.Array<Int32>(FLAGS)[j] = liveFlags[j];
		live.Array<Float64>(WEIGHTS)[j] = 0.5;
	}
	Play(live, 21, 60); // frame 10.5

	const Int32 expectedFlags[] = {6, 1, -1};
	for (Int32 j = 0; j < 3; ++j)
	{
		SCOPED_TRACE(j);
		ExpectNear(live.Colours()[j], {52.5, 0, 0}, 1e-12, "colour");
		EXPECT_DOUBLE_EQ(live.Array<Float64>(TIMES)[j], 52.5);
		EXPECT_EQ(live.Array<Int32>(FLAGS)[j], expectedFlags[j]) << "the cached frame's value, not one between";
		EXPECT_EQ(live.Array<Int64>(COUNTS)[j], 0) << "a kind playback does not blend";
		// The blend halfway (45 degrees, lengths 2, at x 5), then half of the way there from the live matrix.
		ExpectNear(live.Matrices()[j],
				   Axes({52.5, 0, 0}, {1.385819, 0.574025, 0}, {-0.574025, 1.385819, 0}, {0, 0, 1.5}));
	}
}

// Three cached frames from frame 10, clone j of cached frame k at x = 100k + j; the live clones at x = 7777 + j, of
// weight 1.
TEST_F(PlaybackTest, TheTimeTheModeAndTheOffsetPickTheFrame)
{
	std::vector<std::unique_ptr<Clones>> frames;
	for (Int32 k = 0; k < 3; ++k)
	{
		frames.push_back(std::make_unique<Clones>(
			2, std::initializer_list<std::pair<Int32, Int32>>{{COLOURS, CLONEARRAYTYPE_VECTOR64}}));
		for (Int32 j = 0; j < 2; ++j)
			frames.back()->Colours()[j] = {100.0 * k + j, 0, 0};
	}
	constexpr Float64 UNCHANGED = 7777;
	const struct
	{
		const char* what;
		Int32 cached; // frames cached, from the first
		Int32 mode;
		Int32 offset;
		Int32 snapshot;
		Float64 numerator, denominator;
		Float64 x; // of clone 0
	} cases[] = {
		{"the first frame", 3, 1, 0, 0, 10, 30, 0},
		{"halfway to the next", 3, 1, 0, 0, 21, 60, 50},
		{"the last index plays its own frame at any fraction", 3, 1, 0, 0, 25, 60, 200},
		{"past the last", 3, 1, 0, 0, 13, 30, UNCHANGED},
		{"before the first", 3, 1, 0, 0, 9, 30, UNCHANGED},
		{"first + offset + 2 plays cached index 2", 3, 1, 3, 0, 15, 30, 200},
		{"one frame before first + offset", 3, 1, 3, 0, 12, 30, UNCHANGED},
		{"a negative offset; the time before 0 plays its frame, not 4.5 frames beyond", 3, 1, -15, 0, -3, 20, 100},
		{"snapshot: the frame asked for, whatever the time", 3, 0, 0, 1, 41, 60, 100},
		{"snapshot of one frame: that frame", 1, 0, 0, 2, 41, 60, 0},
		{"snapshot of three frames asking for the sixth", 3, 0, 0, 5, 10, 30, UNCHANGED},
		{"snapshot asking for a frame before the first", 3, 0, 0, -1, 10, 30, UNCHANGED},
		{"another mode", 3, 2, 0, 0, 10, 30, UNCHANGED},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::vector<const Clones*> cached;
		for (Int32 k = 0; k < c.cached; ++k)
			cached.push_back(frames[k].get());
		Cache(cached, 10);
		Data().SetInt32(Reverix::MODE, c.mode);
		Data().SetInt32(Reverix::OFFSET, c.offset);
		Data().SetInt32(Reverix::SNAPSHOT_FRAME, c.snapshot);
		Clones live(2, {{COLOURS, CLONEARRAYTYPE_VECTOR64}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
		for (Int32 j = 0; j < 2; ++j)
		{
			live.Colours()[j] = {UNCHANGED + j, 0, 0};
			live.Array<Float64>(WEIGHTS)[j] = 1;
		}
		Play(live, c.numerator, c.denominator);
		EXPECT_DOUBLE_EQ(live.Colours()[0].x, c.x);
		EXPECT_DOUBLE_EQ(live.Colours()[1].x, c.x + 1);
	}
}

// Twenty clones of weights 1, 0, 0.5 and 0.25 in turn move from the identity toward a cached matrix of axes 2 long at
// x 100, each by its own weight; those of weight 0, sheared, keep their matrices to the bit.
TEST_F(PlaybackTest, EachCloneMovesByItsOwnWeight)
{
	constexpr Int32 COUNT = 20;
	const Float64 cycle[] = {1, 0, 0.5, 0.25};
	Clones cached(COUNT, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	Clones live(COUNT, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
	const Matrix64 sheared = Axes({}, {1, 0, 0}, {0.5, 1, 0}, {0, 0, 1});
	for (Int32 j = 0; j < COUNT; ++j)
	{
		const Float64 w = cycle[j % 4];
		cached.Matrices()[j] = Axes({100, 1.0 * j, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2});
		live.Matrices()[j] = w == 0 ? sheared : IDENTITY;
		live.Matrices()[j].off = {0, 1.0 * j, 0};
		live.Array<Float64>(WEIGHTS)[j] = w;
	}
	Cache({&cached, &cached}, 10);
	Play(live, 10, 30);
	for (Int32 j = 0; j < COUNT; ++j)
	{
		SCOPED_TRACE(j);
		const Float64 w = cycle[j % 4];
		Matrix64 expected = Axes({100 * w, 1.0 * j, 0}, {1 + w, 0, 0}, {0, 1 + w, 0}, {0, 0, 1 + w});
		if (w == 0)
		{
			expected = sheared;
			expected.off = {0, 1.0 * j, 0};
		}
		EXPECT_EQ(live.Matrices()[j], expected);
	}
}

// From a case that changes the live clones, one thing changed at a time leaves them as they were, to the bit.
TEST_F(PlaybackTest, NothingChangesWithoutWeightFactorOrSwitch)
{
	Clones cached(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {COLOURS, CLONEARRAYTYPE_VECTOR64}});
	for (Int32 j = 0; j < 2; ++j)
	{
		cached.Matrices()[j] = QUARTER;
		cached.Colours()[j] = {1, 2, 3};
	}
	Cache({&cached, &cached}, 10);
	enum class Change
	{
		None,
		WeightZero,
		FactorZero,
		NoWeights,
		SwitchesOff,
	};
	const struct
	{
		const char* what;
		Change change;
		bool changes;
	} cases[] = {
		{"the case itself", Change::None, true},
		{"weight 0", Change::WeightZero, false},
		{"blend factor 0", Change::FactorZero, false},
		{"clones without weights", Change::NoWeights, false},
		{"both arrays switched off", Change::SwitchesOff, false},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		Clones live(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {COLOURS, CLONEARRAYTYPE_VECTOR64}});
		if (c.change != Change::NoWeights)
		{
			ASSERT_TRUE(standin::clonedata::AddArray(live.Get(), WEIGHTS, CLONEARRAYTYPE_FLOAT));
			for (Int32 j = 0; j < 2; ++j)
				live.Array<Float64>(WEIGHTS)[j] = c.change == Change::WeightZero ? 0.0 : 1.0;
		}
		// Sheared and mirrored: any pass through the matrix blend would straighten it.
		for (Int32 j = 0; j < 2; ++j)
			live.Matrices()[j] = Axes({4, 5, 6}, {-1, 0, 0}, {0.5, 2, 0}, {0, 0.3, 1});
		Data().SetBool(Reverix::APPLY_ARRAY + 0, c.change != Change::SwitchesOff);
		Data().SetBool(Reverix::APPLY_ARRAY + 1, c.change != Change::SwitchesOff);
		const auto before = live.Bytes();
		Play(live, 11, 30, c.change == Change::FactorZero ? 0.0 : 1.0);
		EXPECT_EQ(live.Bytes() != before, c.changes);
	}
}

// Playback moves every clone's matrix as PlayMatrix moves it, to the bit, whatever else goes on in the same pass: 27
// clones (batches of eight and an odd one out), turns read from each of the four terms, zero, scaled, sheared and
// mirrored axes, weights of 0, of either sign and above 1, and a next frame that lacks the last clones.
TEST_F(PlaybackTest, EveryMatrixPlaysAsPlayMatrixDoesToTheBit)
{
	constexpr Int32 COUNT = 27;
	constexpr Int32 NEXT_COUNT = 22;
	constexpr Float64 FACTOR = 0.8;
	const Float64 cycle[] = {1, 0.3, 0, -0.5, 1.7, 0.25, 0};
	const Matrix64 special[] = {
		Turn({1, 0, 0}, M_PI),
		Turn({0, 1, 0}, M_PI),
		Turn({0, 0, 1}, M_PI),
		Axes({1, 2, 3}, {0, 0, 0}, {0, 2, 0}, {0, 0, 3}),
		Axes({-4, 0, 1}, {-1, 0, 0}, {0.5, 2, 0}, {0, 0.3, 1}),
		Axes({}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}),
	};
	// A turn about an axis and by an angle that change with the clone and the frame, scaled and moved.
	const auto turned = [](Int32 j, Int32 frame) {
		Matrix64 m = Turn({std::sin(1.0 * j + frame), std::cos(2.0 * j), 0.5 + frame}, 0.37 * j + 0.9 * frame);
		m.v1 = m.v1 * (1.0 + 0.1 * j);
		m.v3 = m.v3 * (0.5 + frame);
		m.off = {1.0 * j, -2.0 * frame, 0.25 * j * frame};
		return m;
	};
	const auto matrixOf = [&](Int32 j, Int32 frame) {
		const size_t pick = static_cast<size_t>(j + 2 * frame) % 9;
		return pick < std::size(special) ? special[pick] : turned(j, frame);
	};
	Clones current(COUNT, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	Clones next(NEXT_COUNT, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	for (Int32 j = 0; j < COUNT; ++j)
		current.Matrices()[j] = matrixOf(j, 0);
	for (Int32 j = 0; j < NEXT_COUNT; ++j)
		next.Matrices()[j] = matrixOf(j, 1);
	Cache({&current, &next}, 10);

	const struct
	{
		const char* what;
		Int32 mode;
		Float64 fraction;
	} cases[] = {
		{"a quarter of the way to the next frame", 1, 0.25},
		{"a snapshot of the first frame", 0, 0.0},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		Data().SetInt32(Reverix::MODE, c.mode);
		Data().SetInt32(Reverix::SNAPSHOT_FRAME, 0);
		Clones live(COUNT, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
		for (Int32 j = 0; j < COUNT; ++j)
		{
			live.Matrices()[j] = matrixOf(j, 2);
			live.Array<Float64>(WEIGHTS)[j] = cycle[j % std::size(cycle)];
		}
		const std::vector<Matrix64> before(live.Matrices(), live.Matrices() + COUNT);
		Play(live, 40 + 4 * c.fraction, 120, FACTOR);
		for (Int32 j = 0; j < COUNT; ++j)
		{
			SCOPED_TRACE(j);
			const Float64 w = FACTOR * cycle[j % std::size(cycle)];
			const Matrix64 following = j < NEXT_COUNT ? next.Matrices()[j] : Matrix64{};
			const Matrix64 expected =
				w == 0.0 ? before[static_cast<size_t>(j)]
						 : reverix::PlayMatrix(before[static_cast<size_t>(j)], current.Matrices()[j], following,
											   c.fraction, w, c.mode == 1);
			EXPECT_EQ(std::memcmp(&live.Matrices()[j], &expected, sizeof(Matrix64)), 0);
		}
	}
}

TEST_F(PlaybackTest, HalfTurnsOneFrameApartPlayAFiniteQuarterTurnHalfway)
{
	Clones half(1, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	half.Matrices()[0] = Turn({0, 1, 0}, M_PI);
	Clones whole(1, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	Cache({&half, &whole}, 10);
	Clones live(1, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
	live.Array<Float64>(WEIGHTS)[0] = 1;
	Play(live, 21, 60);
	const Matrix64& m = live.Matrices()[0];
	ASSERT_TRUE(Finite(m));
	ExpectNear(m.v2, {0, 1, 0}, CLOSE, "about y");
	EXPECT_NEAR(std::abs(m.v1.z), 1.0, CLOSE) << "a quarter turn";
}

// The live clones outnumber the cached ones, and the next frame has fewer still: clones past the cached frame keep
// their values, and a clone the next frame lacks blends toward its default (the origin), nothing read past an array.
TEST_F(PlaybackTest, CloneCountsThatDifferBoundEveryIndex)
{
	Clones current(2, {{COLOURS, CLONEARRAYTYPE_VECTOR64}});
	Clones next(1, {{COLOURS, CLONEARRAYTYPE_VECTOR64}});
	current.Colours()[0] = {10, 0, 0};
	current.Colours()[1] = {20, 0, 0};
	next.Colours()[0] = {30, 0, 0};
	Cache({&current, &next}, 10);
	Clones live(4, {{COLOURS, CLONEARRAYTYPE_VECTOR64}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
	for (Int32 j = 0; j < 4; ++j)
	{
		live.Colours()[j] = {-1, -1, -1};
		live.Array<Float64>(WEIGHTS)[j] = 1;
	}
	Play(live, 21, 60);
	EXPECT_EQ(live.Colours()[0], Vector64(20, 0, 0));
	EXPECT_EQ(live.Colours()[1], Vector64(10, 0, 0));
	EXPECT_EQ(live.Colours()[2], Vector64(-1, -1, -1));
	EXPECT_EQ(live.Colours()[3], Vector64(-1, -1, -1));

	// Asked directly for an index outside the frame list, playback changes nothing.
	const auto before = live.Bytes();
	Float64 weights[4] = {1, 1, 1, 1};
	const CloneWeights view{weights, 4};
	for (const Int32 index : {-1, 2, 1000})
	{
		EXPECT_TRUE(_effector->ApplyCachedFrame(Data(), live.Get(), index, &view, 1.0, 0.5, true)) << index;
		EXPECT_EQ(live.Bytes(), before) << index;
	}
}

// A copy of an effector whose cache starts at frame 10 plays the same frames at the same times.
TEST_F(PlaybackTest, ACopyReplaysTheFramesOfTheOriginal)
{
	Clones first(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	Clones second(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	Clones third(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}});
	for (Int32 j = 0; j < 2; ++j)
	{
		first.Matrices()[j].off = {2.0 * j, 0, 0};
		second.Matrices()[j] = Turn({0, 0, 1}, 1.0);
		second.Matrices()[j].off = {2.0 * j + 10, 0, 0};
		third.Matrices()[j].off = {2.0 * j + 20, 0, 0};
	}
	Cache({&first, &second, &third}, 10);
	BaseList2D* copyObject = nullptr;
	Reverix* copy = New(copyObject);
	ASSERT_TRUE(_effector->CopyTo(copy, _object, copyObject, static_cast<COPYFLAGS>(0), nullptr));
	for (const Float64 sixtieths : {20.0, 23.0, 24.0, 25.0, 18.0})
	{
		SCOPED_TRACE(sixtieths);
		Clones original(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
		Clones copied(2, {{MATRICES, CLONEARRAYTYPE_MATRIX}, {WEIGHTS, CLONEARRAYTYPE_FLOAT}});
		for (Int32 j = 0; j < 2; ++j)
			original.Array<Float64>(WEIGHTS)[j] = copied.Array<Float64>(WEIGHTS)[j] = 0.75;
		Play(original, sixtieths, 60);
		Play(copy, copyObject, Doc(), copied, sixtieths, 60);
		EXPECT_EQ(copied.Bytes(), original.Bytes());
		if (sixtieths == 24.0)
		{
			EXPECT_DOUBLE_EQ(copied.Matrices()[1].off.x, 0.75 * 22) << "cached index 2 at frame 12";
		}
	}
	Delete(copyObject, copy);
}

} // namespace

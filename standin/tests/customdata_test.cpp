// The host's custom data tag library through its table: tags made on a polygon object per vertex and per corner,
// their records set and read, the references of 64-byte records across replacing, copying, shrinking and freeing,
// the entries it only records, and bad requests answered with a refusal rather than a crash.
#include "customdata.h"
#include "datatypes.h"
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "libraries.h"
#include "objects.h"
#include "scene.h"
#include "tables.h"
#include "values.h"

#include "ostrid/refcount.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace standin::testing
{
namespace
{

using namespace standin::customdata;
using ostrid::Float64;
using ostrid::Int64;

namespace Lib = hld::LibCustomDataTag;

// The function the host's table holds for an entry.
#define ENTRY(Ident) (HostEntry<Lib::Ident##_Entry::Function>(Lib::OFFSET_##Ident))

// Reads the function pointer stored at a byte offset of the library's host table. memcpy copies it
// out of raw bytes, so the offset needn't be aligned for a pointer read. ENTRY pairs each entry's
// Function type with its OFFSET_ constant.
template <typename Function>
Function HostEntry(Int offset)
{
	Function function;
	std::memcpy(&function, reinterpret_cast<const unsigned char*>(libraries::HostTableOf(Lib::ID)) + offset,
				sizeof(function));
	return function;
}

// Two Float64 values make one 16-byte record. Two of these laid end to end make a 32-byte record.
struct Words16
{
	Float64 values[2];
};
// A 64-byte record as the library lays it out: four texts, each followed by a value.
struct Words64
{
	// A pointer-sized text and an Int64 make 16 bytes, so four fields make 64.
	struct Field
	{
		const ostrid::StringObject* text;
		Int64 value;
	} fields[4];
};

// Lets a test build a record as a plain struct and hand it to the library under its record type
// without copying it; the overload for Words64 does the same for 64-byte records.
CustomDataRecord16* Record(Words16* words)
{
	return reinterpret_cast<CustomDataRecord16*>(words);
}
CustomDataRecord64* Record(Words64* words)
{
	return reinterpret_cast<CustomDataRecord64*>(words);
}

// A polygon object of two quads over six points: 0 1 4 3 and 1 2 5 4.
class CustomDataTest : public HostTest
{
protected:
	// The tests count on these sizes: a vertex tag has 6 records and a corner tag has 2 × 4 = 8.
	// The polygons are written through the element pointer that ResizeGeometry made room for.
	void SetUp() override
	{
		HostTest::SetUp();
		_object = objects::NewObject(Opolygon);
		ASSERT_NE(_object, nullptr);
		ASSERT_TRUE(objects::ResizeGeometry(_object, 6, 2));
		Int32 count = 0;
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(_object, Tpolygon, &count));
		polygons[0] = CPolygon{0, 1, 4, 3};
		polygons[1] = CPolygon{1, 2, 5, 4};
	}

	// Frees the object together with any tags still on it. A test that frees the object itself
	// sets _object to nullptr first.
	void TearDown() override
	{
		scene::FreeNode(_object);
		ClearCurrentErrors();
		HostTest::TearDown();
	}

	// Falls back to the fixture's object when none is given. A failed Create is reported as a test
	// failure, but the null tag is still returned so the test can go on.
	CustomDataTag* Make(Int size, Int mode, scene::Node* object = nullptr)
	{
		ostrid::Result<void> result;
		CustomDataTag* tag = nullptr;
		ENTRY(Create)(scene::HandleOf<BaseObject>(object != nullptr ? object : _object), &result, size, mode, &tag);
		EXPECT_EQ(result.error, nullptr);
		EXPECT_NE(tag, nullptr);
		return tag;
	}

	// Hands the library a copy of a record with a reference on each text, as the framework does.
	static void Set64(CustomDataTag* tag, Words64 record, Int32 index)
	{
		// The library takes over these references along with the copy. Setting the same text in
		// two fields therefore raises its count by two.
		for (const Words64::Field& field : record.fields)
			if (field.text != nullptr)
				ostrid::AddReference(field.text);
		ENTRY(SetRecord64)(tag, Record(&record), index);
	}

	// Zero-initialised, so any field the library leaves unwritten reads as a null text and 0. The
	// caller owns a reference for each text returned and must give it back with Release.
	static Words64 Get64(CustomDataTag* tag, Int32 index)
	{
		Words64 record{};
		ENTRY(GetRecord64)(tag, Record(&record), index);
		return record;
	}

	// Drops one reference for each non-null text, matching what Get64 handed out.
	static void Release(const Words64& record)
	{
		for (const Words64::Field& field : record.fields)
			if (field.text != nullptr)
				ReleaseString(field.text);
	}

	// Divides the raw counter by 16 to get a count of references. Right after MakeString this
	// reads 1.
	static ostrid::UInt64 References(const ostrid::StringObject* text) { return ostrid::ReadCounter(text) / 16; }

	HostTable _table{23000};
	scene::Node* _object = nullptr;
};

TEST_F(CustomDataTest, AVertexTagKeepsARecordPerPointAndReadsACornerAsItsPoint)
{
	CustomDataTag* tag = Make(16, MODE_VERTEX);
	EXPECT_EQ(ENTRY(GetRecordSize)(tag), 16);
	EXPECT_EQ(ENTRY(GetMode)(tag), MODE_VERTEX);
	// Point p gets 0.5 × p, so point 5 holds 2.5 and polygon 1's corner 2 (the polygon is 1 2 5 4)
	// reads the same 2.5.
	for (Int32 point = 0; point < 6; ++point)
	{
		Words16 weight{{0.5 * point, -1.0}};
		ENTRY(SetRecord16)(tag, Record(&weight), point);
	}
	Words16 read{};
	ENTRY(GetRecord16)(tag, Record(&read), 5);
	EXPECT_EQ(read.values[0], 2.5);
	EXPECT_EQ(read.values[1], -1.0);
	ENTRY(GetCornerRecord16)(tag, Record(&read), 1, 2);
	EXPECT_EQ(read.values[0], 2.5) << "corner 2 of polygon 1 is point 5";
	Words16 moved{{9.0, 9.0}};
	ENTRY(SetCornerRecord16)(tag, Record(&moved), 0, 3);
	ENTRY(GetRecord16)(tag, Record(&read), 3);
	EXPECT_EQ(read.values[0], 9.0) << "corner 3 of polygon 0 is point 3";

	const std::vector<TagView> tags = TagsOf(_object);
	ASSERT_EQ(tags.size(), 1u);
	EXPECT_EQ(tags[0].mode, MODE_VERTEX);
	EXPECT_EQ(tags[0].recordSize, 16);
	EXPECT_EQ(tags[0].count, 6);
	EXPECT_TRUE(Refusals().empty());
}

TEST_F(CustomDataTest, ACornerTagKeepsFourRecordsPerPolygon)
{
	// A corner record's index is polygon × 4 + corner, so there are 8 records for 2 polygons.
	CustomDataTag* tag = Make(16, MODE_POLYVERTEX);
	EXPECT_EQ(ENTRY(GetMode)(tag), MODE_POLYVERTEX);
	Words16 label{{7.0, 8.0}};
	ENTRY(SetCornerRecord16)(tag, Record(&label), 1, 2);
	Words16 read{};
	ENTRY(GetRecord16)(tag, Record(&read), 6);
	EXPECT_EQ(read.values[1], 8.0) << "corner (1, 2) is record 1 * 4 + 2";
	ENTRY(GetCornerRecord16)(tag, Record(&read), 0, 2);
	EXPECT_EQ(read.values[1], 0.0) << "the same point at another corner has its own record";
	EXPECT_EQ(TagsOf(_object).at(0).count, 8);

	// The two 16-byte records together form one 32-byte record at point 5 of a new vertex tag. It
	// is read back through the object's last tag as four doubles in order.
	Words16 four[] = {{{1.0, 2.0}}, {{3.0, 4.0}}};
	ENTRY(SetRecord32)(Make(32, MODE_VERTEX), reinterpret_cast<const CustomDataRecord32*>(four), 5);
	std::array<Float64, 4> back{};
	ENTRY(GetRecord32)
	(scene::HandleOf<CustomDataTag>(objects::TagsOf(_object).back()),
	 reinterpret_cast<CustomDataRecord32*>(back.data()), 5);
	EXPECT_EQ(back, (std::array<Float64, 4>{1.0, 2.0, 3.0, 4.0}));
}

TEST_F(CustomDataTest, TheTagHoldsOneReferencePerTextUntilTheRecordIsReplacedOrTheTagFreed)
{
	const ostrid::StringObject* first = MakeString("first");
	const ostrid::StringObject* second = MakeString("second");
	CustomDataTag* tag = Make(64, MODE_POLYVERTEX);

	// Record 5 takes first twice and second once. That gives first 1 + 2 = 3 references and second
	// 1 + 1 = 2. Reading the record adds 2 more to first.
	Set64(tag, Words64{{{first, 1}, {first, 2}, {nullptr, 3}, {second, 4}}}, 5);
	EXPECT_EQ(References(first), 3u) << "the caller's and the tag's two";
	EXPECT_EQ(References(second), 2u);

	const Words64 read = Get64(tag, 5);
	EXPECT_EQ(read.fields[0].text, first);
	EXPECT_EQ(read.fields[2].text, nullptr);
	EXPECT_EQ(read.fields[3].value, 4);
	EXPECT_EQ(References(first), 5u) << "the reader owns what it read";
	Release(read);

	// Set64 adds one to second (2 → 3). Releasing the old record then takes second back to 2 and
	// first from 3 to 1.
	Set64(tag, Words64{{{second, 10}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}}, 5);
	EXPECT_EQ(References(first), 1u) << "the replaced record gave its texts up";
	EXPECT_EQ(References(second), 2u);

	// A copy of the object copies its tags, with references of their own.
	scene::Node* copy = scene::CloneNode(_object);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(References(second), 3u);
	scene::FreeNode(copy);
	EXPECT_EQ(References(second), 2u);

	// Records beyond the geometry go when the tag next follows it.
	Set64(tag, Words64{{{first, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}}, 0);
	// With one polygon the corner tag keeps records 0 to 3. Record 5 loses second (2 → 1), while
	// record 0 keeps first (2). Reading index 5 afterwards gives a null text.
	ASSERT_TRUE(objects::ResizeGeometry(_object, 6, 1));
	EXPECT_EQ(Get64(tag, 5).fields[0].text, nullptr);
	EXPECT_EQ(References(second), 1u);
	EXPECT_EQ(References(first), 2u);

	// Free takes the address of the tag pointer and nulls it. Record 0's reference goes with the
	// tag, taking first from 2 to 1.
	ENTRY(Free)(&tag);
	EXPECT_EQ(tag, nullptr);
	EXPECT_TRUE(TagsOf(_object).empty());
	EXPECT_EQ(References(first), 1u);

	// The object's tags go with it.
	Set64(Make(64, MODE_VERTEX), Words64{{{first, 0}, {second, 0}, {nullptr, 0}, {nullptr, 0}}}, 2);
	// This is point 2 of a new vertex tag. Freeing the object releases this tag's hold on first
	// and second.
	EXPECT_EQ(References(first), 2u);
	scene::FreeNode(_object);
	_object = nullptr;
	EXPECT_EQ(References(first), 1u);
	EXPECT_EQ(References(second), 1u);
	ReleaseString(first);
	ReleaseString(second);
}

// Each case starts with customdata::Reset, so Refusals holds only that case's message. The text
// must be back at one reference afterwards, which means a refused Set64 gives up the references it
// was handed.
TEST_F(CustomDataTest, BadRequestsAreRefusedWithoutChangingAnything)
{
	CustomDataTag* weights = Make(16, MODE_VERTEX);
	CustomDataTag* labels = Make(64, MODE_POLYVERTEX);
	const ostrid::StringObject* text = MakeString("kept");
	Words16 record{{1.0, 1.0}};
	struct Case
	{
		const char* name;
		std::function<void()> call;
		const char* refusal;
	};
	// Valid ranges here are points 0–5, corner records 0–7, polygons 0–1 and corners 0–3. A bad
	// corner is still reported against the polygon count.
	const Case cases[] = {
		{"a vertex below 0", [&] { ENTRY(SetRecord16)
								   (weights, Record(&record), -1); },
		 "SetRecord16: index -1 outside the 6 records"},
		{"a vertex past the points", [&] { ENTRY(SetRecord16)
										   (weights, Record(&record), 6); },
		 "SetRecord16: index 6 outside the 6 records"},
		{"a 16-byte record for a tag of 64-byte ones", [&] { ENTRY(SetRecord16)
															 (labels, Record(&record), 0); },
		 "SetRecord16: a 16-byte record for a tag of 64-byte records"},
		{"a 32-byte read of a 16-byte tag",
		 [&] {
			 std::array<Float64, 4> out{};
			 ENTRY(GetRecord32)(weights, reinterpret_cast<CustomDataRecord32*>(out.data()), 0);
			 EXPECT_EQ(out, (std::array<Float64, 4>{}));
		 },
		 "GetRecord32: a 32-byte record for a tag of 16-byte records"},
		{"a corner past three", [&] { ENTRY(SetCornerRecord16)
									  (weights, Record(&record), 0, 4); },
		 "SetCornerRecord16: polygon 0 corner 4 outside the 2 polygons"},
		{"a polygon past the polygons", [&] { ENTRY(GetCornerRecord16)
											  (weights, Record(&record), 2, 0); },
		 "GetCornerRecord16: polygon 2 corner 0 outside the 2 polygons"},
		{"no record", [&] { ENTRY(SetRecord16)
							(weights, nullptr, 0); }, "SetRecord16: no record"},
		{"a text record out of range keeps no reference",
		 [&] {
			 Set64(labels, Words64{{{text, 0}, {text, 0}, {nullptr, 0}, {nullptr, 0}}}, 8);
		 },
		 "SetRecord64: index 8 outside the 8 records"},
		{"a text record for a tag of weights",
		 [&] {
			 Set64(weights, Words64{{{text, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}}, 0);
		 },
		 "SetRecord64: a 64-byte record for a tag of 16-byte records"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		customdata::Reset();
		c.call();
		EXPECT_EQ(Refusals(), std::vector<std::string>{c.refusal});
		EXPECT_EQ(References(text), 1u);
	}
	// Record 0 was the target of the size-mismatch and no-record cases. It still holds the zeros
	// it was created with.
	Words16 read{};
	ENTRY(GetRecord16)(weights, Record(&read), 0);
	EXPECT_EQ(read.values[0], 0.0) << "no refused request wrote";
	ReleaseString(text);
}

// Each case breaks a different rule of Create: an object that is not a polygon object, a size of
// 24, mode 2, or no place to put the tag. Every case yields an illegal-argument error, leaves the
// tag null and adds a refusal. That makes four refusals, with no tag left on the polygon object.
TEST_F(CustomDataTest, CreateRefusesWhatIsNoTagOfAPolygonObjectWithTheIllegalArgumentError)
{
	scene::Node* null = objects::NewObject(Onull);
	ASSERT_NE(null, nullptr);
	struct Case
	{
		const char* name;
		scene::Node* object;
		Int size;
		Int mode;
		bool withOutput;
	};
	const Case cases[] = {
		{"a Null object", null, 16, MODE_VERTEX, true},
		{"a record size of 24", _object, 24, MODE_VERTEX, true},
		{"mode 2", _object, 16, 2, true},
		{"nowhere to put the tag", _object, 16, MODE_VERTEX, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		ostrid::Result<void> result;
		CustomDataTag* tag = nullptr;
		ENTRY(Create)(scene::HandleOf<BaseObject>(c.object), &result, c.size, c.mode, c.withOutput ? &tag : nullptr);
		ASSERT_NE(result.error, nullptr);
		EXPECT_EQ(ErrorKindOf(static_cast<const ostrid::ObjectInstance*>(result.error)),
				  "net.ostrid.interface.illegalargumenterror");
		EXPECT_EQ(tag, nullptr);
	}
	EXPECT_TRUE(TagsOf(_object).empty());
	EXPECT_EQ(Refusals().size(), 4u);
	scene::FreeNode(null);
}

// These entries have no behaviour of their own. Calls records their offsets in call order, and
// each one answers 0, nullptr, or a result with no error.
TEST_F(CustomDataTest, TheEntriesItDoesNotPlayRecordTheirCallsAndAnswerNeutrally)
{
	CustomDataTag* tag = Make(16, MODE_VERTEX);
	ENTRY(Entry8)(3);
	EXPECT_EQ(ENTRY(Entry80)(tag, 1), 0);
	EXPECT_EQ(ENTRY(Entry56)(tag, 1), nullptr);
	ostrid::Result<ostrid::Int> result;
	ENTRY(Entry32)(tag, &result);
	EXPECT_EQ(result.error, nullptr);
	ENTRY(Entry216)(tag);
	EXPECT_EQ(Calls(), (std::vector<Int>{8, 80, 56, 32, 216}));
}

// The polygon object's handle is passed where a tag is expected. GetRecord16 leaves the output at
// 5.0 and GetMode answers -1. Both calls are recorded as traps naming LibCustomDataTag.
TEST_F(CustomDataTest, AHandleThatIsNoCustomDataTagIsATrap)
{
	Words16 read{{5.0, 5.0}};
	ENTRY(GetRecord16)(scene::HandleOf<CustomDataTag>(_object), Record(&read), 0);
	EXPECT_EQ(read.values[0], 5.0);
	EXPECT_EQ(ENTRY(GetMode)(scene::HandleOf<CustomDataTag>(_object)), -1);
	ASSERT_EQ(Traps().size(), 2u);
	EXPECT_EQ(Traps()[0].table, "LibCustomDataTag");
	ClearTraps();
}

} // namespace
} // namespace standin::testing

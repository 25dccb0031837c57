// Document files: what the scene holds comes back equal, links included; a file that cannot be loaded, for want of
// memory or because it is cut short or corrupt, leaves the document as it was and says why; a save without memory
// says so. Every test ends with the host's leak check.
#include "customdata.h"
#include "documentfiles.h"

#include "documents.h"
#include "evaluation.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hoststrings.h"
#include "hosttest.h"
#include "objects.h"
#include "selections.h"

#include <cstring>
#include <optional>
#include <sstream>
#include <string>

namespace
{

using namespace standin;
using ostrid::Int32;
using scene::Node;

// Saves a scene document with documentfiles::Save, loads it back with documentfiles::Load, and
// compares the two by rendering each as text. SetUp makes a fresh scene document and then an
// Evaluator bound to it. TearDown deletes the top-level objects through that evaluator, drops the
// evaluator, frees the document and only then hands over to HostTest. BuildScene fills the
// document, Describe renders its containers, matrices, raw tag bytes and selections in a fixed
// order, and Saved returns the file. The tests check plain round trips, custom data records,
// truncated or padded files, and a forced failure of each allocation in turn.
class DocumentFileTest : public standin::testing::HostTest
{
protected:
	Node* _document = nullptr;
	// Held in an optional because an Evaluator is built from a document, so it can only be
	// emplaced once NewSceneDocument has succeeded, and it can be reset before that document is
	// freed.
	std::optional<evaluation::Evaluator> _evaluator;

	void SetUp() override
	{
		HostTest::SetUp();
		std::string error;
		_document = documents::NewSceneDocument(&error);
		// ASSERT_NE in SetUp stops the test before the body runs, and the streamed error says why
		// no document was made.
		ASSERT_NE(_document, nullptr) << error;
		_evaluator.emplace(_document);
	}

	void TearDown() override
	{
		// Each pass deletes whatever is currently the first top-level object, so the loop ends
		// when the object head has no children left.
		while (Node* object = scene::FirstChildOf(scene::ObjectHead(_document)))
			_evaluator->Delete(object);
		// The evaluator was built on _document, so it is reset before FreeSceneDocument releases
		// the document.
		_evaluator.reset();
		documents::FreeSceneDocument(_document);
		// The base TearDown runs last, after every allocation this fixture made has been released.
		HostTest::TearDown();
	}

	static void SetInt32(Node* node, Int32 id, Int32 number)
	{
		// The static_cast to UInt32 is modular, so a negative number keeps its bit pattern, for
		// example -1 becomes 0xFFFFFFFF.
		containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<ostrid::UInt32>(number)};
		// An ASSERT inside a void helper only returns from the helper; the calling test goes on
		// running after a failure here.
		ASSERT_TRUE(containers::SetValue(scene::DataOf(node), id, &value));
	}

	static void SetLink(Node* node, Int32 id, const Node* target)
	{
		containers::ValueRecord value{};
		// The link records the target's identity rather than its pointer, and scene::Resolve later
		// looks that identity up in whichever document it is given.
		ASSERT_TRUE(containers::MakeLinkValue(&value, scene::IdentityOf(target)));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(node), id, &value));
		containers::FreeValue(&value);
	}

	Node* Add(Int32 type, const char* name, Node* parent)
	{
		Node* object = objects::NewObject(type);
		// EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros need a void function, and
		// this helper returns a pointer.
		EXPECT_NE(object, nullptr);
		Node* last = nullptr;
		// Finds the last existing child so that objects keep the order in which they were added.
		for (Node* n = scene::FirstChildOf(parent); n != nullptr; n = scene::NextOf(n))
			last = n;
		// With no children yet, the object goes under the parent. Otherwise the parent argument is
		// null and the object is placed after the last sibling.
		scene::PlaceNode(object, last == nullptr ? parent : nullptr, last);
		scene::SetNameOf(object, name);
		return object;
	}

	// A group with a link to an object after it in the file, a polygon below it with UVW, both point selections and
	// an edge selection, and a closed spline with a link back to the group and a string; the document has a
	// parameter of its own.
	void BuildScene()
	{
		Node* head = scene::ObjectHead(_document);
		Node* group = Add(Onull, "group", head);
		Node* roof = Add(Opolygon, "roof", group);
		// The outline is added after the group at the top level, so the group's link at 92 points
		// forward in object order and the outline's link points back.
		Node* outline = Add(objects::OBJECT_SPLINE, "outline", head);
		// Only off and v1 are set; v2 and v3 keep Matrix64's defaults.
		Matrix64 placed;
		placed.off = Vector64{1.0, 2.0, -3.5};
		placed.v1 = Vector64{0.0, 0.0, -1.0};
		objects::SetLocalMatrix(group, placed);
		SetLink(group, 1001, outline);
		SetLink(outline, 1001, group);
		SetInt32(outline, SPLINEOBJECT_TYPE, SPLINETYPE_CUBIC);
		SetInt32(outline, SPLINEOBJECT_CLOSED, 1);
		SetInt32(_document, 5, 42);
		containers::ValueRecord text{};
		ASSERT_TRUE(containers::MakeStringValue(&text, "Dachfläche"));
		ASSERT_TRUE(containers::SetValue(scene::DataOf(outline), 1002, &text));
		containers::FreeValue(&text);

		// The code below writes three points and one polygon, which matches the counts passed
		// here.
		ASSERT_TRUE(objects::ResizeGeometry(roof, 3, 1));
		ASSERT_TRUE(objects::MakeTagElements(roof, Tuvw, 1));
		Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(roof, Tpoint, &count));
		points[0] = Vector64{0.0, 0.0, 0.0};
		// Describe prints raw tag bytes, so -0.0 is distinguishable from 0.0 there, and 1e300
		// checks that a very large coordinate survives unchanged.
		points[1] = Vector64{2.0, -0.0, 0.1};
		points[2] = Vector64{1.0, 1.0, 1e300};
		// The fourth index repeats the third, so this polygon uses only three points.
		static_cast<CPolygon*>(objects::TagElements(roof, Tpolygon, &count))[0] = CPolygon{0, 1, 2, 2};
		static_cast<UVWStruct*>(objects::TagElements(roof, Tuvw, &count))[0].b = Vector64{0.0, 1.0, 0.0};
		// Points 0 and 2 go into the point selection and point 1 into the second point selection,
		// so the two sets differ.
		for (Int32 index : {0, 2})
			ASSERT_TRUE(selections::Select(objects::Selection(roof, objects::SelectionKind::Point), index));
		ASSERT_TRUE(selections::Select(objects::Selection(roof, objects::SelectionKind::SecondPoint), 1));
		ASSERT_TRUE(selections::Select(objects::Selection(roof, objects::SelectionKind::Edge105), 7));

		// points[0] of the outline is left as ResizeGeometry made it; only points 1 and 2 are
		// written.
		ASSERT_TRUE(objects::ResizeGeometry(outline, 3, -1));
		points = static_cast<Vector64*>(objects::TagElements(outline, Tpoint, &count));
		points[1] = Vector64{4.0, 0.0, 0.0};
		points[2] = Vector64{4.0, 0.0, 3.0};
	}

	// Everything the document holds, in words; a link as the name of what it resolves to in the document.
	static void DescribeContainer(std::ostringstream& out, Node* node, Node* document)
	{
		// Output follows the order in which EntriesOf yields entries, so two descriptions match
		// only when a load keeps that order.
		for (const auto& [id, value] : containers::EntriesOf(scene::DataOf(node)))
		{
			out << " " << id << ":";
			if (value->type == containers::VALUE_LINK)
			{
				// For a link, the payload holds the address of a LinkRecord.
				const auto* link = reinterpret_cast<const containers::LinkRecord*>(value->payload);
				// The link is resolved in the document being described. A link that reaches only
				// objects of another document therefore prints "nothing".
				const Node* target = scene::Resolve(link->target, document, 0);
				out << "->" << (target != nullptr ? scene::NameOf(target) : "nothing");
			}
			else if (value->type == containers::VALUE_STRING)
				out << "string";
			else if (value->type == containers::VALUE_TIME)
			{
				const auto* time = reinterpret_cast<const containers::TimeRecord*>(value->payload);
				out << "time " << time->numerator << "/" << time->denominator;
			}
			else
				out << value->type << "=" << value->payload;
		}
	}

	static void DescribeObjects(std::ostringstream& out, Node* first, Node* document, int depth)
	{
		for (Node* object = first; object != nullptr; object = scene::NextOf(object))
		{
			out << std::string(static_cast<size_t>(depth), ' ') << scene::NameOf(object) << " type "
				<< scene::TypeOf(object);
			// All four rows are printed, so a change to any part of the placement shows in the
			// text.
			const Matrix64 ml = objects::LocalMatrix(object);
			for (const Vector64& v : {ml.off, ml.v1, ml.v2, ml.v3})
				out << " (" << v.x << "," << v.y << "," << v.z << ")";
			DescribeContainer(out, object, document);
			for (Node* tag : objects::TagsOf(object))
			{
				Int32 count = 0;
				ostrid::Int size = 0;
				// ElementsOfTag reports both the element count and the element size. Every byte of
				// count times size is printed, for example 3 points of 24 bytes give 72 numbers.
				const auto* bytes = static_cast<const unsigned char*>(objects::ElementsOfTag(tag, &count, &size));
				out << "\n"
					<< std::string(static_cast<size_t>(depth) + 2, ' ') << "tag " << scene::TypeOf(tag) << " of "
					<< count << ":";
				for (ostrid::Int b = 0; b < count * size; ++b)
					out << " " << int(bytes[b]);
				DescribeContainer(out, tag, document);
			}
			for (size_t kind = 0; kind < objects::SELECTION_KINDS; ++kind)
				if (const BaseSelect* selection = objects::FindSelection(object, objects::SelectionKind(kind)))
					for (Int32 index : selections::Indices(selection))
						out << " selection " << kind << ":" << index;
			out << "\n";
			// Children follow their parent, indented one level deeper.
			DescribeObjects(out, scene::FirstChildOf(object), document, depth + 1);
		}
	}

	static std::string Describe(Node* document)
	{
		std::ostringstream out;
		out << "document";
		DescribeContainer(out, document, document);
		out << "\n";
		// Top-level objects start at depth 1, beneath the document's own line.
		DescribeObjects(out, scene::FirstChildOf(scene::ObjectHead(document)), document, 1);
		return out.str();
	}

	std::string Saved()
	{
		std::string bytes;
		std::string error;
		// EXPECT rather than ASSERT because the function returns a value. After a failure the test
		// continues with whatever bytes holds.
		EXPECT_TRUE(documentfiles::Save(_document, *_evaluator, &bytes, &error)) << error;
		return bytes;
	}
};

TEST_F(DocumentFileTest, WhatTheSceneHoldsComesBackEqualWithLinksToTheLoadedObjects)
{
	BuildScene();
	const std::string before = Describe(_document);
	ASSERT_NE(before.find("->outline"), std::string::npos) << before;
	const std::string bytes = Saved();

	// Loaded over a document that holds something else: that goes, the file's objects take its place.
	Node* other = nullptr;
	std::string error;
	// This document comes from scene::NewDocument, not NewSceneDocument, and it is released with
	// scene::FreeNode at 226.
	other = scene::NewDocument();
	ASSERT_NE(other, nullptr);
	{
		// The evaluator lives in an inner block, so it is destroyed before FreeNode releases the
		// document it was built on.
		evaluation::Evaluator evaluator(other);
		Add(Onull, "old", scene::ObjectHead(other));
		ASSERT_TRUE(documentfiles::Load(bytes, other, evaluator, &error)) << error;
		// An equal description means the "old" object is gone and only the file's objects remain.
		EXPECT_EQ(Describe(other), before);
		// The links lie in the loaded document and reach its objects, not those it was saved from.
		Node* group = scene::FirstChildOf(scene::ObjectHead(other));
		const auto* link =
			reinterpret_cast<const containers::LinkRecord*>(containers::FindValue(scene::DataOf(group), 1001)->payload);
		// In the loaded document the outline directly follows the group, so the group's link must
		// resolve to NextOf(group).
		EXPECT_EQ(scene::Resolve(link->target, other, 0), scene::NextOf(group));

		// Saved again, the same bytes.
		std::string again;
		ASSERT_TRUE(documentfiles::Save(other, evaluator, &again, &error)) << error;
		// Saving the loaded scene must reproduce the file byte for byte, which also covers string
		// texts that Describe leaves out.
		EXPECT_EQ(again, bytes);
		while (Node* object = scene::FirstChildOf(scene::ObjectHead(other)))
			evaluator.Delete(object);
	}
	scene::FreeNode(other);
}

// A custom data tag comes back with records of its own size and its mode; a 64-byte record's texts come back as the
// same texts (a text, an empty one, one outside ASCII, none) with their value words, and saved again the file is the
// same bytes.
TEST_F(DocumentFileTest, CustomDataTagsComeBackWithTheirRecordSizeTextsAndValues)
{
	struct Case
	{
		ostrid::Int recordSize;
		Int32 mode;
	} cases[] = {{16, customdata::MODE_VERTEX},
				 {32, customdata::MODE_POLYVERTEX},
				 {64, customdata::MODE_VERTEX},
				 {64, customdata::MODE_POLYVERTEX}};
	// The text of a 64-byte record's field; null for none.
	const auto textOf = [](Int32 record, int field) -> std::optional<std::string> {
		if (field == 1 && record % 2 == 0)
			return std::nullopt;
		if (field == 2)
			return record == 1 ? "" : "Gewicht ä " + std::to_string(record);
		return "t" + std::to_string(record) + "." + std::to_string(field);
	};
	// The cast wraps modulo 256. Tag 0 at position 18 gives 127, and tag 1 at position 255 gives
	// 1836, which is stored as 44.
	const auto byteOf = [](size_t tag, ostrid::Int at) { return static_cast<unsigned char>(tag * 50 + at * 7 + 1); };

	Node* cloth = Add(Opolygon, "cloth", scene::ObjectHead(_document));
	ASSERT_TRUE(objects::ResizeGeometry(cloth, 5, 2));
	Int32 points = 0;
	auto* polygons = static_cast<CPolygon*>(objects::TagElements(cloth, Tpolygon, &points));
	polygons[0] = CPolygon{0, 1, 2, 3};
	// The second polygon repeats index 2, so it uses three points.
	polygons[1] = CPolygon{1, 4, 2, 2};
	for (size_t t = 0; t < std::size(cases); ++t)
	{
		const Case& c = cases[t];
		Node* tag = customdata::AppendTag(cloth, c.recordSize, c.mode == customdata::MODE_VERTEX ? 5 : 8);
		ASSERT_NE(tag, nullptr);
		// The mode is stored in the tag's container after the tag exists.
		SetInt32(tag, customdata::MODE_PARAMETER, c.mode);
		Int32 count = 0;
		ostrid::Int size = 0;
		auto* records = static_cast<unsigned char*>(objects::ElementsOfTag(tag, &count, &size));
		ASSERT_EQ(size, c.recordSize);
		for (Int32 r = 0; r < count; ++r)
		{
			// Records lie back to back, so record r starts at r times size.
			unsigned char* record = records + r * size;
			if (size != 64)
			{
				// The position counts across the whole tag rather than within the record, so
				// identical bytes in two records would not go unnoticed.
				for (ostrid::Int at = 0; at < size; ++at)
					record[at] = byteOf(t, r * size + at);
				continue;
			}
			// A 64-byte record is treated as four 16-byte fields: a text slot at the field's start
			// and a 64-bit value 8 bytes in.
			for (int field = 0; field < 4; ++field)
			{
				if (const std::optional<std::string> text = textOf(r, field))
				{
					ASSERT_TRUE(customdata::SetTextAt(record + field * 16, 0, *text));
				}
				// For example, record 2, field 3 holds -2003.
				const ostrid::Int64 value = -1000 * r - field;
				// memcpy writes the value into the byte buffer without assuming its alignment.
				std::memcpy(record + field * 16 + 8, &value, sizeof(value));
			}
		}
	}
	const std::string bytes = Saved();

	std::string error;
	ASSERT_TRUE(documentfiles::Load(bytes, _document, *_evaluator, &error)) << error;
	Node* loaded = scene::FirstChildOf(scene::ObjectHead(_document));
	ASSERT_NE(loaded, nullptr);
	ASSERT_NE(loaded, cloth);
	const std::vector<customdata::TagView> tags = customdata::TagsOf(loaded);
	// Tags are compared by index, so they must come back in the order they were appended.
	ASSERT_EQ(tags.size(), std::size(cases));
	for (size_t t = 0; t < tags.size(); ++t)
	{
		const Case& c = cases[t];
		const customdata::TagView& tag = tags[t];
		SCOPED_TRACE(std::to_string(c.recordSize) + "-byte records, mode " + std::to_string(c.mode));
		EXPECT_EQ(tag.recordSize, c.recordSize);
		EXPECT_EQ(tag.mode, c.mode);
		ASSERT_EQ(tag.count, c.mode == customdata::MODE_VERTEX ? 5 : 8);
		for (Int32 r = 0; r < tag.count; ++r)
		{
			const unsigned char* record = tag.records + r * tag.recordSize;
			if (tag.recordSize != 64)
			{
				for (ostrid::Int at = 0; at < tag.recordSize; ++at)
					EXPECT_EQ(record[at], byteOf(t, r * tag.recordSize + at)) << "record " << r << " byte " << at;
				continue;
			}
			for (int field = 0; field < 4; ++field)
			{
				// TextAt takes the record and a field index, while SetTextAt took the field's byte
				// address and 0.
				const ostrid::StringObject* text = customdata::TextAt(record, field);
				const std::optional<std::string> expected = textOf(r, field);
				// Presence must match both ways: a missing text must come back null, and an empty
				// one must not.
				EXPECT_EQ(text != nullptr, expected.has_value()) << "record " << r << " field " << field;
				if (text != nullptr && expected.has_value())
				{
					EXPECT_EQ(TextOf(text), *expected) << "record " << r << " field " << field;
				}
				ostrid::Int64 value = 0;
				std::memcpy(&value, record + field * 16 + 8, sizeof(value));
				EXPECT_EQ(value, -1000 * r - field) << "record " << r << " field " << field;
			}
		}
	}
	EXPECT_EQ(Saved(), bytes);
}

TEST_F(DocumentFileTest, AFileCutShortOrCorruptIsRefusedAndTheDocumentKept)
{
	BuildScene();
	const std::string bytes = Saved();
	const std::string before = Describe(_document);
	std::string longer = bytes;
	// Appends five bytes copied from offset 12 after the end of the file; the load must report
	// exactly five trailing bytes.
	longer.append(bytes.substr(12, 5));
	// Bytes that make no record: an INT64 kind byte and its value word.
	const std::string nine = bytes + std::string("\x11\x01\x02\x03\x04\x05\x06\x07\x08", 9);
	struct Case
	{
		std::string what;
		std::string bytes;
		const char* error;
	} cases[] = {
		{"nothing", "", "not a document file"},
		{"a text", "{\"objects\": []}", "not a document file"},
		{"a record after the last object", longer, "5 bytes after the last object"},
		{"nine bytes after the last object", nine, "9 bytes after the last object"},
		{"one byte after the last object", bytes + std::string(1, '\0'), "1 byte after the last object"},
	};
	// One case is added for every proper prefix of the file. Length 0 repeats the "nothing" case.
	std::vector<Case> all(std::begin(cases), std::end(cases));
	for (size_t length = 0; length < bytes.size(); ++length)
		all.push_back({"cut after " + std::to_string(length) + " bytes", bytes.substr(0, length), ""});
	for (const Case& c : all)
	{
		std::string error;
		EXPECT_FALSE(documentfiles::Load(c.bytes, _document, *_evaluator, &error)) << c.what;
		EXPECT_NE(error, "") << c.what;
		EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
		// Every refused load must leave the built scene exactly as it was.
		EXPECT_EQ(Describe(_document), before) << c.what;
	}
}

TEST_F(DocumentFileTest, WithoutMemoryASaveOrLoadFailsSayingSoAndKeepsTheDocument)
{
	BuildScene();
	const std::string bytes = Saved();
	const std::string before = Describe(_document);
	for (const bool save : {true, false})
	{
		int failed = 0;
		for (memory::Int n = 1; n < 1000; ++n)
		{
			SCOPED_TRACE((save ? "save, allocation " : "load, allocation ") + std::to_string(n));
			// The live block and byte counts are taken before the attempt. A failed attempt must
			// return to them, so nothing it allocated is left behind.
			const memory::Counts live = memory::Live();
			std::string error;
			std::string written;
			memory::FailAllocation(n);
			const bool done = save ? documentfiles::Save(_document, *_evaluator, &written, &error)
								   : documentfiles::Load(bytes, _document, *_evaluator, &error);
			// Reset to 0 before any check, so Describe and the comparisons allocate normally.
			memory::FailAllocation(0);
			// The first n at which the operation succeeds ends the loop for that operation; the
			// leak check applies only to failed attempts.
			if (done)
			{
				EXPECT_EQ(Describe(_document), before);
				break;
			}
			++failed;
			EXPECT_NE(error.find("out of memory"), std::string::npos) << error;
			EXPECT_EQ(Describe(_document), before);
			EXPECT_EQ(memory::Live().blocks, live.blocks);
			EXPECT_EQ(memory::Live().bytes, live.bytes);
		}
		// At least one failure shows that the operation allocates and that its out-of-memory path
		// was exercised.
		EXPECT_GT(failed, 0) << (save ? "save" : "load");
	}
}

} // namespace

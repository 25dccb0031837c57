// Custom data tags: tags of a polygon object that keep one record of a custom type per vertex or per polygon corner,
// owned by the host and reached only through its custom data tag library. Every member is one library call; without
// the library, or without the entry called, each answers its neutral value (nothing, 0, -1, null, a zeroed record),
// except the members that answer a Result: they fail with the illegal-state error made at the library's source
// location, so a caller that tests the result sees where it failed.
//
// Storing per-vertex weights and per-corner texts on a polygon object, with `polygon` filled:
//   CustomDataTag* weights = nullptr;
//   Result<void> made = CustomDataTag::Create(polygon, sizeof(CustomDataRecord16), CUSTOMDATATAG_MODE::VERTEX,
//                                             &weights);
//   then weights->SetRecord16(CustomDataRecord16{{w, 0.0}}, vertex) for each vertex; the same with
//   sizeof(CustomDataRecord64) and CUSTOMDATATAG_MODE::POLYVERTEX for texts, then
//   labels->SetRecord64(record, polygon * 4 + corner) for each corner (the record's references go to the tag).
// The tags lie on the object and go with it; CustomDataTag::Free takes one off before that.
#pragma once

#include "hldlibraries.h"

#include <cstddef>

enum class CUSTOMDATATAG_MODE : ostrid::Int32
{
	VERTEX = 0,
	POLYVERTEX = 1,
};

// Records of the three sizes a tag keeps. The 16- and 32-byte ones are plain numbers; the 64-byte one holds four
// texts, each followed by a value word, and its texts are counted references.
struct CustomDataRecord16
{
	ostrid::Float64 values[2];
};
static_assert(sizeof(CustomDataRecord16) == 16);

struct CustomDataRecord32
{
	ostrid::Float64 values[4];
};
static_assert(sizeof(CustomDataRecord32) == 32);

struct CustomDataRecord64
{
	struct Field
	{
		ostrid::String text;
		ostrid::Int64 value = 0;
	};
	Field fields[4];
};
static_assert(sizeof(CustomDataRecord64) == 64);
static_assert(offsetof(CustomDataRecord64, fields[1].text) == 16);
static_assert(offsetof(CustomDataRecord64, fields[2].text) == 32);
static_assert(offsetof(CustomDataRecord64, fields[3].text) == 48);
static_assert(offsetof(CustomDataRecord64, fields[3].value) == 56);

class CustomDataTag
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	CustomDataTag() = delete;
	~CustomDataTag() = delete;

	// Makes a tag of records of `recordSize` bytes on a polygon object and puts it in `tag`. The host's error when
	// it refuses (an object that keeps no polygons, a size other than 16, 32 or 64, an unknown mode).
	[[nodiscard]] static ostrid::Result<void> Create(BaseObject* object, Int recordSize, CUSTOMDATATAG_MODE mode,
													 CustomDataTag** tag);
	// Hands the address of a non-null `tag` to the library and clears `tag` after the call; without the library
	// `tag` keeps its value.
	static void Free(CustomDataTag*& tag);

	// The record size in bytes; 0 without the library.
	Int GetRecordSize() { return hld::LibCustomDataTag::GetRecordSize(this); }
	// The tag's CUSTOMDATATAG_MODE as a number; -1 without the library.
	Int GetMode();

	// Records at an index (the vertex, or polygon * 4 + corner); a zeroed record without the library.
	CustomDataRecord16 GetRecord16(Int32 index);
	void SetRecord16(const CustomDataRecord16& record, Int32 index)
	{
		hld::LibCustomDataTag::SetRecord16(this, &record, index);
	}
	CustomDataRecord32 GetRecord32(Int32 index);
	void SetRecord32(CustomDataRecord32 record, Int32 index)
	{
		hld::LibCustomDataTag::SetRecord32(this, &record, index);
	}
	// The record with one reference of the caller's on each text.
	CustomDataRecord64 GetRecord64(Int32 index);
	// The record goes by value: the library gets a copy with a reference of its own on each text, and `record`
	// gives its references up (48, 32, 16, 0) after the call, or at once without the library.
	void SetRecord64(CustomDataRecord64 record, Int32 index);
	// Records at a polygon's corner.
	CustomDataRecord16 GetCornerRecord16(Int32 polygon, Int32 corner);
	void SetCornerRecord16(const CustomDataRecord16& record, Int32 polygon, Int32 corner)
	{
		hld::LibCustomDataTag::SetCornerRecord16(this, &record, polygon, corner);
	}

	// The library's other entries, passed through. Those that answer a Result fail with the illegal-state error
	// without the library.
	static void Entry8(Int32 a) { hld::LibCustomDataTag::Entry8(a); }
	[[nodiscard]] static ostrid::Result<void> Entry24(void** object);
	[[nodiscard]] ostrid::Result<Int> Entry32();
	[[nodiscard]] ostrid::Result<Int> Entry40();
	void* Entry56(Int32 a) { return hld::LibCustomDataTag::Entry56(this, a); }
	[[nodiscard]] ostrid::Result<void> Entry64(Int value);
	Int Entry80(Int32 a) { return hld::LibCustomDataTag::Entry80(this, a); }
	Int Entry88(Int32 a) { return hld::LibCustomDataTag::Entry88(this, a); }
	void Entry96(Int value, Int32 a) { hld::LibCustomDataTag::Entry96(this, value, a); }
	Int Entry104(Int32 a, Int32 b) { return hld::LibCustomDataTag::Entry104(this, a, b); }
	Int Entry112(Int32 a, Int32 b) { return hld::LibCustomDataTag::Entry112(this, a, b); }
	void Entry120(Int value, Int32 a, Int32 b) { hld::LibCustomDataTag::Entry120(this, value, a, b); }
	CustomDataRecord32 Entry136(Int32 a);
	[[nodiscard]] ostrid::Result<void> Entry200(Int first, Int second, void* a, void* b, void* c);
	void Entry216() { hld::LibCustomDataTag::Entry216(this); }
};

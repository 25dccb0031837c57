// The host's custom data tag library (431000187): tags on polygon objects that keep one record of 16, 32 or 64 bytes
// per vertex (mode VERTEX) or per polygon corner (mode POLYVERTEX, four corners per polygon, a triangle's fourth
// included). A tag is a tag of the object (type TAG_TYPE, its mode in its container under MODE_PARAMETER) and goes
// with it; its records follow the object's geometry, new ones zero.
//
// A 64-byte record holds four host strings at bytes 0, 16, 32 and 48, each followed by a value word. The tag holds a
// reference of its own on each: it takes one when a record is set, and gives a record's up when the record is
// replaced, dropped with the geometry or freed with the tag; a copy of the tag takes its own.
//
// The entries the host plays are named in the library's rows (Create, Free, GetRecordSize, GetMode, the record
// getters and setters); every other entry records its call and answers neutrally. A request the tag cannot serve (a
// record size other than the tag's, an index or corner outside its records, a null record) changes nothing, leaves a
// getter's record zero and is noted as a refusal; Create refuses with the host's illegal-argument error. A handle that
// is no custom data tag is answered neutrally and reported as a trap.
#pragma once

#include "ostrid/apibase.h"
#include "scene.h"

#include <string>
#include <vector>

namespace standin::customdata
{

using ostrid::Int;
using ostrid::Int32;

inline constexpr Int32 TAG_TYPE = 431000187;
inline constexpr Int32 MODE_PARAMETER = 1000;
inline constexpr Int32 MODE_VERTEX = 0;
inline constexpr Int32 MODE_POLYVERTEX = 1;

// A custom data tag as the host holds it.
struct TagView
{
	Int32 mode;
	Int recordSize;
	Int32 count;
	const unsigned char* records;
};
// The object's custom data tags in order.
std::vector<TagView> TagsOf(const scene::Node* object);

// The host string at a 64-byte record's field (0 to 3), null for none.
const ostrid::StringObject* TextAt(const unsigned char* record, int field);

// Whether the node is a custom data tag.
bool IsTag(const scene::Node* node);
// Whether a custom data tag can keep records of the size: 16, 32 or 64 bytes.
bool IsRecordSize(Int recordSize);
// A new custom data tag after the object's last tag, with `count` zero records of `recordSize` bytes (64-byte ones
// holding references to their texts); null when memory is short or the size is none of the three. Its mode is what
// its container says.
scene::Node* AppendTag(scene::Node* object, Int recordSize, Int32 count);
// Sets a 64-byte record's field (0 to 3) to a new host string of the text, the record holding its reference (an old
// text's is given up); false, changing nothing, when memory is short.
bool SetTextAt(unsigned char* record, int field, const std::string& utf8);

// Entries the library only recorded, by offset, in order; refusals as "Function: reason", in order.
const std::vector<Int>& Calls();
const std::vector<std::string>& Refusals();

// Back to a fresh host: no calls, no refusals.
void Reset();

} // namespace standin::customdata

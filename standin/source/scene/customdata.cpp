#include "customdata.h"

#include "containers.h"
#include "datatypes.h"
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "hldlibraries.h"
#include "hoststrings.h"
#include "libraries.h"
#include "objects.h"

#include "ostrid/refcount.h"

#include <cstring>

namespace standin
{

namespace customdata
{

namespace
{

namespace Lib = hld::LibCustomDataTag;
using scene::Node;

// A 64-byte record is FIELDS fields of FIELD_SIZE bytes, each beginning with a string reference
// word.
constexpr Int TEXT_RECORD_SIZE = 64;
constexpr int FIELDS = 4;
constexpr Int FIELD_SIZE = 16;

std::vector<Int> g_calls;
std::vector<std::string> g_refusals;

// Returns the word itself rather than its value, so a caller can read or replace it; field 2's
// word lies at byte 32 of the record.
const ostrid::StringObject*& TextWord(void* record, int field)
{
	return *reinterpret_cast<const ostrid::StringObject**>(static_cast<unsigned char*>(record) + field * FIELD_SIZE);
}

// Adds one reference for each non-null word, so a copy of a record owns its texts as the original
// does.
void RetainTexts(void* record)
{
	for (int field = 0; field < FIELDS; ++field)
		if (const ostrid::StringObject* text = TextWord(record, field))
			ostrid::AddReference(text);
}

// Gives the record's references up in the order the framework releases them, and clears their words.
void ReleaseTexts(void* record)
{
	for (int field = FIELDS - 1; field >= 0; --field)
	{
		const ostrid::StringObject* text = TextWord(record, field);
		// The word is cleared before the release, so the record never keeps a reference it has
		// given up.
		TextWord(record, field) = nullptr;
		if (text != nullptr)
			ReleaseString(text);
	}
}

// Passed only for 64-byte tags (see AppendTag); 16- and 32-byte records are copied as plain bytes.
const objects::ElementKeeping KEEP_TEXTS{&RetainTexts, &ReleaseTexts};

void Refuse(const char* function, const std::string& reason)
{
	// Reasons read as "Function: reason", e.g. "SetRecord16: no record".
	g_refusals.push_back(std::string(function) + ": " + reason);
}

Int32 ModeOf(const Node* tag)
{
	const containers::ValueRecord* value = containers::FindValue(scene::DataOf(const_cast<Node*>(tag)), MODE_PARAMETER);
	// A tag without the mode setting counts as a VERTEX tag; the mode is the payload as Create
	// stores it.
	return value != nullptr ? static_cast<Int32>(value->payload) : MODE_VERTEX;
}

// How many records a tag of the mode keeps on the object as it is now.
Int32 RecordCountFor(const Node* object, Int32 mode)
{
	Int32 points = 0;
	Int32 polygons = 0;
	objects::TagElements(object, Tpoint, &points);
	objects::TagElements(object, Tpolygon, &polygons);
	// A POLYVERTEX tag keeps four records per polygon, one per corner even for a triangle, so 10
	// polygons give 40 records; a VERTEX tag keeps one per point.
	return mode == MODE_POLYVERTEX ? polygons * 4 : points;
}

// The tag behind a handle a plug-in passed; a handle that is no custom data tag is reported as a trap of the entry.
Node* TagNode(const CustomDataTag* handle, Int offset, const char* function)
{
	Node* node = scene::NodeOf(handle);
	if (IsTag(node))
		return node;
	if (handle != nullptr)
		ReportTrap("LibCustomDataTag", offset, std::string(function) + " on a handle that is no custom data tag");
	return nullptr;
}

// The record at `index` of a tag of `size`-byte records, its records first brought in line with the object's
// geometry; null, with the refusal noted, when the tag keeps records of another size or has none at `index`.
unsigned char* RecordAt(Node* tag, Int size, Int32 index, const char* function)
{
	// Each access resizes the records to the object's current geometry before anything is checked,
	// so a refused call can still grow or cut them.
	const Int32 wanted = RecordCountFor(objects::ObjectOfTag(tag), ModeOf(tag));
	Int32 count = 0;
	Int recordSize = 0;
	objects::ElementsOfTag(tag, &count, &recordSize);
	if (count != wanted && !objects::ResizeTagElements(tag, wanted))
	{
		Refuse(function, "memory is short");
		return nullptr;
	}
	// Asked again after the resize, since the records may have moved and their count changed.
	auto* records = static_cast<unsigned char*>(objects::ElementsOfTag(tag, &count, &recordSize));
	if (recordSize != size)
	{
		Refuse(function, "a " + std::to_string(size) + "-byte record for a tag of " + std::to_string(recordSize)
							 + "-byte records");
		return nullptr;
	}
	// The index is checked against the count after the resize.
	if (index < 0 || index >= count)
	{
		Refuse(function, "index " + std::to_string(index) + " outside the " + std::to_string(count) + " records");
		return nullptr;
	}
	// Index 3 of 32-byte records starts at byte 96.
	return records + index * size;
}

// The record index of a polygon's corner: the corner's own in a POLYVERTEX tag, its point's in a VERTEX tag; -1, with
// the refusal noted, for a polygon or corner the object does not have.
Int32 CornerIndex(const Node* tag, Int32 polygon, Int32 corner, const char* function)
{
	Int32 count = 0;
	const auto* polygons =
		static_cast<const CPolygon*>(objects::TagElements(objects::ObjectOfTag(tag), Tpolygon, &count));
	if (polygons == nullptr || polygon < 0 || polygon >= count || corner < 0 || corner > 3)
	{
		Refuse(function, "polygon " + std::to_string(polygon) + " corner " + std::to_string(corner) + " outside the "
							 + std::to_string(count) + " polygons");
		return -1;
	}
	// POLYVERTEX example: polygon 2, corner 1 gives record 2 * 4 + 1 = 9.
	if (ModeOf(tag) == MODE_POLYVERTEX)
		return polygon * 4 + corner;
	const CPolygon& p = polygons[polygon];
	const Int32 points[] = {p.a, p.b, p.c, p.d};
	// In a VERTEX tag corners that share a point share its record.
	return points[corner];
}

template <Int Size, Int Offset, typename Record>
void Get(const CustomDataTag* handle, Record* result, Int32 index, const char* function)
{
	Node* tag = TagNode(handle, Offset, function);
	// A null result is ignored without a refusal; a refused record leaves the result untouched.
	if (tag == nullptr || result == nullptr)
		return;
	if (const unsigned char* record = RecordAt(tag, Size, index, function))
		std::memcpy(static_cast<void*>(result), record, Size);
}

template <Int Size, Int Offset, typename Record>
void Set(const CustomDataTag* handle, const Record* value, Int32 index, const char* function)
{
	Node* tag = TagNode(handle, Offset, function);
	if (tag == nullptr)
		return;
	// Unlike Get, a missing record is noted as a refusal.
	if (value == nullptr)
	{
		Refuse(function, "no record");
		return;
	}
	if (unsigned char* record = RecordAt(tag, Size, index, function))
		std::memcpy(record, static_cast<const void*>(value), Size);
}

// ---- the library's entries ----

void Create(BaseObject* object, ostrid::Result<void>* result, Int recordSize, Int mode, CustomDataTag** tag)
{
	// Without a result to report into, nothing is checked or made.
	if (result == nullptr)
		return;
	*result = {};
	Node* node = scene::NodeOf(object);
	const char* refusal = nullptr;
	// The checks run in this order and the first that fails gives the reason.
	if (node == nullptr || scene::TypeOf(node) != Opolygon)
		refusal = "no polygon object";
	else if (!IsRecordSize(recordSize))
		refusal = "a record size other than 16, 32 or 64";
	else if (mode != MODE_VERTEX && mode != MODE_POLYVERTEX)
		refusal = "an unknown mode";
	else if (tag == nullptr)
		refusal = "nowhere to put the tag";
	if (refusal != nullptr)
	{
		Refuse("Create", refusal);
		result->error = datatypes::CurrentError("net.ostrid.interface.illegalargumenterror");
		return;
	}
	// Safe to narrow: mode was checked to be one of the two modes.
	const Int32 modeWord = static_cast<Int32>(mode);
	Node* made = AppendTag(node, recordSize, RecordCountFor(node, modeWord));
	const containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<ostrid::UInt32>(modeWord)};
	// If the mode cannot be stored the tag is freed, so no tag without a mode stays on the object.
	if (made == nullptr || !containers::SetValue(scene::DataOf(made), MODE_PARAMETER, &value))
	{
		if (made != nullptr)
			objects::FreeTag(made);
		result->error = datatypes::CurrentError("net.ostrid.interface.outofmemoryerror");
		return;
	}
	*tag = scene::HandleOf<CustomDataTag>(made);
}

void Free(CustomDataTag** handle)
{
	if (handle == nullptr)
		return;
	// The caller's handle is cleared only when it named a custom data tag.
	if (Node* tag = TagNode(*handle, Lib::OFFSET_Free, "Free"))
	{
		objects::FreeTag(tag);
		*handle = nullptr;
	}
}

Int GetRecordSize(CustomDataTag* handle)
{
	Node* tag = TagNode(handle, Lib::OFFSET_GetRecordSize, "GetRecordSize");
	Int32 count = 0;
	Int recordSize = 0;
	if (tag != nullptr)
		objects::ElementsOfTag(tag, &count, &recordSize);
	// 0 for a handle that is no tag, as recordSize stays unset.
	return recordSize;
}

Int GetMode(CustomDataTag* handle)
{
	Node* tag = TagNode(handle, Lib::OFFSET_GetMode, "GetMode");
	// -1 marks a handle that is no tag.
	return tag != nullptr ? ModeOf(tag) : -1;
}

void GetRecord16(CustomDataTag* tag, CustomDataRecord16* result, Int32 index)
{
	Get<16, Lib::OFFSET_GetRecord16>(tag, result, index, "GetRecord16");
}

void SetRecord16(CustomDataTag* tag, const CustomDataRecord16* record, Int32 index)
{
	Set<16, Lib::OFFSET_SetRecord16>(tag, record, index, "SetRecord16");
}

void GetRecord32(CustomDataTag* tag, CustomDataRecord32* result, Int32 index)
{
	Get<32, Lib::OFFSET_GetRecord32>(tag, result, index, "GetRecord32");
}

void SetRecord32(CustomDataTag* tag, const CustomDataRecord32* record, Int32 index)
{
	Set<32, Lib::OFFSET_SetRecord32>(tag, record, index, "SetRecord32");
}

void GetCornerRecord16(CustomDataTag* handle, CustomDataRecord16* result, Int32 polygon, Int32 corner)
{
	Node* tag = TagNode(handle, Lib::OFFSET_GetCornerRecord16, "GetCornerRecord16");
	// A bad handle is reported once here: its index stays -1, so Get does not run and report it
	// again.
	const Int32 index = tag != nullptr ? CornerIndex(tag, polygon, corner, "GetCornerRecord16") : -1;
	if (index >= 0)
		Get<16, Lib::OFFSET_GetCornerRecord16>(handle, result, index, "GetCornerRecord16");
}

void SetCornerRecord16(CustomDataTag* handle, const CustomDataRecord16* record, Int32 polygon, Int32 corner)
{
	Node* tag = TagNode(handle, Lib::OFFSET_SetCornerRecord16, "SetCornerRecord16");
	// As in GetCornerRecord16, Set finds the tag anew and resizes before writing.
	const Int32 index = tag != nullptr ? CornerIndex(tag, polygon, corner, "SetCornerRecord16") : -1;
	if (index >= 0)
		Set<16, Lib::OFFSET_SetCornerRecord16>(handle, record, index, "SetCornerRecord16");
}

// The caller gets a reference of its own on each text.
void GetRecord64(CustomDataTag* handle, CustomDataRecord64* result, Int32 index)
{
	Get<TEXT_RECORD_SIZE, Lib::OFFSET_GetRecord64>(handle, result, index, "GetRecord64");
	// Retaining after the copy gives the caller its own references alongside the tag's.
	if (result != nullptr)
		RetainTexts(result);
}

// The copy's references are the host's: the record takes references of its own and the copy's go.
void SetRecord64(CustomDataTag* handle, CustomDataRecord64* copy, Int32 index)
{
	Node* tag = TagNode(handle, Lib::OFFSET_SetRecord64, "SetRecord64");
	if (tag == nullptr || copy == nullptr)
	{
		if (tag != nullptr)
			Refuse("SetRecord64", "no record");
		return;
	}
	if (unsigned char* record = RecordAt(tag, TEXT_RECORD_SIZE, index, "SetRecord64"))
	{
		// The copy's texts are retained before the old record's are released, so a text in both
		// survives the release.
		RetainTexts(copy);
		ReleaseTexts(record);
		// The record now holds the references just taken.
		std::memcpy(record, static_cast<const void*>(copy), TEXT_RECORD_SIZE);
	}
	// Runs whether or not the record was found, so the caller's references are always given up and
	// its words cleared.
	ReleaseTexts(copy);
}

} // namespace

bool IsTag(const Node* node)
{
	return node != nullptr && scene::KindOf(node) == scene::NodeKind::Tag && scene::TypeOf(node) == TAG_TYPE;
}

bool IsRecordSize(Int recordSize)
{
	// 64 is TEXT_RECORD_SIZE, the only size that carries texts.
	return recordSize == 16 || recordSize == 32 || recordSize == TEXT_RECORD_SIZE;
}

Node* AppendTag(Node* object, Int recordSize, Int32 count)
{
	// Null for any other size, before anything is appended.
	if (!IsRecordSize(recordSize))
		return nullptr;
	return objects::AppendKeptTag(object, TAG_TYPE, recordSize, count,
								  recordSize == TEXT_RECORD_SIZE ? &KEEP_TEXTS : nullptr);
}

bool SetTextAt(unsigned char* record, int field, const std::string& utf8)
{
	// On failure the record is unchanged.
	const ostrid::StringObject* text = MakeString(utf8);
	if (text == nullptr)
		return false;
	const ostrid::StringObject* old = TextWord(record, field);
	// The new text is in place before the old is released, so the word never points at a released
	// string.
	TextWord(record, field) = text;
	if (old != nullptr)
		ReleaseString(old);
	return true;
}

std::vector<TagView> TagsOf(const Node* object)
{
	std::vector<TagView> views;
	for (Node* tag : objects::TagsOf(object))
	{
		if (!IsTag(tag))
			continue;
		TagView view{ModeOf(tag), 0, 0, nullptr};
		// The view points into the tag's records; nothing is copied, so it lasts only until the
		// records next change.
		view.records = static_cast<const unsigned char*>(objects::ElementsOfTag(tag, &view.count, &view.recordSize));
		views.push_back(view);
	}
	return views;
}

const ostrid::StringObject* TextAt(const unsigned char* record, int field)
{
	// Read only; the const_cast lets it share TextWord.
	return TextWord(const_cast<unsigned char*>(record), field);
}

const std::vector<Int>& Calls()
{
	return g_calls;
}

const std::vector<std::string>& Refusals()
{
	return g_refusals;
}

void Reset()
{
	g_calls.clear();
	g_refusals.clear();
}

} // namespace customdata

void RegisterCustomDataEntries()
{
	using namespace customdata;
	// The host libraries go in first, so the entries below have a library to be set in.
	libraries::InstallHostLibraries();
	// Every entry records its call; the ones the host plays are registered over them.
#define STANDIN_RECORDED_ENTRY(Library, Offset, Ident, Ret, Params)                                                    \
	libraries::SetLibraryEntry(                                                                                        \
		::hld::Library::ID, Offset,                                                                                    \
		reinterpret_cast<void*>(                                                                                       \
			&libraries::RecordedEntry<&g_calls, Offset, ::hld::Library::Ident##_Entry::Function>::Answer));
	// Gives every entry of the library a recorded entry that notes its call in g_calls.
	HLD_LIBRARY_ENTRIES_LibCustomDataTag(STANDIN_RECORDED_ENTRY)
#undef STANDIN_RECORDED_ENTRY
		STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, Create, Create);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, Free, Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetRecordSize, GetRecordSize);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetMode, GetMode);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetRecord16, GetRecord16);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, SetRecord16, SetRecord16);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetRecord32, GetRecord32);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, SetRecord32, SetRecord32);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetCornerRecord16, GetCornerRecord16);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, SetCornerRecord16, SetCornerRecord16);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, GetRecord64, GetRecord64);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibCustomDataTag, SetRecord64, SetRecord64);
}

} // namespace standin

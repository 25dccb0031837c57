/*
 * Defines CustomDataTag's members over the custom data tag library, each looking up its entry with
 * Find and calling it with a local result or record to fill. Members returning Result turn a
 * missing entry into an illegal-state error that names the library source and a fixed line. The
 * record getters return a zeroed record, GetMode returns -1, and Free keeps the caller's pointer.
 * SetRecord64 alone adjusts references before handing data over.
 */
#include "hld_customdatatag.h"

#include "ostrid/errors.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Int;
using ostrid::Int32;
using ostrid::Result;

namespace lib = hld::LibCustomDataTag;

namespace
{

// The lines of the library's source at which its Result operations fail when the library or the entry is missing.
constexpr const ostrid::Char* LIBRARY_SOURCE = "lib_customdatatag";
// Each constant is used by one Result member below, only as the line reported in its error.
constexpr Int LINE_ENTRY24 = 40;
constexpr Int LINE_ENTRY32 = 48;
constexpr Int LINE_ENTRY40 = 56;
constexpr Int LINE_ENTRY64 = 80;
constexpr Int LINE_ENTRY200 = 217;
constexpr Int LINE_CREATE = 225;

template <typename T>
Result<T> Missing(Int line)
{
	// The result's value stays default; only its error is set.
	Result<T> result;
	result.error = ostrid::MakeError(ostrid::ERROR_TYPE::ILLEGAL_STATE, LIBRARY_SOURCE, line);
	return result;
}

// Calls `Entry` through `call(entry, &result)`; without the library or the entry, the illegal-state error at `line`.
template <typename Entry, typename T, typename Call>
Result<T> Answered(Int line, Call call)
{
	// Find runs on every call, and a null entry returns before any result is built.
	const auto entry = Entry::Find();
	if (entry == nullptr)
		return Missing<T>(line);
	Result<T> result;
	// The lambda fixes the argument order for its entry, and whatever the entry writes into the
	// result is returned as is.
	call(entry, &result);
	return result;
}

// Fills a zeroed record through `Entry`; without the entry the record stays zeroed.
template <typename Entry, typename Record, typename... A>
Record Filled(CustomDataTag* tag, A... a)
{
	// Value-initialised, so every field the entry leaves alone reads zero.
	Record record{};
	if (const auto entry = Entry::Find())
		entry(tag, &record, a...);
	return record;
}

} // namespace

Result<void> CustomDataTag::Create(BaseObject* object, Int recordSize, CUSTOMDATATAG_MODE mode, CustomDataTag** tag)
{
	// Create passes the object first and the result second, with the mode converted to a plain
	// Int.
	return Answered<lib::Create_Entry, void>(LINE_CREATE, [&](auto entry, Result<void>* result) {
		entry(object, result, recordSize, static_cast<Int>(mode), tag);
	});
}

void CustomDataTag::Free(CustomDataTag*& tag)
{
	if (tag == nullptr)
		return;
	if (const auto release = lib::Free_Entry::Find())
	{
		// The entry gets the address of the caller's own pointer, which is cleared once it
		// returns.
		release(&tag);
		tag = nullptr;
	}
}

Int CustomDataTag::GetMode()
{
	if (const auto entry = lib::GetMode_Entry::Find())
		return entry(this);
	// -1 is the answer when the library or the entry is missing.
	return -1;
}

CustomDataRecord16 CustomDataTag::GetRecord16(Int32 index)
{
	return Filled<lib::GetRecord16_Entry, CustomDataRecord16>(this, index);
}

CustomDataRecord32 CustomDataTag::GetRecord32(Int32 index)
{
	return Filled<lib::GetRecord32_Entry, CustomDataRecord32>(this, index);
}

CustomDataRecord64 CustomDataTag::GetRecord64(Int32 index)
{
	return Filled<lib::GetRecord64_Entry, CustomDataRecord64>(this, index);
}

CustomDataRecord16 CustomDataTag::GetCornerRecord16(Int32 polygon, Int32 corner)
{
	return Filled<lib::GetCornerRecord16_Entry, CustomDataRecord16>(this, polygon, corner);
}

CustomDataRecord32 CustomDataTag::Entry136(Int32 a)
{
	return Filled<lib::Entry136_Entry, CustomDataRecord32>(this, a);
}

void CustomDataTag::SetRecord64(CustomDataRecord64 record, Int32 index)
{
	if (const auto entry = lib::SetRecord64_Entry::Find())
	{
		// The entry owns the references of what it is handed, so the copy is bare words that nothing here releases.
		alignas(CustomDataRecord64) ostrid::UChar copy[sizeof(CustomDataRecord64)];
		// The copy is a bitwise image of the record, so its texts share their objects with the
		// record's.
		std::memcpy(copy, static_cast<const void*>(&record), sizeof(copy));
		// Each non-null text gains one reference, so both the copy and the record hold one; the
		// record's own are dropped below.
		for (const CustomDataRecord64::Field& field : record.fields)
			if (field.text.Object() != nullptr)
				ostrid::AddReference(field.text.Object());
		entry(this, reinterpret_cast<CustomDataRecord64*>(copy), index);
	}
	// This runs whether or not the entry was found, resetting the record's texts from field 3 down
	// to 0.
	for (Int field = 3; field >= 0; --field)
		record.fields[field].text.Reset();
}

Result<void> CustomDataTag::Entry24(void** object)
{
	// Entry24 takes no tag: the result comes first, then the object pointer.
	return Answered<lib::Entry24_Entry, void>(LINE_ENTRY24,
											  [&](auto entry, Result<void>* result) { entry(result, object); });
}

Result<Int> CustomDataTag::Entry32()
{
	return Answered<lib::Entry32_Entry, Int>(LINE_ENTRY32,
											 [&](auto entry, Result<Int>* result) { entry(this, result); });
}

Result<Int> CustomDataTag::Entry40()
{
	return Answered<lib::Entry40_Entry, Int>(LINE_ENTRY40,
											 [&](auto entry, Result<Int>* result) { entry(this, result); });
}

Result<void> CustomDataTag::Entry64(Int value)
{
	return Answered<lib::Entry64_Entry, void>(LINE_ENTRY64,
											  [&](auto entry, Result<void>* result) { entry(this, result, value); });
}

Result<void> CustomDataTag::Entry200(Int first, Int second, void* a, void* b, void* c)
{
	// The tag and the result come first, then the two Ints and the three pointers unchanged.
	return Answered<lib::Entry200_Entry, void>(
		LINE_ENTRY200, [&](auto entry, Result<void>* result) { entry(this, result, first, second, a, b, c); });
}

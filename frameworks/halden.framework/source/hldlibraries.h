// Host libraries: function tables the host installs in its registry under an id, each behind a header of version and
// size. Every wrapper finds its library through CheckLib, with one cache per library, and calls its entry only when
// the table holds the whole entry and the entry is set; otherwise it answers the neutral value of its result type. An
// entry of a sub-table is called only when the library holds the sub-table's pointer, the pointer is set and the
// entry is set.
#pragma once

#include "hldos.h"

#include <atomic>
#include <cstring>

class BaseBitmap;
class CloneData;
class Description;
struct DescLevel;
struct IconRecord;
class ObjectLinkList;
class PatternMatcher;
template <typename T>
struct CloneArrayView;
struct HandleInfo;
struct CloneWeights;
class FalloffSampler;
struct FalloffDataRecord;
class SelectionConverter;
struct BrowserNode;
class BrowserUrl;
class SDKBrowserContentNodeInfo;
class CustomDataTag;
struct CustomDataRecord16;
struct CustomDataRecord32;
struct CustomDataRecord64;
class NgonTranslation;

namespace hld
{

// The header at the start of every library table; entries follow from byte 8.
struct HLDLibrary
{
	Int32 version;
	Int32 size; // of the whole table in bytes, header included
};
static_assert(sizeof(HLDLibrary) == 8);

// The description library's id records: storage the framework reserves and only the library reads, and the most
// levels an id holds.
inline constexpr Int DESCID_RECORD_SIZE = 16;
inline constexpr Int32 DESCID_MAX_DEPTH = 8;

// The table of library `id` when it holds the whole entry at byte `offset` (offset + 8 bytes within its size), else
// null. The table found is kept in `cache` (when given) for the life of the library; the size is tested on every
// call.
HLDLibrary* CheckLib(Int32 id, Int offset, std::atomic<HLDLibrary*>* cache);

// Calls the entry an entry type finds, or answers the neutral value when it finds none.
template <typename Entry, typename R, typename... P>
struct NeutralCall
{
	static R Call(P... p)
	{
		const auto function = Entry::Find();
		if (function == nullptr)
			return R();
		return function(p...);
	}
};

template <Int32 LibraryId, std::atomic<HLDLibrary*>* Cache, Int Offset, typename Sig>
struct LibraryEntry;

template <Int32 LibraryId, std::atomic<HLDLibrary*>* Cache, Int Offset, typename R, typename... P>
struct LibraryEntry<LibraryId, Cache, Offset, R(P...)>
	: NeutralCall<LibraryEntry<LibraryId, Cache, Offset, R(P...)>, R, P...>
{
	using Function = R (*)(P...);

	// Null when the library is missing, too short for this entry, or has no function there.
	static Function Find()
	{
		HLDLibrary* library = CheckLib(LibraryId, Offset, Cache);
		if (library == nullptr)
			return nullptr;
		Function function;
		std::memcpy(&function, reinterpret_cast<const UChar*>(library) + Offset, sizeof(function));
		return function;
	}
};

// An entry of a sub-table: the library's table holds a pointer to the sub-table at PointerOffset, and the entry sits at
// byte Offset of the sub-table. A sub-table states no size, so only the pointer and the entry are tested for null.
template <Int32 LibraryId, std::atomic<HLDLibrary*>* Cache, Int PointerOffset, Int Offset, typename Sig>
struct LibrarySubEntry;

template <Int32 LibraryId, std::atomic<HLDLibrary*>* Cache, Int PointerOffset, Int Offset, typename R, typename... P>
struct LibrarySubEntry<LibraryId, Cache, PointerOffset, Offset, R(P...)>
	: NeutralCall<LibrarySubEntry<LibraryId, Cache, PointerOffset, Offset, R(P...)>, R, P...>
{
	using Function = R (*)(P...);

	// Null when the library is missing, too short for the pointer, has no sub-table there, or the sub-table has no
	// function at the entry.
	static Function Find()
	{
		HLDLibrary* library = CheckLib(LibraryId, PointerOffset, Cache);
		if (library == nullptr)
			return nullptr;
		const UChar* subTable;
		std::memcpy(&subTable, reinterpret_cast<const UChar*>(library) + PointerOffset, sizeof(subTable));
		if (subTable == nullptr)
			return nullptr;
		Function function;
		std::memcpy(&function, subTable + Offset, sizeof(function));
		return function;
	}
};

} // namespace hld

#include "hldlibraries.def"

namespace hld
{

#define HLD_LIBRARY_ENTRY_WRAPPER(Library, Offset, Ident, Ret, Params)                                               \
	using Ident##_Entry = LibraryEntry<ID, &cache, Offset, Ret Params>;                                              \
	inline constexpr Int OFFSET_##Ident = Offset;                                                                    \
	template <typename... A>                                                                                         \
	inline Ret Ident(A&&... a)                                                                                       \
	{                                                                                                                \
		return Ident##_Entry::Call(std::forward<A>(a)...);                                                           \
	}

#define HLD_DECLARE_LIBRARY(Name, Id, Highest)                                                                       \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr Int32 ID = Id;                                                                                  \
	inline constexpr Int HIGHEST_OFFSET = Highest;                                                                   \
	inline std::atomic<HLDLibrary*> cache{nullptr};                                                                  \
	HLD_LIBRARY_ENTRIES_##Name(HLD_LIBRARY_ENTRY_WRAPPER)                                                            \
	}
HLD_LIBRARIES(HLD_DECLARE_LIBRARY)
#undef HLD_DECLARE_LIBRARY
#undef HLD_LIBRARY_ENTRY_WRAPPER

// The sub-tables of a library: hld::<Name>::<Sub>::Ident wrappers beside the library's own.
#define HLD_LIBRARY_SUBENTRY_WRAPPER(Library, Sub, Offset, Ident, Ret, Params)                                       \
	using Ident##_Entry = LibrarySubEntry<ID, &cache, POINTER_OFFSET, Offset, Ret Params>;                           \
	inline constexpr Int OFFSET_##Ident = Offset;                                                                    \
	template <typename... A>                                                                                         \
	inline Ret Ident(A&&... a)                                                                                       \
	{                                                                                                                \
		return Ident##_Entry::Call(std::forward<A>(a)...);                                                           \
	}

#define HLD_DECLARE_LIBRARY_SUBTABLE(Library, Sub, PointerOffset, Highest)                                          \
	namespace Sub                                                                                                    \
	{                                                                                                                \
	inline constexpr Int POINTER_OFFSET = PointerOffset;                                                             \
	inline constexpr Int HIGHEST_OFFSET = Highest;                                                                   \
	HLD_LIBRARY_SUBENTRIES_##Library##_##Sub(HLD_LIBRARY_SUBENTRY_WRAPPER)                                           \
	}
#define HLD_DECLARE_LIBRARY_SUBTABLES(Name)                                                                         \
	namespace Name                                                                                                   \
	{                                                                                                                \
	HLD_LIBRARY_SUBTABLES_##Name(HLD_DECLARE_LIBRARY_SUBTABLE)                                                      \
	}
HLD_SUBTABLE_LIBRARIES(HLD_DECLARE_LIBRARY_SUBTABLES)
#undef HLD_DECLARE_LIBRARY_SUBTABLES
#undef HLD_DECLARE_LIBRARY_SUBTABLE
#undef HLD_LIBRARY_SUBENTRY_WRAPPER

} // namespace hld

/*
 * Builds the host's library tables from the shared library rows and keeps them for the life of the
 * process. Each library gets a vector of pointer-sized words, word k holding the entry at byte
 * offset 8k, with the start of word 0 overwritten by a header stating the version and the table's
 * size in bytes. A sub-table is a separate vector whose data pointer sits in one word of its
 * library's table. InstallHostLibraries builds all of them once and puts each table's address into
 * the registry, after which areas write their entries in; the remaining functions let tests change
 * a stated size, hide a sub-table or swap the registry's table.
 */
#include "libraries.h"

#include "dispatch.h"
#include "hld_ids.h"
#include "memory.h"
#include "registry.h"
#include "tables.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>

namespace standin::libraries
{

using ostrid::Bool;
using ostrid::Int;

namespace
{

// ---- the tables ----

enum LibraryIndex : int
{
// Each row becomes LIBRARY_<Name>, numbered in row order, so the value is also the row's position
// in LIBRARIES below; LibraryTrapName indexes LIBRARIES with it and EntryNames keys by it.
#define STANDIN_LIBRARY_INDEX(Name, Id, Highest) LIBRARY_##Name,
	HLD_LIBRARIES(STANDIN_LIBRARY_INDEX)
#undef STANDIN_LIBRARY_INDEX
};

struct LibrarySpec
{
	const char* name;
	Int32 id;
	// The byte offset of the library's last entry; its table has highest / 8 + 1 words.
	Int highest;
};

const LibrarySpec LIBRARIES[] = {
#define STANDIN_LIBRARY_SPEC(Name, Id, Highest) {#Name, Id, Highest},
	HLD_LIBRARIES(STANDIN_LIBRARY_SPEC)
#undef STANDIN_LIBRARY_SPEC
};

// The version every host library states in its header.
constexpr Int32 HOST_LIBRARY_VERSION = 1;

// Built once, on first use, from every library's entry rows; an offset no row names has no key
// here.
const std::map<std::pair<int, Int>, std::string>& EntryNames()
{
	static const std::map<std::pair<int, Int>, std::string> names = [] {
		std::map<std::pair<int, Int>, std::string> n;
#define STANDIN_LIBRARY_ENTRY_NAME(Library, Offset, Ident, Ret, Params) n[{LIBRARY_##Library, Offset}] = #Ident;
#define STANDIN_LIBRARY_NAMES(Name, Id, Highest) HLD_LIBRARY_ENTRIES_##Name(STANDIN_LIBRARY_ENTRY_NAME)
		HLD_LIBRARIES(STANDIN_LIBRARY_NAMES)
#undef STANDIN_LIBRARY_NAMES
#undef STANDIN_LIBRARY_ENTRY_NAME
		return n;
	}();
	return names;
}

// An offset without a named entry still gets its library's name, so a call through any word of a
// table can be reported.
TrapName LibraryTrapName(int library, Int offset)
{
	auto found = EntryNames().find({library, offset});
	return {LIBRARIES[library].name,
			found != EntryNames().end() ? found->second : std::string("no wrapper of the system names it")};
}

struct HostLibrary
{
	Int32 id;
	// Its data pointer is the library's address in the registry, so the vector is sized once in
	// BuildTables and afterwards only written through at(), which never moves it.
	std::vector<void*> words;
	// The sub-tables by the offset of their pointer in `words`; each word of a sub-table is one entry.
	std::map<Int, std::vector<void*>> subTables;
};

std::mutex g_mutex;

std::map<Int32, HostLibrary>& Tables()
{
	// Allocated and never deleted, so the tables outlive static destructors; map nodes do not move
	// as libraries are added, so each table's address stays put.
	static auto* tables = new std::map<Int32, HostLibrary>;
	return *tables;
}

void SetHeader(HostLibrary& library, Int32 size)
{
	hld::HLDLibrary header{HOST_LIBRARY_VERSION, size};
	std::memcpy(library.words.data(), &header, sizeof(header));
}

// For a library whose highest offset is 40: 6 words, so 48 bytes with 8-byte pointers.
Int32 FullSize(const HostLibrary& library)
{
	return static_cast<Int32>(library.words.size() * sizeof(void*));
}

// Main tables come first, because the sub-table pass looks its library up with at();
// SetLibraryEntry and SetLibrarySubEntry likewise throw for any table not built here yet.
void BuildTables()
{
#define STANDIN_LIBRARY_TABLE(Name, Id, Highest)                                                                     \
	{                                                                                                                \
		HostLibrary& library = Tables()[Id];                                                                         \
		library.id = Id;                                                                                             \
		/* word k is the entry at offset 8k; word 0, the header, is written over below */                          \
		library.words = EntryTraps<&LibraryTrapName, LIBRARY_##Name, 8>(std::make_index_sequence<(Highest) / 8 + 1>()); \
		SetHeader(library, FullSize(library));                                                                       \
	}
	HLD_LIBRARIES(STANDIN_LIBRARY_TABLE)
#undef STANDIN_LIBRARY_TABLE

	// Sub-tables: every entry a row names answers neutrally until the host registers its own; the table's word at the
	// pointer offset points at the sub-table.
#define STANDIN_NEUTRAL_SUBENTRY(Library, Sub, Offset, Ident, Ret, Params)                                           \
	sub[static_cast<size_t>((Offset) / 8)] = reinterpret_cast<void*>(                                                 \
		&NeutralEntry<::hld::Library::Sub::Ident##_Entry::Function>::Answer);
#define STANDIN_SUBTABLE(Library, Sub, PointerOffset, Highest)                                                       \
	{                                                                                                                \
		HostLibrary& library = Tables().at(::hld::Library::ID);                                                      \
		std::vector<void*>& sub = library.subTables[PointerOffset];                                                  \
		sub.assign((Highest) / 8 + 1, nullptr);                                                                      \
		HLD_LIBRARY_SUBENTRIES_##Library##_##Sub(STANDIN_NEUTRAL_SUBENTRY)                                           \
		library.words.at((PointerOffset) / 8) = sub.data();                                                          \
	}
#define STANDIN_SUBTABLES(Name) HLD_LIBRARY_SUBTABLES_##Name(STANDIN_SUBTABLE)
	HLD_SUBTABLE_LIBRARIES(STANDIN_SUBTABLES)
#undef STANDIN_SUBTABLES
#undef STANDIN_SUBTABLE
#undef STANDIN_NEUTRAL_SUBENTRY
}

} // namespace

// Offset 24 lands in word 3; an unknown id or an offset past the table throws std::out_of_range
// rather than writing outside it.
void SetLibraryEntry(Int32 id, Int offset, void* function)
{
	Tables().at(id).words.at(static_cast<size_t>(offset / 8)) = function;
}

void SetLibrarySubEntry(Int32 id, Int pointerOffset, Int offset, void* function)
{
	Tables().at(id).subTables.at(pointerOffset).at(static_cast<size_t>(offset / 8)) = function;
}

void WithholdSubTable(Int32 id, Int pointerOffset, bool withheld)
{
	std::lock_guard lock(g_mutex);
	HostLibrary& library = Tables().at(id);
	std::vector<void*>& sub = library.subTables.at(pointerOffset);
	// Only the parent's word changes; the sub-table and its entries stay, so ending the
	// withholding puts the same pointer back.
	library.words.at(static_cast<size_t>(pointerOffset / 8)) = withheld ? nullptr : sub.data();
}

namespace
{

void* TableAddress(HostLibrary& library)
{
	return library.words.data();
}

} // namespace

void InstallHostLibraries()
{
	// The static's initialiser runs once even when threads call here together; the lock keeps
	// HostTableOf and the size functions from seeing half-built tables.
	static const bool installed = [] {
		std::lock_guard lock(g_mutex);
		BuildTables();
		for (auto& [id, library] : Tables())
			registry::AddEntry(id, REGISTRYTYPE_LIBRARY, TableAddress(library));
		return true;
	}();
	(void)installed;
}

hld::HLDLibrary* HostTableOf(Int32 id)
{
	std::lock_guard lock(g_mutex);
	auto found = Tables().find(id);
	// The address is that of word 0, so the header read through it is the one SetHeader last
	// wrote.
	return found != Tables().end() ? static_cast<hld::HLDLibrary*>(TableAddress(found->second)) : nullptr;
}

void SetStatedSize(Int32 id, Int32 size)
{
	std::lock_guard lock(g_mutex);
	SetHeader(Tables().at(id), size);
}

void RestoreSize(Int32 id)
{
	std::lock_guard lock(g_mutex);
	HostLibrary& library = Tables().at(id);
	SetHeader(library, FullSize(library));
}

// The old entry goes first, so the new one takes its place under the same id and type.
void Substitute(Int32 id, void* table)
{
	registry::RemoveEntry(id, REGISTRYTYPE_LIBRARY);
	registry::AddEntry(id, REGISTRYTYPE_LIBRARY, table);
}

void Reinstall(Int32 id)
{
	Substitute(id, HostTableOf(id));
}

} // namespace standin::libraries

namespace standin
{

// Calls after the first change nothing.
void RegisterLibraries()
{
	libraries::InstallHostLibraries();
}

} // namespace standin

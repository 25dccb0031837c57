// The host's libraries: function tables built from the shared library rows, each entry the stand-in's implementation
// or a trap that names the library, the offset and the entry, installed in the host registry under their ids. Each
// area puts its own entries there (STANDIN_IMPLEMENT_LIBRARY_ENTRY) after InstallHostLibraries has built the tables.
#pragma once

#include "dispatch.h"
#include "hldlibraries.h"
#include "memory.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace standin::libraries
{

// An entry of a host library whose role the host does not play: it appends its byte offset to `*Calls` and answers
// the neutral value.
template <std::vector<ostrid::Int>* Calls, ostrid::Int Offset, typename Function>
struct RecordedEntry;

template <std::vector<ostrid::Int>* Calls, ostrid::Int Offset, typename R, typename... P>
struct RecordedEntry<Calls, Offset, R (*)(P...)>
{
	static R Answer(P...)
	{
		Calls->push_back(Offset);
		return R();
	}
};

using ostrid::Int32;

// Builds the host's libraries' tables and puts them into the registry; done once, by the first area that puts its
// entries there.
void InstallHostLibraries();
// The host's own table of a library, or null for one the host does not offer.
hld::HLDLibrary* HostTableOf(Int32 id);

// Puts an implementation at an entry of the host's table of a library (see STANDIN_IMPLEMENT_LIBRARY_ENTRY).
void SetLibraryEntry(Int32 id, ostrid::Int offset, void* function);
// Puts an implementation at byte `offset` of the sub-table whose pointer sits at `pointerOffset` of a library's table
// (see STANDIN_IMPLEMENT_LIBRARY_SUBENTRY). Every entry of a sub-table answers neutrally until one is put there.
void SetLibrarySubEntry(Int32 id, ostrid::Int pointerOffset, ostrid::Int offset, void* function);
// Tests and scenes: while withheld, the library's table holds a null pointer for that sub-table.
void WithholdSubTable(Int32 id, ostrid::Int pointerOffset, bool withheld);

// Tests: the host's table of `id` states `size` as its size; RestoreSize puts the true size back.
void SetStatedSize(Int32 id, Int32 size);
void RestoreSize(Int32 id);
// Tests: the registry answers `table` for `id` instead of the host's own; Reinstall brings the host's back.
void Substitute(Int32 id, void* table);
void Reinstall(Int32 id);

} // namespace standin::libraries

namespace standin::libraries
{
// The host object behind a handle a library handed out, when the handle is a live one: a block of the host heap whose
// first word is `live`. Null for a null handle; a stray handle is also reported as a trap of the library's entry.
template <typename T>
T* LiveObject(const void* handle, ostrid::UInt32 live, const char* library, ostrid::Int offset, const char* function)
{
	if (handle == nullptr)
		return nullptr;
	ostrid::UInt32 word = 0;
	if (!memory::Owns(handle) || (std::memcpy(&word, handle, sizeof(word)), word != live))
	{
		ReportTrap(library, offset, std::string(function) + " on a handle that is no live object of the library");
		return nullptr;
	}
	return static_cast<T*>(const_cast<void*>(handle));
}

// An entry that answers 0, false, null or nothing and changes nothing.
template <typename Function>
struct NeutralEntry;
template <typename R, typename... P>
struct NeutralEntry<R (*)(P...)>
{
	static R Answer(P...) { return R(); }
};
} // namespace standin::libraries

// Registers `Impl` as the host's entry Ident of a host library; its type must be exactly the row's signature.
#define STANDIN_IMPLEMENT_LIBRARY_ENTRY(Library, Ident, Impl)                                                        \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(&Impl), ::hld::Library::Ident##_Entry::Function>,                      \
					  "signature of " #Library "::" #Ident);                                                         \
		::standin::libraries::SetLibraryEntry(::hld::Library::ID, ::hld::Library::OFFSET_##Ident,                   \
											  reinterpret_cast<void*>(&Impl));                                       \
	} while (false)

// Registers a neutral answer (NeutralEntry) at every entry of a host library; the entries the host plays are then
// registered over them.
#define STANDIN_NEUTRAL_LIBRARY_ENTRY(Library, Offset, Ident, Ret, Params)                                             \
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(                                                                                   \
		Library, Ident, ::standin::libraries::NeutralEntry<::hld::Library::Ident##_Entry::Function>::Answer);
#define STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(Library) HLD_LIBRARY_ENTRIES_##Library(STANDIN_NEUTRAL_LIBRARY_ENTRY)

// Registers `Impl` as the host's entry Ident of sub-table Sub of a host library; its type must be exactly the row's
// signature.
#define STANDIN_IMPLEMENT_LIBRARY_SUBENTRY(Library, Sub, Ident, Impl)                                                \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(&Impl), ::hld::Library::Sub::Ident##_Entry::Function>,                \
					  "signature of " #Library "::" #Sub "::" #Ident);                                               \
		::standin::libraries::SetLibrarySubEntry(::hld::Library::ID, ::hld::Library::Sub::POINTER_OFFSET,           \
												 ::hld::Library::Sub::OFFSET_##Ident, reinterpret_cast<void*>(&Impl)); \
	} while (false)

// The host's libraries: function tables built from the shared library rows, each entry the stand-in's implementation
// or a trap that names the library, the offset and the entry, installed in the host registry under their ids.
//
// The description library keeps description ids as a 16-byte record: a pointer to a block of levels on the host heap
// (null for an id without levels), then the number of levels. An id holds at most DESCID_MAX_DEPTH levels; a level
// pushed beyond that is dropped.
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

struct Level
{
	Int32 id;
	Int32 dtype;
	Int32 creator;
};
static_assert(sizeof(Level) == 12);

// Puts the host's libraries into the registry; done once, when the host's tables are first built.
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

// The levels of a description id.
std::vector<Level> LevelsOf(const DescID* id);
// A description's elements, by the first-level id of each, in the order they were set.
std::vector<Int32> ElementIdsOf(const Description* description);
// Tests: copies the settings of a description's element of first-level id `id` into `settings` and puts the
// first-level id of its group in `group`; false when the description has no such element.
bool CopyElement(const Description* description, Int32 id, BaseContainer* settings, Int32* group);
// A new empty description, as the host hands a node to fill in; null when memory is short. FreeDescription frees it
// (null does nothing).
Description* NewDescription();
void FreeDescription(Description* description);
// Adds (or replaces) a description's element of first-level id `id` and data type `dtype`, with no settings and no
// group, as a host library adds its own parameters to an object's description; false when memory is short.
bool AddElement(Description* description, Int32 id, Int32 dtype);
// Registered description resources by plug-in id.
std::string RegisteredDescription(Int32 pluginId);
// The container value type that the description resource registered for `nodeType` declares for parameter `id`
// (resources::ReadDescriptionKinds); VALUE_NONE when it declares none. A resource file that cannot be read declares
// nothing and is reported as unreadable.
Int32 DeclaredType(Int32 nodeType, Int32 id);
// Tests: the one element a description asks for (empty: every element).
void SetSingleDescID(Description* description, const std::vector<Level>& levels);

// A description id the host makes itself to hand to a plug-in, in the library's record; its levels go with it.
class HostDescID
{
public:
	// Null() is true when memory was short.
	explicit HostDescID(const std::vector<Level>& levels);
	~HostDescID();
	HostDescID(const HostDescID&) = delete;
	HostDescID& operator=(const HostDescID&) = delete;

	const DescID* Get() const { return reinterpret_cast<const DescID*>(_record); }
	bool Null() const { return _null; }

private:
	alignas(8) unsigned char _record[hld::DESCID_RECORD_SIZE] = {};
	bool _null = false;
};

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

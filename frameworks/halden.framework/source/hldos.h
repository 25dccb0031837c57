// The host table HLDOS and the one pattern every wrapper over it follows: read t_HLDOS, read the sub-table pointer at
// its offset, read the function pointer at 8 x entry, call it with the arguments passed on unchanged.
#pragma once

#include "hld_generations.h"
#include "ostrid/apibase.h"
#include "ostrid/records.h"
#include "ostrid/string.h"

#include <utility>

// Host-bridge classes keep the host's names in the global namespace.
class BaseBitmap;
class FrameLoader;
class BaseDraw;
class BaseDrawHelp;
class BaseView;
class BaseObject;
class GeResource;
struct Matrix64;
class Filename;
class BaseFile;
class BrowseFiles;
class BrowseFilesSecond;
struct HostCallable;
class BaseThread;
class Registry;
class HostPlugin;
class BaseContainer;
class GeData;
struct ModelingCommandData;
struct Vector64;
struct Vector32;
class BaseLink;
class HLDAtom;
class HLDAtomGoal;
class GeListNode;
class BaseList2D;
class BaseDocument;
class CallbackObject;
class HierarchyHelp;
class PriorityList;
class AtomArray;
class AliasTrans;
class HyperFile;
class BaseTime;
class CustomDataType;
class NodeData;
class DescID;
class BaseTag;
class SplineObject;
class SplineLengthData;
class BaseSelect;
struct UVWStruct;
struct CPolygon;
struct NeighborData;
struct PolyInfo;

namespace hld
{

using namespace ostrid;

// Entry n of a sub-table is the function pointer at byte 8 x n.
using SubTable = void* const*;

// How the host calls back into a callback object (documents, entry 32).
using CallbackTrampoline = Int (*)(CallbackObject*, Int, Int, Int);

// How the host reports to a dialog (dialogs, entry 0): the window, the user area concerned or null, the message.
using DialogMessageCallback = Int32 (*)(void*, void*, const BaseContainer*);

struct HLDOS
{
	Int32 version;                         // 0x00: the host's API version
	UInt32 versionPadding;                 // 0x04
	SubTable GeneralFunctions;             // 0x08
	SubTable RenderFunctions;              // 0x10
	SubTable HyperFileFunctions;           // 0x18
	SubTable BaseContainerFunctions;       // 0x20
	SubTable StringFunctions;              // 0x28
	SubTable BaseBitmapFunctions;          // 0x30
	SubTable BitmapCompanionFunctions;     // 0x38
	SubTable ChannelFunctions;             // 0x40
	SubTable FilenameFunctions;            // 0x48
	SubTable BaseFileFunctions;            // 0x50
	SubTable BrowseFilesFunctions;         // 0x58
	SubTable DialogFunctions;              // 0x60
	SubTable UserAreaFunctions;            // 0x68
	SubTable UncalledClassFunctions;       // 0x70
	SubTable GeResourceFunctions;          // 0x78
	SubTable BaseList2DFunctions;          // 0x80
	SubTable BaseTagFunctions;             // 0x88
	SubTable BaseObjectFunctions;          // 0x90
	SubTable BaseDocumentFunctions;        // 0x98
	SubTable ThreadFunctions;              // 0xa0
	SubTable unusedA8;                     // 0xa8
	SubTable TagFamilyFunctions;           // 0xb0
	SubTable BaseSelectFunctions;          // 0xb8
	SubTable unusedC0;                     // 0xc0
	SubTable BaseDrawFunctions;            // 0xc8
	SubTable BaseViewFunctions;            // 0xd0
	SubTable NeighborFunctions;            // 0xd8
	SubTable unusedE0;                     // 0xe0
	SubTable unusedE8;                     // 0xe8
	SubTable BitmapExtraFunctions;         // 0xf0
	SubTable BaseLinkFunctions;            // 0xf8
	SubTable unused100;                    // 0x100
	SubTable GeDataFunctions;              // 0x108
	SubTable GeListNodeFunctions;          // 0x110
};
static_assert(sizeof(HLDOS) == 0x118);
static_assert(offsetof(HLDOS, version) == 0);

} // namespace hld

#include "hldos.def"

namespace hld
{

#define HLD_CHECK_OFFSET(Name, Offset, Highest) static_assert(offsetof(HLDOS, Name) == Offset, #Name);
HLD_SUBTABLES(HLD_CHECK_OFFSET)
#undef HLD_CHECK_OFFSET

// The host-bridge framework's module record.
extern ostrid::ModuleDefinition g_module;

// The host table; null until the first initialisation message. Written by InitOS only.
extern HLDOS* t_HLDOS;

template <SubTable HLDOS::*Table, Int Entry, typename Sig>
struct HostEntry;

template <SubTable HLDOS::*Table, Int Entry, typename R, typename... P>
struct HostEntry<Table, Entry, R(P...)>
{
	using Function = R (*)(P...);

	static R Call(P... p) { return reinterpret_cast<Function>((t_HLDOS->*Table)[Entry])(p...); }
};

#define HLD_ENTRY_WRAPPER(Table, EntryIndex, Ident, Ret, Params)                                                     \
	using Ident##_Entry = HostEntry<&HLDOS::Table, EntryIndex, Ret Params>;                                          \
	inline constexpr Int ENTRY_##Ident = EntryIndex;                                                                 \
	template <typename... A>                                                                                         \
	inline Ret Ident(A&&... a)                                                                                       \
	{                                                                                                                \
		return Ident##_Entry::Call(std::forward<A>(a)...);                                                           \
	}

// 23000's rows as this build calls them: each at the place this build's generation holds it.
#define HLD_BUILD_ENTRY_WRAPPER(Table, EntryIndex, Ident, Ret, Params)                                               \
	HLD_ENTRY_WRAPPER(Table,                                                                                         \
					  ::hld::generations::MovedEntry(HLD_API_VERSION, offsetof(::hld::HLDOS, Table), EntryIndex),    \
					  Ident, Ret, Params)

#define HLD_DECLARE_SUBTABLE(Name, Offset, Highest)                                                                  \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr Int OFFSET = Offset;                                                                            \
	inline constexpr Int HIGHEST_ENTRY = Highest;                                                                    \
	HLD_ENTRIES_##Name(HLD_BUILD_ENTRY_WRAPPER)                                                                      \
	}
HLD_SUBTABLES(HLD_DECLARE_SUBTABLE)

// The free-and-clear of a host class whose free entry takes the object: nothing for null, else the entry, and the
// caller's pointer is cleared.
template <auto Free, typename T>
void FreeAndClear(T*& object)
{
	if (object == nullptr)
		return;
	Free(object);
	object = nullptr;
}

// A free operation whose entry takes the address of the caller's handle and clears it: nothing for a null handle.
template <void (*Free)(void**)>
void FreeThroughAddress(void*& handle)
{
	if (handle != nullptr)
		Free(&handle);
}

// A data entry is read as the address of the host's datum, never called.
#define HLD_DATA_ENTRY_READER(Table, EntryIndex, Ident, Type)                                                       \
	namespace Table                                                                                                  \
	{                                                                                                                \
	inline constexpr Int ENTRY_##Ident = EntryIndex;                                                                 \
	inline Type& Ident()                                                                                             \
	{                                                                                                                \
		return *static_cast<Type*>((t_HLDOS->Table)[EntryIndex]);                                                    \
	}                                                                                                                \
	}
HLD_DATA_ENTRIES(HLD_DATA_ENTRY_READER)

} // namespace hld

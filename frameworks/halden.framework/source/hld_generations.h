// The host generations a library can be built for, and what differs between them, as data: the core, the host
// bridge and the stand-in host ask this header instead of testing the API version themselves. Each generation is
// named by its floor, the lowest host API version it accepts; a host version belongs to the highest floor at or below
// it. Each generation's entry table is in hldos_generations.h.
#pragma once

#include "ostrid/apibase.h"

#include <array>
#include <cstdint>

namespace hld::generations
{

using ostrid::Int;
using ostrid::Int32;
using ostrid::UInt32;
using ostrid::UInt64;

// What a library carries besides the host bridge: the core framework with its module records, or nothing (the
// bridge-only builds allocate through the host table's classic allocation).
enum class Runtime
{
	FRAMEWORK,
	BRIDGE_ONLY
};

// Where console reports go: the framework console, or the host's debug output, written piece by piece with the
// location after the text.
enum class Console
{
	FRAMEWORK,
	DEBUG_OUT
};

// The exported record that heads the module chain. A generation without module records has no such export (null
// name); the host then binds nothing.
struct ChainExport
{
	const char* name;
	UInt64 firstWord;	   // the framework ABI word the host checks
	Int initializerOffset; // where the host writes the initializer
};

// The node part every registration record starts with (320 bytes; info at 0x00, destructor callback at 0x08 and
// disk level at 0x40 in every generation). The sixteen method entries follow the first one 8 bytes apart, in the
// order Init, Free, Read, Write, CopyTo, Message, GetDocument, GetBubbleHelp, GetDDescription, GetDParameter,
// SetDParameter, GetDEnabling, IsInstanceOf, GetBranchInfo, TranslateDescID, IsDocumentRelated.
struct NodePartLayout
{
	Int fillArgument;	  // a pointer argument of FillNodePlugin, null at every call; -1 where there is none
	Int registerArgument; // the last argument of RegisterNodePlugin
	Int icon;
	Int allocator;
	Int firstMethod;
};

// OBJECTPLUGIN (576 bytes): the entries from GetVirtualObjects on (GetVirtualObjects, ModifyObject, CheckDirty,
// GetContour, ModifyParticles, AddToExecution, Execute, GetModelingAxis, MoveHandle, DrawShadow) 8 bytes apart; the
// entries before it stay at 0x140 to 0x158. A generation that moves them leaves a word zero ahead of them.
struct ObjectRecordLayout
{
	Int zeroWord; // -1 where there is none
	Int getVirtualObjects;
};

// SCENEHOOKPLUGIN (576 bytes): InitDisplayControl, FreeDisplayControl and DisplayControl 8 bytes apart; the
// priority and the entries before them stay at 0x140 to 0x180.
struct SceneHookRecordLayout
{
	Int zeroWord; // -1 where there is none
	Int initDisplayControl;
};

// The virtual slots of the NodeData methods whose order differs between generations; every other slot keeps its
// place (slot 0 is the deleting destructor).
struct NodeSlotOrder
{
	Int copyTo;
	Int message;
	Int setDParameter;
	Int getDEnabling;
};

// What the core framework does differently in a generation that carries it, where it shows outside: the flag the
// module constructor adds besides CONSTRUCTED, and the lines of "object" at which the missing-initializer assertion
// and the three-line report of a call through an unresolvable interface are printed (the texts are the same in every
// generation, but the assertion names the generation's chain export).
struct CoreFacts
{
	UInt32 moduleDefinitionFlag;
	Int32 initializerAssertionLine;
	Int32 unresolvedReportLine; // the first of three consecutive lines
};

struct Generation
{
	Int32 floor;
	Runtime runtime;
	ChainExport chainExport;
	UInt32 frameworkModuleFlags;	 // flags of the framework modules' records; 0 without module records
	UInt32 refusedConstructionFlags; // a record constructor given any of these traps; 0 without module records
	Int registrationEntry;			 // general entry of GeRegisterPlugin; the floor goes in front of its arguments
	NodePartLayout nodePart;
	ObjectRecordLayout objectRecord;
	SceneHookRecordLayout sceneHookRecord;
	NodeSlotOrder slotOrder;
	Console console;
	bool freesHelpDelegatesOnEnd; // hld_main's last end message frees them, after PluginEnd
	bool viewColorTakesBool;	  // the viewport colour entry's second argument
	Int32 handleColour;			  // the view colour id of the handles the default Draw does not highlight
	Int pathRecordBytes;		  // the block hld_main allocates for the plug-in path
	CoreFacts core;				  // all zero without the core framework
};

inline constexpr ChainExport NO_CHAIN{nullptr, 0, -1};

inline constexpr NodePartLayout SHORT_NODE_PART{-1, 0x50, 0x58, 0x60, 0x68};
inline constexpr NodePartLayout LONG_NODE_PART{0x50, 0x58, 0x60, 0x68, 0x70};

inline constexpr ObjectRecordLayout OBJECT_RECORD{-1, 0x160};
inline constexpr ObjectRecordLayout SHIFTED_OBJECT_RECORD{0x160, 0x168};

inline constexpr SceneHookRecordLayout SCENEHOOK_RECORD{-1, 0x188};
inline constexpr SceneHookRecordLayout SHIFTED_SCENEHOOK_RECORD{0x188, 0x190};

inline constexpr NodeSlotOrder SLOT_ORDER{5, 6, 13, 14};
inline constexpr NodeSlotOrder MESSAGE_FIRST_SLOT_ORDER{6, 5, 14, 13};

// The framework modules carry FRAMEWORK | PUBLIC, and constructors refuse the run-time states the host sets; in the
// 20004 generation FRAMEWORK alone, and PUBLIC is refused as well.
inline constexpr UInt32 FRAMEWORK_MODULE_FLAGS = 0x8001000;
inline constexpr UInt32 REFUSED_FLAGS = 0x98005e;
inline constexpr UInt32 FRAMEWORK_MODULE_FLAGS_20004 = 0x1000;
inline constexpr UInt32 REFUSED_FLAGS_20004 = 0x898005e;

// The module constructor adds DEFINITION (0x200) from 21000 on; in 20004 a module record is CONSTRUCTED alone.
inline constexpr CoreFacts CORE_23000{0x200, 148, 356};
inline constexpr CoreFacts CORE_22000{0x200, 141, 349};
inline constexpr CoreFacts CORE_21000{0x200, 139, 347};
inline constexpr CoreFacts CORE_20004{0, 259, 460};
inline constexpr CoreFacts NO_CORE{0, 0, 0};

// The framework generations allocate the plug-in path's 8-byte Filename from the host's system allocator; the
// bridge-only ones allocate a 48-byte path record through the classic allocation. 48 bytes is the 15000 record; the
// other bridge-only generations build the same classic Filename and take the same size (chosen).
inline constexpr Int FRAMEWORK_PATH_BYTES = 8;
inline constexpr Int CLASSIC_PATH_BYTES = 48;

// Newest first, so that the first floor at or below a version is that version's generation.
//
// The node part of 19000: the node part is one word longer in every build from 14000 to 19000, and only the builds
// from 20004 on are given the short one; 19000 therefore takes the long layout, as 14000 to 17000 do (its only
// registration, a command, does not carry the node entries, so nothing tells against it).
// clang-format off
inline constexpr std::array<Generation, 8> GENERATIONS{{
	{23000, Runtime::FRAMEWORK, {"g_ostrid", 23004, 40}, FRAMEWORK_MODULE_FLAGS, REFUSED_FLAGS, 43, SHORT_NODE_PART,
	 OBJECT_RECORD, SCENEHOOK_RECORD, SLOT_ORDER, Console::FRAMEWORK, false, true, 91, FRAMEWORK_PATH_BYTES, CORE_23000},
	{22000, Runtime::FRAMEWORK, {"g_ostrid", 21014, 40}, FRAMEWORK_MODULE_FLAGS, REFUSED_FLAGS, 43, SHORT_NODE_PART,
	 OBJECT_RECORD, SCENEHOOK_RECORD, SLOT_ORDER, Console::FRAMEWORK, false, true, 91, FRAMEWORK_PATH_BYTES, CORE_22000},
	{21000, Runtime::FRAMEWORK, {"g_ostrid", 21014, 40}, FRAMEWORK_MODULE_FLAGS, REFUSED_FLAGS, 43, SHORT_NODE_PART,
	 OBJECT_RECORD, SCENEHOOK_RECORD, SLOT_ORDER, Console::FRAMEWORK, false, true, 91, FRAMEWORK_PATH_BYTES, CORE_21000},
	{20004, Runtime::FRAMEWORK, {"g_privateBinary", 1, 32}, FRAMEWORK_MODULE_FLAGS_20004, REFUSED_FLAGS_20004, 43,
	 SHORT_NODE_PART, OBJECT_RECORD, SCENEHOOK_RECORD, SLOT_ORDER, Console::FRAMEWORK, false, false, 12,
	 FRAMEWORK_PATH_BYTES, CORE_20004},
	{19000, Runtime::BRIDGE_ONLY, NO_CHAIN, 0, 0, 45, LONG_NODE_PART, OBJECT_RECORD, SCENEHOOK_RECORD, SLOT_ORDER,
	 Console::DEBUG_OUT, false, false, 12, CLASSIC_PATH_BYTES, NO_CORE},
	{17000, Runtime::BRIDGE_ONLY, NO_CHAIN, 0, 0, 45, LONG_NODE_PART, SHIFTED_OBJECT_RECORD, SHIFTED_SCENEHOOK_RECORD,
	 SLOT_ORDER, Console::DEBUG_OUT, true, false, 12, CLASSIC_PATH_BYTES, NO_CORE},
	{15000, Runtime::BRIDGE_ONLY, NO_CHAIN, 0, 0, 45, LONG_NODE_PART, OBJECT_RECORD, SCENEHOOK_RECORD,
	 MESSAGE_FIRST_SLOT_ORDER, Console::DEBUG_OUT, true, false, 12, CLASSIC_PATH_BYTES, NO_CORE},
	{14000, Runtime::BRIDGE_ONLY, NO_CHAIN, 0, 0, 45, LONG_NODE_PART, SHIFTED_OBJECT_RECORD, SCENEHOOK_RECORD,
	 MESSAGE_FIRST_SLOT_ORDER, Console::DEBUG_OUT, false, false, 12, CLASSIC_PATH_BYTES, NO_CORE},
}};
// clang-format on

// The generation a host of this API version runs, or null for a version below every floor.
constexpr const Generation* GenerationOf(Int32 apiVersion)
{
	for (const Generation& generation : GENERATIONS)
		if (apiVersion >= generation.floor)
			return &generation;
	return nullptr;
}

// Entries a generation holds at other places than 23000 does: in the sub-table at byte `offset` of HLDOS, 23000's
// entries `first` to `last` lie `shift` places later. The bridge calls 23000's wrappers by name and each reaches its
// entry where this build's generation holds it; the generation's own table (hldos_<floor>.def) lists the same places.
struct MovedEntries
{
	Int32 floor;
	Int offset;
	Int first;
	Int last;
	Int shift;
};

// The last entry of a sub-table, whatever its size.
inline constexpr Int LAST_ENTRY = INT64_MAX / 8;

// The 17000 object table holds every entry from Touch on one place later; the host console print, the active
// document and the hierarchy help's thread also lie one later. The 19000 general table holds the status-bar text and
// the active document one later, and the 14000 one the open-web-address function three later. Only the entries named
// here move: the neighbours of a moved one keep 23000's numbers wherever the generation's number of them is not known.
inline constexpr MovedEntries MOVED_ENTRIES[] = {
	{17000, 0x90, 58, LAST_ENTRY, 1}, // BaseObjectFunctions from Touch
	{17000, 0x08, 0, 0, 1},			  // GeneralFunctions Print
	{17000, 0x08, 37, 37, 1},		  // GeneralFunctions GetActiveDocument
	{17000, 0x98, 29, 29, 1},		  // BaseDocumentFunctions HierarchyHelpGetThread
	{19000, 0x08, 27, 27, 1},		  // GeneralFunctions SetStatusBarText
	{19000, 0x08, 37, 37, 1},		  // GeneralFunctions GetActiveDocument
	{14000, 0x08, 76, 76, 3},		  // GeneralFunctions OpenUrl
};

// Where a generation holds 23000's entry of the sub-table at byte `offset`.
constexpr Int MovedEntry(Int32 floor, Int offset, Int entry)
{
	for (const MovedEntries& moved : MOVED_ENTRIES)
		if (moved.floor == floor && moved.offset == offset && entry >= moved.first && entry <= moved.last)
			return entry + moved.shift;
	return entry;
}

// The generation of exactly this floor, or null when no generation starts there.
constexpr const Generation* GenerationAtFloor(Int32 floor)
{
	const Generation* generation = GenerationOf(floor);
	return generation != nullptr && generation->floor == floor ? generation : nullptr;
}

// Offset of the node part's method entry at this index of the record order (0 Init ... 15 IsDocumentRelated).
constexpr Int NodeMethodOffset(const Generation& generation, Int index)
{
	return generation.nodePart.firstMethod + 8 * index;
}

// Offset of the object entry at this index counted from GetVirtualObjects (0) to DrawShadow (9).
constexpr Int ObjectEntryOffset(const Generation& generation, Int index)
{
	return generation.objectRecord.getVirtualObjects + 8 * index;
}

// Offset of InitDisplayControl (0), FreeDisplayControl (1) or DisplayControl (2).
constexpr Int DisplayControlOffset(const Generation& generation, Int index)
{
	return generation.sceneHookRecord.initDisplayControl + 8 * index;
}

constexpr bool IsFloor(Int32 floor)
{
	for (const Generation& generation : GENERATIONS)
		if (generation.floor == floor)
			return true;
	return false;
}

// The generation this library is built for: HLD_API_VERSION must be one of the floors.
static_assert(IsFloor(HLD_API_VERSION), "HLD_API_VERSION is not the floor of a host generation");
inline constexpr const Generation& THIS_GENERATION = *GenerationOf(HLD_API_VERSION);
static_assert(HLD_BRIDGE_ONLY == (THIS_GENERATION.runtime == Runtime::BRIDGE_ONLY),
			  "HLD_BRIDGE_ONLY in ostrid/apibase.h disagrees with the generations table");

// Text equality at compile time (the chain export's name against its literal below).
constexpr bool SameText(const char* a, const char* b)
{
	while (*a != 0 && *a == *b)
		++a, ++b;
	return *a == *b;
}

} // namespace hld::generations

// The chain export's name as a literal, for the one declaration that hands it to the assembler (a symbol name cannot
// be computed from the table above); it must agree with the table.
#if HLD_API_VERSION == 20004
#define HLD_CHAIN_EXPORT_SYMBOL "g_privateBinary"
#else
#define HLD_CHAIN_EXPORT_SYMBOL "g_ostrid"
#endif
static_assert(hld::generations::THIS_GENERATION.chainExport.name == nullptr
				  || hld::generations::SameText(hld::generations::THIS_GENERATION.chainExport.name,
												HLD_CHAIN_EXPORT_SYMBOL),
			  "HLD_CHAIN_EXPORT_SYMBOL differs from this generation's chain export");

// The module records a plug-in library hands to the host: built by static initialisers at load, chained from the
// exported g_ostrid (g_privateBinary in the 20004 generation), read by the host in place. Their byte layout is a wire
// format; every offset the host reads is checked below.
#pragma once

#include "apibase.h"
#include "hld_generations.h"
#include "id.h"
#include "result.h"

namespace ostrid
{

struct TranslationUnit;
struct ModuleDefinition;
struct DataTypeObject;

// Resolves a binding and reports the outcome as an error word in *out (null: resolved). The host writes it into
// g_ostrid before any plug-in code runs. The explicit out-pointer keeps a class return off the host boundary.
using Initializer = void (*)(ErrorWord* out, const void* binding, const IdWords* id);

// The exported record that heads the module chain. Its layout is the same in every generation; only its first word
// and the word the host writes the initializer into (32 in 20004, 40 after) differ.
struct OstridBinary
{
	UInt64 abi;                       // 0: the generation's ABI word
	ModuleDefinition* moduleChain;    // 8: the module record built last
	IdWords id;                       // 16
	Initializer initializerWords[2];  // 32: one holds the initializer, the other stays zero
	UInt64 hostWords[6];              // 48: the host's

	// The initializer word at this offset of the record (32 or 40): what a host of any generation writes.
	Initializer& InitializerAt(Int offset) { return initializerWords[(offset - 32) / 8]; }
	// The initializer word of the generation this library is built for (the core defines these two).
	Initializer& InitializerWord();
	Initializer GetInitializer() const;
};
static_assert(sizeof(OstridBinary) == 96);
static_assert(offsetof(OstridBinary, moduleChain) == 8);
static_assert(offsetof(OstridBinary, id) == 16);
static_assert(offsetof(OstridBinary, initializerWords) == 32);
static_assert(offsetof(OstridBinary, hostWords) == 48);

namespace EntityBase
{
enum class TYPE : Int32
{
	INVALID_0 = 0,
	INTERFACE = 1,
	INTERFACE_NVMTABLE = 2,
	NONVIRTUAL_INTERFACE = 3,
	DECLARATION = 4,
	COMPONENT = 5,
	CLASS = 6,
	TRANSLATION_UNIT = 7,
	MODULE = 8,
	INITIALIZATION = 9,
	DEPENDENCY = 10,
	REGISTRY = 11,
	UNUSED = 12,
	GLOBAL = 13,
	COUNT = 14,
};

// Bit values of the flags word.
namespace FLAGS
{
inline constexpr UInt32 NONE = 0;
inline constexpr UInt32 CONSTRUCTED = 0x1;
inline constexpr UInt32 DISABLED = 0x2;
inline constexpr UInt32 INITIALIZED = 0x4;
inline constexpr UInt32 INITIALIZING = 0x8;
inline constexpr UInt32 INITIALIZATION_FAILED = 0x10;
inline constexpr UInt32 NULL_AS_DEFAULT = 0x20;
inline constexpr UInt32 USED = 0x40;
inline constexpr UInt32 HIDDEN = 0x80;
inline constexpr UInt32 REGISTRATION_UNIT = 0x100;
inline constexpr UInt32 DEFINITION = 0x200;
inline constexpr UInt32 SINGLE_BASE = 0x400;
inline constexpr UInt32 IGNORE_WARNINGS = 0x400;
inline constexpr UInt32 EXPLICIT = 0x800;
inline constexpr UInt32 FRAMEWORK = 0x1000;
inline constexpr UInt32 CORE = 0x2000;
inline constexpr UInt32 PROXY = 0x4000;
inline constexpr UInt32 CLASS_PROXY = 0x8000;
inline constexpr UInt32 FINAL = 0x10000;
inline constexpr UInt32 SINGLE_IMPLEMENTATION = 0x20000;
inline constexpr UInt32 MAIN_DEFINITION = 0x40000;
inline constexpr UInt32 CALLABLE = 0x80000;
inline constexpr UInt32 IMPLEMENTABLE = 0x100000;
inline constexpr UInt32 ADAPTER = 0x200000;
inline constexpr UInt32 SYNTHETIC = 0x400000;
inline constexpr UInt32 LIVE = 0x800000;
inline constexpr UInt32 EXPECT_FAILURE = 0x1000000;
inline constexpr UInt32 FRAMEWORK_REGISTRATION = 0x2000000;
inline constexpr UInt32 MARK = 0x4000000;
inline constexpr UInt32 PUBLIC = 0x8000000;
inline constexpr UInt32 REFERENCE_NONE = 0;
inline constexpr UInt32 REFERENCE_POINTER = 0x10000000;
inline constexpr UInt32 REFERENCE_CONST_POINTER = 0x20000000;
inline constexpr UInt32 REFERENCE_NORMAL = 0x30000000;
inline constexpr UInt32 REFERENCE_CONST = 0x40000000;
inline constexpr UInt32 REFERENCE_COPY_ON_WRITE = 0x50000000;
inline constexpr UInt32 REFERENCE_ALWAYS_COPY_ON_WRITE = 0x60000000;
inline constexpr UInt32 REFERENCE_MASK = 0xf0000000;
inline constexpr UInt32 ON_CONSTRUCTION_MASK = 0xff67ffa1;
// The run-time states only the host sets.
inline constexpr UInt32 RUNTIME_STATES = 0x98005e;
static_assert(ON_CONSTRUCTION_MASK == ~RUNTIME_STATES);
} // namespace FLAGS
} // namespace EntityBase

// The first 72 bytes of every record whose first field is a TYPE.
struct EntityHeader
{
	EntityBase::TYPE type;     // 0
	UInt32 typePadding;        // 4
	LiteralId id;              // 8
	TranslationUnit* owner;    // 24: a unit points at itself, a module at its "register.cpp" unit
	UInt64 zero;               // 32
	UInt32 flags;              // 40
	UInt32 flagsPadding;       // 44
	EntityHeader* next;        // 48: link in the list the record is in
	void* kindSpecific;        // 56: a unit's module
	const void* binding;       // 64: host-written; a unit's entity list head

	Bool IsInitialized() const { return (__atomic_load_n(&flags, __ATOMIC_ACQUIRE) & EntityBase::FLAGS::INITIALIZED) != 0; }
};
static_assert(sizeof(EntityHeader) == 72);
static_assert(offsetof(EntityHeader, id) == 8);
static_assert(offsetof(EntityHeader, owner) == 24);
static_assert(offsetof(EntityHeader, zero) == 32);
static_assert(offsetof(EntityHeader, flags) == 40);
static_assert(offsetof(EntityHeader, next) == 48);
static_assert(offsetof(EntityHeader, kindSpecific) == 56);
static_assert(offsetof(EntityHeader, binding) == 64);

struct ModuleInitEntry;
struct InternedIdInitializer;

struct ModuleDefinition
{
	EntityHeader header;                    // 0
	TranslationUnit* units;                 // 72
	EntityHeader* references;               // 80
	InternedIdInitializer* internedIds;     // 88
	UInt64 zero96[2];                       // 96
	ModuleInitEntry* initEntries;           // 112
	const LiteralId* dependencies;          // 120
	UInt64 dependencyCount;                 // 128
	UInt64 zero136;                         // 136
	ModuleDefinition* nextModule;           // 144
	OstridBinary* binary;                   // 152
	UInt64 hostWords[7];                    // 160

	// Entity init with TYPE MODULE (+ CONSTRUCTED, and DEFINITION from 21000 on); keeps an id set earlier; appended
	// to the owner unit's entity list; pushed at the head of the chain of `binary`.
	static ModuleDefinition& Construct(ModuleDefinition& record, const Char* moduleId, TranslationUnit* owner,
									   UInt32 flags, OstridBinary& binary);
	// Traps when the module already has a table.
	static void SetDependencies(ModuleDefinition& record, const LiteralId* table, UInt64 count);
};
static_assert(sizeof(ModuleDefinition) == 216);
static_assert(offsetof(ModuleDefinition, units) == 72);
static_assert(offsetof(ModuleDefinition, references) == 80);
static_assert(offsetof(ModuleDefinition, internedIds) == 88);
static_assert(offsetof(ModuleDefinition, zero96) == 96);
static_assert(offsetof(ModuleDefinition, initEntries) == 112);
static_assert(offsetof(ModuleDefinition, dependencies) == 120);
static_assert(offsetof(ModuleDefinition, dependencyCount) == 128);
static_assert(offsetof(ModuleDefinition, zero136) == 136);
static_assert(offsetof(ModuleDefinition, nextModule) == 144);
static_assert(offsetof(ModuleDefinition, binary) == 152);
static_assert(offsetof(ModuleDefinition, hostWords) == 160);

struct EntityUsage;

struct TranslationUnit
{
	EntityHeader header;       // 0..55 used; 56 module; 64 entity list head
	EntityHeader* entityTail;  // 72
	EntityUsage* usages;       // 80
	UInt64 zero88[3];          // 88
	Int64 hostWords[3];        // 112: -1, -2, -1 at construction

	ModuleDefinition* Module() const { return static_cast<ModuleDefinition*>(header.kindSpecific); }
	EntityHeader* Entities() const { return static_cast<EntityHeader*>(const_cast<void*>(header.binding)); }

	// Named after the bare file name of `sourcePath`, or "??.cpp" while no path names it.
	static TranslationUnit& Construct(TranslationUnit& record, ModuleDefinition& module, const Char* sourcePath,
									  UInt32 flags);
	// Renames the unit after a source path (a record carrying a path does this).
	static void NameFrom(TranslationUnit& unit, const Char* sourcePath);
};
static_assert(sizeof(TranslationUnit) == 136);
static_assert(offsetof(TranslationUnit, entityTail) == 72);
static_assert(offsetof(TranslationUnit, usages) == 80);
static_assert(offsetof(TranslationUnit, zero88) == 88);
static_assert(offsetof(TranslationUnit, hostWords) == 112);

struct DeclarationReference
{
	EntityHeader header;       // 0
	const void* holder;        // 72: where the host keeps the declared object; written on first use

	// Pushed on the reference list of the owner unit's module.
	static DeclarationReference& Construct(DeclarationReference& record, EntityBase::TYPE type, const LiteralId& id,
										   TranslationUnit* owner, UInt32 flags);
};
static_assert(sizeof(DeclarationReference) == 80);
static_assert(offsetof(DeclarationReference, holder) == 72);

enum class NULL_RETURN_TYPE : UChar
{
	VOID_ZERO = 0,
	VOID_ZERO_FREE_FUNCTION = 1,
	INTEGRAL_ZERO = 2,
	FLOAT_ZERO = 3,
	DOUBLE_ZERO = 4,
	POINTER_TO_ZERO = 5,
	OTHER = 6,
};

struct NonvirtualInterfaceReference;
// Called by the table filler with (reference record, table, one NULL_RETURN_TYPE byte per method, method count).
using TableFillerCallback = void (*)(const NonvirtualInterfaceReference* record, void** table,
									 const NULL_RETURN_TYPE* nullReturnTypes, Int count);
using TableFiller = void (*)(TableFillerCallback callback, void** table);
using DefaultInstaller = void (*)(void** methodTable);

struct NonvirtualInterfaceReference
{
	EntityHeader header;              // 0
	void** methodTable;               // 72
	void** methodTableEnd;            // 80
	const Char* methodIds;            // 88: zero-terminated ids one after the other, in slot order
	UInt64 methodCount;               // 96
	TableFiller tableFiller;          // 104
	const void* dataType;             // 112: host-written
	DefaultInstaller defaultInstaller; // 120
	UInt64 zero128;                   // 128
	UInt64 hostWord;                  // 136

	static NonvirtualInterfaceReference& Construct(NonvirtualInterfaceReference& record, const LiteralId& id,
												   TranslationUnit* owner, UInt32 flags, void** table,
												   UInt64 methodCount, const Char* methodIds, TableFiller filler,
												   DefaultInstaller installer);
};
static_assert(sizeof(NonvirtualInterfaceReference) == 144);
static_assert(offsetof(NonvirtualInterfaceReference, methodTable) == 72);
static_assert(offsetof(NonvirtualInterfaceReference, methodTableEnd) == 80);
static_assert(offsetof(NonvirtualInterfaceReference, methodIds) == 88);
static_assert(offsetof(NonvirtualInterfaceReference, methodCount) == 96);
static_assert(offsetof(NonvirtualInterfaceReference, tableFiller) == 104);
static_assert(offsetof(NonvirtualInterfaceReference, dataType) == 112);
static_assert(offsetof(NonvirtualInterfaceReference, defaultInstaller) == 120);
static_assert(offsetof(NonvirtualInterfaceReference, zero128) == 128);
static_assert(offsetof(NonvirtualInterfaceReference, hostWord) == 136);

inline constexpr UInt64 DISPLACEMENT_UNSET = 0x8000000000000000ULL;

struct InterfaceReference
{
	EntityHeader header;         // 0
	UInt64 displacement;         // 72: host-written
	const void* dataType;        // 80: host-written
	const void* bases;           // 88: the base record itself with SINGLE_BASE, else a null-terminated list
	const Char* methodIds;       // 96
	LiteralId idAgain;           // 104
	const Char* className;       // 120
	UInt64 zero128;              // 128
	Int64 minusOne;              // 136
	UInt64 hostWords[2];         // 144

	// May be constructed over storage that already holds a record: its flags word is reset first.
	static InterfaceReference& Construct(InterfaceReference& record, const LiteralId& id, TranslationUnit* owner,
										 UInt32 flags, const void* bases, const Char* methodIds, const Char* className);
};
static_assert(sizeof(InterfaceReference) == 160);
static_assert(offsetof(InterfaceReference, displacement) == 72);
static_assert(offsetof(InterfaceReference, dataType) == 80);
static_assert(offsetof(InterfaceReference, bases) == 88);
static_assert(offsetof(InterfaceReference, methodIds) == 96);
static_assert(offsetof(InterfaceReference, idAgain) == 104);
static_assert(offsetof(InterfaceReference, className) == 120);
static_assert(offsetof(InterfaceReference, zero128) == 128);
static_assert(offsetof(InterfaceReference, minusOne) == 136);
static_assert(offsetof(InterfaceReference, hostWords) == 144);

struct InterfaceNvmTableReference
{
	EntityHeader header;    // 0
	const void* table;      // 72
	const void* callback;   // 80
	UInt64 hostWord;        // 88

	static InterfaceNvmTableReference& Construct(InterfaceNvmTableReference& record, const LiteralId& id,
												 TranslationUnit* owner, UInt32 flags, const void* table,
												 const void* callback);
};
static_assert(sizeof(InterfaceNvmTableReference) == 96);
static_assert(offsetof(InterfaceNvmTableReference, table) == 72);
static_assert(offsetof(InterfaceNvmTableReference, callback) == 80);

struct DependencyEntity
{
	EntityHeader header;

	// Appended to the unit's entity list; a source path renames the owner unit.
	static DependencyEntity& Construct(DependencyEntity& record, EntityBase::TYPE type, const LiteralId& id,
									   TranslationUnit* owner, const Char* sourcePath, UInt32 flags);
};
static_assert(sizeof(DependencyEntity) == 72);

// Run by the host when it initialises the module, and at module end.
using ModuleInitCallback = Result<void> (*)();
using ModuleFreeCallback = void (*)();

struct InitializationEntity
{
	EntityHeader header;          // 0
	ModuleInitCallback init;      // 72
	ModuleFreeCallback free;      // 80

	static InitializationEntity& Construct(InitializationEntity& record, const Char* sourcePath,
										   ModuleInitCallback init, ModuleFreeCallback free, TranslationUnit* owner);
};
static_assert(sizeof(InitializationEntity) == 88);
static_assert(offsetof(InitializationEntity, init) == 72);
static_assert(offsetof(InitializationEntity, free) == 80);

struct EntityUsage
{
	EntityUsage* next;                  // 0
	const DependencyEntity* dependency; // 8
	const DependencyEntity* dependencyAgain; // 16
	const EntityHeader* entity;         // 24
	const Char* headerPath;             // 32
	const Char* name;                   // 40
	UChar byte;                         // 48
	UChar padding[7];

	static EntityUsage& Construct(EntityUsage& node, const EntityHeader* entity, TranslationUnit* owner,
								  const Char* headerPath, UChar byte);
	static EntityUsage& ConstructByName(EntityUsage& node, const Char* name, TranslationUnit* owner,
										const DependencyEntity* dependency);
	// Exactly one of name and entity must be given.
	static EntityUsage& ConstructGeneral(EntityUsage& node, const Char* name, TranslationUnit* owner,
										 const Char* headerPath, const DependencyEntity* dependency,
										 const EntityHeader* entity, UChar byte);

	// One node per entity, in order, all declared by the same header.
	static void ConstructAll(EntityUsage* nodes, const EntityHeader* const* entities, UInt64 count,
							 TranslationUnit* owner, const Char* headerPath);

	// The usage's kind: the entity's TYPE; by name, DEPENDENCY with a dependency record, else MODULE.
	EntityBase::TYPE Kind() const;
	const Char* Name() const;
};
static_assert(sizeof(EntityUsage) == 56);
static_assert(offsetof(EntityUsage, entity) == 24);
static_assert(offsetof(EntityUsage, headerPath) == 32);
static_assert(offsetof(EntityUsage, name) == 40);
static_assert(offsetof(EntityUsage, byte) == 48);

struct InternedIdBlock;
struct InternedIdInitializer
{
	InternedIdBlock** target;        // 0
	const Char* text;                // 8
	InternedIdInitializer* next;     // 16

	// Traps when the node is already linked.
	static InternedIdInitializer& Construct(InternedIdInitializer& node, InternedIdBlock** target, const Char* text,
											ModuleDefinition& module);
};
static_assert(sizeof(InternedIdInitializer) == 24);

// Builds an entry's data type: the type with one reference, or the error. It gets ModuleInitEntry::Init's
// arguments.
using ModuleInitEntryCallback = void (*)(Result<const DataTypeObject*>* out, Bool report, const void* argument);

struct ModuleInitEntry
{
	const DataTypeObject* object;    // 0: the data type, null until initialised
	ModuleInitEntry* next;           // 8
	ModuleInitEntryCallback init;    // 16

	static ModuleInitEntry& Construct(ModuleInitEntry& entry, ModuleInitEntryCallback init, ModuleDefinition& module);

	// Runs the callback and keeps what it built, made persistent; a failure leaves the entry empty and, with report,
	// prints every error but the unregistered-data-type one. Returns the error word (null on success).
	ErrorWord Init(Bool report, const void* argument);
	// The getter's step: runs Init with report while the entry is empty. The object may still be null afterwards.
	ModuleInitEntry& Obtain();
};
static_assert(sizeof(ModuleInitEntry) == 24);
static_assert(offsetof(ModuleInitEntry, object) == 0);
static_assert(offsetof(ModuleInitEntry, next) == 8);
static_assert(offsetof(ModuleInitEntry, init) == 16);

// Every record of this library hangs off this one export. The code calls it g_ostrid in every generation; the
// symbol is the generation's chain export.
OSTRID_EXPORT OstridBinary g_ostrid __asm__(HLD_CHAIN_EXPORT_SYMBOL);

// The records every library carries: the core module, and the "register.cpp" unit that owns every reference.
extern ModuleDefinition g_coreModule;
extern TranslationUnit g_coreRegisterUnit;

} // namespace ostrid

// Gives the source file that uses it a translation-unit record of `module`, built at load. A bridge-only build has no
// module records, so a unit it shares with the framework builds names none.
#if HLD_BRIDGE_ONLY
#define OSTRID_TRANSLATION_UNIT(module)
#else
#define OSTRID_TRANSLATION_UNIT(module)                                                                              \
	namespace                                                                                                        \
	{                                                                                                                \
	::ostrid::TranslationUnit g_translationUnit;                                                                     \
	const int g_translationUnitBuilt = (::ostrid::TranslationUnit::Construct(g_translationUnit, module, nullptr, 0), 0); \
	}
#endif

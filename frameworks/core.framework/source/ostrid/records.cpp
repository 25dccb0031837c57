/*
 * Builds the static records the library hands the host at load: modules, translation units,
 * references of several kinds, dependency and initialisation definitions, usages, interned ids and
 * init entries. Every entity constructor goes through InitEntity, which checks the given flags and
 * the storage's prior state, calls Trap on any inconsistency, and stamps type, owner, id and
 * CONSTRUCTED. Definitions are appended at the tail of their unit's entity list, so that list
 * keeps construction order. Modules, units, references, usages, interned ids and init entries are
 * pushed at the head of their lists, so those lists run newest first.
 */
#include "records.h"

#include "debugbreak.h"

#include <cstring>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

using namespace EntityBase;

namespace
{

// The id of a unit built without a source path.
constexpr const Char* UNNAMED_UNIT = "??.cpp";

// Flags no constructor may be given: the run-time states the host sets, and in the 20004 generation PUBLIC as well.
constexpr UInt32 REFUSED_FLAGS = hld::generations::THIS_GENERATION.refusedConstructionFlags;
static_assert((REFUSED_FLAGS & FLAGS::RUNTIME_STATES) == FLAGS::RUNTIME_STATES);
// What a module record is marked with besides CONSTRUCTED: DEFINITION, except in 20004.
constexpr UInt32 MODULE_DEFINITION_FLAG = hld::generations::THIS_GENERATION.core.moduleDefinitionFlag;

// Every inconsistency found here is a programming error in this library's own static records.
void Trap()
{
	// Control comes back after the break, so each caller decides whether to stop or carry on.
	DebugBreak();
}

enum class Append : Bool
{
	NO,
	YES
};

// Shared by every record constructor. False when the record must not be touched further (constructed twice).
Bool InitEntity(EntityHeader& record, TYPE type, const IdWords& id, TranslationUnit* owner, UInt32 flags,
				UInt32 extraFlags)
{
	// Class proxies are exempt from the refused-flag check; for any other record, one refused bit
	// traps, and construction still goes on.
	if ((flags & FLAGS::CLASS_PROXY) == 0 && (flags & REFUSED_FLAGS) != 0)
		Trap();
	// An owned record needs an id unless it is a proxy, hidden, or of type INVALID_0; for example,
	// an empty id with an owner and flags 0 traps.
	if (owner != nullptr && id.IsEmpty() && type != TYPE::INVALID_0 && (flags & (FLAGS::PROXY | FLAGS::HIDDEN)) == 0)
		Trap();
	// Interfaces and class proxies may be rebuilt over storage that already holds one, so their
	// flags are reset instead of the storage being checked for blankness.
	if (type == TYPE::INTERFACE || (flags & FLAGS::CLASS_PROXY) != 0)
	{
		record.flags = 0;
	}
	else if (record.type != TYPE::INVALID_0 || record.owner != nullptr || record.zero != 0)
	{
		// Storage that is already typed, owned or has a non-zero zero word counts as constructed
		// twice, and the caller leaves it untouched.
		Trap();
		return false;
	}
	// An owned id traps and is not stored, so the record keeps whatever id it held; only literal
	// ids are kept.
	if (id.IsOwned())
		Trap();
	else
		record.id = LiteralId{id};
	record.type = type;
	record.owner = owner;
	record.zero = 0;
	// The flags are OR-ed into what the record holds: 0 for interfaces and class proxies after the
	// reset above, and the storage's existing flags for every other record.
	record.flags |= flags | FLAGS::CONSTRUCTED | extraFlags;
	return true;
}

void AppendToUnit(TranslationUnit& unit, EntityHeader& record)
{
	// The first record appended becomes the unit's binding, which heads its entity list; later
	// ones are linked from the tail.
	if (unit.entityTail != nullptr)
		unit.entityTail->next = &record;
	else
		unit.header.binding = &record;
	unit.entityTail = &record;
	// The unit takes on ADAPTER from any record appended to it, and nothing here clears it again.
	unit.header.flags |= record.flags & FLAGS::ADAPTER;
}

// A definition that carries a source path names the unit it is appended to.
void AppendNamingUnit(EntityHeader& record, TranslationUnit* owner, const Char* sourcePath)
{
	// The binding is cleared before the record is appended; with no owner the record stays on no
	// list at all.
	record.binding = nullptr;
	if (owner == nullptr)
		return;
	AppendToUnit(*owner, record);
	if (sourcePath != nullptr)
		TranslationUnit::NameFrom(*owner, sourcePath);
}

} // namespace

// The id words are compared without the owned bit, so an owned id and a literal one with the same
// word and text match. The same pointer matches without reading the text, one null pointer never
// matches, and otherwise the text is compared over a.Length() characters.
Bool IdEquals(const IdWords& a, const IdWords& b)
{
	if (((a.word ^ b.word) & ~ID_OWNED_BIT) != 0)
		return false;
	if (a.characters == b.characters)
		return true;
	if (a.characters == nullptr || b.characters == nullptr)
		return false;
	return std::memcmp(a.characters, b.characters, a.Length()) == 0;
}

ModuleDefinition& ModuleDefinition::Construct(ModuleDefinition& record, const Char* moduleId, TranslationUnit* owner,
											  UInt32 flags, OstridBinary& binary)
{
	// A module record keeps an id it was given earlier.
	LiteralId id = record.header.id.IsEmpty() ? LiteralId::Of(moduleId) : record.header.id;
	// When InitEntity refuses, the record is returned as it is, so it is not linked into the
	// binary's chain a second time.
	if (!InitEntity(record.header, TYPE::MODULE, id, owner, flags, MODULE_DEFINITION_FLAG))
		return record;
	record.header.kindSpecific = nullptr;
	record.header.binding = nullptr;
	// BuildModule passes its register unit here, so the module record becomes one of that unit's
	// entities.
	if (owner != nullptr)
		AppendToUnit(*owner, record.header);
	// The module is pushed at the head of the binary's module chain, so the module constructed
	// last comes first.
	record.nextModule = binary.moduleChain;
	record.binary = &binary;
	binary.moduleChain = &record;
	return record;
}

void ModuleDefinition::SetDependencies(ModuleDefinition& record, const LiteralId* table, UInt64 count)
{
	// Dependencies are set only once: a second call traps and keeps the first table. The count is
	// stored exactly as given.
	if (record.dependencies != nullptr)
	{
		Trap();
		return;
	}
	record.dependencies = table;
	record.dependencyCount = count;
}

void TranslationUnit::NameFrom(TranslationUnit& unit, const Char* sourcePath)
{
	const Char* name = sourcePath != nullptr ? BareFileName(sourcePath) : UNNAMED_UNIT;
	unit.header.id = LiteralId::Of(name);
}

TranslationUnit& TranslationUnit::Construct(TranslationUnit& record, ModuleDefinition& module, const Char* sourcePath,
											UInt32 flags)
{
	LiteralId id = LiteralId::Of(sourcePath != nullptr ? BareFileName(sourcePath) : UNNAMED_UNIT);
	// The unit is its own owner, so the id check in InitEntity applies to it.
	if (!InitEntity(record.header, TYPE::TRANSLATION_UNIT, id, &record, flags, FLAGS::DEFINITION))
		return record;
	// The unit is pushed at the head of module.units through its next link.
	record.header.kindSpecific = &module;
	record.header.next = reinterpret_cast<EntityHeader*>(module.units);
	module.units = &record;
	record.hostWords[0] = -1;
	record.hostWords[1] = -2;
	record.hostWords[2] = -1;
	return record;
}

DeclarationReference& DeclarationReference::Construct(DeclarationReference& record, TYPE type, const LiteralId& id,
													  TranslationUnit* owner, UInt32 flags)
{
	// A reference needs an owner whose Module() is known; without one it traps after being
	// constructed, and it is linked nowhere.
	if (!InitEntity(record.header, type, id, owner, flags, 0))
		return record;
	record.header.kindSpecific = nullptr;
	record.header.binding = nullptr;
	ModuleDefinition* module = owner != nullptr ? owner->Module() : nullptr;
	if (module == nullptr)
	{
		Trap();
		return record;
	}
	record.header.next = module->references;
	module->references = &record.header;
	return record;
}

namespace
{
// The other reference kinds share this step: a head push onto the owning module's reference list,
// with the same trap when no module can be found.
void PushReference(EntityHeader& header, TranslationUnit* owner)
{
	ModuleDefinition* module = owner != nullptr ? owner->Module() : nullptr;
	if (module == nullptr)
	{
		Trap();
		return;
	}
	header.next = module->references;
	module->references = &header;
}
} // namespace

NonvirtualInterfaceReference& NonvirtualInterfaceReference::Construct(NonvirtualInterfaceReference& record,
																	  const LiteralId& id, TranslationUnit* owner,
																	  UInt32 flags, void** table, UInt64 methodCount,
																	  const Char* methodIds, TableFiller filler,
																	  DefaultInstaller installer)
{
	// A default installer turns on NULL_AS_DEFAULT before the flags are checked and stored.
	if (installer != nullptr)
		flags |= FLAGS::NULL_AS_DEFAULT;
	if (!InitEntity(record.header, TYPE::NONVIRTUAL_INTERFACE, id, owner, flags, 0))
		return record;
	record.methodTable = table;
	// The end pointer is one past the last slot: a table of 3 methods at t ends at t + 3.
	record.methodTableEnd = table + methodCount;
	record.methodIds = methodIds;
	record.methodCount = methodCount;
	record.tableFiller = filler;
	record.defaultInstaller = installer;
	PushReference(record.header, owner);
	return record;
}

InterfaceReference& InterfaceReference::Construct(InterfaceReference& record, const LiteralId& id,
												  TranslationUnit* owner, UInt32 flags, const void* bases,
												  const Char* methodIds, const Char* className)
{
	// Interface references may be built over storage that already holds one.
	Bool linked = record.header.type == TYPE::INTERFACE;
	if (!InitEntity(record.header, TYPE::INTERFACE, id, owner, flags, 0))
		return record;
	record.displacement = DISPLACEMENT_UNSET;
	record.bases = bases;
	record.methodIds = methodIds;
	record.idAgain = id;
	record.className = className;
	record.minusOne = -1;
	// Storage that was already an interface is taken to be on the module's list already, so it is
	// not pushed a second time.
	if (!linked)
		PushReference(record.header, owner);
	return record;
}

InterfaceNvmTableReference& InterfaceNvmTableReference::Construct(InterfaceNvmTableReference& record,
																  const LiteralId& id, TranslationUnit* owner,
																  UInt32 flags, const void* table, const void* callback)
{
	if (!InitEntity(record.header, TYPE::INTERFACE_NVMTABLE, id, owner, flags, 0))
		return record;
	record.table = table;
	record.callback = callback;
	PushReference(record.header, owner);
	return record;
}

DependencyEntity& DependencyEntity::Construct(DependencyEntity& record, TYPE type, const LiteralId& id,
											  TranslationUnit* owner, const Char* sourcePath, UInt32 flags)
{
	if (!InitEntity(record.header, type, id, owner, flags, FLAGS::DEFINITION))
		return record;
	// Dependency and initialisation records are definitions: they are appended to their unit,
	// which is renamed from sourcePath when one is given.
	AppendNamingUnit(record.header, owner, sourcePath);
	return record;
}

InitializationEntity& InitializationEntity::Construct(InitializationEntity& record, const Char* sourcePath,
													  ModuleInitCallback init, ModuleFreeCallback free,
													  TranslationUnit* owner)
{
	// The id is the bare file name of sourcePath, the same name its unit is given.
	LiteralId id = LiteralId::Of(BareFileName(sourcePath));
	if (!InitEntity(record.header, TYPE::INITIALIZATION, id, owner, 0, FLAGS::DEFINITION))
		return record;
	AppendNamingUnit(record.header, owner, sourcePath);
	record.init = init;
	record.free = free;
	return record;
}

EntityUsage& EntityUsage::ConstructGeneral(EntityUsage& node, const Char* name, TranslationUnit* owner,
										   const Char* headerPath, const DependencyEntity* dependency,
										   const EntityHeader* entity, UChar byte)
{
	// Exactly one of name and entity must be given; both or neither traps, and the node is left
	// unlinked.
	if ((name == nullptr) == (entity == nullptr))
	{
		Trap();
		return node;
	}
	node.dependency = dependency;
	node.dependencyAgain = dependency;
	node.entity = entity;
	node.headerPath = headerPath;
	node.name = name;
	node.byte = byte;
	// Usages are pushed at the head of the owner's list, so the nodes from ConstructAll end up in
	// the reverse order of the array.
	node.next = owner->usages;
	owner->usages = &node;
	return node;
}

EntityUsage& EntityUsage::Construct(EntityUsage& node, const EntityHeader* entity, TranslationUnit* owner,
									const Char* headerPath, UChar byte)
{
	// A null entity traps here, before ConstructGeneral is reached, and the node is not linked.
	if (entity == nullptr)
	{
		Trap();
		return node;
	}
	return ConstructGeneral(node, nullptr, owner, headerPath, nullptr, entity, byte);
}

void EntityUsage::ConstructAll(EntityUsage* nodes, const EntityHeader* const* entities, UInt64 count,
							   TranslationUnit* owner, const Char* headerPath)
{
	// nodes and entities must each hold count items; every node is given byte 0 and no dependency.
	for (UInt64 i = 0; i < count; ++i)
		Construct(nodes[i], entities[i], owner, headerPath, 0);
}

EntityUsage& EntityUsage::ConstructByName(EntityUsage& node, const Char* name, TranslationUnit* owner,
										  const DependencyEntity* dependency)
{
	return ConstructGeneral(node, name, owner, nullptr, dependency, nullptr, 0);
}

TYPE EntityUsage::Kind() const
{
	// A usage made from an entity answers that entity's type. A usage made by name answers
	// DEPENDENCY when a dependency record was given, as with the spin-lock unit's ".configuration"
	// usage, and MODULE otherwise.
	if (entity != nullptr)
		return entity->type;
	return dependency != nullptr ? TYPE::DEPENDENCY : TYPE::MODULE;
}

const Char* EntityUsage::Name() const
{
	// A usage made from an entity falls back to the characters of that entity's id.
	return name != nullptr ? name : entity->id.characters;
}

InternedIdInitializer& InternedIdInitializer::Construct(InternedIdInitializer& node, InternedIdBlock** target,
														const Char* text, ModuleDefinition& module)
{
	// A node already in the list has a successor, or is its last node with none: look for it rather than trust a
	// null link, which would make the tail its own successor.
	for (const InternedIdInitializer* linked = module.internedIds; linked != nullptr; linked = linked->next)
		if (linked == &node)
		{
			Trap();
			return node;
		}
	// A node that is not on this module's list but has a link belongs to some other list, so it
	// traps instead of being moved.
	if (node.next != nullptr)
	{
		Trap();
		return node;
	}
	node.target = target;
	node.text = text;
	// The node is pushed at the head, so the module's interned-id list runs newest first.
	node.next = module.internedIds;
	module.internedIds = &node;
	return node;
}

ModuleInitEntry& ModuleInitEntry::Construct(ModuleInitEntry& entry, ModuleInitEntryCallback init,
											ModuleDefinition& module)
{
	// An entry starts with no object and is pushed at the head of the module's init entries.
	entry.object = nullptr;
	entry.init = init;
	entry.next = module.initEntries;
	module.initEntries = &entry;
	return entry;
}

} // namespace ostrid

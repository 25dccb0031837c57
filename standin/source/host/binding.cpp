/*
 * Binds a loaded library's module records to the host and takes the binding back. ReadChain walks
 * the chain export's modules, dependencies, units, references and interned-id lists once each, and
 * refuses the library on a loop, an id without text or a count without its table, before anything
 * is written. Bind then checks the export's first word against the known generations and writes
 * HostInitializer into the export. Each reference then goes by type to a Bind* method, which makes
 * a HostRecord and lists the reference in _bound; interned ids are filled, and the units'
 * initialisation callbacks run. Release undoes this in reverse and Forget drops what the host
 * kept, while HostInitializer later hands a declaration the holder of the record it was bound to.
 */
#include "binding.h"

#include "configuration.h"
#include "datatypes.h"
#include "hostconsole.h"
#include "hostregistries.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "hoststrings.h"
#include "values.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace standin
{

using namespace ostrid;
using namespace ostrid::EntityBase;

// ---- the host's initializer ----

void HostInitializer(ErrorWord* out, const void* binding, const IdWords* id)
{
	*out = nullptr;
	// `binding` is the HostRecord that MarkBound stored in the reference; Unbind nulls it again,
	// so an unbound reference arrives here as null.
	const auto* record = static_cast<const HostRecord*>(binding);
	if (record == nullptr || !record->header.IsInitialized())
	{
		*out = HostUnresolvedError();
		return;
	}
	// Only declaration-like records carry an object; an interface record returns with *out still
	// null and nothing written.
	if (record->header.type == TYPE::DECLARATION || record->header.type == TYPE::REGISTRY
		|| record->header.type == TYPE::CLASS || record->header.type == TYPE::COMPONENT)
	{
		// The id handed over is the one inside the module's declaration record.
		auto* declaration = reinterpret_cast<DeclarationReference*>(
			reinterpret_cast<UChar*>(const_cast<IdWords*>(id)) - offsetof(EntityHeader, id));
		// A declaration record whose object was never set has nothing to hand out and answers the
		// unresolved error instead.
		if (record->object == nullptr)
		{
			*out = HostUnresolvedError();
			return;
		}
		// The holder is the address of the record's object field, not the object itself. Records
		// live in a std::deque, whose emplace_back keeps earlier elements in place, so this
		// address stays valid while more records are added.
		__atomic_store_n(&declaration->holder, static_cast<const void*>(&record->object), __ATOMIC_RELEASE);
	}
}

// ---- binding ----

Binding::~Binding()
{
	// After Forget the callbacks, interned ids and bound lists are empty, so for a library already
	// unloaded this finds none of them to undo.
	Release();
}

HostRecord& Binding::NewRecord(const EntityHeader& reference)
{
	// Each reference's binding and each holder point into _records, which is why it is a deque and
	// not a vector.
	HostRecord& record = _records.emplace_back();
	record.header.type = reference.type;
	record.header.id = reference.id;
	record.header.flags = FLAGS::CONSTRUCTED | FLAGS::INITIALIZED;
	// The id text is copied into the record's own string.
	record.id.assign(reference.id.characters != nullptr ? reference.id.characters : "", reference.id.Length());
	return record;
}

// Used in refusal messages and usage lines; a type not listed reads "entity".
static const char* TypeName(TYPE type)
{
	switch (type)
	{
		case TYPE::INTERFACE: return "virtual interface";
		case TYPE::INTERFACE_NVMTABLE: return "method-table record";
		case TYPE::NONVIRTUAL_INTERFACE: return "interface";
		case TYPE::DECLARATION: return "declaration";
		case TYPE::COMPONENT: return "component";
		case TYPE::CLASS: return "class";
		case TYPE::TRANSLATION_UNIT: return "unit";
		case TYPE::MODULE: return "module";
		case TYPE::INITIALIZATION: return "initialization";
		case TYPE::DEPENDENCY: return "dependency";
		case TYPE::REGISTRY: return "registry";
		default: return "entity";
	}
}

// "name (kind, header)": what a unit's usage node names, how, and where the unit found it declared.
static std::string DescribeUsage(const EntityUsage& usage)
{
	std::string name;
	// The usage's own name comes first; without one, the name is taken from the entity it points
	// to.
	if (usage.name != nullptr)
		name = usage.name;
	else if (usage.entity != nullptr && usage.entity->id.characters != nullptr)
		name.assign(usage.entity->id.characters, usage.entity->id.Length());
	// With no entity, a usage that names a dependency is a dependency and any other is a module: a
	// name "Foo", a dependency and header "a.h" give "Foo (dependency by name, a.h)".
	const TYPE kind = usage.entity != nullptr ? usage.entity->type
											  : (usage.dependency != nullptr ? TYPE::DEPENDENCY : TYPE::MODULE);
	std::string text = name + " (" + TypeName(kind);
	if (usage.entity == nullptr)
		text += " by name";
	if (usage.headerPath != nullptr)
		text += std::string(", ") + usage.headerPath;
	return text + ")";
}

static void MarkBound(EntityHeader& reference, const HostRecord& record, std::vector<EntityHeader*>& bound)
{
	// The binding is written before INITIALIZED is set with release ordering, so a reader that
	// sees the flag also sees the binding; the list in `bound` lets Release undo this in reverse.
	reference.binding = &record;
	__atomic_fetch_or(&reference.flags, FLAGS::INITIALIZED, __ATOMIC_RELEASE);
	bound.push_back(&reference);
}

// Puts a reference back as it was at load.
// What a slot whose method id the host does not know calls.
static void UnknownMethodTrap()
{
	ReportTrap("a method the host does not know", -1, "(its id was reported when the library was bound)");
}

// Puts a reference back as it was at load; a method table gets back what it held before binding.
static void Unbind(EntityHeader& reference)
{
	// The record is read before the binding is cleared, because the method tables are restored
	// from it below.
	const auto* record = static_cast<const HostRecord*>(reference.binding);
	__atomic_fetch_and(&reference.flags, ~FLAGS::INITIALIZED, __ATOMIC_RELEASE);
	reference.binding = nullptr;
	datatypes::ForgetInterfaceType(reference);
	switch (reference.type)
	{
		case TYPE::NONVIRTUAL_INTERFACE:
		{
			auto& nonvirtual = reinterpret_cast<NonvirtualInterfaceReference&>(reference);
			// Every slot of the reference's own count is rewritten: slots the saved copy covers
			// get their placeholder back, the rest, or all of them without a record, get null.
			for (UInt64 slot = 0; slot < nonvirtual.methodCount; ++slot)
				nonvirtual.methodTable[slot] =
					record != nullptr && slot < record->slotsBeforeBinding.size() ? record->slotsBeforeBinding[slot] : nullptr;
			break;
		}
		case TYPE::INTERFACE:
			reinterpret_cast<InterfaceReference&>(reference).displacement = DISPLACEMENT_UNSET;
			break;
		case TYPE::INTERFACE_NVMTABLE:
		{
			// Only as many slots as were saved, the host's function count for this interface, are
			// restored.
			void** table = static_cast<void**>(const_cast<void*>(reinterpret_cast<InterfaceNvmTableReference&>(reference).table));
			if (record != nullptr && table != nullptr)
				for (size_t slot = 0; slot < record->slotsBeforeBinding.size(); ++slot)
					table[slot] = record->slotsBeforeBinding[slot];
			break;
		}
		default:
			// Declarations, registries, classes and components lose their holder, so the record's
			// object can no longer be reached from here.
			reinterpret_cast<DeclarationReference&>(reference).holder = nullptr;
			break;
	}
}

void Binding::BindNonvirtual(NonvirtualInterfaceReference& reference)
{
	// ReadModule has already refused an id with a length but no characters.
	const std::string id(reference.header.id.characters, reference.header.id.Length());
	const auto& interfaces = HostInterfaces();
	auto found = interfaces.find(id);
	if (found == interfaces.end())
	{
		// An interface the host does not know is left exactly as loaded: no record, no flag.
		_unresolved.push_back("interface " + id + ": unknown to the host");
		return;
	}
	const InterfaceImplementation& host = found->second;
	HostRecord& record = NewRecord(reference.header);
	// The table is copied before it is written so Unbind can put the placeholders back.
	record.slotsBeforeBinding.assign(reference.methodTable, reference.methodTable + reference.methodCount);
	// Each slot is matched by method-id text, not by position: a library slot 0 whose id is the
	// host's method 3 gets functions[3], so the two orders need not agree.
	methodid::ForEachId(reference.methodIds, reference.methodCount, [&](UInt64 slot, const Char* methodId) {
		auto method = host.slotOfId.find(methodId);
		if (method == host.slotOfId.end())
		{
			_unresolved.push_back("interface " + id + ": method " + methodId + " unknown to the host");
			// An unknown method gets the trap rather than keeping its placeholder, and the
			// interface still counts as bound.
			reference.methodTable[slot] = reinterpret_cast<void*>(&UnknownMethodTrap);
			return;
		}
		reference.methodTable[slot] = host.functions[method->second];
	});
	reference.dataType = datatypes::InterfaceType(id);
	MarkBound(reference.header, record, _bound);
	++_boundInterfaces;
}

void Binding::BindVirtual(InterfaceReference& reference)
{
	const std::string id(reference.header.id.characters, reference.header.id.Length());
	// UINT64_MAX is the layout's answer for an id it has no displacement for.
	const UInt64 displacement = Layout().DisplacementOf(id);
	if (displacement == UINT64_MAX)
	{
		_unresolved.push_back("virtual interface " + id + ": unknown to the host");
		return;
	}
	reference.displacement = displacement;
	reference.dataType = datatypes::InterfaceType(id);
	// A virtual interface's record holds only its header and id.
	MarkBound(reference.header, NewRecord(reference.header), _bound);
	++_boundVirtual;
}

// A method-table record: the host writes its functions for the interface into the record's table, as many as the
// interface has methods by the host's own definition.
void Binding::BindMethodTable(InterfaceNvmTableReference& reference)
{
	const std::string id(reference.header.id.characters, reference.header.id.Length());
	const auto& interfaces = HostInterfaces();
	auto found = interfaces.find(id);
	// A missing table is named before an unknown id when both hold.
	if (found == interfaces.end() || reference.table == nullptr)
	{
		_unresolved.push_back("method-table record " + id + (reference.table == nullptr ? ": it has no table" : ": unknown to the host"));
		return;
	}
	void** table = static_cast<void**>(const_cast<void*>(reference.table));
	HostRecord& record = NewRecord(reference.header);
	// The number of slots saved and then written is the host's function count for the interface,
	// not a count read from the record.
	record.slotsBeforeBinding.assign(table, table + found->second.functions.size());
	for (size_t slot = 0; slot < found->second.functions.size(); ++slot)
		table[slot] = found->second.functions[slot];
	MarkBound(reference.header, record, _bound);
	_methodTables.push_back(id);
}

void Binding::BindDeclaration(DeclarationReference& reference)
{
	const std::string id(reference.header.id.characters, reference.header.id.Length());
	// Sources are asked in this order and the first object found wins: shared errors, data-type
	// objects, string transformations, loggers, then registries.
	const ObjectInstance* object = SharedError(id);
	if (object == nullptr)
		object = datatypes::DeclaredObject(id);
	if (object == nullptr)
		object = StringTransformationOfDeclaration(id);
	if (object == nullptr)
		object = LoggerOfDeclaration(id);
	// The registry is given this Binding as owner; Forget's DropOwner lets go of what it stored
	// for it.
	if (object == nullptr)
		object = hostregistries::RegistryOfDeclaration(id, this);
	if (object == nullptr)
	{
		_unresolved.push_back("declaration " + id + ": the stand-in makes no object for it");
		return;
	}
	HostRecord& record = NewRecord(reference.header);
	record.object = object;
	MarkBound(reference.header, record, _bound);
	++_boundDeclarations;
}

// ---- reading the chain ----
//
// The records come from a library the host does not trust: every list is followed once, to its end or to the first
// node it comes back to, every id the host reads must have its text, and every count must have its table. Only a
// chain that passes is bound, so a refused library has nothing of it bound and none of its code run.

namespace
{

// A count with no length of its table to be checked against: more than this is a corrupt record, not a table to read.
constexpr UInt64 MAX_DEPENDENCIES = 4096;

// One translation unit as ReadUnit collected it; Bind walks these lists rather than the library's
// pointers again.
struct ChainUnit
{
	std::string id;
	std::vector<EntityHeader*> entities;
	std::vector<EntityUsage*> usages;
};

// One module as ReadModule collected it, with the record it came from for its flags.
struct ChainModule
{
	ModuleDefinition* record = nullptr;
	std::string id;
	std::vector<std::string> dependencies;
	std::vector<ChainUnit> units;
	std::vector<EntityHeader*> references;
	std::vector<InternedIdInitializer*> internedIds;
};

// Follows a list from `head` by `next` into `nodes`, and answers the node it comes back to (null when it ends): a list
// the library's static initialisers built ends, and one that loops would be followed for ever.
template <typename Node, typename Next>
Node* FollowList(Node* head, Next next, std::vector<Node*>* nodes)
{
	// A node met a second time ends the walk: A→B→A pushes A and B and answers A, so callers
	// refuse on a non-null answer.
	std::unordered_set<const Node*> seen;
	for (Node* node = head; node != nullptr; node = next(node))
	{
		if (!seen.insert(node).second)
			return node;
		nodes->push_back(node);
	}
	return nullptr;
}

// The id's text; false when it has a length but no characters.
bool ReadId(const IdWords& id, std::string* text)
{
	// An empty id with no characters passes and reads as its TextOfId.
	if (id.characters == nullptr && id.Length() != 0)
		return false;
	*text = TextOfId(id);
	return true;
}

std::string WithoutText(const IdWords& id)
{
	// For a length of 5 this reads "has an id of 5 characters without its text".
	return "has an id of " + std::to_string(id.Length()) + " characters without its text";
}

// Returns false so callers can set the error and return in one statement.
bool Refuse(std::string* error, const std::string& reason)
{
	*error = reason;
	return false;
}

// The counts of a non-virtual interface against its method table and its method ids.
bool CheckMethodTable(const NonvirtualInterfaceReference& reference, const std::string& at, std::string* error)
{
	const std::string count = "a method count of " + std::to_string(reference.methodCount);
	if (reference.methodCount != 0 && reference.methodTable == nullptr)
		return Refuse(error, at + count + " without a method table");
	// The table's length comes from methodTableEnd: for 3 methods with 8-byte pointers, end −
	// table must be 24; 20 bytes fail both the count and the remainder test.
	const auto table = reinterpret_cast<uintptr_t>(reference.methodTable);
	const auto end = reinterpret_cast<uintptr_t>(reference.methodTableEnd);
	// end < table is tested first so the subtraction after it cannot wrap.
	if (end < table || (end - table) / sizeof(void*) != reference.methodCount || (end - table) % sizeof(void*) != 0)
		return Refuse(error, at + count + " for a method table of length "
								 + std::to_string(static_cast<Int64>(end - table) / static_cast<Int64>(sizeof(void*))));
	if (reference.methodCount != 0 && reference.methodIds == nullptr)
		return Refuse(error, at + count + " without method ids");
	return true;
}

bool ReadUnit(TranslationUnit* record, const std::string& at, ChainUnit* unit, std::string* error)
{
	const std::string here = at + "unit " + unit->id + ": ";
	// Nodes before a loop are kept in the unit, but the whole chain is refused with them.
	if (EntityHeader* loop = FollowList(
			record->Entities(), [](EntityHeader* entity) { return entity->next; }, &unit->entities))
		return Refuse(error, here + "the entity list comes back to " + TypeName(loop->type) + " " + TextOfId(loop->id));
	if (EntityUsage* loop = FollowList(
			record->usages, [](EntityUsage* usage) { return usage->next; }, &unit->usages))
		return Refuse(error, here + "the usage list comes back to " + DescribeUsage(*loop));
	return true;
}

bool ReadModule(ChainModule* module, std::string* error)
{
	ModuleDefinition& record = *module->record;
	const std::string at = "module " + module->id + ": ";

	if (record.dependencyCount != 0 && record.dependencies == nullptr)
		return Refuse(error,
					  at + "a dependency count of " + std::to_string(record.dependencyCount) + " without a table");
	// The dependency table has no end pointer to check the count against, so only this cap bounds
	// how far it is read.
	if (record.dependencyCount > MAX_DEPENDENCIES)
		return Refuse(error, at + "a dependency count of " + std::to_string(record.dependencyCount) + ", more than the "
								 + std::to_string(MAX_DEPENDENCIES) + " dependencies a module may name");
	for (UInt64 i = 0; i < record.dependencyCount; ++i)
		if (!ReadId(record.dependencies[i], &module->dependencies.emplace_back()))
			return Refuse(error,
						  at + "dependency " + std::to_string(i + 1) + " " + WithoutText(record.dependencies[i]));

	std::vector<TranslationUnit*> units;
	// Units are linked through their header's next, cast back to the unit type.
	TranslationUnit* unitLoop = FollowList(
		record.units, [](TranslationUnit* unit) { return reinterpret_cast<TranslationUnit*>(unit->header.next); },
		&units);
	// Unit ids before a loop are checked first, so a unit without text is named by its position in
	// the list.
	for (size_t i = 0; i < units.size(); ++i)
	{
		ChainUnit& unit = module->units.emplace_back();
		if (!ReadId(units[i]->header.id, &unit.id))
			return Refuse(error, at + "unit " + std::to_string(i + 1) + " " + WithoutText(units[i]->header.id));
	}
	if (unitLoop != nullptr)
		return Refuse(error, at + "the unit list comes back to unit " + TextOfId(unitLoop->header.id));
	// Units are read only once their list is known to end.
	for (size_t i = 0; i < units.size(); ++i)
		if (!ReadUnit(units[i], at, &module->units[i], error))
			return false;

	EntityHeader* referenceLoop = FollowList(
		record.references, [](EntityHeader* reference) { return reference->next; }, &module->references);
	for (size_t i = 0; i < module->references.size(); ++i)
	{
		const EntityHeader& reference = *module->references[i];
		std::string id;
		if (!ReadId(reference.id, &id))
			return Refuse(error, at + "reference " + std::to_string(i + 1) + " (" + TypeName(reference.type) + ") "
									 + WithoutText(reference.id));
		// Only a non-virtual interface has a count and table checked here; other reference types
		// need only a readable id.
		if (reference.type == TYPE::NONVIRTUAL_INTERFACE
			&& !CheckMethodTable(reinterpret_cast<const NonvirtualInterfaceReference&>(reference),
								 at + "interface " + id + ": ", error))
			return false;
	}
	if (referenceLoop != nullptr)
		return Refuse(error, at + "the reference list comes back to " + TypeName(referenceLoop->type) + " "
								 + TextOfId(referenceLoop->id));

	// An interned-id node's text may be null, so the message prints "(none)" for it.
	if (InternedIdInitializer* loop = FollowList(
			record.internedIds, [](InternedIdInitializer* node) { return node->next; }, &module->internedIds))
		return Refuse(error,
					  at + "the interned-id list comes back to " + (loop->text != nullptr ? loop->text : "(none)"));
	return true;
}

// Every module of the chain from g_ostrid with its lists; false, with the record that cannot be read, for a corrupt
// chain.
bool ReadChain(OstridBinary* binary, std::vector<ChainModule>* chain, std::string* error)
{
	std::vector<ModuleDefinition*> modules;
	ModuleDefinition* loop = FollowList(
		binary->moduleChain, [](ModuleDefinition* module) { return module->nextModule; }, &modules);
	for (size_t i = 0; i < modules.size(); ++i)
	{
		// A node that is not a module, or whose binary is not this export, ends the read, so a
		// chain running into another library's records is refused.
		if (modules[i]->header.type != TYPE::MODULE || modules[i]->binary != binary)
			return Refuse(error, "the module chain holds a record that is not a module of this library");
		ChainModule& module = chain->emplace_back();
		module.record = modules[i];
		if (!ReadId(modules[i]->header.id, &module.id))
			return Refuse(error,
						  "module " + std::to_string(i + 1) + " of the chain " + WithoutText(modules[i]->header.id));
	}
	if (loop != nullptr)
		return Refuse(error, "the module chain comes back to module " + TextOfId(loop->header.id));
	// Modules are read only after the module list is known to end.
	for (ChainModule& module : *chain)
		if (!ReadModule(&module, error))
			return false;
	return true;
}

} // namespace

std::vector<const char*> ChainExportNames()
{
	std::vector<const char*> names;
	// Names come in GENERATIONS order; several generations may name the same export, so each name
	// is kept once by strcmp.
	for (const hld::generations::Generation& generation : hld::generations::GENERATIONS)
	{
		const char* name = generation.chainExport.name;
		if (name != nullptr
			&& std::none_of(names.begin(), names.end(), [&](const char* known) { return std::strcmp(known, name) == 0; }))
			names.push_back(name);
	}
	return names;
}

const hld::generations::ChainExport* ChainExportOfWord(UInt64 firstWord)
{
	// The first generation whose export has a name and begins with this word; null when none does.
	for (const hld::generations::Generation& generation : hld::generations::GENERATIONS)
		if (generation.chainExport.name != nullptr && generation.chainExport.firstWord == firstWord)
			return &generation.chainExport;
	return nullptr;
}

std::string ChainExportRefusal(const char* name, UInt64 firstWord)
{
	const hld::generations::ChainExport* format = ChainExportOfWord(firstWord);
	// A known word is accepted when no name is given or the name matches its generation's export;
	// a word known only under another export's name is refused.
	if (format != nullptr && (name == nullptr || std::strcmp(name, format->name) == 0))
		return {};
	// The words this host binds, by export: "g_ostrid: 23004 or 21014; g_privateBinary: 1".
	std::string known;
	for (const char* exportName : ChainExportNames())
	{
		std::vector<UInt64> words;
		for (const hld::generations::Generation& generation : hld::generations::GENERATIONS)
		{
			const hld::generations::ChainExport& chain = generation.chainExport;
			if (chain.name != nullptr && std::strcmp(chain.name, exportName) == 0
				&& std::find(words.begin(), words.end(), chain.firstWord) == words.end())
				words.push_back(chain.firstWord);
		}
		// Each export lists its distinct words joined by " or ", and exports are joined by "; ".
		known += (known.empty() ? "" : "; ") + std::string(exportName) + ":";
		for (size_t i = 0; i < words.size(); ++i)
			known += (i == 0 ? " " : " or ") + std::to_string(words[i]);
	}
	return std::string(name != nullptr ? name : "the chain export") + " begins with " + std::to_string(firstWord)
		   + ", which no host generation writes there (" + known + ")";
}

bool Binding::Bind(OstridBinary* binary, const BindOptions& options, std::string* error)
{
	// These are set before any check, so after a refusal _initializerOffset is still zero and
	// Release leaves the initializer slot alone.
	_binary = binary;
	_initializerOffset = 0;
	_options = options;
	if (binary == nullptr)
	{
		*error = "the library exports no module chain";
		return false;
	}
	// `abi` is the export's first word, which picks the generation and so the initializer's
	// offset.
	const hld::generations::ChainExport* format = ChainExportOfWord(binary->abi);
	if (format == nullptr)
	{
		*error = ChainExportRefusal(nullptr, binary->abi);
		return false;
	}
	std::vector<ChainModule> chain;
	// Nothing has been written yet: a chain that fails here leaves every library record as it was
	// loaded.
	if (!ReadChain(binary, &chain, error))
		return false;
	_initializerOffset = format->initializerOffset;
	// The initializer is written only once the whole chain has been read.
	binary->InitializerAt(_initializerOffset) = &HostInitializer;

	for (const ChainModule& module : chain)
	{
		ModuleSummary summary;
		summary.id = module.id;
		summary.flags = module.record->header.flags;
		summary.dependencies = module.dependencies;
		for (const ChainUnit& unit : module.units)
		{
			summary.units.push_back(unit.id);
			for (const EntityUsage* usage : unit.usages)
				summary.usages.push_back(unit.id + ": " + DescribeUsage(*usage));
		}
		_modules.push_back(std::move(summary));

		for (EntityHeader* reference : module.references)
		{
			const std::string id = TextOfId(reference->id);
			// A reference named in leaveUnbound is skipped by id, keeping its load-time contents
			// and no record.
			if (_options.leaveUnbound.count(id) != 0)
				continue;
			switch (reference->type)
			{
				case TYPE::NONVIRTUAL_INTERFACE:
					BindNonvirtual(*reinterpret_cast<NonvirtualInterfaceReference*>(reference));
					break;
				case TYPE::INTERFACE:
					BindVirtual(*reinterpret_cast<InterfaceReference*>(reference));
					break;
				case TYPE::INTERFACE_NVMTABLE:
					BindMethodTable(*reinterpret_cast<InterfaceNvmTableReference*>(reference));
					break;
				case TYPE::DECLARATION:
				case TYPE::REGISTRY:
				case TYPE::CLASS:
				case TYPE::COMPONENT:
					BindDeclaration(*reinterpret_cast<DeclarationReference*>(reference));
					break;
				// Modules, units, dependencies and initialisation entities are not references the
				// host binds.
				default:
					break;
			}
		}

		// Interned identifiers go only to a library that can give them back: one whose system interface is bound.
		if (_options.leaveUnbound.count(hostif::System::ID) != 0)
			continue;
		for (InternedIdInitializer* node : module.internedIds)
		{
			Result<InternedIdBlock*> interned;
			// On an error the node's target is left as loaded and the failure goes to Unresolved.
			PrivateGetInternedId(&interned, LiteralId::Of(node->text));
			if (interned.IsError())
			{
				_unresolved.push_back(std::string("interned id ") + (node->text != nullptr ? node->text : "(none)")
									  + ": " + DescribeError(static_cast<const ObjectInstance*>(interned.error)));
				continue;
			}
			*node->target = interned.value;
			// Node and block are kept so Release can clear the target and return the block.
			_interned.push_back(InternedTarget{node, interned.value});
			_modules.back().internedIds.emplace_back(node->text);
		}
	}

	// Initialisation callbacks, module by module from the chain's head.
	for (const ChainModule& module : chain)
		for (const ChainUnit& unit : module.units)
			for (EntityHeader* entity : unit.entities)
				if (entity->type == TYPE::INITIALIZATION)
				{
					auto* initialization = reinterpret_cast<InitializationEntity*>(entity);
					// An entity without init is still listed, so its free callback runs on unload.
					if (initialization->init != nullptr)
					{
						const Result<void> started = initialization->init();
						// A failing callback is recorded and the rest still run; Bind still
						// answers true.
						if (started.IsError())
							_failedStartups.push_back(unit.id + " of " + module.id + ": "
													  + DescribeError(static_cast<const ObjectInstance*>(started.error)));
					}
					_initialized.push_back(initialization);
				}
	return true;
}

void Binding::PrepareUnload()
{
	// Free callbacks run in the reverse of the order the init callbacks ran; the list is then
	// cleared so a second call runs none.
	for (auto it = _initialized.rbegin(); it != _initialized.rend(); ++it)
		if ((*it)->free != nullptr)
			(*it)->free();
	_initialized.clear();
	configuration::ForgetLibrary(_binary);
}

void Binding::Forget()
{
	// Forget never touches the library's records, which may already be unmapped after dlclose; it
	// only drops what the host holds.
	hostregistries::DropOwner(this);
	_bound.clear();
	_interned.clear();
	ClearCurrentErrors();
	_records.clear();
	_binary = nullptr;
	_initializerOffset = 0;
}

void Binding::Release()
{
	PrepareUnload();
	// The interned identifiers the host handed out: its reference goes, and the node's target reads empty again.
	for (const InternedTarget& interned : _interned)
		if (*interned.node->target == interned.block)
		{
			*interned.node->target = nullptr;
			ReleaseInternedId(interned.block);
		}
	// Last bound first: two records may share a table (an interface's static part and its method-table record).
	for (auto it = _bound.rbegin(); it != _bound.rend(); ++it)
		Unbind(**it);
	// An offset of zero means Bind never wrote the initializer.
	if (_binary != nullptr && _initializerOffset != 0)
		_binary->InitializerAt(_initializerOffset) = nullptr;
	Forget();
}

} // namespace standin

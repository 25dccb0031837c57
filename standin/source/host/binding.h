// Binding a library's module records: walk the chain from its chain export (g_ostrid, or g_privateBinary in the
// 20004 generation), fill each non-virtual interface's method table
// by method-id text, give each virtual interface its displacement, bind declarations for lazy resolution through
// the host's initializer, mark what is bound INITIALIZED, and run the initialisation callbacks.
#pragma once

#include "dispatch.h"
#include "hosterrors.h"
#include "hld_generations.h"
#include "ostrid/records.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

namespace standin
{

// The names a library may export its module chain under, each once, newest generation first.
std::vector<const char*> ChainExportNames();

// The generation's chain export that begins with this word (23004 or 21014: g_ostrid, 1: g_privateBinary); null for
// a word no generation writes.
const hld::generations::ChainExport* ChainExportOfWord(ostrid::UInt64 firstWord);

// Why the host cannot bind a chain exported under `name` (null: the name is not known) that begins with
// `firstWord`, in one sentence; empty when it can.
std::string ChainExportRefusal(const char* name, ostrid::UInt64 firstWord);

struct BindOptions
{
	// Interface or declaration ids the host leaves unbound (tests of the unresolved paths).
	std::set<std::string> leaveUnbound;
};

// The host's own record of an entity it bound a reference to; it starts with an entity header like the module's.
struct HostRecord
{
	ostrid::EntityHeader header{};
	// For a declaration: where the host keeps the declared object (the holder the initializer hands out).
	const ostrid::ObjectInstance* object = nullptr;
	bool ownsObject = false;
	std::string id;
	// For a non-virtual interface: what its method table held before binding (the start-up placeholders).
	std::vector<void*> slotsBeforeBinding;
};

struct ModuleSummary
{
	std::string id;
	ostrid::UInt32 flags = 0;
	std::vector<std::string> dependencies;
	std::vector<std::string> units;
	// The usage nodes of its units, one line each: "unit: name (kind, header)".
	std::vector<std::string> usages;
	// The texts of the module's interned-id nodes the host filled.
	std::vector<std::string> internedIds;
};

class Binding
{
public:
	Binding() = default;
	~Binding();
	Binding(const Binding&) = delete;
	Binding& operator=(const Binding&) = delete;

	// Binds every record reachable from `binary`, a chain export of any generation: its first word says which, and so
	// where the host writes its initializer. False, with the reason, for a word no generation writes, and when the
	// records cannot be read: a corrupt chain is refused by the record that cannot be read, before anything of it is
	// bound.
	bool Bind(ostrid::OstridBinary* binary, const BindOptions& options, std::string* error);
	// Runs the free callbacks, takes back every binding it wrote (the records read as they did at load) and releases
	// what the host made for the library, the entries it stored in the host's registries among them. For records that
	// stay in memory (a test program's own).
	void Release();
	// Unloading a library as the host does, with everything still bound so that its static destructors can hand back
	// what they hold: the free callbacks run first, the library is unloaded, then the host forgets it without
	// touching its records again and lets go of what the library left in the host's registries.
	void PrepareUnload();
	void Forget();

	const std::vector<ModuleSummary>& Modules() const { return _modules; }
	// What could not be bound, one line each (unknown interfaces, unknown method ids, unknown declarations).
	const std::vector<std::string>& Unresolved() const { return _unresolved; }
	// The initialisation callbacks that answered an error: the unit, its module and the error, one line each.
	const std::vector<std::string>& FailedStartups() const { return _failedStartups; }
	int BoundInterfaces() const { return _boundInterfaces; }
	int BoundVirtualInterfaces() const { return _boundVirtual; }
	int BoundDeclarations() const { return _boundDeclarations; }
	// The ids of the method-table records whose tables the host filled.
	const std::vector<std::string>& MethodTables() const { return _methodTables; }

private:
	HostRecord& NewRecord(const ostrid::EntityHeader& reference);
	void BindNonvirtual(ostrid::NonvirtualInterfaceReference& reference);
	void BindVirtual(ostrid::InterfaceReference& reference);
	void BindDeclaration(ostrid::DeclarationReference& reference);
	void BindMethodTable(ostrid::InterfaceNvmTableReference& reference);

	ostrid::OstridBinary* _binary = nullptr;
	ostrid::Int _initializerOffset = 0;
	BindOptions _options;
	std::deque<HostRecord> _records;
	std::vector<ostrid::InitializationEntity*> _initialized;
	std::vector<ostrid::EntityHeader*> _bound;
	std::vector<ModuleSummary> _modules;
	std::vector<std::string> _unresolved;
	std::vector<std::string> _methodTables;
	std::vector<std::string> _failedStartups;
	struct InternedTarget
	{
		ostrid::InternedIdInitializer* node;
		ostrid::InternedIdBlock* block;
	};
	std::vector<InternedTarget> _interned;
	int _boundInterfaces = 0;
	int _boundVirtual = 0;
	int _boundDeclarations = 0;
};

// The initializer the host writes into the chain export.
void HostInitializer(ostrid::ErrorWord* out, const void* binding, const ostrid::IdWords* id);

} // namespace standin

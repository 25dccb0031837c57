// A small module chain laid out as a library exports it, and the ways of corrupting it that the host must refuse.
// The broken test libraries build it at load with one corruption each (BROKEN_CASE); the binding tests build it in
// the test program and go through every case.
//
// Intact, the chain holds two modules. The head, net.ostridexample.broken.plugin, has one unit and depends on the
// tail. The tail, net.ostridexample.broken.framework, has two units (the first with an initialisation entity and a
// dependency entity, the second with two usages), a declaration and the system interface with one method, and two
// interned ids.
#pragma once

#include "ostrid/records.h"

#include <iterator>
#include <string_view>

namespace brokenchain
{

using namespace ostrid;
using namespace ostrid::EntityBase;

inline constexpr const Char* HEAD_MODULE = "net.ostridexample.broken.plugin";
inline constexpr const Char* TAIL_MODULE = "net.ostridexample.broken.framework";

// How often the initialisation entity's callback ran.
inline int g_starts = 0;

inline Result<void> Start()
{
	++g_starts;
	return {};
}

struct Chain
{
	ModuleDefinition modules[2];
	TranslationUnit units[3];
	LiteralId dependencies[1];
	DeclarationReference declaration;
	NonvirtualInterfaceReference interface;
	void* methodTable[1];
	InitializationEntity initialization;
	DependencyEntity dependency;
	EntityUsage usages[2];
	InternedIdInitializer internedIds[2];
	InternedIdBlock* internedTargets[2];
};

inline void Header(EntityHeader& header, TYPE type, const Char* id, TranslationUnit* owner)
{
	header = EntityHeader{};
	header.type = type;
	header.id = LiteralId::Of(id);
	header.owner = owner;
	header.flags = FLAGS::CONSTRUCTED;
}

// Lays the intact chain out in `chain` and hangs it from `binary`.
inline void Build(Chain& chain, OstridBinary& binary)
{
	chain = Chain{};
	binary = OstridBinary{};
	binary.abi = FRAMEWORK_ABI;
	binary.moduleChain = &chain.modules[0];

	ModuleDefinition& head = chain.modules[0];
	ModuleDefinition& tail = chain.modules[1];
	Header(head.header, TYPE::MODULE, HEAD_MODULE, &chain.units[0]);
	Header(tail.header, TYPE::MODULE, TAIL_MODULE, &chain.units[1]);
	head.binary = &binary;
	tail.binary = &binary;
	head.nextModule = &tail;

	head.units = &chain.units[0];
	chain.dependencies[0] = LiteralId::Of(TAIL_MODULE);
	head.dependencies = chain.dependencies;
	head.dependencyCount = 1;

	const Char* unitNames[] = {"main.cpp", "register.cpp", "system.cpp"};
	for (int i = 0; i < 3; ++i)
	{
		Header(chain.units[i].header, TYPE::TRANSLATION_UNIT, unitNames[i], &chain.units[i]);
		chain.units[i].header.kindSpecific = i == 0 ? &head : &tail;
	}
	tail.units = &chain.units[1];
	chain.units[1].header.next = &chain.units[2].header;

	Header(chain.initialization.header, TYPE::INITIALIZATION, "register.cpp", &chain.units[1]);
	chain.initialization.init = &Start;
	Header(chain.dependency.header, TYPE::DEPENDENCY, "net.ostridexample.broken.needs", &chain.units[1]);
	chain.units[1].header.binding = &chain.initialization.header;
	chain.initialization.header.next = &chain.dependency.header;
	chain.units[1].entityTail = &chain.dependency.header;

	Header(chain.declaration.header, TYPE::DECLARATION, "net.ostridexample.broken.declared", &chain.units[1]);
	Header(chain.interface.header, TYPE::NONVIRTUAL_INTERFACE, "net.ostrid.interface.system", &chain.units[2]);
	chain.interface.methodTable = chain.methodTable;
	chain.interface.methodTableEnd = chain.methodTable + 1;
	chain.interface.methodIds = "Unknown@0";
	chain.interface.methodCount = 1;
	tail.references = &chain.declaration.header;
	chain.declaration.header.next = &chain.interface.header;

	chain.usages[0].entity = &chain.interface.header;
	chain.usages[0].headerPath = "ostrid/interfaces.h";
	chain.usages[1].name = "net.ostridexample.broken.byname";
	chain.usages[0].next = &chain.usages[1];
	chain.units[2].usages = &chain.usages[0];

	chain.internedIds[0] = InternedIdInitializer{&chain.internedTargets[0], "broken.first", &chain.internedIds[1]};
	chain.internedIds[1] = InternedIdInitializer{&chain.internedTargets[1], "broken.second", nullptr};
	tail.internedIds = &chain.internedIds[0];
}

struct Case
{
	const Char* name;
	void (*corrupt)(Chain& chain);
	// What the host's refusal says, after "cannot bind: ".
	const Char* refusal;
};

// Every walk the host makes over the chain, brought to loop; every id it reads, without its text; every count it
// reads, without the table behind it.
inline constexpr Case CASES[] = {
	{"module_loop", [](Chain& c) { c.modules[1].nextModule = &c.modules[0]; },
	 "the module chain comes back to module net.ostridexample.broken.plugin"},
	{"unit_loop", [](Chain& c) { c.units[2].header.next = &c.units[1].header; },
	 "module net.ostridexample.broken.framework: the unit list comes back to unit register.cpp"},
	{"entity_loop", [](Chain& c) { c.dependency.header.next = &c.initialization.header; },
	 "module net.ostridexample.broken.framework: unit register.cpp: the entity list comes back to initialization "
	 "register.cpp"},
	{"usage_loop", [](Chain& c) { c.usages[1].next = &c.usages[0]; },
	 "module net.ostridexample.broken.framework: unit system.cpp: the usage list comes back to "
	 "net.ostrid.interface.system (interface, ostrid/interfaces.h)"},
	{"reference_loop", [](Chain& c) { c.interface.header.next = &c.declaration.header; },
	 "module net.ostridexample.broken.framework: the reference list comes back to declaration "
	 "net.ostridexample.broken.declared"},
	{"interned_loop", [](Chain& c) { c.internedIds[1].next = &c.internedIds[0]; },
	 "module net.ostridexample.broken.framework: the interned-id list comes back to broken.first"},
	{"module_id_without_text", [](Chain& c) { c.modules[1].header.id.characters = nullptr; },
	 "module 2 of the chain has an id of 34 characters without its text"},
	{"unit_id_without_text", [](Chain& c) { c.units[2].header.id.characters = nullptr; },
	 "module net.ostridexample.broken.framework: unit 2 has an id of 10 characters without its text"},
	{"reference_id_without_text", [](Chain& c) { c.interface.header.id.characters = nullptr; },
	 "module net.ostridexample.broken.framework: reference 2 (interface) has an id of 27 characters without its text"},
	{"dependency_id_without_text", [](Chain& c) { c.dependencies[0].characters = nullptr; },
	 "module net.ostridexample.broken.plugin: dependency 1 has an id of 34 characters without its text"},
	{"dependencies_without_table", [](Chain& c) { c.modules[0].dependencies = nullptr; },
	 "module net.ostridexample.broken.plugin: a dependency count of 1 without a table"},
	{"dependency_count_past_maximum", [](Chain& c) { c.modules[0].dependencyCount = 1ULL << 40; },
	 "module net.ostridexample.broken.plugin: a dependency count of 1099511627776, more than the 4096 dependencies a "
	 "module may name"},
	{"interface_without_method_table",
	 [](Chain& c) {
		 c.interface.methodTable = nullptr;
		 c.interface.methodTableEnd = nullptr;
	 },
	 "module net.ostridexample.broken.framework: interface net.ostrid.interface.system: a method count of 1 without a "
	 "method table"},
	{"method_table_shorter_than_count", [](Chain& c) { c.interface.methodCount = 3; },
	 "module net.ostridexample.broken.framework: interface net.ostrid.interface.system: a method count of 3 for a "
	 "method table of length 1"},
	{"interface_without_method_ids", [](Chain& c) { c.interface.methodIds = nullptr; },
	 "module net.ostridexample.broken.framework: interface net.ostrid.interface.system: a method count of 1 without "
	 "method ids"},
};

// The position of the named case in CASES; -1 for none.
constexpr int IndexOf(std::string_view name)
{
	for (int i = 0; i < static_cast<int>(std::size(CASES)); ++i)
		if (name == CASES[i].name)
			return i;
	return -1;
}

} // namespace brokenchain

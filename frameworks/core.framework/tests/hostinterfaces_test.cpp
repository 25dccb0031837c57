// The host interface tables as the host reads them: the method ids it matches when it binds, the method counts of
// the tables it fills, the ids whose hashes the host fixes, the call kinds of the slots, and the shape of the virtual
// interfaces and declarations.
#include "ostrid/interfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{

using namespace ostrid;
namespace hi = ostrid::hostif;
namespace FLAGS = ostrid::EntityBase::FLAGS;

// A flattened view of one nonvirtual interface table, gathered from the hostif namespace so that
// every table can be walked through one type. count is the number of methods the table declares,
// and kind is its reference kind flag. ids and idsSize are the packed id list that ParseIds
// splits. methods and nullReturnTypes are indexed by slot and are set only for tables built from
// the called-interface list.
struct NonvirtualTable
{
	std::string_view id;
	UInt64 count;
	UInt32 kind;
	// Start of the zero-separated method id list. idsSize is the size of the whole array, so
	// ParseIds also sees whatever bytes follow the last id.
	const Char* ids;
	std::size_t idsSize;
	const methodid::MethodSpec* methods; // the called interfaces' rows; null for the uncalled ones
	// One entry per slot, parallel to methods, and null under the same condition.
	const NULL_RETURN_TYPE* nullReturnTypes;
};

// Builds the list by expanding two X-macro lists over the same push_back. The called interfaces
// come first, with their method and null-return rows. The uncalled ones follow, with both pointers
// null. Only the macro's Name argument is used: id, count and kind come from the hostif members
// themselves. Each call builds a fresh vector.
std::vector<NonvirtualTable> NonvirtualTables()
{
	std::vector<NonvirtualTable> tables;
#define TEST_CALLED_TABLE(Name, IdText, Count, Kind)                                                                 \
	tables.push_back({hi::Name::ID, hi::Name::COUNT, hi::Name::REFERENCE_KIND, hi::Name::METHOD_IDS.data(),          \
					  hi::Name::METHOD_IDS.size(), hi::Name::METHODS, hi::Name::NULL_RETURN_TYPES});
	OSTRID_NONVIRTUAL_INTERFACES(TEST_CALLED_TABLE)
#undef TEST_CALLED_TABLE
#define TEST_UNCALLED_TABLE(Name, IdText, Count, Kind)                                                               \
	tables.push_back({hi::Name::ID, hi::Name::COUNT, hi::Name::REFERENCE_KIND, hi::Name::METHOD_IDS.data(),          \
					  hi::Name::METHOD_IDS.size(), nullptr, nullptr});
	OSTRID_UNCALLED_INTERFACES(TEST_UNCALLED_TABLE)
#undef TEST_UNCALLED_TABLE
	return tables;
}

// A linear search by interface id over a vector built on the first call. The returned pointer
// stays valid for the rest of the run because the vector is a function-local static. Returns null
// when no table has that id, which callers turn into a failed assertion.
const NonvirtualTable* FindTable(std::string_view id)
{
	static const std::vector<NonvirtualTable> tables = NonvirtualTables();
	for (const NonvirtualTable& table : tables)
		if (table.id == id)
			return &table;
	return nullptr;
}

// A flattened view of one virtual interface. flags takes the macro's REFERENCE_KIND, record points
// at the interface's own reference record, and base points at the record BaseRecord() names. The
// tests compare record and base pointers to work out inheritance.
struct VirtualTable
{
	std::string_view id;
	std::string_view className;
	UInt32 flags;
	UInt64 count;
	const Char* ids;
	std::size_t idsSize;
	const InterfaceReference* record;
	const InterfaceReference* base;
};

// Uses the same X-macro scheme as NonvirtualTables over the virtual interface list. The vector
// keeps the macro's order, which BasesAndFlags relies on to check that bases come first.
std::vector<VirtualTable> VirtualTables()
{
	std::vector<VirtualTable> tables;
#define TEST_VIRTUAL_TABLE(Name, IdText, ClassName, Base, Kind, METHODS_OF)                                          \
	tables.push_back({hi::virt::Name::ID, hi::virt::Name::CLASS_NAME, hi::virt::Name::REFERENCE_KIND,                \
					  hi::virt::Name::COUNT, hi::virt::Name::METHOD_IDS.data(), hi::virt::Name::METHOD_IDS.size(),   \
					  &hi::virt::Name::reference, hi::virt::Name::BaseRecord()});
	OSTRID_VIRTUAL_INTERFACES(TEST_VIRTUAL_TABLE)
#undef TEST_VIRTUAL_TABLE
	return tables;
}

// The ids of a list, one after the other up to the first empty one; `tailIsZero` tells whether only zero bytes
// follow the last id and every id ended inside the list.
struct ParsedIds
{
	// The ids in list order, so slot k of a table is ids[k].
	std::vector<std::string> ids;
	Bool tailIsZero = true;
};

// at marks the start of an id, and end scans forward to its zero byte. The id is then copied and
// at jumps past the terminator. The loop stops at the first zero found where an id should start,
// and every byte after that must be zero. Example: "A@1\0B@2\0\0\0" with size 10 yields A@1 and
// B@2, stops at byte 8, then checks bytes 8 and 9. A size of 0 yields no ids with tailIsZero true.
ParsedIds ParseIds(const Char* list, std::size_t size)
{
	ParsedIds parsed;
	std::size_t at = 0;
	while (at < size && list[at] != 0)
	{
		std::size_t end = at;
		while (end < size && list[end] != 0)
			++end;
		// The id ran to the end of the array without a zero byte. It is dropped, but the ids
		// before it are still returned.
		if (end == size)
		{
			parsed.tailIsZero = false;
			return parsed;
		}
		parsed.ids.emplace_back(list + at, end - at);
		at = end + 1;
	}
	// Anything nonzero after the empty id marks the list bad rather than being parsed. This
	// includes a second run of ids after a doubled zero.
	for (; at < size; ++at)
		if (list[at] != 0)
			parsed.tailIsZero = false;
	return parsed;
}

// "Name@hash": an identifier, "@", 1 to 16 lower-case hexadecimal digits without a leading zero.
Bool IsWellFormedMethodId(std::string_view id)
{
	// Requires exactly one '@', and not at the start. Rejecting at == 0 here also guarantees that
	// name[0] below exists. "Alloc@1@2" fails on the second find.
	std::size_t at = id.find('@');
	if (at == std::string_view::npos || at == 0 || id.find('@', at + 1) != std::string_view::npos)
		return false;
	std::string_view name = id.substr(0, at);
	std::string_view hash = id.substr(at + 1);
	// The name must be an identifier: no leading digit, then only letters, digits and underscores.
	// "Al loc@1" fails on the space.
	if (std::isdigit(static_cast<UChar>(name[0])))
		return false;
	for (Char c : name)
		if (!std::isalnum(static_cast<UChar>(c)) && c != '_')
			return false;
	// The hash must be 1 to 16 characters, not start with '0', and use only 0-9 and a-f. The
	// explicit ranges, rather than isxdigit, are what reject upper case. A 17-digit hash fails on
	// its size.
	if (hash.empty() || hash.size() > 16 || hash[0] == '0')
		return false;
	for (Char c : hash)
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
			return false;
	return true;
}

// The shared check for both kinds of table. The list must end with a zero tail and hold exactly
// count ids, each well formed and none repeated. SCOPED_TRACE prefixes every failure with the
// interface id, since the calling loops give no other context.
void ExpectWellFormedIdList(std::string_view interfaceId, const Char* list, std::size_t size, UInt64 count)
{
	SCOPED_TRACE(std::string(interfaceId));
	ParsedIds parsed = ParseIds(list, size);
	EXPECT_TRUE(parsed.tailIsZero);
	EXPECT_EQ(parsed.ids.size(), count);
	std::set<std::string> seen;
	for (const std::string& id : parsed.ids)
	{
		EXPECT_TRUE(IsWellFormedMethodId(id)) << id;
		// insert's second member is false when the id was already in the set.
		EXPECT_TRUE(seen.insert(id).second) << "twice: " << id;
	}
}

// Reparses the list on each call. A slot past the last id yields an empty string, so the test's
// comparison fails and shows the expected text instead of reading out of range.
std::string MethodIdAt(const NonvirtualTable& table, UInt64 slot)
{
	ParsedIds parsed = ParseIds(table.ids, table.idsSize);
	return slot < parsed.ids.size() ? parsed.ids[slot] : std::string();
}

// Pins the grammar of IsWellFormedMethodId with accepted and rejected samples. Any change that
// loosens or tightens the checker shows here before the table tests run.
TEST(MethodIdCheck, RecognisesNameAtHash)
{
	struct Case
	{
		const Char* id;
		Bool wellFormed;
	};
	const Case cases[] = {
		{"Alloc@d4943981fe847ee3", true},
		{"_ConsoleOutput@bed46b61629a68bb", true},
		{"Method0@1", true},
		{"Alloc@0d4943981fe847ee", false},   // leading zero
		{"Alloc@D4943981FE847EE3", false},   // upper case
		{"Alloc@d4943981fe847ee3a", false},  // 17 digits
		{"Alloc@", false},
		{"@d4943981fe847ee3", false},
		{"Alloc", false},
		{"Al loc@1", false},
		{"Alloc@1@2", false},
	};
	for (const Case& c : cases)
		EXPECT_EQ(IsWellFormedMethodId(c.id), c.wellFormed) << c.id;
}

// Runs over called and uncalled tables alike, since both kinds carry an id list.
TEST(NonvirtualInterfaces, EveryTableListsOneWellFormedUniqueIdPerMethod)
{
	for (const NonvirtualTable& table : NonvirtualTables())
		ExpectWellFormedIdList(table.id, table.ids, table.idsSize, table.count);
}

// The table count and the summed method count together catch a table added to, removed from or
// resized in either macro list. Ids must also be unique and lie under one of the three accepted
// prefixes.
TEST(NonvirtualInterfaces, SixtySixTablesHold684Methods)
{
	std::vector<NonvirtualTable> tables = NonvirtualTables();
	EXPECT_EQ(tables.size(), 66u);
	UInt64 methods = 0;
	std::set<std::string_view> ids;
	for (const NonvirtualTable& table : tables)
	{
		methods += table.count;
		EXPECT_TRUE(ids.insert(table.id).second) << "twice: " << table.id;
		const Bool named = table.id.starts_with("net.ostrid.interface.") ||
						   table.id.starts_with("net.ostrid.reflection.interface.") ||
						   table.id == "net.ostrid.datatype.builder";
		EXPECT_TRUE(named) << table.id;
	}
	EXPECT_EQ(methods, 684u);
}

// Spot checks that the id the host matches at a slot is exactly the listed text, hash included. A
// method that moves slot or a hash that changes fails here. The same name can sit at two slots,
// such as system 20 and 21, told apart only by the hash.
TEST(NonvirtualInterfaces, PrintedIdsStandVerbatimAtTheirSlots)
{
	struct Case
	{
		const Char* interfaceId;
		UInt64 slot;
		const Char* methodId;
	};
	const Case cases[] = {
		{"net.ostrid.interface.system", 0, "_ConsoleOutput@bed46b61629a68bb"},
		{"net.ostrid.interface.system", 1, "GetConsoleOutputType@73a0d452f0eb4232"},
		{"net.ostrid.interface.system", 2, "Alloc@d4943981fe847ee3"},
		{"net.ostrid.interface.system", 3, "AllocClear@d4943981fe847ee3"},
		{"net.ostrid.interface.system", 13, "ConfigurationRegister@5b17997de64ab6c8"},
		{"net.ostrid.interface.system", 20, "SetCurrentError@5c92a89e5387b461"},
		{"net.ostrid.interface.system", 21, "SetCurrentError@290a739c0e312992"},
		{"net.ostrid.interface.system", 32, "FreeWithDestructorI@5ecead73482df405"},
		{"net.ostrid.interface.logger", 5, "Write@c8a101188b3e8002"},
		{"net.ostrid.interface.string", 4, "Append@7c7b1ef58516dfa6"},
		{"net.ostrid.interface.string", 32, "GetCStringAppendArray@bb0fd4ce1cc72397"},
		{"net.ostrid.interface.string", 34, "SetCString@64cb3d0723e855cd"},
		{"net.ostrid.interface.string", 41, "GetAndCacheConstString@3443f26ad094b648"},
		{"net.ostrid.interface.stringconversion", 19, "FormatXArgs@8845f7e79fb4d709"},
		{"net.ostrid.interface.resource", 5, "LoadResourceString@1f420772fb62b485"},
		{"net.ostrid.interface.jobqueue", 2, "GetMainThreadQueue@9807a496a0827a66"},
		{"net.ostrid.interface.threadservices", 0, "GetCurrentThreadType@fa83887c9a9d4f17"},
	};
	for (const Case& c : cases)
	{
		const NonvirtualTable* table = FindTable(c.interfaceId);
		ASSERT_NE(table, nullptr) << c.interfaceId;
		EXPECT_EQ(MethodIdAt(*table, c.slot), c.methodId) << c.interfaceId << " slot " << c.slot;
	}
}

// The slots other code reaches by number: each must hold the method it means.
TEST(NonvirtualInterfaces, SlotsReachedByNumberHoldTheirMethods)
{
	struct Case
	{
		const Char* interfaceId;
		UInt64 slot;
		const Char* text;
	};
	const Case cases[] = {
		{"net.ostrid.interface.system", 5, "Free"},
		{"net.ostrid.interface.system", 25, "PrivateGetInternedId"},
		{"net.ostrid.interface.system", 26, "PrivateFreeInternedId"},
		{"net.ostrid.interface.string", 0, "Free"},
		{"net.ostrid.interface.string", 29, "Alloc"},
		{"net.ostrid.interface.string", 30, "Alloc"},
		{"net.ostrid.interface.string", 40, "GetAndCacheConstString"},
		{"net.ostrid.interface.cstring", 0, "Free"},
		{"net.ostrid.interface.cstring", 29, "Alloc"},
		{"net.ostrid.interface.cstring", 30, "Alloc"},
		{"net.ostrid.interface.cstring", 36, "GetAndCacheConstString"},
		{"net.ostrid.interface.class", 13, "CreatePointer"},
		{"net.ostrid.interface.class", 16, "DeleteInstance"},
		{"net.ostrid.interface.class", 17, "DestructInstance"},
		{"net.ostrid.interface.class", 18, "CopyInstance"},
		{"net.ostrid.interface.datatypelib", 0, "GetDataTypeType"},
		{"net.ostrid.interface.datatypelib", 1, "GetVoidType"},
		{"net.ostrid.interface.datatypelib", 5, "GetParametricTypeType"},
		{"net.ostrid.interface.datatypelib", 10, "GetTupleMemberOffsets"},
		{"net.ostrid.interface.datatypelib", 11, "GetDelegateType"},
		{"net.ostrid.interface.datatypelib", 12, "GetDelegateType"},
		{"net.ostrid.interface.datatypelib", 25, "GetDataType"},
		{"net.ostrid.interface.datatypelib", 35, "PrivateIsBaseOfOrSame"},
		{"net.ostrid.interface.datatypelib", 39, "PrivateHandleUnreferencedType"},
		{"net.ostrid.interface.datatypelib", 42, "PrivateGetNamedTupleMembers"},
		{"net.ostrid.interface.weakrefservices", 1, "AddWeakReference"},
		{"net.ostrid.interface.weakrefservices", 2, "RemoveWeakReference"},
		{"net.ostrid.interface.weakrefservices", 3, "MoveWeakReference"},
		{"net.ostrid.interface.weakrefservices", 4, "CopyWeakReference"},
		{"net.ostrid.interface.weakrefservices", 5, "ClearAllWeakReferences"},
		{"net.ostrid.interface.registry", 5, "InsertEntry"},
		{"net.ostrid.interface.registry", 6, "EraseEntry"},
		{"net.ostrid.interface.url", 0, "Free"},
		{"net.ostrid.datatype.builder", 0, "GetDataTypeName"},
		{"net.ostrid.datatype.builder", 1, "RecurseDataType"},
	};
	// Checks the name stored in the MethodSpec row, which carries no hash. The ASSERTs stop a case
	// early if its interface has no method rows or the slot lies past count, so methods is never
	// indexed out of range.
	for (const Case& c : cases)
	{
		const NonvirtualTable* table = FindTable(c.interfaceId);
		ASSERT_NE(table, nullptr) << c.interfaceId;
		ASSERT_NE(table->methods, nullptr) << c.interfaceId << " is not among the called interfaces";
		ASSERT_LT(c.slot, table->count);
		EXPECT_STREQ(table->methods[c.slot].text, c.text) << c.interfaceId << " slot " << c.slot;
	}
}

// For every called table, CALL_DIRECT_BIT must be set on exactly the slots listed here and clear
// on all others. A called table missing from the map must have no direct slot at all. Uncalled
// tables are skipped because they have no method rows. Example: system slot 6 is not listed, so
// its bit must be clear.
TEST(NonvirtualInterfaces, OnlyTheSlotsCalledWithoutTestAreDirect)
{
	const std::map<std::string_view, std::set<UInt64>> directSlots = {
		{"net.ostrid.interface.system", {0, 1, 2, 3, 4, 5, 13, 20, 21, 25, 26, 32}},
		{"net.ostrid.interface.string", {0, 1, 4, 22, 29, 30, 32, 33, 34, 37, 40, 41, 42}},
		{"net.ostrid.interface.cstring", {0, 1, 2, 18, 29, 30, 31, 33, 35, 36}},
		{"net.ostrid.interface.stringconversion", {0, 1, 2, 3, 8, 15, 17, 18, 19, 20, 21}},
		{"net.ostrid.interface.class", {13, 16, 17, 18}},
		{"net.ostrid.interface.datatypelib", {0, 1, 5, 10, 12, 25, 35, 39, 42}},
		{"net.ostrid.interface.weakrefservices", {1, 2, 3, 4, 5}},
		{"net.ostrid.interface.logger", {5}},
		{"net.ostrid.interface.registry", {5, 6}},
		{"net.ostrid.interface.resource", {5}},
		{"net.ostrid.interface.url", {0}},
		{"net.ostrid.datatype.builder", {0}},
	};
	for (const NonvirtualTable& table : NonvirtualTables())
	{
		if (table.methods == nullptr)
			continue;
		auto listed = directSlots.find(table.id);
		for (UInt64 slot = 0; slot < table.count; ++slot)
		{
			const Bool expected = listed != directSlots.end() && listed->second.contains(slot);
			EXPECT_EQ((table.methods[slot].call & CALL_DIRECT_BIT) != 0, expected) << table.id << " slot " << slot;
		}
	}
}

TEST(NonvirtualInterfaces, FreeEntriesAnswerTheFreeFunctionNullReturnType)
{
	// The system table's first bytes: _ConsoleOutput returns nothing, the output type is an enumeration, the
	// allocators return addresses, Free is a free function.
	const NULL_RETURN_TYPE systemStart[] = {
		NULL_RETURN_TYPE::VOID_ZERO,     NULL_RETURN_TYPE::OTHER,         NULL_RETURN_TYPE::INTEGRAL_ZERO,
		NULL_RETURN_TYPE::INTEGRAL_ZERO, NULL_RETURN_TYPE::INTEGRAL_ZERO, NULL_RETURN_TYPE::VOID_ZERO_FREE_FUNCTION,
	};
	// Compares the first six system slots element by element with the null-return table the host
	// reads.
	for (std::size_t k = 0; k < std::size(systemStart); ++k)
		EXPECT_EQ(hi::System::NULL_RETURN_TYPES[k], systemStart[k]) << "system slot " << k;

	// The objects released through a Free entry at slot 0.
	for (const Char* id : {"net.ostrid.interface.string", "net.ostrid.interface.cstring", "net.ostrid.interface.url",
						   "net.ostrid.interface.logger", "net.ostrid.interface.class", "net.ostrid.interface.jobqueue"})
	{
		// Slot 0 of each interface must be named Free, carry CALL_FREE_BIT in its call word and
		// answer VOID_ZERO_FREE_FUNCTION. methods and nullReturnTypes are read directly, so every
		// id in this list must be a called table.
		const NonvirtualTable* table = FindTable(id);
		ASSERT_NE(table, nullptr) << id;
		EXPECT_STREQ(table->methods[0].text, "Free") << id;
		EXPECT_NE(table->methods[0].call & CALL_FREE_BIT, 0u) << id;
		EXPECT_EQ(table->nullReturnTypes[0], NULL_RETURN_TYPE::VOID_ZERO_FREE_FUNCTION) << id;
	}
}

// Every nonvirtual table, called or not, must have the reference kind listed here. Any table
// missing from the map must be REFERENCE_NONE, so a new table with a kind needs an entry.
TEST(NonvirtualInterfaces, ReferenceKindsOfCountedInstances)
{
	const std::map<std::string_view, UInt32> kinds = {
		{"net.ostrid.interface.class", FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.conditionvariable", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.cstring", FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.customallocator", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.datadescription", FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.datadictionary", FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.debughardwarebreakpoint", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.dll", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.iomemory", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jobqueue", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jsonparser", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jwtparser", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.language", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.lexer", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.logger", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.resolve", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.string", FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.symbolification", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.timer", FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.unit", FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.url", FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.urlfilecacheentry", FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.uuid", FLAGS::REFERENCE_COPY_ON_WRITE},
	};
	for (const NonvirtualTable& table : NonvirtualTables())
	{
		auto listed = kinds.find(table.id);
		const UInt32 expected = listed != kinds.end() ? listed->second : FLAGS::REFERENCE_NONE;
		EXPECT_EQ(table.kind, expected) << table.id;
	}
}

// Besides the list checks, pins the method counts of the object and error interfaces, the two that
// BasesAndFlags expects other interfaces to derive from.
TEST(VirtualInterfaces, EveryTableListsOneWellFormedUniqueIdPerMethod)
{
	for (const VirtualTable& table : VirtualTables())
		ExpectWellFormedIdList(table.id, table.ids, table.idsSize, table.count);
	EXPECT_EQ(hi::virt::Object::COUNT, 7u);
	EXPECT_EQ(hi::virt::Error::COUNT, 15u);
}

TEST(VirtualInterfaces, AllSeventySevenAreReferencedOnce)
{
	// Names are listed without the shared "net.ostrid.interface." prefix, which is added below.
	// The datatype builder is the one virtual interface outside that prefix.
	const char* const names[] = {
		"aggregatederror", "basestream", "combiner", "datadescriptiondefinition",
		"datadescriptiondefinitiondatabaseimpl", "datadescriptionobject", "datadescriptionui", "datadictionaryobject",
		"datadictionaryreferenceobject", "dataformatbasereader", "dataformatbasewriter", "dataformatreader",
		"dataformatwriter", "dataserialize", "dataserializereader", "dataserializewriter", "decorator",
		"descriptionmessagecallback", "descriptionprocessor", "dimension", "disablederror", "eagerdecorator",
		"errnoerror", "error", "factory", "fileformat", "fileformatdetectioncacheinterface", "fileformaterror",
		"fileformathandler", "fileloggertype", "functionbase", "functionnotimplementederror", "getextradatacallback",
		"hierarchyobject", "illegalargumenterror", "illegalstateerror", "inoutputstream", "inputstream", "iobrowse",
		"ioconnection", "iodualinoutputstream", "ioerror", "iohandler", "iopipeinoutputstream", "joberror",
		"loggertype", "machine", "moduleversioninfo", "nsystemerror", "nullptrerror", "object", "observablebase",
		"observerobject", "outofmemoryerror", "outputstream", "readarchive", "shutdownerror", "streamconversion",
		"stringdecoding", "stringencoding", "systemerror", "systemprocesskillederror", "systemprocessobject",
		"systemprocessoperationerror", "threadcancellederror", "unexpectederror", "unknownerror",
		"unknownfilesizeerror", "unregistereddatatypeerror", "unresolvederror", "unsupportedargumenterror",
		"unsupportedoperationerror", "userloggertype", "valuechangedcallback", "weakdecorator", "writearchive",
	};
	std::multiset<std::string> expected;
	for (const char* name : names)
		expected.insert(std::string("net.ostrid.interface.") + name);
	expected.insert("net.ostrid.datatype.builder");
	// The list plus the builder must come to 77 distinct entries by itself. A repeated or dropped
	// name in the list therefore fails before the tables are compared.
	ASSERT_EQ(expected.size(), 77u);

	// A multiset keeps duplicates, so an interface the macro names twice makes the two sides
	// differ.
	std::multiset<std::string> referenced;
	for (const VirtualTable& table : VirtualTables())
		referenced.insert(std::string(table.id));
	EXPECT_EQ(referenced, expected);
}

TEST(VirtualInterfaces, ClassNamesCapitaliseTheId)
{
	// A class name must be "ostrid.", then a capitalised part, then "Interface". Lowered, that
	// part must equal the id's tail with its dots removed.
	for (const VirtualTable& table : VirtualTables())
	{
		SCOPED_TRACE(std::string(table.id));
		ASSERT_TRUE(table.className.starts_with("ostrid.") && table.className.ends_with("Interface"));
		// 7 is the length of "ostrid." and 9 the length of "Interface". For
		// "ostrid.ObjectInterface" (22 characters) this takes 6 characters from offset 7, giving
		// "Object".
		std::string_view capitalised = table.className.substr(7, table.className.size() - 7 - 9);
		ASSERT_FALSE(capitalised.empty());
		EXPECT_TRUE(std::isupper(static_cast<UChar>(capitalised[0])));
		std::string lowered;
		for (Char c : capitalised)
			lowered += static_cast<Char>(std::tolower(static_cast<UChar>(c)));
		// Takes the text after the last ".interface." (11 characters). Ids without it drop the
		// "net.ostrid." prefix instead, so "net.ostrid.datatype.builder" gives "datatype.builder",
		// which becomes "datatypebuilder" with the dots erased.
		std::string name(table.id.substr(table.id.rfind(".interface.") != std::string_view::npos
											 ? table.id.rfind(".interface.") + 11
											 : std::string_view("net.ostrid.").size()));
		std::erase(name, '.');
		EXPECT_EQ(lowered, name);
	}

	// The error interfaces' class names as the host spells them.
	const std::map<std::string_view, std::string_view> errorClasses = {
		{"net.ostrid.interface.outofmemoryerror", "ostrid.OutOfMemoryErrorInterface"},
		{"net.ostrid.interface.nullptrerror", "ostrid.NullptrErrorInterface"},
		{"net.ostrid.interface.illegalargumenterror", "ostrid.IllegalArgumentErrorInterface"},
		{"net.ostrid.interface.illegalstateerror", "ostrid.IllegalStateErrorInterface"},
		{"net.ostrid.interface.functionnotimplementederror", "ostrid.FunctionNotImplementedErrorInterface"},
		{"net.ostrid.interface.unresolvederror", "ostrid.UnresolvedErrorInterface"},
		{"net.ostrid.interface.unknownerror", "ostrid.UnknownErrorInterface"},
		{"net.ostrid.interface.error", "ostrid.ErrorInterface"},
		{"net.ostrid.interface.object", "ostrid.ObjectInterface"},
	};
	// The lowering check cannot see capitals inside a word, so these exact spellings are pinned
	// separately. found checks that every listed id really is a table.
	std::size_t found = 0;
	for (const VirtualTable& table : VirtualTables())
	{
		auto listed = errorClasses.find(table.id);
		if (listed == errorClasses.end())
			continue;
		++found;
		EXPECT_EQ(table.className, listed->second);
	}
	EXPECT_EQ(found, errorClasses.size());
}

// The base rules: object is the root with no base, and nullptrerror derives from
// illegalargumenterror. Every other id ending in "error", apart from error itself, derives from
// error. Everything else, error included, derives from object.
TEST(VirtualInterfaces, BasesAndFlags)
{
	std::vector<VirtualTable> tables = VirtualTables();
	std::map<std::string_view, const InterfaceReference*> recordOf;
	for (const VirtualTable& table : tables)
		recordOf[table.id] = table.record;
	const InterfaceReference* object = recordOf.at("net.ostrid.interface.object");
	const InterfaceReference* error = recordOf.at("net.ostrid.interface.error");
	const InterfaceReference* illegalArgument = recordOf.at("net.ostrid.interface.illegalargumenterror");

	// Records already seen in macro order. A table's base must be among them, so the list has to
	// keep bases before the interfaces built on them.
	std::set<const InterfaceReference*> earlier;
	for (const VirtualTable& table : tables)
	{
		SCOPED_TRACE(std::string(table.id));
		if (table.base != nullptr)
		{
			EXPECT_TRUE(earlier.contains(table.base)) << "base listed after the interface";
		}
		earlier.insert(table.record);

		const Bool isError = table.id.ends_with("error");
		const InterfaceReference* expectedBase = object;
		if (table.id == "net.ostrid.interface.object")
			expectedBase = nullptr;
		else if (table.id == "net.ostrid.interface.nullptrerror")
			expectedBase = illegalArgument;
		else if (isError && table.id != "net.ostrid.interface.error")
			expectedBase = error;
		EXPECT_EQ(table.base, expectedBase);

		// Error interfaces are copy-on-write references and all others are normal. Only dimension
		// is single-implementation. The reference record's own header must then carry the same
		// reference and single-implementation bits as the macro's kind.
		EXPECT_EQ(table.flags & FLAGS::REFERENCE_MASK,
				  isError ? FLAGS::REFERENCE_COPY_ON_WRITE : FLAGS::REFERENCE_NORMAL);
		EXPECT_EQ((table.flags & FLAGS::SINGLE_IMPLEMENTATION) != 0, table.id == "net.ostrid.interface.dimension");
		// ... and the record the host reads carries them.
		const UInt32 kept = FLAGS::REFERENCE_MASK | FLAGS::SINGLE_IMPLEMENTATION;
		EXPECT_EQ(table.record->header.flags & kept, table.flags & kept);
	}
}

// Collects every declaration the X-macro lists with its entity type; only the two registries are
// of type REGISTRY. emplace reports a repeated id. The final map comparison catches any id that is
// missing, extra or has a changed type.
TEST(Declarations, EveryDeclarationTheCodeReadsOnceWithItsType)
{
	using TYPE = EntityBase::TYPE;
	const std::map<std::string_view, TYPE> expected = {
		{"net.ostrid.error.nullptr", TYPE::DECLARATION},
		{"net.ostrid.error.outofmemory", TYPE::DECLARATION},
		{"net.ostrid.error.illegalargument", TYPE::DECLARATION},
		{"net.ostrid.error.illegalstate", TYPE::DECLARATION},
		{"net.ostrid.error.functionnotimplemented", TYPE::DECLARATION},
		{"net.ostrid.error.unresolved", TYPE::DECLARATION},
		{"net.ostrid.error.unknown", TYPE::DECLARATION},
		{"net.ostrid.error.unexpected", TYPE::DECLARATION},
		{"net.ostrid.error.unregistereddatatype", TYPE::DECLARATION},
		{"net.ostrid.error.unsupportedargument", TYPE::DECLARATION},
		{"net.ostrid.parametrictype.const", TYPE::DECLARATION},
		{"net.ostrid.parametrictype.cowreference", TYPE::DECLARATION},
		{"net.ostrid.parametrictype.pointer", TYPE::DECLARATION},
		{"net.ostrid.parametrictype.result", TYPE::DECLARATION},
		{"net.ostrid.parametrictype.strongreference", TYPE::DECLARATION},
		{"net.ostrid.stringdecoding.utf8", TYPE::DECLARATION},
		{"net.ostrid.stringencoding.utf8", TYPE::DECLARATION},
		{"net.ostrid.core.logger.default", TYPE::DECLARATION},
		{"net.ostrid.registry.classes", TYPE::REGISTRY},
		{"net.ostrid.registry.datatypes", TYPE::REGISTRY},
		{"net.ostrid.datatype.internedid", TYPE::DECLARATION},
		{"net.ostrid.datatype.job", TYPE::DECLARATION},
		{"net.ostrid.datatype.createobjectreffunc", TYPE::DECLARATION},
		{"net.ostrid.datatype.datatypebuilderentry", TYPE::DECLARATION},
		{"net.ostrid.datatype.processenumlistdelegate", TYPE::DECLARATION},
		{"net.ostrid.datatype.configinit", TYPE::DECLARATION},
		{"char", TYPE::DECLARATION},
		{"utf32char", TYPE::DECLARATION},
	};
	std::map<std::string_view, TYPE> declared;
#define TEST_DECLARATION(Name, Type, IdText)                                                                         \
	EXPECT_TRUE(declared.emplace(hi::decl::Name::ID, hi::decl::Name::TYPE).second) << "twice: " << IdText;
	OSTRID_DECLARATIONS(TEST_DECLARATION)
#undef TEST_DECLARATION
	EXPECT_EQ(declared, expected);

	// The names the framework's code refers to.
	EXPECT_STREQ(hi::decl::ErrorOutOfMemory::ID, "net.ostrid.error.outofmemory");
	EXPECT_STREQ(hi::decl::ErrorNullptr::ID, "net.ostrid.error.nullptr");
	EXPECT_STREQ(hi::decl::ErrorUnresolved::ID, "net.ostrid.error.unresolved");
}

} // namespace

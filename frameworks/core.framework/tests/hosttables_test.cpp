// The host interface tables against the host's own numbers: every interface's method count and reference kind, and
// the method of every slot of the interfaces this system calls, written out here as the host defines them rather
// than taken from the tables the code is built from.
#include "ostrid/interfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
namespace hi = ostrid::hostif;
namespace FLAGS = ostrid::EntityBase::FLAGS;

// One interface as the compiled code describes it, keyed by its id text in the map TablesOfTheCode
// returns; the tests compare these fields with the host's numbers written out below.
struct Table
{
	// Number of method slots, from the interface's COUNT constant; valid slot indexes run from 0
	// to count minus 1, which the slot test relies on when it indexes methods.
	UInt64 count;
	// Reference kind from REFERENCE_KIND, compared against either 0 or one of the
	// FLAGS::REFERENCE_ values in the rows.
	UInt32 kind;
	const methodid::MethodSpec* methods; // null for the interfaces the system never calls
};

// Expands the two interface list macros, one map entry per interface, keyed by id text. The called
// (nonvirtual) list supplies each interface's METHODS array and the uncalled list supplies null,
// so a null methods field is how the slot test tells the two lists apart. Because entries are
// assigned by key, an id listed twice collapses into one entry, and the size check in the first
// test then fails.
std::map<std::string, Table> TablesOfTheCode()
{
	std::map<std::string, Table> tables;
// The macro ignores its Count and Kind arguments and reads the COUNT and REFERENCE_KIND constants
// of each hi::Name struct instead, so the test checks what the code was actually built with.
#define TEST_CALLED(Name, IdText, Count, Kind) tables[IdText] = {hi::Name::COUNT, hi::Name::REFERENCE_KIND, hi::Name::METHODS};
	OSTRID_NONVIRTUAL_INTERFACES(TEST_CALLED)
#undef TEST_CALLED
#define TEST_UNCALLED(Name, IdText, Count, Kind) tables[IdText] = {hi::Name::COUNT, hi::Name::REFERENCE_KIND, nullptr};
	OSTRID_UNCALLED_INTERFACES(TEST_UNCALLED)
#undef TEST_UNCALLED
	return tables;
}

// Every interface in either list must have a row with the same method count and kind, and no row
// may name an interface that the lists lack.
TEST(HostTables, EveryInterfaceHasTheHostsMethodCountAndReferenceKind)
{
	struct Row
	{
		const char* id;
		UInt64 count;
		UInt32 kind;
	};
	// Written out by hand from the host's side and sorted by id. Rows with kind 0 carry none of
	// the FLAGS::REFERENCE_ values.
	const Row rows[] = {
		{"net.ostrid.datatype.builder", 2, 0},
		{"net.ostrid.interface.application", 12, 0},
		{"net.ostrid.interface.arrayfactory", 2, 0},
		{"net.ostrid.interface.class", 22, FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.conditionvariable", 8, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.configuration", 13, 0},
		{"net.ostrid.interface.crashhandler", 7, 0},
		{"net.ostrid.interface.crashreportservices", 3, 0},
		{"net.ostrid.interface.cstring", 37, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.customallocator", 8, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.datadescription", 16, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.datadescriptiondatabase", 7, 0},
		{"net.ostrid.interface.datadescriptiondefinition", 5, 0},
		{"net.ostrid.interface.datadescriptiondefinitiondatabase", 22, 0},
		{"net.ostrid.interface.datadescriptionobject", 1, 0},
		{"net.ostrid.interface.datadescriptionui", 2, 0},
		{"net.ostrid.interface.datadictionary", 16, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.datadictionaryiterator", 6, 0},
		{"net.ostrid.interface.datatypelib", 43, 0},
		{"net.ostrid.interface.debughardwarebreakpoint", 3, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.dimension", 1, 0},
		{"net.ostrid.interface.dll", 12, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.factoryfactory", 3, 0},
		{"net.ostrid.interface.fileformatdetection", 1, 0},
		{"net.ostrid.interface.fileutilities", 7, 0},
		{"net.ostrid.interface.ioconnection", 1, 0},
		{"net.ostrid.interface.iohandler", 1, 0},
		{"net.ostrid.interface.iomemory", 15, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jobqueue", 12, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jsonparser", 5, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.jwtparser", 5, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.language", 7, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.lexer", 25, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.lockservices", 9, 0},
		{"net.ostrid.interface.logger", 13, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.machines", 6, 0},
		{"net.ostrid.interface.misc", 1, 0},
		{"net.ostrid.interface.moduleversioninfo", 1, 0},
		{"net.ostrid.interface.observablestatic", 1, 0},
		{"net.ostrid.interface.registry", 10, 0},
		{"net.ostrid.interface.registryentryiterator", 5, 0},
		{"net.ostrid.interface.resolve", 2, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.resource", 7, 0},
		{"net.ostrid.interface.runloop", 12, 0},
		{"net.ostrid.interface.securerandom", 2, 0},
		{"net.ostrid.interface.stacktrace", 1, 0},
		{"net.ostrid.interface.string", 45, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.stringconversion", 22, 0},
		{"net.ostrid.interface.symbolification", 4, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.system", 33, 0},
		{"net.ostrid.interface.systemprocess", 6, 0},
		{"net.ostrid.interface.threadservices", 42, 0},
		{"net.ostrid.interface.timer", 9, FLAGS::REFERENCE_NORMAL},
		{"net.ostrid.interface.unicodeutils", 11, 0},
		{"net.ostrid.interface.unit", 12, FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.url", 35, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.urlfilecache", 3, 0},
		{"net.ostrid.interface.urlfilecacheentry", 3, FLAGS::REFERENCE_CONST},
		{"net.ostrid.interface.uuid", 15, FLAGS::REFERENCE_COPY_ON_WRITE},
		{"net.ostrid.interface.weakrefservices", 12, 0},
		{"net.ostrid.reflection.interface.class", 4, 0},
		{"net.ostrid.reflection.interface.container", 5, 0},
		{"net.ostrid.reflection.interface.function", 8, 0},
		{"net.ostrid.reflection.interface.member", 7, 0},
		{"net.ostrid.reflection.interface.package", 3, 0},
		{"net.ostrid.reflection.interface.proxy", 5, 0},
	};
	const std::map<std::string, Table> tables = TablesOfTheCode();
	// Equal sizes, together with one found entry per row, mean the two sets match exactly. An
	// interface added to the macro lists without a row makes the map one entry larger than rows
	// and fails here, even though every row still finds its table.
	EXPECT_EQ(tables.size(), std::size(rows));
	for (const Row& row : rows)
	{
		auto found = tables.find(row.id);
		// This is an ASSERT rather than an EXPECT because dereferencing end() below would be
		// undefined. The test therefore stops at the first id the code lacks, and later rows go
		// unchecked.
		ASSERT_NE(found, tables.end()) << row.id;
		EXPECT_EQ(found->second.count, row.count) << row.id;
		EXPECT_EQ(found->second.kind, row.kind) << row.id;
	}
}

// For each interface the system calls, the method name in every slot, in slot order, as the host
// defines it.
TEST(HostTables, EverySlotOfTheCalledInterfacesHoldsTheHostsMethod)
{
	// Names repeat where the host puts overloads in neighbouring slots, such as SetCurrentError,
	// Append, FindIndex and Replace. Only the slot position tells such overloads apart, and the
	// comparison below is by text alone.
	const std::map<std::string, std::vector<std::string>> orders = {
		{"net.ostrid.interface.system",
		  {"_ConsoleOutput", "GetConsoleOutputType", "Alloc", "AllocClear", "Realloc", "Free", "GetAllocSize",
		   "MemoryDiagnostics", "MemoryAddObserver", "SetMemoryAllocationThreshold", "GetCustomTimer",
		   "GetConfigurationCount", "GetConfiguration", "ConfigurationRegister", "GetCriticalLog", "GetDefinitionCount",
		   "GetVirtualInterfaceReference", "FindDefinition", "SetDebugErrorObserver", "ResetDebugErrorObserver",
		   "SetCurrentError", "SetCurrentError", "GetLastError", "SetDebugError", "GetDebugError",
		   "PrivateGetInternedId", "PrivateFreeInternedId", "GetBinaries", "PrivateShowSynchronizedHashMapDiagnostics",
		   "GetPreferencesPathSuffix", "GetApplicationId", "SetApplicationType", "FreeWithDestructorI"}},
		{"net.ostrid.interface.logger",
		  {"Free", "Alloc", "AddLoggerType", "RemoveLoggerType", "RemoveLoggerTypes", "Write", "GetName", "SetName",
		   "Enable", "IsEnabled", "GetLoggerTypes", "ObservableLoggerNew", "AddNewLogger"}},
		{"net.ostrid.interface.string",
		  {"Free", "GetLength", "Init", "Shrink", "Append", "Append", "FindIndex", "FindLastIndex", "FindIndex",
		   "FindLastIndex", "FindUpperIndex", "FindLastUpperIndex", "Erase", "Insert", "Insert", "GetPart", "ToUpper",
		   "ToLower", "ComparePart", "GetHashCode", "SetChar", "GetChar", "GetUtf32", "TrimLeft", "TrimRight", "Split",
		   "Replace", "Replace", "Replace", "Alloc", "Alloc", "GetCStringBlock", "GetCStringAppendArray", "GetCString",
		   "SetCString", "GetSystemEncoding", "SetSystemEncoding", "SetUtf32", "GetUtf16", "SetUtf16",
		   "GetAndCacheConstString", "GetAndCacheConstString", "PrivateEnumToString", "GetVariableInternalData",
		   "GetCharacterWidth"}},
		{"net.ostrid.interface.cstring",
		  {"Free", "GetLength", "Init", "Shrink", "Append", "Append", "FindIndex", "FindLastIndex", "FindIndex",
		   "FindLastIndex", "FindUpperIndex", "FindLastUpperIndex", "Erase", "Insert", "Insert", "GetPart", "ToUpper",
		   "ToLower", "ComparePart", "GetHashCode", "SetChar", "GetChar", "GetUtf32", "TrimLeft", "TrimRight", "Split",
		   "Replace", "Replace", "Replace", "Alloc", "Alloc", "GetCStringBlock", "GetCStringAppendArray", "SetCString",
		   "GetCString", "GetInternalData", "GetAndCacheConstString"}},
		{"net.ostrid.interface.stringconversion",
		  {"FloatToString", "FloatToString", "AppendInt", "AppendUInt", "AppendInt", "AppendUInt", "MemorySizeToString",
		   "HexToString", "HexToString", "ToFloat32", "ToFloat64", "ToInt64", "ToInt32", "ToUInt64", "ToUInt32",
		   "StringToFloat", "StringToInteger", "GetLineEnd", "GetLineEndC", "FormatXArgs", "ScanStringXArgs",
		   "ScanParameterBasic"}},
		{"net.ostrid.interface.class",
		  {"Free", "Alloc", "GetId", "GetKind", "GetComponents", "AddComponent", "RemoveLastComponent", "AddComponents",
		   "Finalize", "IsFinalized", "GetImplementedInterfaces", "GetDataType", "Create", "CreatePointer",
		   "IsSubclassOf", "ToString", "DeleteInstance", "DestructInstance", "CopyInstance", "GetInfo",
		   "GetOrCreateMTable", "AddProxyComponent"}},
		{"net.ostrid.interface.datatypelib",
		  {"GetDataTypeType", "GetVoidType", "GetNullptrType", "GetGenericType", "GetGenericArithmeticType",
		   "GetParametricTypeType", "GetComponentDescriptorType", "GetEllipsisType", "Substitute", "GetRuntimeDataType",
		   "GetTupleMemberOffsets", "GetDelegateType", "GetDelegateType", "InvokeDelegate", "CreateDelegate",
		   "GetDelegateReturnType", "GetDelegateParameterTypes", "GetEnumType", "GetEnumerators", "RegisterEnumType",
		   "GetDataTypeOfInterfaces", "GetReferenceType", "ParseDataType", "ParseMember", "ParseInt", "GetDataType",
		   "GetNumberedId", "GetMemberMap", "GetIdentityMemberMap", "ConcatMemberMap", "GetMemberMap", "GetConstant",
		   "GetDataTypeForData", "ConvertToData", "MoveFromData", "PrivateIsBaseOfOrSame", "CreateTypeArguments",
		   "CreateTypeArguments", "FinalizeTypeArguments", "PrivateHandleUnreferencedType",
		   "PrivateGetPrimaryDataTypeType", "AddLeakingInstantiatedType", "PrivateGetNamedTupleMembers"}},
		{"net.ostrid.interface.weakrefservices",
		  {"HasWeakReferences", "AddWeakReference", "RemoveWeakReference", "MoveWeakReference", "CopyWeakReference",
		   "ClearAllWeakReferences", "TransferAllWeakReferences", "AddObserver", "AddMetadata", "EraseMetadata",
		   "GetMetadata", "BrowseAllWeakReferences"}},
		{"net.ostrid.interface.registry",
		  {"GetId", "GetStamp", "GetDataType", "AddObserver", "Find", "InsertEntry", "EraseEntry", "Register",
		   "FindEntryValue", "PrivateCreateIterator"}},
		{"net.ostrid.interface.resource",
		  {"GetDefaultLanguage", "GetCurrentLanguage", "FindLanguage", "SetCurrentLanguage", "GetAllLanguages",
		   "LoadResourceString", "ObservableLanguageChanged"}},
		{"net.ostrid.datatype.builder",
		  {"GetDataTypeName", "RecurseDataType"}},
	};
	const std::map<std::string, Table> tables = TablesOfTheCode();
	for (const auto& [id, names] : orders)
	{
		auto found = tables.find(id);
		ASSERT_NE(found, tables.end()) << id;
		// A null methods field means the id came from the uncalled list, so there is no table
		// whose slots could be checked.
		ASSERT_NE(found->second.methods, nullptr) << id << " is not among the called interfaces";
		// The counts must match before the loop so that methods[slot] stays inside the table for
		// every name read.
		ASSERT_EQ(found->second.count, names.size()) << id;
		// Comparing the table's text with a std::string compares contents rather than pointers.
		for (size_t slot = 0; slot < names.size(); ++slot)
			EXPECT_EQ(found->second.methods[slot].text, names[slot]) << id << " slot " << slot;
	}
	// The url interface's only called slot.
	EXPECT_STREQ(hi::Url::METHODS[0].text, "Free");
}

// Error and Object come from hi::virt, which lies outside the two lists TablesOfTheCode expands,
// so their slots are checked here directly against names written out by hand.
TEST(HostTables, TheErrorAndObjectInterfacesHoldTheHostsMethods)
{
	const std::vector<std::string> error = {"GetLocation", "SetLocation", "GetStackTrace", "SetStackTrace",
											"GetMessage", "SetMessage", "GetCause", "SetCause", "GetMachine",
											"SetMachine", "PrivateGetCode", "PrivateSetCode",
											"PrivateSetPreallocation", "PrivateGetPreallocation",
											"PrivateSetDebugError"};
	const std::vector<std::string> object = {"ToString", "InitObject", "HandleMessage", "IsEqual",
											 "Compare", "GetHashCodeImpl", "GetHashValueImpl"};
	// The count is asserted first so the loop below never reads past the end of METHODS.
	ASSERT_EQ(hi::virt::Error::COUNT, error.size());
	for (size_t slot = 0; slot < error.size(); ++slot)
		EXPECT_EQ(hi::virt::Error::METHODS[slot].text, error[slot]) << slot;
	ASSERT_EQ(hi::virt::Object::COUNT, object.size());
	for (size_t slot = 0; slot < object.size(); ++slot)
		EXPECT_EQ(hi::virt::Object::METHODS[slot].text, object[slot]) << slot;
}

} // namespace

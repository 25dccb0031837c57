/*
 * Core data-type support over the host's data-type library. It covers reference counting with a
 * persistent mark and bridges to the parametric factories. Lazily built module-init entries make
 * the core interface types: CoreDataType calls ModuleInitEntry::Init, which runs BuildCoreDataType
 * for a RECIPES row, instantiates wrappers through CreateDataType, closes with Finish and marks
 * the result persistent. Other parts give type texts and default operations that stop or fail for
 * missing functions. Further parts cover type equality through aliases, a per-type conversion
 * registry, and TypedStorage, which keeps a value inline in a pointer-sized word or in a heap
 * block. TypedValue is built on TypedStorage, and member layouts are checked against the host's.
 * Errors become the thread's current error and are returned as ErrorWords or Results.
 */
#include "datatype.h"

#include "console.h"
#include "debugbreak.h"
#include "errors.h"
#include "interfaces.h"
#include "internedids.h"
#include "module.h"
#include "startup.h"
#include "string.h"

#include <array>
#include <cstring>
#include <utility>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::DataTypeLib::reference.header,
	&::ostrid::hostif::DataTypeBuilder::reference.header,
	&::ostrid::hostif::Class::reference.header,
	&::ostrid::hostif::DataDictionary::reference.header,
	&::ostrid::hostif::Unit::reference.header,
	&::ostrid::hostif::Logger::reference.header,
	&::ostrid::hostif::decl::DataTypeInternedId::reference.header,
	&::ostrid::hostif::decl::ErrorFunctionNotImplemented::reference.header,
	&::ostrid::hostif::decl::ErrorUnregisteredDataType::reference.header,
	&::ostrid::hostif::decl::ErrorIllegalArgument::reference.header,
	&::ostrid::hostif::decl::ErrorUnsupportedArgument::reference.header,
	&::ostrid::hostif::decl::ParametricTypeConst::reference.header,
	&::ostrid::hostif::decl::ParametricTypeCowReference::reference.header,
	&::ostrid::hostif::decl::ParametricTypeStrongReference::reference.header,
	&::ostrid::hostif::decl::ParametricTypeResult::reference.header,
	&::ostrid::hostif::decl::ParametricTypePointer::reference.header,
	&::ostrid::hostif::virt::Error::reference.header,
	&::ostrid::hostif::virt::UnregisteredDataTypeError::reference.header,
	&::ostrid::hostif::virt::DescriptionProcessor::reference.header,
	&::ostrid::hostif::virt::Dimension::reference.header,
	&::ostrid::hostif::virt::Factory::reference.header,
	&::ostrid::hostif::virt::FileFormat::reference.header,
	&::ostrid::hostif::virt::FileFormatHandler::reference.header,
	&::ostrid::hostif::virt::IoHandler::reference.header,
	&::ostrid::hostif::virt::StringDecoding::reference.header,
	&::ostrid::hostif::virt::StringEncoding::reference.header)

namespace ostrid
{

// ---- counting ----

void DataType::Release(const DataTypeObject* type)
{
	// A persistent type is never released. When the last reference goes, the host is told about
	// the unreferenced type.
	if (type == nullptr || IsPersistent(type))
		return;
	if (DropReference(type))
		hostif::DataTypeLib::PrivateHandleUnreferencedType(type);
}

// The counter is first raised and then overwritten with PERSISTENT_COUNTER and the persistent
// flag, so every later Release returns early.
const DataTypeObject* DataType::MarkPersistent(const DataTypeObject* type)
{
	if (type == nullptr)
		return nullptr;
	AddReference(type);
	auto& descriptor = const_cast<DataTypeDescriptor&>(DescriptorOf(type));
	descriptor.flags |= DATATYPE_PERSISTENT;
	SetCounter(type, PERSISTENT_COUNTER);
	return type;
}

// ---- shared steps ----

namespace
{

// The shared unregistered-data-type error, made the thread's current error.
ErrorWord UnregisteredDataTypeError()
{
	// One shared object for all such failures, carrying no location.
	return hostif::System::SetCurrentErrorShared(
		DeclarationObject(hostif::decl::ErrorUnregisteredDataType::reference));
}

// A private copy of a declaration's error, stamped with the location and carrying the message, made current.
// Without a writable copy the shared object goes unstamped, as every error of the framework does.
ErrorWord FailWithMessage(DeclarationReference& declaration, const SourceLocation& location, const String& message)
{
	// The message is set only on a private copy that took the location stamp; otherwise the shared
	// object becomes current as it is.
	Error error(DeclarationObject(declaration));
	if (error.MakeWritable(false) != nullptr && StampLocation(error.Get(), location))
		hostif::virt::Error::SetMessage(error.Get(), message.Object());
	return SetCurrentError(std::move(error));
}

// The template with each "@" replaced by the text of the next type (at most two).
String* FormatTypes(const Char* templateText, const DataTypeObject* first, const DataTypeObject* second = nullptr)
{
	// The arguments are addresses of the type pointers, because DataTypeValue reads the type
	// through its value pointer.
	const DataTypeObject* const types[] = {first, second};
	const void* const arguments[] = {&types[0], &types[1]};
	const StringFormatter functions[] = {&formatters::DataTypeValue, &formatters::DataTypeValue};
	Int count = 0;
	// Counts the "@" signs, so "No known conversion from @ to @." passes 2 arguments and a single
	// "@" passes 1.
	for (const Char* c = templateText; *c != 0; ++c)
		count += *c == '@' ? 1 : 0;
	return FormatCStringTemplate(templateText, count, arguments, functions);
}

// The operation a type has for the slot, or the framework's default when it has none.
template <auto Slot, auto Default>
auto OperationOf(const DataTypeObject* type)
{
	// Slot is a pointer to member. For example, a type with operations but no copyFrom gets
	// DefaultTypeOperations::CopyFrom, and so does a type with no operations at all.
	const DataTypeOperations* operations = DescriptorOf(type).operations;
	const auto operation = operations != nullptr ? operations->*Slot : nullptr;
	return operation != nullptr ? operation : Default;
}

// A text made from Results: empty when any step failed.
String TakeText(Result<StringObject*>& made)
{
	// The value is owned even when the step failed, so anything made alongside an error is dropped
	// with the local String.
	String text = String::Adopt(made.value);
	made.value = nullptr;
	if (made.IsError())
		return {};
	return text;
}

} // namespace

// ---- creation bridges ----

void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const DataTypeObject* argument)
{
	*out = {};
	// A null argument fails with NULLPTR before the factory is called.
	if (argument == nullptr)
	{
		out->error = SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::NULLPTR);
		return;
	}
	// An extra reference to the argument goes to the factory's create entry, along with
	// g_sharedZeroBlock.
	DataType::AddReference(argument);
	factory->entries->create(out, factory, argument, g_sharedZeroBlock);
}

void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const MemberList& members)
{
	*out = {};
	// The members go to the factory as raw descriptor words with their count.
	factory->entries->createFromMembers(out, factory, reinterpret_cast<const MemberDescriptorWords*>(members.GetFirst()),
										members.GetCount());
}

namespace
{

// Appends one member; the type's absence is the unregistered-data-type error.
Result<void> AddMember(MemberList& members, const DataTypeObject* type, const InternedId& name, Int offset)
{
	if (type == nullptr)
		return {UnregisteredDataTypeError()};
	MemberDescriptor* member = members.Append();
	if (member == nullptr)
		return {SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::OUT_OF_MEMORY)};
	member->type = DataType(type);
	member->name = name;
	member->offset = offset;
	return {};
}

} // namespace

Result<void> DescribeTupleMember(MemberList& members)
{
	const Int before = members.GetCount();
	Result<void> described = AddMember(members, hostif::DataTypeLib::GetDataTypeType(), ids::g_memberType,
									   offsetof(TupleMember, type));
	if (described.IsOk())
	{
		const auto* internedId = reinterpret_cast<const DataTypeObject*>(
			DeclarationObject(hostif::decl::DataTypeInternedId::reference));
		described = AddMember(members, internedId, ids::g_memberName, offsetof(TupleMember, name));
	}
	// On any failure the list is cut back to its former count, so the caller gets both members or
	// neither. For example, 3 members before and a failing name member leave 3.
	if (described.IsError())
		static_cast<void>(members.Resize(before));
	return described;
}

// ---- module-initialisation entries ----

namespace
{

// Whether an object's class implements a virtual interface: the marker byte at the interface's displacement. An
// object without a class (the framework's own stand-in error) implements nothing.
Bool Implements(const void* object, const InterfaceReference& interface)
{
	// The object's first word points at its class's byte table, whose size sits at offset 8. A
	// displacement at or beyond that size, such as 40 in a 32-byte table, counts as not
	// implemented.
	if (object == nullptr || interface.displacement == DISPLACEMENT_UNSET)
		return false;
	const UChar* table = *static_cast<const UChar* const*>(object);
	if (table == nullptr)
		return false;
	UInt64 size;
	// The size is read with memcpy, so the table needs no alignment for a 64-bit read.
	std::memcpy(&size, table + 8, sizeof(size));
	return interface.displacement < size && table[interface.displacement] != 0;
}

// "Error while initializing data type: " and the error's own text. An error object without a class (the
// framework's own stand-in for a missing host error) has no text: it reads as a null one.
void ReportInitError(ErrorWord error)
{
	// A classless error is passed as null, so the formatter reads it as having no text.
	const auto* object = static_cast<const ObjectInstance*>(error);
	if (object != nullptr && *reinterpret_cast<const void* const*>(object) == nullptr)
		object = nullptr;
	_ConsoleOutputFormatted(OUTPUT::DIAGNOSTIC, FormatCString("Error while initializing data type: @", object), 33,
							LOCATION_DATATYPE);
}

// Step 1 of every entry: the data type the host wrote into an interface reference record, with a reference.
ErrorWord InterfaceType(const void* const& dataTypeWord, DataType& type)
{
	// An acquire load, so a word published with a release store is seen together with the object
	// it points to.
	const auto* word = static_cast<const DataTypeObject*>(__atomic_load_n(&dataTypeWord, __ATOMIC_ACQUIRE));
	if (word == nullptr)
		return UnregisteredDataTypeError();
	type = DataType(word);
	return nullptr;
}

// Step 2: the parametric type of a declaration instantiated with `argument`. An unresolved declaration yields the
// null-pointer error object; the intermediate reference is released by the caller's DataType.
ErrorWord Instantiate(DeclarationReference& parametric, const DataType& argument, DataType& result)
{
	// An unresolved declaration yields the null-pointer error word without calling any factory.
	const auto* factory = reinterpret_cast<const ParametricTypeObject*>(DeclarationObject(parametric));
	if (factory == nullptr)
		return NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
	Result<const DataTypeObject*> made;
	CreateDataType(&made, factory, argument.Get());
	if (made.IsError())
	{
		// A value returned alongside an error is released here rather than kept.
		DataType::Release(made.value);
		return made.error;
	}
	result = DataType::Adopt(made.value);
	return nullptr;
}

// Step 4: a build that produced neither an error nor a type is the unregistered-data-type error. The type is taken
// only on success; otherwise the caller's reference goes with it.
void Finish(Result<const DataTypeObject*>* out, ErrorWord error, DataType&& type)
{
	*out = {};
	// An error wins over a type, and a missing type with no error becomes the
	// unregistered-data-type error.
	if (error != nullptr)
		out->error = error;
	else if (!type)
		out->error = UnregisteredDataTypeError();
	else
		out->value = type.Detach();
}

using namespace hostif::decl;

// What an entry makes of its interface's type.
enum class Form : UChar
{
	// A strong reference to the const form of the type.
	STRONG_OF_CONST,
	// A strong reference to the type itself.
	STRONG,
	// A copy-on-write reference to the type.
	COPY_ON_WRITE,
	DELEGATE,             // a delegate returning result of void and taking pointer of the type
	PARAMETRIC_TYPE_TYPE, // the type of parametric types, no interface
};

struct Recipe
{
	// Points at the data-type word of an interface's reference record; it is null only for the
	// parametric-type-type row.
	const void* const* interfaceType;
	Form form;
};

// For example, a Class row with STRONG_OF_CONST gives T, then Const of T, then StrongReference of
// that. STRONG gives StrongReference of T, and COPY_ON_WRITE gives CowReference of T. DELEGATE and
// PARAMETRIC_TYPE_TYPE rows never reach this function.
void BuildWrapped(Result<const DataTypeObject*>* out, const Recipe& recipe)
{
	DataType type;
	ErrorWord error = InterfaceType(*recipe.interfaceType, type);
	if (error == nullptr && recipe.form == Form::STRONG_OF_CONST)
	{
		DataType constant;
		error = Instantiate(ParametricTypeConst::reference, type, constant);
		// Each move also drops the previous stage's reference, so only the outermost type is kept.
		type = std::move(constant);
	}
	if (error == nullptr)
	{
		DataType wrapped;
		error = Instantiate(recipe.form == Form::COPY_ON_WRITE ? ParametricTypeCowReference::reference
															   : ParametricTypeStrongReference::reference,
							type, wrapped);
		type = std::move(wrapped);
	}
	Finish(out, error, std::move(type));
}

// One row per entry, in CORE_DATATYPE's order.
const Recipe RECIPES[] = {
	{&hostif::Class::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Class::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Class::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Class::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Class::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Class::reference.dataType, Form::DELEGATE},
	{&hostif::virt::Factory::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::Factory::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::Factory::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::Factory::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::DataDictionary::reference.dataType, Form::COPY_ON_WRITE},
	{&hostif::virt::DescriptionProcessor::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::Dimension::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::FileFormat::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::FileFormatHandler::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::virt::IoHandler::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Unit::reference.dataType, Form::STRONG_OF_CONST},
	{&hostif::Logger::reference.dataType, Form::STRONG},
	{&hostif::virt::StringDecoding::reference.dataType, Form::STRONG},
	{&hostif::virt::StringEncoding::reference.dataType, Form::STRONG},
	{nullptr, Form::PARAMETRIC_TYPE_TYPE},
};
// Keeps the table in step with the enumeration; a row added to one but not the other fails to
// compile.
static_assert(std::size(RECIPES) == static_cast<std::size_t>(CORE_DATATYPE::COUNT));

// The delegate a class's instance factory has: it returns result of void and takes pointer of the class interface.
void BuildDelegate(Result<const DataTypeObject*>* out, const Recipe& recipe)
{
	DataType classType;
	ErrorWord error = InterfaceType(*recipe.interfaceType, classType);
	// The void type is taken even when the interface step failed; DataType releases it on return.
	DataType voidType(hostif::DataTypeLib::GetVoidType());
	DataType returned;
	DataType parameter;
	if (error == nullptr)
		error = Instantiate(ParametricTypeResult::reference, voidType, returned);
	if (error == nullptr)
		error = Instantiate(ParametricTypePointer::reference, classType, parameter);
	DataType delegate;
	if (error == nullptr)
	{
		Result<const DataTypeObject*> made;
		hostif::DataTypeLib::GetDelegateType(&made, returned.Get(), parameter.Get());
		error = made.error;
		delegate = DataType::Adopt(made.value);
	}
	Finish(out, error, std::move(delegate));
}

// The Bool and pointer arguments of the entry callback are ignored; each instance reads its own
// RECIPES row.
template <std::size_t Index>
void BuildCoreDataType(Result<const DataTypeObject*>* out, Bool, const void*)
{
	const Recipe& recipe = RECIPES[Index];
	if (recipe.form == Form::DELEGATE)
		BuildDelegate(out, recipe);
	else if (recipe.form == Form::PARAMETRIC_TYPE_TYPE)
		Finish(out, nullptr, DataType(hostif::DataTypeLib::GetParametricTypeType()));
	else
		BuildWrapped(out, recipe);
}

// One entry per CORE_DATATYPE value, indexed by that value.
ModuleInitEntry g_entries[static_cast<std::size_t>(CORE_DATATYPE::COUNT)];

template <std::size_t... Index>
constexpr std::array<ModuleInitEntryCallback, sizeof...(Index)> Callbacks(std::index_sequence<Index...>)
{
	// Expands to BuildCoreDataType<0> through BuildCoreDataType<COUNT - 1>, so CALLBACKS[i] builds
	// RECIPES[i].
	return {&BuildCoreDataType<Index>...};
}
constexpr auto CALLBACKS = Callbacks(std::make_index_sequence<static_cast<std::size_t>(CORE_DATATYPE::COUNT)>());

// The first entry goes with the start-up hooks; the others follow here, pushed in front of it.
const int g_entriesBuilt = [] {
	// The int exists only so that the lambda runs during dynamic initialisation; index 0 is
	// skipped on purpose.
	for (std::size_t i = 1; i < std::size(g_entries); ++i)
		ModuleInitEntry::Construct(g_entries[i], CALLBACKS[i], g_coreModule);
	return 0;
}();

} // namespace

void BuildFirstDataTypeEntry()
{
	ModuleInitEntry::Construct(g_entries[0], CALLBACKS[0], g_coreModule);
}

// The new result is stored before the old one is released. Since a stored object is persistent,
// Release leaves it alive.
ErrorWord ModuleInitEntry::Init(Bool report, const void* argument)
{
	Result<const DataTypeObject*> built;
	init(&built, report, argument);
	const DataTypeObject* previous = object;
	object = built.value;
	DataType::Release(previous);
	// Only the first success marks the object persistent; an object that already is persistent is
	// left as it is.
	if (built.IsOk())
	{
		// The reference the callback handed over becomes the persistent one.
		if (object != nullptr && !DataType::IsPersistent(object))
			DataType::MarkPersistent(object);
		return nullptr;
	}
	// Errors whose class implements the unregistered-data-type interface are returned without a
	// report. A classless error is always reported, with no text.
	if (report && !Implements(built.error, hostif::virt::UnregisteredDataTypeError::reference))
		ReportInitError(built.error);
	return built.error;
}

ModuleInitEntry& ModuleInitEntry::Obtain()
{
	// Builds only while there is no object. After a failure the object stays null, so the next
	// call tries again.
	if (object == nullptr)
		Init(true, nullptr);
	return *this;
}

ModuleInitEntry& CoreDataTypeEntry(CORE_DATATYPE which)
{
	// which must be below CORE_DATATYPE::COUNT, since the index is not checked.
	return g_entries[static_cast<std::size_t>(which)].Obtain();
}

Result<const DataTypeObject*> CoreDataType(CORE_DATATYPE which)
{
	ModuleInitEntry& entry = g_entries[static_cast<std::size_t>(which)];
	// Failures are reported by Init and are also returned, paired with a null type.
	if (entry.object == nullptr)
	{
		const ErrorWord error = entry.Init(true, nullptr);
		if (error != nullptr)
			return {error, nullptr};
	}
	return {nullptr, entry.object};
}

// ---- text forms ----

namespace
{

void LiteralInto(Result<StringObject*>* out, String literal)
{
	*out = {};
	// A null literal sets the error, and the null value is still detached into out.
	if (literal.Object() == nullptr)
		out->error = NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
	out->value = literal.Detach();
}

// Whether the format statement asks for the host's full type names.
Bool WantsFullName(const FormatStatement* formatStatement)
{
	if (formatStatement == nullptr)
		return false;
	const CString option = formatStatement->Get(CString::Literal("datatype"));
	Int length = 0;
	const Char* value = option.GetInternalData(length);
	constexpr Char FULL_NAME[] = "fullname";
	// Byte-for-byte with equal lengths, so "fullnames" or "FullName" do not ask for the full name.
	return length == sizeof(FULL_NAME) - 1 && std::memcmp(value, FULL_NAME, sizeof(FULL_NAME) - 1) == 0;
}

String AppendAll(String text, std::initializer_list<const String*> parts)
{
	// A null part, or a failed append, turns the whole result into the empty String.
	if (text.Object() == nullptr)
		return {};
	for (const String* part : parts)
		if (part->Object() == nullptr || text.Append(*part).IsError())
			return {};
	return text;
}

// A value's text through its type, or its address when the type has no text of its own.
String ValueText(const DataTypeObject* type, const void* value, const FormatStatement* formatStatement)
{
	const DataTypeOperations* operations = DescriptorOf(type).operations;
	// Without a toString operation the value's address text is used.
	if (operations == nullptr || operations->toString == nullptr)
		return ToString(value, nullptr);
	Result<StringObject*> made;
	operations->toString(&made, type, value, formatStatement);
	return TakeText(made);
}

} // namespace

void formatters::DataTypeValue(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	// value points at a type pointer, not at a type. A null type reads as "nullptr".
	const DataTypeObject* type = *static_cast<const DataTypeObject* const*>(value);
	if (type == nullptr)
	{
		LiteralInto(out, String::Literal("nullptr"));
		return;
	}
	// The host's full name is used only when it is non-empty; otherwise the type's identifier is
	// formatted.
	if (WantsFullName(formatStatement))
	{
		Result<StringObject*> full;
		hostif::DataTypeBuilder::GetDataTypeName(&full, type, DATATYPE_NAME_FULL);
		String name = TakeText(full);
		if (name.GetLength() > 0)
		{
			*out = {};
			out->value = name.Detach();
			return;
		}
	}
	Identifier(out, &DescriptorOf(type).id, formatStatement);
}

String DataTypeToString(const DataTypeObject* type, const FormatStatement* formatStatement)
{
	Result<StringObject*> made;
	formatters::DataTypeValue(&made, &type, formatStatement);
	return TakeText(made);
}

String AddressToString(const DataTypeObject* type, const void* address, const FormatStatement* formatStatement)
{
	const String open = String::Literal("(");
	// Gives the type text, then "(", the address text and ")".
	const String hex = ToString(address, nullptr);
	const String close = String::Literal(")");
	return AppendAll(DataTypeToString(type, formatStatement), {&open, &hex, &close});
}

String TypedPointer::ToString(const FormatStatement* formatStatement) const
{
	// Both null gives "null". A null type with an address gives "nullptr(" followed by the address
	// and ")". A type without a value gives only the type text. Both present gives the type text,
	// a space and the value text.
	if (type == nullptr && value == nullptr)
		return String::Literal("null");
	if (type == nullptr)
		return AddressToString(type, value, formatStatement);
	String text = DataTypeToString(type, formatStatement);
	if (value == nullptr)
		return text;
	const String space = String::Literal(" ");
	const String valueText = ValueText(type, value, formatStatement);
	return AppendAll(std::move(text), {&space, &valueText});
}

// ---- default type operations ----

namespace
{

void StopNotImplemented(const Char* function, const DataTypeObject* type, Int64 line)
{
	// The function name is printed into the template first, so only the "@" for the type is left
	// to format. The template is cut at 127 characters.
	Char templateText[128];
	sprintf_safe(templateText, sizeof(templateText), "Stop: Function %s not implemented by @.", function);
	_ConsoleOutputFormatted(OUTPUT::HEADER | OUTPUT::CRITICAL, FormatTypes(templateText, type), line,
							LOCATION_DATATYPE);
	DebugStop();
}

ErrorWord FailNotImplemented(const Char* function, const DataTypeObject* type, const SourceLocation& location)
{
	Char templateText[128];
	// The same text without "Stop: " becomes the message of a not-implemented error, which is
	// returned instead of stopping.
	sprintf_safe(templateText, sizeof(templateText), "Function %s not implemented by @.", function);
	return FailWithMessage(hostif::decl::ErrorFunctionNotImplemented::reference, location,
						   TakeFormattedString(FormatTypes(templateText, type)));
}

} // namespace

void DefaultTypeOperations::Construct(const DataTypeObject* type, void*)
{
	// Construct, Destruct, MoveConstruct, IsEqual, Compare and GetHashCode stop here; the values
	// they return after the stop are fixed fallbacks.
	StopNotImplemented("Construct", type, 448);
}

void DefaultTypeOperations::Destruct(const DataTypeObject* type, void*)
{
	StopNotImplemented("Destruct", type, 453);
}

void DefaultTypeOperations::MoveConstruct(const DataTypeObject* type, void*, void*)
{
	StopNotImplemented("MoveConstruct", type, 458);
}

Bool DefaultTypeOperations::IsEqual(const DataTypeObject* type, const void*, const void*)
{
	StopNotImplemented("IsEqual", type, 474);
	return false;
}

COMPARERESULT DefaultTypeOperations::Compare(const DataTypeObject* type, const void*, const void*)
{
	StopNotImplemented("Compare", type, 480);
	return COMPARERESULT::INCOMPARABLE;
}

UInt64 DefaultTypeOperations::GetHashCode(const DataTypeObject* type, const void*)
{
	StopNotImplemented("GetHashCode", type, 486);
	return 0;
}

ErrorWord DefaultTypeOperations::CopyFrom(const DataTypeObject* type, void*, const void*)
{
	// CopyFrom and DescribeIO fail with a returned error instead of stopping.
	return FailNotImplemented("CopyFrom", type, OSTRID_HERE);
}

ErrorWord DefaultTypeOperations::DescribeIO(const DataTypeObject* type, const void*)
{
	return FailNotImplemented("DescribeIO", type, OSTRID_HERE);
}

// ---- equality ----

const DataTypeObject* ResolveAlias(const DataTypeObject* type)
{
	// Follows base links while the alias flag is set; an alias without a base is returned as it
	// is.
	while (type != nullptr && (DataType::Flags(type) & DATATYPE_ALIAS) != 0 && DescriptorOf(type).base != nullptr)
		type = DescriptorOf(type).base;
	return type;
}

Bool IsSameType(const DataTypeObject* a, const DataTypeObject* b)
{
	// MATCHES_ANY is checked on the first argument only, so IsSameType(any, x) holds where
	// IsSameType(x, any) may not.
	if (a == b || (a != nullptr && (DataType::Flags(a) & DATATYPE_MATCHES_ANY) != 0))
		return true;
	if (a == nullptr || b == nullptr)
		return false;
	a = ResolveAlias(a);
	b = ResolveAlias(b);
	if (a == b)
		return true;
	// Equality by identifier and pointer likeness count only when both types carry the flag.
	const UInt64 both = DataType::Flags(a) & DataType::Flags(b);
	// The whole identifier, not its word alone: two identifiers of one length and hash are still two types.
	if ((both & DATATYPE_EQUAL_BY_ID) != 0 && IdEquals(DescriptorOf(a).id, DescriptorOf(b).id))
		return true;
	if ((both & DATATYPE_POINTER_LIKE) == 0)
		return false;
	const DataTypeObject* targetA = DescriptorOf(a).base;
	const DataTypeObject* targetB = DescriptorOf(b).base;
	if (targetA == targetB)
		return true;
	// Pointer-like types match when their targets are the same, or when either target is a base of
	// the other.
	return targetA != nullptr && targetB != nullptr &&
		   (hostif::DataTypeLib::PrivateIsBaseOfOrSame(targetA, targetB) ||
			hostif::DataTypeLib::PrivateIsBaseOfOrSame(targetB, targetA));
}

// ---- conversions ----

namespace
{

// The descriptor's list words, kept by the module as the array they are.
ConversionList& ConversionsOf(const DataTypeObject* type)
{
	// The descriptor's conversion words are taken as a ConversionList; the const_cast lets
	// registration append to it.
	auto& words = const_cast<DataTypeDescriptor&>(DescriptorOf(type)).conversions;
	return *std::launder(reinterpret_cast<ConversionList*>(&words));
}

ErrorWord FailIllegalArgument(const Char* message, const SourceLocation& location)
{
	return FailWithMessage(hostif::decl::ErrorIllegalArgument::reference, location, String(message));
}

} // namespace

Result<void> RegisterConversion(const DataTypeObject* destination, const DataTypeObject* source, Int32 flags,
								ConversionDelegate&& delegate)
{
	// A missing type or a delegate with no invoke fails with NULLPTR, and the delegate stays with
	// the caller.
	if (destination == nullptr || source == nullptr || delegate.invoke == nullptr)
		return {SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::NULLPTR)};
	ConversionList& list = ConversionsOf(destination);
	// Room first, so that a failure leaves the delegate with the caller.
	if (!list.EnsureCapacity(list.GetCount() + 1))
		return {SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::OUT_OF_MEMORY)};
	list.Append(ConversionEntry(source, flags, std::move(delegate)));
	return {};
}

Result<void> ConvertTypedValue(void* destination, const DataTypeObject* destinationType, const void* source,
							   const DataTypeObject* sourceType, Int32 flags)
{
	// The order is: resolve aliases, check the arguments, copy when the types are the same, try
	// registered conversions, try the type's converter, and otherwise fail as unsupported.
	const DataTypeObject* t = ResolveAlias(destinationType);
	const DataTypeObject* srcType = ResolveAlias(sourceType);
	if (srcType == nullptr || t == nullptr)
		return {FailIllegalArgument("Illegal argument: Condition srcType && t not fulfilled. ", OSTRID_HERE)};
	if (destination == nullptr)
		return {FailIllegalArgument("Illegal argument: Condition &dest != nullptr not fulfilled. ", OSTRID_HERE)};
	if (IsSameType(t, srcType))
		return {OperationOf<&DataTypeOperations::copyFrom, &DefaultTypeOperations::CopyFrom>(t)(t, destination,
																								 source)};
	// An entry is tried only when its flags share no bit with the requested ones. For example, an
	// entry with 2 is skipped for a request of 2 and tried for 1. The first match in registration
	// order wins.
	for (const ConversionEntry& entry : ConversionsOf(t))
		if ((entry.flags & flags) == 0 && IsSameType(entry.source.Get(), srcType))
			return {entry.delegate.invoke(entry.delegate.callable, destination, source, srcType)};
	const DataTypeConverter* converter = DescriptorOf(t).converter;
	if (converter != nullptr)
		return {converter->entries->convert(converter, destination, t, source, srcType)};
	// The message names the source type first and the destination second.
	return {FailWithMessage(hostif::decl::ErrorUnsupportedArgument::reference, OSTRID_HERE,
							TakeFormattedString(FormatTypes("No known conversion from @ to @.", srcType, t)))};
}

// ---- typed value storage ----

namespace
{

Bool InWord(const DataTypeObject* type)
{
	// A type no bigger than the word lives in the word itself; a larger one lives in a heap block
	// whose address the word holds.
	return DescriptorOf(type).size <= static_cast<Int>(sizeof(TypedStorage::Word));
}

void ConstructValue(const DataTypeObject* type, void* value)
{
	OperationOf<&DataTypeOperations::construct, &DefaultTypeOperations::Construct>(type)(type, value);
}

void DestructValue(const DataTypeObject* type, void* value)
{
	OperationOf<&DataTypeOperations::destruct, &DefaultTypeOperations::Destruct>(type)(type, value);
}

ErrorWord CopyValue(const DataTypeObject* type, void* destination, const void* source)
{
	return OperationOf<&DataTypeOperations::copyFrom, &DefaultTypeOperations::CopyFrom>(type)(type, destination,
																							  source);
}

} // namespace

void* TypedStorage::Access(const DataTypeObject* type, Word& word)
{
	return InWord(type) ? static_cast<void*>(&word) : word;
}

const void* TypedStorage::Access(const DataTypeObject* type, const Word& word)
{
	return InWord(type) ? static_cast<const void*>(&word) : word;
}

Result<void> TypedStorage::Construct(const DataTypeObject* type, Word& word)
{
	// The word is zeroed first, so an inline value starts from zero bytes. After a failed
	// allocation the word stays null.
	word = nullptr;
	if (!InWord(type))
	{
		// Allocation failure is reported as out of memory, and no construction runs.
		word = hostif::System::Alloc(DescriptorOf(type).size, OSTRID_HERE);
		if (word == nullptr)
			return {SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::OUT_OF_MEMORY)};
	}
	ConstructValue(type, Access(type, word));
	return {};
}

void TypedStorage::Destruct(const DataTypeObject* type, Word& word)
{
	// An empty heap word is skipped. In every case the word ends up null.
	if (InWord(type))
		DestructValue(type, &word);
	else if (word != nullptr)
	{
		DestructValue(type, word);
		hostif::System::Free(word);
	}
	word = nullptr;
}

Result<void> TypedStorage::CopyConstruct(const DataTypeObject* type, Word& word, const void* source)
{
	const Result<void> constructed = Construct(type, word);
	if (constructed.IsError())
		return constructed;
	// A failed copy destroys what was constructed, so the word goes back to null.
	const ErrorWord error = CopyValue(type, Access(type, word), source);
	if (error != nullptr)
		Destruct(type, word);
	return {error};
}

Result<void> TypedStorage::CopyAssign(const DataTypeObject* type, Word& word, const void* source)
{
	// The destination must already hold a constructed value of this type.
	return {CopyValue(type, Access(type, word), source)};
}

void TypedStorage::MoveConstruct(const DataTypeObject* type, Word& word, Word& source)
{
	// Inline values go through the type's moveConstruct, and then the source is destroyed and
	// zeroed. Heap values only hand their block over, with no type operation called.
	if (InWord(type))
	{
		OperationOf<&DataTypeOperations::moveConstruct, &DefaultTypeOperations::MoveConstruct>(type)(type, &word,
																									   &source);
		DestructValue(type, &source);
		source = nullptr;
	}
	else
		word = std::exchange(source, nullptr);
}

void TypedStorage::MoveAssign(const DataTypeObject* type, Word& word, Word& source)
{
	// The old value goes first, so the word is free before the move.
	Destruct(type, word);
	MoveConstruct(type, word, source);
}

COMPARERESULT TypedStorage::Compare(const DataTypeObject* type, const Word& a, const Word& b)
{
	return OperationOf<&DataTypeOperations::compare, &DefaultTypeOperations::Compare>(type)(type, Access(type, a),
																							  Access(type, b));
}

TypedValue::TypedValue(TypedValue&& other) noexcept : _type(std::move(other._type))
{
	// Moving the type leaves other with no type, and its word is cleared by MoveConstruct.
	if (_type)
		TypedStorage::MoveConstruct(_type.Get(), _word, other._word);
}

TypedValue& TypedValue::operator=(TypedValue&& other) noexcept
{
	if (this == &other)
		return *this;
	// With the same type the value is moved in place and other loses its type. Otherwise this
	// value is reset and takes other's type and value.
	if (_type && _type.Get() == other._type.Get())
	{
		TypedStorage::MoveAssign(_type.Get(), _word, other._word);
		other._type.Reset();
		return *this;
	}
	Reset();
	_type = std::move(other._type);
	if (_type)
		TypedStorage::MoveConstruct(_type.Get(), _word, other._word);
	return *this;
}

Result<void> TypedValue::Init(const DataTypeObject* type)
{
	if (type == nullptr)
	{
		Reset();
		return {};
	}
	// Built aside, so that a failure leaves this value as it was.
	TypedStorage::Word fresh = nullptr;
	const Result<void> constructed = TypedStorage::Construct(type, fresh);
	if (constructed.IsError())
		return constructed;
	Reset();
	_type = DataType(type);
	// Moves the value built aside into this value's word; fresh is left null.
	TypedStorage::MoveConstruct(type, _word, fresh);
	return {};
}

Result<void> TypedValue::CopyFrom(const TypedValue& other)
{
	if (this == &other)
		return {};
	if (!other._type)
	{
		Reset();
		return {};
	}
	// Same type: copy in place, so a failed copyFrom leaves whatever it wrote.
	if (_type.Get() == other._type.Get())
		return TypedStorage::CopyAssign(_type.Get(), _word, other.Get());
	// Different type: the copy is built aside, so a failure leaves this value unchanged.
	TypedStorage::Word fresh = nullptr;
	const Result<void> copied = TypedStorage::CopyConstruct(other._type.Get(), fresh, other.Get());
	if (copied.IsError())
		return copied;
	Reset();
	_type = other._type;
	TypedStorage::MoveConstruct(_type.Get(), _word, fresh);
	return {};
}

void TypedValue::Reset()
{
	if (!_type)
		return;
	TypedStorage::Destruct(_type.Get(), _word);
	_type.Reset();
}

COMPARERESULT TypedValue::Compare(const TypedValue& other) const
{
	// Two empty values are EQUAL and one empty value is INCOMPARABLE. The comparison then uses
	// this value's type.
	if (!_type || !other._type)
		return !_type && !other._type ? COMPARERESULT::EQUAL : COMPARERESULT::INCOMPARABLE;
	if (!IsSameType(_type.Get(), other._type.Get()))
		return COMPARERESULT::INCOMPARABLE;
	return TypedStorage::Compare(_type.Get(), _word, other._word);
}

String TypedValue::ToString(const FormatStatement* formatStatement) const
{
	if (!_type)
		return String::Literal("nulldata");
	return TypedPointer{_type.Get(), Get()}.ToString(formatStatement);
}

// ---- member layout ----

void MemberTableReference::Assign(const TupleMemberTable* table)
{
	// The new reference is taken before Reset, so assigning the table already held never drops it
	// to zero first.
	if (table != nullptr)
		AddReference(table);
	Reset();
	_table = table;
}

void MemberTableReference::Reset()
{
	const TupleMemberTable* table = std::exchange(_table, nullptr);
	// Members are freed only when this was the last reference.
	if (table == nullptr || !DropReference(table))
		return;
	// In reverse order, each member's type is released and its name loses a reference; a name at
	// zero is freed before the table itself.
	for (Int i = table->count - 1; i >= 0; --i)
	{
		DataType::Release(table->Members()[i].type);
		auto* name = const_cast<InternedIdBlock*>(table->Members()[i].name);
		if (name != nullptr && DropReference(name))
			hostif::System::PrivateFreeInternedId(name);
	}
	hostif::System::Free(const_cast<TupleMemberTable*>(table));
}

namespace
{

// "<what> of member <name> of <type>." and "Stop" on the next line, each followed by the debug-break rule.
void ReportMember(const Char* templateText, Int64 line, const TupleMember& member, const DataTypeObject* type)
{
	// A member without a name is formatted from an empty identifier.
	const IdWords name = member.name != nullptr ? member.name->id : IdWords{nullptr, 0};
	const void* const arguments[] = {&name, &type};
	const StringFormatter functions[] = {&formatters::Identifier, &formatters::DataTypeValue};
	_ConsoleOutputFormatted(OUTPUT::HEADER | OUTPUT::CRITICAL,
							FormatCStringTemplate(templateText, 2, arguments, functions), line, LOCATION_DATATYPE);
	DebugStop();
	// The "Stop" line goes at the next location line, and it calls DebugStop once more.
	ReportStop(LOCATION_DATATYPE, line + 1);
}

} // namespace

void CheckMemberLayout(FrameworkTypeRecord& record, const DataTypeObject* descriptor, const Int* offsets, Int count,
					   const DataTypeObject* const* types)
{
	// The record is filled even for a null descriptor: no type, size 0 and no members.
	record.hostType = DataType(descriptor);
	record.size = descriptor != nullptr ? DescriptorOf(descriptor).size : 0;
	record.members.Assign(descriptor != nullptr ? static_cast<const TupleMemberTable*>(
													  hostif::DataTypeLib::PrivateGetNamedTupleMembers(descriptor))
												: nullptr);
	const TupleMemberTable* table = record.members.Get();
	if (table == nullptr)
		return;
	Int hostCount = 0;
	// The host's offsets are read once for all members.
	const Int* hostOffsets = hostif::DataTypeLib::GetTupleMemberOffsets(descriptor, &hostCount);
	for (Int i = 0; i < table->count; ++i)
	{
		const TupleMember& member = table->Members()[i];
		// A member the framework or the host's offsets do not reach is a mismatch too, not a read past either list.
		const Bool known = i < count && hostOffsets != nullptr && i < hostCount;
		// For example, a host table of 3 members with count 2 reports member 2 as an offset
		// mismatch.
		if (!known || hostOffsets[i] != offsets[i])
			ReportMember("Offset mismatch of member @ of @.", 169, member, descriptor);
		// Types are checked only when given, and only for members within count.
		if (types != nullptr && i < count && !IsSameType(types[i], member.type))
			ReportMember("Type mismatch of member @ of @.", 174, member, descriptor);
	}
}

} // namespace ostrid

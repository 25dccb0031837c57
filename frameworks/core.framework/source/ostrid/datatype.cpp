#include "datatype.h"

#include "console.h"
#include "debugbreak.h"
#include "errors.h"
#include "interfaces.h"
#include "startup.h"
#include "string.h"

#include <array>
#include <cstring>
#include <utility>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)

namespace ostrid
{

// ---- counting ----

void DataType::Release(const DataTypeObject* type)
{
	if (type == nullptr || IsPersistent(type))
		return;
	if (DropReference(type))
		hostif::DataTypeLib::PrivateHandleUnreferencedType(type);
}

const DataTypeObject* DataType::MarkPersistent(const DataTypeObject* type)
{
	if (type == nullptr)
		return nullptr;
	AddReference(type);
	auto* header = reinterpret_cast<DataTypeHeader*>(const_cast<DataTypeObject*>(type));
	header->flags |= DATATYPE_PERSISTENT;
	SetCounter(type, PERSISTENT_COUNTER);
	return type;
}

void CreateDataType(Result<const DataTypeObject*>* out, const ParametricTypeObject* factory,
					const DataTypeObject* argument)
{
	*out = {};
	if (argument == nullptr)
	{
		out->error = SetCurrentErrorOfType(OSTRID_HERE, ERROR_TYPE::NULLPTR);
		return;
	}
	DataType::AddReference(argument);
	factory->entries->create(out, factory, argument, g_sharedZeroBlock);
}

// ---- module-initialisation entries ----

namespace
{

// Whether an object's class implements a virtual interface: the marker byte at the interface's displacement. An
// object without a class (the framework's own stand-in error) implements nothing.
Bool Implements(const void* object, const InterfaceReference& interface)
{
	if (object == nullptr || interface.displacement == DISPLACEMENT_UNSET)
		return false;
	const UChar* table = *static_cast<const UChar* const*>(object);
	if (table == nullptr)
		return false;
	UInt64 size;
	std::memcpy(&size, table + 8, sizeof(size));
	return interface.displacement < size && table[interface.displacement] != 0;
}

// "Error while initializing data type: " and the error's own text. An error object without a class (the
// framework's own stand-in for a missing host error) has no text: it reads as a null one.
void ReportInitError(ErrorWord error)
{
	const auto* object = static_cast<const ObjectInstance*>(error);
	if (object != nullptr && *reinterpret_cast<const void* const*>(object) == nullptr)
		object = nullptr;
	_ConsoleOutputFormatted(OUTPUT::DIAGNOSTIC, FormatCString("Error while initializing data type: @", object), 33,
							LOCATION_DATATYPE);
}

// The shared unregistered-data-type error, made the thread's current error.
ErrorWord UnregisteredDataTypeError()
{
	return hostif::System::SetCurrentErrorShared(
		DeclarationObject(hostif::decl::ErrorUnregisteredDataType::reference));
}

// Step 1 of every entry: the data type the host wrote into an interface reference record, with a reference.
ErrorWord InterfaceType(const void* const& dataTypeWord, DataType& type)
{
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
	const auto* factory = reinterpret_cast<const ParametricTypeObject*>(DeclarationObject(parametric));
	if (factory == nullptr)
		return const_cast<ObjectInstance*>(PrivateGetNullReturnError(NULL_RETURN_REASON::NULLPTR));
	Result<const DataTypeObject*> made;
	CreateDataType(&made, factory, argument.Get());
	if (made.IsError())
	{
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
	if (error != nullptr)
		out->error = error;
	else if (!type)
		out->error = UnregisteredDataTypeError();
	else
		out->value = type.Detach();
}

using namespace hostif::decl;

enum class Wrapping : UChar
{
	STRONG_OF_CONST,
	STRONG,
	COPY_ON_WRITE,
};

struct Recipe
{
	const void* const* interfaceType;
	Wrapping wrapping;
};

void BuildWrapped(Result<const DataTypeObject*>* out, const Recipe& recipe)
{
	DataType type;
	ErrorWord error = InterfaceType(*recipe.interfaceType, type);
	if (error == nullptr && recipe.wrapping == Wrapping::STRONG_OF_CONST)
	{
		DataType constant;
		error = Instantiate(ParametricTypeConst::reference, type, constant);
		type = std::move(constant);
	}
	if (error == nullptr)
	{
		DataType wrapped;
		error = Instantiate(recipe.wrapping == Wrapping::COPY_ON_WRITE ? ParametricTypeCowReference::reference
																		 : ParametricTypeStrongReference::reference,
							type, wrapped);
		type = std::move(wrapped);
	}
	Finish(out, error, std::move(type));
}

const Recipe RECIPES[] = {
	{&hostif::Class::reference.dataType, Wrapping::STRONG_OF_CONST},
	{nullptr, Wrapping::STRONG}, // the delegate has its own steps
	{&hostif::virt::Factory::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::DataDictionary::reference.dataType, Wrapping::COPY_ON_WRITE},
	{&hostif::virt::DescriptionProcessor::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::virt::Dimension::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::virt::FileFormat::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::virt::FileFormatHandler::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::virt::IoHandler::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::Unit::reference.dataType, Wrapping::STRONG_OF_CONST},
	{&hostif::Logger::reference.dataType, Wrapping::STRONG},
	{&hostif::virt::StringDecoding::reference.dataType, Wrapping::STRONG},
	{&hostif::virt::StringEncoding::reference.dataType, Wrapping::STRONG},
	{nullptr, Wrapping::STRONG}, // the parametric-type type
};
static_assert(std::size(RECIPES) == static_cast<std::size_t>(CORE_DATATYPE::COUNT));

// The delegate a class's instance factory has: it returns result of void and takes pointer of the class interface.
void BuildClassDelegate(Result<const DataTypeObject*>* out)
{
	DataType classType;
	ErrorWord error = InterfaceType(hostif::Class::reference.dataType, classType);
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

void BuildParametricTypeType(Result<const DataTypeObject*>* out)
{
	Finish(out, nullptr, DataType(hostif::DataTypeLib::GetParametricTypeType()));
}

template <CORE_DATATYPE Which>
void BuildCoreDataType(Result<const DataTypeObject*>* out, Bool, const void*)
{
	if constexpr (Which == CORE_DATATYPE::CLASS_DELEGATE)
		BuildClassDelegate(out);
	else if constexpr (Which == CORE_DATATYPE::PARAMETRIC_TYPE_TYPE)
		BuildParametricTypeType(out);
	else
		BuildWrapped(out, RECIPES[static_cast<std::size_t>(Which)]);
}

ModuleInitEntry g_entries[static_cast<std::size_t>(CORE_DATATYPE::COUNT)];

template <std::size_t... Index>
constexpr std::array<ModuleInitEntryCallback, sizeof...(Index)> Callbacks(std::index_sequence<Index...>)
{
	return {&BuildCoreDataType<static_cast<CORE_DATATYPE>(Index)>...};
}
constexpr auto CALLBACKS = Callbacks(std::make_index_sequence<static_cast<std::size_t>(CORE_DATATYPE::COUNT)>());

// The first entry goes with the start-up hooks; the others follow here, pushed in front of it.
const int g_entriesBuilt = [] {
	for (std::size_t i = 1; i < std::size(g_entries); ++i)
		ModuleInitEntry::Construct(g_entries[i], CALLBACKS[i], g_coreModule);
	return 0;
}();

} // namespace

void BuildFirstDataTypeEntry()
{
	ModuleInitEntry::Construct(g_entries[0], CALLBACKS[0], g_coreModule);
}

ErrorWord ModuleInitEntry::Init(Bool report, const void* argument)
{
	Result<const DataTypeObject*> built;
	init(&built, report, argument);
	const DataTypeObject* previous = object;
	object = built.value;
	DataType::Release(previous);
	if (built.IsOk())
	{
		// The reference the callback handed over becomes the persistent one.
		if (object != nullptr && !DataType::IsPersistent(object))
			DataType::MarkPersistent(object);
		return nullptr;
	}
	if (report && !Implements(built.error, hostif::virt::UnregisteredDataTypeError::reference))
		ReportInitError(built.error);
	return built.error;
}

ModuleInitEntry& ModuleInitEntry::Obtain()
{
	if (object == nullptr)
		Init(true, nullptr);
	return *this;
}

ModuleInitEntry& CoreDataTypeEntry(CORE_DATATYPE which)
{
	return g_entries[static_cast<std::size_t>(which)].Obtain();
}

// ---- default type operations ----

namespace
{

// "@" of the messages: the descriptor's identifier, "nullptr" for none.
void TypeText(const DataTypeObject* type, Char* out, Int64 size)
{
	if (type == nullptr)
	{
		sprintf_safe(out, size, "nullptr");
		return;
	}
	const IdWords& id = reinterpret_cast<const DataTypeHeader*>(type)->id;
	sprintf_safe(out, size, "%.*s", static_cast<int>(id.characters != nullptr ? id.Length() : 0),
				 id.characters != nullptr ? id.characters : "");
}

void StopNotImplemented(const Char* function, const DataTypeObject* type, Int64 line)
{
	Char text[512];
	TypeText(type, text, sizeof(text));
	Char message[1024];
	sprintf_safe(message, sizeof(message), "Stop: Function %s not implemented by %s.", function, text);
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, message, line, LOCATION_DATATYPE);
	DebugStop();
}

// The function-not-implemented error, stamped with the location and carrying the message, made current. Without a
// writable copy the shared object goes unstamped, as every error of the framework does.
ErrorWord FailNotImplemented(const Char* function, const DataTypeObject* type, const SourceLocation& location)
{
	Error error(DeclarationObject(hostif::decl::ErrorFunctionNotImplemented::reference));
	if (error.MakeWritable(false) != nullptr && StampLocation(error.Get(), location))
	{
		Char text[512];
		TypeText(type, text, sizeof(text));
		Char message[1024];
		sprintf_safe(message, sizeof(message), "Function %s not implemented by %s.", function, text);
		const String messageText(message);
		hostif::virt::Error::SetMessage(error.Get(), messageText.Object());
	}
	return SetCurrentError(std::move(error));
}

} // namespace

void DefaultTypeOperations::Construct(const DataTypeObject* type, void*)
{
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
	return FailNotImplemented("CopyFrom", type, OSTRID_HERE);
}

ErrorWord DefaultTypeOperations::DescribeIO(const DataTypeObject* type, const void*)
{
	return FailNotImplemented("DescribeIO", type, OSTRID_HERE);
}

} // namespace ostrid

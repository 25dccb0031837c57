#include "datatypes.h"

#include "dispatch.h"
#include "hosterrors.h"
#include "hostregistries.h"
#include "memory.h"
#include "values.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace standin::datatypes
{

using namespace ostrid;

namespace
{

struct HostDataType
{
	DataTypeDescriptor layout; // what the module reads, at the descriptor's own address
	std::string name;
	std::string fullName;
	std::vector<Int> offsets;  // a tuple's member offsets
	bool kept;
};
static_assert(offsetof(HostDataType, layout) == 0);

// A counter word in front, as every host object has.
struct alignas(16) Block
{
	UInt64 padding;
	UInt64 counter;
	HostDataType type;
};
static_assert(offsetof(Block, type) == 16);

const HostDataType* Of(const DataTypeObject* type)
{
	return reinterpret_cast<const HostDataType*>(type);
}

HostDataType* Mutable(const DataTypeObject* type)
{
	return const_cast<HostDataType*>(Of(type));
}

const DataTypeObject* AsObject(const HostDataType* type)
{
	return reinterpret_cast<const DataTypeObject*>(type);
}

void Shape(HostDataType& type, const std::string& name, const TypeShape& shape)
{
	type.name = name;
	type.fullName = shape.fullName;
	type.layout.id = IdWords{type.name.c_str(), IdWordOf(type.name.c_str(), type.name.size(), false)};
	type.layout.size = shape.size;
	type.layout.flags = shape.flags;
	type.layout.operations = shape.operations;
	type.layout.converter = shape.converter;
	type.layout.base = shape.base;
	if (shape.base != nullptr)
		AddTypeReference(shape.base);
}

struct Kept
{
	std::mutex mutex;
	std::map<std::string, HostDataType*> byName;
	int unreferenced = 0;
};
Kept& kept()
{
	static Kept* k = new Kept; // outlives every library that holds one of the descriptors
	return *k;
}

// The descriptor of a name, made on first use with the host's own reference; a new one takes its own reference to
// the shape's base.
HostDataType* KeptType(const std::string& name, const TypeShape& shape = {}, bool* made = nullptr)
{
	HostDataType* type;
	bool fresh;
	{
		Kept& k = kept();
		std::lock_guard lock(k.mutex);
		HostDataType*& slot = k.byName[name];
		fresh = slot == nullptr;
		if (fresh)
		{
			auto* block = new Block{};
			slot = &block->type;
			slot->kept = true;
			SetCounter(slot, REFERENCE_UNIT);
		}
		type = slot;
	}
	if (fresh)
		Shape(*type, name, shape);
	if (made != nullptr)
		*made = fresh;
	return type;
}

bool IsPersistent(const HostDataType* type)
{
	return (type->layout.flags & DATATYPE_PERSISTENT) != 0;
}

// A member table's last reference: the members' references go, then the block.
void ReleaseMembers(const TupleMemberTable* table)
{
	if (table == nullptr || !DropReference(table))
		return;
	for (Int i = table->count - 1; i >= 0; --i)
	{
		ReleaseTypeReference(table->Members()[i].type);
		ReleaseInternedId(const_cast<InternedIdBlock*>(table->Members()[i].name));
	}
	memory::Release(const_cast<TupleMemberTable*>(table));
}

// The conversion list as the module's array leaves it: entries destroyed last to first through their delegates'
// managers, then the block.
void DestroyConversions(ConversionListWords& list)
{
	for (Int i = list.count - 1; i >= 0; --i)
	{
		ConversionEntryWords& entry = list.data[i];
		if (entry.delegate.manager != nullptr)
			entry.delegate.manager(ConversionDelegate::DESTROY, &entry.delegate, nullptr);
		ReleaseTypeReference(entry.source);
	}
	if (list.capacity > 0)
		memory::Release(list.data);
	list = {};
}

void FreeLoose(const HostDataType* type)
{
	HostDataType* loose = const_cast<HostDataType*>(type);
	DestroyConversions(loose->layout.conversions);
	ReleaseMembers(loose->layout.members);
	ReleaseTypeReference(loose->layout.base);
	loose->~HostDataType();
	memory::Release(loose);
}

// ---- type factories ----

struct HostParametricType
{
	const ParametricTypeEntries* entries;
	std::string name;
};

TypeShape SizedShape(Int size)
{
	TypeShape shape;
	shape.size = size;
	return shape;
}

// What an instantiation of a reference kind is: one pointer to a counted object, compared through its target.
TypeShape InstantiationShape(const std::string& parametric, const DataTypeObject* argument)
{
	TypeShape shape;
	shape.size = 8;
	shape.base = argument;
	if (parametric == "strongreference" || parametric == "cowreference" || parametric == "pointer")
		shape.flags = DATATYPE_INDIRECT | DATATYPE_POINTER_LIKE;
	return shape;
}

// Takes over the reference to the argument; the instantiation keeps one of its own.
void CreateInstantiation(Result<const DataTypeObject*>* out, const ParametricTypeObject* self,
						 const DataTypeObject* argument, const void*)
{
	*out = {};
	const auto* parametric = reinterpret_cast<const HostParametricType*>(self);
	HostDataType* instantiated = KeptType(parametric->name + "<" + Of(argument)->name + ">",
										  InstantiationShape(parametric->name, argument));
	ReleaseTypeReference(argument);
	AddTypeReference(AsObject(instantiated));
	out->value = AsObject(instantiated);
}

// A parametric type makes no tuples.
void RefuseMembers(Result<const DataTypeObject*>* out, const ParametricTypeObject*, const MemberDescriptorWords*, Int)
{
	*out = {};
	out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
}

// The tuple factory takes no single argument; the reference it was handed goes.
void RefuseArgument(Result<const DataTypeObject*>* out, const ParametricTypeObject*, const DataTypeObject* argument,
					const void*)
{
	ReleaseTypeReference(argument);
	*out = {};
	out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
}

// A new loose tuple: "tuple<type name,...>", its size the end of its last member, a member table holding a reference
// to each member's type and name, and the members' offsets.
void CreateTuple(Result<const DataTypeObject*>* out, const ParametricTypeObject*, const MemberDescriptorWords* members,
				 Int count)
{
	*out = {};
	std::string name = "tuple<";
	TypeShape shape;
	for (Int i = 0; i < count; ++i)
	{
		if (members[i].type == nullptr)
		{
			out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
			return;
		}
		name += (i > 0 ? "," : "") + Of(members[i].type)->name + " "
				+ (members[i].name != nullptr ? TextOfId(members[i].name->id) : std::string());
		shape.size = std::max(shape.size, members[i].offset + Of(members[i].type)->layout.size);
	}
	name += ">";
	SourceLocation location{"stand-in tuple members", 0, nullptr};
	auto* table = static_cast<TupleMemberTable*>(
		memory::Allocate(static_cast<Int>(sizeof(TupleMemberTable) + sizeof(TupleMember) * count), true,
						 &location));
	const DataTypeObject* tuple = table != nullptr ? MakeLoose(name, shape) : nullptr;
	if (tuple == nullptr)
	{
		memory::Release(table);
		out->error = HostOutOfMemoryError();
		return;
	}
	SetCounter(table, REFERENCE_UNIT);
	table->count = count;
	for (Int i = 0; i < count; ++i)
	{
		AddTypeReference(members[i].type);
		if (members[i].name != nullptr)
			AddReference(members[i].name);
		table->Members()[i] = TupleMember{members[i].type, members[i].name};
		Mutable(tuple)->offsets.push_back(members[i].offset);
	}
	Mutable(tuple)->layout.members = table;
	out->value = tuple;
}

const ParametricTypeEntries PARAMETRIC_ENTRIES = {&CreateInstantiation, &RefuseMembers};
const ParametricTypeEntries TUPLE_ENTRIES = {&RefuseArgument, &CreateTuple};

constexpr const char* PARAMETRIC_PREFIX = "net.ostrid.parametrictype.";

// The built-in types the host declares by name, with the size of their values.
const std::map<std::string, Int>& BuiltInTypes()
{
	static const std::map<std::string, Int> types = {
		{"net.ostrid.datatype.internedid", 8},
		{"net.ostrid.datatype.configinit", 56},
		{"char", 1},
		{"utf32char", 4},
	};
	return types;
}

// ---- the data-type library ----

const DataTypeObject* GetDataTypeType()
{
	return TypeOfDataTypes();
}

const DataTypeObject* GetVoidType()
{
	return AsObject(KeptType("void"));
}

const DataTypeObject* GetParametricTypeType()
{
	return AsObject(KeptType("parametrictype", SizedShape(8)));
}

void GetDelegateType(Result<const DataTypeObject*>* out, const DataTypeObject* returned,
					 const DataTypeObject* parameter)
{
	*out = {};
	if (returned == nullptr || parameter == nullptr)
	{
		out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
		return;
	}
	HostDataType* delegate = KeptType("delegate<" + Of(returned)->name + "(" + Of(parameter)->name + ")>");
	AddTypeReference(AsObject(delegate));
	out->value = AsObject(delegate);
}

// A kept type, else one registered in the host's registry of data types.
void GetDataType(Result<const DataTypeObject*>* out, const IdWords& id)
{
	*out = {};
	const std::string name = TextOfId(id);
	const DataTypeObject* found = Find(name);
	if (found != nullptr)
		AddTypeReference(found);
	else
		found = hostregistries::FindDataType(name);
	if (found == nullptr)
	{
		out->error = CurrentError("net.ostrid.interface.unregistereddatatypeerror");
		return;
	}
	out->value = found;
}

const Int* GetTupleMemberOffsets(const DataTypeObject* type, Int* count)
{
	*count = 0;
	if (type == nullptr || Of(type)->offsets.empty())
		return nullptr;
	*count = static_cast<Int>(Of(type)->offsets.size());
	return Of(type)->offsets.data();
}

const void* PrivateGetNamedTupleMembers(const DataTypeObject* type)
{
	return type != nullptr ? Of(type)->layout.members : nullptr;
}

// Whether `base` is `type` or lies on its chain of bases.
Bool PrivateIsBaseOfOrSame(const DataTypeObject* base, const DataTypeObject* type)
{
	for (const DataTypeObject* t = type; t != nullptr; t = Of(t)->layout.base)
		if (t == base)
			return true;
	return false;
}

// The last reference to a type went. The host frees the ones it does not keep.
void PrivateHandleUnreferencedType(const DataTypeObject* type)
{
	{
		Kept& k = kept();
		std::lock_guard lock(k.mutex);
		++k.unreferenced;
	}
	if (type != nullptr && !Of(type)->kept)
		FreeLoose(Of(type));
}

void GetDataTypeName(Result<StringObject*>* out, const DataTypeObject* type, UInt32 flags)
{
	*out = {};
	if (type == nullptr)
	{
		out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
		return;
	}
	out->value = MakeString((flags & DATATYPE_NAME_FULL) != 0 ? Of(type)->fullName : Of(type)->name);
	if (out->value == nullptr)
		out->error = HostOutOfMemoryError();
}

} // namespace

void AddTypeReference(const DataTypeObject* type)
{
	if (type != nullptr && !IsPersistent(Of(type)))
		AddReference(type);
}

void ReleaseTypeReference(const DataTypeObject* type)
{
	if (type != nullptr && !IsPersistent(Of(type)) && DropReference(type) && !Of(type)->kept)
		FreeLoose(Of(type));
}

// Makes a shared error of the host the caller's current error, through the host's own entry.
ErrorWord CurrentError(const std::string& errorInterfaceId)
{
	static std::mutex mutex;
	static auto* objects = new std::map<std::string, ObjectInstance*>; // never destroyed, as the errors
	ObjectInstance* object;
	{
		std::lock_guard lock(mutex);
		ObjectInstance*& slot = (*objects)[errorInterfaceId];
		if (slot == nullptr)
			slot = MakeSharedError(errorInterfaceId);
		object = slot;
	}
	const auto& system = HostInterfaces().at(hostif::System::ID);
	auto setCurrent = reinterpret_cast<hostif::System::SetCurrentErrorShared_Caller::Function>(
		system.functions.at(hostif::System::SLOT_SetCurrentErrorShared));
	return setCurrent(object);
}

const DataTypeObject* InterfaceType(const std::string& interfaceId)
{
	return AsObject(KeptType(interfaceId, SizedShape(8)));
}

const ObjectInstance* DeclaredObject(const std::string& declarationId)
{
	auto builtIn = BuiltInTypes().find(declarationId);
	if (builtIn != BuiltInTypes().end())
		return reinterpret_cast<const ObjectInstance*>(KeptType(declarationId, SizedShape(builtIn->second)));
	if (declarationId.rfind(PARAMETRIC_PREFIX, 0) != 0)
		return nullptr;
	static std::mutex mutex;
	static auto* objects = new std::map<std::string, HostParametricType*>; // kept for the process
	std::lock_guard lock(mutex);
	HostParametricType*& object = (*objects)[declarationId];
	if (object == nullptr)
		object = new HostParametricType{&PARAMETRIC_ENTRIES,
										declarationId.substr(std::char_traits<char>::length(PARAMETRIC_PREFIX))};
	return reinterpret_cast<const ObjectInstance*>(object);
}

const DataTypeObject* TypeOfDataTypes()
{
	return AsObject(KeptType("datatype", SizedShape(8)));
}

const ParametricTypeObject* TupleFactory()
{
	static const auto* factory = new HostParametricType{&TUPLE_ENTRIES, "tuple"}; // kept for the process
	return reinterpret_cast<const ParametricTypeObject*>(factory);
}

void ForgetInterfaceType(EntityHeader& reference)
{
	if (reference.type == EntityBase::TYPE::NONVIRTUAL_INTERFACE)
		reinterpret_cast<NonvirtualInterfaceReference&>(reference).dataType = nullptr;
	else if (reference.type == EntityBase::TYPE::INTERFACE)
		reinterpret_cast<InterfaceReference&>(reference).dataType = nullptr;
}

const DataTypeObject* Find(const std::string& name)
{
	Kept& k = kept();
	std::lock_guard lock(k.mutex);
	auto found = k.byName.find(name);
	return found != k.byName.end() ? AsObject(found->second) : nullptr;
}

const DataTypeObject* Define(const std::string& name, const TypeShape& shape)
{
	return AsObject(KeptType(name, shape));
}

const DataTypeObject* MakeLoose(const std::string& name, const TypeShape& shape)
{
	SourceLocation location{"stand-in data type", 0, nullptr};
	void* memory = memory::Allocate(sizeof(HostDataType), true, &location);
	if (memory == nullptr)
		return nullptr;
	auto* type = new (memory) HostDataType{};
	type->kept = false;
	Shape(*type, name, shape);
	SetCounter(type, REFERENCE_UNIT);
	return AsObject(type);
}

std::string NameOf(const DataTypeObject* type)
{
	return type != nullptr ? Of(type)->name : std::string();
}

int UnreferencedCount()
{
	Kept& k = kept();
	std::lock_guard lock(k.mutex);
	return k.unreferenced;
}

Int ConversionCount(const DataTypeObject* type)
{
	return Of(type)->layout.conversions.count;
}

} // namespace standin::datatypes

namespace standin
{

using namespace ostrid;

void RegisterDataTypeMethods()
{
	using namespace datatypes;
	STANDIN_IMPLEMENT(DataTypeLib, GetDataTypeType, GetDataTypeType);
	STANDIN_IMPLEMENT(DataTypeLib, GetVoidType, GetVoidType);
	STANDIN_IMPLEMENT(DataTypeLib, GetParametricTypeType, GetParametricTypeType);
	STANDIN_IMPLEMENT(DataTypeLib, GetTupleMemberOffsets, GetTupleMemberOffsets);
	STANDIN_IMPLEMENT(DataTypeLib, GetDelegateType, GetDelegateType);
	STANDIN_IMPLEMENT(DataTypeLib, GetDataType, GetDataType);
	STANDIN_IMPLEMENT(DataTypeLib, PrivateIsBaseOfOrSame, PrivateIsBaseOfOrSame);
	STANDIN_IMPLEMENT(DataTypeLib, PrivateHandleUnreferencedType, PrivateHandleUnreferencedType);
	STANDIN_IMPLEMENT(DataTypeLib, PrivateGetNamedTupleMembers, PrivateGetNamedTupleMembers);
	STANDIN_IMPLEMENT(DataTypeBuilder, GetDataTypeName, GetDataTypeName);
}

} // namespace standin

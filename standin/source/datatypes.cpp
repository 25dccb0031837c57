/*
 * Makes, keeps and hands out the host's data-type descriptors through the data-type library. Kept
 * descriptors sit in new-made blocks behind a counter word, are listed by name in one
 * mutex-guarded map, are made on first request and are never freed. Loose ones come from
 * memory::Allocate and are freed when their last reference goes. Refused calls answer a shared
 * host error made current through the host's own System interface.
 */
#include "datatypes.h"

#include "binding.h"
#include "dispatch.h"
#include "memory.h"
#include "values.h"

#include <map>
#include <mutex>
#include <new>

namespace standin::datatypes
{

using namespace ostrid;

namespace
{

// The module reads this through DataTypeHeader, so the id and flags offsets must match it, as the
// assertions check; the string and the kept mark follow, and only the host reads them.
struct HostDataType
{
	IdWords id;                 // 0: its name
	const HostDataType* target; // 16: what an instantiation or a delegate was made of
	Int size;                   // 24
	UInt64 flags;               // 32
	std::string name;
	bool kept;
};
static_assert(offsetof(HostDataType, id) == offsetof(DataTypeHeader, id));
static_assert(offsetof(HostDataType, flags) == offsetof(DataTypeHeader, flags));

// A counter word in front, as every host object has.
struct alignas(16) Block
{
	UInt64 padding;
	UInt64 counter;
	HostDataType type;
};
// The descriptor starts 16 bytes in, right after the counter word, and the pointer handed out is
// &block->type.
static_assert(offsetof(Block, type) == 16);

void Name(HostDataType& type, const std::string& name)
{
	type.name = name;
	// id.characters points into type.name, so the name may only change by calling Name again.
	type.id = IdWords{type.name.c_str(), IdWordOf(type.name.c_str(), type.name.size(), false)};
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

// The descriptor of a name, made on first use with the host's own reference; `target` is taken over by a new one.
HostDataType* KeptType(const std::string& name, const HostDataType* target = nullptr, bool* made = nullptr)
{
	Kept& k = kept();
	std::lock_guard lock(k.mutex);
	// operator[] inserts a null slot for an unknown name, which is how a first request is told
	// apart below.
	HostDataType*& type = k.byName[name];
	if (made != nullptr)
		*made = type == nullptr;
	if (type == nullptr)
	{
		auto* block = new Block{};
		type = &block->type;
		Name(*type, name);
		type->target = target;
		type->kept = true;
		// The host's own reference, held for the process.
		SetCounter(type, REFERENCE_UNIT);
	}
	return type;
}

const HostDataType* Of(const DataTypeObject* type)
{
	return reinterpret_cast<const HostDataType*>(type);
}

const DataTypeObject* AsObject(const HostDataType* type)
{
	return reinterpret_cast<const DataTypeObject*>(type);
}

bool IsPersistent(const HostDataType* type)
{
	return (type->flags & DATATYPE_PERSISTENT) != 0;
}

// Persistent descriptors are not counted at all, and the release below skips them by the same
// test.
void AddTypeReference(const HostDataType* type)
{
	if (!IsPersistent(type))
		AddReference(type);
}

// Only for loose descriptors: destroys in place what MakeLoose built and hands the memory back to
// memory::Release.
void FreeLoose(const HostDataType* type)
{
	const_cast<HostDataType*>(type)->~HostDataType();
	memory::Release(const_cast<HostDataType*>(type));
}

void ReleaseTypeReference(const HostDataType* type)
{
	// Frees only when DropReference reports true and the descriptor is loose; a kept one stays in
	// the map.
	if (type != nullptr && !IsPersistent(type) && DropReference(type) && !type->kept)
		FreeLoose(type);
}

// ---- parametric types ----

struct HostParametricType
{
	const ParametricTypeEntries* entries;
	std::string name;
};

// Takes over the reference to the argument: a new instantiation keeps it, a known one lets it go.
void CreateInstantiation(Result<const DataTypeObject*>* out, const ParametricTypeObject* self,
						 const DataTypeObject* argument, const void*)
{
	*out = {};
	// Example: a parametric type named "strongreference" applied to "const<x>" gives
	// "strongreference<const<x>>", found or made in the kept map.
	const auto* parametric = reinterpret_cast<const HostParametricType*>(self);
	const HostDataType* base = Of(argument);
	bool made = false;
	HostDataType* instantiated = KeptType(parametric->name + "<" + base->name + ">", base, &made);
	// A new instantiation holds the argument as its target, so it keeps the passed reference; a
	// known one already has its own, so this one is dropped.
	if (!made)
		ReleaseTypeReference(base);
	AddTypeReference(instantiated);
	out->value = AsObject(instantiated);
}

const ParametricTypeEntries PARAMETRIC_ENTRIES = {&CreateInstantiation};

// DeclaredObject takes the part after this prefix as the parametric type's name.
constexpr const char* PARAMETRIC_PREFIX = "net.ostrid.parametrictype.";

// ---- the data-type library ----

const DataTypeObject* GetDataTypeType()
{
	return AsObject(KeptType("datatype"));
}

const DataTypeObject* GetVoidType()
{
	return AsObject(KeptType("void"));
}

const DataTypeObject* GetParametricTypeType()
{
	return AsObject(KeptType("parametrictype"));
}

void GetDelegateType(Result<const DataTypeObject*>* out, const DataTypeObject* returned,
					 const DataTypeObject* parameter)
{
	*out = {};
	// Either null argument is refused, with the illegal-argument error made current.
	if (returned == nullptr || parameter == nullptr)
	{
		out->error = CurrentError("net.ostrid.interface.illegalargumenterror");
		return;
	}
	// Example: "void" returned, "datatype" as parameter gives "delegate<void(datatype)>"; unlike
	// an instantiation, no target is recorded.
	HostDataType* delegate = KeptType("delegate<" + Of(returned)->name + "(" + Of(parameter)->name + ")>");
	AddTypeReference(delegate);
	out->value = AsObject(delegate);
}

void GetDataType(Result<const DataTypeObject*>* out, const IdWords& id)
{
	*out = {};
	const std::string name(id.characters != nullptr ? id.characters : "", id.characters != nullptr ? id.Length() : 0);
	const DataTypeObject* found = Find(name);
	// Find sees only kept descriptors, so a loose one or an unknown name gets the
	// unregistered-data-type error.
	if (found == nullptr)
	{
		out->error = CurrentError("net.ostrid.interface.unregistereddatatypeerror");
		return;
	}
	AddTypeReference(Of(found));
	out->value = found;
}

// The last reference to a type went. The host frees the ones it does not keep.
void PrivateHandleUnreferencedType(const DataTypeObject* type)
{
	{
		Kept& k = kept();
		std::lock_guard lock(k.mutex);
		// Counted on every call, including null and kept types.
		++k.unreferenced;
	}
	if (type != nullptr && !Of(type)->kept)
		FreeLoose(Of(type));
}

} // namespace

// Makes a shared error of the host the caller's current error, through the host's own entry.
ErrorWord CurrentError(const std::string& errorInterfaceId)
{
	static std::mutex mutex;
	static auto* objects = new std::map<std::string, ObjectInstance*>; // never destroyed, as the errors
	ObjectInstance* object;
	{
		std::lock_guard lock(mutex);
		// One error object per interface id, made on first use and reused for the process.
		ObjectInstance*& slot = (*objects)[errorInterfaceId];
		if (slot == nullptr)
			slot = MakeSharedError(errorInterfaceId);
		object = slot;
	}
	// Goes through the System entry in the host's shared table rather than a direct call; both
	// at() calls throw std::out_of_range if the interface or slot is not listed.
	const auto& system = HostInterfaces().at(hostif::System::ID);
	auto setCurrent = reinterpret_cast<hostif::System::SetCurrentErrorShared_Caller::Function>(
		system.functions.at(hostif::System::SLOT_SetCurrentErrorShared));
	return setCurrent(object);
}

const DataTypeObject* InterfaceType(const std::string& interfaceId)
{
	return AsObject(KeptType(interfaceId));
}

const ObjectInstance* DeclaredObject(const std::string& declarationId)
{
	// The two array element types are plain kept descriptors handed out as objects.
	if (declarationId == "char" || declarationId == "utf32char")
		return reinterpret_cast<const ObjectInstance*>(KeptType(declarationId));
	// rfind at position 0 only tests whether the id starts with the prefix.
	if (declarationId.rfind(PARAMETRIC_PREFIX, 0) != 0)
		return nullptr;
	static std::mutex mutex;
	static auto* objects = new std::map<std::string, HostParametricType*>; // kept for the process
	std::lock_guard lock(mutex);
	HostParametricType*& object = (*objects)[declarationId];
	// Made once per declaration id and never freed.
	if (object == nullptr)
		object = new HostParametricType{&PARAMETRIC_ENTRIES,
										declarationId.substr(std::char_traits<char>::length(PARAMETRIC_PREFIX))};
	return reinterpret_cast<const ObjectInstance*>(object);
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
	// Unlike KeptType, looks without inserting, so a miss leaves the map unchanged.
	auto found = k.byName.find(name);
	return found != k.byName.end() ? AsObject(found->second) : nullptr;
}

const DataTypeObject* Define(const std::string& name)
{
	return AsObject(KeptType(name));
}

const DataTypeObject* MakeLoose(const std::string& name)
{
	SourceLocation location{"stand-in data type", 0, nullptr};
	// A failed allocation answers null; the result is never entered in the kept map, so Find does
	// not see it.
	void* memory = memory::Allocate(sizeof(HostDataType), true, &location);
	if (memory == nullptr)
		return nullptr;
	auto* type = new (memory) HostDataType{};
	Name(*type, name);
	type->kept = false;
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
	STANDIN_IMPLEMENT(DataTypeLib, GetDelegateType, GetDelegateType);
	STANDIN_IMPLEMENT(DataTypeLib, GetDataType, GetDataType);
	STANDIN_IMPLEMENT(DataTypeLib, PrivateHandleUnreferencedType, PrivateHandleUnreferencedType);
}

} // namespace standin

/*
 * Builds the host objects that plug-ins reach through the ostrid object interfaces: error objects
 * with one class per error kind, plain named objects, and the Class methods that make, copy and
 * destroy instances. Every class is a HostClass whose method table follows one shared layout,
 * computed once from the interface list: a pointer back to the class, the table size, then for
 * each interface a flag byte and a 16-byte entry per method. Each instance begins with a pointer
 * to its class's table, and that is how ReleaseObject and the Class methods find the code that
 * constructs, copies and destructs it. Counted instances come from the tracked host heap with one
 * reference, while shared errors are persistent and allocated outside it. RegisterValueMethods
 * installs the Class methods and hands the shared-error maker and ReleaseObject to the error code.
 */
#include "values.h"

#include "dispatch.h"
#include "hosterrors.h"
#include "memory.h"
#include "ostrid/objectref.h"
#include "ostrid/refcount.h"

#include <cstring>
#include <map>
#include <new>

namespace standin
{

using namespace ostrid;

namespace
{

// Makes a T on the tracked host heap with its counter set to one reference. It answers null when
// the allocation fails, and then no constructor runs; `file` and `line` only label the block for
// the allocator.
template <typename T, typename... A>
T* NewCounted(const char* file, Int line, A&&... arguments)
{
	SourceLocation location{file, line, nullptr};
	void* block = memory::Allocate(sizeof(T), false, &location);
	if (block == nullptr)
		return nullptr;
	// The counter is set on the raw block before construction; the object is placed at the block's
	// start, so the block and the object share one address.
	SetCounter(block, REFERENCE_UNIT);
	return new (block) T{std::forward<A>(arguments)...};
}

// Objects the host keeps for the life of the process: not from the tracked allocator, and persistent.
template <typename T, typename... A>
T* NewPersistent(A&&... arguments)
{
	struct Block
	{
		UInt64 counter;
		alignas(16) unsigned char object[sizeof(T)];
	};
	// The object sits 16 bytes into the block, behind the declared counter word.
	static_assert(offsetof(Block, object) == 16);
	// Plain new rather than memory::Allocate, so the block stays outside the tracked allocator.
	auto* block = new Block;
	T* object = new (block->object) T{std::forward<A>(arguments)...};
	SetCounter(object, PERSISTENT_COUNTER);
	return object;
}

} // namespace

// ---- method tables of host classes ----

UInt64 VirtualLayout::DisplacementOf(const std::string& id) const
{
	// A linear search in declaration order. UINT64_MAX stands for an id the layout lacks, which
	// MarkImplemented tests for.
	for (size_t i = 0; i < ids.size(); ++i)
		if (ids[i] == id)
			return displacements[i];
	return UINT64_MAX;
}

const VirtualLayout& Layout()
{
	// Built once, on first use. Every class shares this layout, so an interface's offset is the
	// same in every table.
	static const VirtualLayout layout = [] {
		VirtualLayout l;
		// Each interface takes one flag byte, then 16 bytes per method (8 for the function, 8 for
		// an adjustment). For example, an interface of 3 methods starting at 16 has its flag at
		// byte 16 and its slots at 17, 33 and 49, and the next interface starts at 16 + 1 + 48 =
		// 65.
		UInt64 at = 16; // word 0 leads to the class, word 1 holds the table size
#define STANDIN_LAYOUT(Name, IdText, ClassName, Base, Kind, METHODS_OF)                                              \
	l.ids.emplace_back(IdText);                                                                                      \
	l.displacements.push_back(at);                                                                                   \
	l.methodCounts.push_back(hostif::virt::Name::COUNT);                                                             \
	at += 1 + 16 * hostif::virt::Name::COUNT;
		OSTRID_VIRTUAL_INTERFACES(STANDIN_LAYOUT)
#undef STANDIN_LAYOUT
		l.size = at;
		return l;
	}();
	return layout;
}

void SetVirtualMethod(UChar* table, const std::string& interfaceId, Int slot, void* function)
{
	// Entries fall on unaligned offsets (17 in the example above), which is why both words go in
	// through memcpy; the adjustment written is always 0.
	UChar* entry = table + Layout().DisplacementOf(interfaceId) + 1 + 16 * slot;
	const Int adjustment = 0;
	std::memcpy(entry, &function, sizeof(function));
	std::memcpy(entry + 8, &adjustment, sizeof(adjustment));
}

namespace
{

// A host class: its method table in the shared layout, and how its instances are made, copied and destroyed.
struct HostClass
{
	std::string name;
	std::vector<UChar> table;
	// The byte count ClassCreatePointer allocates for an instance.
	size_t instanceSize = 0;
	// Receives the class so that the new instance can store the class's table as its first word.
	void (*construct)(void* memory, const HostClass& instanceClass) = nullptr;
	void (*copy)(void* destination, const void* source) = nullptr;
	void (*destruct)(void* instance) = nullptr;

	void MarkImplemented(const std::string& interfaceId)
	{
		// Sets the interface's flag byte; an id outside the layout is ignored.
		const UInt64 displacement = Layout().DisplacementOf(interfaceId);
		if (displacement != UINT64_MAX)
			table[displacement] = 1;
	}

	void SetMethod(const std::string& interfaceId, Int slot, void* function)
	{
		SetVirtualMethod(table.data(), interfaceId, slot, function);
	}
};

HostClass* NewClass(const std::string& name)
{
	// Zero-filled, so every interface starts unmarked and every method slot null.
	auto* c = new HostClass{name, std::vector<UChar>(Layout().size, 0)};
	const HostClass* self = c;
	const UInt64 size = Layout().size;
	// Word 0 points back at this HostClass and word 1 holds the table size; ReleaseObject follows
	// word 0 to find the destructor.
	std::memcpy(c->table.data(), &self, sizeof(self));
	std::memcpy(c->table.data() + 8, &size, sizeof(size));
	return c;
}

// An error object: the method table, then the error's state.
struct HostError
{
	// Must stay the first member: ReleaseObject and DescribeError read an instance's first word as
	// its table.
	const UChar* table;
	SourceLocation location;
	std::string kind;
	// The message, as the host keeps it: one reference, or null for none.
	const StringObject* message = nullptr;
	std::vector<void*> stackTrace;

	HostError(const UChar* t, SourceLocation l, std::string k) : table(t), location(l), kind(std::move(k)) {}
	// The copy takes its own reference to the message instead of sharing the source's.
	HostError(const HostError& other)
		: table(other.table), location(other.location), kind(other.kind), stackTrace(other.stackTrace)
	{
		SetMessage(other.message);
	}
	HostError& operator=(const HostError& other)
	{
		table = other.table;
		location = other.location;
		kind = other.kind;
		stackTrace = other.stackTrace;
		SetMessage(other.message);
		return *this;
	}
	~HostError() { SetMessage(nullptr); }

	// The new text gains its reference before the old one is released, so setting the message
	// already held, as self-assignment does, never drops it to zero in between.
	void SetMessage(const StringObject* text)
	{
		if (text != nullptr)
			AddReference(text);
		const StringObject* old = message;
		message = text;
		if (old != nullptr)
			ReleaseString(old);
	}
};

const StringObject* ErrorGetMessage(const void* self)
{
	// Answers the message without adding a reference; null when none is set.
	return static_cast<const HostError*>(self)->message;
}

void ErrorSetMessage(const void* self, const StringObject* text)
{
	// The table's methods take a const self, so the cast restores write access to the error.
	const_cast<HostError*>(static_cast<const HostError*>(self))->SetMessage(text);
}

// An error reads as its message, or as its kind when it has none.
void ErrorToString(const void* self, Result<StringObject*>* out, const FormatStatement*)
{
	const auto* error = static_cast<const HostError*>(self);
	*out = {};
	const std::string text = error->message != nullptr ? TextOf(error->message) : error->kind;
	out->value = MakeString(text);
	// When MakeString fails, the value stays null and the error is the host's out-of-memory error.
	if (out->value == nullptr)
		out->error = HostOutOfMemoryError();
}

const SourceLocation* ErrorGetLocation(const void* self)
{
	return &static_cast<const HostError*>(self)->location;
}

void ErrorSetLocation(const void* self, const SourceLocation& location)
{
	const_cast<HostError*>(static_cast<const HostError*>(self))->location = location;
}

// The stack trace an error carries: up to `capacity` of its return addresses are copied; the answer is how many it
// holds in all.
Int ErrorGetStackTrace(const void* self, void** addresses, Int capacity)
{
	const std::vector<void*>& trace = static_cast<const HostError*>(self)->stackTrace;
	// For example, a trace of 5 with capacity 3 copies 3 addresses and answers 5; null addresses
	// copy nothing and only report the count.
	for (Int i = 0; addresses != nullptr && i < capacity && i < static_cast<Int>(trace.size()); ++i)
		addresses[i] = trace[static_cast<size_t>(i)];
	return static_cast<Int>(trace.size());
}

void ErrorSetStackTrace(const void* self, void* const* addresses, Int count)
{
	std::vector<void*>& trace = const_cast<HostError*>(static_cast<const HostError*>(self))->stackTrace;
	// Cleared first, so null addresses or a count of zero or less leave the error with no trace.
	trace.clear();
	if (addresses != nullptr && count > 0)
		trace.assign(addresses, addresses + count);
}

// Error interface ids by the declaration that serves them.
const std::map<std::string, const char*>& ErrorDeclarations()
{
	// Keys are declaration ids and values the interface ids that name an error class; a key not
	// listed here has no error class.
	static const std::map<std::string, const char*> table = {
		{"net.ostrid.error.outofmemory", "net.ostrid.interface.outofmemoryerror"},
		{"net.ostrid.error.nullptr", "net.ostrid.interface.nullptrerror"},
		{"net.ostrid.error.illegalargument", "net.ostrid.interface.illegalargumenterror"},
		{"net.ostrid.error.illegalstate", "net.ostrid.interface.illegalstateerror"},
		{"net.ostrid.error.functionnotimplemented", "net.ostrid.interface.functionnotimplementederror"},
		{"net.ostrid.error.unresolved", "net.ostrid.interface.unresolvederror"},
		{"net.ostrid.error.unknown", "net.ostrid.interface.unknownerror"},
		{"net.ostrid.error.unexpected", "net.ostrid.interface.unexpectederror"},
		{"net.ostrid.error.unregistereddatatype", "net.ostrid.interface.unregistereddatatypeerror"},
		{"net.ostrid.error.unsupportedargument", "net.ostrid.interface.unsupportedargumenterror"},
	};
	return table;
}

// One class per error kind, kept for the life of the process.
const HostClass& ErrorClass(const std::string& specificInterfaceId)
{
	// Never destroyed: the classes outlive every object, and the objects outlive the libraries that hold them.
	static auto* classes = new std::map<std::string, HostClass*>;
	// operator[] inserts a null entry on the first lookup, so each id has its class made once and
	// reused after that.
	HostClass*& c = (*classes)[specificInterfaceId];
	if (c == nullptr)
	{
		c = NewClass(specificInterfaceId);
		c->MarkImplemented("net.ostrid.interface.object");
		c->MarkImplemented("net.ostrid.interface.error");
		c->MarkImplemented(specificInterfaceId);
		// A null-pointer error also answers as an illegal-argument error.
		if (specificInterfaceId == "net.ostrid.interface.nullptrerror")
			c->MarkImplemented("net.ostrid.interface.illegalargumenterror");
		c->instanceSize = sizeof(HostError);
		c->construct = [](void* memory, const HostClass& instanceClass) {
			// The kind is the class name, which is the specific interface id the class was made
			// for.
			new (memory) HostError{instanceClass.table.data(), SourceLocation{nullptr, 0, nullptr}, instanceClass.name};
		};
		// Assigns through HostError's operator=, so the destination takes its own reference to the
		// message.
		c->copy = [](void* destination, const void* source) {
			*static_cast<HostError*>(destination) = *static_cast<const HostError*>(source);
		};
		c->destruct = [](void* instance) { static_cast<HostError*>(instance)->~HostError(); };
		c->SetMethod("net.ostrid.interface.object", hostif::virt::Object::SLOT_ToString,
					 reinterpret_cast<void*>(&ErrorToString));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_GetMessage,
					 reinterpret_cast<void*>(&ErrorGetMessage));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_SetMessage,
					 reinterpret_cast<void*>(&ErrorSetMessage));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_GetLocation,
					 reinterpret_cast<void*>(&ErrorGetLocation));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_SetLocation,
					 reinterpret_cast<void*>(&ErrorSetLocation));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_GetStackTrace,
					 reinterpret_cast<void*>(&ErrorGetStackTrace));
		c->SetMethod("net.ostrid.interface.error", hostif::virt::Error::SLOT_SetStackTrace,
					 reinterpret_cast<void*>(&ErrorSetStackTrace));
	}
	return *c;
}

} // namespace

const char* ErrorInterfaceOfDeclaration(const std::string& declarationId)
{
	// Null for a declaration id not in the table.
	auto found = ErrorDeclarations().find(declarationId);
	return found != ErrorDeclarations().end() ? found->second : nullptr;
}

ObjectInstance* MakeSharedError(const std::string& specificInterfaceId)
{
	// A shared error comes from the plain heap with a persistent counter, never from the tracked
	// allocator.
	HostError* error = NewPersistent<HostError>(ErrorClass(specificInterfaceId).table.data(),
												SourceLocation{nullptr, 0, nullptr}, specificInterfaceId);
	return reinterpret_cast<ObjectInstance*>(error);
}

ObjectInstance* MakeError(const std::string& specificInterfaceId)
{
	// Null when the tracked heap has no room. A new error carries one reference and has no
	// message, no location and no trace.
	HostError* error = NewCounted<HostError>("stand-in error", 0, ErrorClass(specificInterfaceId).table.data(),
											 SourceLocation{nullptr, 0, nullptr}, specificInterfaceId);
	return reinterpret_cast<ObjectInstance*>(error);
}

// Every instance of a host class leads through its method table to its class, which knows how to end it.
void ReleaseObject(const ObjectInstance* object)
{
	// Only a call whose DropReference answers true goes on to end the object; any other call just
	// drops its reference.
	if (object == nullptr || !DropReference(object))
		return;
	// The object's first word is its table, and the table's first word is its class (set by
	// NewClass), which supplies the destructor.
	const UChar* table = *reinterpret_cast<const UChar* const*>(object);
	const HostClass* instanceClass;
	std::memcpy(&instanceClass, table, sizeof(instanceClass));
	instanceClass->destruct(const_cast<ObjectInstance*>(object));
	// Freed through memory::Release, the counterpart of the tracked heap that NewCounted and
	// ClassCreatePointer allocate from.
	memory::Release(const_cast<ObjectInstance*>(object));
}

namespace
{

// A plain object: its method table, and the name it reads as.
struct HostObject
{
	// First member for the same reason as in HostError: ReleaseObject reads it as the table.
	const UChar* table;
	std::string name;
};

void ObjectToString(const void* self, Result<StringObject*>* out, const FormatStatement*)
{
	*out = {};
	out->value = MakeString(static_cast<const HostObject*>(self)->name);
	if (out->value == nullptr)
		out->error = HostOutOfMemoryError();
}

const HostClass& PlainClass()
{
	static const HostClass* c = [] {
		// The class implements only the object interface; its ToString answers the instance's
		// name.
		HostClass* made = NewClass("net.ostrid.class.standin.object"); // kept for the process, as every class
		made->MarkImplemented("net.ostrid.interface.object");
		made->instanceSize = sizeof(HostObject);
		made->construct = [](void* memory, const HostClass& instanceClass) {
			new (memory) HostObject{instanceClass.table.data(), {}};
		};
		made->copy = [](void* destination, const void* source) {
			*static_cast<HostObject*>(destination) = *static_cast<const HostObject*>(source);
		};
		made->destruct = [](void* instance) { static_cast<HostObject*>(instance)->~HostObject(); };
		made->SetMethod("net.ostrid.interface.object", hostif::virt::Object::SLOT_ToString,
						reinterpret_cast<void*>(&ObjectToString));
		return made;
	}();
	return *c;
}

} // namespace

ObjectInstance* MakeObject(const std::string& name)
{
	// Null when the tracked heap has no room; `name` is what the object reads as.
	HostObject* object = NewCounted<HostObject>("stand-in object", 0, PlainClass().table.data(), name);
	return reinterpret_cast<ObjectInstance*>(object);
}

SourceLocation LocationOf(const ObjectInstance* error)
{
	// The object is read as a HostError, so it must be an instance of an error class made here.
	return reinterpret_cast<const HostError*>(error)->location;
}

std::string ErrorKindOf(const ObjectInstance* error)
{
	return reinterpret_cast<const HostError*>(error)->kind;
}

std::string DescribeError(const ObjectInstance* error)
{
	if (error == nullptr)
		return "no error";
	const auto* hostError = reinterpret_cast<const HostError*>(error);
	// The framework's own stand-in for a missing host error has no class.
	if (hostError->table == nullptr)
		return "the framework's own unresolved error";
	std::string text = hostError->message != nullptr ? TextOf(hostError->message) : hostError->kind;
	if (hostError->location.file != nullptr)
		text += " at " + std::string(hostError->location.file) + "(" + std::to_string(hostError->location.line) + ")";
	return text;
}

// ---- the class interface: instances made, copied and destroyed by their class ----

namespace
{

void ClassCreatePointer(Result<ObjectInstance*>* out, const ClassObject* classObject)
{
	*out = {};
	// The class object is read as a HostClass.
	const auto* instanceClass = reinterpret_cast<const HostClass*>(classObject);
	SourceLocation location{"stand-in instance", 0, nullptr};
	void* memory = memory::Allocate(static_cast<Int>(instanceClass->instanceSize), true, &location);
	if (memory == nullptr)
	{
		// On failure the value stays null and no constructor runs.
		out->error = HostOutOfMemoryError();
		return;
	}
	// Places the instance in the new memory and points it at the class's table.
	instanceClass->construct(memory, *instanceClass);
	out->value = static_cast<ObjectInstance*>(memory);
}

ErrorWord ClassCopyInstance(const ClassObject* classObject, ObjectInstance* destination, const ObjectInstance* source)
{
	reinterpret_cast<const HostClass*>(classObject)->copy(destination, source);
	// A null error word: copying never reports an error.
	return nullptr;
}

void ClassDestructInstance(const ClassObject* classObject, ObjectInstance* instance)
{
	// Ends the instance in place and leaves its memory to the caller; DeleteInstance also releases
	// that memory.
	reinterpret_cast<const HostClass*>(classObject)->destruct(instance);
}

void ClassDeleteInstance(const ClassObject* classObject, ObjectInstance* instance)
{
	reinterpret_cast<const HostClass*>(classObject)->destruct(instance);
	memory::Release(instance);
}

} // namespace

void RegisterValueMethods()
{
	STANDIN_IMPLEMENT(Class, CreatePointer, ClassCreatePointer);
	STANDIN_IMPLEMENT(Class, CopyInstance, ClassCopyInstance);
	STANDIN_IMPLEMENT(Class, DestructInstance, ClassDestructInstance);
	STANDIN_IMPLEMENT(Class, DeleteInstance, ClassDeleteInstance);
	// The host's shared errors (hosterrors.h) are objects of these classes.
	static const ErrorObjects errorObjects{
		[](const std::string& declarationId) -> ObjectInstance* {
			const char* interfaceId = ErrorInterfaceOfDeclaration(declarationId);
			return interfaceId != nullptr ? MakeSharedError(interfaceId) : nullptr;
		},
		&ReleaseObject};
	SetErrorObjects(&errorObjects);
}

} // namespace standin

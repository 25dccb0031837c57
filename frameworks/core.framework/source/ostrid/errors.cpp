/*
 * Makes the framework's error objects, stamps them and hands them to the host. A failure picks a
 * shared error object by kind and takes a writable copy of it through ObjectRef::MakeWritable,
 * which copies through the object's class by way of ObjectKind. The location is set through the
 * host's error interface, and the reference goes to the host as the thread's current error.
 * Results that carry no location use the shared objects directly. Where the host gives back no
 * word, FrameworkUnresolvedError stands in.
 */
#include "errors.h"

#include "configuration.h"
#include "console.h"
#include "debugbreak.h"
#include "interfaces.h"
#include "module.h"

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::Class::reference.header,
	&::ostrid::hostif::decl::ErrorOutOfMemory::reference.header,
	&::ostrid::hostif::decl::ErrorNullptr::reference.header,
	&::ostrid::hostif::decl::ErrorIllegalArgument::reference.header,
	&::ostrid::hostif::decl::ErrorIllegalState::reference.header,
	&::ostrid::hostif::decl::ErrorFunctionNotImplemented::reference.header,
	&::ostrid::hostif::decl::ErrorUnresolved::reference.header,
	&::ostrid::hostif::decl::ErrorUnknown::reference.header,
	&::ostrid::hostif::decl::ErrorUnexpected::reference.header,
	&::ostrid::hostif::virt::Error::reference.header)

namespace ostrid
{

namespace
{

// UNKNOWN and any value not listed, such as one above UNRESOLVED, fall to the unknown error.
DeclarationReference& DeclarationOf(ERROR_TYPE kind)
{
	using namespace hostif::decl;
	switch (kind)
	{
		case ERROR_TYPE::OUT_OF_MEMORY: return ErrorOutOfMemory::reference;
		case ERROR_TYPE::NULLPTR: return ErrorNullptr::reference;
		case ERROR_TYPE::ILLEGAL_ARGUMENT: return ErrorIllegalArgument::reference;
		case ERROR_TYPE::ILLEGAL_STATE: return ErrorIllegalState::reference;
		case ERROR_TYPE::NOT_IMPLEMENTED: return ErrorFunctionNotImplemented::reference;
		case ERROR_TYPE::UNRESOLVED: return ErrorUnresolved::reference;
		default: return ErrorUnknown::reference;
	}
}

// The destructor handed to the host's free: it runs the destructor of the instance's own class
// before the memory goes.
void DestructThroughClass(void* object)
{
	auto* instance = static_cast<ObjectInstance*>(object);
	hostif::Class::DestructInstance(ClassOf(instance), instance);
}

// Copy policy for MakeWritable. Copy makes a new instance of the source's class and copies into
// it. It returns null when creation fails or CopyInstance returns non-null, deleting the half-made
// copy in that case. NewEmpty gives null, and Release drops one reference.
struct ObjectKind
{
	static void* Copy(const void* shared)
	{
		const auto* source = static_cast<const ObjectInstance*>(shared);
		const ClassObject* objectClass = ClassOf(source);
		Result<ObjectInstance*> created;
		hostif::Class::CreatePointer(&created, objectClass);
		if (created.IsError() || created.value == nullptr)
			return nullptr;
		if (hostif::Class::CopyInstance(objectClass, created.value, source) != nullptr)
		{
			hostif::Class::DeleteInstance(objectClass, created.value);
			return nullptr;
		}
		return created.value;
	}
	static void* NewEmpty() { return nullptr; }
	static void Release(void* object) { ReleaseObject(static_cast<ObjectInstance*>(object)); }
};

// A writable copy of the declaration's shared object with the location set.
Error StampedCopy(DeclarationReference& declaration, const SourceLocation& location)
{
	// With clearOnFailure false, a failed copy keeps the shared object, which then comes back
	// unstamped.
	Error error(DeclarationObject(declaration));
	if (error.MakeWritable(false) != nullptr)
		StampLocation(error.Get(), location);
	return error;
}

} // namespace

void ReleaseObject(const ObjectInstance* object)
{
	// Only the last reference frees the object, and it does so through its class's destructor.
	if (DropReference(object))
		hostif::System::FreeWithDestructorI(const_cast<ObjectInstance*>(object), &DestructThroughClass);
}

ObjectInstance* ObjectRef::MakeWritable(Bool clearOnFailure)
{
	if (_object == nullptr)
		return nullptr;
	// MakeWritable works on a void* slot that it may repoint to the private copy, or clear when
	// clearOnFailure is set. The slot is therefore written back to _object.
	void* target = _object;
	void* writable = ostrid::MakeWritable<ObjectKind>(target, clearOnFailure);
	_object = static_cast<ObjectInstance*>(target);
	return static_cast<ObjectInstance*>(writable);
}

ErrorWord SetCurrentError(Error&& error)
{
	// The host takes over the reference in the slot, and Reset empties the local Error so that its
	// destructor does not release that reference a second time.
	ErrorWord word = hostif::System::SetCurrentErrorOwned(&error.Slot());
	error.Reset();
	return word != nullptr ? word : FrameworkUnresolvedError();
}

ErrorWord SetCurrentErrorOfType(const SourceLocation& location, ERROR_TYPE kind)
{
	if (kind == ERROR_TYPE::ILLEGAL_ARGUMENT)
		return SetCurrentError(CreateIllegalArgumentError(location));
	return SetCurrentError(StampedCopy(DeclarationOf(kind), location));
}

const ObjectInstance* PrivateGetNullReturnError(NULL_RETURN_REASON reason)
{
	using namespace hostif::decl;
	// NULLPTR and MAKE_WRITABLE_FAILED share the null-pointer error. No reference is added to the
	// returned object.
	switch (reason)
	{
		case NULL_RETURN_REASON::NULLPTR:
		case NULL_RETURN_REASON::MAKE_WRITABLE_FAILED:
			return DeclarationObject(ErrorNullptr::reference);
		case NULL_RETURN_REASON::UNRESOLVED:
			return DeclarationObject(ErrorUnresolved::reference);
		case NULL_RETURN_REASON::NULLIMPL:
			return DeclarationObject(ErrorFunctionNotImplemented::reference);
	}
	// Reached only for a reason outside the enumeration: the function reports a critical stop,
	// breaks under a debugger, and falls back to the null-pointer error.
	_ConsoleOutputHLD(OUTPUT::HEADER | OUTPUT::CRITICAL, "Stop: reason not supported by PrivateGetNullReturnError.",
					  662, LOCATION_OBJECT);
	DebugStop();
	return DeclarationObject(ErrorNullptr::reference);
}

ErrorWord NullReturnErrorWord(NULL_RETURN_REASON reason)
{
	const ObjectInstance* shared = PrivateGetNullReturnError(reason);
	// The const_cast only turns the shared object into a word, and a null object becomes the
	// framework's unresolved error.
	return shared != nullptr ? const_cast<ObjectInstance*>(shared) : FrameworkUnresolvedError();
}

Error CreateNullptrError(const SourceLocation& location)
{
	return StampedCopy(hostif::decl::ErrorNullptr::reference, location);
}

Error CreateIllegalArgumentError(const SourceLocation& location)
{
	return StampedCopy(hostif::decl::ErrorIllegalArgument::reference, location);
}

Error CreateUnexpectedError(const SourceLocation& location)
{
	return StampedCopy(hostif::decl::ErrorUnexpected::reference, location);
}

Error CreateIllegalStateError(const SourceLocation& location)
{
	return StampedCopy(hostif::decl::ErrorIllegalState::reference, location);
}

Bool StampLocation(ObjectInstance* error, const SourceLocation& location)
{
	// The interface binding is checked before the call, so an error class the host left unbound
	// gives false and nothing is set.
	if (error == nullptr || !hostif::virt::Error::SetLocation_Caller::Implements(error))
		return false;
	hostif::virt::Error::SetLocation(error, location);
	return true;
}

// noinline keeps this function as a frame of its own, so the one extra frame skipped below is
// always this function.
__attribute__((noinline)) void SetErrorStackTrace(Error& error, Int skip)
{
	constexpr Int32 CAPACITY = 20;
	if (!error || !hostif::virt::Error::SetStackTrace_Caller::Implements(error.Get()))
		return;
	void* frames[CAPACITY + 1] = {};
	// One frame more than asked for: this function's own.
	const Int32 skipped = skip < 0 ? 1 : static_cast<Int32>(skip) + 1;
	// At most CAPACITY frames are captured, and the extra slot stays zero. Example: skip -1 and
	// skip 0 both give skipped 1, which leaves out only this function's frame, while skip 2 gives
	// 3.
	const UInt16 captured = CaptureStackBackTrace(skipped, StackFrameBuffer{frames, CAPACITY});
	// The trace goes into a writable copy, so a shared error is copied first and nothing is stored
	// when that copy fails.
	ObjectInstance* writable = error.MakeWritable(false);
	if (writable != nullptr)
		hostif::virt::Error::SetStackTrace(writable, frames, captured);
}

Bool SetErrorMessage(ObjectInstance* error, const StringObject* message)
{
	// The same binding check as StampLocation: a null error or an unbound message setter gives
	// false.
	if (error == nullptr || !hostif::virt::Error::SetMessage_Caller::Implements(error))
		return false;
	hostif::virt::Error::SetMessage(error, message);
	return true;
}

const SourceLocation* ErrorLocation(const ObjectInstance* error)
{
	// A null error or an unbound location getter gives null rather than a call.
	if (error == nullptr || !hostif::virt::Error::GetLocation_Caller::Implements(error))
		return nullptr;
	return hostif::virt::Error::GetLocation(error);
}

} // namespace ostrid

// Errors: a fallible function fails by making an error object of one of the framework's kinds, stamping it with the
// location of the failure, handing it to the host as the thread's current error and returning the word the host
// gives back.
#pragma once

#include "objectref.h"

namespace ostrid
{

enum class ERROR_TYPE : Int32
{
	OUT_OF_MEMORY = 0,
	NULLPTR = 1,
	ILLEGAL_ARGUMENT = 2,
	ILLEGAL_STATE = 3,
	NOT_IMPLEMENTED = 4,
	UNRESOLVED = 5,
	UNKNOWN = 6,
};

enum class NULL_RETURN_REASON : Int32
{
	NULLPTR = 0,
	MAKE_WRITABLE_FAILED = 1,
	UNRESOLVED = 2,
	NULLIMPL = 3,
};

#if HLD_BRIDGE_ONLY
// The bridge-only builds have no error objects: a failure is its calling thread's current error, a record of the
// failure's kind and location, and the error word points at that record. A later failure on the same thread takes its
// place, as the host's current error would.
struct ClassicError
{
	ERROR_TYPE kind;
	Bool unexpected; // the unexpected error, which has no kind of its own (kind UNKNOWN)
	SourceLocation location;
};

// Makes a failure of a kind at a location the thread's current error and returns its word. Kinds above UNRESOLVED
// make the unknown error. Never null.
ErrorWord SetCurrentErrorOfType(const SourceLocation& location, ERROR_TYPE kind);
// The same for the unexpected error.
ErrorWord SetCurrentUnexpectedError(const SourceLocation& location);

// The record behind an error word; null for null.
const ClassicError* ClassicErrorOf(ErrorWord error);
// The name of the error's class as the framework's errors are named ("net.ostrid.interface.illegalargumenterror"),
// "" for null.
const Char* ErrorName(ErrorWord error);
// The location an error carries, or null.
const SourceLocation* ErrorLocation(ErrorWord error);

inline ErrorWord MakeError(ERROR_TYPE kind, const Char* file, Int64 line)
{
	return SetCurrentErrorOfType(SourceLocation{file, line, nullptr}, kind);
}

inline ErrorWord MakeUnexpectedError(const Char* file, Int64 line)
{
	return SetCurrentUnexpectedError(SourceLocation{file, line, nullptr});
}

} // namespace ostrid

#else

// A counted reference to an error object.
using Error = ObjectRef;

// Makes an error of a kind at a location current and returns its word. Kinds above UNRESOLVED make the unknown
// error. Never null: where the host gives no word, the framework's own unresolved error stands in.
ErrorWord SetCurrentErrorOfType(const SourceLocation& location, ERROR_TYPE kind);

// Makes an error the caller already holds current (its reference goes to the host); the same never-null rule.
ErrorWord SetCurrentError(Error&& error);

// The shared error objects for results that carry no location. No reference is added.
const ObjectInstance* PrivateGetNullReturnError(NULL_RETURN_REASON reason);
// The same as an error word; where the host gives no object, the framework's own unresolved error stands in.
ErrorWord NullReturnErrorWord(NULL_RETURN_REASON reason);

// A private copy of a shared error, stamped with the location; null when its declaration is unresolved. When the
// copy cannot be made the shared object comes back unstamped.
Error CreateNullptrError(const SourceLocation& location);
Error CreateIllegalArgumentError(const SourceLocation& location);
Error CreateUnexpectedError(const SourceLocation& location);
Error CreateIllegalStateError(const SourceLocation& location);

// Sets the location of a private error copy through the error interface. False, and nothing set, when the error's
// class does not implement that interface (the host left it unbound).
Bool StampLocation(ObjectInstance* error, const SourceLocation& location);

// Captures up to 20 return addresses of the calling thread, the first `skip` frames above the caller left out, and
// stores them in the error (a shared error is copied first; nothing is stored when no copy can be made or the
// error's class does not implement the error interface).
void SetErrorStackTrace(Error& error, Int skip);

// Sets the message of a private error copy through the error interface; the error keeps the text. False, and nothing
// set, when the error's class does not implement that interface.
Bool SetErrorMessage(ObjectInstance* error, const StringObject* message);

// The location an error carries, or null.
const SourceLocation* ErrorLocation(const ObjectInstance* error);

// What a fallible function of a plug-in returns where it fails: the error of the kind, or the unexpected error, made
// current at the caller's file and line.
inline ErrorWord MakeError(ERROR_TYPE kind, const Char* file, Int64 line)
{
	return SetCurrentErrorOfType(SourceLocation{file, line, nullptr}, kind);
}

inline ErrorWord MakeUnexpectedError(const Char* file, Int64 line)
{
	return SetCurrentError(CreateUnexpectedError(SourceLocation{file, line, nullptr}));
}

} // namespace ostrid

#endif // HLD_BRIDGE_ONLY

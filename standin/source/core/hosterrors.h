// The host's errors and interned identifiers, which every area answers with: the shared unresolved and out-of-memory
// errors, each thread's current error (the System methods that set it), and the identifiers the host interns for the
// libraries (the System methods that get and free them).
//
// Error objects are instances of host classes, which the values make (values.h): they install how (SetErrorObjects)
// when their methods are registered, as the host's interfaces are built.
#pragma once

#include "ostrid/hosttypes.h"
#include "ostrid/records.h"
#include "ostrid/result.h"

#include <string>

namespace standin
{

struct ErrorObjects
{
	// A new shared error of the kind a declaration id names, kept for the life of the process; null for an id that
	// names no error kind.
	ostrid::ObjectInstance* (*makeShared)(const std::string& declarationId);
	// Drops one reference to a host object; the last one ends it.
	void (*release)(const ostrid::ObjectInstance* object);
};
// `objects` stays the host's for the life of the process.
void SetErrorObjects(const ErrorObjects* objects);

// The shared error object of the kind a declaration id names, kept for the life of the process; null for an id that
// names no error kind.
const ostrid::ObjectInstance* SharedError(const std::string& declarationId);

// The host's answer to a failure that has no error object of its own: the shared unresolved error.
ostrid::ErrorWord HostUnresolvedError();

// The host's out-of-memory error, made the calling thread's current error.
ostrid::ErrorWord HostOutOfMemoryError();

// An identifier's characters; the empty text for none.
std::string TextOfId(const ostrid::IdWords& id);

// Interns an identifier (the System method): one reference for the caller, the out-of-memory error when memory is
// short.
void PrivateGetInternedId(ostrid::Result<ostrid::InternedIdBlock*>* out, const ostrid::IdWords& id);
// Drops one reference to a host-interned identifier; the last one frees it.
void ReleaseInternedId(ostrid::InternedIdBlock* block);

// The calling thread's current error, and dropping every thread's (when a library is unloaded).
const ostrid::ObjectInstance* CurrentError();
void ClearCurrentErrors();

// Registers the System methods that set the current error and intern identifiers.
void RegisterErrorMethods();

} // namespace standin

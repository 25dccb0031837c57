// Errors: a fallible function fails by making an error object of one of the framework's kinds, stamping it with the
// location of the failure, handing it to the host as the thread's current error and returning the word the host
// gives back.
#pragma once

#include "hosttypes.h"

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

// Makes an error of a kind at a location current and returns its word; never null.
ErrorWord SetCurrentErrorOfType(const SourceLocation& location, ERROR_TYPE kind);

} // namespace ostrid

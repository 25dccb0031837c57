// Classic-interface copies of Strings: a shared reference made in place, and the text as a new C string.
#pragma once

#include "hldos.h"

// How a String's characters become C text. Characters an 8-bit encoding cannot hold come out as '?'.
enum STRINGENCODING : ostrid::Int32
{
	STRINGENCODING_7BIT = 0,
	STRINGENCODING_8BIT = 1, // ISO 8859-1
	STRINGENCODING_UTF8 = 2,
};

// Constructs a String in `storage` that shares the source's host object (one more reference). Whatever the storage
// held before is not released: this is a construction.
ostrid::String* ConstructSharedString(void* storage, const ostrid::String& source);

// The host's text of a number: `before` digits before the point (-1: as many as it takes), `after` after it, with or
// without an exponent, unused places before the point filled with `fill`. Empty when the host could not make it.
ostrid::String FloatToString(ostrid::Float64 value, ostrid::Int32 before, ostrid::Int32 after, ostrid::Bool exponent,
							 ostrid::UInt32 fill);

// The text in the encoding as a new zero-terminated C string from the host allocator, which the caller frees with
// it. Null for an empty text, and for no memory (the out-of-memory error is then current).
ostrid::Char* CopyToNewCString(const ostrid::String& text, STRINGENCODING encoding);

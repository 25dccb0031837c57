// The framework's enumerations as the host's enum describer reads them: each one's name, whether its values combine
// as flags, and its enumerators with their values in declaration order. The host turns a value into its text.
#pragma once

#include "apibase.h"
#include "string.h"

namespace ostrid
{

struct EnumeratorEntry
{
	const Char* name;
	Int64 value;
};
static_assert(sizeof(EnumeratorEntry) == 16);

struct EnumDescription
{
	const Char* name;
	Bool flags; // values are or-ed enumerators
	Int count;
	const EnumeratorEntry* enumerators;
};
static_assert(offsetof(EnumDescription, flags) == 8);
static_assert(offsetof(EnumDescription, count) == 16);
static_assert(offsetof(EnumDescription, enumerators) == 24);

// The host's text of a value of the described enumeration: the enumerator's name, the names of a flag value's
// enumerators joined with "|", or the number; the empty String when the host cannot make one.
String EnumToString(Int64 value, const EnumDescription& description);

namespace enums
{
extern const EnumDescription OUTPUT;
extern const EnumDescription COLLECTION_RESIZE_FLAGS;
extern const EnumDescription BASEARRAYFLAGS;
extern const EnumDescription COMPARERESULT;
extern const EnumDescription CONFIGURATION_CATEGORY;
extern const EnumDescription CONFIGURATIONENTRY_ORIGIN;
extern const EnumDescription CONFIGURATIONENTRY_STATE;
} // namespace enums

} // namespace ostrid

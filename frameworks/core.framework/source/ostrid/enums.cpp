/*
 * Builds the constant descriptions of the framework's enumerations that the host's enum describer
 * reads, and passes value-to-text requests on to the host. Each table lists one enumeration's
 * enumerators as name and 64-bit value. Describe pairs a table with the enumeration's name, its
 * flags bit and the element count taken from the array type.
 */
#include "enums.h"

#include "collections.h"
#include "configuration.h"
#include "datatype.h"
#include "interfaces.h"
#include "module.h"

#include <iterator>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h", &::ostrid::hostif::String::reference.header)

namespace ostrid
{

// The host writes its result into text. On error the empty String comes back; otherwise the
// returned StringObject is taken over by String::Adopt.
String EnumToString(Int64 value, const EnumDescription& description)
{
	Result<StringObject*> text;
	hostif::String::PrivateEnumToString(&text, value, &description);
	return text.IsOk() ? String::Adopt(text.value) : String();
}

namespace enums
{

namespace
{

// The static_cast lets enum class values, which do not convert implicitly, fill the Int64 value
// field.
template <typename E>
constexpr EnumeratorEntry Entry(const Char* name, E value)
{
	return EnumeratorEntry{name, static_cast<Int64>(value)};
}

// N is deduced from the array, so adding an entry to a table updates its count without further
// edits.
template <std::size_t N>
constexpr EnumDescription Describe(const Char* name, Bool flags, const EnumeratorEntry (&enumerators)[N])
{
	return EnumDescription{name, flags, static_cast<Int>(N), enumerators};
}

using O = ostrid::OUTPUT;
// Report kinds and the modifiers NOLINEBREAK and HEADER are or-ed into one value, for example
// HEADER | CRITICAL, which is why this description is a flags one.
constexpr EnumeratorEntry OUTPUT_ENTRIES[] = {
	Entry("DIAGNOSTIC", O::DIAGNOSTIC), Entry("WARNING", O::WARNING),         Entry("CRITICAL", O::CRITICAL),
	Entry("NOLINEBREAK", O::NOLINEBREAK), Entry("HEADER", O::HEADER),
};

using R = ostrid::COLLECTION_RESIZE_FLAGS;
// Composite names such as FIT_TO_SIZE and DEFAULT stand next to the single flags; each value comes
// from the enumeration itself.
constexpr EnumeratorEntry RESIZE_ENTRIES[] = {
	Entry("NONE", R::NONE),
	Entry("ON_SHRINK_KEEP_CAPACITY", R::ON_SHRINK_KEEP_CAPACITY),
	Entry("ON_SHRINK_FIT_TO_SIZE", R::ON_SHRINK_FIT_TO_SIZE),
	Entry("ON_GROW_RESERVE_CAPACITY", R::ON_GROW_RESERVE_CAPACITY),
	Entry("ON_GROW_FIT_TO_SIZE", R::ON_GROW_FIT_TO_SIZE),
	Entry("ON_GROW_UNINITIALIZED", R::ON_GROW_UNINITIALIZED),
	Entry("ON_GROW_UNSPECIFIED", R::ON_GROW_UNSPECIFIED),
	Entry("ON_RESIZE_UNSPECIFIED", R::ON_RESIZE_UNSPECIFIED),
	Entry("FIT_TO_SIZE", R::FIT_TO_SIZE),
	Entry("DEFAULT", R::DEFAULT),
	Entry("POD_UNINITIALIZED", R::POD_UNINITIALIZED),
};

constexpr EnumeratorEntry BASEARRAY_ENTRIES[] = {
	Entry("NONE", ostrid::BASEARRAYFLAGS::NONE),
	Entry("MOVEANDCOPYOBJECTS", ostrid::BASEARRAYFLAGS::MOVEANDCOPYOBJECTS),
};

using C = ostrid::COMPARERESULT;
constexpr EnumeratorEntry COMPARE_ENTRIES[] = {
	Entry("LESS", C::LESS), Entry("EQUAL", C::EQUAL), Entry("GREATER", C::GREATER),
	Entry("INCOMPARABLE", C::INCOMPARABLE),
};

using G = ostrid::CONFIGURATION_CATEGORY;
constexpr EnumeratorEntry CATEGORY_ENTRIES[] = {
	Entry("REGULAR", G::REGULAR),		  Entry("DEVELOPMENT", G::DEVELOPMENT), Entry("MODULE", G::MODULE),
	Entry("EXTENSION", G::EXTENSION), Entry("IMPLEMENTATION", G::IMPLEMENTATION), Entry("NONE", G::NONE),
};

using N = ostrid::CONFIGURATIONENTRY_ORIGIN;
constexpr EnumeratorEntry ORIGIN_ENTRIES[] = {
	Entry("APPLICATION", N::APPLICATION), Entry("CONFIGURATION", N::CONFIGURATION),
	Entry("ENVIRONMENT", N::ENVIRONMENT), Entry("COMMANDLINE", N::COMMANDLINE),
};

// The host's further states have no names of ours.
constexpr EnumeratorEntry STATE_ENTRIES[] = {
	Entry("UNUSED", ostrid::CONFIGURATIONENTRY_STATE::UNUSED),
};

} // namespace

// Only the first three descriptions are flags, so only their values may be shown as names joined
// with "|". The other four name one enumerator each.
const EnumDescription OUTPUT = Describe("OUTPUT", true, OUTPUT_ENTRIES);
const EnumDescription COLLECTION_RESIZE_FLAGS = Describe("COLLECTION_RESIZE_FLAGS", true, RESIZE_ENTRIES);
const EnumDescription BASEARRAYFLAGS = Describe("BASEARRAYFLAGS", true, BASEARRAY_ENTRIES);
const EnumDescription COMPARERESULT = Describe("COMPARERESULT", false, COMPARE_ENTRIES);
const EnumDescription CONFIGURATION_CATEGORY = Describe("CONFIGURATION_CATEGORY", false, CATEGORY_ENTRIES);
const EnumDescription CONFIGURATIONENTRY_ORIGIN = Describe("CONFIGURATIONENTRY_ORIGIN", false, ORIGIN_ENTRIES);
const EnumDescription CONFIGURATIONENTRY_STATE = Describe("CONFIGURATIONENTRY_STATE", false, STATE_ENTRIES);

} // namespace enums

} // namespace ostrid

// The host interfaces as the module sees them: reference records, method tables, call wrappers and proxies, all
// generated from hostinterfaces.def.
#pragma once

#include "hosttypes.h"
#include "hostinterfaces.def"
#include "methodid.h"
#include "records.h"

#include <array>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ostrid
{

enum CallKind : UInt32
{
	PROXIED = 0,
	DIRECT = 1,
	PROXIED_FREE = 2,
	DIRECT_FREE = 3,
};
inline constexpr UInt32 CALL_DIRECT_BIT = 1;
inline constexpr UInt32 CALL_FREE_BIT = 2;

// Resolution test of a non-virtual interface: true when the host's initializer accepts the binding, or a default
// installer filled the table. With report, an unresolved interface prints its id between "Method invocation of
// unresolvable interface " and "Stop".
Bool IsResolved(const NonvirtualInterfaceReference& reference, Bool report);

// Resolves a binding through g_ostrid's initializer and answers what it reported in *result (null: resolved). The host
// sets the initializer before any plug-in code runs: a missing one is asserted (at the generation's line of "object"),
// and the answer is then the framework's own unresolved error rather than success.
ErrorWord CallInitializer(const void* binding, ErrorWord* result, const IdWords* id);

// The error word a silent proxy answers for an unresolved interface: the shared unresolved error, or, when the host
// cannot give that either, the framework's own so that no failure reads as success.
ErrorWord UnresolvedErrorWord();
// The framework's own unresolved error object, used when the host gives no error object where it must.
ErrorWord FrameworkUnresolvedError();

// The object of a declaration, looked up through the host's initializer on first use; null when unresolved.
const ObjectInstance* DeclarationObject(DeclarationReference& declaration);

// True when the reference and the host record it is bound to both carry INITIALIZED.
Bool IsBoundAndInitialized(const EntityHeader& reference);

// A block of zeros that stands in for any absent value (an empty Id, a null reference).
extern const UInt64 g_zeroBlock[8];

namespace hostif
{

template <typename R>
R ZeroValue()
{
	if constexpr (std::is_void_v<R>)
		return;
	else if constexpr (std::is_reference_v<R>)
		return *reinterpret_cast<std::remove_reference_t<R>*>(const_cast<UInt64*>(g_zeroBlock));
	else
		return R{};
}

template <typename R, UInt32 Call>
constexpr NULL_RETURN_TYPE NullReturnTypeOf()
{
	if constexpr (std::is_void_v<R>)
		return (Call & CALL_FREE_BIT) != 0 ? NULL_RETURN_TYPE::VOID_ZERO_FREE_FUNCTION : NULL_RETURN_TYPE::VOID_ZERO;
	else if constexpr (std::is_same_v<R, Float32>)
		return NULL_RETURN_TYPE::FLOAT_ZERO;
	else if constexpr (std::is_same_v<R, Float64>)
		return NULL_RETURN_TYPE::DOUBLE_ZERO;
	else if constexpr (std::is_reference_v<R>)
		return NULL_RETURN_TYPE::POINTER_TO_ZERO;
	else if constexpr (std::is_integral_v<R> || std::is_pointer_v<R>)
		return NULL_RETURN_TYPE::INTEGRAL_ZERO;
	else
		return NULL_RETURN_TYPE::OTHER;
}

template <typename First, typename... Rest>
First FirstOf(First first, Rest...)
{
	return first;
}

// Whether a table row's return type is written ErrorWord. An error word is a plain pointer to the compiler, so the
// rows' own text tells an entry that answers an error from one that answers an address.
constexpr Bool ReturnsErrorWord(const Char* returnText)
{
	const Char* expected = "ErrorWord";
	std::size_t i = 0;
	for (; expected[i] != 0; ++i)
		if (returnText[i] != expected[i])
			return false;
	return returnText[i] == 0;
}

template <auto& Reference, auto& Table, Int Slot, typename Sig, UInt32 Call, Bool ReturnsError>
struct Caller;

template <auto& Reference, auto& Table, Int Slot, typename R, typename... P, UInt32 Call, Bool ReturnsError>
struct Caller<Reference, Table, Slot, R(P...), Call, ReturnsError>
{
	using Function = R (*)(P...);
	// The entry answers an error word (null: success).
	static constexpr Bool RETURNS_ERROR = ReturnsError;

	static R Direct(P... p) { return reinterpret_cast<Function>(Table[Slot])(p...); }

	// Entries whose result can carry an error answer the shared unresolved error silently; every other entry reports
	// the unresolved interface and answers its zero value.
	static R Proxy(P... p)
	{
		if constexpr (ReturnsError)
		{
			if (!IsResolved(Reference, false))
				return UnresolvedErrorWord();
			return Direct(p...);
		}
		else if constexpr (sizeof...(P) > 0)
		{
			using First = std::tuple_element_t<0, std::tuple<P...>>;
			if constexpr (IsResultPointer<First>)
			{
				if (!IsResolved(Reference, false))
				{
					First out = FirstOf(p...);
					*out = {};
					out->error = UnresolvedErrorWord();
					return ZeroValue<R>();
				}
				return Direct(p...);
			}
		}
		if (!IsResolved(Reference, true))
			return ZeroValue<R>();
		return Direct(p...);
	}

	static R Invoke(P... p)
	{
		if constexpr ((Call & CALL_DIRECT_BIT) != 0)
			return Direct(p...);
		else
			return Proxy(p...);
	}
};

// Calls method Slot of a virtual interface on a host object: the entry at the interface's displacement in the
// object's method table holds the function and the receiver adjustment.
template <auto& Reference, Int Slot, typename Sig>
struct VirtualCaller;

template <auto& Reference, Int Slot, typename R, typename... P>
struct VirtualCaller<Reference, Slot, R(P...)>
{
	using Function = R (*)(const void*, P...);

	static Bool Implements(const ObjectInstance* object)
	{
		if (object == nullptr || Reference.displacement == DISPLACEMENT_UNSET)
			return false;
		// The framework's own stand-in error has no class and so no table.
		const UChar* table = *reinterpret_cast<const UChar* const*>(object);
		if (table == nullptr)
			return false;
		UInt64 size;
		std::memcpy(&size, table + 8, sizeof(size));
		return Reference.displacement < size && table[Reference.displacement] != 0;
	}

	static R Invoke(const ObjectInstance* object, P... p)
	{
		const UChar* table = *reinterpret_cast<const UChar* const*>(object);
		const UChar* entry = table + Reference.displacement + 1 + 16 * Slot;
		Function function;
		Int adjustment;
		std::memcpy(&function, entry, sizeof(function));
		std::memcpy(&adjustment, entry + 8, sizeof(adjustment));
		return function(reinterpret_cast<const UChar*>(object) + adjustment, p...);
	}
};

#define OSTRID_HOSTIF_SPEC(Iface, slot, Ident, Text, hash, call, Ret, Params)                                        \
	::ostrid::methodid::MethodSpec{Text, #Ret #Params, hash, call},
#define OSTRID_HOSTIF_SLOT(Iface, slot, Ident, Text, hash, call, Ret, Params) SLOT_##Ident = slot,
#define OSTRID_HOSTIF_WRAPPER(Iface, slot, Ident, Text, hash, call, Ret, Params)                                     \
	using Ident##_Caller = Caller<reference, table, slot, Ret Params, call, ReturnsErrorWord(#Ret)>;                 \
	template <typename... A>                                                                                         \
	inline Ret Ident(A&&... a)                                                                                       \
	{                                                                                                                \
		return Ident##_Caller::Invoke(std::forward<A>(a)...);                                                        \
	}
#define OSTRID_HOSTIF_NULLTYPE(Iface, slot, Ident, Text, hash, call, Ret, Params) NullReturnTypeOf<Ret, call>(),

#define OSTRID_HOSTIF_DECLARE_NONVIRTUAL(Name, IdText, Count, Kind)                                                 \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr const Char* ID = IdText;                                                                        \
	inline constexpr UInt64 COUNT = Count;                                                                           \
	inline constexpr UInt32 REFERENCE_KIND = EntityBase::FLAGS::Kind;                                                \
	inline constexpr methodid::MethodSpec METHODS[] = {OSTRID_METHODS_##Name(OSTRID_HOSTIF_SPEC)};                   \
	static_assert(sizeof(METHODS) / sizeof(METHODS[0]) == Count, "method rows of " IdText);                          \
	inline constexpr auto METHOD_IDS = methodid::BuildIdList<methodid::IdListLength(METHODS)>(METHODS);              \
	inline constexpr NULL_RETURN_TYPE NULL_RETURN_TYPES[] = {OSTRID_METHODS_##Name(OSTRID_HOSTIF_NULLTYPE)};         \
	enum Slot : Int                                                                                                  \
	{                                                                                                                \
		OSTRID_METHODS_##Name(OSTRID_HOSTIF_SLOT)                                                                    \
	};                                                                                                               \
	extern void* table[Count];                                                                                       \
	extern NonvirtualInterfaceReference reference;                                                                   \
	void FillTable(TableFillerCallback callback, void** hostTable);                                                  \
	OSTRID_METHODS_##Name(OSTRID_HOSTIF_WRAPPER)                                                                     \
	}

#define OSTRID_HOSTIF_DECLARE_UNCALLED(Name, IdText, Count, Kind)                                                   \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr const Char* ID = IdText;                                                                        \
	inline constexpr UInt64 COUNT = Count;                                                                           \
	inline constexpr UInt32 REFERENCE_KIND = EntityBase::FLAGS::Kind;                                                \
	inline constexpr auto METHOD_IDS = methodid::BuildUncalledIdList<methodid::UncalledIdListLength(Count)>(Count);  \
	extern void* table[Count];                                                                                       \
	extern NonvirtualInterfaceReference reference;                                                                   \
	}

OSTRID_NONVIRTUAL_INTERFACES(OSTRID_HOSTIF_DECLARE_NONVIRTUAL)
OSTRID_UNCALLED_INTERFACES(OSTRID_HOSTIF_DECLARE_UNCALLED)

// The method-table record of the dimension interface: the table of the host's functions for its static part, which
// the host fills when it binds the record, and the filler the host may call for that table.
extern InterfaceNvmTableReference g_dimensionMethodTable;

namespace virt
{
// The base of an interface without one.
namespace None
{
inline constexpr std::nullptr_t reference = nullptr;
}
inline const InterfaceReference* BaseAddress(const InterfaceReference& base)
{
	return &base;
}
inline const InterfaceReference* BaseAddress(std::nullptr_t)
{
	return nullptr;
}

#define OSTRID_HOSTIF_VSPEC(Iface, slot, Ident, Text, hash, Ret, Params)                                             \
	::ostrid::methodid::MethodSpec{Text, #Ret #Params, hash, DIRECT},
#define OSTRID_HOSTIF_VSLOT(Iface, slot, Ident, Text, hash, Ret, Params) SLOT_##Ident = slot,
#define OSTRID_HOSTIF_VWRAPPER(Iface, slot, Ident, Text, hash, Ret, Params)                                          \
	using Ident##_Caller = VirtualCaller<reference, slot, Ret Params>;                                               \
	template <typename... A>                                                                                         \
	inline Ret Ident(const ObjectInstance* object, A&&... a)                                                         \
	{                                                                                                                \
		return Ident##_Caller::Invoke(object, std::forward<A>(a)...);                                                \
	}

#define OSTRID_HOSTIF_DECLARE_VIRTUAL(Name, IdText, ClassName, Base, Kind, METHODS_OF)                               \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr const Char* ID = IdText;                                                                        \
	inline constexpr const Char* CLASS_NAME = ClassName;                                                             \
	inline constexpr UInt32 REFERENCE_KIND = EntityBase::FLAGS::Kind;                                                \
	inline constexpr methodid::MethodSpec METHODS[] = {METHODS_OF(OSTRID_HOSTIF_VSPEC){nullptr, nullptr, 0, 0}};     \
	inline constexpr UInt64 COUNT = sizeof(METHODS) / sizeof(METHODS[0]) - 1;                                        \
	inline constexpr std::size_t ID_LIST_LENGTH = [] {                                                               \
		std::size_t total = 0;                                                                                       \
		for (UInt64 k = 0; k < COUNT; ++k)                                                                           \
			total += methodid::Length(METHODS[k].text) + 1 + methodid::HexDigits(METHODS[k].Hash()) + 1;             \
		return total + 1;                                                                                            \
	}();                                                                                                             \
	inline constexpr auto METHOD_IDS = [] {                                                                          \
		std::array<Char, ID_LIST_LENGTH> list{};                                                                     \
		std::size_t at = 0;                                                                                          \
		for (UInt64 k = 0; k < COUNT; ++k)                                                                           \
			at = methodid::WriteId(list.data(), at, METHODS[k].text, METHODS[k].Hash());                             \
		return list;                                                                                                 \
	}();                                                                                                             \
	enum Slot : Int                                                                                                  \
	{                                                                                                                \
		METHODS_OF(OSTRID_HOSTIF_VSLOT) SLOT_COUNT_                                                                  \
	};                                                                                                               \
	extern InterfaceReference reference;                                                                             \
	inline const InterfaceReference* BaseRecord()                                                                    \
	{                                                                                                                \
		return BaseAddress(Base::reference);                                                                         \
	}                                                                                                                \
	METHODS_OF(OSTRID_HOSTIF_VWRAPPER)                                                                               \
	}

OSTRID_VIRTUAL_INTERFACES(OSTRID_HOSTIF_DECLARE_VIRTUAL)
} // namespace virt

namespace decl
{
#define OSTRID_HOSTIF_DECLARE_DECLARATION(Name, Type, IdText)                                                        \
	namespace Name                                                                                                   \
	{                                                                                                                \
	inline constexpr const Char* ID = IdText;                                                                        \
	inline constexpr EntityBase::TYPE TYPE = EntityBase::TYPE::Type;                                                 \
	extern DeclarationReference reference;                                                                           \
	}
OSTRID_DECLARATIONS(OSTRID_HOSTIF_DECLARE_DECLARATION)
} // namespace decl

} // namespace hostif

} // namespace ostrid

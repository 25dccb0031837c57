/*
 * Builds the host's table of non-virtual interfaces on first request and records calls that reach
 * entries with no implementation. HostInterfaces builds one InterfaceImplementation per interface
 * from the shared tables' macro lists, with every slot first holding a trap. It then lets each
 * area's registerMethods overwrite slots through SetImplementation. A trap prints to standard
 * error and appends a TrapRecord to a mutex-guarded list, which Traps copies and ClearTraps
 * empties. Method names for traps and traces come from the built map, with "?" for an unknown
 * interface or slot.
 */
#include "dispatch.h"

#include "areas.h"
#include "hosterrors.h"

#include <cstdio>
#include <mutex>
#include <tuple>

namespace standin
{

using namespace ostrid;

// ---- traps ----

namespace
{
// Guards only g_traps, so threads that hit traps at once cannot race on the list.
std::mutex g_trapMutex;
std::vector<TrapRecord> g_traps;
} // namespace

void ReportTrap(const std::string& table, long long entry, const std::string& function)
{
	// The message is printed before the lock is taken; only the list append is serialized.
	std::fprintf(stderr, "stand-in: trap: %s entry %lld (%s) has no implementation in the stand-in host\n",
				 table.c_str(), entry, function.c_str());
	std::lock_guard lock(g_trapMutex);
	g_traps.push_back(TrapRecord{table, entry, function});
}

void ReportEntryTrap(TrapNamer namer, int table, Int entry)
{
	// The namer turns the numeric table and entry into readable names, while the record keeps the
	// numeric entry.
	const TrapName name = namer(table, entry);
	ReportTrap(name.table, entry, name.function);
}

std::vector<TrapRecord> Traps()
{
	// Returns a copy made under the lock, so the caller can walk it while other threads keep
	// reporting.
	std::lock_guard lock(g_trapMutex);
	return g_traps;
}

void ClearTraps()
{
	std::lock_guard lock(g_trapMutex);
	g_traps.clear();
}

// ---- the host interfaces ----

namespace
{

// One enumerator per interface, non-virtual ones first and uncalled ones after, in macro order;
// INTERFACE_IDS expands the same lists in the same order, so INDEX_Name indexes Name's id text
// there.
enum InterfaceIndex : int
{
#define STANDIN_INDEX(Name, IdText, Count, Kind) INDEX_##Name,
	OSTRID_NONVIRTUAL_INTERFACES(STANDIN_INDEX) OSTRID_UNCALLED_INTERFACES(STANDIN_INDEX)
#undef STANDIN_INDEX
};

const char* const INTERFACE_IDS[] = {
#define STANDIN_ID(Name, IdText, Count, Kind) IdText,
	OSTRID_NONVIRTUAL_INTERFACES(STANDIN_ID) OSTRID_UNCALLED_INTERFACES(STANDIN_ID)
#undef STANDIN_ID
};

std::map<std::string, InterfaceImplementation>& MutableInterfaces()
{
	// Constructed on first use, so the map exists before any registration whatever the order of
	// static initialization.
	static std::map<std::string, InterfaceImplementation> interfaces;
	return interfaces;
}

TrapName InterfaceTrapName(int index, Int slot)
{
	return {INTERFACE_IDS[index], detail::MethodName(INTERFACE_IDS[index], slot)};
}

// The zero answer of a trap; the stand-in keeps its own zero block rather than reach into a library.
template <typename R>
R TrapValue()
{
	// A trap returning a reference answers a reference into this static zero block; void answers
	// nothing, and any other type answers its value-initialized zero.
	static const UInt64 zeros[8] = {};
	if constexpr (std::is_void_v<R>)
		return;
	else if constexpr (std::is_reference_v<R>)
		return *reinterpret_cast<std::remove_reference_t<R>*>(const_cast<UInt64*>(zeros));
	else
		return R{};
}

// Declared only: the specialization below matches plain function-pointer types, so any other
// Function fails to compile.
template <int Index, Int Slot, typename Function, bool ReturnsError>
struct MethodTrap;

// The trap of a method whose signature the shared table gives: it answers the method's zero, and one that produces a
// result or answers an error word answers the host's unresolved error, so that it never reads as success.
template <int Index, Int Slot, typename R, typename... P, bool ReturnsError>
struct MethodTrap<Index, Slot, R (*)(P...), ReturnsError>
{
	// Reports first, then answers. Example: a method whose first parameter is a result pointer and
	// which does not return an error word gets *out cleared, its error set to the unresolved
	// error, and a zero return value.
	static R Call(P... p)
	{
		ReportEntryTrap(&InterfaceTrapName, Index, Slot);
		if constexpr (ReturnsError)
			return HostUnresolvedError();
		else if constexpr (sizeof...(P) > 0)
		{
			using First = std::tuple_element_t<0, std::tuple<P...>>;
			if constexpr (IsResultPointer<First>)
			{
				First out = hostif::FirstOf(p...);
				*out = {};
				out->error = HostUnresolvedError();
			}
		}
		return TrapValue<R>();
	}
};

// Creates or replaces the entry for id. ForEachId hands each of count method ids with its slot,
// which fills methodIds by slot and the reverse lookup slotOfId. Functions takes the traps as
// given, and SetImplementation's at() throws for a slot beyond them.
void AddInterface(const char* id, const Char* methodIds, UInt64 count, std::vector<void*> traps)
{
	InterfaceImplementation& i = MutableInterfaces()[id];
	i.id = id;
	methodid::ForEachId(methodIds, count, [&](UInt64 slot, const Char* methodId) {
		i.methodIds.emplace_back(methodId);
		i.slotOfId[methodId] = slot;
	});
	i.functions = std::move(traps);
}

// Every interface is filled with traps before any area registers, because SetImplementation uses
// at() and would throw for an interface not yet added. Uncalled interfaces get EntryTraps with
// step 1, one per slot from 0 to Count-1, each answering a zero word.
void BuildInterfaces()
{
// Expands to one trap per method in table order, each a MethodTrap typed by the method's caller
// signature and its RETURNS_ERROR flag.
#define STANDIN_TRAP(Iface, slot, Ident, Text, hash, call, Ret, Params)                                              \
	reinterpret_cast<void*>(&MethodTrap<INDEX_##Iface, slot, hostif::Iface::Ident##_Caller::Function,            \
										hostif::Iface::Ident##_Caller::RETURNS_ERROR>::Call),
#define STANDIN_ADD(Name, IdText, Count, Kind)                                                                      \
	AddInterface(IdText, hostif::Name::METHOD_IDS.data(), Count,                                                     \
				 std::vector<void*>{OSTRID_METHODS_##Name(STANDIN_TRAP)});
	OSTRID_NONVIRTUAL_INTERFACES(STANDIN_ADD)
#undef STANDIN_ADD
#define STANDIN_ADD_UNCALLED(Name, IdText, Count, Kind)                                                             \
	AddInterface(IdText, hostif::Name::METHOD_IDS.data(), Count,                                                     \
				 EntryTraps<&InterfaceTrapName, INDEX_##Name, 1>(std::make_index_sequence<Count>()));
	OSTRID_UNCALLED_INTERFACES(STANDIN_ADD_UNCALLED)
#undef STANDIN_ADD_UNCALLED
#undef STANDIN_TRAP

	for (const Area& area : Areas())
		if (area.registerMethods != nullptr)
			area.registerMethods();
}

} // namespace

namespace detail
{

void SetImplementation(const char* interfaceId, Int slot, void* function)
{
	// at() throws std::out_of_range for an unknown interface or an out-of-range slot instead of
	// writing past the vector.
	MutableInterfaces().at(interfaceId).functions.at(static_cast<size_t>(slot)) = function;
}

const char* MethodName(const char* interfaceId, Int slot)
{
	const auto& interfaces = MutableInterfaces();
	auto found = interfaces.find(interfaceId);
	// Unlike SetImplementation this is lenient, since it only names things for traps and traces.
	// The returned pointer points into the map's own string.
	if (found == interfaces.end() || slot < 0 || static_cast<size_t>(slot) >= found->second.methodIds.size())
		return "?";
	return found->second.methodIds[static_cast<size_t>(slot)].c_str();
}

} // namespace detail

const std::map<std::string, InterfaceImplementation>& HostInterfaces()
{
	// The local static's initializer runs BuildInterfaces once, and C++ makes concurrent first
	// calls wait for it. Every later call returns the same built map.
	static const bool built = (BuildInterfaces(), true);
	(void)built;
	return MutableInterfaces();
}

} // namespace standin

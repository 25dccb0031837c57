// Where the host's implementations meet the shared tables. Every method of every host interface, every HLDOS entry
// and every entry of a host library gets either an implementation of the stand-in, registered with its exact
// signature, or a trap that names the table, the entry and the function, answers zero and fails the run.
#pragma once

#include "ostrid/interfaces.h"
#include "trace.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace standin
{

// A call that reached an entry the stand-in does not implement.
struct TrapRecord
{
	std::string table;
	long long entry;
	std::string function;
};

// Records a trap and prints it on standard error.
void ReportTrap(const std::string& table, long long entry, const std::string& function);
std::vector<TrapRecord> Traps();
void ClearTraps();

// One non-virtual interface as the host offers it.
struct InterfaceImplementation
{
	std::string id;
	std::vector<std::string> methodIds;     // by slot of the shared table
	std::vector<void*> functions;           // by slot: the implementation, or the slot's trap
	std::map<std::string, size_t> slotOfId; // method id -> slot
};

// Every non-virtual interface of the shared tables, by interface id.
const std::map<std::string, InterfaceImplementation>& HostInterfaces();

// ---- traps ----

// What a trap names: its table, and the function at the entry it stands for.
struct TrapName
{
	std::string table;
	std::string function;
};
// Names entry `entry` of table number `table` of one kind of table (interfaces, HLDOS sub-tables, host libraries).
using TrapNamer = TrapName (*)(int table, ostrid::Int entry);

// Reports a call of entry `entry` of table `table` that reached a trap.
void ReportEntryTrap(TrapNamer namer, int table, ostrid::Int entry);

// The trap of one entry of a table whose rows this host knows only by number: it reports, then answers a zero word.
template <TrapNamer Namer, int Table, ostrid::Int Entry>
ostrid::Int EntryTrap()
{
	ReportEntryTrap(Namer, Table, Entry);
	return 0;
}

// The traps of entries 0, Step, 2 Step ... of one table, one per index of the sequence.
template <TrapNamer Namer, int Table, ostrid::Int Step, size_t... Index>
std::vector<void*> EntryTraps(std::index_sequence<Index...>)
{
	return {reinterpret_cast<void*>(&EntryTrap<Namer, Table, static_cast<ostrid::Int>(Index) * Step>)...};
}

namespace detail
{

void SetImplementation(const char* interfaceId, ostrid::Int slot, void* function);
const char* MethodName(const char* interfaceId, ostrid::Int slot);

template <auto Implementation, const char* const* InterfaceId, ostrid::Int Slot>
struct Traced;

template <typename R, typename... P, R (*Implementation)(P...), const char* const* InterfaceId, ostrid::Int Slot>
struct Traced<Implementation, InterfaceId, Slot>
{
	static R Call(P... p)
	{
		if (trace::Enabled())
			trace::Log("plug-in -> host %s %s", *InterfaceId, MethodName(*InterfaceId, Slot));
		return Implementation(p...);
	}
};

} // namespace detail

} // namespace standin

// Registers `Impl` as the host's implementation of method Ident of interface Iface; its type must be exactly the
// table's signature.
#define STANDIN_IMPLEMENT(Iface, Ident, Impl)                                                                    \
	do                                                                                                               \
	{                                                                                                                \
		static_assert(std::is_same_v<decltype(&Impl), ::ostrid::hostif::Iface::Ident##_Caller::Function>,       \
					  "signature of " #Iface "::" #Ident);                                                           \
		static constexpr const char* interfaceId = ::ostrid::hostif::Iface::ID;                                      \
		::standin::detail::SetImplementation(                                                                        \
			interfaceId, ::ostrid::hostif::Iface::SLOT_##Ident,                                                      \
			reinterpret_cast<void*>(                                                                                 \
				&::standin::detail::Traced<&Impl, &interfaceId, ::ostrid::hostif::Iface::SLOT_##Ident>::Call));  \
	} while (false)

// Where the host's implementations meet the shared interface tables. Every method of every interface the tables
// declare gets either an implementation of the stand-in, registered with its exact signature, or a trap that names
// the table, the entry and the function, answers zero and fails the run.
#pragma once

#include "ostrid/interfaces.h"
#include "trace.h"

#include <map>
#include <string>
#include <type_traits>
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

// Each area of the stand-in registers its implementations; called once, when the host's tables are first built.
void RegisterMemoryMethods();
void RegisterValueMethods();
void RegisterStringMethods();
void RegisterConsoleMethods();
void RegisterBindingMethods();
void RegisterConfigurationMethods();
void RegisterDataTypeMethods();
void RegisterWeakReferenceMethods();
void RegisterThreadMethods();
void RegisterEnumMethods();
void RegisterHostRegistryMethods();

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

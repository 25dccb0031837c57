/*
 * Keeps each record a plug-in hands to GeRegisterPlugin as a copied Registration, tagged with the
 * library that was current at the time. Registrations live in a mutex-guarded deque. Lookups,
 * dropping a library's registrations and the test switch that refuses registrations all share that
 * mutex.
 */
#include "registry.h"

#include "tables.h"
#include "trace.h"
#include "values.h"

#include <cstring>
#include <deque>
#include <mutex>

namespace standin
{

namespace registry
{

namespace
{
std::mutex g_mutex;
// A deque, so appending never moves existing entries, and a pointer from Find stays valid until
// DropLibrary erases its entry.
std::deque<Registration> g_registrations;
int g_currentLibrary = 0;
bool g_refuse = false;
} // namespace

std::vector<Registration> All()
{
	std::lock_guard lock(g_mutex);
	return {g_registrations.begin(), g_registrations.end()};
}

const Registration* Find(int type, int id)
{
	std::lock_guard lock(g_mutex);
	for (const Registration& r : g_registrations)
		if (r.type == type && r.id == id)
			return &r;
	return nullptr;
}

void SetCurrentLibrary(int library)
{
	std::lock_guard lock(g_mutex);
	g_currentLibrary = library;
}

void DropLibrary(int library)
{
	std::lock_guard lock(g_mutex);
	std::erase_if(g_registrations, [&](const Registration& r) { return r.library == library; });
}

void RefuseRegistrations(bool refuse)
{
	std::lock_guard lock(g_mutex);
	g_refuse = refuse;
}

} // namespace registry

namespace
{

using ostrid::Int32;

// A plug-in id is unique in the host: a second registration of an id is refused.
ostrid::Bool RegisterPlugin(Int32 apiVersion, Int32 type, Int32 id, const ostrid::String* name, void* record,
							Int32 recordSize)
{
	const std::string text = name != nullptr ? TextOf(name->Object()) : std::string();
	trace::Log("host: GeRegisterPlugin(api %d, type %d, id %d, \"%s\", %d bytes)", apiVersion, type, id, text.c_str(),
			   recordSize);
	std::lock_guard lock(registry::g_mutex);
	// Refusal, a null record or a non-positive size returns false without storing anything; the
	// call has already been logged above.
	if (registry::g_refuse || record == nullptr || recordSize <= 0)
		return false;
	// Uniqueness is checked on the id alone, whatever the type, so two types can never share an
	// id.
	for (const registry::Registration& r : registry::g_registrations)
		if (r.id == id)
			return false;
	registry::Registration& r = registry::g_registrations.emplace_back();
	r.apiVersion = apiVersion;
	r.type = type;
	r.id = id;
	r.name = text;
	// The record's bytes are copied, so the plug-in's own record is not needed once this call
	// returns.
	r.record.resize(static_cast<size_t>(recordSize));
	std::memcpy(r.record.data(), record, static_cast<size_t>(recordSize));
	r.library = registry::g_currentLibrary;
	return true;
}

} // namespace

void RegisterRegistryEntries()
{
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegisterPlugin, RegisterPlugin);
}

} // namespace standin

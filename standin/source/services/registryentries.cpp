#include "registry.h"

#include "bitmaps.h"
#include "hld_baseplugin.h"
#include "hld_general.h"
#include "hoststrings.h"
#include "scene.h"
#include "tables.h"
#include "trace.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace standin
{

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
	std::lock_guard lock(registry::State().mutex);
	if (registry::State().refuse || (id != 0 && id == registry::State().refusedId) || record == nullptr
		|| recordSize <= 0)
		return false;
	for (const registry::Registration& r : registry::State().registrations)
		if (r.id == id)
			return false;
	registry::Registration& r = registry::State().registrations.emplace_back();
	r.apiVersion = apiVersion;
	r.tableVersion = registry::State().currentApiVersion;
	r.type = type;
	r.id = id;
	r.name = text;
	r.record.resize(static_cast<size_t>(recordSize));
	std::memcpy(r.record.data(), record, static_cast<size_t>(recordSize));
	bitmaps::KeepRecordIcon(registry::RecordGeneration(r), type, id, r.record);
	r.library = registry::State().currentLibrary;
	if (type == PLUGINTYPE_CUSTOMDATATYPE)
	{
		r.dataType = registry::Registration::DataType{id, 0, r.record.data()};
		registry::State().entries.push_back(registry::Entry{id, REGISTRYTYPE_DATATYPE, &r.dataType, r.library});
	}
	return true;
}

// The registration of the generations that put the floor in front: a floor that is not the generation of the table
// the library was given means a library built for another host, whose record the host would misread.
ostrid::Bool RegisterClassicPlugin(Int32 floor, Int32 type, Int32 id, const ostrid::String* name, void* record,
								   Int32 recordSize)
{
	int tableVersion = 0;
	{
		std::lock_guard lock(registry::State().mutex);
		tableVersion = registry::State().currentApiVersion;
	}
	const Int32 served = ServedGeneration(tableVersion).floor;
	if (floor != served)
	{
		std::fprintf(stderr,
					 "stand-in: registration of plug-in %d refused: it names API floor %d, but its library was given "
					 "the table of host API %d, whose floor is %d\n",
					 id, floor, tableVersion, served);
		return false;
	}
	return RegisterPlugin(floor, type, id, name, record, recordSize);
}

// The kept record of a registered custom data type.
void* FindDataTypeRegistration(Int32 id)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Registration& r : registry::State().registrations)
		if (r.type == PLUGINTYPE_CUSTOMDATATYPE && r.id == id)
			return r.record.data();
	return nullptr;
}

// A scene hook is answered as its registration's node, so that the plug-in reaches the registration's container as
// that of any list element; other plug-ins are answered as the registration itself.
HostPlugin* FindPlugin(Int32 id, Int32 type)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Registration& r : registry::State().registrations)
	{
		if (r.id != id || r.type != type)
			continue;
		if (type != PLUGINTYPE_SCENEHOOK)
			return reinterpret_cast<HostPlugin*>(&r);
		if (r.node == nullptr)
			r.node = scene::NewNode(id, scene::NodeKind::PluginNode);
		return scene::HandleOf<HostPlugin>(r.node);
	}
	return nullptr;
}

registry::Registration* RegistrationOf(HostPlugin* plugin)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Registration& r : registry::State().registrations)
		if (reinterpret_cast<HostPlugin*>(&r) == plugin || scene::HandleOf<HostPlugin>(r.node) == plugin)
			return &r;
	return nullptr;
}

void* GetPluginRecord(HostPlugin* plugin)
{
	registry::Registration* r = plugin != nullptr ? RegistrationOf(plugin) : nullptr;
	return r != nullptr ? r->record.data() : nullptr;
}

// The info flags lead the node part of every registration record.
Int32 GetPluginInfo(HostPlugin* plugin)
{
	const registry::Registration* r = plugin != nullptr ? RegistrationOf(plugin) : nullptr;
	if (r == nullptr || r->record.size() < sizeof(Int32))
		return 0;
	Int32 info;
	std::memcpy(&info, r->record.data(), sizeof(info));
	return info;
}

ostrid::Bool RegistryAdd(Int32 id, Int32 type, void* data)
{
	trace::Log("host: RegistryAdd(id %d, type %d, %p)", id, type, data);
	int library;
	{
		std::lock_guard lock(registry::State().mutex);
		library = registry::State().currentLibrary;
	}
	return registry::AddEntryOf(library, id, type, data);
}

Registry* HandleOf(registry::Entry& entry)
{
	return reinterpret_cast<Registry*>(&entry);
}

Registry* RegistryFind(Int32 id, Int32 type)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Entry& e : registry::State().entries)
		if (e.id == id && e.type == type)
			return registry::Answers(e) ? HandleOf(e) : nullptr;
	return nullptr;
}

Registry* RegistryGetFirst(Int32 type)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Entry& e : registry::State().entries)
		if (e.type == type && registry::Answers(e))
			return HandleOf(e);
	return nullptr;
}

Registry* RegistryGetNext(const Registry* entry)
{
	void* next = nullptr;
	return registry::NextEntry(entry, &next) ? static_cast<Registry*>(next) : nullptr;
}

// False for a handle the registry does not hold (any more).
ostrid::Bool RegistryRead(const Registry* entry, Int32* id, Int32* type, void** data)
{
	std::lock_guard lock(registry::State().mutex);
	for (registry::Entry& e : registry::State().entries)
		if (HandleOf(e) == entry)
		{
			*id = e.id;
			*type = e.type;
			*data = e.data;
			return true;
		}
	return false;
}

} // namespace

void RegisterRegistryEntries()
{
	// Scene hooks' registrations get nodes (FindPlugin); the registry frees them with the library.
	registry::SetNodeRelease(&scene::FreeNode);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegisterPlugin, RegisterPlugin);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, RegisterPlugin, RegisterClassicPlugin);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, FindPlugin, FindPlugin);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetPluginRecord, GetPluginRecord);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetPluginInfo, GetPluginInfo);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryAdd, RegistryAdd);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryFind, RegistryFind);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryGetFirst, RegistryGetFirst);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryGetNext, RegistryGetNext);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, RegistryRead, RegistryRead);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, FindDataTypeRegistration, FindDataTypeRegistration);
}

} // namespace standin

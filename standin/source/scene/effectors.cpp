#include "effectors.h"

#include "clonedata.h"
#include "clonegenerators.h"
#include "containers.h"
#include "libraries.h"
#include "memory.h"
#include "registry.h"
#include "scene.h"

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace standin
{

namespace effectors
{

namespace
{

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;

// What the library keeps per effector node.
struct LibraryInstance
{
	GeListNode* node;
	Int32 type;
	// The weights the instance last handed out: a view of a generator's clone data.
	CloneWeights weights;
};

std::mutex g_mutex;
std::set<LibraryInstance*> g_live;
// The effector entries of each plug-in id, copied out of its registration the first time they are asked for; a
// registration made again (another library, after an unload) is copied again.
std::map<Int32, std::pair<const unsigned char*, Entries>> g_entries;

NodeData* NodeDataOf(GeListNode* handle)
{
	const scene::Node* node = scene::NodeOf(handle);
	return node != nullptr ? scene::NodeDataOf(node) : nullptr;
}

LibraryInstance* InstanceIn(NodeData* data)
{
	LibraryInstance* instance;
	std::memcpy(&instance, reinterpret_cast<unsigned char*>(data) + hld::EFFECTOR_INSTANCE_OFFSET, sizeof(instance));
	return instance;
}

void StoreInstance(NodeData* data, LibraryInstance* instance)
{
	std::memcpy(reinterpret_cast<unsigned char*>(data) + hld::EFFECTOR_INSTANCE_OFFSET, &instance, sizeof(instance));
}

// Writes the switch an effector's description reads before it adds its own elements: Int32 1, on.
bool WriteDescriptionGate(GeListNode* node)
{
	const Int32 on = 1;
	containers::ValueRecord value{containers::VALUE_INT32, 0, 0};
	std::memcpy(&value.payload, &on, sizeof(on));
	return containers::SetValue(scene::DataOf(scene::NodeOf(node)), EFFECTOR_DESCRIPTION_GATE, &value);
}

// The instance is a block of the host's memory, so that an effector never freed shows in the leak check. A node
// without node data (not made by the host from a registration) gets none.
Bool InitEffector(GeListNode* node)
{
	NodeData* data = NodeDataOf(node);
	if (data == nullptr || !WriteDescriptionGate(node))
		return false;
	static const ostrid::SourceLocation location{"effector library", 0, nullptr};
	auto* instance = static_cast<LibraryInstance*>(memory::Allocate(sizeof(LibraryInstance), true, &location));
	if (instance == nullptr)
		return false;
	*instance = LibraryInstance{node, scene::TypeOf(scene::NodeOf(node)), {}};
	{
		std::lock_guard lock(g_mutex);
		g_live.insert(instance);
	}
	StoreInstance(data, instance);
	return true;
}

// Frees only an instance the library made and still holds; the word is cleared either way.
void FreeEffector(GeListNode* node)
{
	NodeData* data = NodeDataOf(node);
	if (data == nullptr)
		return;
	LibraryInstance* instance = InstanceIn(data);
	StoreInstance(data, nullptr);
	std::lock_guard lock(g_mutex);
	if (g_live.erase(instance) != 0)
		memory::Release(instance);
}

// The effector has no parameters of the library's own: its description is what the plug-in adds.
Bool GetDDescription(GeListNode* node, Description* description, Int32* flags)
{
	NodeData* data = NodeDataOf(node);
	const Entries* entries = data != nullptr ? EntriesOf(scene::TypeOf(scene::NodeOf(node))) : nullptr;
	if (entries == nullptr || entries->AddEffectorDescription == nullptr || flags == nullptr)
		return false;
	auto given = static_cast<DESCFLAGS_DESC>(*flags);
	const Bool answer = entries->AddEffectorDescription(data, node, description, given);
	*flags = static_cast<Int32>(given);
	return answer;
}

// Lets the ObjectData default draw the handles (of which the library has none).
Bool Draw(BaseObject*, Int32, BaseDraw*, BaseDrawHelp*)
{
	return true;
}

void GetDimension(BaseObject*, Vector64*, Vector64*)
{
}

Int32 Execute(BaseObject*, BaseDocument*, BaseThread*, Int32, Int32)
{
	return EXECUTIONRESULT_OK;
}

Bool ModifyObject(BaseObject*, BaseDocument*, BaseObject*, const Matrix64*, const Matrix64*, Float64, Int32,
				  BaseThread*)
{
	return true;
}

Bool Message(GeListNode*, Int32, void*)
{
	return true;
}

Int32 GetHandleCount(BaseObject*)
{
	return 0;
}

Int Entry80(void*)
{
	return 0;
}

Int Entry88(void*)
{
	return 0;
}

void Entry96(void*, Int)
{
}

Bool Entry104(void*, void*, void*, void*, Float64, void*)
{
	return true;
}

void Entry112(ostrid::Result<void>* result, void*, void*, void*, void*, void*, void*)
{
	if (result != nullptr)
		result->error = nullptr;
}

Bool CopyTo(NodeData*, const GeListNode*, GeListNode*, Int32, AliasTrans*)
{
	return true;
}

void GetHandle(BaseObject*, Int32, HandleInfo*)
{
}

void SetHandle(BaseObject*, Int32, const Vector64*, const HandleInfo*)
{
}

Bool GetDEnabling(GeListNode*, const DescID*, const GeData*, Int32, const BaseContainer*)
{
	return true;
}

// A view of the clone data's weights (array 40000002, one Float64 per clone), kept in the instance; every mode gives
// the same weights. Clone data without weights gives a view without any (null, count 0); an instance the library
// does not hold gets no view at all.
CloneWeights* GetCloneWeights(void* instance, BaseDocument*, BaseObject*, CloneData* clones, Int32)
{
	auto* held = static_cast<LibraryInstance*>(instance);
	{
		std::lock_guard lock(g_mutex);
		if (!g_live.contains(held))
			return nullptr;
	}
	if (clonedata::ArrayType(clones, clones::ARRAY_WEIGHT) != clones::TYPE_FLOAT)
		held->weights = {nullptr, 0};
	else
		held->weights = {static_cast<Float64*>(clonedata::ArrayData(clones, clones::ARRAY_WEIGHT)),
						 clonedata::Count(clones)};
	return &held->weights;
}

} // namespace

const Entries* EntriesOf(Int32 pluginId)
{
	const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, pluginId);
	std::lock_guard lock(g_mutex);
	if (registration == nullptr || registration->record.size() < sizeof(EffectorRegistration))
	{
		g_entries.erase(pluginId);
		return nullptr;
	}
	const unsigned char* record = registration->record.data();
	auto& [source, entries] = g_entries[pluginId];
	if (source != record)
	{
		std::memcpy(&entries, record + offsetof(EffectorRegistration, effector), sizeof(entries));
		source = record;
	}
	return &entries;
}

int LiveInstances()
{
	std::lock_guard lock(g_mutex);
	return static_cast<int>(g_live.size());
}

void Reset()
{
	std::lock_guard lock(g_mutex);
	for (LibraryInstance* instance : g_live)
		memory::Release(instance);
	g_live.clear();
	g_entries.clear();
}

} // namespace effectors

void RegisterEffectorEntries()
{
	using namespace effectors;
	libraries::InstallHostLibraries();
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, InitEffector, InitEffector);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, FreeEffector, FreeEffector);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetDDescription, GetDDescription);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Draw, Draw);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetDimension, GetDimension);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Execute, Execute);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, ModifyObject, ModifyObject);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Message, Message);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetHandleCount, GetHandleCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Entry80, Entry80);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Entry88, Entry88);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Entry96, Entry96);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Entry104, Entry104);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, Entry112, Entry112);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, CopyTo, CopyTo);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetHandle, GetHandle);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, SetHandle, SetHandle);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetDEnabling, GetDEnabling);
	// The clone weights come with the clone generators' data; until then there are none.
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibEffector, GetCloneWeights, GetCloneWeights);
}

} // namespace standin

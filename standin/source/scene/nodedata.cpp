#include "nodedata.h"

#include "dispatch.h"
#include "scene.h"
#include "trace.h"

#include <cstddef>
#include <cstring>

namespace standin::nodes
{

using hld::generations::NodeMethodOffset;
using hld::generations::ObjectEntryOffset;

namespace
{

// The entries are read as a run of words into the stand-in's record, which must hold them in the same order.
constexpr size_t NODE_METHODS = 16;
static_assert(offsetof(NODEPLUGIN, IsDocumentRelated) - offsetof(NODEPLUGIN, Init) == (NODE_METHODS - 1) * 8);
constexpr size_t OBJECT_ENTRIES = 10;
static_assert(offsetof(OBJECTPLUGIN, DrawShadow) - offsetof(OBJECTPLUGIN, GetVirtualObjects)
			  == (OBJECT_ENTRIES - 1) * 8);

} // namespace

bool NodePartOf(const std::vector<unsigned char>& record, const Generation& generation, NODEPLUGIN* nodePart)
{
	if (record.size() < sizeof(NODEPLUGIN))
		return false;
	*nodePart = NODEPLUGIN{};
	// Info, destructor and disk level stand where they stand in every generation.
	std::memcpy(nodePart, record.data(), offsetof(NODEPLUGIN, registerArgument));
	nodePart->registerArgument = ReadAt<void*>(record, generation.nodePart.registerArgument);
	nodePart->icon = ReadAt<BaseBitmap*>(record, generation.nodePart.icon);
	nodePart->allocator = ReadAt<NodeDataAllocator>(record, generation.nodePart.allocator);
	std::memcpy(&nodePart->Init, record.data() + NodeMethodOffset(generation, 0), NODE_METHODS * 8);
	return true;
}

bool ObjectRecordOf(const std::vector<unsigned char>& record, const Generation& generation, OBJECTPLUGIN* object)
{
	if (record.size() < sizeof(OBJECTPLUGIN))
		return false;
	*object = OBJECTPLUGIN{};
	NodePartOf(record, generation, &object->node);
	// The icon again and the entries up to DetectHandle keep their place in every generation.
	constexpr size_t head = offsetof(OBJECTPLUGIN, objectIcon);
	std::memcpy(&object->objectIcon, record.data() + head, offsetof(OBJECTPLUGIN, DetectHandle) + 8 - head);
	std::memcpy(&object->GetVirtualObjects, record.data() + ObjectEntryOffset(generation, 0), OBJECT_ENTRIES * 8);
	return true;
}

std::unique_ptr<Instance> Instance::Create(const std::vector<unsigned char>& record, const Generation& generation,
										   GeListNode* node, std::string* error)
{
	NODEPLUGIN nodePart;
	if (!NodePartOf(record, generation, &nodePart))
	{
		*error = "the record holds " + std::to_string(record.size()) + " bytes, less than a node part";
		return nullptr;
	}
	if (nodePart.allocator == nullptr || nodePart.destructor == nullptr)
	{
		*error = "the record has no allocation or destructor callback";
		return nullptr;
	}
	trace::Log("host -> plug-in allocation callback");
	NodeData* data = nodePart.allocator();
	if (data == nullptr)
	{
		*error = "the allocation callback made no instance";
		return nullptr;
	}
	std::unique_ptr<Instance> instance(new Instance(nodePart, generation, data, node));
	// The node holds its data before Init, as the host's own libraries look it up from the node there.
	scene::Node* owner = scene::NodeOf(node);
	if (owner != nullptr)
		scene::SetNodeData(owner, data);
	if (!instance->Init(node))
	{
		// Free and the destructor still find the data through the node.
		instance.reset();
		if (owner != nullptr)
			scene::SetNodeData(owner, nullptr);
		*error = "Init answered false";
		return nullptr;
	}
	return instance;
}

Instance::~Instance()
{
	Free(_node);
	trace::Log("host -> plug-in destructor callback");
	_record.destructor(_data);
}

void Instance::ReportMissing(const char* method, std::size_t index) const
{
	const ostrid::Int offset = NodeMethodOffset(_generation, static_cast<ostrid::Int>(index));
	ReportTrap("NODEPLUGIN", static_cast<long long>(offset), std::string(method) + ": the record has no entry");
}

void Instance::Trace(const char* method) const
{
	trace::Log("host -> plug-in %s", method);
}

} // namespace standin::nodes

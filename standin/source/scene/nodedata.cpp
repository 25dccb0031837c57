#include "nodedata.h"

#include "dispatch.h"
#include "scene.h"
#include "trace.h"

#include <cstddef>
#include <cstring>

namespace standin::nodes
{

std::unique_ptr<Instance> Instance::Create(const std::vector<unsigned char>& record, GeListNode* node,
										   std::string* error)
{
	if (record.size() < sizeof(NODEPLUGIN))
	{
		*error = "the record holds " + std::to_string(record.size()) + " bytes, less than a node part";
		return nullptr;
	}
	NODEPLUGIN nodePart;
	std::memcpy(&nodePart, record.data(), sizeof(nodePart));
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
	std::unique_ptr<Instance> instance(new Instance(nodePart, data, node));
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

void Instance::ReportMissing(const char* method, std::size_t offset) const
{
	ReportTrap("NODEPLUGIN", static_cast<long long>(offset), std::string(method) + ": the record has no entry");
}

void Instance::Trace(const char* method) const
{
	trace::Log("host -> plug-in %s", method);
}

} // namespace standin::nodes

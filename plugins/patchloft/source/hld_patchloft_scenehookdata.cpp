#include "hld_patchloft_scenehookdata.h"

#include "hld_basecontainer.h"
#include "hld_listnode.h"
#include "ostrid/console.h"
#include "ostrid/interfaces.h"

#include <new>

namespace
{

const ostrid::SourceLocation ALLOCATION{"hld_patchloft_scenehookdata", 30, nullptr};

} // namespace

NodeData* hld_patchloft_SceneHook::Alloc()
{
	void* block = ostrid::hostif::System::AllocClear(static_cast<ostrid::Int>(sizeof(hld_patchloft_SceneHook)),
													 ALLOCATION);
	return block != nullptr ? new (block) hld_patchloft_SceneHook : nullptr;
}

ostrid::Bool hld_patchloft_SceneHook::Init(GeListNode*)
{
	return true;
}

void hld_patchloft_SceneHook::Free(GeListNode*) {}

ostrid::Bool hld_patchloft_SceneHook::CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode,
									 COPYFLAGS flags, AliasTrans* translator)
{
	const Bool copied = SceneHookData::CopyTo(destination, source, destinationNode, flags, translator);
	if (destinationNode != nullptr && destinationNode->GetType() == PLUGIN_ID)
	{
		// A copy (of a document, say) must not carry a second registry around.
		if (BaseContainer* data = static_cast<BaseList2D*>(destinationNode)->GetDataInstance())
			data->FlushAll();
	}
	else
	{
		ostrid::_ConsoleOutputHLD(ostrid::OUTPUT::WARNING | ostrid::OUTPUT::HEADER,
								  "Patchloft >> Destination node is not of the PatchloftSceneHook type.", 29,
								  "hld_patchloft_scenehookdata");
	}
	return copied;
}

// The scene hook whose registration container holds the Patchloft curve registry. The class itself only answers the
// host: the registry lives in the registration, one for the whole process, so copies of the hook keep nothing.
#pragma once

#include "hld_scenehookplugin.h"

class hld_patchloft_SceneHook : public SceneHookData
{
public:
	static constexpr ostrid::Int32 PLUGIN_ID = 1038330;

	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	void Free(GeListNode* node) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;

private:
	ostrid::Int _reserved = 0;
};

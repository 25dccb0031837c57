// Sievebrowser: a command, run by its id, that walks the host's content browser and lists the location of every
// user file preset and object preset outside the factory libraries in the active document's data, showing each in
// the status bar as it goes.
#pragma once

#include "hld_command.h"
#include "hld_contentbrowser.h"

class KELPFilterContentBrowserIterator : public CommandData
{
public:
	static constexpr ostrid::Int32 PLUGIN_ID = 1040598;

	ostrid::Bool Execute(BaseDocument* doc) override;
	ostrid::Int32 GetState(BaseDocument* doc) override;

	// Visits the node, its children and its following siblings, depth first; clears `node` at the end.
	static void WalkNodes(BrowserNodeRef& node);
};

// True when the location lies in one of the seven factory libraries (or when their list cannot be made). Consumes
// the location.
ostrid::Bool IsInFactoryLibrary(BrowserUrl location);
// Lists the location in the active document's preset list when its suffix is "hld" or empty; false when the
// document, its data or the list is missing. Consumes the location.
ostrid::Bool AddPresetPath(BrowserUrl location);
// Replaces the active document's preset list by an empty one.
void ResetPresetListContainer();

// Registers the command unless a command of its id is already there; false when the host refused it.
ostrid::Bool RegisterSievebrowserCommand();

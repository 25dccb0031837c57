// The calls of the command that the 19000 host table holds at places of its own: the active document, the status
// bar, the call that ends a walk, the plug-in lookup and the String search.
#pragma once

#include "hld_general.h"
#include "hldos_generations.h"
#include "ostrid/string.h"

namespace sievebrowser::host
{

namespace table = ::hld::api19000;

inline BaseDocument* GetActiveDocument()
{
	return table::GeneralFunctions::GetActiveDocument();
}

inline void ClearStatusBar()
{
	table::GeneralFunctions::ClearStatusBar();
}

inline void SetStatusBarText(const ostrid::String& text)
{
	table::GeneralFunctions::SetStatusBarText(&text);
}

// The general function after the status-bar text, which a walk calls once at its end.
inline void EndOfWalk(ostrid::Int first, ostrid::Int second, ostrid::Int third)
{
	table::GeneralFunctions::Entry29(first, second, third);
}

// Whether the host has a plug-in of the type registered under the id.
inline ostrid::Bool HasPlugin(ostrid::Int32 id, PLUGINTYPE type)
{
	return table::GeneralFunctions::FindPlugin(id, static_cast<ostrid::Int32>(type)) != nullptr;
}

// Whether `text` holds `pattern`, searched from the start.
inline ostrid::Bool Contains(const ostrid::String& text, const ostrid::String& pattern)
{
	ostrid::Int32 position = 0;
	return table::StringFunctions::FindFirst(&text, &pattern, &position, 0);
}

} // namespace sievebrowser::host

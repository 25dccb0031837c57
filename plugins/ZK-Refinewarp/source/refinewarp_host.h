// The calls of the deformer that only the 14000 host table has, at that table's places: the web page opener, the
// object's polygon selection, and a selection's copy and size.
#pragma once

#include "hldos_generations.h"
#include "ostrid/string.h"

namespace refinewarp::host
{

namespace table = ::hld::api14000;

// Hands the address to the host, which opens it in the user's web browser.
inline void OpenWebAddress(const ostrid::String& address)
{
	table::GeneralFunctions::OpenUrl(&address);
}

// The object's own polygon selection, which the host's commands in polygon-selection mode work on; null when the
// object keeps no polygons.
inline BaseSelect* GetPolygonSelection(BaseObject* op)
{
	return table::BaseObjectFunctions::GetPolygonSelection(op);
}

// Makes `destination` select what `source` selects; false when the host could not.
inline ostrid::Bool CopySelection(const BaseSelect* source, BaseSelect* destination)
{
	return table::BaseSelectFunctions::CopyTo(source, destination);
}

// The number of selected elements.
inline ostrid::Int32 SelectionCount(const BaseSelect* selection)
{
	return table::BaseSelectFunctions::GetCount(selection);
}

} // namespace refinewarp::host

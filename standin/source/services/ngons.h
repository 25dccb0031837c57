// The host's n-gon library (1015903): the n-gons of polygon objects, each an outline of point indices and the
// polygons it covers, kept with the object (objects::NgonsOf).
//
// A plug-in registers n-gons through a translation object: Alloc (8) makes one, Init (32) binds it to a polygon object
// and drops what it collected, AddNgon (272) collects an n-gon, Commit (104) makes the collected n-gons the object's
// (replacing those it had), Free (16) frees the translation. AddNgon refuses an outline of fewer than 3 points, a
// polygon list that is empty, and indices the object does not have. The readers take the object: GetNgonCount (80),
// GetOutlineLength (88), GetOutlinePoint (96, -1 out of range), GetPolygonCount (280) and GetPolygon (224, 0 out of
// range). Every other entry only records its call and answers neutrally. A handle that is no live translation is
// answered neutrally and reported as a trap.
#pragma once

#include "ostrid/apibase.h"

#include <vector>

namespace standin::ngons
{

// The offsets of the entries called that the host does not play, in order, since the last Reset.
const std::vector<ostrid::Int>& Calls();
void Reset();

} // namespace standin::ngons

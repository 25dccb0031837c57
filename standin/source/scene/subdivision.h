// The host's subdivision of selected polygons (modelling command 242 on a polygon selection).
//
// One round splits every selected polygon at its edge midpoints and its centre: a quad into four quads, a triangle
// (c equal to d) into three, each keeping the polygon's orientation. The first part takes the polygon's place and the
// others are appended; the new midpoints and centres are appended to the points, and an edge shared by two selected
// polygons gets one midpoint for both. Edges of polygons that are not selected are left whole. UVW coordinates, when
// the object has them, are interpolated the same way: a midpoint takes the mean of its edge's two corners, a centre
// the mean of the polygon's corners. After a round the selection is the parts of the polygons split, so the next
// round refines the same region again.
#pragma once

#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "scene.h"

#include <vector>

namespace standin::subdivision
{

using ostrid::Int32;

inline constexpr Int32 MCOMMAND_SUBDIVIDE = 242;
// The command's settings: the number of rounds, and two the stand-in keeps but does not apply (a Bool switch and an
// angle in radians that a host's smoothing would read).
inline constexpr Int32 MDATA_SUBDIVIDE_HYPER = 2098;
inline constexpr Int32 MDATA_SUBDIVIDE_ANGLE = 2099;
inline constexpr Int32 MDATA_SUBDIVIDE_SUB = 2101;

// A mesh refused when a round would take it beyond this many points or polygons.
inline constexpr Int32 MAX_ELEMENTS = 1 << 24;

struct Mesh
{
	std::vector<Vector64> points;
	std::vector<CPolygon> polygons;
	std::vector<UVWStruct> uvw; // empty, or one per polygon
};

// One round over the polygons marked in `selected` (one flag per polygon), which then marks the parts made. A polygon
// with a corner out of the points' range is left as it is. False, with the mesh unchanged, when the result would pass
// MAX_ELEMENTS.
bool SubdivideOnce(Mesh* mesh, std::vector<bool>* selected);

// `rounds` rounds of the object's polygons selected in its polygon selection, written back into the object with the
// selection moved to the parts made (fewer than one round does nothing). False, with the object as it was, for a node
// that is no polygon object, when the mesh could pass MAX_ELEMENTS (five points and three polygons a round for each
// selected polygon, counted before any work) or memory is short.
bool SubdividePolygonSelection(scene::Node* object, Int32 rounds);

} // namespace standin::subdivision

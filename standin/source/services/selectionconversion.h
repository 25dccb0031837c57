// The host's selection-conversion library (1019533): converters that turn a selection of one kind of element of an
// object into a selection of another kind, which the converter keeps until it converts again or is freed.
//
// The stand-in converts with mode CONVERT_POINTS_TO_POLYGONS only: a polygon of a polygon object is selected when all
// its corners are in the point selection (a triangle's three). Any other mode, a null or stray converter, selection
// or object, or an object without polygons answers false and leaves the converter's result as it was.
#pragma once

#include "hld_baseobject.h"

#include <vector>

namespace standin::selectionconversion
{

using ostrid::Int32;

inline constexpr Int32 CONVERT_POINTS_TO_POLYGONS = 5;

// The polygons all of whose corners `selected` answers true for, in increasing order.
template <typename Selected>
std::vector<Int32> PolygonsWithinPoints(const CPolygon* polygons, Int32 count, Selected selected)
{
	std::vector<Int32> within;
	for (Int32 p = 0; p < count; ++p)
	{
		const CPolygon& polygon = polygons[p];
		if (selected(polygon.a) && selected(polygon.b) && selected(polygon.c) && selected(polygon.d))
			within.push_back(p);
	}
	return within;
}

} // namespace standin::selectionconversion

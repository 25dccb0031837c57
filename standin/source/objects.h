// Objects and tags of the host's scene: placements through the hierarchy, tags with element arrays, point, polygon
// and spline objects, caches, dirty counters and the dependence lists of generators, polygon neighbourhoods.
//
// An object keeps its local matrix; its global matrix is its parents' global matrix applied after it. Its tags lie
// beside it in order. Each object counts its changes per kind (matrix, data, cache): host calls that change it count
// themselves, and an edit of its container counts as a data change when the host next looks. A pass of the
// evaluation ends with EndPass, after which nothing counts as changed until the next change.
#pragma once

#include "scene.h"

namespace standin::objects
{

using ostrid::Int32;

inline constexpr Int32 OBJECT_POLYGON = 5100;
inline constexpr Int32 OBJECT_SPLINE = 5101;
inline constexpr Int32 OBJECT_NULL = 5140;

// An object node of the type, with no tags; null when memory is short.
scene::Node* NewObject(Int32 type);
// The generator's cache; the object takes `cache` (null drops it) and counts a cache change.
void SetCache(scene::Node* object, scene::Node* cache);
scene::Node* CacheOf(const scene::Node* object);
// Everything in the object's hierarchy (children, caches) counts as unchanged from here on.
void EndPass(scene::Node* object);
// Whether a generator marked the object as used by it.
bool IsTouched(const scene::Node* object);

} // namespace standin::objects

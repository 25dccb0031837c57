/*
 * Builds and frees objects, tags and neighbourhoods through the host entries. The object builders
 * allocate a node, then attach tags or resize it, and free the node again and return null when a
 * later step fails. GetAndCheckHierarchyClone either returns the object's cache, carrying cache
 * marks across with WalkCacheBits, or clones its inputs afresh. The edge selection conversions
 * translate between per-polygon edge indices (four per polygon) and the unique edge ids in a
 * Neighbor's records, so a Neighbor must be built with Init before they find anything.
 */
#include "hld_baseobject.h"

#include "hld_baseselect.h"

#include <algorithm>
#include <limits>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::Int32;

namespace
{

// Carries the cache mark of each node's related object over to the node, through the whole hierarchy.
void WalkCacheBits(BaseObject* level)
{
	for (BaseObject* node = level; node != nullptr; node = node->GetNext())
	{
		if (BaseObject* related = hld::BaseObjectFunctions::GetRelatedObject(node, 0))
			node->ChangeNBit(NBIT_CACHE_MARK,
							 related->GetNBit(NBIT_CACHE_MARK) ? NBITCONTROL_SET : NBITCONTROL_CLEAR);
		WalkCacheBits(node->GetDown());
	}
}

// A neighbourhood that was never built has no records; the host would be handed a null handle.
const PolyInfo* RecordOf(const Neighbor* neighbor, Int32 polygon)
{
	if (neighbor == nullptr || neighbor->IsEmpty())
		return nullptr;
	return neighbor->GetPolyInfo(polygon);
}

BaseSelect* EdgeSelectionOf(BaseObject* object, Int32 mode)
{
	// Modes 0, 1 and 2 pick one of three host selections; any other mode gives null, which both
	// edge conversions treat as failure.
	switch (mode)
	{
		case 0:
			return hld::BaseObjectFunctions::GetSelection104(object);
		case 1:
			return hld::BaseObjectFunctions::GetSelection105(object);
		case 2:
			return hld::BaseObjectFunctions::GetSelection112(object);
		default:
			return nullptr;
	}
}

bool IsTriangleEdge2(const CPolygon& polygon, Int edge)
{
	// A polygon whose c equals d is a triangle, and neither edge conversion counts its edge 2.
	return edge == 2 && polygon.c == polygon.d;
}

} // namespace

void BaseObject::Free(BaseObject*& object)
{
	hld::FreeNode(object);
}

void PolygonObject::Free(PolygonObject*& object)
{
	hld::FreeNode(object);
}

void SplineObject::Free(SplineObject*& object)
{
	hld::FreeNode(object);
}

BaseObject* BaseObject::AllocType5137(Int32 points, Int32 second)
{
	// Both tags must be allocated; if either is missing, the object is freed and null returned.
	// MSG_5 is sent only once both tags are inserted.
	BaseObject* object = Alloc(O5137);
	if (object == nullptr)
		return nullptr;
	VariableTag* pointTag = VariableTag::Alloc(Tpoint, points);
	if (pointTag != nullptr)
	{
		object->InsertTag(pointTag);
		if (VariableTag* secondTag = VariableTag::Alloc(T5672, second))
		{
			object->InsertTag(secondTag);
			object->Message(MSG_5);
			return object;
		}
	}
	Free(object);
	return nullptr;
}

Int32 BaseObject::RoundToRange(Float a, Float x, Int32 lo, Int32 hi)
{
	// Limited before the conversion: a value past the Int32 range, or not a number, has no defined conversion.
	const Float value = a * x + 0.001;
	// NaN fails every comparison and returns lo here. Other values are clamped to lo..hi and
	// truncated toward zero: a = 2.5 and x = 3 give 7.501, which returns 7 for the range 0..10;
	// the added 0.001 lifts a product such as 6.9999999 to 7.
	if (!(value >= static_cast<Float>(lo)))
		return lo;
	if (value >= static_cast<Float>(hi))
		return hi;
	return static_cast<Int32>(value);
}

Bool BaseObject::AllocRecord93(void** record)
{
	*record = nullptr;
	// The record is cleared first, so a host that allocates nothing leaves null and the result is
	// false.
	hld::BaseObjectFunctions::AliasAlloc(record);
	return *record != nullptr;
}

Int BaseObject::DocumentQuery180(Int value)
{
	return hld::BaseObjectFunctions::DocumentQuery180(GetDocument(), this, value);
}

Int BaseObject::DocumentQuery183(QueryRecord16 first, QueryRecord16 second)
{
	return hld::BaseObjectFunctions::DocumentQuery183(GetDocument(), this, &first, &second);
}

Int BaseObject::DocumentQuery184(QueryRecord16 first, QueryRecord16 second)
{
	return hld::BaseObjectFunctions::DocumentQuery184(GetDocument(), this, &first, &second);
}

Bool BaseObject::Entry193(Int value, const BaseList2D* named)
{
	const ostrid::String name = named != nullptr ? named->GetName() : ostrid::String();
	return hld::BaseObjectFunctions::Entry193(value, &name, this);
}

BaseTag* BaseObject::MakeTag(Int32 type, BaseTag* predecessor)
{
	BaseTag* tag = BaseTag::Alloc(type);
	if (tag != nullptr)
		InsertTag(tag, predecessor);
	return tag;
}

VariableTag* BaseObject::MakeVariableTag(Int32 type, Int32 count, BaseTag* predecessor)
{
	VariableTag* tag = VariableTag::Alloc(type, count);
	if (tag != nullptr)
		InsertTag(tag, predecessor);
	return tag;
}

Bool BaseObject::SetPhong(Bool create, Bool angleLimit, Float angle)
{
	// The new tag keeps the use-edges setting of the tag it replaces, true when there was none.
	Bool useEdges = true;
	if (BaseTag* old = GetTag(Tphong, 0))
	{
		const BaseContainer* data = old->GetDataInstance();
		// An old tag without data stops the call before anything is removed.
		if (data == nullptr)
			return false;
		useEdges = data->GetBool(PHONGTAG_PHONG_USEEDGES, true);
	}
	KillTag(Tphong, 0);
	if (!create)
		return true;
	BaseTag* tag = BaseTag::Alloc(Tphong);
	if (tag == nullptr)
		return false;
	InsertTag(tag, nullptr);
	BaseContainer settings;
	settings.SetBool(PHONGTAG_PHONG_ANGLELIMIT, angleLimit);
	settings.SetFloat(PHONGTAG_PHONG_ANGLE, angle);
	settings.SetBool(PHONGTAG_PHONG_USEEDGES, useEdges);
	tag->SetData(settings, true);
	return true;
}

BaseObject* BaseObject::GetAndCheckHierarchyClone(HierarchyHelp* hh, BaseObject* op, HIERARCHYCLONEFLAGS flags,
												  Bool* dirty, AliasTrans* translator, Bool allChildren)
{
	// The fast path runs only when nothing is marked dirty, CheckCache reports false and the data
	// is clean. The inputs are cloned with the dirty flag passed, which rebuilds the dependence
	// list, and the cache is reused only when the flag stays clear and the list matches.
	if (!*dirty && !CheckCache(hh) && !IsDirty(DIRTYFLAGS_DATA))
	{
		*dirty = false;
		NewDependenceList();
		if (allChildren)
		{
			for (BaseObject* input = op; input != nullptr; input = input->GetNext())
				GetHierarchyClone(hh, input, flags, dirty, translator);
		}
		else
		{
			GetHierarchyClone(hh, op, flags, dirty, translator);
		}
		if (!*dirty && CompareDependenceList())
		{
			*dirty = false;
			TouchDependenceList();
			BaseObject* cache = GetCache(hh);
			if (cache != nullptr)
				WalkCacheBits(cache);
			return cache;
		}
	}

	*dirty = true;
	// In the slow path the dependence list is started again and the inputs are cloned without a
	// dirty flag.
	NewDependenceList();
	if (!allChildren)
		return GetHierarchyClone(hh, op, flags, nullptr, translator);
	// With allChildren, every sibling from op on is cloned in order under a new null object named
	// after op; an input that yields no clone is skipped.
	BaseObject* group = Alloc(Onull);
	if (group == nullptr)
		return nullptr;
	if (op != nullptr)
	{
		const ostrid::String name = op->GetName();
		group->SetName(name);
	}
	for (BaseObject* input = op; input != nullptr; input = input->GetNext())
		if (BaseObject* clone = GetHierarchyClone(hh, input, flags, nullptr, translator))
			clone->InsertUnderLast(group);
	return group;
}

PolygonObject* PolygonObject::Alloc(Int32 points, Int32 polygons)
{
	auto* object = static_cast<PolygonObject*>(BaseObject::Alloc(Opolygon));
	if (object == nullptr)
		return nullptr;
	if (!object->ResizeObject(points, polygons))
	{
		Free(object);
		return nullptr;
	}
	return object;
}

SPLINETYPE SplineObject::GetInterpolationType() const
{
	const Int32 type = GetDataInstance()->GetInt32(SPLINEOBJECT_TYPE, SPLINETYPE_LINEAR);
	// The stored type holds when the point tag counts more than 2 entries or the type is Bezier;
	// otherwise it is linear, so two points with a non-Bezier type come back as linear.
	if (GetTagDataCount(Tpoint) > 2 || type == SPLINETYPE_BEZIER)
		return static_cast<SPLINETYPE>(type);
	return SPLINETYPE_LINEAR;
}

Bool SplineObject::IsClosed() const
{
	return GetDataInstance()->GetBool(SPLINEOBJECT_CLOSED, false);
}

Neighbor::~Neighbor()
{
	hld::NeighborFunctions::Free(_data);
}

Bool Neighbor::Init(Int32 points, const CPolygon* polygons, Int32 polygonCount, BaseSelect* selection)
{
	hld::NeighborFunctions::Free(_data);
	_data = nullptr;
	// Null polygons leave an empty neighbourhood and count as success; RecordOf then finds no
	// records.
	if (polygons == nullptr)
		return true;
	_data = hld::NeighborFunctions::Build(points, polygons, polygonCount, selection);
	return _data != nullptr;
}

Int32 Neighbor::GetNeighbor(Int32 a, Int32 b, Int32 polygon) const
{
	// Both start at -1, so a side the host does not fill reads as no polygon. For an edge shared
	// by polygons 3 and 7, polygon 3 gives 7 and any polygon off the edge gives -1.
	Int32 first = -1;
	Int32 second = -1;
	GetEdgePolys(a, b, &first, &second);
	if (polygon == first)
		return second;
	if (polygon == second)
		return first;
	return -1;
}

BaseSelect* PolygonObject::ToUniqueEdgeSelection(const Neighbor* neighbor, const BaseSelect* edges) const
{
	// The new selection belongs to the caller; it comes back empty when the object has no
	// polygons.
	if (edges == nullptr)
		return nullptr;
	BaseSelect* unique = BaseSelect::Alloc();
	if (unique == nullptr)
		return nullptr;
	const CPolygon* polygons = GetPolygonR();
	const Int32 polygonCount = GetPolygonCount();
	if (polygons == nullptr || polygonCount <= 0)
		return unique;
	// Counted wide: four edges a polygon pass the Int32 range for the largest meshes.
	const Int edgeCount = Int{4} * polygonCount;
	const auto largest = static_cast<Int32>(std::min<Int>(edgeCount, std::numeric_limits<Int32>::max()));
	const Int32 segments = edges->GetSegments();
	for (Int32 segment = 0; segment < segments; ++segment)
	{
		Int32 first = 0;
		Int32 last = -1;
		if (!edges->GetRange(segment, largest, &first, &last))
			continue;
		// The host limits a segment to the edge count itself, one past the last polygon edge.
		const Int end = std::min<Int>(last, edgeCount - 1);
		// A negative start is raised to 0. Index 13 decodes to polygon 3, edge 1, whose unique id
		// is the record's value at 4 + 1.
		for (Int index = std::max<Int32>(first, 0); index <= end; ++index)
		{
			const auto polygon = static_cast<Int32>(index / 4);
			const Int edge = index % 4;
			if (IsTriangleEdge2(polygons[polygon], edge))
				continue;
			const PolyInfo* record = RecordOf(neighbor, polygon);
			if (record == nullptr)
				continue;
			const Int32 global = record->values[4 + edge];
			if (global >= 0)
				unique->Select(global);
		}
	}
	return unique;
}

BaseSelect* PolygonObject::GetUniqueEdgeSelection(const Neighbor* neighbor, Int32 mode)
{
	const BaseSelect* edges = EdgeSelectionOf(this, mode);
	if (edges == nullptr)
		return nullptr;
	return ToUniqueEdgeSelection(neighbor, edges);
}

Bool PolygonObject::FromUniqueEdgeSelection(const Neighbor* neighbor, const BaseSelect* unique, Int32 mode)
{
	// Without a selection to read, the object's selection is kept rather than emptied.
	if (unique == nullptr)
		return false;
	const CPolygon* polygons = GetPolygonR();
	if (polygons == nullptr)
		return false;
	BaseSelect* target = EdgeSelectionOf(this, mode);
	if (target == nullptr)
		return false;
	// The target is emptied first, then rebuilt from the unique ids.
	target->DeselectAll();
	for (Int32 polygon = 0; polygon < GetPolygonCount(); ++polygon)
	{
		const PolyInfo* record = RecordOf(neighbor, polygon);
		if (record == nullptr)
			continue;
		for (Int edge = 0; edge < 4; ++edge)
		{
			const Int index = Int{4} * polygon + edge;
			// Indices past the Int32 range cannot be selected, so the walk ends there and still
			// reports success.
			if (index > std::numeric_limits<Int32>::max())
				return true;
			if (IsTriangleEdge2(polygons[polygon], edge))
				continue;
			const Int32 global = record->values[4 + edge];
			if (global >= 0 && unique->IsSelected(global))
				target->Select(static_cast<Int32>(index));
		}
	}
	return true;
}

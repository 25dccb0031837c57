#include "hld_basetag.h"

#include "hld_baseobject.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float32;
using ostrid::Int32;

namespace
{

// A polygon's corner of the point: d is tested first, then c, b and a; a point of none is taken as corner d.
int CornerOf(const CPolygon& polygon, Int32 point)
{
	if (polygon.d == point)
		return 3;
	if (polygon.c == point)
		return 2;
	if (polygon.b == point)
		return 1;
	if (polygon.a == point)
		return 0;
	return 3;
}

// With a neighbourhood and polygons the point's value lies in the corners of the polygons around it, which this
// gives (none without a tag); false when the value is to be taken from a point array instead. A neighbourhood that
// was never built has no polygons around any point: asking the host would hand it a null handle.
bool PolygonsAround(const void* tag, const Neighbor* neighbor, const CPolygon* polygons, Int32 point,
					Int32** around, Int32* count)
{
	if (neighbor == nullptr || polygons == nullptr)
		return false;
	*around = nullptr;
	*count = 0;
	if (tag != nullptr && !neighbor->IsEmpty())
		neighbor->GetPointPolys(point, around, count);
	return true;
}

struct Corners
{
	CornerValue at[4];
};

Corners ReadCorners(const void* tag, Int32 polygon)
{
	Corners corners;
	hld::BaseTagFunctions::GetCorners(static_cast<const BaseTag*>(tag), polygon, &corners.at[0], &corners.at[1],
									  &corners.at[2], &corners.at[3]);
	return corners;
}

CornerValue PointValue(const void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point)
{
	Int32* around = nullptr;
	Int32 count = 0;
	if (PolygonsAround(data, neighbor, polygons, point, &around, &count))
	{
		CornerValue sum;
		for (Int32 i = 0; i < count; ++i)
		{
			const Int32 polygon = around[i];
			const CornerValue& corner = ReadCorners(data, polygon).at[CornerOf(polygons[polygon], point)];
			sum = {sum.x + corner.x, sum.y + corner.y, sum.z + corner.z, sum.w + corner.w};
		}
		if (count == 0)
			return sum;
		const Float32 scale = 1.0f / static_cast<Float32>(count);
		return {sum.x * scale, sum.y * scale, sum.z * scale, sum.w * scale};
	}
	if (data != nullptr)
		return static_cast<const CornerValue*>(data)[point];
	return {};
}

// Replaces the point's value, or the part of it that `change` writes.
template <typename Change>
void ChangePointValue(void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point, Change change)
{
	Int32* around = nullptr;
	Int32 count = 0;
	if (PolygonsAround(data, neighbor, polygons, point, &around, &count))
	{
		for (Int32 i = 0; i < count; ++i)
		{
			const Int32 polygon = around[i];
			Corners corners = ReadCorners(data, polygon);
			change(corners.at[CornerOf(polygons[polygon], point)]);
			hld::BaseTagFunctions::SetCorners(static_cast<BaseTag*>(data), polygon, &corners.at[0], &corners.at[1],
											  &corners.at[2], &corners.at[3]);
		}
	}
	else if (data != nullptr)
		change(static_cast<CornerValue*>(data)[point]);
}

} // namespace

CornerValue VariableTag::GetPointValue4(const void* data, const Neighbor* neighbor, const CPolygon* polygons,
										Int32 point)
{
	return PointValue(data, neighbor, polygons, point);
}

Vector64 VariableTag::GetPointValue3(const void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point)
{
	const CornerValue value = PointValue(data, neighbor, polygons, point);
	return {value.x, value.y, value.z};
}

Float32 VariableTag::GetPointValueW(const void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point)
{
	return PointValue(data, neighbor, polygons, point).w;
}

void VariableTag::SetPointValue4(void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point,
								 const CornerValue& value)
{
	ChangePointValue(data, neighbor, polygons, point, [&](CornerValue& stored) { stored = value; });
}

void VariableTag::SetPointValue3(void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point,
								 const Vector64& value)
{
	ChangePointValue(data, neighbor, polygons, point, [&](CornerValue& stored) {
		stored.x = static_cast<Float32>(value.x);
		stored.y = static_cast<Float32>(value.y);
		stored.z = static_cast<Float32>(value.z);
	});
}

void VariableTag::SetPointValueW(void* data, const Neighbor* neighbor, const CPolygon* polygons, Int32 point,
								 Float32 value)
{
	ChangePointValue(data, neighbor, polygons, point, [&](CornerValue& stored) { stored.w = value; });
}

void* TagMessageQuery23(HLDAtom* node)
{
	MessagePointerRecord query;
	return node->Message(MSG_23, &query) ? query.pointer : nullptr;
}

Bool TagMessageSet23(HLDAtom* node, void* pointer)
{
	if (pointer == nullptr)
		return false;
	MessagePointerRecord handed{0, pointer};
	return node->Message(MSG_23, &handed);
}

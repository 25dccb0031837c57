#include "hld_patchloft_helpers.h"

#include "hld_basedocument.h"
#include "hld_basetag.h"
#include "hld_thread.h"
#include "ostrid/errors.h"
#include "ostrid/module.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace patchloft
{

namespace
{

constexpr const ostrid::Char* HELPERS = "hld_patchloft_helpers";

// How often the fill asks whether the host wants it to stop: one call per this many points keeps the cost small.
constexpr Int32 BREAK_TEST_COLUMNS = 64;

bool BreakRequested(HierarchyHelp* hh)
{
	if (hh == nullptr)
		return false;
	BaseThread* thread = hh->GetThread();
	return thread != nullptr && thread->TestBreak();
}

bool Near(const Vector64& a, const Vector64& b, ostrid::Float distance)
{
	return (a - b).GetLength() <= distance;
}

// The record of four corners as the host reads it, in pairs of doubles: each pair written with one store, so that the
// host's copy takes it straight from that store rather than waiting for two narrower ones to reach the cache.
UVWStruct InPairs(const Vector64& a, const Vector64& b, const Vector64& c, const Vector64& d)
{
#if defined(__SSE2__) || defined(_M_X64)
	UVWStruct record;
	Float64* to = &record.a.x;
	_mm_storeu_pd(to, _mm_set_pd(a.y, a.x));
	_mm_storeu_pd(to + 2, _mm_set_pd(b.x, a.z));
	_mm_storeu_pd(to + 4, _mm_set_pd(b.z, b.y));
	_mm_storeu_pd(to + 6, _mm_set_pd(c.y, c.x));
	_mm_storeu_pd(to + 8, _mm_set_pd(d.x, c.z));
	_mm_storeu_pd(to + 10, _mm_set_pd(d.z, d.y));
	return record;
#else
	return {a, b, c, d};
#endif
}

// The polygons of row i's cells from column `first` to before `end`, and with a UVW array their UV records. Every cell
// has the shape of the one cell of the smallest grid: its polygons name the same rows and columns of the cell, and
// their corners pick the same places. Worked out there at compile time, the shape leaves the stores per cell.
template <PolygonLayout LAYOUT, bool FLIP>
void FillCells(GridSize size, Int32 i, Int32 first, Int32 end, const std::array<Float64, 2>& rowPlaces,
	const Float64* columnPlaces, CPolygon* polygons, void* uvw)
{
	static constexpr GridSize SMALLEST{2, 2};
	static constexpr CellPolygons SHAPE = PolygonsOfCell(SMALLEST, 0, 0, FLIP, LAYOUT);
	static constexpr std::array<std::array<CornerPick, 4>, 2> PICKS = {
		CornerPicks(SMALLEST, SHAPE.polygons[0]), CornerPicks(SMALLEST, SHAPE.polygons[1])};
	// A point of the smallest grid's cell, at the same row and column of the cell whose first point is `a`.
	const auto moved = [&](Int32 a, Int32 point) {
		return a + (point / SMALLEST.columns) * size.columns + point % SMALLEST.columns;
	};
	for (Int32 j = first; j < end; ++j)
	{
		const Int32 a = j + i * size.columns;
		const Int32 cell = SHAPE.count * (j + i * (size.columns - 1));
		const CellPlaces places{rowPlaces, {columnPlaces[j], columnPlaces[j + 1]}};
		for (std::size_t k = 0; k < static_cast<std::size_t>(SHAPE.count); ++k)
		{
			const Polygon& shape = SHAPE.polygons[k];
			const auto index = cell + static_cast<Int32>(k);
			polygons[index] = CPolygon{moved(a, shape.a), moved(a, shape.b), moved(a, shape.c), moved(a, shape.d)};
			if (uvw != nullptr)
			{
				UVWTag::Set(uvw, index, InPairs(CornerUV(PICKS[k][0], places), CornerUV(PICKS[k][1], places),
					CornerUV(PICKS[k][2], places), CornerUV(PICKS[k][3], places)));
			}
		}
	}
}

using CellFill = void (*)(GridSize, Int32, Int32, Int32, const std::array<Float64, 2>&, const Float64*, CPolygon*,
	void*);

CellFill CellFillOf(PolygonLayout layout, bool flip)
{
	if (layout == PolygonLayout::quads)
		return flip ? FillCells<PolygonLayout::quads, true> : FillCells<PolygonLayout::quads, false>;
	return flip ? FillCells<PolygonLayout::triangles, true> : FillCells<PolygonLayout::triangles, false>;
}

} // namespace

void SampleCurve(const CurveSampling& curve, Int32 count, Vector64* out)
{
	for (Int32 k = 0; k < count; ++k)
	{
		const Float64 place = CurveParameter(Fraction(k, count - 1), curve.reversed);
		const Float64 parameter = curve.length != nullptr ? curve.length->UniformToNatural(place) : place;
		out[k] = curve.matrix * curve.spline->GetSplinePoint(parameter, 0);
	}
}

ostrid::Result<void> BoundarySamples::Sample(GridSize size, const std::array<CurveSampling, 4>& curves)
{
	_size = size;
	for (std::size_t k = 0; k < 4; ++k)
	{
		// Curves 1 and 3 run along the rows, 2 and 4 along the columns.
		const Int32 count = k % 2 == 0 ? size.rows : size.columns;
		ostrid::BaseArray<Vector64>& samples = _samples[k];
		if (!samples.Resize(count, ostrid::COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE))
			return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__)};
		SampleCurve(curves[k], count, samples.GetFirst());
	}
	return {};
}

PatchBoundary BoundarySamples::Boundary() const
{
	return {_size, _samples[0].GetFirst(), _samples[1].GetFirst(), _samples[2].GetFirst(), _samples[3].GetFirst()};
}

ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const PatchBoundary& boundary, HierarchyHelp* hh,
	bool flip)
{
	const GridSize size = boundary.size;
	Vector64* points = object->GetPointW();
	if (points == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, HELPERS, __LINE__)};
	CPolygon* polygons = object->GetPolygonW();
	if (polygons == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, HELPERS, __LINE__)};
	const Int32 polygonCount = object->GetPolygonCount();
	const std::optional<PolygonLayout> layout = LayoutForPolygonCount(size, polygonCount);
	if (!layout)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT, HELPERS, __LINE__)};

	void* uvw = nullptr;
	if (auto* tag = static_cast<UVWTag*>(object->GetTag(Tuvw)))
	{
		uvw = tag->GetDataAddressW();
	}
	else
	{
		UVWTag* created = UVWTag::Alloc(polygonCount);
		if (created == nullptr)
			return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__)};
		object->InsertTag(created);
		uvw = created->GetDataAddressW();
	}

	// The places of the columns, divided once here rather than once per corner.
	ostrid::BaseArray<Float64> columnPlaces;
	if (!columnPlaces.Resize(size.columns, ostrid::COLLECTION_RESIZE_FLAGS::FIT_TO_SIZE))
		return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__)};
	for (Int32 j = 0; j < size.columns; ++j)
		columnPlaces[j] = Fraction(j, size.columns - 1);

	const CellFill fillCells = CellFillOf(*layout, flip);
	for (Int32 i = 0; i < size.rows; ++i)
	{
		Vector64* row = points + static_cast<ostrid::Int>(i) * size.columns;
		const bool lastRow = i == size.rows - 1;
		const std::array<Float64, 2> rowPlaces = {Fraction(i, size.rows - 1),
			lastRow ? 0.0 : Fraction(i + 1, size.rows - 1)};
		for (Int32 first = 0; first < size.columns; first += BREAK_TEST_COLUMNS)
		{
			if (BreakRequested(hh))
				return {};
			const Int32 end = std::min(first + BREAK_TEST_COLUMNS, size.columns);
			PatchPoints(boundary, columnPlaces.GetFirst(), i, first, end - first, row + first);
			if (!lastRow)
				fillCells(size, i, first, std::min(end, size.columns - 1), rowPlaces, columnPlaces.GetFirst(), polygons,
					uvw);
		}
	}
	return {};
}

ostrid::Result<SplineObject*> CleanUpCurve(const SplineObject* spline, bool tangentTest, ostrid::Float distance)
{
	if (spline == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT, HELPERS, __LINE__), nullptr};
	const Vector64* points = spline->GetPointR();
	const Int32 count = spline->GetPointCount();
	if (points == nullptr || count < 1)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::NULLPTR, HELPERS, __LINE__), nullptr};
	const Tangent* tangents = spline->GetTangentR();

	ostrid::BaseArray<Int32> kept;
	if (kept.Append(0) == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__), nullptr};
	for (Int32 i = 1; i < count; ++i)
	{
		const Int32 last = kept[kept.GetCount() - 1];
		bool drop = Near(points[i], points[last], distance);
		if (drop && tangentTest && tangents != nullptr)
			drop = Near(tangents[i].vl, tangents[last].vl, distance) && Near(tangents[i].vr, tangents[last].vr, distance);
		if (!drop && kept.Append(i) == nullptr)
			return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__), nullptr};
	}

	const auto keptCount = static_cast<Int32>(kept.GetCount());
	SplineObject* cleaned = SplineObject::Alloc(keptCount, spline->GetInterpolationType());
	if (cleaned == nullptr)
		return {ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, HELPERS, __LINE__), nullptr};
	Vector64* cleanedPoints = cleaned->GetPointW();
	Tangent* cleanedTangents = cleaned->GetTangentW();
	for (Int32 k = 0; k < keptCount; ++k)
	{
		const Int32 source = kept[k];
		cleanedPoints[k] = points[source];
		if (cleanedTangents != nullptr)
			cleanedTangents[k] = tangents != nullptr ? tangents[source] : Tangent{};
	}
	cleaned->SetMg(spline->GetMg());
	return {nullptr, cleaned};
}

void CopyPhongTag(BaseObject* generator, BaseObject* object)
{
	BaseTag* phong = generator->GetTag(Tphong);
	if (phong == nullptr)
		return;
	object->KillTag(Tphong);
	if (auto* copy = static_cast<BaseTag*>(phong->GetClone(COPYFLAGS_NONE, nullptr)))
		object->InsertTag(copy);
}

} // namespace patchloft

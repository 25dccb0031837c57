#include "hld_patchloft_helpers.h"

#include "hld_basedocument.h"
#include "hld_basetag.h"
#include "hld_thread.h"
#include "ostrid/module.h"

#include <array>
#include <new>
#include <vector>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace patchloft
{

namespace
{

constexpr const ostrid::Char* HELPERS = "hld_patchloft_helpers";

// How often the fill asks whether the host wants it to stop: one call per this many points keeps the cost small.
constexpr std::int32_t BREAK_TEST_COLUMNS = 64;

bool BreakRequested(HierarchyHelp* hh)
{
	if (hh == nullptr)
		return false;
	BaseThread* thread = hh->GetThread();
	return thread != nullptr && thread->TestBreak();
}

bool Near(const Vector64& a, const Vector64& b, ostrid::Float distance)
{
	return Distance(ToPatch(a), ToPatch(b)) <= distance;
}

} // namespace

ostrid::ErrorWord MakeError(const ostrid::Char* file, ostrid::Int64 line, ostrid::ERROR_TYPE kind)
{
	return ostrid::SetCurrentErrorOfType(ostrid::SourceLocation{file, line, nullptr}, kind);
}

ostrid::ErrorWord MakeUnexpectedError(const ostrid::Char* file, ostrid::Int64 line)
{
	return ostrid::SetCurrentError(ostrid::CreateUnexpectedError(ostrid::SourceLocation{file, line, nullptr}));
}

Sampler SplineSampler(const SplineObject* spline, const Matrix64& matrix, SplineLengthData* length)
{
	return [spline, matrix, length](double t) {
		const ostrid::Float parameter = length != nullptr ? length->UniformToNatural(t) : t;
		return ToPatch(matrix * spline->GetSplinePoint(parameter, 0));
	};
}

namespace
{

// The fill behind both entry points. rowOf(i, scratch) answers the points of row i, either where they already lie
// or computed into scratch, which holds a row.
template <typename RowOf>
ostrid::Result<void> Fill(PolygonObject* object, GridSize size, const RowOf& rowOf, HierarchyHelp* hh, bool flip)
{
	Vector64* points = object->GetPointW();
	if (points == nullptr)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::NULLPTR)};
	CPolygon* polygons = object->GetPolygonW();
	if (polygons == nullptr)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::NULLPTR)};
	const std::int32_t polygonCount = object->GetPolygonCount();
	const std::optional<PolygonLayout> layout = LayoutForPolygonCount(size, polygonCount);
	if (!layout)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT)};

	void* uvw = nullptr;
	if (auto* tag = static_cast<VariableTag*>(object->GetTag(Tuvw)))
	{
		uvw = tag->GetDataAddressW();
	}
	else
	{
		UVWTag* created = UVWTag::Alloc(polygonCount);
		if (created == nullptr)
			return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::OUT_OF_MEMORY)};
		object->InsertTag(created);
		uvw = created->GetDataAddressW();
	}
	// The tag's elements are the host's UVW records, one per polygon.
	auto* records = static_cast<UVWStruct*>(uvw);

	// The UV of point (i, j) is (i / (rows - 1), j / (columns - 1), 0): the fractions of every row and column,
	// divided once here rather than once per corner.
	std::vector<Vector> scratch;
	std::vector<ostrid::Float> columnFractions;
	try
	{
		scratch.resize(static_cast<std::size_t>(size.columns));
		columnFractions.resize(static_cast<std::size_t>(size.columns));
	}
	catch (const std::bad_alloc&)
	{
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::OUT_OF_MEMORY)};
	}
	for (std::int32_t j = 0; j < size.columns; ++j)
		columnFractions[static_cast<std::size_t>(j)] = PointUV(size, j).y;

	for (std::int32_t i = 0; i < size.rows; ++i)
	{
		const Vector* row = rowOf(i, scratch.data());
		Vector64* rowOfPoints = points + static_cast<std::size_t>(i) * static_cast<std::size_t>(size.columns);
		const std::int32_t firstOfRow = i * size.columns;
		// The UVs of rows i and i + 1, the only rows a cell of row i touches.
		const std::array<ostrid::Float, 2> rowFractions = {
			PointUV(size, firstOfRow).x,
			i + 1 < size.rows ? PointUV(size, firstOfRow + size.columns).x : 0.0,
		};
		// A corner's UV from its point, which lies in row i or i + 1 and column j or j + 1 of the cell.
		const auto cornerUV = [&](std::int32_t point, std::int32_t j) {
			const std::int32_t offset = point - (firstOfRow + j);
			const std::int32_t down = offset >= size.columns ? 1 : 0;
			const std::int32_t across = offset - down * size.columns;
			return Vector64{rowFractions[static_cast<std::size_t>(down)],
							columnFractions[static_cast<std::size_t>(j + across)], 0.0};
		};
		for (std::int32_t j = 0; j < size.columns; ++j)
		{
			if (j % BREAK_TEST_COLUMNS == 0 && BreakRequested(hh))
				return {};
			rowOfPoints[j] = ToHost(row[j]);
			if (i == size.rows - 1 || j == size.columns - 1)
				continue;
			const CellPolygons cell = PolygonsOfCell(size, i, j, flip, *layout);
			for (std::int32_t k = 0; k < cell.count; ++k)
			{
				const Polygon& polygon = cell.polygons[static_cast<std::size_t>(k)];
				polygons[cell.first + k] = CPolygon{polygon.a, polygon.b, polygon.c, polygon.d};
				if (records != nullptr)
				{
					// A triangle's repeated fourth corner gets zero.
					records[cell.first + k] = UVWStruct{cornerUV(polygon.a, j), cornerUV(polygon.b, j),
														cornerUV(polygon.c, j),
														polygon.c == polygon.d ? Vector64{} : cornerUV(polygon.d, j)};
				}
			}
		}
	}
	return {};
}

} // namespace

ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const Grid& grid, HierarchyHelp* hh, bool flip)
{
	return Fill(object, grid.Size(), [&grid](std::int32_t i, Vector*) { return &grid.At(i, 0); }, hh, flip);
}

ostrid::Result<void> FillPolygonObjectData(PolygonObject* object, const PatchRows& rows, HierarchyHelp* hh, bool flip)
{
	return Fill(
		object, rows.Size(),
		[&rows](std::int32_t i, Vector* scratch) {
			rows.Row(i, scratch);
			return static_cast<const Vector*>(scratch);
		},
		hh, flip);
}

ostrid::Result<SplineObject*> CleanUpCurve(const SplineObject* spline, bool tangentTest, ostrid::Float distance)
{
	if (spline == nullptr)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT), nullptr};
	const Vector64* points = spline->GetPointR();
	const std::int32_t count = spline->GetPointCount();
	if (points == nullptr || count < 1)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::NULLPTR), nullptr};
	const Tangent* tangents = spline->GetTangentR();

	std::vector<std::int32_t> kept;
	try
	{
		kept.push_back(0);
		for (std::int32_t i = 1; i < count; ++i)
		{
			const std::int32_t last = kept.back();
			bool drop = Near(points[i], points[last], distance);
			if (drop && tangentTest && tangents != nullptr)
				drop = Near(tangents[i].vl, tangents[last].vl, distance) &&
					   Near(tangents[i].vr, tangents[last].vr, distance);
			if (!drop)
				kept.push_back(i);
		}
	}
	catch (const std::bad_alloc&)
	{
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::OUT_OF_MEMORY), nullptr};
	}

	const auto keptCount = static_cast<std::int32_t>(kept.size());
	SplineObject* cleaned = SplineObject::Alloc(keptCount, spline->GetInterpolationType());
	if (cleaned == nullptr)
		return {MakeError(HELPERS, __LINE__, ostrid::ERROR_TYPE::OUT_OF_MEMORY), nullptr};
	Vector64* cleanedPoints = cleaned->GetPointW();
	Tangent* cleanedTangents = cleaned->GetTangentW();
	for (std::int32_t k = 0; k < keptCount; ++k)
	{
		const std::int32_t source = kept[static_cast<std::size_t>(k)];
		cleanedPoints[k] = points[source];
		if (cleanedTangents != nullptr)
			cleanedTangents[k] = tangents != nullptr ? tangents[source] : Tangent{};
	}
	cleaned->SetMg(spline->GetMg());
	return {nullptr, cleaned};
}

} // namespace patchloft

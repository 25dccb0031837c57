/*
 * Deforms points by a grid cage. Each point gets plane coordinates (u, v) relative to the cage
 * box, Bernstein weight lists of degrees cellsX and cellsY at those coordinates, and optionally a
 * sum of the unit face normals around it. EvaluateFFD then replaces the point with the weighted
 * sum of the cage points. The VertexRecords are the shared state: the normals and UV steps size
 * them to the points, and EvaluateFFD reads their weights and normal. Every failure carries
 * OBJECTDATA and a Line value.
 */
#include "hld_gridwarp_ffd.h"

#include "ostrid/errors.h"
#include "ostrid/module.h"

#include <cmath>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace gridwarp
{

namespace
{

using ostrid::ERROR_TYPE;

// The lines each failure is stamped with.
enum Line : ostrid::Int64
{
	BOUNDS_NO_MODIFIER = 60,
	BOUNDS_ZERO_RADIUS = 88,
	AXES_NO_PLANE = 151,
	WEIGHTS_DEGREES = 168,
	WEIGHTS_MEMORY = 172,
	UV_ARGUMENTS = 394,
	UV_ZERO_AXIS = 406,
	UV_SINGULAR = 416,
	UV_NO_POINTS = 421,
	UV_MEMORY = 426,
	UV_NO_POINT_ARRAY = 432,
	FFD_ARGUMENTS = 460,
	FFD_NO_CAGE = 468,
	FFD_WEIGHT_LISTS = 498,
	NORMALS_ARGUMENTS = 634,
	NORMALS_NO_POLYGONS = 639,
	NORMALS_NO_POLYGON_ARRAY = 643,
	NORMALS_NO_POINT_ARRAY = 647,
	NORMALS_NO_POINTS = 651,
	NORMALS_MEMORY = 655,
};

ostrid::ErrorWord Fail(ERROR_TYPE kind, Line line)
{
	return ostrid::MakeError(kind, OBJECTDATA, line);
}

ostrid::ErrorWord Unexpected(Line line)
{
	return ostrid::MakeUnexpectedError(OBJECTDATA, line);
}

ostrid::Bool IsZero(const Vector64& v)
{
	return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// Sizes the records to the points; new records are empty and zero.
ostrid::Bool SizeRecords(VertexRecords& records, Int32 count)
{
	// When the count already matches, Resize is never called, so existing records keep their
	// weight lists and normals.
	return records.GetCount() == count || records.Resize(count, ostrid::COLLECTION_RESIZE_FLAGS::ON_GROW_FIT_TO_SIZE);
}

ostrid::Bool PolygonInside(const CPolygon& p, Int32 count)
{
	// A triangle repeats c as d, so d is checked too and always lies in range when c does.
	const auto inside = [count](Int32 index) { return index >= 0 && index < count; };
	return inside(p.a) && inside(p.b) && inside(p.c) && inside(p.d);
}

// C(n, k) from single-precision quotients multiplied into a double.
Float64 Binomial(Int32 n, Int32 k)
{
	Float64 binomial = 1.0;
	// Binomial(3, 2) takes 2/1 and then 3/2, giving 2 × 1.5 = 3. Quotients that single precision
	// cannot hold exactly, such as 7/3, leave the result slightly off an integer.
	for (Int32 i = 1; i <= k; ++i)
		binomial *= static_cast<Float64>(static_cast<ostrid::Float32>(n - k + i) / static_cast<ostrid::Float32>(i));
	return binomial;
}

Float64 Bernstein(Int32 n, Int32 k, Float64 binomial, Float64 t)
{
	// std::pow(0.0, 0) is 1, so t = 0 puts the whole weight on k = 0. A t outside [0, 1] can give
	// negative weights.
	return std::pow(1.0 - t, n - k) * binomial * std::pow(t, k);
}

ostrid::Bool DegreesSpanASurface(Int32 nx, Int32 ny)
{
	// One zero degree is allowed: (3, 0) gives a v-list with the single weight 1.
	return !(nx == 0 && ny == 0) && nx >= 0 && ny >= 0;
}

// The binomials of both degrees, built once for a run of points rather than for every weight.
struct Binomials
{
	ostrid::BaseArray<Float64> lists[2];

	ostrid::Bool Fill(Int32 nx, Int32 ny)
	{
		const Int32 degrees[2] = {nx, ny};
		for (Int32 list = 0; list < 2; ++list)
		{
			// The degree is widened before adding 1, so a degree of INT32_MAX does not overflow
			// the length.
			if (!lists[list].Resize(static_cast<ostrid::Int>(degrees[list]) + 1))
				return false;
			for (ostrid::Int k = 0; k <= degrees[list]; ++k)
				lists[list][k] = Binomial(degrees[list], static_cast<Int32>(k));
		}
		return true;
	}
};

// The record's two weight lists at its (u, v). Lists that already have their length are written over, so a record
// used again for another point allocates nothing.
ostrid::Result<void> StoreWeights(FFDVertexData& record, const Binomials& binomials)
{
	if (!record.weights.Resize(2))
		return {Fail(ERROR_TYPE::OUT_OF_MEMORY, WEIGHTS_MEMORY)};
	const Float64 at[2] = {record.u, record.v};
	for (Int32 list = 0; list < 2; ++list)
	{
		const ostrid::BaseArray<Float64>& binomial = binomials.lists[list];
		const ostrid::Int count = binomial.GetCount();
		// The degree comes back from the list length, so the weights always match the degrees of
		// the Binomials they were built from.
		const Int32 degree = static_cast<Int32>(count - 1);
		ostrid::BaseArray<Float64>& weights = record.weights[list];
		if (!weights.Resize(count))
			return {Fail(ERROR_TYPE::OUT_OF_MEMORY, WEIGHTS_MEMORY)};
		for (ostrid::Int k = 0; k < count; ++k)
			weights[k] = Bernstein(degree, static_cast<Int32>(k), binomial[k], at[list]);
	}
	return {};
}

} // namespace

ostrid::Int64 CagePointCount(Int32 cellsX, Int32 cellsY)
{
	if (cellsX < 0 || cellsY < 0)
		return -1;
	// Cells 3 × 3 give 4 × 4 = 16 points. The product is taken in 64 bits so that counts beyond
	// Int32 are caught rather than wrapped.
	const ostrid::Int64 count = (static_cast<ostrid::Int64>(cellsX) + 1) * (static_cast<ostrid::Int64>(cellsY) + 1);
	return count > INT32_MAX ? -1 : count;
}

ostrid::Result<void> CheckCage(const Vector64* cage, Int32 cageCount, Int32 cellsX, Int32 cellsY)
{
	// The cage is read by (column, row) without further checks, so its layout must match the counts.
	const ostrid::Int64 cagePoints = CagePointCount(cellsX, cellsY);
	if (cage == nullptr || cagePoints < 0 || cagePoints != cageCount)
		return {Unexpected(FFD_NO_CAGE)};
	return {};
}

ostrid::Result<Float64> BernsteinValue(Int32 n, Int32 k, Float64 t)
{
	return {nullptr, Bernstein(n, k, Binomial(n, k), t)};
}

ostrid::Result<void> EvaluateBernsteinWeights(FFDVertexData& record, Int32 nx, Int32 ny)
{
	// A negative degree would leave a list empty and every weighted sum zero: the point would fall onto the origin.
	if (!DegreesSpanASurface(nx, ny))
		return {Fail(ERROR_TYPE::ILLEGAL_ARGUMENT, WEIGHTS_DEGREES)};
	Binomials binomials;
	if (!binomials.Fill(nx, ny))
		return {Fail(ERROR_TYPE::OUT_OF_MEMORY, WEIGHTS_MEMORY)};
	return StoreWeights(record, binomials);
}

ostrid::Result<void> EvaluateAndStoreVertexNormals(VertexRecords& records, const Vector64* points, Int32 pointCount,
												   const CPolygon* polygons, Int32 polygonCount)
{
	if (polygonCount <= 0)
		return {Unexpected(NORMALS_NO_POLYGONS)};
	if (polygons == nullptr)
		return {Unexpected(NORMALS_NO_POLYGON_ARRAY)};
	if (points == nullptr)
		return {Unexpected(NORMALS_NO_POINT_ARRAY)};
	if (pointCount <= 0)
		return {Unexpected(NORMALS_NO_POINTS)};
	// The records are zeroed only when they are resized. Records that already fit keep their
	// normals, and the face normals below add onto them.
	if (records.GetCount() != pointCount)
	{
		if (!SizeRecords(records, pointCount))
			return {Fail(ERROR_TYPE::OUT_OF_MEMORY, NORMALS_MEMORY)};
		for (FFDVertexData& record : records)
		{
			record.u = 0.0;
			record.v = 0.0;
			record.normal = Vector64{};
		}
	}
	for (Int32 index = 0; index < polygonCount; ++index)
	{
		const CPolygon& p = polygons[index];
		if (!PolygonInside(p, pointCount))
			continue;
		// A quad's normal is the cross product of its diagonals. A triangle uses two edges from a.
		const ostrid::Bool quad = p.c != p.d;
		const Vector64 face = quad ? Cross(points[p.b] - points[p.d], points[p.c] - points[p.a])
								   : Cross(points[p.b] - points[p.a], points[p.c] - points[p.a]);
		const Vector64 unit = face.GetNormalized();
		records[p.a].normal = records[p.a].normal + unit;
		records[p.b].normal = records[p.b].normal + unit;
		records[p.c].normal = records[p.c].normal + unit;
		if (quad)
			records[p.d].normal = records[p.d].normal + unit;
	}
	return {};
}

ostrid::Result<void> ComputeCageBounds(Vector64& minimum, Vector64& maximum, const Vector64& radius)
{
	// A radius of (100, 100, 0) gives a box from (-100, -100, 0) to (100, 100, 0). Only a zero
	// radius makes the two corners equal.
	maximum = radius;
	minimum = -radius;
	if (minimum == maximum)
		return {Unexpected(BOUNDS_ZERO_RADIUS)};
	return {};
}

ostrid::Result<void> ComputePlaneAxes(Vector64& axisU, Vector64& axisV, Vector64& normal, const Vector64& minimum,
									  const Vector64& maximum)
{
	const Vector64 extent = maximum - minimum;
	// Extents are tried in the order xy, zy, xz, so a box with all three extents positive always
	// uses xy. Extents (200, 200, 0) give axisU (200, 0, 0), axisV (0, 200, 0) and normal (0, 0,
	// 40000).
	if (extent.x > 0.0 && extent.y > 0.0)
	{
		axisU = {extent.x, 0.0, 0.0};
		axisV = {0.0, extent.y, 0.0};
	}
	else if (extent.y > 0.0 && extent.z > 0.0)
	{
		axisU = {0.0, 0.0, extent.z};
		axisV = {0.0, extent.y, 0.0};
	}
	else if (extent.x > 0.0 && extent.z > 0.0)
	{
		axisU = {extent.x, 0.0, 0.0};
		axisV = {0.0, 0.0, extent.z};
	}
	else
		return {Unexpected(AXES_NO_PLANE)};
	normal = Cross(axisU, axisV);
	return {};
}

ostrid::Result<void> EvaluateAndStoreUVWeights(VertexRecords& records, const Vector64* points, Int32 pointCount,
											   CageFrame& frame, const Vector64& radius, Int32 cellsX, Int32 cellsY)
{
	OSTRID_RETURN_ON_ERROR(ComputeCageBounds(frame.minimum, frame.maximum, radius));
	OSTRID_RETURN_ON_ERROR(ComputePlaneAxes(frame.axisU, frame.axisV, frame.normal, frame.minimum, frame.maximum));
	if (IsZero(frame.axisU) || IsZero(frame.axisV) || IsZero(frame.normal))
		return {Unexpected(UV_ZERO_AXIS)};
	// Each coordinate is a projection onto the vector that lies across the other axis. In the xy
	// example, acrossV is (8e6, 0, 0) and det is 1.6e9, so u = d.x / 200. A point at (50, -50, 0)
	// in modifier space has d = (150, 50, 0), giving u = 0.75 and v = 0.25.
	const Vector64 acrossV = Cross(frame.axisV, frame.normal);
	const Vector64 acrossU = Cross(frame.axisU, frame.normal);
	const Float64 det = Dot(frame.axisU, acrossV);
	const Float64 e = Dot(frame.axisV, acrossU);
	// Huge cages overflow these to infinity; a NaN or an infinity would make every (u, v) NaN.
	if (det == 0.0 || e == 0.0 || !std::isfinite(det) || !std::isfinite(e))
		return {Unexpected(UV_SINGULAR)};
	// These checks come after the frame is written, so the frame holds the box and axes even when
	// they fail.
	if (pointCount <= 0)
		return {Unexpected(UV_NO_POINTS)};
	if (!SizeRecords(records, pointCount))
		return {Fail(ERROR_TYPE::OUT_OF_MEMORY, UV_MEMORY)};
	if (points == nullptr)
		return {Fail(ERROR_TYPE::NULLPTR, UV_NO_POINT_ARRAY)};
	if (!DegreesSpanASurface(cellsX, cellsY))
		return {Fail(ERROR_TYPE::ILLEGAL_ARGUMENT, WEIGHTS_DEGREES)};
	Binomials binomials;
	if (!binomials.Fill(cellsX, cellsY))
		return {Fail(ERROR_TYPE::OUT_OF_MEMORY, WEIGHTS_MEMORY)};
	// Both divisions happen once, outside the loop over the points.
	const Float64 inverseDet = 1.0 / det;
	const Float64 inverseE = 1.0 / e;
	for (Int32 index = 0; index < pointCount; ++index)
	{
		FFDVertexData& record = records[index];
		// The placement in objectToModifier is whatever the caller left in the frame.
		const Vector64 d = frame.objectToModifier * points[index] - frame.minimum;
		record.u = Dot(d, acrossV) * inverseDet;
		record.v = Dot(d, acrossU) * inverseE;
		OSTRID_RETURN_ON_ERROR(StoreWeights(record, binomials));
	}
	return {};
}

ostrid::Result<void> EvaluateFFD(Vector64* points, Int32 pointCount, const Vector64* cage, Int32 cageCount,
								 const VertexRecords& records, const Matrix64& modifierToObject,
								 const Matrix64& objectToModifier, const CageSettings& settings)
{
	if (records.GetCount() == 0)
		return {Fail(ERROR_TYPE::ILLEGAL_ARGUMENT, FFD_ARGUMENTS)};
	OSTRID_RETURN_ON_ERROR(CheckCage(cage, cageCount, settings.cellsX, settings.cellsY));
	// With no points, the cage has still been checked, and the call succeeds without moving
	// anything.
	if (pointCount <= 0 || points == nullptr)
		return {};
	// More records than points is allowed, so a batch can reuse a larger record array. Only the
	// first pointCount records are read.
	if (records.GetCount() < pointCount)
		return {Fail(ERROR_TYPE::ILLEGAL_ARGUMENT, FFD_ARGUMENTS)};
	const Vector64 cageNormal = modifierToObject.TransformVector(Vector64{0.0, 0.0, 1.0});
	// With the default angle of about pi/2, the limit is about 0, so the normal test holds back
	// points whose normal points against the cage normal.
	const Float64 limit = std::cos(settings.angle);
	const Int32 stride = settings.cellsX + 1;
	for (Int32 index = 0; index < pointCount; ++index)
	{
		const FFDVertexData& record = records[index];
		// The borders count as inside: u = 1 still moves in mode 1.
		const ostrid::Bool inside = record.u >= 0.0 && record.u <= 1.0 && record.v >= 0.0 && record.v <= 1.0;
		if (settings.mode == 1 && !inside)
			continue;
		if (settings.restrict && TurnedAway(record.normal, cageNormal, limit))
			continue;
		// The lists must have the lengths the cell counts ask for. Otherwise the cage indexing
		// below would read past a list.
		if (record.weights.GetCount() != 2 || record.weights[0].GetCount() != settings.cellsX + 1
			|| record.weights[1].GetCount() != settings.cellsY + 1)
		{
			if (settings.checkWeightLists)
				return {Unexpected(FFD_WEIGHT_LISTS)};
			continue;
		}
		const ostrid::BaseArray<Float64>& bu = record.weights[0];
		const ostrid::BaseArray<Float64>& bv = record.weights[1];
		// Each weight list sums to about 1, so adding the point's height to every cage z keeps the
		// point's offset above the deformed surface.
		const Float64 height = (objectToModifier * points[index]).z;
		Vector64 moved;
		for (Int32 k = 0; k <= settings.cellsX; ++k)
			for (Int32 l = 0; l <= settings.cellsY; ++l)
			{
				const Float64 w = bu[k] * bv[l];
				// Point k of row l sits at k + l (cellsX + 1), which CheckCage has matched to
				// cageCount.
				const Vector64& c = cage[k + l * stride];
				moved.x += w * c.x;
				moved.y += w * c.y;
				moved.z += w * (c.z + height);
			}
		// The sum is taken in modifier space and mapped back into the object's space.
		points[index] = modifierToObject * moved;
	}
	return {};
}

} // namespace gridwarp

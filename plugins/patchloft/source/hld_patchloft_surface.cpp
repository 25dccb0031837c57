#include "hld_patchloft_surface.h"

#include "ostrid/module.h"

#include <limits>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace patchloft
{

namespace
{

bool Meet(const Vector64& a, const Vector64& b, Float64 tolerance)
{
	return tolerance > (a - b).GetLength();
}

// Where a curve starts and ends once its reverse flag is applied.
Vector64 Start(const CurveEnds& ends, bool reversed)
{
	return reversed ? ends.last : ends.first;
}

Vector64 End(const CurveEnds& ends, bool reversed)
{
	return reversed ? ends.first : ends.last;
}

} // namespace

namespace
{

struct PairDirections
{
	EndsMet met = EndsMet::none;
	std::array<bool, 2> reversed = {};
};

// The first case in `order` whose ends meet, and the reverse flags it gives the pair: a curve is reversed when it
// meets its partner with the end other than the one at their shared corner (the last ends when `cornerAtLast`, else
// the first). Every case sets both flags, so a pair settled before is settled afresh however it has been turned since;
// no case clears both.
PairDirections SettlePair(const CurveEnds& first, const CurveEnds& second, const std::array<EndsMet, 4>& order,
	bool cornerAtLast, Float64 tolerance)
{
	for (const EndsMet met : order)
	{
		const bool firstAtLast = met == EndsMet::lastFirst || met == EndsMet::lastLast;
		const bool secondAtLast = met == EndsMet::firstLast || met == EndsMet::lastLast;
		if (Meet(firstAtLast ? first.last : first.first, secondAtLast ? second.last : second.first, tolerance))
			return {met, {firstAtLast != cornerAtLast, secondAtLast != cornerAtLast}};
	}
	return {};
}

} // namespace

DirectionCheck CheckCurvesDirection(const std::array<CurveEnds, 4>& ends, Float64 tolerance)
{
	// Curves 1 and 2 share the first corner, curves 3 and 4 the far one.
	const PairDirections pair1 = SettlePair(ends[0], ends[1],
		{EndsMet::firstFirst, EndsMet::firstLast, EndsMet::lastFirst, EndsMet::lastLast}, false, tolerance);
	const PairDirections pair2 = SettlePair(ends[2], ends[3],
		{EndsMet::lastLast, EndsMet::firstFirst, EndsMet::firstLast, EndsMet::lastFirst}, true, tolerance);

	DirectionCheck check;
	check.pairs = {pair1.met, pair2.met};
	check.reversed = {pair1.reversed[0], pair1.reversed[1], pair2.reversed[0], pair2.reversed[1]};
	check.ok = pair1.met != EndsMet::none && pair2.met != EndsMet::none;
	return check;
}

JunctionCheck CheckCurvesJunctions(const std::array<CurveEnds, 4>& ends, const std::array<bool, 4>& reversed,
	Float64 tolerance)
{
	const auto start = [&](int curve) { return Start(ends[curve], reversed[curve]); };
	const auto end = [&](int curve) { return End(ends[curve], reversed[curve]); };

	JunctionCheck check;
	check.joined[0] = Meet(start(0), start(1), tolerance);
	check.joined[1] = Meet(end(1), start(2), tolerance);
	check.joined[2] = Meet(end(2), end(3), tolerance);
	check.joined[3] = Meet(start(3), end(0), tolerance);
	check.ok = check.joined[0] && check.joined[1] && check.joined[2] && check.joined[3];
	return check;
}

const char* DirectionCaseText(int pair, EndsMet met)
{
	// By pair, then in the order of EndsMet; S names curve 1 or 3, T curve 2 or 4.
	static constexpr const char* TEXTS[2][5] = {
		{"Patchloft >> S0 and T0 are aligned [ Tol: ", "Patchloft >> S0 has been aligned [ Tol: ",
		 "Patchloft >> T0 has been aligned [ Tol: ", "Patchloft >> S0 and T0 have been aligned [ Tol: ",
		 "Patchloft >> S0 and T0 are not aligned [ Tol: "},
		{"Patchloft >> S1 and T1 have been aligned [ Tol: ", "Patchloft >> S1 has been aligned [ Tol: ",
		 "Patchloft >> T1 has been aligned [ Tol: ", "Patchloft >> S1 and T1 are aligned [ Tol: ",
		 "Patchloft >> S1 and T1 are not aligned [ Tol: "},
	};
	return TEXTS[pair][static_cast<int>(met)];
}

const char* JunctionFailureText(int junction)
{
	static constexpr const char* TEXTS[4] = {
		"Patchloft >> Curve 1 and 2 are not joined [ Tol: ",
		"Patchloft >> Curve 2 and 3 are not joined [ Tol: ",
		"Patchloft >> Curve 3 and 4 are not joined [ Tol: ",
		"Patchloft >> Curve 4 and 1 are not joined [ Tol: ",
	};
	return TEXTS[junction];
}

std::optional<GridSize> SizeGrid(Int32 cellsU, Int32 cellsV)
{
	if (cellsU < 1 || cellsV < 1)
		return std::nullopt;
	const ostrid::Int64 rows = static_cast<ostrid::Int64>(cellsU) + 1;
	const ostrid::Int64 columns = static_cast<ostrid::Int64>(cellsV) + 1;
	if (rows * columns > std::numeric_limits<Int32>::max())
		return std::nullopt;
	return GridSize{static_cast<Int32>(rows), static_cast<Int32>(columns)};
}

void PatchPoints(const PatchBoundary& boundary, const Float64* columnPlaces, Int32 i, Int32 first, Int32 count,
	Vector64* out)
{
	const GridSize size = boundary.size;
	const Float64 u = Fraction(i, size.rows - 1);
	// Copies, not references into the samples: `out` may lie anywhere, and values of the row's own let the loop keep
	// what does not change along the row.
	const Vector64 alongU1 = boundary.curve1[i];
	const Vector64 alongU3 = boundary.curve3[i];
	const Vector64 p00 = boundary.curve1[0];
	const Vector64 p10 = boundary.curve1[size.rows - 1];
	const Vector64 p01 = boundary.curve3[0];
	const Vector64 p11 = boundary.curve3[size.rows - 1];
	for (Int32 j = first; j < first + count; ++j)
	{
		const Float64 v = columnPlaces[j];
		out[j - first] = Mix(alongU1, alongU3, v) + Mix(boundary.curve2[j], boundary.curve4[j], u) -
				 Bilinear(p00, p10, p01, p11, u, v);
	}
}

std::optional<PolygonLayout> LayoutForPolygonCount(GridSize size, Int32 polygonCount)
{
	const ostrid::Int64 cells = size.CellCount();
	if (polygonCount == cells)
		return PolygonLayout::quads;
	if (polygonCount >= 2 * cells)
		return PolygonLayout::triangles;
	return std::nullopt;
}

} // namespace patchloft

// Spline curves as the host evaluates them for plug-ins: a point at a parameter, the arc length, and the mapping
// from a fraction of the arc length to the curve parameter. Plain values only, in the host's own vectors, so the host
// bridge can copy a spline object's points and tangents in and answer from here.
//
// A spline has one segment. Its parameter t runs over [0, 1] across the whole curve, every span taking an equal
// share: an open curve of n points has n - 1 spans, a closed one n spans, the last returning to the first point.
// Each span is a cubic; the interpolation type decides its shape:
// - LINEAR: the straight span, t spread evenly along it.
// - CUBIC: uniform Catmull-Rom through every point (tangent at a point = half the chord between its neighbours).
//   An open curve's end tangent is the chord to its neighbour, as if a point mirrored through the end were there,
//   so equally spaced points on a line give the line at even speed.
// - AKIMA: Akima's tangents with the chord vectors as slopes and the lengths of chord differences as weights, so
//   the shape does not depend on how the curve is turned in space; beside a straight run it stays straight instead
//   of overshooting. An open curve extends its chords at the ends as Akima did, by continuing their differences.
// - BSPLINE: the uniform cubic B-spline of the points, which passes near rather than through them. An open curve
//   adds a point mirrored through each end, which pins the curve to its first and last points at t = 0 and t = 1
//   and leaves it straight-ended (no bending at the ends). A closed curve wraps and touches no point in general.
// - BEZIER: span i runs from point i, with its right tangent as first handle, to point i + 1, with its left tangent
//   as second handle; tangents are offsets from their points, and missing ones count as zero.
// With fewer than three points CUBIC, AKIMA and BSPLINE are LINEAR (as the host reports them); BEZIER stays BEZIER.
// Tangents are read by BEZIER only.
#pragma once

#include "hld_vector.h"

#include <array>
#include <cstddef>
#include <vector>

namespace standin::splines
{


// A point's two Bezier handles, as offsets from the point.
struct Tangent
{
	Vector64 left;
	Vector64 right;
};
static_assert(sizeof(Tangent) == 48);

// The host's interpolation type numbers. A number outside this list is evaluated as LINEAR.
enum class Interpolation : int
{
	LINEAR = 0,
	CUBIC = 1,
	AKIMA = 2,
	BSPLINE = 3,
	BEZIER = 4,
};

struct Spline
{
	std::vector<Vector64> points;
	std::vector<Tangent> tangents; // one per point, or empty; a shorter list leaves the remaining tangents zero
	Interpolation interpolation = Interpolation::LINEAR;
	bool closed = false;
};

// The interpolation the spline is evaluated with, after the downgrade of short curves and of unknown numbers.
Interpolation EffectiveInterpolation(const Spline& spline);

// The curve's point at t; t outside [0, 1] is clamped. An empty spline answers the origin and a one-point spline
// that point. Otherwise a NaN t answers a NaN point, so a plug-in's bad parameter shows in its output instead of
// being moved silently to an end. Non-finite coordinates spread to the spans that use them and nowhere else.
Vector64 PointAt(const Spline& spline, double t);

// The arc length of the whole curve, closing span included; 0 for fewer than two points. Integrated adaptively to
// about 1e-10 of each span's size; a non-finite coordinate gives a non-finite length.
double Length(const Spline& spline);

// The arc-length table of one spline, kept apart from it so the spline may change or go afterwards.
//
// UniformToNatural takes u, a fraction of the curve's arc length, and answers the curve parameter t at which the
// arc length from the start is u times the whole: samples at even u are evenly spaced along the curve, and the
// answer is what PointAt takes. It is exact at 0 and 1 and never decreases with u; where the curve stands still
// (repeated points) it answers the first parameter that reaches the length. u outside [0, 1] is clamped; NaN gives
// NaN.
class LengthTable
{
public:
	LengthTable() = default;

	// Measures the spline and keeps its spans for refining answers. False when the spline has no points or a
	// non-finite length; the table then answers t = u, which is also its answer for a curve of zero length.
	bool Init(const Spline& spline);
	double Total() const { return _total; }
	double UniformToNatural(double u) const;

private:
	// Where each integration piece ends, in order: its span, the parameter within the span, and the arc length from
	// the start of the curve.
	struct Mark
	{
		std::size_t span;
		double s;
		double length;
	};
	// Each span as the control points of a cubic Bezier.
	std::vector<std::array<Vector64, 4>> _spans;
	std::vector<Mark> _marks;
	double _total = 0.0;
};

} // namespace standin::splines

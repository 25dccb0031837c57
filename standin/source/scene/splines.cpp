#include "splines.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace standin::splines
{
namespace
{

using Cubic = std::array<Vector64, 4>; // Bezier control points of one span, the span parameter s running over [0, 1]

double Norm(const Vector64& a) { return a.GetLength(); }

std::size_t SpanCount(const Spline& spline)
{
	const std::size_t count = spline.points.size();
	if (count < 2)
		return 0;
	return spline.closed ? count : count - 1;
}

// Point k, where k may lie one beyond either end: a closed curve wraps, an open one mirrors its neighbour through
// the end point so the curve leaves the end along its first chord.
Vector64 Control(const Spline& spline, std::ptrdiff_t k)
{
	const std::vector<Vector64>& p = spline.points;
	const auto n = static_cast<std::ptrdiff_t>(p.size());
	if (spline.closed)
		return p[static_cast<std::size_t>(((k % n) + n) % n)];
	if (k < 0)
		return p[0] * 2.0 - p[1];
	if (k >= n)
		return p[static_cast<std::size_t>(n - 1)] * 2.0 - p[static_cast<std::size_t>(n - 2)];
	return p[static_cast<std::size_t>(k)];
}

// Chord k runs from point k to point k + 1. An open curve continues its chords past the ends by keeping their
// second difference, so that three points on a parabola extend along it.
Vector64 Chord(const Spline& spline, std::ptrdiff_t k)
{
	const auto chords = static_cast<std::ptrdiff_t>(SpanCount(spline));
	if (spline.closed)
	{
		const std::ptrdiff_t i = ((k % chords) + chords) % chords;
		return Control(spline, i + 1) - Control(spline, i);
	}
	if (k < 0)
		return Chord(spline, k + 1) * 2.0 - Chord(spline, k + 2);
	if (k >= chords)
		return Chord(spline, k - 1) * 2.0 - Chord(spline, k - 2);
	return Control(spline, k + 1) - Control(spline, k);
}

Vector64 CatmullRomTangent(const Spline& spline, std::ptrdiff_t i)
{
	return (Control(spline, i + 1) - Control(spline, i - 1)) * 0.5;
}

Vector64 AkimaTangent(const Spline& spline, std::ptrdiff_t i)
{
	const Vector64 before2 = Chord(spline, i - 2);
	const Vector64 before = Chord(spline, i - 1);
	const Vector64 after = Chord(spline, i);
	const Vector64 after2 = Chord(spline, i + 1);
	const double wBefore = Norm(after2 - after);
	const double wAfter = Norm(before - before2);
	// Where both sides are equally straight the weights say nothing; the mean chord is Akima's answer there.
	if (!(wBefore + wAfter > 0.0))
		return (before + after) * 0.5;
	return (before * wBefore + after * wAfter) * (1.0 / (wBefore + wAfter));
}

Cubic Hermite(Vector64 from, Vector64 fromTangent, Vector64 to, Vector64 toTangent)
{
	return {from, from + fromTangent * (1.0 / 3.0), to - toTangent * (1.0 / 3.0), to};
}

Cubic SpanCubic(const Spline& spline, Interpolation interpolation, std::size_t span)
{
	const std::vector<Vector64>& p = spline.points;
	const auto i = static_cast<std::ptrdiff_t>(span);
	const std::size_t next = (span + 1) % p.size();
	switch (interpolation)
	{
	case Interpolation::CUBIC:
		return Hermite(p[span], CatmullRomTangent(spline, i), p[next], CatmullRomTangent(spline, i + 1));
	case Interpolation::AKIMA:
		return Hermite(p[span], AkimaTangent(spline, i), p[next], AkimaTangent(spline, i + 1));
	case Interpolation::BSPLINE:
	{
		const Vector64 a = Control(spline, i - 1), b = Control(spline, i), c = Control(spline, i + 1),
					 d = Control(spline, i + 2);
		Cubic cubic{(a + b * 4.0 + c) * (1.0 / 6.0), (b * 2.0 + c) * (1.0 / 3.0), (b + c * 2.0) * (1.0 / 3.0),
					(b + c * 4.0 + d) * (1.0 / 6.0)};
		// The mirrored end points make these the end points themselves; take them as they are, not rounded.
		if (!spline.closed && span == 0)
			cubic[0] = p.front();
		if (!spline.closed && span + 2 == p.size())
			cubic[3] = p.back();
		return cubic;
	}
	case Interpolation::BEZIER:
	{
		const Tangent none;
		const Tangent& out = span < spline.tangents.size() ? spline.tangents[span] : none;
		const Tangent& in = next < spline.tangents.size() ? spline.tangents[next] : none;
		return {p[span], p[span] + out.right, p[next] + in.left, p[next]};
	}
	case Interpolation::LINEAR:
	default:
		return Hermite(p[span], p[next] - p[span], p[next], p[next] - p[span]);
	}
}

std::vector<Cubic> SpanCubics(const Spline& spline)
{
	const Interpolation interpolation = EffectiveInterpolation(spline);
	std::vector<Cubic> cubics;
	cubics.reserve(SpanCount(spline));
	for (std::size_t span = 0; span < SpanCount(spline); ++span)
		cubics.push_back(SpanCubic(spline, interpolation, span));
	return cubics;
}

Vector64 Evaluate(const Cubic& c, double s)
{
	const double r = 1.0 - s;
	return c[0] * (r * r * r) + c[1] * (3.0 * r * r * s) + c[2] * (3.0 * r * s * s) + c[3] * (s * s * s);
}

Vector64 Derivative(const Cubic& c, double s)
{
	const double r = 1.0 - s;
	return (c[1] - c[0]) * (3.0 * r * r) + (c[2] - c[1]) * (6.0 * r * s) + (c[3] - c[2]) * (3.0 * s * s);
}

// Five-point Gauss-Legendre: exact for the speed of a straight span, and far below the tolerance on a piece of a
// curved one that the refinement has accepted.
double ArcLength(const Cubic& c, double from, double to)
{
	static constexpr double NODES[] = {0.0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
									   -0.9061798459386640};
	static constexpr double WEIGHTS[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
										 0.2369268850561891, 0.2369268850561891};
	const double half = 0.5 * (to - from), middle = 0.5 * (to + from);
	double sum = 0.0;
	for (int k = 0; k < 5; ++k)
		sum += WEIGHTS[k] * Norm(Derivative(c, middle + half * NODES[k]));
	return sum * half;
}

// Each span starts as a few pieces so that a lucky agreement of a piece with its halves cannot pass a bend unseen;
// a piece is split until its halves agree with it to the tolerance, which halves with each split. The depth limit
// ends the splitting at a cusp (where the speed has a kink) and on non-finite input.
constexpr int FIRST_PIECES = 4;
constexpr int MAX_DEPTH = 30;
constexpr double RELATIVE_TOLERANCE = 1e-10;

template<typename Emit>
void Refine(const Cubic& c, double from, double to, double whole, double tolerance, int depth, Emit& emit)
{
	const double middle = 0.5 * (from + to);
	const double left = ArcLength(c, from, middle), right = ArcLength(c, middle, to);
	if (!std::isfinite(left + right) || depth >= MAX_DEPTH || std::abs(left + right - whole) <= tolerance)
	{
		emit(middle, left);
		emit(to, right);
		return;
	}
	Refine(c, from, middle, left, 0.5 * tolerance, depth + 1, emit);
	Refine(c, middle, to, right, 0.5 * tolerance, depth + 1, emit);
}

// Integrates every span, handing each accepted piece (its span, where it ends in the span, its length) to emit in
// curve order; answers the total.
template<typename Emit>
double Measure(const std::vector<Cubic>& cubics, Emit&& emit)
{
	double total = 0.0;
	for (std::size_t span = 0; span < cubics.size(); ++span)
	{
		const Cubic& c = cubics[span];
		const double size = Norm(c[1] - c[0]) + Norm(c[2] - c[1]) + Norm(c[3] - c[2]);
		const double tolerance = RELATIVE_TOLERANCE * size / FIRST_PIECES;
		auto piece = [&](double end, double length) {
			total += length;
			emit(span, end, total);
		};
		for (int k = 0; k < FIRST_PIECES; ++k)
		{
			const double from = double(k) / FIRST_PIECES, to = double(k + 1) / FIRST_PIECES;
			if (!std::isfinite(size))
			{
				piece(to, ArcLength(c, from, to));
				continue;
			}
			Refine(c, from, to, ArcLength(c, from, to), tolerance, 0, piece);
		}
	}
	return total;
}

} // namespace

Interpolation EffectiveInterpolation(const Spline& spline)
{
	switch (spline.interpolation)
	{
	case Interpolation::BEZIER:
		return Interpolation::BEZIER;
	case Interpolation::CUBIC:
	case Interpolation::AKIMA:
	case Interpolation::BSPLINE:
		return spline.points.size() > 2 ? spline.interpolation : Interpolation::LINEAR;
	default:
		return Interpolation::LINEAR;
	}
}

Vector64 PointAt(const Spline& spline, double t)
{
	if (spline.points.empty())
		return {};
	if (spline.points.size() == 1)
		return spline.points[0];
	if (std::isnan(t))
	{
		constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
		return {NaN, NaN, NaN};
	}
	const std::size_t spans = SpanCount(spline);
	const double x = std::clamp(t, 0.0, 1.0) * double(spans);
	const std::size_t span = std::min(static_cast<std::size_t>(x), spans - 1);
	return Evaluate(SpanCubic(spline, EffectiveInterpolation(spline), span), x - double(span));
}

double Length(const Spline& spline)
{
	return Measure(SpanCubics(spline), [](std::size_t, double, double) {});
}

bool LengthTable::Init(const Spline& spline)
{
	_spans = SpanCubics(spline);
	_marks.assign(1, Mark{0, 0.0, 0.0});
	_total = Measure(_spans, [this](std::size_t span, double s, double length) {
		_marks.push_back({span, s, length});
	});
	return !spline.points.empty() && std::isfinite(_total);
}

double LengthTable::UniformToNatural(double u) const
{
	if (std::isnan(u))
		return u;
	if (u <= 0.0)
		return 0.0;
	if (u >= 1.0)
		return 1.0;
	if (!(_total > 0.0) || !std::isfinite(_total))
		return u;

	// The first piece reaching the target length; the one before it falls short, so the piece has a length and
	// the answer lies inside it.
	const double target = u * _total;
	const auto end = std::lower_bound(_marks.begin() + 1, _marks.end(), target,
									  [](const Mark& mark, double length) { return mark.length < length; });
	if (end == _marks.end())
		return 1.0;
	const Mark& start = *(end - 1);
	const Cubic& cubic = _spans[end->span];
	const double from = start.span == end->span ? start.s : 0.0;

	// Newton's method on the arc length inside the piece, kept inside a bracket that shrinks around the answer; a
	// step that would leave the bracket, or a standstill of the curve, bisects instead.
	double low = from, high = end->s;
	double s = from + (high - from) * (target - start.length) / (end->length - start.length);
	for (int step = 0; step < 64; ++step)
	{
		const double miss = start.length + ArcLength(cubic, from, s) - target;
		if (std::abs(miss) <= 1e-15 * _total)
			break;
		(miss < 0.0 ? low : high) = s;
		const double speed = Norm(Derivative(cubic, s));
		double next = speed > 0.0 ? s - miss / speed : low;
		if (!(next > low && next < high))
			next = 0.5 * (low + high);
		if (next == s)
			break;
		s = next;
	}
	// Inside its piece's range of parameters, so answers for growing u never go back.
	const double spans = double(_spans.size());
	return std::clamp((double(end->span) + s) / spans, (double(start.span) + start.s) / spans,
					  (double(end->span) + end->s) / spans);
}

} // namespace standin::splines

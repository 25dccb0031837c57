#include "hld_reverix_playback.h"

#include "hld_basedocument.h"
#include "hld_baseobject.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_reverix.h"
#include "ostrid/module.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int32;
using ostrid::Int64;

// Where the host keeps the effector's blend factor in the values record it hands ModifyClones.
constexpr std::size_t BLEND_FACTOR_OFFSET = 104;
// The weights the effector reads its clones by.
constexpr Int32 WEIGHT_MODE = 3;

// The mode the effector plays in: one snapshot frame, or a frame range that follows the document's time.
constexpr Int32 MODE_SNAPSHOT = 0;
constexpr Int32 MODE_RANGE = 1;

// A matrix taken apart as InterpolateMatrix blends it: the rotation of its unit axes, the axis lengths, the offset.
struct MatrixParts
{
	Quat rotation;
	Vector64 lengths;
	Vector64 off;
};

MatrixParts PartsOf(const Matrix64& m)
{
	const Vector64 lengths{m.v1.GetLength(), m.v2.GetLength(), m.v3.GetLength()};
	// The lengths just taken unscale the axes: a second square root per axis would give the same unit axes.
	const auto over = [](Float64 length) { return length == 0.0 ? 0.0 : 1.0 / length; };
	const Vector64 inverse{over(lengths.x), over(lengths.y), over(lengths.z)};
	const Matrix64 unit{m.off, m.v1 * inverse.x, m.v2 * inverse.y, m.v3 * inverse.z};
	return {reverix::MatrixToQuaternion(unit), lengths, m.off};
}

MatrixParts Blended(const MatrixParts& a, const MatrixParts& b, Float64 t)
{
	return {Quat::Blend(a.rotation, b.rotation, t), a.lengths + (b.lengths - a.lengths) * t,
			a.off + (b.off - a.off) * t};
}

// The axes of the rotation, as MatrixToQuaternion reads them, each scaled by its length.
Matrix64 MatrixOf(const MatrixParts& parts)
{
	const Float64 w = parts.rotation.w;
	const Float64 x = parts.rotation.v.x;
	const Float64 y = parts.rotation.v.y;
	const Float64 z = parts.rotation.v.z;
	Matrix64 m;
	m.off = parts.off;
	m.v1 = Vector64{1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - w * z), 2.0 * (w * y + x * z)} * parts.lengths.x;
	m.v2 = Vector64{2.0 * (w * z + x * y), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - w * x)} * parts.lengths.y;
	m.v3 = Vector64{2.0 * (x * z - w * y), 2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y)} * parts.lengths.z;
	return m;
}

// A value moved from `live` toward `cached` by (cached - live) x s x weight, truncated; a result no Int32 holds is
// taken at the nearer end, and one that is no number leaves the live value.
Int32 BlendedInt32(Int32 live, Int32 cached, Float64 s, Float64 weight)
{
	const Float64 value = static_cast<Float64>(cached - static_cast<Int64>(live)) * s * weight + live;
	if (std::isnan(value))
		return live;
	if (value <= static_cast<Float64>(std::numeric_limits<Int32>::min()))
		return std::numeric_limits<Int32>::min();
	if (value >= static_cast<Float64>(std::numeric_limits<Int32>::max()))
		return std::numeric_limits<Int32>::max();
	return static_cast<Int32>(value);
}

// Two clones' values side by side, one in each lane, with the operations the matrix blend takes. A sum, product,
// quotient or square root is rounded in each lane as it is on one value, so the blend of a pair is the blend of each
// of its clones alone, to the bit, for about the time of one. Where the processor has no such lanes, each is worked
// out on its own.
#if defined(__SSE2__)
struct Pair
{
	__m128d v;
};
// All ones in the lanes where a comparison holds.
struct Mask
{
	__m128d v;
};

Pair Splat(Float64 value) { return {_mm_set1_pd(value)}; }
Pair Lanes(Float64 first, Float64 second) { return {_mm_set_pd(second, first)}; }
Float64 First(Pair p) { return _mm_cvtsd_f64(p.v); }
Float64 Second(Pair p) { return _mm_cvtsd_f64(_mm_unpackhi_pd(p.v, p.v)); }
Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.v, b.v)}; }
Pair operator-(Pair a) { return {_mm_xor_pd(a.v, _mm_set1_pd(-0.0))}; }
Pair Sqrt(Pair a) { return {_mm_sqrt_pd(a.v)}; }
Mask operator>(Pair a, Pair b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
Mask operator>=(Pair a, Pair b) { return {_mm_cmpge_pd(a.v, b.v)}; }
Mask operator==(Pair a, Pair b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
Mask operator&&(Mask a, Mask b) { return {_mm_and_pd(a.v, b.v)}; }
Mask operator!(Mask a) { return {_mm_xor_pd(a.v, _mm_castsi128_pd(_mm_set1_epi32(-1)))}; }
// `yes` in the lanes of the mask, `no` in the others.
Pair Select(Mask m, Pair yes, Pair no) { return {_mm_or_pd(_mm_and_pd(m.v, yes.v), _mm_andnot_pd(m.v, no.v))}; }
#else
struct Pair
{
	Float64 v[2];
};
struct Mask
{
	Bool v[2];
};

template <typename R, typename Op>
R Lanewise(Op op)
{
	return {{op(0), op(1)}};
}
Pair Splat(Float64 value) { return {{value, value}}; }
Pair Lanes(Float64 first, Float64 second) { return {{first, second}}; }
Float64 First(Pair p) { return p.v[0]; }
Float64 Second(Pair p) { return p.v[1]; }
Pair operator+(Pair a, Pair b) { return Lanewise<Pair>([&](int i) { return a.v[i] + b.v[i]; }); }
Pair operator-(Pair a, Pair b) { return Lanewise<Pair>([&](int i) { return a.v[i] - b.v[i]; }); }
Pair operator*(Pair a, Pair b) { return Lanewise<Pair>([&](int i) { return a.v[i] * b.v[i]; }); }
Pair operator/(Pair a, Pair b) { return Lanewise<Pair>([&](int i) { return a.v[i] / b.v[i]; }); }
Pair operator-(Pair a) { return Lanewise<Pair>([&](int i) { return -a.v[i]; }); }
Pair Sqrt(Pair a) { return Lanewise<Pair>([&](int i) { return std::sqrt(a.v[i]); }); }
Mask operator>(Pair a, Pair b) { return Lanewise<Mask>([&](int i) { return a.v[i] > b.v[i]; }); }
Mask operator>=(Pair a, Pair b) { return Lanewise<Mask>([&](int i) { return a.v[i] >= b.v[i]; }); }
Mask operator==(Pair a, Pair b) { return Lanewise<Mask>([&](int i) { return a.v[i] == b.v[i]; }); }
Mask operator&&(Mask a, Mask b) { return Lanewise<Mask>([&](int i) { return a.v[i] && b.v[i]; }); }
Mask operator!(Mask a) { return Lanewise<Mask>([&](int i) { return !a.v[i]; }); }
Pair Select(Mask m, Pair yes, Pair no) { return Lanewise<Pair>([&](int i) { return m.v[i] ? yes.v[i] : no.v[i]; }); }
#endif

Pair operator+(Float64 a, Pair b) { return Splat(a) + b; }
Pair operator-(Float64 a, Pair b) { return Splat(a) - b; }
Pair operator*(Float64 a, Pair b) { return Splat(a) * b; }
Pair operator/(Float64 a, Pair b) { return Splat(a) / b; }
Pair operator+(Pair a, Float64 b) { return a + Splat(b); }
Mask operator>(Pair a, Float64 b) { return a > Splat(b); }
Mask operator>=(Pair a, Float64 b) { return a >= Splat(b); }
Mask operator==(Pair a, Float64 b) { return a == Splat(b); }

struct PairVector
{
	Pair x, y, z;
};

PairVector operator+(const PairVector& a, const PairVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
PairVector operator-(const PairVector& a, const PairVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
PairVector operator*(const PairVector& a, Pair s) { return {a.x * s, a.y * s, a.z * s}; }

struct PairQuat
{
	Pair w, x, y, z;
};

struct PairMatrix
{
	PairVector off, v1, v2, v3;
};

// MatrixParts of two clones.
struct PairParts
{
	PairQuat rotation;
	PairVector lengths;
	PairVector off;
};

PairVector Gather(const Vector64& first, const Vector64& second)
{
	return {Lanes(first.x, second.x), Lanes(first.y, second.y), Lanes(first.z, second.z)};
}

PairMatrix Gather(const Matrix64& first, const Matrix64& second)
{
	return {Gather(first.off, second.off), Gather(first.v1, second.v1), Gather(first.v2, second.v2),
			Gather(first.v3, second.v3)};
}

void Scatter(const PairVector& v, Vector64& first, Vector64* second)
{
	first = {First(v.x), First(v.y), First(v.z)};
	if (second != nullptr)
		*second = {Second(v.x), Second(v.y), Second(v.z)};
}

// The first lane into `first`, the second into `second` unless that is null.
void Scatter(const PairMatrix& m, Matrix64& first, Matrix64* second)
{
	Scatter(m.off, first.off, second != nullptr ? &second->off : nullptr);
	Scatter(m.v1, first.v1, second != nullptr ? &second->v1 : nullptr);
	Scatter(m.v2, first.v2, second != nullptr ? &second->v2 : nullptr);
	Scatter(m.v3, first.v3, second != nullptr ? &second->v3 : nullptr);
}

Pair LengthOf(const PairVector& v)
{
	return Sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// MatrixToQuaternion in both lanes. Its four readings share their form: the square root r of one of four sums, the
// component that sum names at r / 2, the other three sums or differences of two off-diagonal terms over 2r.
PairQuat QuaternionOf(const PairMatrix& m)
{
	const Pair a = m.v1.x;
	const Pair b = m.v2.y;
	const Pair c = m.v3.z;
	const Mask byTrace = a + b + c > 0.0;
	const Mask byA = !byTrace && a > b && a > c;
	const Mask byB = !byTrace && !byA && b > c;
	const Pair sum = Select(byTrace, a + b + c + 1.0,
							Select(byA, 1.0 + a - b - c, Select(byB, 1.0 + b - a - c, 1.0 + c - a - b)));
	const Pair root = Sqrt(sum);
	const Pair half = 0.5 * root;
	const Pair d = 0.5 / root;
	const Pair yz = (m.v3.y - m.v2.z) * d;
	const Pair zx = (m.v1.z - m.v3.x) * d;
	const Pair xy = (m.v2.x - m.v1.y) * d;
	const Pair xyPlus = (m.v2.x + m.v1.y) * d;
	const Pair xzPlus = (m.v3.x + m.v1.z) * d;
	const Pair yzPlus = (m.v3.y + m.v2.z) * d;
	PairQuat q;
	q.w = Select(byTrace, half, Select(byA, yz, Select(byB, zx, xy)));
	q.x = Select(byTrace, yz, Select(byA, half, Select(byB, xyPlus, xzPlus)));
	q.y = Select(byTrace, zx, Select(byA, xyPlus, Select(byB, half, yzPlus)));
	q.z = Select(byTrace, xy, Select(byA, xzPlus, Select(byB, yzPlus, half)));
	return q;
}

PairParts PartsOf(const PairMatrix& m)
{
	const PairVector lengths{LengthOf(m.v1), LengthOf(m.v2), LengthOf(m.v3)};
	const auto over = [](Pair length) { return Select(length == 0.0, Splat(0.0), 1.0 / length); };
	const PairMatrix unit{m.off, m.v1 * over(lengths.x), m.v2 * over(lengths.y), m.v3 * over(lengths.z)};
	return {QuaternionOf(unit), lengths, m.off};
}

Pair Dot(const PairQuat& a, const PairQuat& b)
{
	return a.w * b.w + (a.x * b.x + a.y * b.y + a.z * b.z);
}

// Quat::Blend in both lanes.
PairQuat BlendOf(const PairQuat& a, const PairQuat& b, Pair t)
{
	const Pair s = 1.0 - t;
	const Pair d = Dot(a, b);
	const Pair c = Sqrt(4.0 * s * t * d * d + (s - t) * (s - t));
	const Pair k = (s + t + c) * c;
	const Mask curved = k > 0.0;
	const Pair wa = Select(curved, Sqrt((s - t + c) * s / k), s);
	Pair wb = Select(curved, Sqrt((t - s + c) * t / k), t);
	wb = Select(d >= 0.0, wb, -wb);
	const PairQuat q{wa * a.w + wb * b.w, a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb};
	const Pair length = Sqrt(Dot(q, q));
	const Mask zero = length == 0.0;
	return {Select(zero, q.w, q.w / length), Select(zero, q.x, q.x / length), Select(zero, q.y, q.y / length),
			Select(zero, q.z, q.z / length)};
}

PairParts Blended(const PairParts& a, const PairParts& b, Pair t)
{
	return {BlendOf(a.rotation, b.rotation, t), a.lengths + (b.lengths - a.lengths) * t, a.off + (b.off - a.off) * t};
}

PairMatrix MatrixOf(const PairParts& parts)
{
	const Pair w = parts.rotation.w;
	const Pair x = parts.rotation.x;
	const Pair y = parts.rotation.y;
	const Pair z = parts.rotation.z;
	PairMatrix m;
	m.off = parts.off;
	m.v1 = PairVector{1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y - w * z), 2.0 * (w * y + x * z)} * parts.lengths.x;
	m.v2 = PairVector{2.0 * (w * z + x * y), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z - w * x)} * parts.lengths.y;
	m.v3 = PairVector{2.0 * (x * z - w * y), 2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y)} * parts.lengths.z;
	return m;
}

// How many pairs of clones are blended step by step, so that the chains of square roots and divisions of different
// pairs overlap.
constexpr Int64 MATRIX_PAIRS = 4;
constexpr Int64 MATRIX_BATCH = 2 * MATRIX_PAIRS;

// What ApplyCachedFrame hands each kind of array: the cached frame, the next one, the live data and how to blend.
struct Blend
{
	const CloneData* current;
	const CloneData* next;
	CloneData* live;
	const Float64* weights;
	// Clones with a live value, a cached value and a weight.
	Int64 count;
	Float64 s;
	Float64 t;
	Bool interpolate;

	// Calls `apply` (live element, cached element, next element, weight x s) for every clone whose weight x s is not
	// 0: such a clone keeps its live values as they are.
	template <typename T, typename View, typename Apply>
	void Each(Int32 id, const T& fallback, View view, Apply apply) const
	{
		CloneArrayView<T> l = (live->*view)(id, fallback);
		if (l.data == nullptr)
			return;
		const CloneArrayView<T> c = (current->*view)(id, fallback);
		const CloneArrayView<T> n = (next->*view)(id, fallback);
		for (Int64 j = 0; j < count; ++j)
		{
			const Float64 w = s * weights[j];
			if (w != 0.0)
				apply(l[j], c[j], n[j], weights[j], w);
		}
	}

	// The matrices as Each would blend them, each clone as reverix::PlayMatrix plays it. A matrix takes the most work
	// per clone: three taken apart and two rotations blended, each a chain of square roots and divisions. The clones
	// that move go two by two, and a batch of pairs step by step.
	void Matrices(Int32 id) const
	{
		CloneArrayView<Matrix64> l = live->GetMatrixArray(id, Matrix64{});
		if (l.data == nullptr)
			return;
		const CloneArrayView<Matrix64> c = current->GetMatrixArray(id, Matrix64{});
		const CloneArrayView<Matrix64> n = next->GetMatrixArray(id, Matrix64{});
		const Pair fraction = Splat(t);
		Int64 clones[MATRIX_BATCH];
		Float64 w[MATRIX_BATCH];
		PairParts cached[MATRIX_PAIRS];
		PairParts other[MATRIX_PAIRS];
		for (Int64 first = 0; first < count; first += MATRIX_BATCH)
		{
			// The clones of the batch that move at all; an odd one out is paired with itself and written once.
			Int64 k = 0;
			for (Int64 j = first; j < std::min(first + MATRIX_BATCH, count); ++j)
			{
				w[k] = s * weights[j];
				clones[k] = j;
				k += w[k] != 0.0 ? 1 : 0;
			}
			if (k == 0)
				continue;
			if (k % 2 != 0)
			{
				clones[k] = clones[k - 1];
				w[k] = w[k - 1];
			}
			const Int64 pairs = (k + 1) / 2;
			for (Int64 p = 0; p < pairs; ++p)
				cached[p] = PartsOf(Gather(c[clones[2 * p]], c[clones[2 * p + 1]]));
			// The cached matrix blended toward the next one stays in parts: taking it apart again for the blend from
			// the live matrix would only give the same parts back.
			if (interpolate)
			{
				for (Int64 p = 0; p < pairs; ++p)
					other[p] = PartsOf(Gather(n[clones[2 * p]], n[clones[2 * p + 1]]));
				for (Int64 p = 0; p < pairs; ++p)
					cached[p] = Blended(cached[p], other[p], fraction);
			}
			for (Int64 p = 0; p < pairs; ++p)
				other[p] = PartsOf(Gather(l[clones[2 * p]], l[clones[2 * p + 1]]));
			for (Int64 p = 0; p < pairs; ++p)
				Scatter(MatrixOf(Blended(other[p], cached[p], Lanes(w[2 * p], w[2 * p + 1]))), l[clones[2 * p]],
						2 * p + 1 < k ? &l[clones[2 * p + 1]] : nullptr);
		}
	}
};

} // namespace

namespace reverix
{

PlaybackPosition PlaybackPositionOf(Float64 numerator, Float64 denominator, Int32 fps)
{
	PlaybackPosition at;
	at.frame = FrameOf(numerator, denominator, fps);
	const Float64 exact = fps * numerator / denominator;
	const Float64 n = at.frame;
	if (at.frame > 0)
	{
		at.fraction = exact - std::trunc(exact / n) * n;
		if (at.fraction < 0.0)
			at.fraction += n;
	}
	else if (at.frame < 0)
	{
		// Truncation puts a negative frame at or above the exact position, where the rule above frame 0 would give a
		// fraction of minus several frames and play far beyond the cached ones.
		const Float64 above = exact - n;
		at.fraction = above >= 0.0 && above < 1.0 ? above : 0.0;
	}
	return at;
}

Matrix64 NormalizeMatrixAxes(const Matrix64& m)
{
	return m.GetNormalized();
}

Quat MatrixToQuaternion(const Matrix64& m)
{
	const Float64 a = m.v1.x;
	const Float64 b = m.v2.y;
	const Float64 c = m.v3.z;
	Quat q;
	if (a + b + c > 0.0)
	{
		const Float64 root = std::sqrt(a + b + c + 1.0);
		const Float64 s = 0.5 / root;
		q.w = 0.5 * root;
		q.v = {(m.v3.y - m.v2.z) * s, (m.v1.z - m.v3.x) * s, (m.v2.x - m.v1.y) * s};
	}
	else if (a > b && a > c)
	{
		const Float64 f = std::sqrt(1.0 + a - b - c);
		const Float64 d = 1.0 / (2.0 * f);
		q.v = {f / 2.0, (m.v2.x + m.v1.y) * d, (m.v3.x + m.v1.z) * d};
		q.w = (m.v3.y - m.v2.z) * d;
	}
	else if (b > c)
	{
		const Float64 f = std::sqrt(1.0 + b - a - c);
		const Float64 d = 1.0 / (2.0 * f);
		q.v = {(m.v1.y + m.v2.x) * d, f / 2.0, (m.v3.y + m.v2.z) * d};
		q.w = (m.v1.z - m.v3.x) * d;
	}
	else
	{
		const Float64 f = std::sqrt(1.0 + c - a - b);
		const Float64 d = 1.0 / (2.0 * f);
		q.v = {(m.v3.x + m.v1.z) * d, (m.v3.y + m.v2.z) * d, f / 2.0};
		q.w = (m.v2.x - m.v1.y) * d;
	}
	return q;
}

Matrix64 InterpolateMatrix(const Matrix64& a, const Matrix64& b, Float64 t)
{
	return MatrixOf(Blended(PartsOf(a), PartsOf(b), t));
}

Matrix64 PlayMatrix(const Matrix64& live, const Matrix64& cached, const Matrix64& next, Float64 t, Float64 w,
					Bool interpolate)
{
	MatrixParts parts = PartsOf(cached);
	if (interpolate)
		parts = Blended(parts, PartsOf(next), t);
	return MatrixOf(Blended(PartsOf(live), parts, w));
}

} // namespace reverix

void Reverix::ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* effectorValues,
						   CloneData* clones)
{
	const BaseContainer* data = op != nullptr ? op->GetDataInstance() : nullptr;
	if (data == nullptr || doc == nullptr || effectorValues == nullptr || clones == nullptr)
		return;
	// The list, not the stored count, bounds every index: a copy whose records could not be shared keeps the count.
	const Int64 frames = std::min<Int64>(_frameCount, _frames.GetCount());
	if (_state != STATE_VALID || frames <= 0)
		return;
	const BaseTime time = doc->GetTime();
	const reverix::PlaybackPosition at =
		reverix::PlaybackPositionOf(time.GetNumerator(), time.GetDenominator(), doc->GetFps());
	Int64 index = static_cast<Int64>(at.frame) - _firstFrame - data->GetInt32(OFFSET);
	Bool interpolate = false;
	switch (data->GetInt32(MODE))
	{
		case MODE_RANGE:
			interpolate = true;
			break;
		case MODE_SNAPSHOT:
			// A snapshot ignores the time.
			index = frames == 1 ? 0 : data->GetInt32(SNAPSHOT_FRAME);
			break;
		default:
			return;
	}
	if (index < 0 || index >= frames)
		return;
	Float64 s;
	std::memcpy(&s, static_cast<const unsigned char*>(effectorValues) + BLEND_FACTOR_OFFSET, sizeof(s));
	static_cast<void>(ApplyCachedFrame(*data, clones, static_cast<Int32>(index),
									   GetCloneWeights(doc, generator, clones, WEIGHT_MODE), s, at.fraction,
									   interpolate));
}

Bool Reverix::ApplyCachedFrame(const BaseContainer& data, CloneData* clones, Int32 index, const CloneWeights* weights,
							   Float64 s, Float64 t, Bool interpolate) const
{
	if (clones == nullptr || weights == nullptr || weights->weights == nullptr || index < 0
		|| index >= _frames.GetCount())
		return true;
	const CloneData* current = _frames[index];
	const CloneData* next = index + 1 < _frames.GetCount() ? _frames[index + 1] : current;
	const Blend blend{current,
					  next,
					  clones,
					  weights->weights,
					  std::min({clones->GetCount(), current->GetCount(), weights->count}),
					  s,
					  interpolate ? t : 0.0,
					  interpolate};
	for (Int32 i = 0; i < current->GetArrayCount(); ++i)
	{
		const Int32 id = current->GetArrayId(i);
		if (!data.GetBool(APPLY_ARRAY + reverix::ArrayNumberOf(id)))
			continue;
		switch (current->GetArrayType(i))
		{
			case CLONEARRAYTYPE_VECTOR:
			case CLONEARRAYTYPE_VECTOR64:
				blend.Each(id, Vector64{}, &CloneData::GetVectorArray,
						   [&blend](Vector64& l, const Vector64& c, const Vector64& n, Float64, Float64 w) {
							   const Vector64 v = blend.interpolate ? c + (n - c) * blend.t : c;
							   l = l + (v - l) * w;
						   });
				break;
			case CLONEARRAYTYPE_FLOAT:
				blend.Each(id, Float64{0.0}, &CloneData::GetFloatArray,
						   [&blend](Float64& l, Float64 c, Float64 n, Float64, Float64 w) {
							   const Float64 v = blend.interpolate ? c + (n - c) * blend.t : c;
							   l = l + (v - l) * w;
						   });
				break;
			case CLONEARRAYTYPE_INT32:
				// Whole numbers take the cached frame's value, never one between frames.
				blend.Each(id, Int32{0}, &CloneData::GetInt32Array,
						   [&blend](Int32& l, Int32 c, Int32, Float64 weight, Float64) {
							   l = BlendedInt32(l, c, blend.s, weight);
						   });
				break;
			case CLONEARRAYTYPE_MATRIX:
				blend.Matrices(id);
				break;
			default:
				break;
		}
	}
	return true;
}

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

// How many clones' matrices are blended side by side.
constexpr Int64 MATRIX_BATCH = 8;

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

	// The matrices as Each would blend them. A matrix takes the most work per clone: three taken apart and two
	// rotations blended, each a chain of square roots and divisions, one waiting for the last. Done step by step over
	// a batch of clones, the chains of different clones run side by side.
	void Matrices(Int32 id) const
	{
		CloneArrayView<Matrix64> l = live->GetMatrixArray(id, Matrix64{});
		if (l.data == nullptr)
			return;
		const CloneArrayView<Matrix64> c = current->GetMatrixArray(id, Matrix64{});
		const CloneArrayView<Matrix64> n = next->GetMatrixArray(id, Matrix64{});
		Int64 clones[MATRIX_BATCH];
		Float64 w[MATRIX_BATCH];
		MatrixParts cached[MATRIX_BATCH];
		MatrixParts other[MATRIX_BATCH];
		for (Int64 first = 0; first < count; first += MATRIX_BATCH)
		{
			// The clones of the batch that move at all.
			Int64 k = 0;
			for (Int64 j = first; j < std::min(first + MATRIX_BATCH, count); ++j)
			{
				w[k] = s * weights[j];
				clones[k] = j;
				k += w[k] != 0.0 ? 1 : 0;
			}
			for (Int64 i = 0; i < k; ++i)
				cached[i] = PartsOf(c[clones[i]]);
			// The cached matrix blended toward the next one stays in parts: taking it apart again for the blend from
			// the live matrix would only give the same parts back.
			if (interpolate)
			{
				for (Int64 i = 0; i < k; ++i)
					other[i] = PartsOf(n[clones[i]]);
				for (Int64 i = 0; i < k; ++i)
					cached[i] = Blended(cached[i], other[i], t);
			}
			for (Int64 i = 0; i < k; ++i)
				other[i] = PartsOf(l[clones[i]]);
			for (Int64 i = 0; i < k; ++i)
				l[clones[i]] = MatrixOf(Blended(other[i], cached[i], w[i]));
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

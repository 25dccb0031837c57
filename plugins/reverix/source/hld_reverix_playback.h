// The mathematics of playing a cache back: where a document time falls among the cached frames, and the blend of two
// clone matrices by axis lengths, rotation and offset separately. Plain values; nothing here calls the host.
#pragma once

#include "hld_matrix.h"
#include "hld_quaternion.h"

namespace reverix
{

using ostrid::Float64;
using ostrid::Int32;

// A document time as playback reads it: the frame it falls on, and how far it lies toward the next frame.
struct PlaybackPosition
{
	Int32 frame = 0;
	Float64 fraction = 0.0;
};

// The frame is FrameOf's. The fraction is 0 at frame 0; above it, the fractional part of the exact position
// fps x numerator / denominator; below it, how far the exact position lies above the frame when that is less than a
// frame, else 0. It is never negative and never a whole frame.
PlaybackPosition PlaybackPositionOf(Float64 numerator, Float64 denominator, Int32 fps);

// The matrix with each axis scaled to length 1; a zero axis stays zero, the offset is kept.
Matrix64 NormalizeMatrixAxes(const Matrix64& m);

// The rotation of a matrix of unit, orthogonal axes, read from the largest of its diagonal terms (or from the trace
// when that is positive) so that a half turn is read as exactly as a small one.
Quat MatrixToQuaternion(const Matrix64& m);

// From a (t = 0) to b (t = 1): axis lengths and offset blended linearly, the rotation by Quat::Blend. The result has
// orthogonal axes whatever a and b are, so shear and mirroring do not come through, not even at t = 0.
Matrix64 InterpolateMatrix(const Matrix64& a, const Matrix64& b, Float64 t);

// A live clone matrix played toward a cached one by w: InterpolateMatrix (live, cached blended toward next by t, w),
// except that the cached blend goes on in its parts rather than as a matrix taken apart again. Playback moves every
// clone as this does, to the bit.
Matrix64 PlayMatrix(const Matrix64& live, const Matrix64& cached, const Matrix64& next, Float64 t, Float64 w,
					ostrid::Bool interpolate);

} // namespace reverix

// What the renderer and a render effect of the 15000 generation agree on, apart from the node part: where the
// renderer's entries lie in the 576-byte registration record, the call record Execute is handed, the ray CreateRay
// writes, the ray camera and the render settings the renderer answers. The bridge lays its records out to these
// numbers and the stand-in host reads them from here.
#pragma once

#include "ostrid/apibase.h"

namespace hld::videopost
{

using ostrid::Int;
using ostrid::Int32;

// The registration record (PLUGINTYPE VIDEOPOST): the node part of the long layout, then the priority and the
// renderer's entries. A zero word lies between ComputeDiffuseCaustic and CreateRay.
inline constexpr Int RECORD_BYTES = 576;
inline constexpr Int PRIORITY = 320;
inline constexpr Int ENTRY_DRAW = 328;
inline constexpr Int ENTRY_GET_RENDER_INFO = 344;
inline constexpr Int ENTRY_EXECUTE = 352;
inline constexpr Int ZERO_WORD = 416;
inline constexpr Int ENTRY_CREATE_RAY = 424;

// GetRenderInfo's bit of an effect that makes every camera ray itself.
inline constexpr Int32 INFO_CUSTOM_LENS = 1024;

// The call record of Execute: the kind of call as the second Int32, the renderer's volume data and render as
// pointers. The host's record is larger; the stand-in's ends after the last field an effect reads.
inline constexpr Int CALL_KIND = 4;
inline constexpr Int CALL_VOLUME_DATA = 48;
inline constexpr Int CALL_RENDER = 88;
inline constexpr Int CALL_RECORD_BYTES = 96;
// The call made once at the start of a render, before any ray is asked for.
inline constexpr Int32 CALL_RENDER_START = 4;

// The ray: origin (three Float64) then unit direction.
inline constexpr Int RAY_BYTES = 48;
inline constexpr Int RAY_ORIGIN = 0;
inline constexpr Int RAY_DIRECTION = 24;

// The ray camera the volume data answers for this constant; its first bytes are the camera matrix (offset and three
// axes, twelve Float64).
inline constexpr Int32 RAY_CAMERA_KIND = 2;
inline constexpr Int RAY_CAMERA_MATRIX_BYTES = 96;

// Render settings in the container GetRenderData fills: the image size in pixels as Float.
inline constexpr Int32 RENDER_SETTING_WIDTH = 5008;
inline constexpr Int32 RENDER_SETTING_HEIGHT = 5009;

} // namespace hld::videopost

// The running render as a render effect reaches it: thin wrappers over the host's render functions (the RenderFunctions
// sub-table of HLDOS), and the render start record filled from a document. Only the 15000 build carries them.
//
// The entries that only pass their words through are the table's own wrappers,
// hld::api15000::RenderFunctions::Entry<n>; the ones below add a step of their own.
#pragma once

#include "hld_basecontainer.h"
#include "hld_basetime.h"
#include "hld_matrix.h"
#include "hldos_generations.h"

#include <cstddef>

class BaseBitmap;
class BaseDocument;

static_assert(HLD_API_VERSION == 15000, "the render functions are those of the 15000 host generation");

// The renderer's camera of a render. Only its leading matrix is read here: offset and three axes.
struct RayCamera
{
	Matrix64 matrix;
};
static_assert(offsetof(RayCamera, matrix) == 0 && sizeof(Matrix64) == 96);

// The running render, a host handle.
class Render
{
public:
	Render() = delete;
	~Render() = delete;

	// A copy of the running render's settings.
	BaseContainer GetRenderData();
};

// The renderer's per-ray data, a host handle.
class VolumeData
{
public:
	VolumeData() = delete;
	~VolumeData() = delete;

	// The render's camera; null when the renderer has none.
	const RayCamera* GetRayCamera();
};

// Renders the document with the settings into the bitmap; `progress` is handed to the host three times over, as the
// host takes it. Answers the host's render result.
ostrid::Int RenderDocumentWithSettings(BaseDocument* document, const BaseContainer& settings, BaseBitmap* bitmap,
									   ostrid::Int flags, ostrid::Int progress);

// The document settings the render start record carries; what they mean is the host's.
inline constexpr ostrid::Int32 DOCUMENT_SETTING_2101 = 2101;
inline constexpr ostrid::Int32 DOCUMENT_SETTING_2102 = 2102; // read as a Bool

// The frame rate of a render started without a document.
inline constexpr ostrid::Int32 RENDER_START_DEFAULT_FPS = 30;

// What a render starts from, in the host's layout. Every field not filled stays zero (null).
struct RenderInitInfo
{
	ostrid::Int32 version = 0; // 0: the host's API version
	BaseTime time;			   // 8: the document's current time
	ostrid::Int32 fps = 0;	   // 24
	ostrid::String name;	   // 32: the document's name
	void* reserved40 = nullptr;
	void* reserved48 = nullptr;
	void* reserved56 = nullptr;
	BaseDocument* document = nullptr; // 64
	void* reserved72 = nullptr;
	ostrid::Int32 one = 0;		   // 80: 1 once a document filled the record
	ostrid::Int32 setting2102 = 0; // 84: 0 or 1
	ostrid::Int32 setting2101 = 0; // 88

	// Fills the record from the document. Without one only the frame rate is set (30); with one, its name, frame rate
	// and time, then the two settings from its data container when it has one.
	void Init(BaseDocument* document);
};
static_assert(offsetof(RenderInitInfo, time) == 8);
static_assert(offsetof(RenderInitInfo, fps) == 24);
static_assert(offsetof(RenderInitInfo, name) == 32 && sizeof(ostrid::String) == 8);
static_assert(offsetof(RenderInitInfo, reserved40) == 40);
static_assert(offsetof(RenderInitInfo, document) == 64);
static_assert(offsetof(RenderInitInfo, reserved72) == 72);
static_assert(offsetof(RenderInitInfo, one) == 80);
static_assert(offsetof(RenderInitInfo, setting2102) == 84);
static_assert(offsetof(RenderInitInfo, setting2101) == 88);
static_assert(sizeof(RenderInitInfo) == 96);

namespace hld::render
{

// The host objects the render functions make, each with its free: the free takes the handle's address, does nothing
// for a null handle, and the host clears it.
void* NewObject35();
void FreeObject36(void*& handle);
void* NewObject39();
void FreeObject40(void*& handle);
void* NewObject61(ostrid::Int first, ostrid::Int second);
void FreeObject62(void*& handle);
void* NewObject101(ostrid::Int argument);
void FreeObject102(void*& handle);

// Entry 17 on the object a handle holds; 1, without asking the host, for a null handle.
ostrid::Int Query17(const void* handle);

} // namespace hld::render

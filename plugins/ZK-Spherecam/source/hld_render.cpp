/*
 * Reaches the host's render functions: a running render's settings and ray camera, a document
 * rendered into a bitmap, a RenderInitInfo filled from a document, and create and free pairs of
 * host objects. Each wrapper adds only the fixed extra arguments and cleared records the host
 * expects.
 */
#include "hld_render.h"

#include "hld_videopostlayout.h"

#include <cstring>

using ostrid::Int;
using ostrid::Int32;

namespace
{

namespace functions = ::hld::api15000::RenderFunctions;

// The two records a render is handed cleared; the host writes them while it renders. Their size is ours to choose.
struct RenderScratch
{
	ostrid::UChar bytes[64];
};

} // namespace

BaseContainer Render::GetRenderData()
{
	BaseContainer settings;
	functions::GetRenderData(this, &settings);
	return settings;
}

const RayCamera* VolumeData::GetRayCamera()
{
	return static_cast<const RayCamera*>(functions::GetRayCamera(this, hld::videopost::RAY_CAMERA_KIND));
}

Int RenderDocumentWithSettings(BaseDocument* document, const BaseContainer& settings, BaseBitmap* bitmap, Int flags,
							   Int progress)
{
	// Both records start cleared on every call, so nothing from an earlier render reaches the
	// host; the one progress value fills all three progress arguments.
	RenderScratch first{};
	RenderScratch second{};
	return functions::RenderDocument(nullptr, document, &settings, bitmap, flags, progress, progress, progress, &first,
									 &second, Int{0}, Int{0}, Int{0}, Int{0});
}

void RenderInitInfo::Init(BaseDocument* from)
{
	version = hld::t_HLDOS->version;
	// The reserved pointers are cleared before the null check, so even a record for no document
	// has them null.
	reserved40 = reserved48 = reserved56 = reserved72 = nullptr;
	document = from;
	// Without a document only the default frame rate is set; name, time, one and both settings
	// keep what they held.
	if (from == nullptr)
	{
		fps = RENDER_START_DEFAULT_FPS;
		return;
	}
	const auto* node = reinterpret_cast<const BaseList2D*>(from);
	hld::api15000::GeListNodeFunctions::GetName(node, &name);
	fps = hld::api15000::BaseDocumentFunctions::GetFps(from);
	hld::api15000::BaseDocumentFunctions::GetTime(from, &time);
	one = 1;
	const BaseContainer* data = hld::api15000::BaseList2DFunctions::GetDataInstance(node);
	if (data == nullptr)
		return;
	setting2102 = data->GetBool(DOCUMENT_SETTING_2102) ? 1 : 0;
	setting2101 = data->GetInt32(DOCUMENT_SETTING_2101);
}

namespace hld::render
{

void* NewObject35()
{
	return functions::Entry35();
}

void FreeObject36(void*& handle)
{
	FreeThroughAddress<&functions::Entry36_Entry::Call>(handle);
}

void* NewObject39()
{
	return functions::Entry39();
}

void FreeObject40(void*& handle)
{
	FreeThroughAddress<&functions::Entry40_Entry::Call>(handle);
}

void* NewObject61(Int first, Int second)
{
	return functions::Entry61(first, second);
}

void FreeObject62(void*& handle)
{
	FreeThroughAddress<&functions::Entry62_Entry::Call>(handle);
}

void* NewObject101(Int argument)
{
	return functions::Entry101(argument, Int{0});
}

void FreeObject102(void*& handle)
{
	FreeThroughAddress<&functions::Entry102_Entry::Call>(handle);
}

Int Query17(const void* handle)
{
	// A null handle answers 1 without calling the host; any other handle is passed as its address
	// in an integer.
	if (handle == nullptr)
		return 1;
	return functions::Entry17(reinterpret_cast<Int>(handle));
}

} // namespace hld::render

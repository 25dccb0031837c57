/*
 * Gives VideoPostData its default answers and registers a render effect. The defaults take no
 * action and claim nothing: true from the drawing and engine checks, zero from the info and
 * Execute calls, -1 from the stereo camera counts, false from the other stereo and network calls,
 * and zero vectors from the lighting terms. Registration fills one zeroed record with the node
 * part, the priority and a stub for each renderer entry, then hands it to the host with its size.
 */
#include "hld_videopost.h"

#include "hld_general.h"
#include "hld_resource.h"

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

Bool VideoPostData::Draw(GeListNode*, BaseDraw*, BaseDrawHelp*)
{
	return true;
}

void VideoPostData::AllocateBuffers(GeListNode*, Render*, BaseDocument*)
{
}

Int32 VideoPostData::GetRenderInfo(GeListNode*)
{
	// No flag is set, VIDEOPOSTINFO_CUSTOMLENS included.
	return 0;
}

Int32 VideoPostData::Execute(GeListNode*, VideoPostStruct*)
{
	return 0;
}

void VideoPostData::ExecuteLine(GeListNode*, PixelPost*)
{
}

void VideoPostData::ExecutePixel(GeListNode*, PixelPost*, Int32, Int32, Int32, void*)
{
}

void VideoPostData::CalcVolumetric(GeListNode*, VolumeData*)
{
}

void VideoPostData::CalcShadow(GeListNode*, VolumeData*)
{
}

Bool VideoPostData::GlDraw(GeListNode*, BaseDraw*, void*, Int32, Int32, VIDEOPOST_GLDRAW)
{
	return true;
}

Int32 VideoPostData::GetGlInfo(GeListNode*, BaseDocument*, BaseDraw*)
{
	return 0;
}

Vector64 VideoPostData::ComputeDiffuseGI(GeListNode*, VolumeData*, Float)
{
	return {};
}

Vector64 VideoPostData::ComputeDiffuseCaustic(GeListNode*, VolumeData*, Float, Int32)
{
	return {};
}

Vector64 VideoPostData::ComputeVolumeCaustic(GeListNode*, const Vector64&, Int32)
{
	return {};
}

void VideoPostData::CreateRay(GeListNode*, Ray*, Float, Float)
{
}

Int32 VideoPostData::StereoGetCameraCountEditor(GeListNode*, BaseDocument*, BaseDraw*)
{
	return -1;
}

Int32 VideoPostData::StereoGetCameraCountRenderer(GeListNode*, BaseDocument*, BaseContainer*)
{
	return -1;
}

Bool VideoPostData::StereoGetCameraInfo(GeListNode*, BaseDocument*, BaseDraw*, BaseContainer*, Int32, StereoCameraInfo*)
{
	return false;
}

Int32 VideoPostData::StereoGetSceneHookID(GeListNode*)
{
	return 0;
}

Bool VideoPostData::StereoMergeImages(GeListNode*, BaseBitmap*, const BaseBitmap* const*, Int32, const BaseContainer*,
									  ColorSpaceTransformation*)
{
	return false;
}

Bool VideoPostData::RenderEngineCheck(GeListNode*, Int32)
{
	// Accepts every engine id.
	return true;
}

void VideoPostData::SetDiffuseWeight(GeListNode*, Int32, Float)
{
}

void VideoPostData::CreateExtendedRay(GeListNode*, Ray*, Float, Float, Float, Float, Float)
{
}

Bool VideoPostData::NetFrameInit(GeListNode*, BaseDocument*, RenderJob*, Int32, NetRenderData*, MultipassBitmap*,
								 BaseThread*, Int32&)
{
	return false;
}

void VideoPostData::NetFrameFree(GeListNode*)
{
}

Bool VideoPostData::NetFrameMessage(GeListNode*, const HLDUuid&, const NetRenderBuffer&, NetRenderBuffer*)
{
	return false;
}

Bool VideoPostData::NetCreateBuffer(GeListNode*, VideoPostStruct*, Int32, Int32, Int32, Int32, Int32&, Int32&)
{
	return false;
}

Bool RegisterVideoPostPlugin(Int32 id, const ostrid::String& name, Int32 info, NodeDataAllocator allocator,
							 const ostrid::String& descriptionName, Int32 diskLevel, Int32 priority, void* reserved)
{
	// An empty description name skips the description; a failed one stops before the class is
	// registered.
	if (!descriptionName.IsEmpty() && !RegisterDescription(id, descriptionName, nullptr))
		return false;

	// Value-initialised, so reserved324 and reservedTail stay zero.
	VideoPostRegistration record{};
	FillNodePlugin(&record.node, info, allocator, nullptr, diskLevel);
	// The reserved pointer goes into the node part's fill argument word, at offset 80.
	record.node.fillArgument = reserved;
	record.priority = priority;
// Sets each named entry to the stub instantiated for the VideoPostData member of that name.
#define HLD_FILL_VIDEOPOST_ENTRY(Method, Ret, Params) record.Method = &hld::MethodStub<&VideoPostData::Method>::Call;
	// Head entries, then the zero word, then the tail entries, matching the record's field order
	// rather than the slot order.
	HLD_VIDEOPOST_ENTRIES_HEAD(HLD_FILL_VIDEOPOST_ENTRY)
	record.zeroWord = nullptr;
	HLD_VIDEOPOST_ENTRIES_TAIL(HLD_FILL_VIDEOPOST_ENTRY)
#undef HLD_FILL_VIDEOPOST_ENTRY
	return GeRegisterPlugin(PLUGINTYPE_VIDEOPOST, id, name, &record, static_cast<Int32>(sizeof(record)));
}

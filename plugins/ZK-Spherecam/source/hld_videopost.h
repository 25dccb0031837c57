// Render effects (video posts): the VideoPostData base class with a default for every renderer call, the 576-byte
// registration record and its registration. Only the 15000 build carries them.
#pragma once

#include "hld_nodeplugin.h"
#include "hld_vector.h"
#include "hld_videopostlayout.h"

#include <cstddef>

class BaseDrawHelp;
class Render;
class PixelPost;
class VolumeData;
class BaseDraw;
class BaseBitmap;
class BaseContainer;
class BaseThread;
class MultipassBitmap;
class RenderJob;
class NetRenderData;
class NetRenderBuffer;
class StereoCameraInfo;
class ColorSpaceTransformation;
struct Ray;
struct HLDUuid;

enum VIDEOPOST_GLDRAW : ostrid::Int32;

// The renderer's calls of Execute, as the call record's kind gives them.
enum VIDEOPOSTCALL : ostrid::Int32
{
	VIDEOPOSTCALL_RENDER = hld::videopost::CALL_RENDER_START,
};

// What the renderer returns from GetRenderInfo: the effect makes every camera ray.
enum : ostrid::Int32
{
	VIDEOPOSTINFO_CUSTOMLENS = hld::videopost::INFO_CUSTOM_LENS,
};

// The host's call record of Execute, as far as a render effect reads it.
class VideoPostStruct
{
public:
	ostrid::Int32 reserved0;
	VIDEOPOSTCALL vp; // 4: which call this is
	ostrid::UChar reserved8[40];
	VolumeData* vd; // 48: the renderer's volume data
	ostrid::UChar reserved56[32];
	Render* render; // 88: the running render
};
static_assert(offsetof(VideoPostStruct, vp) == hld::videopost::CALL_KIND
			  && offsetof(VideoPostStruct, vd) == hld::videopost::CALL_VOLUME_DATA
			  && offsetof(VideoPostStruct, render) == hld::videopost::CALL_RENDER
			  && sizeof(VideoPostStruct) == hld::videopost::CALL_RECORD_BYTES);

static_assert(HLD_API_VERSION == 15000, "the render-effect record is laid out for the 15000 host generation");

// A render effect. Slots 0 to 16 are NodeData's; the renderer's calls follow from slot 17 in declaration order, each
// answering as an effect that does nothing would. Host objects pass through untouched.
class VideoPostData : public NodeData
{
public:
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;
	using Float = ostrid::Float;

	virtual Bool Draw(GeListNode* node, BaseDraw* view, BaseDrawHelp* help);				// 17
	virtual void AllocateBuffers(GeListNode* node, Render* render, BaseDocument* document); // 18
	virtual Int32 GetRenderInfo(GeListNode* node);											// 19
	virtual Int32 Execute(GeListNode* node, VideoPostStruct* call);							// 20
	virtual void ExecuteLine(GeListNode* node, PixelPost* pixel);							// 21
	virtual void ExecutePixel(GeListNode* node, PixelPost* pixel, Int32 x, Int32 subpixel, Int32 rayId,
							  void* oversample);					   // 22
	virtual void CalcVolumetric(GeListNode* node, VolumeData* volume); // 23
	virtual void CalcShadow(GeListNode* node, VolumeData* volume);	   // 24
	virtual Bool GlDraw(GeListNode* node, BaseDraw* view, void* frameBuffer, Int32 colorTexture, Int32 depthTexture,
						VIDEOPOST_GLDRAW flags);																   // 25
	virtual Int32 GetGlInfo(GeListNode* node, BaseDocument* document, BaseDraw* view);							   // 26
	virtual Vector64 ComputeDiffuseGI(GeListNode* node, VolumeData* volume, Float weight);						   // 27
	virtual Vector64 ComputeDiffuseCaustic(GeListNode* node, VolumeData* volume, Float weight, Int32 index);	   // 28
	virtual Vector64 ComputeVolumeCaustic(GeListNode* node, const Vector64& position, Int32 index);				   // 29
	virtual void CreateRay(GeListNode* node, Ray* ray, Float x, Float y);										   // 30
	virtual Int32 StereoGetCameraCountEditor(GeListNode* node, BaseDocument* document, BaseDraw* view);			   // 31
	virtual Int32 StereoGetCameraCountRenderer(GeListNode* node, BaseDocument* document, BaseContainer* settings); // 32
	virtual Bool StereoGetCameraInfo(GeListNode* node, BaseDocument* document, BaseDraw* view, BaseContainer* settings,
									 Int32 index, StereoCameraInfo* info); // 33
	virtual Int32 StereoGetSceneHookID(GeListNode* node);				   // 34
	virtual Bool StereoMergeImages(GeListNode* node, BaseBitmap* destination, const BaseBitmap* const* sources,
								   Int32 count, const BaseContainer* settings,
								   ColorSpaceTransformation* transformation);								 // 35
	virtual Bool RenderEngineCheck(GeListNode* node, Int32 engineId);										 // 36
	virtual void SetDiffuseWeight(GeListNode* node, Int32 index, Float weight);								 // 37
	virtual void CreateExtendedRay(GeListNode* node, Ray* ray, Float x, Float y, Float a, Float b, Float c); // 38
	virtual Bool NetFrameInit(GeListNode* node, BaseDocument* document, RenderJob* job, Int32 frame,
							  NetRenderData* data, MultipassBitmap* bitmap, BaseThread* thread, Int32& result); // 39
	virtual void NetFrameFree(GeListNode* node);																// 40
	virtual Bool NetFrameMessage(GeListNode* node, const HLDUuid& peer, const NetRenderBuffer& data,
								 NetRenderBuffer* result); // 41
	virtual Bool NetCreateBuffer(GeListNode* node, VideoPostStruct* call, Int32 x1, Int32 y1, Int32 x2, Int32 y2,
								 Int32& chunkId, Int32& chunkCount); // 42
};

// The renderer's entries of the record in record order, which is not the slot order: M(Method, Ret, Params). A zero
// word lies between the two lists.
#define HLD_VIDEOPOST_ENTRIES_HEAD(M)                                                                                  \
	M(Draw, Bool, (GeListNode*, BaseDraw*, BaseDrawHelp*))                                                             \
	M(AllocateBuffers, void, (GeListNode*, Render*, BaseDocument*))                                                    \
	M(GetRenderInfo, Int32, (GeListNode*))                                                                             \
	M(Execute, Int32, (GeListNode*, VideoPostStruct*))                                                                 \
	M(ExecuteLine, void, (GeListNode*, PixelPost*))                                                                    \
	M(ExecutePixel, void, (GeListNode*, PixelPost*, Int32, Int32, Int32, void*))                                       \
	M(CalcVolumetric, void, (GeListNode*, VolumeData*))                                                                \
	M(CalcShadow, void, (GeListNode*, VolumeData*))                                                                    \
	M(GlDraw, Bool, (GeListNode*, BaseDraw*, void*, Int32, Int32, VIDEOPOST_GLDRAW))                                   \
	M(ComputeDiffuseGI, Vector64, (GeListNode*, VolumeData*, Float))                                                   \
	M(ComputeDiffuseCaustic, Vector64, (GeListNode*, VolumeData*, Float, Int32))
#define HLD_VIDEOPOST_ENTRIES_TAIL(M)                                                                                  \
	M(CreateRay, void, (GeListNode*, Ray*, Float, Float))                                                              \
	M(GetGlInfo, Int32, (GeListNode*, BaseDocument*, BaseDraw*))                                                       \
	M(StereoGetCameraCountEditor, Int32, (GeListNode*, BaseDocument*, BaseDraw*))                                      \
	M(StereoGetCameraInfo, Bool, (GeListNode*, BaseDocument*, BaseDraw*, BaseContainer*, Int32, StereoCameraInfo*))    \
	M(StereoGetSceneHookID, Int32, (GeListNode*))                                                                      \
	M(StereoMergeImages, Bool,                                                                                         \
	  (GeListNode*, BaseBitmap*, const BaseBitmap* const*, Int32, const BaseContainer*, ColorSpaceTransformation*))    \
	M(StereoGetCameraCountRenderer, Int32, (GeListNode*, BaseDocument*, BaseContainer*))                               \
	M(RenderEngineCheck, Bool, (GeListNode*, Int32))                                                                   \
	M(ComputeVolumeCaustic, Vector64, (GeListNode*, const Vector64&, Int32))                                           \
	M(SetDiffuseWeight, void, (GeListNode*, Int32, Float))                                                             \
	M(CreateExtendedRay, void, (GeListNode*, Ray*, Float, Float, Float, Float, Float))                                 \
	M(NetFrameInit, Bool,                                                                                              \
	  (GeListNode*, BaseDocument*, RenderJob*, Int32, NetRenderData*, MultipassBitmap*, BaseThread*, Int32&))          \
	M(NetFrameFree, void, (GeListNode*))                                                                               \
	M(NetFrameMessage, Bool, (GeListNode*, const HLDUuid&, const NetRenderBuffer&, NetRenderBuffer*))                  \
	M(NetCreateBuffer, Bool, (GeListNode*, VideoPostStruct*, Int32, Int32, Int32, Int32, Int32&, Int32&))

// The registration record of a render effect; every byte not named stays zero.
struct VideoPostRegistration
{
	using Bool = ostrid::Bool;
	using Int32 = ostrid::Int32;
	using Float = ostrid::Float;

	NODEPLUGIN node;   // 0
	Int32 priority;	   // 320
	Int32 reserved324; // 324
#define HLD_VIDEOPOST_ENTRY_FIELD(Method, Ret, Params) hld::NodeEntryOf<Ret Params>::Type Method;
	HLD_VIDEOPOST_ENTRIES_HEAD(HLD_VIDEOPOST_ENTRY_FIELD)
	void* zeroWord; // 416: written as null
	HLD_VIDEOPOST_ENTRIES_TAIL(HLD_VIDEOPOST_ENTRY_FIELD)
#undef HLD_VIDEOPOST_ENTRY_FIELD
	ostrid::UChar reservedTail[32]; // 544
};

namespace hld::videopost_layout
{
inline constexpr const generations::Generation& GENERATION = records::GENERATION;
static_assert(sizeof(VideoPostRegistration) == videopost::RECORD_BYTES);
// The reserved pointer takes the node part's word ahead of the register argument, which the long node part has.
static_assert(GENERATION.nodePart.fillArgument == 80 && GENERATION.nodePart.registerArgument == 88);
static_assert(GENERATION.nodePart.icon == 96 && GENERATION.nodePart.allocator == 104);
static_assert(generations::NodeMethodOffset(GENERATION, nodeplugin_layout::CopyTo) == 144);
static_assert(generations::NodeMethodOffset(GENERATION, nodeplugin_layout::Message) == 152);
static_assert(generations::NodeMethodOffset(GENERATION, nodeplugin_layout::SetDParameter) == 192);
static_assert(generations::NodeMethodOffset(GENERATION, nodeplugin_layout::GetDEnabling) == 200);
static_assert(generations::NodeMethodOffset(GENERATION, nodeplugin_layout::IsDocumentRelated) == 232);
static_assert(offsetof(VideoPostRegistration, priority) == videopost::PRIORITY);
static_assert(offsetof(VideoPostRegistration, Draw) == videopost::ENTRY_DRAW);
static_assert(offsetof(VideoPostRegistration, GetRenderInfo) == videopost::ENTRY_GET_RENDER_INFO);
static_assert(offsetof(VideoPostRegistration, Execute) == videopost::ENTRY_EXECUTE);
static_assert(offsetof(VideoPostRegistration, ComputeDiffuseCaustic) == 408);
static_assert(offsetof(VideoPostRegistration, zeroWord) == videopost::ZERO_WORD);
static_assert(offsetof(VideoPostRegistration, CreateRay) == videopost::ENTRY_CREATE_RAY);
static_assert(offsetof(VideoPostRegistration, NetCreateBuffer) == 536);
} // namespace hld::videopost_layout

// Registers a render effect: its description first when `descriptionName` is not empty (false at once when that
// fails), then the class (PLUGINTYPE VIDEOPOST) with a 576-byte record. True when the host accepted it.
ostrid::Bool RegisterVideoPostPlugin(ostrid::Int32 id, const ostrid::String& name, ostrid::Int32 info,
									 NodeDataAllocator allocator, const ostrid::String& descriptionName,
									 ostrid::Int32 diskLevel, ostrid::Int32 priority, void* reserved);

// Refinewarp: a deformer that samples a falloff at every point of its parent, selects the points where the falloff
// weighs more than a half, turns them into a polygon selection and lets the host subdivide those polygons, so that
// only the part of the mesh inside the falloff is refined.
#pragma once

#include "hld_falloff.h"
#include "hld_objectplugin.h"

class Refinewarp : public ObjectData
{
public:
	static constexpr Int32 PLUGIN_ID = 1028435;

	// Parameters. The falloff keeps its own parameters in the same container.
	static constexpr Int32 SUBDIVISIONS = 10000; // Int32, default 1: the command's 2101
	static constexpr Int32 ANGLE_LIMIT = 10001;	 // Bool, default false: the command's 2098
	static constexpr Int32 ANGLE = 10002;		 // Float, default 3.14: the command's 2099
	static constexpr Int32 BANNER = 10003;		 // bitmap button: opens the maker's web page
	static constexpr Int32 FALLOFF_TYPE = 5105;	 // Int32, default FALLOFF_SPHERE
	static constexpr Int32 FALLOFF_SPHERE = 1019543;

	static NodeData* Alloc();
	~Refinewarp() override;

	Bool Init(GeListNode* node) override;
	Bool Message(GeListNode* node, Int32 type, void* data) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;
	Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
	Bool GetDParameter(GeListNode* node, const DescID& id, GeData& value, DESCFLAGS_GET& flags) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;
	Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override;
	DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
	Bool AddToExecution(BaseObject* op, PriorityList* list) override;
	EXECUTIONRESULT Execute(BaseObject* op, BaseDocument* doc, BaseThread* thread, Int32 priority,
							EXECUTIONFLAGS flags) override;
	Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
					  const Matrix64& modifierMatrix, Float lod, Int32 flags, BaseThread* thread) override;
	void CheckDirty(BaseObject* op, BaseDocument* doc) override;
	Int32 GetHandleCount(BaseObject* op) override;
	void GetHandle(BaseObject* op, Int32 index, HandleInfo& info) override;
	void SetHandle(BaseObject* op, Int32 index, Vector64 position, const HandleInfo& info) override;

	// Answers the host's request for the banner of the description: the bitmap of res/banner.psd, when the request
	// is for BANNER and the file is there. Always true.
	virtual Bool GetBannerBitmap(void* request, GeListNode* node);

	FalloffSampler* Falloff() const { return _falloff; }

private:
	FalloffSampler* _falloff = nullptr;
	Int32 _falloffDirty = 0;
};

// Registers the deformer; false when the host refused it.
ostrid::Bool RegisterRefinewarp();

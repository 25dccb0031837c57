// The Patchloft generator: a polygon patch with UVs from four boundary splines, its first four children or four
// linked objects.
#pragma once

#include "hld_baseobject.h"
#include "hld_matrix.h"
#include "hld_objectplugin.h"
#include "hld_patchloft_surface.h"
#include "ostrid/result.h"

#include <array>

class BaseContainer;
class BaseDocument;

class hld_patchloft_ObjectGenerator : public ObjectData
{
public:
	static constexpr ostrid::Int32 PLUGIN_ID = 1038329;

	// Parameters.
	static constexpr ostrid::Int32 CELLS_U = 1000;
	static constexpr ostrid::Int32 CELLS_V = 1001;
	static constexpr ostrid::Int32 PARAMETRISATION = 1006; // to 1009, curves 1 to 4: 0 uniform, else natural
	static constexpr ostrid::Int32 LINK = 1010;            // to 1013
	static constexpr ostrid::Int32 CLEAN_UP = 1014;        // to 1017
	static constexpr ostrid::Int32 CLEAN_UP_DISTANCE = 1018; // to 1021
	static constexpr ostrid::Int32 FLIP = 1022;
	static constexpr ostrid::Int32 TOLERANCE = 1023;
	static constexpr ostrid::Int32 SKIP_JUNCTIONS = 1029;

	static NodeData* Alloc();

	hld_patchloft_ObjectGenerator();
	~hld_patchloft_ObjectGenerator() override;

	Bool Init(GeListNode* node) override;
	Bool Message(GeListNode* node, Int32 type, void* data) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;
	void GetDimension(BaseObject* op, Vector64* center, Vector64* radius) override;
	BaseObject* GetVirtualObjects(BaseObject* op, HierarchyHelp* hh) override;

private:
	struct CurveData
	{
		BaseObject* input = nullptr;
		SplineObject* realSpline = nullptr;
		bool ownsSpline = false; // a cleaned copy of ours, not the host's spline
		Matrix64 matrix;
		bool reversed = false;
		bool cleanUp = false;
		Int32 parametrisation = 0;
		Vector64 first;
		Vector64 last;
		Float cleanUpDistance = 0.0;
	};

	ostrid::Result<void> FillCurveData(CurveData& curve, BaseObject* op);
	ostrid::Result<void> FillLocalMembers(const BaseContainer* data);
	// Link mode: every other generator that shares a changed curve has to rebuild as well.
	ostrid::Result<void> MarkGeneratorsSharingChangedCurves(BaseObject* op);
	// The patch of the current curves, sampled once; nothing when a curve cannot be sampled or the size is refused.
	std::optional<patchloft::PatchRows> BuildRows();
	BaseObject* Fail();
	void FreeLocalMembers();

	bool _childMode = false;
	bool _flip = false;
	bool _junctionSkipChanged = true;
	bool _directionsSettled = false;
	bool _toleranceChanged = true;
	bool _cleanUpSwitchesChanged = true;
	bool _cleanUpTolerancesChanged = true;
	Int32 _cellsU = 0;
	Int32 _cellsV = 0;
	Int32 _junctionSkip = 0;
	Float _tolerance = 0.0;
	std::array<CurveData, 4> _curves;
	BaseObject* _hierarchyClone = nullptr;
	BaseDocument* _document = nullptr;
};

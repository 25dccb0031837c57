// The Patchloft generator: a polygon patch with UVs from four boundary splines, its first four children or four
// linked objects.
#pragma once

#include "hld_baseobject.h"
#include "hld_matrix.h"
#include "hld_objectplugin.h"
#include "hld_patchloft_helpers.h"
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
	// What the direction check depends on besides the curves: a change of any of it checks them again.
	struct CheckSettings
	{
		Int32 junctionSkip = 0;
		Float tolerance = 0.0;
		std::array<bool, 4> cleanUp = {};
		std::array<Float, 4> cleanUpDistance = {};

		bool operator==(const CheckSettings& other) const = default;
	};

	// The parameters a rebuild reads, kept for the next one to compare with.
	struct Settings
	{
		Int32 cellsU = 0;
		Int32 cellsV = 0;
		bool flip = false;
		std::array<Int32, 4> parametrisation = {}; // 0 uniform, else natural
		CheckSettings checks;
	};

	struct CurveData
	{
		BaseObject* input = nullptr;
		SplineObject* realSpline = nullptr;
		bool ownsSpline = false; // a cleaned copy of ours, not the host's spline
		Matrix64 matrix;         // places the spline in the generator's space
		bool reversed = false;
		Vector64 first;
		Vector64 last;
	};

	enum class Gathered
	{
		curves,    // all four inputs are there
		unchanged, // the host answered the children's cache
		missing,   // an input is missing
	};

	static Settings ReadSettings(const BaseContainer& data);

	// The rebuild's steps, in order.
	Gathered GatherChildCurves(BaseObject* op, HierarchyHelp* hh);
	Gathered GatherLinkedCurves(const BaseContainer& data);
	bool InputsChanged(BaseObject* op, HierarchyHelp* hh) const;
	// Link mode: every other generator that shares a changed curve has to rebuild as well.
	ostrid::Result<void> MarkGeneratorsSharingChangedCurves(BaseObject* op);
	ostrid::Result<void> FillCurveData(CurveData& curve, BaseObject* op);
	ostrid::Result<void> PrepareCurves();
	// Whether the curves join in the directions settled; they are settled again when their checks changed.
	bool SettleDirections(bool checksChanged);
	ostrid::Result<void> SampleBoundary(patchloft::GridSize size, patchloft::BoundarySamples* samples) const;
	// The patch; null without an error when the curves do not join.
	ostrid::Result<PolygonObject*> BuildPatch(BaseObject* op, HierarchyHelp* hh, const BaseContainer& data);

	void CheckDirections(const std::array<patchloft::CurveEnds, 4>& ends);
	BaseObject* Fail();
	void FreeLocalMembers();

	Settings _settings;
	bool _childMode = false;
	bool _directionsSettled = false;
	std::array<CurveData, 4> _curves;
	BaseObject* _hierarchyClone = nullptr;
	BaseDocument* _document = nullptr;
};

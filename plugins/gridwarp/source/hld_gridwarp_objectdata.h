// The Gridwarp deformer: a point object whose own points form a flat cage of (cells X + 1) x (cells Y + 1) points, and
// which bends its parent point object by free-form deformation over that cage.
#pragma once

#include "hld_baseobject.h"
#include "hld_gridwarp_ffd.h"
#include "hld_matrix.h"
#include "hld_objectplugin.h"
#include "ostrid/result.h"

class BaseSelect;

class GridwarpModifier : public ObjectData
{
public:
	static constexpr Int32 PLUGIN_ID = 1040414;

	// Parameters.
	static constexpr Int32 SIZE_X = 1000;
	static constexpr Int32 SIZE_Y = 1001;
	static constexpr Int32 CELLS_X = 1002;
	static constexpr Int32 CELLS_Y = 1003;
	static constexpr Int32 MODE = 1004; // 1: only points inside the cage move
	static constexpr Int32 RESET = 1005; // button
	static constexpr Int32 RESTRICT_BY_NORMAL = 1006;
	static constexpr Int32 NORMAL_ANGLE = 1007;

	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	Bool Read(GeListNode* node, HyperFile* file, Int32 level) override;
	Bool Write(GeListNode* node, HyperFile* file) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;
	Bool Message(GeListNode* node, Int32 type, void* data) override;
	Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_SET& flags) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;
	void GetDimension(BaseObject* op, Vector64* center, Vector64* radius) override;
	DRAWRESULT Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help) override;
	Bool ModifyObject(BaseObject* mod, BaseDocument* doc, BaseObject* op, const Matrix64& objectMatrix,
					  const Matrix64& modifierMatrix, Float lod, Int32 flags, BaseThread* thread) override;

	// Keeps the cage in line with the sizes and cell counts of the container: builds or adopts it on first use,
	// resamples it after a change.
	ostrid::Result<Bool> UpdateCageDate(GeListNode* node);
	// Rebuilds the cage for a new count of columns (rows) by linear interpolation of the old ones, scaled to the new
	// size; the cage stays as it was on failure.
	ostrid::Result<void> ResampleCageAlongX(GeListNode* node, Int32 cells, ostrid::Float64 size);
	ostrid::Result<void> ResampleCageAlongY(GeListNode* node, Int32 cells, ostrid::Float64 size);
	// Puts every cage point on the rest grid; the cage must already have the points of the counts, and the sizes must
	// be finite and above 0 (illegal argument otherwise).
	static ostrid::Result<void> ResetCagePoints(GeListNode* node, ostrid::Float64 sizeX, ostrid::Float64 sizeY,
												Int32 cellsX, Int32 cellsY);

	// The cage points, the selected ones apart, at point size 5 in the view's point colours.
	static ostrid::Result<void> DrawPoints(BaseDraw* view, const BaseSelect* selection, const Vector64* points,
										   Int32 count);

	Int32 CellsXApplied() const { return _cellsXApplied; }
	Int32 CellsYApplied() const { return _cellsYApplied; }
	ostrid::Float64 SizeXApplied() const { return _sizeXApplied; }
	ostrid::Float64 SizeYApplied() const { return _sizeYApplied; }

private:
	enum class Axis
	{
		x,
		y,
	};
	ostrid::Result<void> ResampleCage(GeListNode* node, Axis axis, Int32 cells, ostrid::Float64 size);

	Int32 _cellsXApplied = -1;
	Int32 _cellsYApplied = -1;
	ostrid::Float64 _sizeXApplied = -1.0;
	ostrid::Float64 _sizeYApplied = -1.0;
	gridwarp::CageFrame _frame;
	Int32 _mode = 0;
	Matrix64 _modifierToObject;
	Bool _restrictByNormal = false;
	ostrid::Float64 _normalAngle = 0.0;
};

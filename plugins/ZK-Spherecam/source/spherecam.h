// Spherecam: a render effect that takes over the camera's rays, so that the renderer makes a 360-degree image - an
// equirectangular panorama or a strip of cube faces, for one eye or both.
#pragma once

#include "hld_videopost.h"
#include "ostrid/collections.h"
#include "spherecam_lens.h"
#include "spherecam_parameters.h"

class Spherecam : public VideoPostData
{
public:
	using Float64 = ostrid::Float64;

	static constexpr Int32 PLUGIN_ID = 1036331;

	using enum spherecam::Parameter;

	// The render setting Execute reads besides the image size, and uses for nothing.
	static constexpr Int32 RENDERSETTING_8000 = 8000;

	Spherecam();

	// A cleared block of the host's with the effect constructed in it; null when the host has no memory.
	static NodeData* Alloc();

	Bool Init(GeListNode* node) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;
	Int32 GetRenderInfo(GeListNode* node) override;
	Int32 Execute(GeListNode* node, VideoPostStruct* call) override;
	void CreateRay(GeListNode* node, Ray* ray, Float x, Float y) override;
	Bool RenderEngineCheck(GeListNode* node, Int32 engineId) override;

	// The face coordinate of a fraction of a cube face, for the mapping that asks the effect; a derived effect may map
	// its own way.
	virtual Float64 ConvertPercent(Float64 t) const;

	// The snapshot the last render's Execute took, which every ray of that render reads.
	const spherecam::SpherecamLens& Snapshot() const { return _lens; }

private:
	// The most rows of an equirectangular render whose terms are kept (2 MB of them).
	static constexpr ostrid::Int KEPT_ROWS = 65536;

	void KeepRows();

	// The lens, with the mapping that asks the effect routed back to it.
	class RoutedLens : public spherecam::SpherecamLens
	{
	public:
		explicit RoutedLens(const Spherecam& owner) : _owner(owner) {}
		Float64 ConvertPercent(Float64 t) const override { return _owner.ConvertPercent(t); }

	private:
		const Spherecam& _owner;
	};

	RoutedLens _lens;
	// The terms of each whole row of an equirectangular render, worked out when the render starts, which the rays of
	// those rows read instead of their latitude; empty for a cube strip, for more rows than it keeps, or when memory was
	// short (every ray then works its row out itself).
	ostrid::BaseArray<spherecam::SpherecamLens::Row> _rows;
};

// Registers the effect under its id, named by string 0 of the library's resources; true when the host took it.
ostrid::Bool RegisterZKSpherecam();

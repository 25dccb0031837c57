#include "hld_render.h"

#include "hldos_generations.h"

namespace render = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::RenderFunctions;

namespace
{

// The host's word for the ray camera among a volume data's cameras.
constexpr ostrid::Int32 RAY_CAMERA = 2;

} // namespace

BaseContainer Render::GetRenderData()
{
	BaseContainer settings;
	render::GetRenderData(this, &settings);
	return settings;
}

RayCamera* VolumeData::GetRayCamera()
{
	return static_cast<RayCamera*>(render::GetRayCamera(this, RAY_CAMERA));
}

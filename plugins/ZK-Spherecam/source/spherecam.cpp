/*
 * Implements the Spherecam render effect around its lens snapshot. Init writes default parameters
 * into the node's container, and GetDEnabling greys out the ones that the current projection and
 * stereo mode make irrelevant. GetRenderInfo claims the custom lens, so rays come through
 * CreateRay. Execute must run at render start before any ray: it copies the parameters, image size
 * and camera into the lens, settles its shared terms and caches the terms of each equirectangular
 * row, which CreateRay then reads.
 */
#include "spherecam.h"

#include "hld_basecontainer.h"
#include "hld_description.h"
#include "hld_listnode.h"
#include "hld_render.h"
#include "hld_resource.h"

using ostrid::Bool;
using ostrid::Float;
using ostrid::Float64;
using ostrid::Int32;

namespace
{

const ostrid::SourceLocation ALLOC_LOCATION = OSTRID_FRAMEWORK_LOCATION("spherecam.h", 10);

// Thirty degrees in radians, the default for both merging zones.
constexpr Float64 THIRTY_DEGREES = 0.5235987755982988;

BaseContainer* ContainerOf(GeListNode* node)
{
	// A null node gives a null container, which each caller checks before reading.
	return node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

// Whether a parameter can be edited, given the others in the container.
Bool IsEnabled(Int32 id, const BaseContainer& data)
{
	const Int32 projection = data.GetInt32(Spherecam::PROJECTION);
	const Int32 stereo = data.GetInt32(Spherecam::STEREO);
	switch (id)
	{
		case Spherecam::EYE_SEPARATION:
			return projection != spherecam::PROJECTION_MONO_EQUIRECTANGULAR && stereo != spherecam::STEREO_MONO;
		case Spherecam::STEREO:
		case Spherecam::STEREO_GROUP:
			return projection != spherecam::PROJECTION_MONO_EQUIRECTANGULAR;
		case Spherecam::TOP_ANGLE:
			// Any merging above none enables the angle, but only cosine merging uses a power:
			// linear merging enables TOP_ANGLE and disables TOP_POWER.
			return data.GetInt32(Spherecam::TOP_MERGING) > spherecam::MERGING_NONE;
		case Spherecam::TOP_POWER:
			return data.GetInt32(Spherecam::TOP_MERGING) == spherecam::MERGING_COSINE;
		case Spherecam::BOTTOM_ANGLE:
			return data.GetInt32(Spherecam::BOTTOM_MERGING) > spherecam::MERGING_NONE;
		case Spherecam::BOTTOM_POWER:
			return data.GetInt32(Spherecam::BOTTOM_MERGING) == spherecam::MERGING_COSINE;
		case Spherecam::CUBE_MAPPING:
		case Spherecam::PERPENDICULAR_OFFSET:
			return (projection == spherecam::PROJECTION_CUBE_STRIP
					|| projection == spherecam::PROJECTION_CUBE_STRIP_PERPENDICULAR)
				   && stereo != spherecam::STEREO_MONO;
		default:
			return true;
	}
}

} // namespace

// The lens keeps a reference to this effect, so its ConvertPercent reaches the effect's virtual
// one.
Spherecam::Spherecam() : _lens(*this)
{
}

NodeData* Spherecam::Alloc()
{
	return NewNodeData<Spherecam>(ALLOC_LOCATION);
}

Bool Spherecam::Init(GeListNode* node)
{
	BaseContainer* data = ContainerOf(node);
	if (data == nullptr)
		return false;
	data->SetFloat(EYE_SEPARATION, 6.5);
	data->SetBool(UNUSED_SWITCH, false);
	data->SetInt32(PROJECTION, spherecam::PROJECTION_EQUIRECTANGULAR);
	data->SetInt32(STEREO, spherecam::STEREO_BOTH);
	data->SetInt32(TOP_MERGING, spherecam::MERGING_COSINE);
	data->SetFloat(TOP_ANGLE, THIRTY_DEGREES);
	data->SetFloat(TOP_POWER, 1.0);
	data->SetInt32(BOTTOM_MERGING, spherecam::MERGING_COSINE);
	data->SetFloat(BOTTOM_ANGLE, THIRTY_DEGREES);
	data->SetFloat(BOTTOM_POWER, 1.0);
	data->SetInt32(CUBE_MAPPING, spherecam::MAPPING_CORRECTED);
	data->SetFloat(PERPENDICULAR_OFFSET, 6.5);
	return true;
}

Bool Spherecam::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
							 const BaseContainer* itemDescription)
{
	const BaseContainer* data = ContainerOf(node);
	if (data == nullptr)
		return VideoPostData::GetDEnabling(node, id, value, flags, itemDescription);
	// Only the first level of the description id picks the parameter.
	return IsEnabled(id[0].id, *data);
}

Int32 Spherecam::GetRenderInfo(GeListNode*)
{
	return VIDEOPOSTINFO_CUSTOMLENS;
}

Bool Spherecam::RenderEngineCheck(GeListNode*, Int32)
{
	return true;
}

// The snapshot of one render: the parameters, the image size and the camera, taken before the renderer asks for rays.
Int32 Spherecam::Execute(GeListNode* node, VideoPostStruct* call)
{
	// Only the render-start call takes a snapshot; any other call leaves the previous one.
	if (call == nullptr || call->vp != VIDEOPOSTCALL_RENDER)
		return 0;
	if (const BaseContainer* data = ContainerOf(node))
	{
		_lens.eyeSeparation = data->GetFloat(EYE_SEPARATION);
		_lens.projection = data->GetInt32(PROJECTION);
		_lens.stereo = data->GetInt32(STEREO);
		_lens.topMerging = data->GetInt32(TOP_MERGING);
		_lens.topAngle = data->GetFloat(TOP_ANGLE);
		_lens.topPower = data->GetFloat(TOP_POWER);
		_lens.bottomMerging = data->GetInt32(BOTTOM_MERGING);
		// Stored negated as a latitude limit: a bottom angle of 30 degrees gives about -0.5236, so
		// latitudes below that fall in the bottom zone.
		_lens.bottomLimit = -data->GetFloat(BOTTOM_ANGLE);
		_lens.bottomPower = data->GetFloat(BOTTOM_POWER);
		_lens.cubeMapping = data->GetInt32(CUBE_MAPPING);
		_lens.perpendicularOffset = data->GetFloat(PERPENDICULAR_OFFSET);
		// A mono strip of the first kind maps through ConvertPercent whatever the setting says.
		if (_lens.projection == spherecam::PROJECTION_CUBE_STRIP && _lens.stereo == spherecam::STEREO_MONO)
			_lens.cubeMapping = spherecam::MAPPING_PERCENT;
	}
	// A call record without a render or a volume data leaves the size or the camera of the previous render.
	if (call->render != nullptr)
	{
		const BaseContainer settings = call->render->GetRenderData();
		_lens.width = settings.GetFloat(hld::videopost::RENDER_SETTING_WIDTH);
		_lens.height = settings.GetFloat(hld::videopost::RENDER_SETTING_HEIGHT);
		static_cast<void>(settings.GetBool(RENDERSETTING_8000));
	}
	if (call->vd != nullptr)
		if (const RayCamera* camera = call->vd->GetRayCamera())
			_lens.camera = camera->matrix;
	// Settle and then KeepRows come last, since both read the fields written above.
	_lens.Settle();
	KeepRows();
	return 0;
}

void Spherecam::KeepRows()
{
	// Flushed first, so a cube strip or a height outside the kept range leaves no rows from the
	// previous render.
	_rows.Flush();
	const bool equirectangular = _lens.projection == spherecam::PROJECTION_EQUIRECTANGULAR
								 || _lens.projection == spherecam::PROJECTION_MONO_EQUIRECTANGULAR;
	// A height of 0.5, above 65536 or NaN keeps no rows; a height of 1080 keeps 1080.
	if (!equirectangular || !(_lens.height >= 1.0 && _lens.height <= static_cast<Float64>(KEPT_ROWS)))
		return;
	const ostrid::Int count = static_cast<ostrid::Int>(_lens.height);
	if (!_rows.Resize(count))
	{
		// A failed resize leaves the array empty, so every ray derives its own row.
		_rows.Flush();
		return;
	}
	for (ostrid::Int y = 0; y < count; ++y)
		_rows[y] = _lens.DeriveRow(static_cast<Float64>(y));
}

void Spherecam::CreateRay(GeListNode*, Ray* ray, Float x, Float y)
{
	const spherecam::SpherecamLens::Row* row = nullptr;
	// A row is used only for a whole y within the kept rows: a y of 12.5 or -1 derives its own
	// terms, and NaN fails the first test.
	if (y >= 0.0 && y < static_cast<Float64>(_rows.GetCount()) && y == static_cast<Float64>(static_cast<ostrid::Int>(y)))
		row = &_rows[static_cast<ostrid::Int>(y)];
	// The host's Ray is read as a LensRay, whose origin and direction the lens writes.
	_lens.CreateRay(*reinterpret_cast<spherecam::LensRay*>(ray), x, y, row);
}

Float64 Spherecam::ConvertPercent(Float64 t) const
{
	// The qualified call runs the lens's own mapping, not RoutedLens's override, which would lead
	// back here without end; a t of 0.25 gives -0.5.
	return _lens.SpherecamLens::ConvertPercent(t);
}

Bool RegisterZKSpherecam()
{
	// String 0 names the effect; info, disk level and priority are 0, and there is no reserved
	// pointer.
	return RegisterVideoPostPlugin(Spherecam::PLUGIN_ID, GeLoadString(0), 0, &Spherecam::Alloc,
								   ostrid::String::Literal("vpzkspherecam"), 0, 0, nullptr);
}

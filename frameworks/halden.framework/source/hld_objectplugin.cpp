/*
 * Gives ObjectData's defaults and registers object plug-ins. Draw, DetectHandle and MoveHandle
 * work on the handles that a subclass reports through GetHandleCount and GetHandle, and MoveHandle
 * writes the result through SetHandle. HandleInfo::CalculateNewPosition turns a mouse position
 * into a handle position under the handle's constraint. FillObjectPlugin writes the node part and
 * the fixed object entries, FillInfoEntries adds the entries that some info flags ask for, and
 * RegisterObjectPlugin joins them to an optional description.
 */
#include "hld_objectplugin.h"

#include "hld_basedraw.h"
#include "hld_general.h"
#include "hld_generations.h"
#include "hld_listnode.h"
#include "hld_resource.h"

#include <algorithm>
#include <cmath>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Bool;
using ostrid::Float;
using ostrid::Float64;
using ostrid::Int32;

namespace
{

// The view colour of the highlighted handle; the ordinary handles take their generation's (handleColour).
constexpr Int32 VIEWCOLOR_ACTIVEHANDLE = 47;
// Distance passed to PointInRange within which a handle counts as hit.
constexpr Float64 HANDLE_HIT_RANGE = 10.0;

Vector64 WS(const BaseView* view, const Vector64& p)
{
	Vector64 result;
	return *hld::BaseViewFunctions::WS(&result, view, &p);
}

Vector64 SW(const BaseView* view, const Vector64& p)
{
	Vector64 result;
	return *hld::BaseViewFunctions::SW(&result, view, &p);
}

Vector64 WC(const BaseView* view, const Vector64& p)
{
	Vector64 result;
	return *hld::BaseViewFunctions::WC(&result, view, &p);
}

// Uses only the axes of m and not its offset, so a direction turns but does not move: for a pure
// translation, (1,0,0) stays (1,0,0).
Vector64 Axes(const Matrix64& m, const Vector64& v)
{
	return m.v1 * v.x + m.v2 * v.y + m.v3 * v.z;
}

Matrix64 GlobalMatrix(const BaseObject* op)
{
	Matrix64 m;
	hld::BaseObjectFunctions::GetMg(op, &m);
	return m;
}

} // namespace

Vector64 HandleInfo::CalculateNewPosition(BaseDraw* view, const Matrix64& m, const Vector64& mouse) const
{
	if (view == nullptr)
		return position;
	// The view projects in world space. For an unknown type q stays world, so the handle keeps its
	// position.
	const Vector64 world = m * position;
	const Vector64 worldDirection = Axes(m, direction);
	Vector64 q = world;
	switch (type)
	{
		case HANDLECONSTRAINTTYPE_LINEAR:
			view->ProjectPointOnLine(&q, world, worldDirection, mouse.x, mouse.y);
			break;
		case HANDLECONSTRAINTTYPE_PLANAR:
		{
			Int32 error = 0;
			view->ProjectPointOnPlane(&q, world, worldDirection, mouse.x, mouse.y, &error);
			if (error != 0)
			{
				// The plane is seen edge-on: drag along the screen line across the direction instead.
				const Vector64 s = WS(view, world);
				const Vector64 t = WS(view, m * (position + direction));
				const Vector64 e = (t - s).GetNormalized();
				// (e.y, -e.x) turns e by a right angle on screen: e=(1,0) gives (0,-1), so the
				// drag line runs across the handle's axis.
				const Vector64 k = SW(view, s + Vector64{e.y, -e.x, 0.0});
				view->ProjectPointOnLine(&q, world, (k - world).GetNormalized(), mouse.x, mouse.y);
			}
			break;
		}
		case HANDLECONSTRAINTTYPE_FREE:
			// A mouse z of 0 carries no depth, so the handle keeps the WC depth of its current
			// world position.
			q = SW(view, Vector64{mouse.x, mouse.y, mouse.z != 0.0 ? mouse.z : WC(view, world).z});
			break;
		case HANDLECONSTRAINTTYPE_RADIAL:
		{
			const Vector64 c = m * center;
			Vector64 x;
			view->ProjectPointOnPlane(&x, c, worldDirection, mouse.x, mouse.y);
			// Keeps the handle at radius from the centre, in the direction of the mouse within the
			// plane.
			q = c + (x - c).GetNormalized() * radius;
			break;
		}
		case HANDLECONSTRAINTTYPE_SPHERICAL:
		{
			const Vector64 c = m * center;
			// d is radius scaled by WP_W at the centre. A zero result becomes 0.1 so that k / d
			// never divides by zero.
			Float64 d = view->WP_W(c, true) * radius;
			if (d == 0.0)
				d = 0.1;
			const Vector64 s = WS(view, c);
			const Float64 ox = mouse.x - s.x;
			const Float64 oy = mouse.y - s.y;
			const Float64 r = std::sqrt(ox * ox + oy * oy);
			// The screen offset is limited to d. With d=50 and offset (60,80), r=100, scale=0.5
			// puts the point at (30,40), and a=asin(1) makes the depth offset cos(a)*d equal 0.
			const Float64 k = std::min(r, d);
			const Float64 scale = r != 0.0 ? k / r : 0.0;
			const Float64 a = std::asin(std::clamp(k / d, -1.0, 1.0));
			q = SW(view, Vector64{s.x + ox * scale, s.y + oy * scale, s.z - std::cos(a) * d});
			break;
		}
		default:
			break;
	}
	// The inverse takes the world point back into the space of m.
	return (~m) * q;
}

void ObjectData::GetDimension(BaseObject*, Vector64*, Vector64*)
{
}

DRAWRESULT ObjectData::Draw(BaseObject* op, DRAWPASS pass, BaseDraw* view, BaseDrawHelp* help)
{
	if (pass != DRAWPASS_HANDLES)
		return DRAWRESULT_SKIP;
	const Int32 count = GetHandleCount(op);
	if (count == 0)
		return DRAWRESULT_SKIP;
	const Int32 highlighted = hld::BaseObjectFunctions::GetHighlightHandle(op, view);
	const Matrix64 m = help->GetMg();
	const Vector64 colors[2] = {GetViewColor(hld::generations::THIS_GENERATION.handleColour, false),
								GetViewColor(VIEWCOLOR_ACTIVEHANDLE, false)};
	// Handle positions are in object space, so the view draws with the object's global matrix.
	view->SetMatrix_Matrix(op, m);
	const auto drawHandle = [&](Int32 index) {
		HandleInfo info;
		GetHandle(op, index, info);
		if (info.type != HANDLECONSTRAINTTYPE_INVALID)
			view->DrawHandle(info.position, DRAWHANDLE_BIG, 0);
	};
	view->SetPen(colors[0]);
	// The highlighted handle is left out here and drawn last in its own colour, so it is drawn
	// once and on top.
	for (Int32 index = 0; index < count; ++index)
		if (index != highlighted)
			drawHandle(index);
	view->SetPen(colors[1]);
	// With no handle highlighted (-1) there is nothing to draw, and GetHandle must not see an index outside its range.
	if (highlighted >= 0 && highlighted < count)
		drawHandle(highlighted);
	return DRAWRESULT_OK;
}

DRAWRESULT ObjectData::DrawShadow(BaseObject*, BaseDraw*, BaseDrawHelp*)
{
	return DRAWRESULT_SKIP;
}

Int32 ObjectData::DetectHandle(BaseObject* op, BaseDraw* view, Int32 x, Int32 y, QUALIFIER qualifier)
{
	if ((qualifier & QUALIFIER_CTRL) != 0)
		return -1;
	const Matrix64 m = GlobalMatrix(op);
	Int32 hit = -1;
	// Without Shift the first handle in range wins; with Shift the last one does. If handles 1 and
	// 3 are both in range, the result is 1 without Shift and 3 with it.
	for (Int32 index = 0; index < GetHandleCount(op); ++index)
	{
		HandleInfo info;
		GetHandle(op, index, info);
		if (info.type == HANDLECONSTRAINTTYPE_INVALID)
			continue;
		if (view->PointInRange(m * info.position, x, y, HANDLE_HIT_RANGE))
		{
			if ((qualifier & QUALIFIER_SHIFT) == 0)
				return index;
			hit = index;
		}
	}
	return hit;
}

Bool ObjectData::MoveHandle(BaseObject* op, BaseObject* undo, const Vector64& mouse, Int32 hitId, QUALIFIER,
							BaseDraw* view)
{
	// The handle is read from undo and not from op; without undo or its node data the move is
	// refused.
	if (undo == nullptr)
		return false;
	auto* undoData = static_cast<ObjectData*>(reinterpret_cast<const GeListNode*>(undo)->GetNodeData());
	if (undoData == nullptr)
		return false;
	Matrix64 up;
	hld::BaseObjectFunctions::GetUpMg(op, &up);
	// Places undo's local handle positions in world space under op's parent.
	const Matrix64 m = up * *hld::BaseObjectFunctions::GetMl(undo);
	HandleInfo info;
	undoData->GetHandle(undo, hitId, info);
	SetHandle(op, hitId, info.CalculateNewPosition(view, m, mouse), info);
	return true;
}

Bool ObjectData::AddToExecution(BaseObject*, PriorityList*)
{
	return false;
}

EXECUTIONRESULT ObjectData::Execute(BaseObject*, BaseDocument*, BaseThread*, Int32, EXECUTIONFLAGS)
{
	return EXECUTIONRESULT_OK;
}

void ObjectData::GetModelingAxis(BaseObject*, BaseDocument*, Matrix64&)
{
}

BaseObject* ObjectData::GetVirtualObjects(BaseObject*, HierarchyHelp*)
{
	return nullptr;
}

Bool ObjectData::ModifyObject(BaseObject*, BaseDocument*, BaseObject*, const Matrix64&, const Matrix64&, Float, Int32,
							  BaseThread*)
{
	return true;
}

void ObjectData::CheckDirty(BaseObject*, BaseDocument*)
{
}

SplineObject* ObjectData::GetContour(BaseObject*, BaseDocument*, Float, BaseThread*)
{
	return nullptr;
}

void ObjectData::ModifyParticles(BaseObject*, Particle*, BaseParticle*, Int32, Float)
{
}

Int32 ObjectData::GetHandleCount(BaseObject*)
{
	// With no handles, Draw skips and DetectHandle returns -1 by default.
	return 0;
}

void ObjectData::GetHandle(BaseObject*, Int32, HandleInfo&)
{
}

void ObjectData::SetHandle(BaseObject*, Int32, Vector64, const HandleInfo&)
{
}

void FillObjectPlugin(OBJECTPLUGIN* record, NodeDataAllocator allocator, Int32 info, Int32 diskLevel,
					  BaseBitmap* icon)
{
	FillNodePlugin(&record->node, info, allocator, icon, diskLevel);
	record->objectIcon = icon;
// These entries are set for every object record.
#define HLD_FILL_OBJECT_ENTRY(Method) record->Method = &hld::MethodStub<&ObjectData::Method>::Call;
	HLD_FILL_OBJECT_ENTRY(GetDimension)
	HLD_FILL_OBJECT_ENTRY(Draw)
	HLD_FILL_OBJECT_ENTRY(DetectHandle)
	HLD_FILL_OBJECT_ENTRY(AddToExecution)
	HLD_FILL_OBJECT_ENTRY(Execute)
	HLD_FILL_OBJECT_ENTRY(GetModelingAxis)
	HLD_FILL_OBJECT_ENTRY(MoveHandle)
	HLD_FILL_OBJECT_ENTRY(DrawShadow)
#undef HLD_FILL_OBJECT_ENTRY
}

void hld::FillInfoEntries(OBJECTPLUGIN* record, Int32 info)
{
	// CheckDirty is always set, the others only when their info flag is present; info without
	// OBJECTINFO_GENERATOR leaves GetVirtualObjects null.
	record->CheckDirty = &MethodStub<&ObjectData::CheckDirty>::Call;
	if ((info & OBJECTINFO_GENERATOR) != 0)
		record->GetVirtualObjects = &MethodStub<&ObjectData::GetVirtualObjects>::Call;
	if ((info & OBJECTINFO_SPLINECONTOUR) != 0)
		record->GetContour = &MethodStub<&ObjectData::GetContour>::Call;
	if ((info & OBJECTINFO_PARTICLEMODIFIER) != 0)
		record->ModifyParticles = &MethodStub<&ObjectData::ModifyParticles>::Call;
}

Bool RegisterObjectPlugin(Int32 id, const ostrid::String& name, Int32 info, NodeDataAllocator allocator,
						  const ostrid::String& descriptionName, BaseBitmap* icon, Int32 diskLevel)
{
	// An empty name skips the description. A failed description registration returns before the
	// plug-in itself is registered.
	if (!descriptionName.IsEmpty() && !RegisterDescription(id, descriptionName, nullptr))
		return false;
	OBJECTPLUGIN record{};
	FillObjectPlugin(&record, allocator, info, diskLevel, icon);
	hld::FillInfoEntries(&record, info);
	// Only modifiers get ModifyObject; in every other record that entry stays null.
	if ((info & OBJECTINFO_MODIFIER) != 0)
		record.ModifyObject = &hld::MethodStub<&ObjectData::ModifyObject>::Call;
	return GeRegisterPlugin(PLUGINTYPE_OBJECT, id, name, &record, static_cast<Int32>(sizeof(record)));
}

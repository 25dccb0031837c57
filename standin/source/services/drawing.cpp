#include "drawing.h"

#include "tables.h"

#include <cmath>
#include <cstring>

namespace standin
{

namespace drawing
{

// The state behind each View: the camera every projection entry reads, and the calls the draw
// entries append in the order they arrive.
struct HostView
{
	Camera camera;
	std::vector<Call> calls;
};

// DrawHelp names this struct as a friend, so GetMg can read the private matrix without DrawHelp
// offering a public getter.
struct DrawHelpAccess
{
	static const Matrix& MatrixOf(const DrawHelp* help) { return help->_matrix; }
};

// The View alone owns the HostView. Copying is deleted, so the delete in the destructor runs
// exactly once.
View::View(const Camera& camera) : _view(new HostView{camera, {}})
{
}

View::~View()
{
	delete _view;
}

BaseDraw* View::Draw() const
{
	// Returns the same pointer as AsView. Both pointers dangle once this View is destroyed.
	return reinterpret_cast<BaseDraw*>(_view);
}

BaseView* View::AsView() const
{
	return reinterpret_cast<BaseView*>(_view);
}

const std::vector<Call>& View::Calls() const
{
	return _view->calls;
}

} // namespace drawing

namespace
{

using namespace ostrid;
using drawing::HostView;

HostView* HostOf(const void* view)
{
	// Turns back a BaseDraw or BaseView pointer that View handed out. The const is cast away
	// because the draw entries append to calls.
	return static_cast<HostView*>(const_cast<void*>(view));
}

Vector64 ToCamera(const drawing::Camera& camera, const Vector64& world)
{
	return {world.x - camera.eye.x, world.y - camera.eye.y, world.z - camera.eye.z};
}

// The world point under a screen position, at camera depth 0.
Vector64 MouseRayPoint(const drawing::Camera& camera, Float64 mouseX, Float64 mouseY)
{
	// This inverts WorldToScreen in x and y. With scale 2 and centre (100, 50), screen (106, 48)
	// gives eye + (3, 1).
	return {camera.eye.x + (mouseX - camera.centerX) / camera.scale,
			camera.eye.y + (camera.centerY - mouseY) / camera.scale, camera.eye.z};
}

// ---- BaseDrawFunctions ----

Bool PointInRange(BaseDraw*, const Vector64* screenPoint, Int32 x, Int32 y, Float64 range)
{
	// The distance is the inclusive Euclidean distance in screen x and y. The z of screenPoint is
	// ignored.
	return std::hypot(screenPoint->x - x, screenPoint->y - y) <= range;
}

void SetPen(BaseDraw* view, const Vector64* color, Int32 flags)
{
	HostOf(view)->calls.push_back({drawing::CallKind::SET_PEN, *color, 0, flags, nullptr, {}});
}

const Matrix64* GetMg(BaseDrawHelp* help)
{
	// The result points into the DrawHelp's own 12 doubles, so it is valid only while that
	// DrawHelp lives.
	return reinterpret_cast<const Matrix64*>(
		drawing::DrawHelpAccess::MatrixOf(reinterpret_cast<const drawing::DrawHelp*>(help)).data());
}

void SetMatrix(BaseDraw* view, BaseObject* object, const Matrix64* matrix)
{
	drawing::Call call{drawing::CallKind::SET_MATRIX, {}, 0, 0, object, {}};
	// Copies all 12 doubles of the Matrix from the caller's Matrix64. The object pointer is only
	// stored, not owned.
	std::memcpy(call.matrix.data(), matrix, sizeof(call.matrix));
	HostOf(view)->calls.push_back(call);
}

void DrawHandle(BaseDraw* view, const Vector64* position, Int32 kind, Int32 flags)
{
	HostOf(view)->calls.push_back({drawing::CallKind::DRAW_HANDLE, *position, kind, flags, nullptr, {}});
}

// ---- BaseViewFunctions ----

Vector64* WorldToScreen(Vector64* result, const BaseView* view, const Vector64* world)
{
	const drawing::Camera& camera = HostOf(view)->camera;
	const Vector64 c = ToCamera(camera, *world);
	*result = {camera.centerX + camera.scale * c.x, camera.centerY - camera.scale * c.y, c.z};
	return result;
}

Vector64* ScreenToWorld(Vector64* result, const BaseView* view, const Vector64* screen)
{
	const drawing::Camera& camera = HostOf(view)->camera;
	*result = MouseRayPoint(camera, screen->x, screen->y);
	// Screen z is camera depth, so adding it back onto the eye's z makes this the exact inverse of
	// WorldToScreen.
	result->z += screen->z;
	return result;
}

Vector64* WorldToCamera(Vector64* result, const BaseView* view, const Vector64* world)
{
	*result = ToCamera(HostOf(view)->camera, *world);
	return result;
}

Float64 ScaleAt(const BaseView* view, const Vector64*, Bool)
{
	// The projection is orthographic, so the scale is the same everywhere and the point and flag
	// are ignored.
	return HostOf(view)->camera.scale;
}

// The point of the line nearest to the mouse ray; a line along the view direction cannot be hit.
Vector64* ProjectPointOnLine(Vector64* result, BaseView* view, const Vector64* point, const Vector64* direction,
							 Float64 mouseX, Float64 mouseY, Float64* offset, Int32* error)
{
	const Vector64 mouse = MouseRayPoint(HostOf(view)->camera, mouseX, mouseY);
	const Float64 across = direction->x * direction->x + direction->y * direction->y;
	Float64 t = 0.0;
	// t minimises the distance in x and y only, because the view looks along z. Example: point (0,
	// 0, 0), direction (1, 0, 0) and a mouse at world x 2 give t = 2 and the result (2, 0, 0). A
	// direction with no x or y leaves t = 0 and reports error 1.
	if (across > 0.0)
		t = ((mouse.x - point->x) * direction->x + (mouse.y - point->y) * direction->y) / across;
	*result = {point->x + t * direction->x, point->y + t * direction->y, point->z + t * direction->z};
	if (offset != nullptr)
		*offset = t;
	if (error != nullptr)
		*error = across > 0.0 ? 0 : 1;
	return result;
}

// Where the mouse ray meets the plane; a plane that contains the view direction cannot be hit.
Vector64* ProjectPointOnPlane(Vector64* result, BaseView* view, const Vector64* point, const Vector64* normal,
							  Float64 mouseX, Float64 mouseY, Int32* error)
{
	const Vector64 mouse = MouseRayPoint(HostOf(view)->camera, mouseX, mouseY);
	// A normal with no z means the plane contains the view direction. In that case the point
	// itself is answered, with error 1.
	if (normal->z == 0.0)
	{
		*result = *point;
		if (error != nullptr)
			*error = 1;
		return result;
	}
	// Solves normal · (result − point) = 0 for z at the mouse's x and y.
	const Float64 z = point->z - ((mouse.x - point->x) * normal->x + (mouse.y - point->y) * normal->y) / normal->z;
	*result = {mouse.x, mouse.y, z};
	if (error != nullptr)
		*error = 0;
	return result;
}

} // namespace

// Binds the functions above into the host's function tables. The slot names (WS, SW, WC, WP_W) are
// used as the tables give them.
void RegisterDrawingEntries()
{
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, PointInRange, PointInRange);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, SetPen, SetPen);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, GetMg, GetMg);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, SetMatrix_Matrix, SetMatrix);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, DrawHandle, DrawHandle);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WS, WorldToScreen);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, SW, ScreenToWorld);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WC, WorldToCamera);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WP_W, ScaleAt);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, ProjectPointOnLine, ProjectPointOnLine);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, ProjectPointOnPlane, ProjectPointOnPlane);
}

} // namespace standin

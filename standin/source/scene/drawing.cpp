/*
 * Records what plug-ins draw into a view and answers a view's projection queries for a fixed
 * orthographic camera. A View owns a HostView, and its BaseDraw and BaseView handles are that same
 * pointer, which the entries cast back with HostOf. Each draw entry appends a Call, and Calls
 * lists them in order. The camera looks along one of three axis sets: a world point is moved by
 * the eye, turned into right, up and forward, then scaled and offset onto the screen. The colour
 * helpers map small integer ids to colours whose channels are multiples of 1/6, and back.
 */
#include "drawing.h"

#include "tables.h"

#include <cmath>
#include <utility>

namespace standin
{

namespace drawing
{

// Views start with a highlight colour and a grey for objects.
struct HostView
{
	// The view's fixed orthographic camera, read by every projection entry.
	Camera camera;
	std::vector<Call> calls;
	// GetHighlightColor answers false once this is emptied through SetHighlightColor(nullptr).
	std::optional<Vector64> highlight = Vector64{1.0, 0.75, 0.0};
	Vector64 objectColor{0.5, 0.5, 0.5};
	// The highlighted handle index per object, with no entry meaning none; GetHighlightHandle
	// reads it.
	std::map<const BaseObject*, Int32> highlightedHandles;
};

// Reads the matrix and document that DrawHelp keeps private, for GetMg, GlobalMatrixOf and
// DrawnDocument.
struct DrawHelpAccess
{
	static const Matrix& MatrixOf(const DrawHelp* help) { return help->_matrix; }
	static BaseDocument* DocumentOf(const DrawHelp* help) { return help->_document; }
};

namespace
{
// Each colour channel takes one of 7 levels, 0, 1/6 and so on up to 1, so 7 × 7 × 7 = 343 ids have
// distinct colours.
constexpr Int32 COLOR_STEPS = 7;

// The view's right, up and forward directions in world space.
struct Axes
{
	Vector64 right, up, forward;
};

// FRONT and any other value use the identity. SIDE and TOP swap or flip world axes, and each set
// stays orthonormal, so FromCamera can undo ToCamera.
Axes AxesOf(ViewAxis axis)
{
	switch (axis)
	{
		case ViewAxis::SIDE:
			return {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
		case ViewAxis::TOP:
			return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
		case ViewAxis::FRONT:
			break;
	}
	return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
}

// A direction in camera space: turned, not moved.
Vector64 TurnToCamera(const Camera& camera, const Vector64& direction)
{
	const Axes axes = AxesOf(camera.axis);
	// Dotting with each axis gives the direction's components along right, up and forward; the eye
	// plays no part.
	return {Dot(axes.right, direction), Dot(axes.up, direction), Dot(axes.forward, direction)};
}

} // namespace

Vector64 ToCamera(const Camera& camera, const Vector64& world)
{
	// Moves by the eye first, then turns. FromCamera applies the inverse: it turns back with the
	// same axes as columns, then adds the eye.
	return TurnToCamera(camera, {world.x - camera.eye.x, world.y - camera.eye.y, world.z - camera.eye.z});
}

Vector64 FromCamera(const Camera& camera, const Vector64& local)
{
	const Axes a = AxesOf(camera.axis);
	return {camera.eye.x + a.right.x * local.x + a.up.x * local.y + a.forward.x * local.z,
			camera.eye.y + a.right.y * local.x + a.up.y * local.y + a.forward.y * local.z,
			camera.eye.z + a.right.z * local.x + a.up.z * local.y + a.forward.z * local.z};
}

// Matrix holds 12 numbers in the order off, v1, v2, v3, each as x, y, z; ToMatrix64 reads them
// back at offsets 0, 3, 6 and 9.
Matrix FromMatrix64(const Matrix64& m)
{
	return {m.off.x, m.off.y, m.off.z, m.v1.x, m.v1.y, m.v1.z, m.v2.x, m.v2.y, m.v2.z, m.v3.x, m.v3.y, m.v3.z};
}

Matrix64 ToMatrix64(const Matrix& m)
{
	const auto at = [&](size_t i) { return Vector64{m[i], m[i + 1], m[i + 2]}; };
	Matrix64 result;
	result.off = at(0);
	result.v1 = at(3);
	result.v2 = at(6);
	result.v3 = at(9);
	return result;
}

Vector64 ViewColor(Int32 id)
{
	// The id is read as three base-7 digits, lowest first. For id 10: 10 % 7 = 3 gives 0.5, 10 / 7
	// = 1 gives 1/6, and 10 / 49 = 0 gives 0. Negative ids count as 0, and ids above 342 wrap in
	// the last digit.
	const auto step = [](Int32 n) { return ostrid::Float64(n % COLOR_STEPS) / (COLOR_STEPS - 1); };
	const Int32 n = id < 0 ? 0 : id;
	return {step(n), step(n / COLOR_STEPS), step(n / (COLOR_STEPS * COLOR_STEPS))};
}

std::optional<Int32> ViewColorId(const Vector64& color)
{
	// Rounds each channel to its nearest level and rebuilds the id: (0.5, 1/6, 0) gives 3 + 7 × (1
	// + 7 × 0) = 10. The id is answered only if its colour equals the given one exactly, so an
	// off-level colour gives nullopt.
	const auto index = [](ostrid::Float64 c) { return Int32(std::lround(c * (COLOR_STEPS - 1))); };
	const Int32 id = index(color.x) + COLOR_STEPS * (index(color.y) + COLOR_STEPS * index(color.z));
	if (ViewColor(id) == color)
		return id;
	return std::nullopt;
}

// The View owns the HostView and deletes it in its destructor. The handles from Draw and AsView
// point into it and must not outlive the View.
View::View(const Camera& camera) : _view(new HostView)
{
	_view->camera = camera;
}

void View::SetHighlightColor(const Vector64* color)
{
	_view->highlight = color != nullptr ? std::optional<Vector64>(*color) : std::nullopt;
}

void View::SetObjectColor(const Vector64& color)
{
	_view->objectColor = color;
}

void View::SetHighlightedHandle(const BaseObject* object, Int32 index)
{
	// A negative index removes the object's entry, so GetHighlightHandle then answers -1 for it.
	if (index < 0)
		_view->highlightedHandles.erase(object);
	else
		_view->highlightedHandles[object] = index;
}

View::~View()
{
	delete _view;
}

void RecordLibraryCall(BaseDraw* view, Call call, const char* library)
{
	// Tags the call with the library that drew it before appending it to the view's list.
	call.library = library;
	reinterpret_cast<HostView*>(view)->calls.push_back(std::move(call));
}

Matrix64 GlobalMatrixOf(BaseDrawHelp* help)
{
	// A null help gives a value-initialised Matrix64.
	return help != nullptr ? ToMatrix64(DrawHelpAccess::MatrixOf(reinterpret_cast<const DrawHelp*>(help)))
						   : Matrix64{};
}

BaseDraw* View::Draw() const
{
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
	return static_cast<HostView*>(const_cast<void*>(view));
}

using drawing::FromCamera;
using drawing::ToCamera;

// The camera-space point under a screen position, at camera depth `depth`.
Vector64 MouseRayPoint(const drawing::Camera& camera, Float64 mouseX, Float64 mouseY, Float64 depth = 0.0)
{
	// Undoes WorldToScreen's scale, offset and y flip: with centerX 100 and scale 2, mouse x 110
	// gives camera x 5, and screen y grows downward while camera y grows up.
	return {(mouseX - camera.centerX) / camera.scale, (camera.centerY - mouseY) / camera.scale, depth};
}

drawing::Call CallOf(drawing::CallKind kind, const Vector64& point = {}, Int32 value = 0, Int32 flags = 0,
					 const BaseObject* object = nullptr)
{
	// Starts from a zeroed call, so fields that a kind does not use stay zero.
	drawing::Call call{};
	call.kind = kind;
	call.point = point;
	call.value = value;
	call.flags = flags;
	call.object = object;
	return call;
}

// ---- BaseDrawFunctions ----

Bool PointInRange(BaseDraw*, const Vector64* screenPoint, Int32 x, Int32 y, Float64 range)
{
	// Compares only the screen x and y, inclusive of the range; the point's depth is ignored.
	return std::hypot(screenPoint->x - x, screenPoint->y - y) <= range;
}

void SetPen(BaseDraw* view, const Vector64* color, Int32 flags)
{
	HostOf(view)->calls.push_back(CallOf(drawing::CallKind::SET_PEN, *color, 0, flags));
}

const Matrix64* GetMg(BaseDrawHelp* help)
{
	// Hands out the help's 12 numbers in place, read as a Matrix64 in the order off, v1, v2, v3.
	return reinterpret_cast<const Matrix64*>(
		drawing::DrawHelpAccess::MatrixOf(reinterpret_cast<const drawing::DrawHelp*>(help)).data());
}

void SetMatrix(BaseDraw* view, BaseObject* object, const Matrix64* matrix)
{
	drawing::Call call = CallOf(drawing::CallKind::SET_MATRIX, {}, 0, 0, object);
	call.matrix = drawing::FromMatrix64(*matrix);
	HostOf(view)->calls.push_back(call);
}

void DrawHandle(BaseDraw* view, const Vector64* position, Int32 kind, Int32 flags)
{
	HostOf(view)->calls.push_back(CallOf(drawing::CallKind::DRAW_HANDLE, *position, kind, flags));
}

Bool GetHighlightColor(BaseDraw* view, BaseDrawHelp*, Bool, Vector64* color)
{
	const std::optional<Vector64>& highlight = HostOf(view)->highlight;
	if (!highlight.has_value())
		return false;
	*color = *highlight;
	return true;
}

Vector64* GetObjectColor(BaseDraw* view, Vector64* result, BaseDrawHelp*, BaseObject*)
{
	*result = HostOf(view)->objectColor;
	return result;
}

void DrawLine(BaseDraw* view, const Vector64* from, const Vector64* to, Int32 flags)
{
	drawing::Call call = CallOf(drawing::CallKind::LINE, *from, 0, flags, nullptr);
	call.to = *to;
	HostOf(view)->calls.push_back(call);
}

void SetPointSize(BaseDraw* view, Float64 size)
{
	drawing::Call call = CallOf(drawing::CallKind::POINT_SIZE);
	call.size = size;
	HostOf(view)->calls.push_back(call);
}

void DrawPoints(BaseDraw* view, const Vector32* points, Int32 count)
{
	drawing::Call call = CallOf(drawing::CallKind::POINTS);
	// Points are copied only when given and count is positive. An empty POINTS call is still
	// recorded.
	if (points != nullptr && count > 0)
		call.points.assign(points, points + count);
	HostOf(view)->calls.push_back(std::move(call));
}

BaseDocument* DrawnDocument(BaseDrawHelp* help)
{
	return drawing::DrawHelpAccess::DocumentOf(reinterpret_cast<const drawing::DrawHelp*>(help));
}

// ---- BaseObjectFunctions ----

// The index of the object's handle the view shows highlighted, -1 when it shows none of the object's.
Int32 GetHighlightHandle(BaseObject* object, BaseDraw* view)
{
	if (view == nullptr)
		return -1;
	const auto& highlighted = HostOf(view)->highlightedHandles;
	const auto found = highlighted.find(object);
	return found != highlighted.end() ? found->second : -1;
}

// ---- GeneralFunctions ----

Vector64* GetViewColor(Vector64* result, Int32 id, Bool)
{
	*result = drawing::ViewColor(id);
	return result;
}

// The entry of the generations before the Bool.
Vector64* GetViewColorWithoutBool(Vector64* result, Int32 id)
{
	return GetViewColor(result, id, false);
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
	*result = FromCamera(camera, MouseRayPoint(camera, screen->x, screen->y, screen->z));
	return result;
}

Vector64* WorldToCamera(Vector64* result, const BaseView* view, const Vector64* world)
{
	*result = ToCamera(HostOf(view)->camera, *world);
	return result;
}

Float64 ScaleAt(const BaseView* view, const Vector64*, Bool)
{
	// Orthographic: the same scale holds at every point and depth.
	return HostOf(view)->camera.scale;
}

// The point of the line nearest to the mouse ray; a line along the view direction cannot be hit.
Vector64* ProjectPointOnLine(Vector64* result, BaseView* view, const Vector64* point, const Vector64* direction,
							 Float64 mouseX, Float64 mouseY, Float64* offset, Int32* error)
{
	const drawing::Camera& camera = HostOf(view)->camera;
	const Vector64 mouse = MouseRayPoint(camera, mouseX, mouseY);
	const Vector64 p = ToCamera(camera, *point);
	const Vector64 d = drawing::TurnToCamera(camera, *direction);
	// The squared length of the direction across the view. It is zero only for a line along the
	// view axis, which the mouse ray cannot cross.
	const Float64 across = d.x * d.x + d.y * d.y;
	Float64 t = 0.0;
	if (across > 0.0)
		t = ((mouse.x - p.x) * d.x + (mouse.y - p.y) * d.y) / across;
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
	const drawing::Camera& camera = HostOf(view)->camera;
	const Vector64 mouse = MouseRayPoint(camera, mouseX, mouseY);
	const Vector64 p = ToCamera(camera, *point);
	const Vector64 n = drawing::TurnToCamera(camera, *normal);
	// A normal with no forward component means the plane contains the view direction. The point is
	// answered unchanged, with error 1.
	if (n.z == 0.0)
	{
		*result = *point;
		if (error != nullptr)
			*error = 1;
		return result;
	}
	// Solves n · (q − p) = 0 for the depth of q = (mouse.x, mouse.y, depth) on the mouse ray,
	// which runs along the camera's forward axis.
	const Float64 depth = p.z - ((mouse.x - p.x) * n.x + (mouse.y - p.y) * n.y) / n.z;
	*result = FromCamera(camera, {mouse.x, mouse.y, depth});
	if (error != nullptr)
		*error = 0;
	return result;
}

} // namespace

void RegisterDrawingEntries()
{
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, PointInRange, PointInRange);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, SetPen, SetPen);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, GetMg, GetMg);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, SetMatrix_Matrix, SetMatrix);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, DrawHandle, DrawHandle);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, GetHighlightColor, GetHighlightColor);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, GetObjectColor, GetObjectColor);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, DrawLine, DrawLine);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, SetPointSize, SetPointSize);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, DrawPoints, DrawPoints);
	STANDIN_IMPLEMENT_ENTRY(BaseDrawFunctions, GetDocument, DrawnDocument);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetHighlightHandle, GetHighlightHandle);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetViewColor, GetViewColor);
	// Older generations call GetViewColor without the Bool and get the two-argument version.
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(GeneralFunctions, GetViewColor, GetViewColorWithoutBool);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WS, WorldToScreen);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, SW, ScreenToWorld);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WC, WorldToCamera);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, WP_W, ScaleAt);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, ProjectPointOnLine, ProjectPointOnLine);
	STANDIN_IMPLEMENT_ENTRY(BaseViewFunctions, ProjectPointOnPlane, ProjectPointOnPlane);
}

} // namespace standin

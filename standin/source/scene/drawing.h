// The host's viewport objects: a view to draw in (BaseDraw, which is also the BaseView of its projections) and the
// drawing context of one object (BaseDrawHelp). Each view records the drawing calls it receives, so that a test can
// read what was drawn.
//
// A view draws objects in its object colour and highlights them in its highlight colour, which a view may lack. It
// shows at most one handle of an object highlighted (the one the pointer is over in the host's views), none until
// one is set; an object's default Draw asks for it (BaseObjectFunctions 135). The host's view colours
// (GeneralFunctions 42) are one colour per id, ViewColor below.
//
// A view looks from its eye along one of three directions: +z (the front view: x to the right, y up), -x (the side
// view: z to the right, y up) or -y (the top view: x to the right, z up). Camera space holds a world point's offset
// from the eye along the view's right, up and forward directions; screen x is centre x + scale * camera x, screen y
// is centre y - scale * camera y, screen z the camera depth.
#pragma once

#include "hld_matrix.h"
#include "hld_vector.h"
#include "hldos.h"

#include <array>
#include <map>
#include <optional>
#include <vector>

namespace standin::drawing
{

using ostrid::Int32;

enum class ViewAxis
{
	FRONT, // along +z
	SIDE,  // along -x
	TOP,   // along -y
};

struct Camera
{
	Vector64 eye;
	double scale = 1.0; // pixels per world unit
	double centerX = 0.0;
	double centerY = 0.0;
	ViewAxis axis = ViewAxis::FRONT;
};

// Offset, then the x, y and z axes.
using Matrix = std::array<double, 12>;
// The host's matrix record as the view keeps it, and back.
Matrix FromMatrix64(const Matrix64& matrix);
Matrix64 ToMatrix64(const Matrix& matrix);

enum class CallKind
{
	SET_PEN,
	DRAW_HANDLE,
	SET_MATRIX,
	LINE,
	POINT_SIZE,
	POINTS,
};

struct Call
{
	CallKind kind;
	Vector64 point;           // the pen's colour, the handle's position, or where a line starts
	Int32 value = 0;          // the handle kind
	Int32 flags = 0;          // the pen's, the handle's or the line's flags
	const BaseObject* object = nullptr;
	Matrix matrix{};
	Vector64 to;              // where a line ends
	double size = 0.0;        // the point size
	std::vector<Vector32> points;
	const char* library = nullptr; // the host library that drew it for the object ("falloff"); null for the plug-in
};

// The host's colour for a view colour id: distinct for the ids 0 to 342, components in steps of 1/6.
Vector64 ViewColor(Int32 id);
// The view colour id whose colour this is, when there is one.
std::optional<Int32> ViewColorId(const Vector64& color);

// A world point in the camera space of `camera`, and back.
Vector64 ToCamera(const Camera& camera, const Vector64& world);
Vector64 FromCamera(const Camera& camera, const Vector64& local);

struct HostView;

// What a host library draws into a view for the object being drawn (a falloff its shape): the call joins the view's
// list, marked with the library's name.
void RecordLibraryCall(BaseDraw* view, Call call, const char* library);
// The global matrix of the object a draw help is for.
Matrix64 GlobalMatrixOf(BaseDrawHelp* help);

class View
{
public:
	explicit View(const Camera& camera = {});
	~View();
	View(const View&) = delete;
	View& operator=(const View&) = delete;

	BaseDraw* Draw() const;
	BaseView* AsView() const;
	const std::vector<Call>& Calls() const;

	// Null: the view has no highlight colour.
	void SetHighlightColor(const Vector64* color);
	void SetObjectColor(const Vector64& color);
	// The handle of `object` the view shows highlighted, by its index; -1 for none.
	void SetHighlightedHandle(const BaseObject* object, Int32 index);

private:
	HostView* _view;
};

class DrawHelp
{
public:
	explicit DrawHelp(const Matrix& globalMatrix, BaseDocument* document = nullptr)
		: _matrix(globalMatrix), _document(document)
	{
	}

	BaseDrawHelp* Get() { return reinterpret_cast<BaseDrawHelp*>(this); }

private:
	friend struct DrawHelpAccess;
	Matrix _matrix;
	BaseDocument* _document;
};

} // namespace standin::drawing

// Viewport objects: BaseView projects between world, camera and screen space, BaseDraw draws in a view, and
// BaseDrawHelp is the drawing context of one object. Screen space is x and y in pixels of the view and z the camera
// depth. The projections into a point are called as host entries (BaseViewFunctions WS, SW and WC), with the
// caller's result storage first.
#pragma once

#include "hld_gedata.h"
#include "hld_listnode.h"
#include "hld_vector.h"

// The handle kinds the system draws.
enum DRAWHANDLE : ostrid::Int32
{
	DRAWHANDLE_BIG = 3,
};

class BaseView : public BaseList2D
{
public:
	BaseView() = delete;
	~BaseView() = delete;

	// The view's scale at a world point: pixels per world unit, horizontally or vertically.
	ostrid::Float64 WP_W(const Vector64& point, ostrid::Bool horizontal) const
	{
		return hld::BaseViewFunctions::WP_W(this, &point, horizontal);
	}
	// The point of the line under the mouse, written into `result`, which comes back. `offset` and `error` may be
	// null.
	Vector64* ProjectPointOnLine(Vector64* result, const Vector64& linePoint, const Vector64& lineDirection,
								 ostrid::Float64 mouseX, ostrid::Float64 mouseY, ostrid::Float64* offset = nullptr,
								 ostrid::Int32* error = nullptr);
	// The point of the plane under the mouse; `error` becomes non-zero when the plane cannot be hit.
	Vector64* ProjectPointOnPlane(Vector64* result, const Vector64& planePoint, const Vector64& planeNormal,
								  ostrid::Float64 mouseX, ostrid::Float64 mouseY, ostrid::Int32* error = nullptr);
};

class BaseDraw : public BaseView
{
public:
	BaseDraw() = delete;
	~BaseDraw() = delete;

	// True when the screen point lies within `range` pixels of (x, y).
	ostrid::Bool PointInRange(const Vector64& screenPoint, ostrid::Int32 x, ostrid::Int32 y, ostrid::Float64 range)
	{
		return hld::BaseDrawFunctions::PointInRange(this, &screenPoint, x, y, range);
	}
	void SetPen(const Vector64& color, ostrid::Int32 flags = 0) { hld::BaseDrawFunctions::SetPen(this, &color, flags); }
	// The drawing matrix for the object.
	void SetMatrix_Matrix(BaseObject* object, const Matrix64& matrix)
	{
		hld::BaseDrawFunctions::SetMatrix_Matrix(this, object, &matrix);
	}
	void DrawHandle(const Vector64& position, DRAWHANDLE kind, ostrid::Int32 flags)
	{
		hld::BaseDrawFunctions::DrawHandle(this, &position, static_cast<ostrid::Int32>(kind), flags);
	}

	// The view's highlight colour for the object `help` draws, written into `color`; false when the view has none.
	ostrid::Bool GetHighlightColor(BaseDrawHelp* help, ostrid::Bool flag, Vector64& color)
	{
		return hld::BaseDrawFunctions::GetHighlightColor(this, help, flag, &color);
	}
	// The colour the view draws `object` in.
	Vector64 GetObjectColor(BaseDrawHelp* help, BaseObject* object)
	{
		Vector64 result;
		hld::BaseDrawFunctions::GetObjectColor(this, &result, help, object);
		return result;
	}
	// A line in the space of the drawing matrix, in the pen's colour.
	void DrawLine(const Vector64& from, const Vector64& to, ostrid::Int32 flags = 0)
	{
		hld::BaseDrawFunctions::DrawLine(this, &from, &to, flags);
	}
	void SetPointSize(ostrid::Float64 size) { hld::BaseDrawFunctions::SetPointSize(this, size); }
	// `count` points in the pen's colour at the point size.
	void DrawPoints(const Vector32* points, ostrid::Int32 count)
	{
		hld::BaseDrawFunctions::DrawPoints(this, points, count);
	}

	// A parameter of the view by a one-level id, read without flags; empty when the view has none.
	GeData ReadParameter(ostrid::Int32 id);
};

namespace hld
{
// The free operations of draw entry 21 and view entry 23: nothing for a null handle; the host frees and clears it.
inline void FreeDrawEntry21(void*& handle)
{
	FreeThroughAddress<&BaseDrawFunctions::Entry21_Entry::Call>(handle);
}
inline void FreeViewEntry23(void*& handle)
{
	FreeThroughAddress<&BaseViewFunctions::Entry23_Entry::Call>(handle);
}
} // namespace hld

class BaseDrawHelp
{
public:
	BaseDrawHelp() = delete;
	~BaseDrawHelp() = delete;

	// The global matrix of the object being drawn.
	const Matrix64& GetMg() { return *hld::BaseDrawFunctions::GetMg(this); }
	// The document of the object being drawn; null when it lies in none.
	BaseDocument* GetDocument() { return hld::BaseDrawFunctions::GetDocument(this); }
};

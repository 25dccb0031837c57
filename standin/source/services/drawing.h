// The host's viewport objects: a view to draw in (BaseDraw, which is also the BaseView of its projections) and the
// drawing context of one object (BaseDrawHelp). Each view records the drawing calls it receives, so that a test can
// read what was drawn.
//
// A view looks along +z from its eye without turning: camera space is world space minus the eye; screen x is
// centre x + scale * camera x, screen y is centre y - scale * camera y, screen z the camera depth.
#pragma once

#include "hld_vector.h"
#include "hldos.h"

#include <array>
#include <vector>

namespace standin::drawing
{

using ostrid::Int32;

struct Camera
{
	Vector64 eye;
	double scale = 1.0; // pixels per world unit
	double centerX = 0.0;
	double centerY = 0.0;
};

// Offset, then the x, y and z axes.
using Matrix = std::array<double, 12>;

enum class CallKind
{
	SET_PEN,
	DRAW_HANDLE,
	SET_MATRIX,
};

struct Call
{
	CallKind kind;
	Vector64 point;           // the pen's colour, or the handle's position
	Int32 value = 0;          // the handle kind
	Int32 flags = 0;          // the pen's or the handle's flags
	const BaseObject* object = nullptr;
	Matrix matrix{};
};

struct HostView;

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

private:
	HostView* _view;
};

class DrawHelp
{
public:
	explicit DrawHelp(const Matrix& globalMatrix) : _matrix(globalMatrix) {}

	BaseDrawHelp* Get() { return reinterpret_cast<BaseDrawHelp*>(this); }

private:
	friend struct DrawHelpAccess;
	Matrix _matrix;
};

} // namespace standin::drawing

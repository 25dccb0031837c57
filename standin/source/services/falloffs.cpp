/*
 * Implements the falloff library over opaque FalloffSampler handles, each pointing at a Falloff
 * block built in host memory and marked live. Alloc and Free bracket a falloff's life.
 * InitFromContainer stores the shape from the owner's container and the placement from the owner's
 * global matrix. Sample then weighs a world point by moving it through the stored inverse into the
 * shape's space. The type, dirty count, description, handles and drawing all read the container
 * afresh through TypeOf and ShapeOf, so they follow edits without another InitFromContainer. Draw
 * calls are logged in g_draws until Reset.
 */
#include "falloffs.h"

#include "containers.h"
#include "descriptions.h"
#include "drawing.h"
#include "hld_objectplugin.h"
#include "libraries.h"
#include "memory.h"
#include "objects.h"
#include "scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace standin
{

namespace falloffs
{

Float64 Weight(const Shape& shape, const Vector64& local)
{
	// For a box, distance is the largest |coordinate| / half-size over the axes. For a sphere, it
	// is the length / radius.
	Float64 distance = 0.0;
	if (shape.type == FALLOFF_BOX)
	{
		const std::array<Float64, 3> coordinates = {local.x, local.y, local.z};
		const std::array<Float64, 3> sizes = {shape.halfSize.x, shape.halfSize.y, shape.halfSize.z};
		for (size_t axis = 0; axis < 3; ++axis)
		{
			// A size that is zero, negative or NaN fails this test, so the shape weighs 0
			// everywhere.
			if (!(sizes[axis] > 0.0))
				return 0.0;
			distance = std::max(distance, std::fabs(coordinates[axis]) / sizes[axis]);
		}
	}
	else
	{
		if (!(shape.radius > 0.0))
			return 0.0;
		distance = local.GetLength() / shape.radius;
	}
	// Example: fraction 0.25 and distance 0.9. That is past 0.75 and below 1, so the weight is (1
	// − 0.9) / 0.25 = 0.4. With fraction 0, every distance is caught by one of the two tests
	// below, so the division is never reached.
	const Float64 fraction = std::clamp(shape.fraction, 0.0, 1.0);
	if (distance <= 1.0 - fraction)
		return 1.0;
	if (distance >= 1.0)
		return 0.0;
	return (1.0 - distance) / fraction;
}

namespace
{

using ostrid::Bool;
using ostrid::Int;

const ostrid::SourceLocation FALLOFF_LOCATION{"stand-in falloff", 0, nullptr};

// Marks a live falloff, so a stray handle is refused instead of read as one.
constexpr ostrid::UInt32 LIVE = 0xfa110ff5;

struct Falloff
{
	// Cleared by Free, so a handle kept after Free fails FalloffOf's check.
	ostrid::UInt32 live = LIVE;
	Shape shape;
	Matrix64 placement;
	// The inverse of placement, set together with it. Sample multiplies by it to bring world
	// points into the shape's space.
	Matrix64 inverse;
	// The type and parameters the dirty count was last asked with.
	bool seen = false;
	Shape seenShape;
	Int32 dirtyCount = 0;
};

// Every Draw call that gets past the null checks, in order, whatever the pass. It is read by
// Draws() and cleared by Reset().
std::vector<DrawCall> g_draws;

// How a falloff draws its outline: the pen, and the segments of each of a sphere's circles.
const Vector64 FALLOFF_PEN{0.5, 0.5, 1.0};
constexpr int FALLOFF_CIRCLE_SEGMENTS = 24;

Falloff* FalloffOf(FalloffSampler* handle, Int offset, const char* function)
{
	// Answers the Falloff only when the block carries the LIVE mark, else null. The offset and
	// function name identify the failing entry to LiveObject.
	return libraries::LiveObject<Falloff>(handle, LIVE, "LibFalloff", offset, function);
}

bool KnownType(Int32 type)
{
	return type == FALLOFF_SPHERE || type == FALLOFF_BOX;
}

Float64 FloatOf(const BaseContainer* container, Int32 id, Float64 preset)
{
	const containers::ValueRecord* value = containers::FindValue(containers::RecordOf(container), id);
	if (value == nullptr)
		return preset;
	// A float payload is copied out bit for bit. An Int32 payload is converted, so an integer
	// radius of 2 reads as 2.0. Any other value type falls back to the preset.
	if (value->type == containers::VALUE_FLOAT)
	{
		Float64 number;
		std::memcpy(&number, &value->payload, sizeof(number));
		return number;
	}
	if (value->type == containers::VALUE_INT32)
		return static_cast<Int32>(value->payload);
	return preset;
}

bool SetFloat(BaseContainer* container, Int32 id, Float64 number)
{
	containers::ValueRecord value{containers::VALUE_FLOAT, 0, 0};
	std::memcpy(&value.payload, &number, sizeof(number));
	// Always stored as a float, whatever type the id held before. Answers SetValue's result.
	return containers::SetValue(containers::RecordOf(container), id, &value);
}

// The falloff's type: the one its owner's container holds, as the user last set it, else the one it was set to.
Int32 TypeOf(const Falloff& falloff, const BaseContainer* container)
{
	const containers::ValueRecord* value = containers::FindValue(containers::RecordOf(container), FALLOFF_TYPE);
	const Int32 type = value != nullptr && value->type == containers::VALUE_INT32 ? static_cast<Int32>(value->payload)
																				  : falloff.shape.type;
	// Example: SetFalloffType chose the sphere, but the container holds FALLOFF_BOX, so this
	// answers the box. A container value of an unknown type or number falls back to the stored
	// type.
	return KnownType(type) ? type : falloff.shape.type;
}

// The shape of a falloff of `type` with the parameters of the container.
Shape ShapeOf(Int32 type, const BaseContainer* container)
{
	Shape shape;
	shape.type = type;
	// Absent sizes default to 1 and an absent fraction to 0, matching the Shape defaults.
	shape.radius = FloatOf(container, FALLOFF_RADIUS, 1.0);
	shape.halfSize = {FloatOf(container, FALLOFF_HALFSIZE_X, 1.0), FloatOf(container, FALLOFF_HALFSIZE_Y, 1.0),
					  FloatOf(container, FALLOFF_HALFSIZE_Z, 1.0)};
	shape.fraction = FloatOf(container, FALLOFF_FRACTION, 0.0);
	return shape;
}

bool SameShape(const Shape& a, const Shape& b)
{
	// The comparison is exact, so any change in a stored parameter, however small, counts as a
	// change.
	return a.type == b.type && a.radius == b.radius && a.halfSize == b.halfSize && a.fraction == b.fraction;
}

// The size ids a type's handles set, one per axis.
std::vector<Int32> SizeIds(Int32 type)
{
	if (type == FALLOFF_BOX)
		return {FALLOFF_HALFSIZE_X, FALLOFF_HALFSIZE_Y, FALLOFF_HALFSIZE_Z};
	return {FALLOFF_RADIUS};
}

Vector64 Axis(Int32 index)
{
	// Any index other than 0 or 1 gives the z axis. Callers pass only 0 to 2.
	return index == 0 ? Vector64{1.0, 0.0, 0.0} : index == 1 ? Vector64{0.0, 1.0, 0.0} : Vector64{0.0, 0.0, 1.0};
}

// ---- the library's entries ----

FalloffSampler* Alloc()
{
	void* block = memory::Allocate(sizeof(Falloff), false, &FALLOFF_LOCATION);
	// The Falloff is built in place in the host block. Allocation failure answers null.
	return block != nullptr ? reinterpret_cast<FalloffSampler*>(new (block) Falloff) : nullptr;
}

void Free(FalloffSampler** handle)
{
	if (handle == nullptr)
		return;
	Falloff* falloff = FalloffOf(*handle, hld::LibFalloff::OFFSET_Free, "Free");
	if (falloff == nullptr)
		return;
	// The live mark is cleared before destruction so a stale copy of the handle is refused
	// afterwards. The caller's handle is nulled only when the falloff was live.
	falloff->live = 0;
	falloff->~Falloff();
	memory::Release(falloff);
	*handle = nullptr;
}

Int32 GetDirtyCount(FalloffSampler* handle, const BaseContainer* container)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_GetDirtyCount, "GetDirtyCount");
	if (falloff == nullptr || container == nullptr)
		return 0;
	const Shape now = ShapeOf(TypeOf(*falloff, container), container);
	// The first call always counts, so a new falloff answers 1. Later calls answer the same count
	// until the type or a parameter changes. Example: a radius edit moves the count from 1 to 2.
	if (!falloff->seen || !SameShape(now, falloff->seenShape))
	{
		falloff->seen = true;
		falloff->seenShape = now;
		++falloff->dirtyCount;
	}
	return falloff->dirtyCount;
}

Bool SetFalloffType(FalloffSampler* handle, Int32 type, BaseContainer*)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_SetFalloffType, "SetFalloffType");
	if (falloff == nullptr || !KnownType(type))
		return false;
	// Only the fallback type changes. A type held in the container still wins in TypeOf.
	falloff->shape.type = type;
	return true;
}

Bool InitFromContainer(FalloffSampler* handle, const BaseContainer* container, BaseDocument*, BaseObject* object)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_InitFromContainer, "InitFromContainer");
	scene::Node* node = scene::NodeOf(object);
	// The owner must be a scene node of object kind, since its global matrix becomes the
	// placement.
	if (falloff == nullptr || container == nullptr || node == nullptr || scene::KindOf(node) != scene::NodeKind::Object)
		return false;
	falloff->shape = ShapeOf(TypeOf(*falloff, container), container);
	falloff->placement = objects::GlobalMatrix(node);
	falloff->inverse = ~falloff->placement;
	return true;
}

Bool Sample(FalloffSampler* handle, const Vector64* position, Float64* result, Int32, Int)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_Sample, "Sample");
	if (falloff == nullptr || position == nullptr || result == nullptr)
		return false;
	*result = Weight(falloff->shape, falloff->inverse * *position);
	return true;
}

Bool AddToDescription(FalloffSampler* handle, Description* description, const BaseContainer* container)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_AddToDescription, "AddToDescription");
	if (falloff == nullptr || description == nullptr || container == nullptr)
		return false;
	// Elements are added as type, then one size per axis, then fraction: three for a sphere, five
	// for a box. The first failure stops the rest and answers false.
	if (!libraries::AddElement(description, FALLOFF_TYPE, containers::VALUE_INT32))
		return false;
	for (Int32 id : SizeIds(TypeOf(*falloff, container)))
		if (!libraries::AddElement(description, id, containers::VALUE_FLOAT))
			return false;
	return libraries::AddElement(description, FALLOFF_FRACTION, containers::VALUE_FLOAT);
}

Int32 GetHandleCount(FalloffSampler* handle, const BaseContainer* container)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_GetHandleCount, "GetHandleCount");
	if (falloff == nullptr || container == nullptr)
		return 0;
	// One handle per size id: 1 for a sphere, 3 for a box.
	return static_cast<Int32>(SizeIds(TypeOf(*falloff, container)).size());
}

// The size id the handle at `index` sets; false for an index the type has no handle at.
bool HandleSizeId(Int32 type, Int32 index, Int32* id)
{
	const std::vector<Int32> ids = SizeIds(type);
	// Rejects negative indices and any index past the type's size ids. Example: index 1 on a
	// sphere.
	if (index < 0 || index >= static_cast<Int32>(ids.size()))
		return false;
	*id = ids[static_cast<size_t>(index)];
	return true;
}

Bool GetHandle(FalloffSampler* handle, Int32 index, const BaseContainer* container, HandleInfo* info)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_GetHandle, "GetHandle");
	Int32 id = 0;
	if (falloff == nullptr || container == nullptr || info == nullptr
		|| !HandleSizeId(TypeOf(*falloff, container), index, &id))
		return false;
	// The handle sits on its axis at the current size. Example: a box with half-size y 2 puts
	// handle 1 at (0, 2, 0), moving linearly along y.
	info->position = Axis(index) * FloatOf(container, id, 1.0);
	info->direction = Axis(index);
	info->center = Vector64{};
	info->type = HANDLECONSTRAINTTYPE_LINEAR;
	return true;
}

// The handle's size is its position along its axis; a position behind the centre gives a size of 0.
Bool SetHandle(FalloffSampler* handle, Int32 index, const Vector64* position, BaseContainer* container,
			   const HandleInfo*)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_SetHandle, "SetHandle");
	Int32 id = 0;
	if (falloff == nullptr || position == nullptr || container == nullptr
		|| !HandleSizeId(TypeOf(*falloff, container), index, &id))
		return false;
	// Only the component along the handle's axis counts, clamped at 0. Example: index 0 dragged to
	// (2.5, 1, 0) stores 2.5 and ignores y.
	return SetFloat(container, id, std::max(0.0, Dot(*position, Axis(index))));
}

// The outline of a shape in its own space: a sphere's three great circles, a box's twelve edges.
std::vector<std::pair<Vector64, Vector64>> Outline(const Shape& shape)
{
	std::vector<std::pair<Vector64, Vector64>> lines;
	if (shape.type == FALLOFF_BOX)
	{
		const Vector64 h = shape.halfSize;
		const auto corner = [&h](int i) {
			// Bit 0 picks the sign of x, bit 1 the sign of y and bit 2 the sign of z.
			return Vector64{(i & 1) != 0 ? h.x : -h.x, (i & 2) != 0 ? h.y : -h.y, (i & 4) != 0 ? h.z : -h.z};
		};
		// Corners that differ in one axis's sign are joined.
		for (int i = 0; i < 8; ++i)
			for (int axis = 1; axis < 8; axis <<= 1)
				if ((i & axis) == 0)
					lines.emplace_back(corner(i), corner(i | axis));
		// Each edge is emitted once, from its corner with the bit clear. Example: corner 0 joins
		// 1, 2 and 4. Eight corners with three clear bits each, halved, give 12 edges.
		return lines;
	}
	const Float64 r = shape.radius;
	const Float64 step = 2.0 * M_PI / FALLOFF_CIRCLE_SEGMENTS;
	const auto circle = [&](int plane, int i) {
		const Float64 c = r * std::cos(step * i);
		const Float64 s = r * std::sin(step * i);
		// Circle 0 lies in the xy plane, circle 1 in yz and circle 2 in zx. Point i + 1 at the
		// last segment returns to angle 2π, which closes the circle.
		return plane == 0 ? Vector64{c, s, 0.0} : plane == 1 ? Vector64{0.0, c, s} : Vector64{s, 0.0, c};
	};
	for (int plane = 0; plane < 3; ++plane)
		for (int i = 0; i < FALLOFF_CIRCLE_SEGMENTS; ++i)
			lines.emplace_back(circle(plane, i), circle(plane, i + 1));
	// A sphere yields 3 × 24 = 72 segments.
	return lines;
}

// The object pass draws the shape's outline, in the owner's space, with the falloff's pen; the other passes draw
// nothing of it.
Int32 Draw(FalloffSampler* handle, BaseDraw* view, BaseDrawHelp* help, Int32 pass, const BaseContainer* container)
{
	Falloff* falloff = FalloffOf(handle, hld::LibFalloff::OFFSET_Draw, "Draw");
	if (falloff == nullptr || view == nullptr || container == nullptr)
		return DRAWRESULT_ERROR;
	const Int32 type = TypeOf(*falloff, container);
	// Logged before the pass check, so every pass appears in Draws(). A null falloff, view or
	// container is not logged.
	g_draws.push_back({handle, pass, type});
	if (pass != DRAWPASS_OBJECT || help == nullptr)
		return DRAWRESULT_OK;
	drawing::Call call{};
	call.kind = drawing::CallKind::SET_MATRIX;
	// The matrix is set first so the outline that follows is drawn in the owner's space rather
	// than the world's.
	call.matrix = drawing::FromMatrix64(drawing::GlobalMatrixOf(help));
	drawing::RecordLibraryCall(view, call, "falloff");
	// Each record starts from a fresh Call, so no matrix or point from the previous record carries
	// over.
	call = {};
	call.kind = drawing::CallKind::SET_PEN;
	call.point = FALLOFF_PEN;
	drawing::RecordLibraryCall(view, call, "falloff");
	// The shape comes from the current container, not from the one stored at InitFromContainer.
	for (const auto& [from, to] : Outline(ShapeOf(type, container)))
	{
		call = {};
		call.kind = drawing::CallKind::LINE;
		call.point = from;
		call.to = to;
		drawing::RecordLibraryCall(view, call, "falloff");
	}
	return DRAWRESULT_OK;
}

Bool CopyTo(FalloffSampler* source, FalloffSampler* destination)
{
	Falloff* from = FalloffOf(source, hld::LibFalloff::OFFSET_CopyTo, "CopyTo");
	Falloff* to = FalloffOf(destination, hld::LibFalloff::OFFSET_CopyTo, "CopyTo");
	if (from == nullptr || to == nullptr)
		return false;
	// Copies everything, including the live mark, placement and dirty-count state. A falloff
	// copied onto itself is left untouched.
	if (from != to)
		*to = *from;
	return true;
}

} // namespace

const std::vector<DrawCall>& Draws()
{
	return g_draws;
}

void Reset()
{
	g_draws.clear();
}

} // namespace falloffs

void RegisterFalloffEntries()
{
	// Host libraries are installed before the falloff library and its entries are registered into
	// them.
	libraries::InstallHostLibraries();
	STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(LibFalloff)
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, Alloc, falloffs::Alloc);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, Free, falloffs::Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, GetDirtyCount, falloffs::GetDirtyCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, SetFalloffType, falloffs::SetFalloffType);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, InitFromContainer, falloffs::InitFromContainer);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, Sample, falloffs::Sample);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, AddToDescription, falloffs::AddToDescription);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, GetHandleCount, falloffs::GetHandleCount);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, GetHandle, falloffs::GetHandle);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, SetHandle, falloffs::SetHandle);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, Draw, falloffs::Draw);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibFalloff, CopyTo, falloffs::CopyTo);
}

} // namespace standin

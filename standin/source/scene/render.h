// The host's renderer, as far as render effects meet it. A render-effect node is made through its registration
// (PLUGINTYPE VIDEOPOST) and driven through the record's entries: at the start of a render its Execute is handed a
// call record whose volume data answers the ray camera and whose render answers the render settings; then the effect
// that asked for a custom lens is asked for the ray of every pixel, rows spread over threads, and the host shades
// what each ray sees into an 8-bit RGB image.
//
// Shading: "room" puts the camera inside a box of six coloured walls with a grid on them, in world axes around the
// camera's offset, and shows the scene's triangles in front of them; "direction" shows the ray's direction as
// (d + 1) / 2 per channel. A ray whose direction is zero, or not finite, gives a black pixel.
#pragma once

#include "hld_matrix.h"
#include "nodedata.h"
#include "scene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace standin::render
{

using ostrid::Int32;

// A render-effect node with its node data, made through its registration. Parameters and messages reach the node
// data first, as for plug-in objects.
class Effect
{
public:
	// The effect of plug-in id `pluginId`, its node owned by `document`; null with the reason when no render effect
	// is registered under the id, its record is too short, or the plug-in refuses the instance.
	static std::unique_ptr<Effect> Create(Int32 pluginId, scene::Node* document, std::string* error);
	// The node data first (Free, then the destructor callback), then the node.
	~Effect();
	Effect(const Effect&) = delete;
	Effect& operator=(const Effect&) = delete;

	scene::Node* Node() const { return _node; }
	// The node data and its record's node methods.
	const nodes::Instance& Instance() const { return *_instance; }
	// GetRenderInfo's bits; 0 when the record has no entry.
	Int32 Info() const;
	// Execute with a call record; 0 when the record has no entry.
	Int32 Execute(void* call) const;
	// CreateRay into a 48-byte ray; nothing when the record has no entry.
	void CreateRay(void* ray, double x, double y) const;

private:
	Effect() = default;

	using InfoEntry = Int32 (*)(NodeData*, GeListNode*);
	using ExecuteEntry = Int32 (*)(NodeData*, GeListNode*, void*);
	using CreateRayEntry = void (*)(NodeData*, GeListNode*, void*, double, double);

	scene::Node* _node = nullptr;
	std::unique_ptr<nodes::Instance> _instance;
	InfoEntry _getRenderInfo = nullptr;
	ExecuteEntry _execute = nullptr;
	CreateRayEntry _createRay = nullptr;
};

enum class Shade
{
	ROOM,
	DIRECTION,
};

// The largest image side the renderer takes, and the most pixels.
inline constexpr Int32 MAX_SIDE = 16384;
inline constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 26;

// A triangle of the scene, in world space.
struct Triangle
{
	Vector64 a;
	Vector64 b;
	Vector64 c;
};

struct Settings
{
	Int32 width = 0;
	Int32 height = 0;
	Shade shade = Shade::ROOM;
	Matrix64 camera;
	// The most threads the rows are spread over; 0: as many as the machine has, at most 8.
	int threads = 0;
};

// A ray as the effect wrote it.
struct Ray
{
	Vector64 origin;
	Vector64 direction;
};
static_assert(sizeof(Ray) == 48);

struct Image
{
	Int32 width = 0;
	Int32 height = 0;
	// Rows from the top, three bytes per pixel.
	std::vector<std::uint8_t> rgb;
};

struct Outcome
{
	double seconds = 0.0; // the ray loop's
	std::int64_t rays = 0;
	std::int64_t zeroDirections = 0;
	// Blocks the host allocator was asked for while the rays were: an effect should allocate nothing per ray.
	std::int64_t allocations = 0;
	// The rays of the listed pixels, in their order.
	std::vector<Ray> listed;
};

// Whether a size is one the renderer takes; the reason when not.
bool ValidSize(Int32 width, Int32 height, std::string* error);

// Renders through the effects: each one's Execute for the start of the render, then the rays of the first that asks
// for a custom lens, for every pixel and then for each of `listed` (pixel positions inside the image). The image is
// allocated before any ray is asked for; the loop over the pixels allocates nothing. False with the reason when the
// size is refused, no effect asks for a custom lens, a listed pixel lies outside the image, or memory is short.
bool Render(const std::vector<const Effect*>& effects, const Settings& settings,
			const std::vector<Triangle>& triangles, const std::vector<std::pair<Int32, Int32>>& listed, Image* image,
			Outcome* outcome, std::string* error);

// The colour of what a ray sees, each channel in [0, 1].
Vector64 ShadeRay(const Ray& ray, Shade shade, const Vector64& roomCentre, const std::vector<Triangle>& triangles);

} // namespace standin::render

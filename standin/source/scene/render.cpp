/*
 * Drives render effects through their registered records and shades the rays they make into an RGB
 * image. Effect::Create finds a video-post registration, makes a plug-in node owned by the
 * document, builds the node data instance and routes the node's parameters and messages through
 * it; Info, Execute and CreateRay call the record's entries. Render checks the size and the listed
 * pixels, picks the lens effect, allocates the image, then hands every effect a start-of-render
 * call record whose volume and render records are registered as live while the rays run. The two
 * RenderFunctions entries answer only for records in that live set; rows are shared between
 * threads through an atomic counter, and ShadeRay colours each ray.
 */
#include "render.h"

#include "containers.h"
#include "hld_ids.h"
#include "hld_videopostlayout.h"
#include "memory.h"
#include "registry.h"
#include "tables.h"
#include "trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

namespace standin::render
{

namespace videopost = hld::videopost;

namespace
{

// The host's side of a running render: the records its call record points to. Entries answer only for records that
// belong to a render now running.
struct RayCameraRecord
{
	// The matrix GetRayCamera hands out; the record must hold at least the bytes the layout gives
	// for a ray camera's matrix.
	Matrix64 matrix;
};
static_assert(sizeof(RayCameraRecord) >= videopost::RAY_CAMERA_MATRIX_BYTES);

// Its address goes into the call record as the volume data and is what GetRayCamera gets back; the
// camera is its only member.
struct VolumeDataRecord
{
	RayCameraRecord camera;
};

// The image size, as doubles, that GetRenderData writes into the caller's settings.
struct RenderRecord
{
	double width;
	double height;
};

// Addresses of the records of every render now running, guarded by g_liveMutex; renders running at
// once each add their own pair.
std::mutex g_liveMutex;
std::set<const void*> g_live;

// Checks membership under the lock, so an address from a finished render or from anywhere else is
// refused before it is cast.
bool IsLive(const void* record)
{
	const std::lock_guard lock(g_liveMutex);
	return record != nullptr && g_live.contains(record);
}

// The records of one render, known to the entries while it runs.
class LiveRecords
{
public:
	// Enters both records on construction and removes them on destruction, so they answer exactly
	// while this object lives.
	LiveRecords(const VolumeDataRecord* volume, const RenderRecord* render) : _volume(volume), _render(render)
	{
		const std::lock_guard lock(g_liveMutex);
		g_live.insert(_volume);
		g_live.insert(_render);
	}
	~LiveRecords()
	{
		const std::lock_guard lock(g_liveMutex);
		g_live.erase(_volume);
		g_live.erase(_render);
	}
	// A copy would erase the same records a second time, ending their life while the first object
	// still holds them.
	LiveRecords(const LiveRecords&) = delete;
	LiveRecords& operator=(const LiveRecords&) = delete;

private:
	const VolumeDataRecord* _volume;
	const RenderRecord* _render;
};

// RenderFunctions 18: the volume data's ray camera for constant 2; null for any other constant or anything that is
// not the volume data of a running render.
void* GetRayCamera(void* volume, Int32 kind)
{
	// The cast below is reached only for an address found in g_live.
	if (kind != videopost::RAY_CAMERA_KIND || !IsLive(volume))
		return nullptr;
	return &static_cast<VolumeDataRecord*>(volume)->camera;
}

// Copies the double's bytes into the payload of a float record and stores it under the id; false
// when the container could not take it.
bool SetFloat(BaseContainer* container, Int32 id, double number)
{
	containers::ValueRecord value{containers::VALUE_FLOAT, 0, 0};
	std::memcpy(&value.payload, &number, sizeof(number));
	return containers::SetValue(containers::RecordOf(container), id, &value);
}

// RenderFunctions 55: the running render's settings into the caller's container, which it answers. A render the host
// does not run leaves the container as it was.
BaseContainer* GetRenderData(void* render, BaseContainer* settings)
{
	if (settings == nullptr || !IsLive(render))
		return settings;
	const auto* record = static_cast<const RenderRecord*>(render);
	// Without memory the settings stay short, as the host's own would.
	if (SetFloat(settings, videopost::RENDER_SETTING_WIDTH, record->width))
		(void)SetFloat(settings, videopost::RENDER_SETTING_HEIGHT, record->height);
	return settings;
}

// The room: a box of this half size around the camera's offset, gridded every GRID units with lines LINE wide.
constexpr double ROOM = 500.0;
constexpr double GRID = 100.0;
constexpr double LINE = 4.0;
// Wall colours by axis and side: +x red, -x cyan, +y green, -y magenta, +z blue, -z yellow.
constexpr Vector64 WALLS[3][2] = {{{1.0, 0.3, 0.3}, {0.3, 1.0, 1.0}},
								  {{0.3, 1.0, 0.3}, {1.0, 0.3, 1.0}},
								  {{0.3, 0.3, 1.0}, {1.0, 1.0, 0.3}}};
// Factor a wall's colour is multiplied by where a grid line crosses it.
constexpr double GRID_DARKENING = 0.3;
// The triangles' colour before scaling by how squarely the ray meets them.
constexpr Vector64 SURFACE{0.85, 0.85, 0.8};

// Axis 0 picks x and 1 picks y; any other value gives z.
double Component(const Vector64& v, int axis)
{
	return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// Distance to the nearest multiple of GRID: 198.5 is 1.5 from 200, under LINE / 2 = 2, so on a
// line; 203 is 3 away, so not.
bool OnGrid(double coordinate)
{
	const double offGrid = std::abs(coordinate - GRID * std::round(coordinate / GRID));
	return offGrid < LINE / 2;
}

// The distance along the ray to the triangle's front or back, or infinity when it misses.
double Hit(const Ray& ray, const Triangle& triangle)
{
	// Below EPSILON the determinant means the ray runs along the triangle's plane; a hit at t no
	// greater than EPSILON is at or behind the origin and counts as a miss.
	constexpr double EPSILON = 1e-12;
	const Vector64 e1 = triangle.b - triangle.a;
	const Vector64 e2 = triangle.c - triangle.a;
	const Vector64 p = Cross(ray.direction, e2);
	const double determinant = Dot(e1, p);
	if (std::abs(determinant) < EPSILON)
		return std::numeric_limits<double>::infinity();
	const double inverse = 1.0 / determinant;
	const Vector64 s = ray.origin - triangle.a;
	// u and v are the crossing point's barycentric coordinates; it lies inside only when both are
	// at least 0 and u + v is at most 1.
	const double u = Dot(s, p) * inverse;
	if (u < 0.0 || u > 1.0)
		return std::numeric_limits<double>::infinity();
	const Vector64 q = Cross(s, e1);
	const double v = Dot(ray.direction, q) * inverse;
	if (v < 0.0 || u + v > 1.0)
		return std::numeric_limits<double>::infinity();
	const double t = Dot(e2, q) * inverse;
	return t > EPSILON ? t : std::numeric_limits<double>::infinity();
}

std::uint8_t Byte(double channel)
{
	// Clamps to [0, 1] and rounds to 0..255, e.g. 0.5 gives lround(127.5) = 128; NaN or infinity
	// gives 0 instead of reaching the cast.
	return std::isfinite(channel) ? static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255.0)) : 0;
}

bool IsZero(const Vector64& v)
{
	// Exact comparison: only a direction whose three components are all zero counts.
	return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

} // namespace

// Puts GetRayCamera and GetRenderData into the RenderFunctions table, so a plug-in calling those
// entries reaches them.
void RegisterRenderEntries()
{
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, RenderFunctions, GetRayCamera, GetRayCamera);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, RenderFunctions, GetRenderData, GetRenderData);
}

std::unique_ptr<Effect> Effect::Create(Int32 pluginId, scene::Node* document, std::string* error)
{
	// Looks only among video-post registrations; when the id is registered under another type, the
	// loop below replaces the message with one naming that type.
	const registry::Registration* registration = registry::Find(PLUGINTYPE_VIDEOPOST, pluginId);
	if (registration == nullptr)
	{
		*error = "no render effect is registered with id " + std::to_string(pluginId);
		for (const registry::Registration& other : registry::All())
			if (other.id == pluginId)
				*error = "plug-in " + std::to_string(pluginId) + " is registered as type " + std::to_string(other.type)
						 + ", not as a render effect (type " + std::to_string(PLUGINTYPE_VIDEOPOST) + ")";
		return nullptr;
	}
	const std::vector<unsigned char>& record = registration->record;
	// The entries are read at fixed offsets, so the record must reach RECORD_BYTES before any of
	// them is.
	if (record.size() < static_cast<size_t>(videopost::RECORD_BYTES))
	{
		*error = "the record of render effect " + std::to_string(pluginId) + " holds " + std::to_string(record.size())
				 + " bytes, less than " + std::to_string(videopost::RECORD_BYTES);
		return nullptr;
	}
	// The constructor is private, so the effect is made with new here rather than through
	// make_unique.
	std::unique_ptr<Effect> effect(new Effect());
	effect->_node = scene::NewNode(pluginId, scene::NodeKind::PluginNode);
	if (effect->_node == nullptr)
	{
		*error = "out of memory";
		return nullptr;
	}
	// The owner places the loose node in the document for DocumentOf and link resolution.
	scene::SetOwner(effect->_node, document);
	// On failure the reason is already in error; the effect is dropped on return and its
	// destructor frees the node made above.
	effect->_instance = nodes::Instance::Create(record, registry::RecordGeneration(*registration),
												scene::HandleOf<GeListNode>(effect->_node), error);
	if (effect->_instance == nullptr)
		return nullptr;
	// Any entry may be null; Info and Execute then answer 0 and CreateRay does nothing.
	effect->_getRenderInfo = nodes::ReadAt<InfoEntry>(record, videopost::ENTRY_GET_RENDER_INFO);
	effect->_execute = nodes::ReadAt<ExecuteEntry>(record, videopost::ENTRY_EXECUTE);
	effect->_createRay = nodes::ReadAt<CreateRayEntry>(record, videopost::ENTRY_CREATE_RAY);

	// The routes hold the raw instance pointer; the destructor clears the route before it resets
	// the instance, so no route outlives it.
	const nodes::Instance* instance = effect->_instance.get();
	scene::ParameterRoute route;
	route.get = [instance](scene::Node* node, const DescID* id, GeData* value, Int32* flags) {
		// The flags go in as the caller gave them and come back as the plug-in left them, so the
		// scene's GetParameter sees whether the plug-in answered the parameter itself.
		DESCFLAGS_GET given = static_cast<DESCFLAGS_GET>(*flags);
		const bool ok = instance->GetDParameter(scene::HandleOf<GeListNode>(node), *id, *value, given);
		*flags = given;
		return ok;
	};
	route.set = [instance](scene::Node* node, const DescID* id, const GeData* value, Int32* flags) {
		DESCFLAGS_SET given = static_cast<DESCFLAGS_SET>(*flags);
		const bool ok = instance->SetDParameter(scene::HandleOf<GeListNode>(node), *id, *value, given);
		*flags = given;
		return ok;
	};
	route.message = [instance](scene::Node* node, Int32 type, void* data) {
		// A message the node data answers with 0 counts as refused.
		return instance->Message(scene::HandleOf<GeListNode>(node), type, data) != 0;
	};
	scene::SetRoute(effect->_node, std::move(route));
	return effect;
}

// The route goes first so nothing reaches the instance while it is freed; then the instance, then
// the node; FreeNode takes a null node, as when Create ran out of memory.
Effect::~Effect()
{
	if (_node != nullptr)
		scene::SetRoute(_node, {});
	_instance.reset();
	scene::FreeNode(_node);
}

Int32 Effect::Info() const
{
	if (_getRenderInfo == nullptr)
		return 0;
	// Each entry call is traced before it runs.
	trace::Log("host -> plug-in GetRenderInfo");
	return _getRenderInfo(_instance->Data(), scene::HandleOf<GeListNode>(_node));
}

Int32 Effect::Execute(void* call) const
{
	if (_execute == nullptr)
		return 0;
	trace::Log("host -> plug-in Execute");
	return _execute(_instance->Data(), scene::HandleOf<GeListNode>(_node), call);
}

void Effect::CreateRay(void* ray, double x, double y) const
{
	if (_createRay != nullptr)
		_createRay(_instance->Data(), scene::HandleOf<GeListNode>(_node), ray, x, y);
}

// The product is taken in 64 bits: 16384 x 8192 has both sides allowed but is 2^27 pixels, over
// MAX_PIXELS, so it is refused; 8192 x 8192 is exactly 2^26 and passes.
bool ValidSize(Int32 width, Int32 height, std::string* error)
{
	if (width <= 0 || height <= 0 || width > MAX_SIDE || height > MAX_SIDE
		|| std::int64_t{width} * height > MAX_PIXELS)
	{
		*error = "the image is " + std::to_string(width) + " x " + std::to_string(height)
				 + " pixels; each side is from 1 to " + std::to_string(MAX_SIDE) + " and the image at most "
				 + std::to_string(MAX_PIXELS) + " pixels";
		return false;
	}
	return true;
}

Vector64 ShadeRay(const Ray& ray, Shade shade, const Vector64& roomCentre, const std::vector<Triangle>& triangles)
{
	const Vector64& d = ray.direction;
	// Zero or non-finite directions return black before any component is divided by.
	if (IsZero(d) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.z))
		return {};
	if (shade == Shade::DIRECTION)
		return {(d.x + 1.0) / 2.0, (d.y + 1.0) / 2.0, (d.z + 1.0) / 2.0};

	// The wall the ray leaves the room through.
	double nearest = std::numeric_limits<double>::infinity();
	int wallAxis = -1;
	int wallSide = 0;
	// Each axis the ray moves along has one wall ahead, ROOM from the centre on that side; the
	// smallest positive t wins. With the origin at the centre and d = (0, 0, 2), t = 500 / 2 = 250
	// on the +z wall.
	for (int axis = 0; axis < 3; ++axis)
	{
		const double along = Component(d, axis);
		if (along == 0.0)
			continue;
		const int side = along > 0.0 ? 0 : 1;
		const double wall = Component(roomCentre, axis) + (side == 0 ? ROOM : -ROOM);
		const double t = (wall - Component(ray.origin, axis)) / along;
		if (t > 0.0 && t < nearest)
		{
			nearest = t;
			wallAxis = axis;
			wallSide = side;
		}
	}
	// nearest starts at the wall distance, so only triangles in front of the wall the ray leaves
	// through can be seen.
	const Triangle* front = nullptr;
	for (const Triangle& triangle : triangles)
	{
		const double t = Hit(ray, triangle);
		if (t < nearest)
		{
			nearest = t;
			front = &triangle;
		}
	}
	if (front != nullptr)
	{
		// The cosine between the face normal and the ray, taken on either side, scales the colour
		// from 0.35 at a grazing angle to 1.0 head-on.
		const Vector64 normal = Cross(front->b - front->a, front->c - front->a);
		const double facing = std::abs(Dot(normal, d)) / (std::sqrt(Dot(normal, normal)) * std::sqrt(Dot(d, d)));
		return SURFACE * (0.35 + 0.65 * facing);
	}
	// Happens only when the ray starts outside the room and moves away from it on every axis it
	// moves along.
	if (wallAxis < 0)
		return {};
	// The exit point relative to the centre; the grid is tested on the two axes lying in the wall,
	// so a z wall checks x and y.
	const Vector64 point = ray.origin + d * nearest - roomCentre;
	Vector64 colour = WALLS[wallAxis][wallSide];
	if (OnGrid(Component(point, (wallAxis + 1) % 3)) || OnGrid(Component(point, (wallAxis + 2) % 3)))
		colour = colour * GRID_DARKENING;
	return colour;
}

bool Render(const std::vector<const Effect*>& effects, const Settings& settings,
			const std::vector<Triangle>& triangles, const std::vector<std::pair<Int32, Int32>>& listed, Image* image,
			Outcome* outcome, std::string* error)
{
	if (!ValidSize(settings.width, settings.height, error))
		return false;
	for (const auto& [x, y] : listed)
		if (x < 0 || y < 0 || x >= settings.width || y >= settings.height)
		{
			*error = "the listed ray [" + std::to_string(x) + ", " + std::to_string(y) + "] lies outside the "
					 + std::to_string(settings.width) + " x " + std::to_string(settings.height) + " image";
			return false;
		}
	// The lens is the first effect in the given order whose info has the custom-lens bit; once it
	// is found, no later effect is asked for its info.
	const Effect* lens = nullptr;
	for (const Effect* effect : effects)
		if (lens == nullptr && (effect->Info() & videopost::INFO_CUSTOM_LENS) != 0)
			lens = effect;
	if (lens == nullptr)
	{
		*error = effects.empty() ? "the scene has no render effect"
								 : "no render effect of the scene makes the camera rays (GetRenderInfo bit "
									   + std::to_string(videopost::INFO_CUSTOM_LENS) + ")";
		return false;
	}

	const Int32 width = settings.width;
	const Int32 height = settings.height;
	// Everything the rays need is allocated before the first one is asked for.
	unsigned threadCount = settings.threads > 0 ? static_cast<unsigned>(settings.threads)
												: std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
	threadCount = std::min(threadCount, static_cast<unsigned>(height));
	std::vector<std::thread> workers;
	std::vector<std::int64_t> zeros(threadCount, 0);
	// Everything the ray loop writes into is allocated inside this try, so running short fails
	// here, before any effect is called.
	try
	{
		image->width = width;
		image->height = height;
		image->rgb.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
		outcome->listed.clear();
		outcome->listed.reserve(listed.size());
		workers.reserve(threadCount);
	}
	catch (const std::bad_alloc&)
	{
		*error = "out of memory for a " + std::to_string(width) + " x " + std::to_string(height) + " image";
		return false;
	}

	// The records live in this frame; the call record carries their addresses as raw bytes at the
	// offsets the layout gives.
	VolumeDataRecord volume{{settings.camera}};
	RenderRecord render{static_cast<double>(width), static_cast<double>(height)};
	// Zeroed, so fields the host does not set read as zero.
	alignas(8) unsigned char call[videopost::CALL_RECORD_BYTES] = {};
	const Int32 kind = videopost::CALL_RENDER_START;
	void* volumePointer = &volume;
	void* renderPointer = &render;
	std::memcpy(call + videopost::CALL_KIND, &kind, sizeof(kind));
	std::memcpy(call + videopost::CALL_VOLUME_DATA, &volumePointer, sizeof(volumePointer));
	std::memcpy(call + videopost::CALL_RENDER, &renderPointer, sizeof(renderPointer));
	// Made before the Execute calls, so an effect can already reach both records during Execute,
	// and they stay live until Render returns.
	const LiveRecords live(&volume, &render);
	for (const Effect* effect : effects)
		(void)effect->Execute(call);

	const Vector64 roomCentre = settings.camera.off;
	// Each thread takes the next row from the shared counter until it passes the height, so each
	// row is written by one thread only and the rows' pixels never overlap.
	std::atomic<Int32> nextRow{0};
	// Each thread counts zero directions into its own slot of zeros, so no counter is shared.
	const auto work = [&](std::int64_t* zeroCount) {
		for (Int32 y = nextRow++; y < height; y = nextRow++)
		{
			std::uint8_t* pixel = image->rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
			for (Int32 x = 0; x < width; ++x, pixel += 3)
			{
				Ray ray{};
				lens->CreateRay(&ray, static_cast<double>(x), static_cast<double>(y));
				if (IsZero(ray.direction))
					++*zeroCount;
				const Vector64 colour = ShadeRay(ray, settings.shade, roomCentre, triangles);
				pixel[0] = Byte(colour.x);
				pixel[1] = Byte(colour.y);
				pixel[2] = Byte(colour.z);
			}
		}
	};
	// Allocations and time cover only the ray loop, from before the first worker starts until the
	// last one joins.
	const ostrid::Int allocationsBefore = memory::AllocationCount();
	const auto started = std::chrono::steady_clock::now();
	try
	{
		// Worker i uses slot i; the calling thread takes slot 0 and works too, so a single thread
		// starts no worker.
		for (unsigned i = 1; i < threadCount; ++i)
			workers.emplace_back(work, &zeros[i]);
	}
	catch (const std::system_error&)
	{
		// Fewer threads take the rows.
	}
	// The caller keeps taking rows until the counter passes the height, so every row is drawn even
	// when fewer workers started.
	work(&zeros[0]);
	for (std::thread& worker : workers)
		worker.join();
	outcome->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	outcome->allocations = memory::AllocationCount() - allocationsBefore;
	outcome->rays = std::int64_t{width} * height;
	outcome->zeroDirections = 0;
	for (std::int64_t count : zeros)
		outcome->zeroDirections += count;

	// Each listed pixel's ray is asked for again, on this thread after the loop, while the records
	// are still live; these rays do not enter the image or the counts.
	for (const auto& [x, y] : listed)
	{
		Ray ray{};
		lens->CreateRay(&ray, static_cast<double>(x), static_cast<double>(y));
		outcome->listed.push_back(ray);
	}
	return true;
}

} // namespace standin::render

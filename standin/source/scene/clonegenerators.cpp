#include "clonegenerators.h"

#include "clonedata.h"
#include "containers.h"
#include "documents.h"
#include "effectors.h"
#include "hld_matrix.h"
#include "linklists.h"
#include "memory.h"
#include "objects.h"
#include "trace.h"

#include <cmath>
#include <cstring>
#include <map>

namespace standin::clones
{

using scene::Node;

namespace
{

const containers::ValueRecord* Setting(const containers::ContainerRecord* container, Int32 id, Int32 type)
{
	const containers::ValueRecord* value = containers::FindValue(container, id);
	return value != nullptr && value->type == type ? value : nullptr;
}

template <typename T>
T PlainSetting(const containers::ContainerRecord* container, Int32 id, Int32 type, T fallback)
{
	const containers::ValueRecord* value = Setting(container, id, type);
	if (value == nullptr)
		return fallback;
	T result;
	std::memcpy(&result, &value->payload, sizeof(result));
	return result;
}

Vector64 VectorSetting(const containers::ContainerRecord* container, Int32 id, const Vector64& fallback)
{
	const containers::ValueRecord* value = Setting(container, id, containers::VALUE_VECTOR);
	if (value == nullptr)
		return fallback;
	const auto* vector = reinterpret_cast<const containers::VectorRecord*>(value->payload);
	return Vector64{vector->x, vector->y, vector->z};
}

const containers::ContainerRecord* ListSetting(const containers::ContainerRecord* container, Int32 id)
{
	const containers::ValueRecord* value = Setting(container, id, containers::VALUE_CONTAINER);
	return value != nullptr ? reinterpret_cast<const containers::ContainerRecord*>(value->payload) : nullptr;
}

// How the clones move with the document's time: velocity in units, spin in radians of heading and growth in scale,
// each per second.
struct Motion
{
	Vector64 velocity;
	double spin = 0;
	double growth = 0;
};

// Clone j's matrix: at step * j + velocity * t, turned about the y axis by its heading, scaled by its growth.
Matrix64 CloneMatrix(const Vector64& step, const Motion& motion, double rotation, double time, Int32 j)
{
	const double heading = rotation * j + motion.spin * time;
	const double scale = 1 + motion.growth * time;
	const double c = std::cos(heading) * scale;
	const double s = std::sin(heading) * scale;
	Matrix64 matrix;
	matrix.off = step * static_cast<double>(j) + motion.velocity * time;
	matrix.v1 = Vector64{c, 0, s};
	matrix.v2 = Vector64{0, scale, 0};
	matrix.v3 = Vector64{-s, 0, c};
	return matrix;
}

// Fills `data` with the clones of the settings; false with the reason when they cannot be made.
bool Lay(CloneData* data, const containers::ContainerRecord* settings, double time, std::string* failure)
{
	const Int32 count = PlainSetting<Int32>(settings, CLONER_COUNT, containers::VALUE_INT32, 0);
	if (count < 0 || count > MAX_CLONES)
	{
		*failure = "its count " + std::to_string(count) + " is not from 0 to " + std::to_string(MAX_CLONES);
		return false;
	}
	const ostrid::Int refusedBefore = memory::RefusedAllocations();
	const std::string clones = std::to_string(count) + " clones";
	static const std::pair<Int32, Int32> ARRAYS[] = {{ARRAY_MATRIX, TYPE_MATRIX}, {ARRAY_COLOUR, TYPE_COLOUR},
													 {ARRAY_WEIGHT, TYPE_FLOAT},  {ARRAY_FLAGS, TYPE_INT32},
													 {ARRAY_TIME, TYPE_FLOAT},	  {ARRAY_INDEX, TYPE_INT32}};
	bool laid = clonedata::SetCount(data, count);
	for (size_t i = 0; laid && i < std::size(ARRAYS); ++i)
		laid = clonedata::AddArray(data, ARRAYS[i].first, ARRAYS[i].second);
	if (!laid)
	{
		*failure = memory::RefusedAllocations() > refusedBefore ? "out of memory for " + clones
																: "the clone data refused " + clones;
		return false;
	}
	if (count == 0)
		return true;
	auto* matrices = static_cast<Matrix64*>(clonedata::ArrayData(data, ARRAY_MATRIX));
	auto* colours = static_cast<Vector64*>(clonedata::ArrayData(data, ARRAY_COLOUR));
	auto* weights = static_cast<double*>(clonedata::ArrayData(data, ARRAY_WEIGHT));
	auto* flags = static_cast<Int32*>(clonedata::ArrayData(data, ARRAY_FLAGS));
	auto* times = static_cast<double*>(clonedata::ArrayData(data, ARRAY_TIME));
	auto* indices = static_cast<Int32*>(clonedata::ArrayData(data, ARRAY_INDEX));
	const Vector64 step = VectorSetting(settings, CLONER_STEP, Vector64());
	const Motion motion{VectorSetting(settings, CLONER_VELOCITY, Vector64()),
						PlainSetting<double>(settings, CLONER_SPIN, containers::VALUE_FLOAT, 0.0),
						PlainSetting<double>(settings, CLONER_GROWTH, containers::VALUE_FLOAT, 0.0)};
	const double rotation = PlainSetting<double>(settings, CLONER_ROTATION, containers::VALUE_FLOAT, 0.0);
	const double timeStep = PlainSetting<double>(settings, CLONER_TIMESTEP, containers::VALUE_FLOAT, 0.0);
	const containers::ContainerRecord* weightList = ListSetting(settings, CLONER_WEIGHTS);
	const containers::ContainerRecord* colourList = ListSetting(settings, CLONER_COLOURS);
	const containers::ContainerRecord* flagList = ListSetting(settings, CLONER_FLAGS);
	for (Int32 j = 0; j < count; ++j)
	{
		matrices[j] = CloneMatrix(step, motion, rotation, time, j);
		colours[j] = colourList != nullptr ? VectorSetting(colourList, j, Vector64()) : Vector64();
		weights[j] = weightList != nullptr ? PlainSetting<double>(weightList, j, containers::VALUE_FLOAT, 1.0) : 1.0;
		flags[j] = flagList != nullptr ? PlainSetting<Int32>(flagList, j, containers::VALUE_INT32, 1) : 1;
		times[j] = time + timeStep * j;
		indices[j] = j;
	}
	return true;
}

// A Null as the cache makes it: no name, bits, settings, tags or children. Only such a Null is taken over into the next
// cache, so that nothing a plug-in gave a clone of the last pass stays with the clones of the next.
bool IsPlainNull(Node* clone)
{
	const containers::ContainerRecord* settings = scene::DataOf(clone);
	return scene::TypeOf(clone) == Onull && scene::FirstChildOf(clone) == nullptr && scene::NameOf(clone).empty()
		   && scene::BitsOf(clone) == 0 && (settings == nullptr || settings->store == nullptr)
		   && objects::TagsOf(clone).empty();
}

// A Null with one Null child per clone at the clone's matrix, in clone order; null when memory is short. The children
// of `previous`, the generator's last cache, are moved below the new Null and placed anew rather than made again, so
// that a pass never holds a Null per clone twice; nothing reads that cache while the generator builds (the effectors
// have run), and what is left of it, the surplus children, goes with it when the generator takes the new cache.
Node* BuildCache(const CloneData* data, Node* previous)
{
	Node* cache = objects::NewObject(Onull);
	if (cache == nullptr)
		return nullptr;
	const auto* matrices = static_cast<const Matrix64*>(clonedata::ArrayData(data, ARRAY_MATRIX));
	Node* last = nullptr;
	for (ostrid::Int64 j = 0; j < clonedata::Count(data); ++j)
	{
		Node* clone = previous != nullptr ? scene::FirstChildOf(previous) : nullptr;
		if (clone != nullptr && !IsPlainNull(clone))
			previous = clone = nullptr;
		if (clone == nullptr)
			clone = objects::NewObject(Onull);
		if (clone == nullptr)
		{
			scene::FreeNode(cache);
			return nullptr;
		}
		scene::PlaceNode(clone, last == nullptr ? cache : nullptr, last);
		objects::SetLocalMatrix(clone, matrices[j]);
		last = clone;
	}
	return cache;
}

} // namespace

namespace
{

// The state of each generator's last pass, for its cache tag.
std::map<const Node*, const State*> g_lastPass;

} // namespace

State::~State()
{
	Reset();
	if (auto found = g_lastPass.find(_generator); found != g_lastPass.end() && found->second == this)
		g_lastPass.erase(found);
}

void State::Reset()
{
	clonedata::Delete(_data);
	_data = nullptr;
	_effectors.clear();
	_failure.clear();
}

Node* NewCloneGenerator()
{
	// A generator always has its effector list, empty until an effector is named, so that an effector can list itself.
	Node* generator = objects::NewObject(CLONER_TYPE);
	if (generator != nullptr
		&& !linklists::EnsureList(reinterpret_cast<BaseContainer*>(scene::DataOf(generator)), CLONER_EFFECTORS))
	{
		scene::FreeNode(generator);
		return nullptr;
	}
	return generator;
}

bool IsCloneGenerator(const Node* object)
{
	return object != nullptr && scene::KindOf(object) == scene::NodeKind::Object
		   && scene::TypeOf(object) == CLONER_TYPE;
}

bool Run(Node* generator, Node* document, const std::function<NodeData*(const Node*)>& nodeDataOf, State* state)
{
	state->Reset();
	state->_generator = generator;
	g_lastPass[generator] = state;
	CloneData* data = clonedata::New();
	const containers::ContainerRecord* settings = scene::DataOf(generator);
	std::string failure = "out of memory for its clone data";
	if (data == nullptr || !Lay(data, settings, documents::TimeOf(document), &failure))
	{
		clonedata::Delete(data);
		objects::SetCache(generator, nullptr);
		state->_failure = failure;
		return false;
	}
	state->_data = data;
	auto* container = reinterpret_cast<BaseContainer*>(scene::DataOf(generator));
	for (const auto& [object, entryFlags] :
		 linklists::Resolve(container, CLONER_EFFECTORS, scene::HandleOf<BaseDocument>(document)))
	{
		Node* effector = scene::NodeOf(object);
		const effectors::Entries* entries = effector != nullptr && (entryFlags & EFFECTOR_ENABLED) != 0
												? effectors::EntriesOf(scene::TypeOf(effector))
												: nullptr;
		NodeData* effectorData = entries != nullptr ? nodeDataOf(effector) : nullptr;
		if (effectorData == nullptr || entries->PrepareClones == nullptr || entries->ModifyClones == nullptr)
			continue;
		EffectorValues values{};
		values.strength =
			PlainSetting<double>(scene::DataOf(effector), EFFECTOR_STRENGTH, containers::VALUE_FLOAT, 1.0);
		trace::Log("host -> plug-in PrepareClones");
		entries->PrepareClones(effectorData, object, scene::HandleOf<BaseObject>(generator),
							   scene::HandleOf<BaseDocument>(document), nullptr, data, nullptr);
		trace::Log("host -> plug-in ModifyClones");
		entries->ModifyClones(effectorData, object, scene::HandleOf<BaseObject>(generator),
							  scene::HandleOf<BaseDocument>(document), &values, data);
		state->_effectors.push_back(effector);
	}
	Node* cache = BuildCache(data, objects::CacheOf(generator));
	objects::SetCache(generator, cache);
	if (cache == nullptr)
	{
		const std::string count = std::to_string(clonedata::Count(data));
		state->Reset();
		state->_failure = "out of memory for the cache of its " + count + " clones";
		return false;
	}
	return true;
}

bool AnswerCacheTag(Node* tag, Int32 type, void* data)
{
	if (type != MSG_CLONE_DATA)
		return true;
	auto* request = static_cast<CloneDataRequest*>(data);
	if (request == nullptr)
		return false;
	const Node* generator = objects::ObjectOfTag(tag);
	const auto found = g_lastPass.find(generator);
	const CloneData* last = found != g_lastPass.end() ? found->second->Data() : nullptr;
	if (generator == nullptr || !IsCloneGenerator(generator) || last == nullptr)
		return false;
	if (PlainSetting<Int32>(scene::DataOf(tag), CACHE_TAG_OWNED, containers::VALUE_INT32, 0) == 0)
	{
		request->data = const_cast<CloneData*>(last);
		request->owned = false;
		return true;
	}
	request->data = clonedata::Copy(last);
	request->owned = request->data != nullptr;
	return request->data != nullptr;
}

} // namespace standin::clones

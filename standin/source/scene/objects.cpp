/*
 * Implements the host's objects, tags and neighbour tables for plug-ins. Each object node carries
 * an ObjectState: its local matrix, its tags, an owned cache, three change counters, dependence
 * lists, selections, mode words and ngons. Each tag node carries a TagState that owns an element
 * array. Edits raise the counters. Observe also counts container edits and changes to an instance
 * object's source, and EndPass snapshots the counters. IsDirty, GetHDirty and CheckCache compare
 * against those snapshots, and GetHierarchyClone lists a generator's inputs as identity/total
 * pairs for its dependence comparison. RegisterObjectEntries binds every entry into the
 * BaseObjectFunctions, BaseTagFunctions and NeighborFunctions tables.
 */
#include "objects.h"

#include "clonegenerators.h"
#include "hld_baseobject.h"
#include "hld_objectplugin.h"
#include "hldos_generations.h"
#include "memory.h"
#include "nodedata.h"
#include "registry.h"
#include "selections.h"
#include "splines.h"
#include "tables.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace standin::objects
{

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int;
using ostrid::UInt64;
using scene::Node;

namespace
{

// These labels go with every allocation of tag elements, spline length tables and neighbour data.
const ostrid::SourceLocation TAG_DATA_LOCATION{"stand-in tag elements", 0, nullptr};
const ostrid::SourceLocation LENGTH_LOCATION{"stand-in spline length data", 0, nullptr};
const ostrid::SourceLocation NEIGHBOR_LOCATION{"stand-in neighbour data", 0, nullptr};

// The kinds of change an object counts, by their DIRTYFLAGS bit.
constexpr std::array<Int32, 3> DIRTY_KINDS = {DIRTYFLAGS_MATRIX, DIRTYFLAGS_DATA, DIRTYFLAGS_CACHE};
// These are indices into `counts` and `passed`, in the same order as DIRTY_KINDS.
constexpr size_t MATRIX = 0;
constexpr size_t DATA = 1;
constexpr size_t CACHE = 2;
// The mode whose word says whether an object draws its own parts in the view.
constexpr Int32 MODE_DRAWS_ITSELF = 2;

// Bytes per element of a variable tag. Tags of other types keep four 16-byte corner records per element.
Int ElementSize(Int32 type)
{
	switch (type)
	{
		case Tpoint:
			return sizeof(Vector64);
		case Tpolygon:
			return sizeof(CPolygon);
		case Ttangent:
			return sizeof(Tangent);
		case Tuvw:
			return sizeof(UVWStruct);
		default:
			return 64;
	}
}

// The tag owns `data`, which holds `count` elements of `elementSize` bytes each. When `keeping` is
// set, each element is retained when copied and released when dropped.
struct TagState final : scene::Extension
{
	Int32 count = 0;
	Int elementSize = 0;
	void* data = nullptr;
	// The object the tag lies on; null while it is loose.
	Node* object = nullptr;
	// The pointer a plug-in handed a tag of type 1001149 or 1007579 with message 23.
	void* handed = nullptr;
	// What the elements hold besides bytes; null for plain bytes.
	const ElementKeeping* keeping = nullptr;

	~TagState() override
	{
		// Elements are released before the block is freed, so whatever they keep is let go first.
		ReleaseElements(0, count);
		memory::Release(data);
	}

	void ReleaseElements(Int32 first, Int32 end)
	{
		// The loop stops at once when `keeping` is null.
		for (Int32 i = first; keeping != nullptr && i < end; ++i)
			keeping->release(static_cast<unsigned char*>(data) + i * elementSize);
	}

	// False, leaving the elements as they were, when memory is short. New elements are zero; kept ones keep their
	// values.
	bool Resize(Int32 newCount)
	{
		// A negative count is refused. A count of zero frees the array and leaves `data` null.
		if (newCount < 0)
			return false;
		void* grown = nullptr;
		if (newCount > 0)
		{
			// For example, growing from 2 to 5 elements of 64 bytes allocates 320 bytes, copies
			// the first 128 and leaves the rest zero.
			grown = memory::Allocate(newCount * elementSize, true, &TAG_DATA_LOCATION);
			if (grown == nullptr)
				return false;
		}
		// Release happens only after the allocation has succeeded, so a failed resize leaves every
		// element intact. When growing, this range is empty.
		ReleaseElements(newCount, count);
		if (grown != nullptr && data != nullptr)
			std::memcpy(grown, data, static_cast<size_t>(std::min(count, newCount) * elementSize));
		memory::Release(data);
		data = grown;
		count = newCount;
		return true;
	}

	// The bytes are copied and then each copied element is retained, so the copy and the original
	// each hold their own share of what the elements keep.
	Extension* Clone(Node*) const override
	{
		auto* copy = new (std::nothrow) TagState;
		if (copy == nullptr)
			return nullptr;
		copy->elementSize = elementSize;
		// The fresh copy has count 0, so this only allocates. On failure the copy is deleted and
		// null is answered.
		if (!copy->Resize(count))
		{
			delete copy;
			return nullptr;
		}
		if (count > 0)
			std::memcpy(copy->data, data, static_cast<size_t>(count * elementSize));
		copy->keeping = keeping;
		for (Int32 i = 0; keeping != nullptr && i < count; ++i)
			keeping->retain(static_cast<unsigned char*>(copy->data) + i * elementSize);
		return copy;
	}
};

// One input of a generator as it stood when listed: a change anywhere in its hierarchy changes the total.
struct Dependence
{
	// `identity` comes from scene::IdentityOf and `total` from HierarchyCount over all kinds.
	// Replacing the input or changing it therefore both break equality.
	UInt64 identity;
	UInt64 total;
	bool operator==(const Dependence&) const = default;
};

// The object's own state; it owns its tags, its cache and its selections and frees them when it is
// destroyed.
struct ObjectState final : scene::Extension
{
	Matrix64 ml;
	// Where a loose copy stands; see SetPlacement.
	std::optional<Matrix64> placement;
	std::vector<Node*> tags;
	// Owned; SetCache frees the old cache when it sets a new one.
	Node* cache = nullptr;
	// The counters for MATRIX, DATA and CACHE. They only ever grow, so a difference from `passed`
	// or `cacheBuiltAt` means a change.
	std::array<UInt64, 3> counts{};
	// The counts when the last pass ended.
	std::array<UInt64, 3> passed{};
	// The data count the cache was built at.
	UInt64 cacheBuiltAt = 0;
	// The container as last seen, so edits made through it count.
	containers::ContainerRecord seen{};
	// `listed` is the list compared against; `listing` is the list that GetHierarchyClone fills
	// during the current build.
	std::vector<Dependence> listed;
	std::vector<Dependence> listing;
	// The object this one was copied from for a hierarchy clone.
	Node* source = nullptr;
	// An instance object's source as last seen: its identity and the counts of its hierarchy then.
	Dependence instanced{};
	// Set by Touch and TouchDependenceList and read by IsTouched; nothing here clears it.
	bool touched = false;
	// The object's selections by SelectionKind, each made when first asked for.
	std::array<BaseSelect*, SELECTION_KINDS> selections{};
	// The object's mode words (GetMode, SetMode), by mode.
	std::map<Int32, Int32> modes;
	std::vector<NgonRecord> ngons;

	ObjectState() { containers::ConstructContainer(&seen, -1); }
	~ObjectState() override
	{
		for (Node* tag : tags)
			scene::FreeNode(tag);
		scene::FreeNode(cache);
		containers::FlushContainer(&seen);
		for (BaseSelect* selection : selections)
			selections::FreeSelection(selection);
	}

	// Copies the matrix, ngons, tags and selections only. The cache, counters, dependence lists,
	// placement, mode words and source start fresh on the copy.
	Extension* Clone(Node* copy) const override
	{
		auto* state = new (std::nothrow) ObjectState;
		if (state == nullptr)
			return nullptr;
		state->ml = ml;
		state->ngons = ngons;
		for (const Node* tag : tags)
		{
			// Each tag is cloned, handed to the copy as owner, and its TagState is pointed at the
			// copy, so tag lookups from the copy never reach the original.
			Node* tagCopy = scene::CloneNode(tag);
			if (tagCopy == nullptr)
			{
				// Deleting the partial state frees the tags already cloned, through its
				// destructor.
				delete state;
				return nullptr;
			}
			scene::SetOwner(tagCopy, copy);
			dynamic_cast<TagState*>(scene::ExtensionOf(tagCopy))->object = copy;
			state->tags.push_back(tagCopy);
		}
		for (size_t i = 0; i < selections.size(); ++i)
		{
			if (selections[i] == nullptr)
				continue;
			// Only selections that were already made are copied; the rest stay null and are made
			// on first request.
			state->selections[i] = selections::CopySelection(selections[i]);
			if (state->selections[i] == nullptr)
			{
				delete state;
				return nullptr;
			}
		}
		return state;
	}
};

// Answers null for nodes without an ObjectState, such as tags, and for null.
ObjectState* StateOf(const Node* node)
{
	return node != nullptr ? dynamic_cast<ObjectState*>(scene::ExtensionOf(node)) : nullptr;
}

TagState* TagOf(const Node* node)
{
	return node != nullptr ? dynamic_cast<TagState*>(scene::ExtensionOf(node)) : nullptr;
}

// Declared ahead because FollowSource and HierarchyCount call each other.
UInt64 HierarchyCount(Node* node, Int32 mask, bool sincePass);

// The instance objects whose source is being looked at, innermost last: an instance that lies in its own source's
// hierarchy, or instances that refer to each other, count no change of theirs through the other.
std::vector<const Node*> g_followed;

// An instance object stands for the object its reference links, so a change anywhere in that object's hierarchy, or
// a reference to another object, is a change of the instance's data: whoever watches the instance sees it.
void FollowSource(Node* instance, ObjectState* state)
{
	// Stops recursion. Suppose A links B and B links A: following A counts B's hierarchy, B's
	// Observe tries to follow A, and finds A already on the list.
	if (std::find(g_followed.begin(), g_followed.end(), instance) != g_followed.end())
		return;
	// A source exists only when the reference value has link type; its payload then holds the
	// LinkRecord's address.
	const containers::ValueRecord* value = containers::FindValue(scene::DataOf(instance), INSTANCEOBJECT_REFERENCE);
	const auto* link = value != nullptr && value->type == containers::VALUE_LINK
						   ? reinterpret_cast<const containers::LinkRecord*>(static_cast<uintptr_t>(value->payload))
						   : nullptr;
	// The target is resolved within the instance's own document, and only as an object.
	Node* source = link != nullptr ? scene::Resolve(link->target, scene::DocumentOf(instance), INSTANCETYPE_OBJECT)
								   : nullptr;
	// The instance stays on the list while its source is counted, so HierarchyCount skips it if it
	// lies inside that source.
	g_followed.push_back(instance);
	// A missing or unresolved link gives an all-zero Dependence, so losing a source also counts as
	// a change.
	const Dependence now = source != nullptr ? Dependence{link->target, HierarchyCount(source, -1, false)} : Dependence{};
	g_followed.pop_back();
	// The data counter rises once for each change seen, not once for each look.
	if (now == state->instanced)
		return;
	state->instanced = now;
	++state->counts[DATA];
}

// An edit of the container since the host last looked counts as a data change, and so does a change of an instance
// object's source.
void Observe(Node* node, ObjectState* state)
{
	containers::ContainerRecord* data = scene::DataOf(node);
	if (!containers::ContainersEqual(data, &state->seen))
	{
		++state->counts[DATA];
		// The snapshot is refreshed so the same edit is not counted again.
		containers::CopyContainer(data, &state->seen);
	}
	if (scene::TypeOf(node) == OBJECT_INSTANCE)
		FollowSource(node, state);
}

void Count(Node* node, size_t kind)
{
	// Observe runs first, so a pending container edit is counted on its own besides this change.
	if (ObjectState* state = StateOf(node))
	{
		Observe(node, state);
		++state->counts[kind];
	}
}

// The live object of a handle, trapping a call on anything else.
Node* ObjectNode(const void* handle, const char* function)
{
	// Tags and unknown handles are refused here; the trap carries -1 because no entry index is
	// known.
	Node* node = scene::NodeOf(handle);
	if (node == nullptr || StateOf(node) == nullptr)
	{
		ReportTrap("BaseObjectFunctions", -1, std::string(function) + " on a handle that is no live object");
		return nullptr;
	}
	return node;
}

// The sum of the counts of the kinds in `mask` over the object's hierarchy, its caches included; `sincePass` counts
// only what changed after the last pass.
UInt64 HierarchyCount(Node* node, Int32 mask, bool sincePass)
{
	// For example, with counts {2,5,1}, passed {2,3,1}, mask DIRTYFLAGS_DATA and sincePass set,
	// this node adds 2, plus whatever its cache and children add. A mask of -1 takes all three
	// kinds.
	UInt64 total = 0;
	// An instance whose source is being looked at is no part of that source's changes.
	if (std::find(g_followed.begin(), g_followed.end(), node) != g_followed.end())
		return total;
	if (node == nullptr)
		return total;
	if (ObjectState* state = StateOf(node))
	{
		Observe(node, state);
		for (size_t k = 0; k < DIRTY_KINDS.size(); ++k)
			if ((mask & DIRTY_KINDS[k]) != 0)
				total += state->counts[k] - (sincePass ? state->passed[k] : 0);
		// The cache is counted as part of the hierarchy, so rebuilding a child's cache shows in
		// its parents' totals.
		total += HierarchyCount(state->cache, mask, sincePass);
	}
	// The node's whole hierarchy: every child, not the first alone.
	for (Node* child = scene::FirstChildOf(node); child != nullptr; child = scene::NextOf(child))
		total += HierarchyCount(child, mask, sincePass);
	return total;
}

Matrix64 GlobalOf(const Node* node)
{
	Matrix64 global;
	// Walks upward and puts each ancestor's matrix in front, so a child C of P gets P.ml * C.ml.
	// Nodes without an ObjectState, such as the document, add nothing.
	for (const Node* n = node; n != nullptr; n = scene::ParentOf(n))
		if (const ObjectState* state = StateOf(n))
		{
			// Placement is used only on a node with no parent, and it stands in for that node's
			// own matrix.
			if (state->placement.has_value() && scene::ParentOf(n) == nullptr)
				return *state->placement * global;
			global = state->ml * global;
		}
	return global;
}

Node* FindTag(const Node* object, Int32 type, Int32 nr)
{
	const ObjectState* state = StateOf(object);
	if (state == nullptr)
		return nullptr;
	// `nr` counts only tags of the given type, in tag order: nr 1 is the second such tag.
	for (Node* tag : state->tags)
		if (scene::TypeOf(tag) == type && nr-- == 0)
			return tag;
	return nullptr;
}

// Tags of types 1001149 and 1007579 keep the pointer a plug-in hands them with message 23 and answer it to a message
// 23 that asks for one (false while they keep none); every other message they answer true.
bool AnswerTagMessage(Node* node, Int32 type, void* data)
{
	TagState* tag = TagOf(node);
	if (type != MSG_23 || tag == nullptr)
		return true;
	// A request carrying no record answers false.
	if (data == nullptr)
		return false;
	auto* record = static_cast<MessagePointerRecord*>(data);
	if (record->pointer != nullptr)
	{
		tag->handed = record->pointer;
		return true;
	}
	record->pointer = tag->handed;
	return tag->handed != nullptr;
}

// A positive `elementSize` overrides the type's default. Any failure frees what was made so far
// and answers null.
Node* NewTag(Int32 type, Int32 count, Int elementSize = 0)
{
	auto* state = new (std::nothrow) TagState;
	if (state == nullptr)
		return nullptr;
	state->elementSize = elementSize > 0 ? elementSize : ElementSize(type);
	if (!state->Resize(count))
	{
		delete state;
		return nullptr;
	}
	Node* tag = scene::NewNode(type, scene::NodeKind::Tag);
	if (tag == nullptr)
	{
		delete state;
		return nullptr;
	}
	scene::SetExtension(tag, state);
	// These two tag types, and the clone cache tag, get a message route; other tags get none.
	if (type == T1001149 || type == T1007579)
	{
		scene::ParameterRoute route;
		route.message = AnswerTagMessage;
		scene::SetRoute(tag, std::move(route));
	}
	else if (type == clones::CACHE_TAG_TYPE)
	{
		scene::ParameterRoute route;
		route.message = clones::AnswerCacheTag;
		scene::SetRoute(tag, std::move(route));
	}
	return tag;
}

// Puts the tag right after `predecessor`, or first when the predecessor is null or not on this
// object. `object` must be a live object.
void AttachTag(Node* object, Node* tag, Node* predecessor)
{
	ObjectState* state = StateOf(object);
	auto place = std::find(state->tags.begin(), state->tags.end(), predecessor);
	state->tags.insert(place == state->tags.end() ? state->tags.begin() : place + 1, tag);
	scene::SetOwner(tag, object);
	// Records the owner, which FreeTag, InsertTag and ObjectOfTag read back.
	TagOf(tag)->object = object;
}

// The element array of a variable tag of the object, made or resized to `count`.
bool ResizeTag(Node* object, Int32 type, Int32 count)
{
	// Only the first tag of the type is resized; a new tag is placed first among the object's
	// tags.
	Node* tag = FindTag(object, type, 0);
	if (tag == nullptr)
	{
		tag = NewTag(type, count);
		if (tag == nullptr)
			return false;
		AttachTag(object, tag, nullptr);
		return true;
	}
	return TagOf(tag)->Resize(count);
}

// ---- BaseObjectFunctions ----

BaseObject* Alloc(Int32 type)
{
	// A clone generator comes with its effector list, however it is made.
	return scene::HandleOf<BaseObject>(type == clones::CLONER_TYPE ? clones::NewCloneGenerator() : NewObject(type));
}

// A spline keeps its interpolation type in the container, and point and tangent tags of equal
// count. Any failure frees the whole object.
SplineObject* SplineAlloc(Int32 points, Int32 type)
{
	Node* spline = NewObject(OBJECT_SPLINE);
	if (spline == nullptr)
		return nullptr;
	containers::ValueRecord value{containers::VALUE_INT32, 0, static_cast<ostrid::UInt32>(type)};
	if (!containers::SetValue(scene::DataOf(spline), SPLINEOBJECT_TYPE, &value) || !ResizeTag(spline, Tpoint, points)
		|| !ResizeTag(spline, Ttangent, points))
	{
		scene::FreeNode(spline);
		return nullptr;
	}
	return scene::HandleOf<SplineObject>(spline);
}

const Matrix64* GetMl(const BaseObject* self)
{
	// A handle that is no live object traps and gets this shared default matrix.
	static const Matrix64 identity;
	const ObjectState* state = StateOf(ObjectNode(self, "GetMl"));
	return state != nullptr ? &state->ml : &identity;
}

// A dead handle traps, and the answer is the product over no nodes: a default matrix.
Matrix64* GetMg(const BaseObject* self, Matrix64* result)
{
	*result = GlobalOf(ObjectNode(self, "GetMg"));
	return result;
}

// The radius query: a plug-in object answers through its GetDimension, a host object with half the box of its points
// (zero without points).
Vector64* GetRad(const BaseObject* self, Vector64* result)
{
	*result = Vector64{};
	const Node* node = ObjectNode(self, "GetRad");
	if (node == nullptr)
		return result;
	if (NodeData* data = scene::NodeDataOf(node))
	{
		// The registration record is read with the layout of the generation that wrote it; when
		// there is no registration or no readable record, the radius stays zero.
		const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, scene::TypeOf(node));
		OBJECTPLUGIN record{};
		if (registration == nullptr
			|| !nodes::ObjectRecordOf(registration->record, registry::RecordGeneration(*registration), &record))
			return result;
		// GetDimension fills a center and a radius; the center is thrown away. A plug-in without
		// GetDimension answers zero.
		if (record.GetDimension != nullptr)
		{
			Vector64 center;
			record.GetDimension(data, const_cast<BaseObject*>(self), &center, result);
		}
		return result;
	}
	Int32 count = 0;
	const auto* points = static_cast<const Vector64*>(TagElements(node, Tpoint, &count));
	if (points == nullptr || count <= 0)
		return result;
	// For example, points (0,0,0) and (2,4,-2) give low (0,0,-2) and high (2,4,0), so the radius
	// is (1,2,1).
	Vector64 low = points[0];
	Vector64 high = points[0];
	for (Int32 i = 1; i < count; ++i)
	{
		low = {std::min(low.x, points[i].x), std::min(low.y, points[i].y), std::min(low.z, points[i].z)};
		high = {std::max(high.x, points[i].x), std::max(high.y, points[i].y), std::max(high.z, points[i].z)};
	}
	*result = (high - low) * 0.5;
	return result;
}

void SetMg(BaseObject* self, const Matrix64* matrix)
{
	Node* node = ObjectNode(self, "SetMg");
	if (node == nullptr)
		return;
	// The local matrix becomes the inverse of the parent's global matrix times the target, so
	// GlobalOf afterwards gives back `matrix` for a node with a parent.
	StateOf(node)->ml = ~GlobalOf(scene::ParentOf(node)) * *matrix;
	Count(node, MATRIX);
}

Matrix64* GetUpMg(const BaseObject* self, Matrix64* result)
{
	Node* node = ObjectNode(self, "GetUpMg");
	*result = node != nullptr ? GlobalOf(scene::ParentOf(node)) : Matrix64{};
	return result;
}

BaseTag* GetTag(const BaseObject* self, Int32 type, Int32 nr)
{
	return scene::HandleOf<BaseTag>(FindTag(ObjectNode(self, "GetTag"), type, nr));
}

void* GetTagDataW(BaseObject* self, Int32 type, Int32 nr)
{
	// The data counter rises even if the caller writes nothing; GetTagDataR leaves the counters
	// alone.
	Node* node = ObjectNode(self, "GetTagDataW");
	const TagState* tag = TagOf(FindTag(node, type, nr));
	if (tag == nullptr)
		return nullptr;
	// Whoever asks for writable elements changes them.
	Count(node, DATA);
	return tag->data;
}

const void* GetTagDataR(const BaseObject* self, Int32 type, Int32 nr)
{
	const TagState* tag = TagOf(FindTag(ObjectNode(self, "GetTagDataR"), type, nr));
	return tag != nullptr ? tag->data : nullptr;
}

Int32 GetTagDataCount(const BaseObject* self, Int32 type)
{
	const TagState* tag = TagOf(FindTag(ObjectNode(self, "GetTagDataCount"), type, 0));
	return tag != nullptr ? tag->count : 0;
}

void InsertTag(BaseObject* self, BaseTag* tagHandle, BaseTag* predecessor)
{
	// Wrong handles trap with the InsertTag entry index instead of the -1 that ObjectNode uses.
	Node* node = ObjectNode(self, "InsertTag");
	Node* tag = scene::NodeOf(tagHandle);
	if (node == nullptr || tag == nullptr || scene::KindOf(tag) != scene::NodeKind::Tag)
	{
		ReportTrap("BaseObjectFunctions", hld::BaseObjectFunctions::ENTRY_InsertTag, "InsertTag of no live tag");
		return;
	}
	// A tag lies on one object at a time.
	if (ObjectState* previous = StateOf(TagOf(tag)->object))
		previous->tags.erase(std::remove(previous->tags.begin(), previous->tags.end(), tag), previous->tags.end());
	AttachTag(node, tag, scene::NodeOf(predecessor));
	Count(node, DATA);
}

void KillTag(BaseObject* self, Int32 type, Int32 nr)
{
	// The tag is taken off the list and freed, and the data change is counted; a missing tag
	// changes nothing.
	Node* node = ObjectNode(self, "KillTag");
	Node* tag = FindTag(node, type, nr);
	if (tag == nullptr)
		return;
	ObjectState* state = StateOf(node);
	state->tags.erase(std::find(state->tags.begin(), state->tags.end(), tag));
	scene::FreeNode(tag);
	Count(node, DATA);
}

Int32 GetInfo(const BaseObject* self)
{
	Node* node = ObjectNode(self, "GetInfo");
	// Only host splines report the contour flag; every other object answers 0.
	return node != nullptr && scene::TypeOf(node) == OBJECT_SPLINE ? OBJECTINFO_SPLINECONTOUR : 0;
}

BaseObject* GetCache(BaseObject* self, HierarchyHelp*)
{
	return scene::HandleOf<BaseObject>(CacheOf(ObjectNode(self, "GetCache")));
}

// Compares each asked-for kind with the snapshot of the last pass. Observe runs first, so
// container edits since the last look already count.
Bool IsDirty(BaseObject* self, Int32 flags)
{
	Node* node = ObjectNode(self, "IsDirty");
	ObjectState* state = StateOf(node);
	if (state == nullptr)
		return false;
	Observe(node, state);
	for (size_t k = 0; k < DIRTY_KINDS.size(); ++k)
		if ((flags & DIRTY_KINDS[k]) != 0 && state->counts[k] != state->passed[k])
			return true;
	return false;
}

// Each SetDirty on a live object is recorded by name and flags, in call order; DirtyMarks reads
// the list and ResetDirtyMarks clears it.
std::vector<DirtyMark> g_dirtyMarks;

void SetDirty(BaseObject* self, Int32 flags)
{
	Node* node = ObjectNode(self, "SetDirty");
	if (node != nullptr)
		g_dirtyMarks.push_back({scene::NameOf(node), flags});
	for (size_t k = 0; k < DIRTY_KINDS.size(); ++k)
		if ((flags & DIRTY_KINDS[k]) != 0)
			Count(node, k);
}

Bool CheckCache(BaseObject* self, HierarchyHelp*)
{
	Node* node = ObjectNode(self, "CheckCache");
	ObjectState* state = StateOf(node);
	if (state == nullptr)
		return true;
	Observe(node, state);
	// For example, with SetCache at data count 4 and a container edit since then, the count is 5
	// and the answer is true. A non-object answers true.
	return state->cache == nullptr || state->counts[DATA] != state->cacheBuiltAt;
}

// The list being made replaces the one compared against.
void NewDependenceList(BaseObject* self)
{
	if (ObjectState* state = StateOf(ObjectNode(self, "NewDependenceList")))
	{
		// An empty list, as when no input was listed in a build, leaves the compared list as it
		// was.
		if (!state->listing.empty())
			state->listed = state->listing;
		state->listing.clear();
	}
}

Bool CompareDependenceList(BaseObject* self)
{
	const ObjectState* state = StateOf(ObjectNode(self, "CompareDependenceList"));
	// Order and totals must match exactly; two empty lists compare equal.
	return state != nullptr && state->listing == state->listed;
}

void TouchDependenceList(BaseObject* self)
{
	const ObjectState* state = StateOf(ObjectNode(self, "TouchDependenceList"));
	if (state == nullptr)
		return;
	// Identities are resolved with no document or type restriction; inputs that no longer resolve
	// are skipped.
	for (const Dependence& input : state->listing)
		if (ObjectState* inputState = StateOf(scene::Resolve(input.identity, nullptr, 0)))
			inputState->touched = true;
}

// Using an input takes in its pending change: whoever asks after the generator that touched it sees it unchanged,
// so a second generator of the same input learns of the change only when it is marked.
void Touch(BaseObject* self)
{
	Node* node = ObjectNode(self, "Touch");
	if (ObjectState* state = StateOf(node))
	{
		state->touched = true;
		// EndPass snapshots the counters of the input, its cache and its children. IsDirty and
		// GetHDirty on them then answer unchanged until their next edit.
		EndPass(node);
	}
}

Bool ResizePoints(BaseObject* self, Int32 points)
{
	// Both resize entries trap under the name ResizeObject. A spline keeps its tangent count equal
	// to its point count.
	Node* node = ObjectNode(self, "ResizeObject");
	if (node == nullptr || !ResizeTag(node, Tpoint, points))
		return false;
	if (scene::TypeOf(node) == OBJECT_SPLINE && !ResizeTag(node, Ttangent, points))
		return false;
	Count(node, DATA);
	return true;
}

Bool ResizePolygons(BaseObject* self, Int32 points, Int32 polygons)
{
	Node* node = ObjectNode(self, "ResizeObject");
	if (node == nullptr || !ResizeTag(node, Tpoint, points) || !ResizeTag(node, Tpolygon, polygons))
		return false;
	Count(node, DATA);
	return true;
}

// The spline as the curve mathematics takes it, its points from `points` when given.
bool SplineOf(Node* node, const Vector64* points, splines::Spline* spline)
{
	if (node == nullptr || scene::TypeOf(node) != OBJECT_SPLINE)
		return false;
	const TagState* pointTag = TagOf(FindTag(node, Tpoint, 0));
	const TagState* tangentTag = TagOf(FindTag(node, Ttangent, 0));
	// The count always comes from the point tag, so a caller's `points` array must hold at least
	// that many points.
	const Int32 count = pointTag != nullptr ? pointTag->count : 0;
	const auto* source = points != nullptr ? points : static_cast<const Vector64*>(pointTag ? pointTag->data : nullptr);
	spline->points.assign(source, source + count);
	if (tangentTag != nullptr)
	{
		const auto* tangents = static_cast<const Tangent*>(tangentTag->data);
		for (Int32 i = 0; i < tangentTag->count; ++i)
			spline->tangents.push_back({tangents[i].vl, tangents[i].vr});
	}
	const containers::ValueRecord* type = containers::FindValue(scene::DataOf(node), SPLINEOBJECT_TYPE);
	const containers::ValueRecord* closed = containers::FindValue(scene::DataOf(node), SPLINEOBJECT_CLOSED);
	// A missing type value reads as interpolation 0; the spline is closed when SPLINEOBJECT_CLOSED
	// holds a nonzero Int32.
	spline->interpolation = static_cast<splines::Interpolation>(
		type != nullptr && type->type == containers::VALUE_INT32 ? static_cast<Int32>(type->payload) : 0);
	spline->closed = closed != nullptr && closed->type == containers::VALUE_INT32 && static_cast<Int32>(closed->payload);
	return true;
}

Vector64* SplinePoint(Vector64* result, const BaseObject* self, Float t, Int32 segment, const Vector64* points)
{
	splines::Spline spline;
	*result = Vector64{};
	// Splines of the host have one segment.
	if (segment == 0 && SplineOf(ObjectNode(self, "GetSplinePoint"), points, &spline))
	{
		*result = splines::PointAt(spline, t);
	}
	return result;
}

Vector64* GetSplinePoint(const BaseObject* self, Vector64* result, Float t, Int32 segment, const Vector64* points)
{
	return SplinePoint(result, self, t, segment, points);
}

Vector64* Entry68(Vector64* result, const BaseObject* self, Float t, Int32 segment, const Vector64* points)
{
	// Same as GetSplinePoint, with the result pointer first.
	return SplinePoint(result, self, t, segment, points);
}

SplineLengthData* SplineLengthDataAlloc()
{
	// Constructed in host memory; SplineLengthDataFree runs the destructor and then releases the
	// block.
	void* block = memory::Allocate(sizeof(splines::LengthTable), false, &LENGTH_LOCATION);
	return block != nullptr ? reinterpret_cast<SplineLengthData*>(new (block) splines::LengthTable) : nullptr;
}

void SplineLengthDataFree(SplineLengthData** data)
{
	// Nulling the caller's pointer makes a second free do nothing.
	if (*data == nullptr)
		return;
	auto* table = reinterpret_cast<splines::LengthTable*>(*data);
	table->~LengthTable();
	memory::Release(table);
	*data = nullptr;
}

Bool SplineLengthDataInit(SplineLengthData* data, const BaseObject* spline, Int32 segment, const Vector64* points)
{
	splines::Spline curve;
	auto* table = reinterpret_cast<splines::LengthTable*>(data);
	// Any segment but 0, or an object that is not a spline, leaves an empty table and answers
	// false.
	if (segment != 0 || !SplineOf(ObjectNode(spline, "SplineLengthData::Init"), points, &curve))
	{
		*table = splines::LengthTable();
		return false;
	}
	return table->Init(curve);
}

Float SplineLengthDataUniformToNatural(SplineLengthData* data, Float u)
{
	return reinterpret_cast<splines::LengthTable*>(data)->UniformToNatural(u);
}

SplineObject* GetRealSpline(BaseObject* self)
{
	// Answers the object itself when it is a spline, else its cache when that is a spline, else
	// null.
	Node* node = ObjectNode(self, "GetRealSpline");
	if (node == nullptr)
		return nullptr;
	if (scene::TypeOf(node) == OBJECT_SPLINE)
		return scene::HandleOf<SplineObject>(node);
	Node* cache = CacheOf(node);
	return cache != nullptr && scene::TypeOf(cache) == OBJECT_SPLINE ? scene::HandleOf<SplineObject>(cache) : nullptr;
}

// Lists `op` on the generator's dependence list. With `dirty` only that, setting it when the input changed since the
// list compared against; without, the answer is a copy of the input as it evaluates: its cache placed as the input,
// or the input itself, with what lies below it.
BaseObject* GetHierarchyClone(BaseObject* self, HierarchyHelp*, BaseObject* opHandle, Int32, Bool* dirty,
							  AliasTrans*)
{
	ObjectState* state = StateOf(ObjectNode(self, "GetHierarchyClone"));
	Node* op = scene::NodeOf(opHandle);
	if (state == nullptr || op == nullptr || StateOf(op) == nullptr)
		return nullptr;
	// Every call is listed, including the dirty-only queries, so the list grows in call order
	// during a build.
	const Dependence input{scene::IdentityOf(op), HierarchyCount(op, -1, false)};
	state->listing.push_back(input);
	if (dirty != nullptr)
	{
		// The flag is only ever set, never cleared, so one flag collects across inputs. For
		// example, `listed` holds {op, 7}; a container edit makes the total 8, no entry matches,
		// and the flag is set.
		if (std::find(state->listed.begin(), state->listed.end(), input) == state->listed.end())
			*dirty = true;
		return nullptr;
	}
	Node* cache = CacheOf(op);
	Node* clone = scene::CloneNode(cache != nullptr ? cache : op);
	if (clone == nullptr)
		return nullptr;
	ObjectState* cloneState = StateOf(clone);
	// A cached input's copy is moved by op's own matrix, so it stands where op stands.
	if (cache != nullptr)
		cloneState->ml = StateOf(op)->ml * cloneState->ml;
	// Remembered so that GetRelatedObject can answer op for the copy.
	cloneState->source = op;
	return scene::HandleOf<BaseObject>(clone);
}

BaseObject* GetRelatedObject(BaseObject* self, Int32)
{
	const ObjectState* state = StateOf(ObjectNode(self, "GetRelatedObject"));
	return state != nullptr ? scene::HandleOf<BaseObject>(scene::NodeOf(state->source)) : nullptr;
}

Int32 GetHDirty(const HLDAtom* self, Int32 flags)
{
	Node* node = ObjectNode(self, "GetHDirty");
	// Counts only what changed since the last pass, over the whole hierarchy, cut to Int32.
	return node != nullptr ? static_cast<Int32>(HierarchyCount(node, flags, true)) : 0;
}

// The object's selection of the kind, made when first asked for; null when memory is short. Only point objects keep
// point selections: asking another object for one is a plug-in's mistake, reported as a trap.
BaseSelect* SelectionEntry(BaseObject* self, SelectionKind kind, ostrid::Int entry, const char* function)
{
	Node* node = ObjectNode(self, function);
	if (node == nullptr)
		return nullptr;
	// Point, second point and polygon selections need a point object; other kinds are kept by any
	// object.
	if (!KeepsSelection(node, kind))
	{
		ReportTrap("BaseObjectFunctions", entry, std::string(function) + " on an object that keeps no points");
		return nullptr;
	}
	return Selection(node, kind);
}

BaseSelect* GetPointSelection(BaseObject* self)
{
	return SelectionEntry(self, SelectionKind::Point, hld::BaseObjectFunctions::ENTRY_GetPointSelection,
						  "GetPointSelection");
}

BaseSelect* GetSecondPointSelection(BaseObject* self)
{
	return SelectionEntry(self, SelectionKind::SecondPoint, hld::BaseObjectFunctions::ENTRY_GetSecondPointSelection,
						  "GetSecondPointSelection");
}

// The object's mode words: what SetMode wrote, else 1 for mode 2 (the object draws its own parts in the view; chosen)
// and 0 for any other mode.
Int32 GetMode(const BaseObject* self, Int32 mode)
{
	const Node* node = ObjectNode(self, "GetMode");
	if (node == nullptr)
		return 0;
	const std::map<Int32, Int32>& modes = StateOf(node)->modes;
	const auto found = modes.find(mode);
	if (found != modes.end())
		return found->second;
	return mode == MODE_DRAWS_ITSELF ? 1 : 0;
}

void SetMode(BaseObject* self, Int32 mode, Int32 value)
{
	if (Node* node = ObjectNode(self, "SetMode"))
		SetModeWord(node, mode, value);
}

// The 14000 table's polygon selection: null for an object that keeps no polygons, as a spline, without a trap (any
// point object may be asked).
BaseSelect* GetPolygonSelection(BaseObject* self)
{
	// Registered only through the generation-specific entry below, unlike the other selection
	// entries.
	Node* node = ObjectNode(self, "GetPolygonSelection");
	if (node == nullptr || !KeepsSelection(node, SelectionKind::Polygon))
		return nullptr;
	return Selection(node, SelectionKind::Polygon);
}

BaseSelect* GetSelection104(BaseObject* self)
{
	return SelectionEntry(self, SelectionKind::Edge104, hld::BaseObjectFunctions::ENTRY_GetSelection104,
						  "GetSelection104");
}

BaseSelect* GetSelection105(BaseObject* self)
{
	return SelectionEntry(self, SelectionKind::Edge105, hld::BaseObjectFunctions::ENTRY_GetSelection105,
						  "GetSelection105");
}

BaseSelect* GetSelection112(BaseObject* self)
{
	return SelectionEntry(self, SelectionKind::Edge112, hld::BaseObjectFunctions::ENTRY_GetSelection112,
						  "GetSelection112");
}

// ---- BaseTagFunctions ----

BaseTag* TagAlloc(Int32 type, Int32 count)
{
	return scene::HandleOf<BaseTag>(NewTag(type, count));
}

// Objects and unknown handles trap here, and callers then answer zero or null.
TagState* CheckedTag(const void* handle, const char* function)
{
	TagState* tag = TagOf(scene::NodeOf(handle));
	if (tag == nullptr)
		ReportTrap("BaseTagFunctions", -1, std::string(function) + " on a handle that is no live tag");
	return tag;
}

Int32 TagGetDataCount(const BaseTag* self)
{
	const TagState* tag = CheckedTag(self, "GetDataCount");
	return tag != nullptr ? tag->count : 0;
}

void* TagGetDataAddressW(BaseTag* self)
{
	const TagState* tag = CheckedTag(self, "GetDataAddressW");
	return tag != nullptr ? tag->data : nullptr;
}

const void* TagGetDataAddressR(const BaseTag* self)
{
	const TagState* tag = CheckedTag(self, "GetDataAddressR");
	return tag != nullptr ? tag->data : nullptr;
}

void UVWSet(void* data, Int32 polygon, const UVWStruct* uvw)
{
	// `data` is a tag's element array, indexed by polygon.
	static_cast<UVWStruct*>(data)[polygon] = *uvw;
}

// Four corners of 16 bytes fill the 64-byte default element.
constexpr Int CORNER_SIZE = 16;

void GetCorners(const BaseTag* self, Int32 polygon, void* a, void* b, void* c, void* d)
{
	const TagState* tag = CheckedTag(self, "GetCorners");
	// A bad tag, an out-of-range polygon or elements under 64 bytes leave the outputs untouched.
	if (tag == nullptr || polygon < 0 || polygon >= tag->count || tag->elementSize < 4 * CORNER_SIZE)
		return;
	const char* record = static_cast<const char*>(tag->data) + polygon * tag->elementSize;
	for (void* corner : {a, b, c, d})
	{
		std::memcpy(corner, record, CORNER_SIZE);
		record += CORNER_SIZE;
	}
}

void SetCorners(BaseTag* self, Int32 polygon, const void* a, const void* b, const void* c, const void* d)
{
	const TagState* tag = CheckedTag(self, "SetCorners");
	if (tag == nullptr || polygon < 0 || polygon >= tag->count || tag->elementSize < 4 * CORNER_SIZE)
		return;
	char* record = static_cast<char*>(tag->data) + polygon * tag->elementSize;
	for (const void* corner : {a, b, c, d})
	{
		std::memcpy(record, corner, CORNER_SIZE);
		record += CORNER_SIZE;
	}
}

// ---- NeighborFunctions ----

// Edges are numbered in the order their first polygon lists them.
struct Neighbourhood
{
	// `edgePolygons` maps each undirected edge to the polygons on it, in index order.
	// `pointPolygons` lists the polygons at each point, and `records` holds one PolyInfo per
	// polygon.
	std::map<std::pair<Int32, Int32>, std::vector<Int32>> edgePolygons;
	std::vector<std::vector<Int32>> pointPolygons;
	std::vector<PolyInfo> records;
};

std::pair<Int32, Int32> EdgeKey(Int32 a, Int32 b)
{
	// Direction does not matter: edges (5,2) and (2,5) both give the key (2,5).
	return {std::min(a, b), std::max(a, b)};
}

std::array<std::pair<Int32, Int32>, 4> EdgesOf(const CPolygon& p)
{
	// The edges run ab, bc, cd, da; for a triangle, cd is degenerate and da runs from c back to a.
	return {{{p.a, p.b}, {p.b, p.c}, {p.c, p.d}, {p.d, p.a}}};
}

NeighborData* Build(Int32 points, const CPolygon* polygons, Int32 count, BaseSelect*)
{
	if (polygons == nullptr || points < 0 || count < 0)
		return nullptr;
	void* block = memory::Allocate(sizeof(Neighbourhood), false, &NEIGHBOR_LOCATION);
	if (block == nullptr)
		return nullptr;
	// Constructed in host memory; NeighborFree destroys and releases it.
	auto* hood = new (block) Neighbourhood;
	hood->pointPolygons.resize(static_cast<size_t>(points));
	std::map<std::pair<Int32, Int32>, Int32> edgeNumbers;
	for (Int32 i = 0; i < count; ++i)
	{
		const CPolygon& p = polygons[i];
		const bool triangle = p.c == p.d;
		for (Int32 point : {p.a, p.b, p.c, p.d})
		{
			// Point indices outside 0..points-1 are skipped for the point lists, but their edges
			// are still keyed.
			if (point < 0 || point >= points)
				continue;
			auto& around = hood->pointPolygons[static_cast<size_t>(point)];
			// The polygon just added is always the last entry, so a point named twice in one
			// polygon, such as c and d of a triangle, lists it once.
			if (around.empty() || around.back() != i)
				around.push_back(i);
		}
		const auto edges = EdgesOf(p);
		for (size_t e = 0; e < 4; ++e)
			if (!(triangle && e == 2))
				hood->edgePolygons[EdgeKey(edges[e].first, edges[e].second)].push_back(i);
	}
	hood->records.resize(static_cast<size_t>(count));
	for (Int32 i = 0; i < count; ++i)
	{
		const CPolygon& p = polygons[i];
		const auto edges = EdgesOf(p);
		PolyInfo& record = hood->records[static_cast<size_t>(i)];
		for (size_t e = 0; e < 4; ++e)
		{
			// values[0..3] hold the polygon across each edge and values[4..7] hold the edge
			// numbers; both stay -1 for the triangle's skipped edge.
			record.values[e] = -1;
			record.values[4 + e] = -1;
			if (p.c == p.d && e == 2)
				continue;
			const auto key = EdgeKey(edges[e].first, edges[e].second);
			// Edges are numbered as first met. Polygon 0 (0,1,2,3) gives edges 0 to 3, and a later
			// polygon on edge (2,1) finds number 1.
			auto numbered = edgeNumbers.try_emplace(key, static_cast<Int32>(edgeNumbers.size())).first;
			record.values[4 + e] = numbered->second;
			// With more than two polygons on an edge, the last other one wins.
			for (Int32 other : hood->edgePolygons[key])
				if (other != i)
					record.values[e] = other;
		}
	}
	return reinterpret_cast<NeighborData*>(hood);
}

void NeighborFree(NeighborData* data)
{
	if (data == nullptr)
		return;
	auto* hood = reinterpret_cast<Neighbourhood*>(data);
	hood->~Neighbourhood();
	memory::Release(hood);
}

void GetEdgePolys(NeighborData* data, Int32 a, Int32 b, Int32* first, Int32* second)
{
	*first = *second = -1;
	if (data == nullptr)
		return;
	const auto& edges = reinterpret_cast<Neighbourhood*>(data)->edgePolygons;
	auto found = edges.find(EdgeKey(a, b));
	if (found == edges.end())
		return;
	*first = found->second.size() > 0 ? found->second[0] : -1;
	*second = found->second.size() > 1 ? found->second[1] : -1;
}

void GetPointPolys(NeighborData* data, Int32 point, Int32** polygons, Int32* count)
{
	*polygons = nullptr;
	*count = 0;
	if (data == nullptr)
		return;
	auto& around = reinterpret_cast<Neighbourhood*>(data)->pointPolygons;
	if (point < 0 || static_cast<size_t>(point) >= around.size())
		return;
	*polygons = around[static_cast<size_t>(point)].data();
	*count = static_cast<Int32>(around[static_cast<size_t>(point)].size());
}

// The number of polygons at the edge (a, b).
Int32 NeighborEntry4(NeighborData* data, Int32 a, Int32 b)
{
	if (data == nullptr)
		return 0;
	const auto& edges = reinterpret_cast<Neighbourhood*>(data)->edgePolygons;
	auto found = edges.find(EdgeKey(a, b));
	return found != edges.end() ? static_cast<Int32>(found->second.size()) : 0;
}

const PolyInfo* GetPolyInfo(NeighborData* data, Int32 polygon)
{
	// The host reads the record straight from the handle it is given.
	if (data == nullptr)
	{
		ReportTrap("NeighborFunctions", hld::NeighborFunctions::ENTRY_GetPolyInfo, "GetPolyInfo without any data");
		return nullptr;
	}
	const auto& records = reinterpret_cast<Neighbourhood*>(data)->records;
	if (polygon < 0 || static_cast<size_t>(polygon) >= records.size())
	{
		// The host's records end with the last polygon; a caller asking past it would read beyond them.
		ReportTrap("NeighborFunctions", hld::NeighborFunctions::ENTRY_GetPolyInfo, "GetPolyInfo past the polygons");
		return nullptr;
	}
	return &records[static_cast<size_t>(polygon)];
}

} // namespace

Node* NewObject(Int32 type, bool pointObject)
{
	auto* state = new (std::nothrow) ObjectState;
	if (state == nullptr)
		return nullptr;
	std::vector<Int32> baseTypes;
	// Polygons, splines and callers that pass `pointObject` get the point-object base type, which
	// KeepsSelection checks.
	if (pointObject || type == Opolygon || type == OBJECT_SPLINE)
		baseTypes.push_back(INSTANCETYPE_POINTOBJECT);
	Node* node = scene::NewNode(type, scene::NodeKind::Object, baseTypes);
	if (node == nullptr)
	{
		delete state;
		return nullptr;
	}
	scene::SetExtension(node, state);
	return node;
}

void SetModeWord(Node* object, Int32 mode, Int32 value)
{
	if (ObjectState* state = StateOf(object))
		state->modes[mode] = value;
}

void SetPlacement(Node* object, const Matrix64& placement)
{
	if (ObjectState* state = StateOf(object))
		state->placement = placement;
}

void SetCache(Node* object, Node* cache)
{
	ObjectState* state = StateOf(object);
	if (state == nullptr)
		return;
	// The old cache is freed here, so pointers into it must not outlive the call.
	scene::FreeNode(state->cache);
	state->cache = cache;
	// Observe runs before the data count is recorded, so a pending container edit does not make
	// CheckCache answer true right after a build.
	Observe(object, state);
	state->cacheBuiltAt = state->counts[DATA];
	++state->counts[CACHE];
}

Node* CacheOf(const Node* object)
{
	const ObjectState* state = StateOf(object);
	return state != nullptr ? state->cache : nullptr;
}

void EndPass(Node* object)
{
	if (ObjectState* state = StateOf(object))
	{
		// Pending container edits are taken in before the snapshot; the cache and every child are
		// then snapshotted too.
		Observe(object, state);
		state->passed = state->counts;
		EndPass(state->cache);
	}
	for (Node* child = object != nullptr ? scene::FirstChildOf(object) : nullptr; child != nullptr;
		 child = scene::NextOf(child))
		EndPass(child);
}

bool IsTouched(const Node* object)
{
	const ObjectState* state = StateOf(object);
	return state != nullptr && state->touched;
}

Matrix64 LocalMatrix(const Node* object)
{
	const ObjectState* state = StateOf(object);
	return state != nullptr ? state->ml : Matrix64{};
}

void SetLocalMatrix(Node* object, const Matrix64& matrix)
{
	if (ObjectState* state = StateOf(object))
	{
		state->ml = matrix;
		// Counted as a matrix change only, never as data.
		Count(object, MATRIX);
	}
}

Matrix64 GlobalMatrix(const Node* object)
{
	return GlobalOf(object);
}

bool ResizeGeometry(Node* object, Int32 points, Int32 polygons)
{
	if (StateOf(object) == nullptr || !ResizeTag(object, Tpoint, points))
		return false;
	if (scene::TypeOf(object) == OBJECT_SPLINE && !ResizeTag(object, Ttangent, points))
		return false;
	// A negative polygon count leaves the polygon tag as it is.
	if (polygons >= 0 && !ResizeTag(object, Tpolygon, polygons))
		return false;
	Count(object, DATA);
	return true;
}

void* TagElements(const Node* object, Int32 tagType, Int32* count)
{
	const TagState* tag = TagOf(FindTag(object, tagType, 0));
	*count = tag != nullptr ? tag->count : 0;
	return tag != nullptr ? tag->data : nullptr;
}

std::vector<Node*> TagsOf(const Node* object)
{
	const ObjectState* state = StateOf(object);
	return state != nullptr ? state->tags : std::vector<Node*>{};
}

Node* AppendTag(Node* object, Int32 tagType, Int32 count)
{
	ObjectState* state = StateOf(object);
	Node* tag = state != nullptr ? NewTag(tagType, count) : nullptr;
	if (tag == nullptr)
		return nullptr;
	// Unlike ResizeTag, this always places the new tag last.
	AttachTag(object, tag, state->tags.empty() ? nullptr : state->tags.back());
	Count(object, DATA);
	return tag;
}

Node* AppendKeptTag(Node* object, Int32 tagType, Int elementSize, Int32 count, const ElementKeeping* keeping)
{
	ObjectState* state = StateOf(object);
	// A non-positive element size is refused, so a kept tag never falls back to the type's default
	// size.
	Node* tag = state != nullptr && elementSize > 0 ? NewTag(tagType, count, elementSize) : nullptr;
	if (tag == nullptr)
		return nullptr;
	TagOf(tag)->keeping = keeping;
	AttachTag(object, tag, state->tags.empty() ? nullptr : state->tags.back());
	Count(object, DATA);
	return tag;
}

bool FreeTag(Node* tagNode)
{
	TagState* tag = TagOf(tagNode);
	if (tag == nullptr)
		return false;
	// A loose tag has no owner to update and is simply freed.
	if (ObjectState* state = StateOf(tag->object))
	{
		std::erase(state->tags, tagNode);
		Count(tag->object, DATA);
	}
	scene::FreeNode(tagNode);
	return true;
}

bool ResizeTagElements(Node* tagNode, Int32 count)
{
	TagState* tag = TagOf(tagNode);
	return tag != nullptr && tag->Resize(count);
}

Node* ObjectOfTag(const Node* tagNode)
{
	const TagState* tag = TagOf(tagNode);
	return tag != nullptr ? tag->object : nullptr;
}

void* ElementsOfTag(const Node* tagNode, Int32* count, Int* elementSize)
{
	const TagState* tag = TagOf(tagNode);
	*count = tag != nullptr ? tag->count : 0;
	*elementSize = tag != nullptr ? tag->elementSize : 0;
	return tag != nullptr ? tag->data : nullptr;
}

bool KeepsSelection(const Node* object, SelectionKind kind)
{
	if (StateOf(object) == nullptr)
		return false;
	const bool point =
		kind == SelectionKind::Point || kind == SelectionKind::SecondPoint || kind == SelectionKind::Polygon;
	return !point || scene::IsInstanceOf(object, INSTANCETYPE_POINTOBJECT);
}

BaseSelect* Selection(Node* object, SelectionKind kind)
{
	if (!KeepsSelection(object, kind))
		return nullptr;
	// A reference into the array, so a selection made here is stored on the object.
	BaseSelect*& selection = StateOf(object)->selections[static_cast<size_t>(kind)];
	if (selection == nullptr)
		selection = selections::NewSelection();
	return selection;
}

const BaseSelect* FindSelection(const Node* object, SelectionKind kind)
{
	const ObjectState* state = StateOf(object);
	return state != nullptr ? state->selections[static_cast<size_t>(kind)] : nullptr;
}

const std::vector<NgonRecord>& NgonsOf(const Node* object)
{
	static const std::vector<NgonRecord> none;
	const ObjectState* state = StateOf(object);
	return state != nullptr ? state->ngons : none;
}

bool SetNgons(Node* object, std::vector<NgonRecord> ngons)
{
	ObjectState* state = StateOf(object);
	if (state == nullptr)
		return false;
	state->ngons = std::move(ngons);
	return true;
}

void RemoveTags(Node* object)
{
	ObjectState* state = StateOf(object);
	if (state == nullptr || state->tags.empty())
		return;
	// The tags are moved out first, so the object's list is already empty while they are freed.
	const std::vector<Node*> tags = std::move(state->tags);
	state->tags.clear();
	for (Node* tag : tags)
		scene::FreeNode(tag);
	Count(object, DATA);
}

const std::vector<DirtyMark>& DirtyMarks()
{
	return g_dirtyMarks;
}

void ResetDirtyMarks()
{
	g_dirtyMarks.clear();
}

bool MakeTagElements(Node* object, Int32 tagType, Int32 count)
{
	if (StateOf(object) == nullptr || !ResizeTag(object, tagType, count))
		return false;
	Count(object, DATA);
	return true;
}

} // namespace standin::objects

namespace standin
{

void RegisterObjectEntries()
{
	using namespace objects;
	// The object and tag tables each bind a different function under the name Alloc.
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SplineAlloc, SplineAlloc);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetMl, GetMl);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetMg, GetMg);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetRad, GetRad);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SetMg, SetMg);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetUpMg, GetUpMg);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetTag, GetTag);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetTagDataW, GetTagDataW);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetTagDataR, GetTagDataR);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetTagDataCount, GetTagDataCount);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, InsertTag, InsertTag);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, KillTag, KillTag);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetInfo, GetInfo);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetCache, GetCache);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, IsDirty, IsDirty);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SetDirty, SetDirty);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, CheckCache, CheckCache);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, NewDependenceList, NewDependenceList);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, CompareDependenceList, CompareDependenceList);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, TouchDependenceList, TouchDependenceList);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, Touch, Touch);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, ResizePoints, ResizePoints);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, ResizePolygons, ResizePolygons);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetSplinePoint, GetSplinePoint);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, Entry68, Entry68);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SplineLengthDataAlloc, SplineLengthDataAlloc);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SplineLengthDataFree, SplineLengthDataFree);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SplineLengthDataInit, SplineLengthDataInit);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SplineLengthDataUniformToNatural, SplineLengthDataUniformToNatural);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetRealSpline, GetRealSpline);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetHierarchyClone, GetHierarchyClone);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetRelatedObject, GetRelatedObject);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetHDirty, GetHDirty);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetPointSelection, GetPointSelection);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetSecondPointSelection, GetSecondPointSelection);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetSelection104, GetSelection104);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetSelection105, GetSelection105);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetSelection112, GetSelection112);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, GetMode, GetMode);
	STANDIN_IMPLEMENT_ENTRY(BaseObjectFunctions, SetMode, SetMode);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(14000, BaseObjectFunctions, GetPolygonSelection, GetPolygonSelection);

	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, Alloc, TagAlloc);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, GetDataCount, TagGetDataCount);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, GetDataAddressW, TagGetDataAddressW);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, GetDataAddressR, TagGetDataAddressR);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, UVWSet, UVWSet);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, GetCorners, GetCorners);
	STANDIN_IMPLEMENT_ENTRY(BaseTagFunctions, SetCorners, SetCorners);

	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, Build, Build);
	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, Free, NeighborFree);
	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, GetEdgePolys, GetEdgePolys);
	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, GetPointPolys, GetPointPolys);
	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, Entry4, NeighborEntry4);
	STANDIN_IMPLEMENT_ENTRY(NeighborFunctions, GetPolyInfo, GetPolyInfo);
}

} // namespace standin

// The host's clone generator: an object of node type 1018544 that lays out a number of clones from the settings in its
// container, hands them to the effectors its list at 2009 names, in order, and keeps the result as its clone data and
// as a cache of one Null per clone.
//
// Every pass builds the clone data afresh, at the document's time t, with six arrays:
//   40000000 matrices (type 25): clone j at step * j + velocity * t, turned by a heading of rotation * j + spin * t
//            and its axes scaled by 1 + growth * t;
//   40000001 colours (type 23), 40000002 weights (type 19), 40000003 flags (type 15), from the settings' lists, each
//            clone past a list's end taking the default (black, 1, 1);
//   40000004 times (type 19): t + time step * j;
//   40000005 indices (type 15): j.
// Then every effector of the list that resolves in the document and was registered as an effector is asked to
// PrepareClones and then to ModifyClones, with a values record whose Float64 at byte 104 is the effector's strength
// (its setting EFFECTOR_STRENGTH, 1 when unset). An entry whose object is gone, is no effector or is not enabled is
// skipped.
#pragma once

#include "hld_ids.h"
#include "scene.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CloneData;

namespace standin::clones
{

using ostrid::Int32;

inline constexpr Int32 CLONER_TYPE = 1018544;

// The generator's settings in its container: the host's own ids.
inline constexpr Int32 CLONER_COUNT = 1000;		// Int32
inline constexpr Int32 CLONER_STEP = 1001;		// vector
inline constexpr Int32 CLONER_VELOCITY = 1002;	// vector, units per second
inline constexpr Int32 CLONER_ROTATION = 1003;	// Float, heading per clone in radians
inline constexpr Int32 CLONER_TIMESTEP = 1004;	// Float, seconds per clone
inline constexpr Int32 CLONER_WEIGHTS = 1005;	// container of Floats by clone index
inline constexpr Int32 CLONER_COLOURS = 1006;	// container of vectors by clone index
inline constexpr Int32 CLONER_FLAGS = 1007;		// container of Int32 by clone index
inline constexpr Int32 CLONER_SPIN = 1008;		// Float, heading every clone gains per second in radians
inline constexpr Int32 CLONER_GROWTH = 1009;	// Float, scale every clone gains per second
inline constexpr Int32 CLONER_EFFECTORS = 2009; // object link list of the effectors
// The flags of an effector's entry in that list when the user links it: enabled.
inline constexpr Int32 EFFECTOR_ENABLED = 1;
// An effector's strength, in the effector object's own container (a Float).
inline constexpr Int32 EFFECTOR_STRENGTH = 1019561;

// The clone data's arrays and their element type codes.
inline constexpr Int32 ARRAY_MATRIX = 40000000;
inline constexpr Int32 ARRAY_COLOUR = 40000001;
inline constexpr Int32 ARRAY_WEIGHT = 40000002;
inline constexpr Int32 ARRAY_FLAGS = 40000003;
inline constexpr Int32 ARRAY_TIME = 40000004;
inline constexpr Int32 ARRAY_INDEX = 40000005;
inline constexpr Int32 TYPE_MATRIX = 25;
inline constexpr Int32 TYPE_COLOUR = 23;
inline constexpr Int32 TYPE_VECTOR = 3;
inline constexpr Int32 TYPE_FLOAT = 19;
inline constexpr Int32 TYPE_INT32 = 15;

// The cache tag (1018625) a generator carries for a plug-in that reads its clones: the plug-in sends the tag message
// 1019522 with a request record, zeroed, and the tag fills it with the clone data of the generator's last pass. With
// the tag's own setting CACHE_TAG_OWNED (Int32) not 0 it hands a copy, marked owned, that the asker frees with
// CloneData::Free; otherwise the generator's own record, valid until its next pass. The tag answers false, with the
// record left empty, when it lies on no clone generator, the generator has made no clone data, or the copy fails
// for memory; every other message it answers true.
inline constexpr Int32 CACHE_TAG_TYPE = 1018625;
inline constexpr Int32 MSG_CLONE_DATA = 1019522;
inline constexpr Int32 CACHE_TAG_OWNED = 1000;

struct CloneDataRequest
{
	CloneData* data;
	Int32 reserved;
	ostrid::Bool owned;
};
static_assert(offsetof(CloneDataRequest, reserved) == 8);
static_assert(offsetof(CloneDataRequest, owned) == 12);
static_assert(sizeof(CloneDataRequest) == 16);

// The cache tag's answer to a message (its route in the scene).
bool AnswerCacheTag(scene::Node* tag, Int32 type, void* data);

// The most clones a generator makes, from what a clone costs a run and what a run may spend on clones. A clone costs
// a run about 1.24 KB at its peak (hldhost's release build, 1,000,000 clones evaluated twice): 144 bytes of clone
// data and a Null in the generator's cache, about 1.1 KB as the scene holds an object (its node and allocation
// header, its object state, its entries in the index of live nodes). A later pass frees the last clone data before
// it lays the new and moves the last cache's Nulls into the new cache, so two passes cost what one does. A run on a
// 24 GB machine keeps 8 GB of it for one generator's clones, the rest for the plug-ins, the output and whatever else
// the machine runs. When a clone costs less, lower CLONE_BYTES and the limit follows, in every message and check that
// states it.
inline constexpr ostrid::Int64 CLONE_BYTES = 1300;
inline constexpr ostrid::Int64 CLONE_MEMORY = ostrid::Int64(8) << 30;
// Rounded down to a whole 100,000, a figure a user can read and remember.
inline constexpr Int32 MAX_CLONES = static_cast<Int32>(CLONE_MEMORY / CLONE_BYTES / 100000 * 100000);
static_assert(MAX_CLONES > 0 && ostrid::Int64(MAX_CLONES) * CLONE_BYTES <= CLONE_MEMORY);

// The effector values record the host hands ModifyClones; the strength sits at byte 104.
struct EffectorValues
{
	unsigned char bytes[104];
	double strength;
	unsigned char rest[144];
};
static_assert(offsetof(EffectorValues, strength) == 104);
static_assert(sizeof(EffectorValues) == 256);

// A new clone generator, lying in no document, with an empty effector list; null when memory is short.
scene::Node* NewCloneGenerator();
bool IsCloneGenerator(const scene::Node* object);

// What a pass of a generator produced: its clone data (null when the pass failed) and the effectors that worked on
// it, in order. The state owns the clone data.
class State
{
public:
	State() = default;
	~State();
	State(const State&) = delete;
	State& operator=(const State&) = delete;

	const CloneData* Data() const { return _data; }
	CloneData* Data() { return _data; }
	const std::vector<const scene::Node*>& Effectors() const { return _effectors; }
	// Why the last pass made no clones (memory short, a count out of range, a refusal of the clone data); empty when
	// it made them.
	const std::string& Failure() const { return _failure; }

	// Frees the clone data and forgets the effectors and the failure.
	void Reset();

private:
	friend bool Run(scene::Node*, scene::Node*, const std::function<NodeData*(const scene::Node*)>&, State*);
	// The generator whose last pass this is; null before the first.
	const scene::Node* _generator = nullptr;
	CloneData* _data = nullptr;
	std::vector<const scene::Node*> _effectors;
	std::string _failure;
};

// One pass of `generator` in `document`; `nodeDataOf` gives an effector object's node data (null for an object of no
// plug-in). On success the state holds the new clone data and the generator a new cache; false when the clones could
// not be made (memory short on the way, a count out of range), with the state reset but for the reason, and the
// generator's cache dropped.
bool Run(scene::Node* generator, scene::Node* document, const std::function<NodeData*(const scene::Node*)>& nodeDataOf,
		 State* state);

} // namespace standin::clones

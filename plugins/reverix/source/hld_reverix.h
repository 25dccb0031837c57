// The caching effector: records the clone data of one clone generator frame by frame, shows the memory each
// clone-data array takes, writes the recording as one file per frame and reads such a set back, and keeps the whole
// cache with the scene.
#pragma once

#include "hld_basecontainer.h"
#include "hld_effector.h"
#include "hld_reverix_cache.h"
#include "hld_string.h"

#include <cstddef>

class BaseLink;
class BaseTag;
class BaseTime;
class Filename;
struct IconRecord;

class Reverix : public EffectorData
{
public:
	static constexpr Int32 PLUGIN_ID = 1055250;

	// Parameters.
	static constexpr Int32 MODE = 1101;	  // 0 one snapshot frame, 1 a frame range
	static constexpr Int32 SOURCE = 1102; // 0 records what reaches PrepareClones, else the cache tag's data
	static constexpr Int32 CUSTOM_RANGE = 1103;
	static constexpr Int32 GENERATOR = 1104;
	static constexpr Int32 RANGE_FIRST = 1110;
	static constexpr Int32 RANGE_LAST = 1111;
	static constexpr Int32 OFFSET = 1112;
	static constexpr Int32 SNAPSHOT_FRAME = 1113;
	static constexpr Int32 BUILD = 1114;
	static constexpr Int32 CLEAR = 1115;
	static constexpr Int32 EXPORT_FILE = 1118;
	static constexpr Int32 LOAD_FILE = 1119;
	static constexpr Int32 LOAD = 1120;
	static constexpr Int32 EXPORT = 1122;
	static constexpr Int32 CACHE_TAG = 1124;
	static constexpr Int32 BUILD_FROM_TAG = 1125;
	static constexpr Int32 MEMORY_TEXT = 1126;
	static constexpr Int32 STATE_TEXT = 1127;
	static constexpr Int32 BANNER = 1128;
	static constexpr Int32 RECORD_ARRAY = 4000; // + n
	static constexpr Int32 ARRAY_MEMORY = 4100; // + n, n = 0..13
	static constexpr Int32 APPLY_ARRAY = 40000; // + n
	static constexpr Int32 ARRAY_COUNT = 14;

	// Where Write keeps the first frame in the per-array container.
	static constexpr Int32 STORED_FIRST_FRAME = 50000000;

	// Messages.
	static constexpr Int32 MSG_DESCRIPTION_COMMAND = 18;
	static constexpr Int32 MSG_PARAMETER_CHANGED = 19;
	static constexpr Int32 MSG_CUSTOM_ICON = 1001090;
	static constexpr Int32 MSG_GENERATOR_MISSING = 1055392;
	// The cache tag's answer to it is the generator's last clone data.
	static constexpr Int32 MSG_GET_CLONE_DATA = 1019522;
	static constexpr Int32 CACHE_TAG_TYPE = 1018625;

	static constexpr Int32 ICON_NO_CACHE = 1055330;
	static constexpr Int32 ICON_CACHE = 1055331;

	// The states of the cache.
	static constexpr Int32 STATE_EMPTY = 0;
	static constexpr Int32 STATE_RECORDING = 1;
	static constexpr Int32 STATE_VALID = 2;

	static NodeData* Alloc();

	Reverix();
	~Reverix() override;
	Reverix(const Reverix&) = delete;
	Reverix& operator=(const Reverix&) = delete;

	Bool Read(GeListNode* node, HyperFile* file, Int32 level) override;
	Bool Write(GeListNode* node, HyperFile* file) override;
	Bool CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
				AliasTrans* translator) override;
	Bool Message(GeListNode* node, Int32 type, void* data) override;
	Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
					  const BaseContainer* itemDescription) override;

	Bool InitEffectorData(GeListNode* node) override;
	Int32 GetEffectorOptions() override { return 3; }
	Bool AddEffectorDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
	void PrepareClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* hostValue, CloneData* clones,
					   void* secondHostValue) override;
	// While the cache is valid, moves the generator's clones toward the cached frame of the document's time.
	void ModifyClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* effectorValues,
					  CloneData* clones) override;

	// Empties the cache: every record let go, every count 0, the per-array memory emptied.
	void ClearCache();
	// Steps the document through the frames to cache and records each; true when the cache is complete (ESC too).
	Bool BuildCache(BaseDocument* doc, BaseContainer* data, BaseTag* tag);
	// Writes one file per cached frame, or reads such a set back, from the file name the user chose.
	Bool ExportOrLoadCache(BaseDocument* doc, const Filename& path, Bool exportCache);
	// Moves every live clone toward cached frame `index` (blended a fraction t toward the next one when
	// `interpolate`) by s x its weight, in each array the container switches on. An index outside the frame list, or
	// no weights, changes nothing; always true.
	Bool ApplyCachedFrame(const BaseContainer& data, CloneData* clones, Int32 index, const CloneWeights* weights,
						  Float64 s, Float64 t, Bool interpolate) const;

	// What the scene data and the tests read.
	Int32 GetState() const { return _state; }
	Int32 GetFrameCount() const { return _frameCount; }
	Int32 GetFirstFrame() const { return _firstFrame; }
	ostrid::Int64 GetMemory() const { return _memory; }
	ostrid::Int64 GetLargestCount() const { return _largestCount; }
	Bool IsVariable() const { return _variable; }
	const reverix::FrameList& GetFrames() const { return _frames; }
	const BaseContainer& GetArrayMemory() const { return _arrayMemory; }
	const ostrid::String& GetStateText() const { return _stateText; }

private:
	// Adds a recorded frame to the memory, the largest clone count and the variable flag.
	void Account(const CloneData* record);
	// Drops the arrays the user does not record from a just-recorded frame and adds the others to the per-array
	// memory; false, with the out-of-memory error, when memory ran short on the way.
	Bool FilterArrays(const BaseContainer& data, CloneData* record);
	// What became of the copy of a frame to record.
	enum class Recorded
	{
		DONE,
		// The tag's clone data could not be copied.
		FAILED,
		// No record could be had, or the arrays kept could not be accounted.
		OUT_OF_MEMORY,
	};
	// A filtered copy of the tag's clone data in a new record, which `record` then holds.
	Recorded CopyOf(const CloneData* clones, const BaseContainer& data, CloneData*& record);
	// Sets the per-array memory of array n; false when the container could not take it.
	Bool SetArrayMemory(Int32 n, ostrid::Int64 bytes);
	// Composes the state text for the current mode; other modes keep it.
	void ComposeStateText(const BaseContainer& data);
	// Writes the memory texts of the whole cache and of every array.
	void ShowMemory(BaseContainer& data) const;
	Bool HandleCommand(GeListNode* node, BaseDocument* doc, BaseContainer& data, Int32 command);

	BaseLink* _generator = nullptr;
	reverix::FrameList _frames;
	Int32 _state = STATE_EMPTY;
	Int32 _frameCount = 0;
	Int32 _firstFrame = 0;
	ostrid::Int64 _memory = 0;
	ostrid::Int64 _largestCount = 0;
	Bool _variable = false;
	// A frame PrepareClones was to record could not be had since the build armed the recorder.
	Bool _recordingFailed = false;
	// The frame that could not be recorded was refused for want of memory: no record, or no room in the frame list.
	Bool _recordingOutOfMemory = false;
	ostrid::String _stateText;
	BaseContainer _arrayMemory;
};

namespace reverix
{
// The number n of clone-data array 40000000 + n; the remainder takes the sign of the id.
Int32 ArrayNumberOf(Int32 id);
// The frame of a document time at the document's frame rate.
Int32 FrameOfTime(const BaseTime& time, Int32 fps);
// Whether the user holds ESC: the builds, exports and loads poll it once per frame.
Bool EscapePressed();
} // namespace reverix

// The record the cache tag fills for MSG_GET_CLONE_DATA; the caller frees the clone data when `owned` is set.
struct CloneDataRequest
{
	CloneData* clones;
	ostrid::Int32 value;
	ostrid::Bool owned;
};
static_assert(sizeof(CloneDataRequest) == 16);
static_assert(offsetof(CloneDataRequest, clones) == 0);
static_assert(offsetof(CloneDataRequest, value) == 8);
static_assert(offsetof(CloneDataRequest, owned) == 12);

// The data of MSG_CUSTOM_ICON: the icon record to fill and whether it was filled.
struct CustomIconRequest
{
	IconRecord* icon;
	ostrid::Bool filled;
};
static_assert(offsetof(CustomIconRequest, icon) == 0);
static_assert(offsetof(CustomIconRequest, filled) == 8);

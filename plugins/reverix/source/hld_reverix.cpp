/*
 * Caches a clone generator's clone data frame by frame, keeps it with the node, and writes it to
 * files and scenes. BuildCache clears the cache, then steps the document and evaluates it. When
 * SOURCE is 0 it arms a recorder, STATE_RECORDING, which PrepareClones fills from the linked
 * generator on each evaluation. Otherwise, after each evaluation, it asks the generator's cache
 * tag for clone data and copies it with the unselected arrays removed. Mode 0 takes one snapshot
 * at the current time; mode 1 evaluates from frame 0 to the last frame and keeps the frames from
 * the first one on. The tallies beside the frames (memory, frame count, largest clone count,
 * variable flag, per-array memory) feed the texts, Write, Read and CopyTo.
 */
#include "hld_reverix.h"

#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_customdatatype.h"
#include "hld_description.h"
#include "hld_filename.h"
#include "hld_general.h"
#include "hld_gui.h"
#include "hld_hyperfile.h"
#include "hld_ids.h"
#include "hld_library.h"
#include "hld_objectlinklist.h"
#include "hld_resource.h"
#include "hld_reverix_description.h"
#include "ostrid/module.h"

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::String;
using reverix::ElementLook;

// Source location for every out-of-memory error this file raises.
const ostrid::SourceLocation ALLOCATION{"hld_reverix", 0, nullptr};
// Where a clone record of the scene data could not be read.
const ostrid::SourceLocation DAMAGED_RECORD{"hld_reverix", 1, nullptr};

// Where a clone generator keeps the effectors it runs, and the custom data type of that list.
constexpr Int32 GENERATOR_EFFECTORS = 2009;
constexpr Int32 OBJECT_LINK_LIST_TYPE = 1009290;
// The node parameter that tells whether the effector library's description is there.
constexpr Int32 DESCRIPTION_GATE = 440000245;

// State text shown after InitEffectorData and after a CLEAR command.
constexpr const ostrid::Char* NO_CACHE_TEXT = "<-NO CACHE->";
constexpr const ostrid::Char* OVERWRITE_QUESTION =
	"This will overwrite the current cache and cannot be undone.\nDo you wish to proceed?";

// A null node gives a null container, and each handler that uses this answers false or returns
// early on null.
BaseContainer* DataOf(GeListNode* node)
{
	return node != nullptr ? static_cast<BaseList2D*>(node)->GetDataInstance() : nullptr;
}

// The result is dropped: BuildCache learns of a failed recording from the flags PrepareClones
// sets, not from this call.
void Evaluate(BaseDocument* doc)
{
	static_cast<void>(doc->EvaluateScene(nullptr, true, true, true, 0));
}

// Sets the document's time; false when the document did not take it (memory short), so that no frame is recorded at
// a time other than its own.
Bool MoveTo(BaseDocument* doc, const BaseTime& time)
{
	doc->SetTime(time);
	return doc->GetTime() == time;
}

// Asks the cache tag for its clone data; the request's clone data is freed by Release when the tag handed it over.
struct TagCloneData
{
	// Reset to no clones and not owned, so that Release after a failed Ask has nothing to free.
	CloneDataRequest request{nullptr, 0, false};

	// Ask overwrites the request without releasing it, so BuildCache calls Release after each
	// frame before it asks again.
	Bool Ask(BaseTag* tag)
	{
		request = {nullptr, 0, false};
		return tag->Message(Reverix::MSG_GET_CLONE_DATA, &request) && request.clones != nullptr;
	}
	void Release()
	{
		if (request.owned && request.clones != nullptr)
			CloneData::Free(request.clones);
		request = {nullptr, 0, false};
	}
	// Releasing here frees handed-over clone data on every early return from BuildCache.
	~TagCloneData() { Release(); }
};

// What the effector adds to the effector library's description.
constexpr reverix::DescriptionElement DESCRIPTION_ELEMENTS[] = {
	{1129, 1, 1000491, ElementLook::OPEN_GROUP},
	{1131, 11, 1129, ElementLook::SEPARATOR},
	{Reverix::MEMORY_TEXT, 130, 1129, ElementLook::TEXT, "Memory Used : "},
	{Reverix::STATE_TEXT, 130, 1129, ElementLook::TEXT},
	{1132, 11, 1129, ElementLook::SEPARATOR},
	{1130, 1, 1129, ElementLook::OPEN_GROUP},
	{Reverix::BANNER, 1001053, 1130, ElementLook::BANNER},
	{1133, 130, 1129, ElementLook::NOTE},
};

// Builds the exported and loaded state texts, such as "<-LOADED-> " followed by the composed text.
String Prefixed(const ostrid::Char* prefix, const String& text)
{
	String result(prefix);
	result += text;
	return result;
}

// Puts this effector in the generator's list of effectors unless it is there already.
void ListWithGenerator(BaseDocument* doc, BaseObject* generator, BaseObject* effector)
{
	// No container or no effector list means nothing is listed.
	BaseContainer* data = generator->GetDataInstance();
	auto* list =
		data != nullptr
			? reinterpret_cast<ObjectLinkList*>(data->GetCustomDataType(GENERATOR_EFFECTORS, OBJECT_LINK_LIST_TYPE))
			: nullptr;
	if (list == nullptr)
		return;
	// Every listed object is compared, so repeated generator changes insert the effector at most
	// once.
	for (Int32 i = 0; i < list->GetObjectCount(); ++i)
		if (list->ObjectFromIndex(doc, i) == effector)
			return;
	static_cast<void>(list->InsertObject(effector, 1));
}

} // namespace

Int32 reverix::ArrayNumberOf(Int32 id)
{
	// Reduces an array id to its slot in the RECORD_ARRAY and ARRAY_MEMORY entries; for example,
	// an id of CLONEARRAY_MATRIX + 2 gives 2 when CLONEARRAY_MATRIX is above 2, and
	// CLONEARRAY_MATRIX itself gives 0.
	return id % CLONEARRAY_MATRIX;
}

Int32 reverix::FrameOfTime(const BaseTime& time, Int32 fps)
{
	return FrameOf(time.GetNumerator(), time.GetDenominator(), fps);
}

Bool reverix::EscapePressed()
{
	BaseContainer state;
	// Only the current keyboard channel is read; a failed query counts as no escape.
	return QueryInputState(INPUT_DEVICE_KEYBOARD, state) && state.GetInt32(INPUT_CHANNEL) == KEY_ESC;
}

NodeData* Reverix::Alloc()
{
	return NewNodeData<Reverix>(ALLOCATION);
}

// The link can be null when allocation fails; every member that uses _generator checks it first.
Reverix::Reverix() : _generator(BaseLink::Alloc())
{
}

Reverix::~Reverix()
{
	BaseLink::Free(_generator);
}

Bool Reverix::InitEffectorData(GeListNode* node)
{
	BaseContainer* data = DataOf(node);
	if (data == nullptr)
		return false;
	// The same reset as ClearCache, with the parameters and texts set to their defaults as well.
	_state = STATE_EMPTY;
	_frameCount = 0;
	_firstFrame = 0;
	_memory = 0;
	_largestCount = 0;
	_variable = false;
	// SOURCE 2 is not 0, so by default a build reads from the cache tag rather than arming the
	// recorder.
	data->SetInt32(MODE, 1);
	data->SetInt32(SOURCE, 2);
	data->SetInt32(RANGE_FIRST, 0);
	data->SetInt32(RANGE_LAST, 90);
	data->SetInt32(SNAPSHOT_FRAME, 0);
	// Six array switches each for recording and applying; only the first two start on.
	for (Int32 n = 0; n < 6; ++n)
	{
		data->SetBool(RECORD_ARRAY + n, n < 2);
		data->SetBool(APPLY_ARRAY + n, n < 2);
	}
	ShowMemory(*data);
	data->SetString(STATE_TEXT, String(NO_CACHE_TEXT));
	return true;
}

void Reverix::ShowMemory(BaseContainer& data) const
{
	// Total memory first, then one text per array slot, from 0 up to ARRAY_COUNT.
	data.SetString(MEMORY_TEXT, reverix::FormatMemorySize(_memory));
	for (Int32 n = 0; n < ARRAY_COUNT; ++n)
		data.SetString(ARRAY_MEMORY + n, reverix::FormatMemorySize(_arrayMemory.GetInt64(ARRAY_MEMORY + n)));
}

void Reverix::ClearCache()
{
	// Leaves the generator link, _stateText and the container texts alone; callers refresh the
	// texts themselves.
	_frames.Clear();
	_state = STATE_EMPTY;
	_frameCount = 0;
	_memory = 0;
	_firstFrame = 0;
	_largestCount = 0;
	_variable = false;
	_arrayMemory = BaseContainer();
}

void Reverix::ComposeStateText(const BaseContainer& data)
{
	// The result is dropped; the composed text lands in _stateText, and callers copy it into
	// STATE_TEXT.
	static_cast<void>(
		reverix::ComposeStateText(data.GetInt32(MODE), _frameCount, _firstFrame, _largestCount, _variable, _stateText));
}

Bool Reverix::GetDEnabling(GeListNode* node, const DescID& id, const GeData& value, DESCFLAGS_ENABLE flags,
						   const BaseContainer* itemDescription)
{
	static_cast<void>(value);
	static_cast<void>(flags);
	static_cast<void>(itemDescription);
	const BaseContainer* data = DataOf(node);
	if (data == nullptr)
		return false;
	// Mode 0 disables the range fields and enables the snapshot frame only once two or more frames
	// are cached. Mode 1 makes the range follow CUSTOM_RANGE and disables the snapshot frame. Any
	// other mode enables everything.
	const Int32 which = id[0].id;
	switch (data->GetInt32(MODE))
	{
		case 0:
			switch (which)
			{
				case RANGE_FIRST:
				case RANGE_LAST:
				case OFFSET:
				case 1116:
				case 1117:
				case CUSTOM_RANGE:
					return false;
				case SNAPSHOT_FRAME:
					return _frameCount >= 2;
				default:
					return true;
			}
		case 1:
			switch (which)
			{
				case RANGE_FIRST:
				case RANGE_LAST:
					return data->GetBool(CUSTOM_RANGE);
				case SNAPSHOT_FRAME:
					return false;
				default:
					return true;
			}
		default:
			return true;
	}
}

Bool Reverix::AddEffectorDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags)
{
	static_cast<void>(flags);
	if (DataOf(node) == nullptr || !description->LoadDescription(node->GetType()))
		return false;
	GeData gate;
	// When the gate parameter cannot be read, the loaded description stands without the effector's
	// elements and the call still succeeds.
	if (!node->GetParameter(DescID(DESCRIPTION_GATE), gate, DESCFLAGS_GET_NONE))
		return true;
	return reverix::AddDescriptionElements(description, DESCRIPTION_ELEMENTS);
}

Bool Reverix::Message(GeListNode* node, Int32 type, void* data)
{
	BaseContainer* container = DataOf(node);
	if (container == nullptr)
		return false;
	// All three messages need the node's document; without one, Message answers false and the
	// library never sees them.
	if (type == MSG_DESCRIPTION_COMMAND || type == MSG_PARAMETER_CHANGED || type == MSG_GENERATOR_MISSING)
	{
		BaseDocument* doc = node->GetDocument();
		if (doc == nullptr)
			return false;
		if (type == MSG_DESCRIPTION_COMMAND && data != nullptr)
		{
			// A command that fails or is declined answers false and skips the library's Message.
			if (!HandleCommand(node, doc, *container, static_cast<const DescriptionCommand*>(data)->id[0].id))
				return false;
		}
		else if (type == MSG_PARAMETER_CHANGED && data != nullptr)
		{
			const Int32 changed = (*static_cast<const DescID*>(data))[0].id;
			// Changing the mode keeps the frames; the state only follows whether any exist.
			if (changed == MODE)
				_state = _frames.IsEmpty() ? STATE_EMPTY : STATE_VALID;
			else if (changed == GENERATOR)
			{
				// The stored link is replaced only when both links exist and differ; an empty
				// stored link is filled by PrepareClones from the first generator that calls it.
				BaseList2D* stored = _generator != nullptr ? _generator->GetLink(doc) : nullptr;
				auto* chosen = static_cast<BaseObject*>(container->GetLink(GENERATOR, doc));
				if (stored != nullptr && chosen != nullptr && stored != chosen)
					_generator->SetLink(chosen);
				// The effector is listed with the generator it caches once, however often the link is set.
				if (chosen != nullptr)
					ListWithGenerator(doc, chosen, static_cast<BaseObject*>(node));
			}
		}
		else if (type == MSG_GENERATOR_MISSING)
		{
			// PrepareClones sends this message when the GENERATOR parameter is empty, and it is
			// refilled from the stored link here.
			BaseList2D* stored = _generator != nullptr ? _generator->GetLink(doc) : nullptr;
			if (container->GetLink(GENERATOR, doc) == nullptr && stored != nullptr)
				container->SetLink(GENERATOR, stored);
		}
	}
	else if (type == MSG_CUSTOM_ICON && data != nullptr)
	{
		auto* request = static_cast<CustomIconRequest*>(data);
		// GetIcon's result is dropped, and the request is marked filled either way.
		static_cast<void>(GetIcon(_frames.IsEmpty() ? ICON_NO_CACHE : ICON_CACHE, request->icon));
		request->filled = true;
	}
	return EffectorData::Message(node, type, data);
}

Bool Reverix::HandleCommand(GeListNode* node, BaseDocument* doc, BaseContainer& data, Int32 command)
{
	static_cast<void>(node);
	switch (command)
	{
		case BUILD:
		{
			// Declining the overwrite question fails the command. Without a linked generator or
			// its cache tag, nothing is built and the command still succeeds.
			if (!_frames.IsEmpty() && !AskYesNo(String(OVERWRITE_QUESTION)))
				return false;
			auto* generator = _generator != nullptr ? static_cast<BaseObject*>(_generator->GetLink(doc)) : nullptr;
			BaseTag* tag = generator != nullptr ? generator->GetTag(CACHE_TAG_TYPE) : nullptr;
			if (generator != nullptr && tag != nullptr && !BuildCache(doc, &data, tag))
				return false;
			return true;
		}
		case CLEAR:
			if (!_frames.IsEmpty() && !AskYesNo(String("This action cannot be undone.\nDo you wish to proceed?")))
				return false;
			ClearCache();
			ShowMemory(data);
			data.SetString(STATE_TEXT, String(NO_CACHE_TEXT));
			return true;
		case EXPORT:
		{
			// The file comes from the parameter or, when that is empty, from a save dialog; a
			// cancelled dialog ends the command successfully with nothing written.
			Filename name = data.GetFilename(EXPORT_FILE);
			if (!name.IsPopulated())
				static_cast<void>(
					name.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_SAVE, String("Export Cache to Files")));
			if (!name.IsPopulated())
				return true;
			// Storing the chosen name lets the next export reuse it without a dialog.
			data.SetFilename(EXPORT_FILE, name);
			if (!ExportOrLoadCache(doc, name, true))
				return false;
			ComposeStateText(data);
			data.SetString(STATE_TEXT, Prefixed("<-EXPORTED-> ", _stateText));
			return true;
		}
		case BUILD_FROM_TAG:
		{
			auto* tag = static_cast<BaseTag*>(data.GetLink(CACHE_TAG, doc));
			if (tag == nullptr)
			{
				static_cast<void>(ShowMessageBox(String("Please link a Clonework Cache Tag to proceed.")));
				return true;
			}
			if (!_frames.IsEmpty() && !AskYesNo(String(OVERWRITE_QUESTION)))
				return false;
			return BuildCache(doc, &data, tag);
		}
		case LOAD:
		{
			Filename name = data.GetFilename(LOAD_FILE);
			if (!name.IsPopulated())
				static_cast<void>(name.FileSelect(FILESELECTTYPE_ANYTHING, FILESELECT_LOAD,
												  String("Load Cache from Files"), String("rvx")));
			// A name without a suffix passes; any other suffix but rvx is refused before the
			// overwrite question.
			if (name.IsPopulated() && !name.GetFile().GetSuffix().IsEmpty() && !name.CheckSuffix(String("rvx")))
			{
				static_cast<void>(ShowMessageBox(String(
					"This isn't a Reverix Cache.\nPlease ensure your cache files have the '.rvx' file extension")));
				return false;
			}
			if (!_frames.IsEmpty() && !AskYesNo(String(OVERWRITE_QUESTION)))
				return false;
			if (!name.IsPopulated())
				return true;
			data.SetFilename(LOAD_FILE, name);
			if (!ExportOrLoadCache(doc, name, false))
				return false;
			ComposeStateText(data);
			// Only the total memory text is refreshed here, not the per-array texts.
			data.SetString(MEMORY_TEXT, reverix::FormatMemorySize(_memory));
			data.SetString(STATE_TEXT, Prefixed("<-LOADED-> ", _stateText));
			return true;
		}
		case BANNER:
			reverix::OpenHelpPage();
			return true;
		default:
			return true;
	}
}

void Reverix::Account(const CloneData* record)
{
	// Example: counts 10, 10, 12 set largest to 10, leave the second alone, then set variable and
	// largest to 12. Counts 12 then 10 set variable and keep 12. A first record with 0 clones
	// leaves largest at 0, so the next count does not set variable.
	_memory += record->GetMemorySize();
	const Int64 count = record->GetCount();
	if (count != _largestCount)
	{
		if (_largestCount != 0)
			_variable = true;
		if (count > _largestCount)
			_largestCount = count;
	}
}

Bool Reverix::FilterArrays(const BaseContainer& data, CloneData* record)
{
	// Each kept array is measured alone: the whole record is copied into scratch, every other
	// array is removed there, and the size is added to that slot's total. A failed scratch
	// allocation fails the whole filter.
	CloneData* scratch = CloneData::Alloc();
	Bool whole = scratch != nullptr;
	// Removing an array moves the later ones down: the index advances only past a kept array.
	for (Int32 index = 0; whole && index < record->GetArrayCount();)
	{
		const Int32 id = record->GetArrayId(index);
		const Int32 n = reverix::ArrayNumberOf(id);
		if (!data.GetBool(RECORD_ARRAY + n))
		{
			static_cast<void>(record->RemoveArray(id));
			// A removed array's slot is set back to 0 on every frame that removes it.
			whole = SetArrayMemory(n, 0);
			continue;
		}
		++index;
		whole = record->CopyTo(scratch, false, -1);
		for (Int32 other = 0; whole && other < scratch->GetArrayCount();)
		{
			if (scratch->GetArrayId(other) != id)
				whole = scratch->RemoveArray(scratch->GetArrayId(other));
			else
				++other;
		}
		// Totals add up over frames; for example, three frames that each keep 400 bytes in slot 2
		// leave 1200 there.
		whole = whole && SetArrayMemory(n, _arrayMemory.GetInt64(ARRAY_MEMORY + n) + scratch->GetMemorySize());
		static_cast<void>(scratch->RemoveArray(id));
	}
	CloneData::Free(scratch);
	if (!whole)
		static_cast<void>(ostrid::SetCurrentErrorOfType(ALLOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
	return whole;
}

Reverix::Recorded Reverix::CopyOf(const CloneData* clones, const BaseContainer& data, CloneData*& record)
{
	// On DONE the caller owns record. A failed copy gives FAILED, and failed filtering gives
	// OUT_OF_MEMORY, which BuildCache reports with the memory box.
	record = CloneData::Alloc();
	if (record == nullptr)
	{
		static_cast<void>(ostrid::SetCurrentErrorOfType(ALLOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
		return Recorded::OUT_OF_MEMORY;
	}
	if (!clones->CopyTo(record, false, -1))
	{
		CloneData::Free(record);
		return Recorded::FAILED;
	}
	if (!FilterArrays(data, record))
	{
		CloneData::Free(record);
		return Recorded::OUT_OF_MEMORY;
	}
	return Recorded::DONE;
}

Bool Reverix::SetArrayMemory(Int32 n, Int64 bytes)
{
	_arrayMemory.SetInt64(ARRAY_MEMORY + n, bytes);
	// Reading back with bytes + 1 as the default tells a stored value from a missing one; for
	// example, storing 500 and getting 501 back means nothing was stored, so the call answers
	// false.
	return _arrayMemory.GetInt64(ARRAY_MEMORY + n, bytes + 1) == bytes;
}

Bool Reverix::BuildCache(BaseDocument* doc, BaseContainer* data, BaseTag* tag)
{
	ClearCache();
	_recordingFailed = false;
	_recordingOutOfMemory = false;
	// Only SOURCE 0 arms the recorder; any other source leaves the state STATE_EMPTY from
	// ClearCache, which selects the tag copy below.
	if (data->GetInt32(SOURCE) == 0)
		_state = STATE_RECORDING;
	const Int32 mode = data->GetInt32(MODE);
	const Int32 fps = doc->GetFps();
	Int32 first = reverix::FrameOfTime(doc->GetMinTime(), fps);
	Int32 last = reverix::FrameOfTime(doc->GetMaxTime(), fps);
	if (data->GetBool(CUSTOM_RANGE))
	{
		first = data->GetInt32(RANGE_FIRST);
		last = data->GetInt32(RANGE_LAST);
	}
	// Frames before 0 are never visited: a range that starts below 0 records from frame 0, so that cached frame i
	// stays document frame first + i.
	if (first < 0)
		first = 0;
	// Mode 0 overrides this with the current frame.
	_firstFrame = first;
	SetStatusBarText(String("Cache Progress... (Press ESC to Cancel)"));
	SetStatusBarPercent(0);

	// A build that fails leaves no recorder armed: PrepareClones would otherwise grow the list at every evaluation.
	const auto fail = [this] {
		_state = STATE_EMPTY;
		// Frames recorded before the failure stay and are counted; STATE_EMPTY stops PrepareClones
		// from recording.
		_frameCount = static_cast<Int32>(_frames.GetCount());
		return false;
	};
	// A frame the cache cannot take for want of memory stops the build with a box that says so and where, and the
	// out-of-memory error: a range can ask for more frames than memory holds.
	const auto shortOfMemory = [&fail](Int64 frame) {
		String message("Cache Build Failed. Sorry.\nThere is not enough memory to cache frame ");
		message += ostrid::ToString(frame);
		message += ".";
		static_cast<void>(ShowMessageBox(message));
		static_cast<void>(ostrid::SetCurrentErrorOfType(ALLOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
		return fail();
	};
	// A document always has a rate: none is one the host could not read, and every frame time would be wrong.
	if (fps <= 0)
		return fail();
	// Each evaluation at a frame to cache has PrepareClones record it, whole, or the build fails: a frame missed (the
	// time could not be read, say) would shift every later one.
	const auto recorded = [this, mode](Int64 frames) {
		// When the recorder is not armed this always holds. In mode 1 the frame count must match
		// exactly; for example, with first 10 and k 12 there must be 3 frames, and with k 5 there
		// must be 0.
		return _state != STATE_RECORDING || (!_recordingFailed && (mode != 1 || _frames.GetCount() == frames));
	};
	TagCloneData tagData;
	if (mode == 0)
	{
		// Mode 0: one snapshot at the document's current time, with no change of time.
		_firstFrame = reverix::FrameOfTime(doc->GetTime(), fps);
		Evaluate(doc);
		if (!recorded(1))
			return _recordingOutOfMemory ? shortOfMemory(_firstFrame) : fail();
		// The tag must answer even when the recorder did the recording.
		if (!tagData.Ask(tag))
			return fail();
		if (_state == STATE_EMPTY)
		{
			CloneData* record = nullptr;
			const Recorded copied = CopyOf(tagData.request.clones, *data, record);
			if (copied != Recorded::DONE)
				return copied == Recorded::OUT_OF_MEMORY ? shortOfMemory(_firstFrame) : fail();
			if (!_frames.Append(record))
				return shortOfMemory(_firstFrame);
		}
		_state = STATE_VALID;
		// The snapshot's tallies are set from its one frame here rather than through Account.
		_memory = _frames.IsEmpty() ? 0 : _frames[0]->GetMemorySize();
		_frameCount = static_cast<Int32>(_frames.GetCount());
		_largestCount = _frames.IsEmpty() ? 0 : _frames[0]->GetCount();
		_variable = false;
		tagData.Release();
	}
	else if (mode == 1)
	{
		const BaseTime start = doc->GetMinTime();
		Bool failed = false;
		Bool outOfMemory = false;
		// Int64: a range may end at the largest Int32.
		Int64 k = 0;
		// Evaluation starts at frame 0 whatever first is; frames below first are evaluated but not
		// kept.
		for (; k <= last; ++k)
		{
			// Escape is no failure: the loop stops, and the frames so far become a valid cache.
			if (reverix::EscapePressed())
				break;
			SetStatusBarPercent(reverix::ProgressOf(k, last));
			String progress("Cache Progress: Frame ");
			progress += ostrid::ToString(k);
			progress += "  Size: ";
			progress += reverix::FormatMemorySize(_memory);
			progress += " (Press ESC to Cancel)";
			SetStatusBarText(progress);
			// BaseTime(k, fps) is the fraction k/fps, the time of frame k.
			if (!MoveTo(doc, BaseTime(k, fps)))
			{
				failed = true;
				break;
			}
			Evaluate(doc);
			if (!recorded(k >= first ? k - first + 1 : 0))
			{
				failed = true;
				outOfMemory = _recordingOutOfMemory;
				break;
			}
			if (!tagData.Ask(tag))
			{
				failed = true;
				break;
			}
			if (k >= first && _state == STATE_EMPTY)
			{
				CloneData* record = nullptr;
				const Recorded copied = CopyOf(tagData.request.clones, *data, record);
				if (copied != Recorded::DONE)
				{
					failed = true;
					outOfMemory = copied == Recorded::OUT_OF_MEMORY;
					break;
				}
				// Account reads the record through kept once it has been appended.
				const CloneData* kept = record;
				if (!_frames.Append(record))
				{
					failed = true;
					outOfMemory = true;
					break;
				}
				Account(kept);
			}
			tagData.Release();
		}
		// The document goes back to its start whether or not the build completed.
		if (!MoveTo(doc, start))
			failed = true;
		// Memory is checked before the other failures, so the box names k, the frame where the
		// loop stopped.
		if (outOfMemory)
			return shortOfMemory(k);
		if (failed)
			return fail();
		_frameCount = static_cast<Int32>(_frames.GetCount());
	}
	// Reached only on success; the texts and the status bar are refreshed only here.
	ShowMemory(*data);
	ComposeStateText(*data);
	data->SetString(STATE_TEXT, _stateText);
	ClearStatusBar();
	_state = STATE_VALID;
	return true;
}

void Reverix::PrepareClones(BaseObject* op, BaseObject* generator, BaseDocument* doc, void* hostValue,
							CloneData* clones, void* secondHostValue)
{
	BaseContainer* data = op != nullptr ? op->GetDataInstance() : nullptr;
	if (data == nullptr || doc == nullptr)
		return;
	// The frame is needed only by the mode 1 recorder, which compares it with _firstFrame.
	const Int32 frame = reverix::FrameOfTime(doc->GetTime(), doc->GetFps());
	// The first generator to call fills an empty stored link; a link that is already set is
	// changed only through the GENERATOR parameter.
	if (generator != nullptr && _generator != nullptr && _generator->GetLink(doc) == nullptr)
		_generator->SetLink(generator);
	if (data->GetLink(GENERATOR, doc) == nullptr)
		static_cast<void>(op->Message(MSG_GENERATOR_MISSING));
	// Only the linked generator's clones are recorded, and only while a build has armed the
	// recorder.
	if (_state == STATE_RECORDING && clones != nullptr && _generator != nullptr && generator != nullptr
		&& _generator->GetLink(doc) == generator)
	{
		// A frame that cannot be recorded fails the build that armed the recorder (it looks after each evaluation).
		const Int32 mode = data->GetInt32(MODE);
		if (mode == 0)
		{
			// One snapshot: every evaluation replaces cached frame 0.
			if (_frames.IsEmpty())
			{
				CloneData* record = CloneData::Alloc();
				if (record == nullptr || !_frames.Append(record))
				{
					_recordingFailed = true;
					_recordingOutOfMemory = true;
					return;
				}
			}
			// Snapshot frames are not passed to Account; BuildCache sets the tallies itself.
			if (!clones->CopyTo(_frames[0], false, -1))
			{
				_recordingFailed = true;
				return;
			}
		}
		else if (mode == 1 && frame >= _firstFrame)
		{
			CloneData* record = CloneData::Alloc();
			// A failed allocation leaves record null and falls through to the out-of-memory branch
			// below.
			if (record != nullptr && !clones->CopyTo(record, false, -1))
			{
				CloneData::Free(record);
				_recordingFailed = true;
				return;
			}
			const CloneData* kept = record;
			if (record == nullptr || !_frames.Append(record))
			{
				_recordingFailed = true;
				_recordingOutOfMemory = true;
				return;
			}
			Account(kept);
		}
	}
	// Reached only when no recording failure returned early.
	EffectorData::PrepareClones(op, generator, doc, hostValue, clones, secondHostValue);
}

Bool Reverix::Write(GeListNode* node, HyperFile* file)
{
	static_cast<void>(node);
	// The count is taken from the frames themselves, so the stored count matches the records
	// written after it.
	_frameCount = static_cast<Int32>(_frames.GetCount());
	static_cast<void>(file->WriteInt32(_state));
	static_cast<void>(file->WriteInt64(_memory));
	static_cast<void>(file->WriteInt32(_frameCount));
	static_cast<void>(file->WriteInt64(_largestCount));
	static_cast<void>(file->WriteBool(_variable));
	if (_generator != nullptr)
		static_cast<void>(_generator->Write(file));
	// The first frame travels with the per-array memory, so that a reloaded cache plays back where it was recorded.
	BaseContainer stored(_arrayMemory);
	// STORED_FIRST_FRAME rides in a copy of the array-memory container, so _arrayMemory itself is
	// left unchanged.
	stored.SetInt32(STORED_FIRST_FRAME, _firstFrame);
	static_cast<void>(file->WriteContainer(&stored));
	for (Int i = 0; i < _frames.GetCount(); ++i)
		static_cast<void>(_frames[i]->Write(file));
	return true;
}

Bool Reverix::Read(GeListNode* node, HyperFile* file, Int32 level)
{
	static_cast<void>(node);
	Int32 count = 0;
	// The order must mirror Write: state, memory, count, largest count, variable, link when level
	// > 1, container when level > 2, then the records.
	static_cast<void>(file->ReadInt32(&_state));
	static_cast<void>(file->ReadInt64(&_memory));
	static_cast<void>(file->ReadInt32(&count));
	static_cast<void>(file->ReadInt64(&_largestCount));
	static_cast<void>(file->ReadBool(&_variable));
	if (level > 1 && _generator != nullptr)
		static_cast<void>(_generator->Read(file));
	// Data below level 3 carries no first frame and plays back from 0.
	_firstFrame = 0;
	if (level > 2)
	{
		static_cast<void>(file->ReadContainer(&_arrayMemory, true));
		_firstFrame = _arrayMemory.GetInt32(STORED_FIRST_FRAME, 0);
	}
	// Any frames already held are dropped before reading.
	_frames.Clear();
	// A damaged count reads nothing. A record that cannot be read is damaged data: the cache is refused whole, as a
	// list cut short would keep the stored frame count, memory and largest clone count of records it does not hold.
	for (Int32 i = 0; i < count; ++i)
	{
		CloneData* record = CloneData::Alloc();
		if (record == nullptr)
		{
			// Records read so far are kept and counted, with the out-of-memory error set.
			_frameCount = static_cast<Int32>(_frames.GetCount());
			static_cast<void>(ostrid::SetCurrentErrorOfType(ALLOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
			return false;
		}
		if (!record->Read(file))
		{
			CloneData::Free(record);
			ClearCache();
			static_cast<void>(ostrid::SetCurrentErrorOfType(DAMAGED_RECORD, ostrid::ERROR_TYPE::ILLEGAL_ARGUMENT));
			return false;
		}
		if (!_frames.Append(record))
		{
			_frameCount = static_cast<Int32>(_frames.GetCount());
			return false;
		}
	}
	_frameCount = static_cast<Int32>(_frames.GetCount());
	return true;
}

Bool Reverix::CopyTo(NodeData* destination, const GeListNode* source, GeListNode* destinationNode, COPYFLAGS flags,
					 AliasTrans* translator)
{
	static_cast<void>(source);
	static_cast<void>(destinationNode);
	static_cast<void>(flags);
	auto* copy = static_cast<Reverix*>(destination);
	if (copy == this)
		return true;
	// A node copied onto itself returns before any field is touched.
	copy->_state = _state;
	copy->_memory = _memory;
	copy->_frameCount = _frameCount;
	copy->_firstFrame = _firstFrame;
	copy->_largestCount = _largestCount;
	copy->_variable = _variable;
	copy->_stateText = _stateText;
	// The link is always copied with COPYFLAGS_DOCUMENT, whatever flags were given.
	if (_generator != nullptr && copy->_generator != nullptr)
		static_cast<void>(_generator->CopyTo(copy->_generator, COPYFLAGS_DOCUMENT, translator));
	copy->_arrayMemory = _arrayMemory;
	// The frames go by ShareFrom rather than a copy of each record, and its result is the copy's
	// result.
	return copy->_frames.ShareFrom(_frames);
}

/*
 * Implements the host's document entries over scene nodes and records what plug-ins ask of a
 * document for later inspection. Modelling commands, undo steps and finished evaluations are kept
 * in this file's globals, which only Reset clears. Each BaseDocument handle passed in is mapped
 * back to its node and checked by DocumentNode before use. The timeline functions keep a
 * document's time as settings in its own container: the rate as an Int32 and each time as a
 * fraction whose denominator is the rate. RegisterDocumentEntries must run before any plug-in
 * calls these entries.
 */
#include "documents.h"

#include "containers.h"
#include "dispatch.h"
#include "evaluation.h"
#include "objects.h"
#include "selections.h"
#include "subdivision.h"
#include "tables.h"
#include "threads.h"

#include <cstddef>
#include <cstring>
#include <map>

namespace standin
{

namespace documents
{

// Turns the PriorityList pointer that ExecutionList::Get hands out back into the ExecutionList and
// reaches its private entries through the friend declaration.
struct ExecutionListAccess
{
	static std::vector<ExecutionList::Entry>& EntriesOf(PriorityList* list)
	{
		return reinterpret_cast<ExecutionList*>(list)->_entries;
	}
};

namespace
{

using ostrid::Bool;
using ostrid::Int32;

// The document GetActiveDocument answers. It is not owned here: FreeSceneDocument and Reset clear
// it, and SetActiveDocument may set it to any node.
scene::Node* g_active = nullptr;
std::vector<SentCommand> g_commands;
std::vector<UndoStep> g_undo;
// Per document, how many EvaluateScene calls ran without a break; read by Evaluations.
std::map<const scene::Node*, int> g_evaluations;

// The command record as the host reads it by address.
struct CommandRecord
{
	BaseDocument* document;
	BaseObject* object;
	BaseContainer* settings;
	Int32 mode;
	Int32 flags;
	AtomArray* objects;
	AtomArray* result;
};
// With 8-byte pointers the fields fall at 0, 8, 16, then mode at 24 and flags at 28, objects at 32
// and result at 40, 48 bytes in all. The asserts pin this because SendModelingCommand reads the
// sender's ModelingCommandData in place.
static_assert(sizeof(CommandRecord) == 48);
static_assert(offsetof(CommandRecord, mode) == 24 && offsetof(CommandRecord, flags) == 28);
static_assert(offsetof(CommandRecord, objects) == 32);
static_assert(offsetof(CommandRecord, result) == 40);

// Mirrors Hierarchy, whose only member is its thread, so that the HierarchyHelp pointer from
// Hierarchy::Get can be read here; Hierarchy's constructor asserts that the sizes match.
struct HierarchyRecord
{
	BaseThread* thread;
};

BaseDocument* GetActiveDocument()
{
	// Answers the handle only while the active node still maps to a node, so a document that was
	// never set gives null.
	return scene::NodeOf(g_active) != nullptr ? scene::HandleOf<BaseDocument>(g_active) : nullptr;
}

BaseDocument* Alloc()
{
	return scene::HandleOf<BaseDocument>(scene::NewDocument());
}

// Maps a handle to its node, or reports a trap (entry -1, naming the calling function) and answers
// null when the handle is not a live document node. Every document entry below goes through it.
scene::Node* DocumentNode(const BaseDocument* document, const char* function)
{
	scene::Node* node = scene::NodeOf(document);
	if (node == nullptr || scene::TypeOf(node) != scene::NODETYPE_DOCUMENT)
	{
		ReportTrap("BaseDocumentFunctions", -1, std::string(function) + ": not a live document");
		return nullptr;
	}
	return node;
}

BaseObject* GetFirstObject(const BaseDocument* document)
{
	scene::Node* node = DocumentNode(document, "GetFirstObject");
	if (node == nullptr)
		return nullptr;
	// The first child of the document's object head, which is the first top-level object.
	return scene::HandleOf<BaseObject>(scene::FirstChildOf(scene::ObjectHead(node)));
}

// Below the parent, else after the predecessor, else first at top level; an object already in a list leaves it.
void InsertObject(BaseDocument* document, BaseObject* object, BaseObject* parent, BaseObject* predecessor, Bool)
{
	scene::Node* node = DocumentNode(document, "InsertObject");
	if (node == nullptr || object == nullptr)
		return;
	scene::Node* inserted = scene::NodeOf(object);
	if (inserted == nullptr)
		return;
	// A parent or a predecessor is passed on as given, and PlaceNode chooses between them. With
	// neither, the object goes under the object head with no predecessor.
	if (parent != nullptr || predecessor != nullptr)
		scene::PlaceNode(inserted, scene::NodeOf(parent), scene::NodeOf(predecessor));
	else
		scene::PlaceNode(inserted, scene::ObjectHead(node), nullptr);
}

// The stand-in keeps no selection: every document has no active object.
BaseObject* GetActiveObject(const BaseDocument* document)
{
	DocumentNode(document, "GetActiveObject");
	return nullptr;
}

void GetActiveObjects(const BaseDocument* document, AtomArray*, Int32)
{
	DocumentNode(document, "GetActiveObjects");
}

// On only for an Int32 entry with a nonzero payload; a missing entry, a null container or an entry
// of any other type reads as off.
bool Setting(const BaseContainer* settings, Int32 id)
{
	if (settings == nullptr)
		return false;
	const containers::ValueRecord* value = containers::FindValue(containers::RecordOf(settings), id);
	return value != nullptr && value->type == containers::VALUE_INT32 && value->payload != 0;
}

// Only Int32 and Float entries are kept, in the container's entry order. A Float's payload holds
// the double's bits, so they are copied out with memcpy rather than converted.
std::vector<std::pair<Int32, double>> NumericSettings(const BaseContainer* settings)
{
	std::vector<std::pair<Int32, double>> numbers;
	if (settings == nullptr)
		return numbers;
	for (const auto& [id, value] : containers::EntriesOf(containers::RecordOf(settings)))
		if (value->type == containers::VALUE_INT32)
			numbers.emplace_back(id, static_cast<Int32>(value->payload));
		else if (value->type == containers::VALUE_FLOAT)
		{
			double number;
			std::memcpy(&number, &value->payload, sizeof(number));
			numbers.emplace_back(id, number);
		}
	return numbers;
}

// Empty for a null node, a node that is not an object, or an object without a polygon selection.
std::vector<Int32> SelectedPolygons(const scene::Node* object)
{
	const BaseSelect* selection = object != nullptr && scene::KindOf(object) == scene::NodeKind::Object
									  ? objects::FindSelection(object, objects::SelectionKind::Polygon)
									  : nullptr;
	return selection != nullptr ? selections::Indices(selection) : std::vector<Int32>{};
}

Int32 Rounds(const BaseContainer* settings)
{
	const containers::ValueRecord* value =
		settings != nullptr ? containers::FindValue(containers::RecordOf(settings), subdivision::MDATA_SUBDIVIDE_SUB)
							: nullptr;
	// The round count for subdivision, 1 when the setting is absent or is not an Int32.
	return value != nullptr && value->type == containers::VALUE_INT32 ? static_cast<Int32>(value->payload) : 1;
}

// What the host does for a command, and its answer.
Bool Perform(Int32 command, CommandRecord* record, scene::Node* document, scene::Node* object, bool phase)
{
	// No command is performed without a live document in the record.
	if (document == nullptr || scene::TypeOf(document) != scene::NODETYPE_DOCUMENT)
		return false;
	switch (command)
	{
		case subdivision::MCOMMAND_SUBDIVIDE:
			// Subdivides only with an object and mode 2. The answer is SubdividePolygonSelection's
			// own.
			return object != nullptr && record->mode == MODELINGCOMMANDMODE_POLYGONSELECTION
				   && subdivision::SubdividePolygonSelection(object, Rounds(record->settings));
		case MCOMMAND_245:
		{
			if (object == nullptr || scene::KindOf(object) != scene::NodeKind::Object)
				return false;
			// With the phase setting on, the command only prepares and leaves record->result
			// untouched.
			if (phase)
				return true;
			AtomArray* result = scene::NewAtomArray();
			scene::Node* copy = result != nullptr ? scene::CloneNode(object) : nullptr;
			// Either a failed array or a failed clone answers false; the array, if one was made,
			// is freed so the sender gets nothing back.
			if (copy == nullptr)
			{
				scene::FreeAtomArray(result);
				return false;
			}
			scene::AppendAtom(result, scene::HandleOf<HLDAtom>(copy));
			// The array with the one copy goes to the sender, who keeps it.
			record->result = result;
			return true;
		}
		case MCOMMAND_200000060:
		case MCOMMAND_200000061:
			// Both answer true exactly when the record carries an objects array.
			return record->objects != nullptr;
		default:
			return false;
	}
}

// Each command is recorded as it arrives, and its answer once it ran.
Bool SendModelingCommand(Int32 command, ModelingCommandData* data)
{
	if (data == nullptr)
		return false;
	auto* record = reinterpret_cast<CommandRecord*>(data);
	scene::Node* document = scene::NodeOf(record->document);
	scene::Node* object = scene::NodeOf(record->object);
	const bool phase = Setting(record->settings, MDATA_PHASE_2162);
	// An index rather than a reference is kept, so the answer is written to this entry even if the
	// vector grows before Perform returns.
	const size_t index = g_commands.size();
	// The entry is recorded before the command runs, so the polygons and name are those at
	// arrival. The answer is filled in afterwards.
	g_commands.push_back({command, document, object, scene::AtomsOf(record->objects), phase, record->mode,
						  record->flags, NumericSettings(record->settings), SelectedPolygons(object),
						  object != nullptr ? scene::NameOf(object) : std::string(), false});
	const bool answer = Perform(command, record, document, object, phase);
	g_commands[index].answer = answer;
	return answer;
}

// The evaluation's pass over the document (only its execution pass when the document is already being evaluated, or
// belongs to no scene), then polls the thread's break test once per top-level object; a break leaves the evaluation
// unfinished. Asked for from inside the pass over the document, it answers for the pass already running.
Bool EvaluateScene(BaseDocument* document, BaseThread* thread, Bool, Bool, Bool, Int32)
{
	scene::Node* node = DocumentNode(document, "EvaluateScene");
	if (node == nullptr)
		return false;
	// The break test is polled only after EvaluateDocument has returned; a break answers false
	// before the count rises, so Evaluations counts only evaluations that finished.
	evaluation::EvaluateDocument(node, thread);
	for (scene::Node* object = scene::FirstChildOf(scene::ObjectHead(node)); object != nullptr;
		 object = scene::NextOf(object))
		if (thread != nullptr && jobs::TestBreakOf(thread))
			return false;
	++g_evaluations[node];
	return true;
}

// Records the step and changes nothing. It answers false, recording nothing, when the document is
// not live or the node maps to no node.
Bool AddUndo(BaseDocument* document, Int32 type, GeListNode* node, void*)
{
	scene::Node* owner = DocumentNode(document, "AddUndo");
	scene::Node* changed = scene::NodeOf(node);
	if (owner == nullptr || changed == nullptr)
		return false;
	g_undo.push_back({type, owner, changed});
	return true;
}

BaseThread* HierarchyHelpGetThread(const HierarchyHelp* help)
{
	// Reads the thread that the Hierarchy behind this help holds.
	return help != nullptr ? reinterpret_cast<const HierarchyRecord*>(help)->thread : nullptr;
}

void PriorityListAdd(PriorityList* list, BaseObject* object, Int32 priority, Int32 flags)
{
	// A null list or an object that maps to no node is reported as a trap and not added.
	if (list == nullptr || scene::NodeOf(object) == nullptr)
	{
		ReportTrap("BaseDocumentFunctions", hld::BaseDocumentFunctions::ENTRY_PriorityListAdd,
				   "PriorityList::Add: no list or no live object");
		return;
	}
	ExecutionListAccess::EntriesOf(list).push_back({object, priority, flags});
}

} // namespace

void SetActiveDocument(scene::Node* document)
{
	g_active = document;
}

// The new document becomes active only once its timeline is set. If StartTimeline fails, the
// document is freed, so a failure leaves nothing behind.
scene::Node* NewSceneDocument(std::string* error)
{
	scene::Node* document = scene::NewDocument();
	if (document == nullptr)
	{
		*error = "out of memory";
		return nullptr;
	}
	if (!StartTimeline(document))
	{
		scene::FreeNode(document);
		*error = "out of memory";
		return nullptr;
	}
	g_active = document;
	return document;
}

namespace
{

// The value record is freed after SetValue on both outcomes, so callers must not use it
// afterwards.
bool SetSetting(scene::Node* document, Int32 id, containers::ValueRecord value)
{
	const bool stored = containers::SetValue(scene::DataOf(document), id, &value);
	containers::FreeValue(&value);
	return stored;
}

bool SetTimeSetting(scene::Node* document, Int32 id, double numerator, double denominator)
{
	containers::ValueRecord value{};
	// If MakeTimeValue fails, nothing is stored and the answer is false.
	return containers::MakeTimeValue(&value, numerator, denominator) && SetSetting(document, id, value);
}

// The frames per second the document keeps; 0 when it keeps none.
Int32 FpsOf(const scene::Node* document)
{
	const containers::ValueRecord* rate =
		containers::FindValue(scene::DataOf(const_cast<scene::Node*>(document)), DOCUMENT_FPS);
	Int32 fps = 0;
	// Any value other than an Int32 reads as 0, and SetFrame refuses a 0 rate.
	if (rate != nullptr && rate->type == containers::VALUE_INT32)
		std::memcpy(&fps, &rate->payload, sizeof(fps));
	return fps;
}

// The document's current time; 0 / 1 when it keeps none.
containers::TimeRecord TimeRecordOf(const scene::Node* document)
{
	const containers::ValueRecord* value =
		containers::FindValue(scene::DataOf(const_cast<scene::Node*>(document)), DOCUMENT_TIME);
	if (value == nullptr || value->type != containers::VALUE_TIME)
		return {0.0, 1.0};
	// A time entry's payload holds the address of its TimeRecord, which is copied out here.
	return *reinterpret_cast<const containers::TimeRecord*>(value->payload);
}

} // namespace

bool StartTimeline(scene::Node* document)
{
	// At 30 frames per second this stores time 0/30, first time 0/30 and last time 90/30, which is
	// 3 seconds.
	return SetTimeline(document, SCENE_FPS, 0, SCENE_LAST_FRAME, 0);
}

bool SetTimeline(scene::Node* document, Int32 fps, Int32 minFrame, Int32 maxFrame, Int32 frame)
{
	// The rate goes in first. The chain stops at the first failure and keeps whatever was already
	// stored. Each time is frame/fps; frame 15 at 30 gives 15/30 = 0.5 s.
	containers::ValueRecord rate{containers::VALUE_INT32, 0, 0};
	std::memcpy(&rate.payload, &fps, sizeof(fps));
	return SetSetting(document, DOCUMENT_FPS, rate) && SetTimeSetting(document, DOCUMENT_TIME, frame, fps)
		   && SetTimeSetting(document, DOCUMENT_MINTIME, minFrame, fps)
		   && SetTimeSetting(document, DOCUMENT_MAXTIME, maxFrame, fps);
}

bool SetTime(scene::Node* document, double numerator, double denominator)
{
	return SetTimeSetting(document, DOCUMENT_TIME, numerator, denominator);
}

bool SetFrame(scene::Node* document, Int32 frame)
{
	const Int32 fps = FpsOf(document);
	// Frame 45 at 30 frames per second stores 45/30, which TimeOf reads as 1.5 s.
	return fps > 0 && SetTimeSetting(document, DOCUMENT_TIME, frame, fps);
}

double TimeOf(const scene::Node* document)
{
	const containers::TimeRecord time = TimeRecordOf(document);
	// A zero denominator reads as 0 seconds instead of dividing by zero.
	return time.denominator != 0 ? time.numerator / time.denominator : 0;
}

void FreeSceneDocument(scene::Node* document)
{
	// The active pointer is cleared before the node is freed, so GetActiveDocument does not hand
	// out a freed node.
	if (g_active == document)
		g_active = nullptr;
	scene::FreeNode(document);
}

const std::vector<SentCommand>& SentCommands()
{
	return g_commands;
}

const std::vector<UndoStep>& UndoSteps()
{
	return g_undo;
}

int Evaluations(const scene::Node* document)
{
	// A lookup, not operator[], so asking about an unknown document adds no entry and answers 0.
	const auto found = g_evaluations.find(document);
	return found != g_evaluations.end() ? found->second : 0;
}

// Clears the records only; no document is freed.
void Reset()
{
	g_active = nullptr;
	g_commands.clear();
	g_undo.clear();
	g_evaluations.clear();
}

Hierarchy::Hierarchy(long long breakAfterPolls) : _thread(jobs::NewIdleThread())
{
	static_assert(sizeof(Hierarchy) == sizeof(HierarchyRecord));
	// A positive count arms the break after that many polls. The call takes no thread, and 0
	// leaves the break test to the thread's end.
	if (breakAfterPolls > 0)
		jobs::BreakAfterPolls(breakAfterPolls);
}

Hierarchy::~Hierarchy()
{
	jobs::FreeIdleThread(_thread);
}

namespace
{

// The document's time and frame rate as the 15000 host answers them directly: the settings the scene keeps, or zero.
BaseTime* GetTime15000(const BaseDocument* document, BaseTime* time)
{
	const scene::Node* node = scene::NodeOf(document);
	// A handle that maps to no node answers 0/1 seconds.
	const containers::TimeRecord record = node != nullptr ? TimeRecordOf(node) : containers::TimeRecord{0.0, 1.0};
	static_assert(sizeof(BaseTime) == sizeof(containers::TimeRecord));
	// The assert checks that BaseTime and TimeRecord have the same size, since the record is
	// copied into the caller's BaseTime byte for byte.
	std::memcpy(static_cast<void*>(time), &record, sizeof(record));
	return time;
}

Int32 GetFps15000(const BaseDocument* document)
{
	const scene::Node* node = scene::NodeOf(document);
	// A handle that maps to no node answers a rate of 0.
	return node != nullptr ? FpsOf(node) : 0;
}

} // namespace

} // namespace documents

// Binds each host entry to its function here. GetTime and GetFps are bound only for generation
// 15000, where the host answers them directly.
void RegisterDocumentEntries()
{
	using namespace documents;
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetActiveDocument, GetActiveDocument);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, Alloc, Alloc);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetFirstObject, GetFirstObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, InsertObject, InsertObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetActiveObject, GetActiveObject);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, GetActiveObjects, GetActiveObjects);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, SendModelingCommand, SendModelingCommand);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, EvaluateScene, EvaluateScene);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, AddUndo, AddUndo);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, HierarchyHelpGetThread, HierarchyHelpGetThread);
	STANDIN_IMPLEMENT_ENTRY(BaseDocumentFunctions, PriorityListAdd, PriorityListAdd);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, BaseDocumentFunctions, GetTime, GetTime15000);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(15000, BaseDocumentFunctions, GetFps, GetFps15000);
}

} // namespace standin

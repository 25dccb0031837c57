// Documents as the host keeps them: new documents, their top-level objects, the one the host calls active, the
// modelling commands plug-ins send, undo steps, scene evaluation, and the two helpers a generator's evaluation is
// handed (its hierarchy help with a thread to poll, the priority list of the execution pass).
#pragma once

#include "hld_ids.h"
#include "scene.h"

#include <string>
#include <utility>
#include <vector>

namespace standin::documents
{

using ostrid::Int32;

// The document GetActiveDocument answers; null for none. The caller keeps ownership.
void SetActiveDocument(scene::Node* document);

// A new document made the active one, for a scene to be built in. Null, with the out-of-memory message, when the host
// cannot allocate it: a scene built outside a document would lie in none, and nothing would free it.
scene::Node* NewSceneDocument(std::string* error);
// Frees the document, which is then no longer the active one.
void FreeSceneDocument(scene::Node* document);

// A scene's documents keep their time as settings of their own container, as plug-ins read it: the current time, the
// frames per second and the first and last time. They start at frame 0 of frames 0 to 90 at 30 frames per second.
inline constexpr Int32 DOCUMENT_TIME = 1000;
inline constexpr Int32 DOCUMENT_FPS = 1001;
inline constexpr Int32 DOCUMENT_MINTIME = 1002;
inline constexpr Int32 DOCUMENT_MAXTIME = 1003;
inline constexpr Int32 SCENE_FPS = 30;
inline constexpr Int32 SCENE_LAST_FRAME = 90;
// Sets a scene document's time settings to their start; false when memory is short.
bool StartTimeline(scene::Node* document);
// Sets the frames per second, the first and last frame and the current frame together; false when memory is short.
// The caller checks that the rate is above 0.
bool SetTimeline(scene::Node* document, Int32 fps, Int32 minFrame, Int32 maxFrame, Int32 frame);
// Moves the document to `frame` at its frames per second; false when memory is short or it keeps no rate.
bool SetFrame(scene::Node* document, Int32 frame);
// Moves the document to the exact time numerator / denominator seconds (denominator above 0); false when memory is
// short.
bool SetTime(scene::Node* document, double numerator, double denominator);
// The document's current time in seconds; 0 when it keeps none.
double TimeOf(const scene::Node* document);

// Command 245 with its phase switch (2162) on prepares and hands nothing back; with it off it hands back a copy of
// the object, lying in no document, which the sender keeps. Commands 200000060 and 200000061 act on the objects of
// the record's array and hand nothing back. Command 242 in mode 2 (the polygon selection) subdivides the selected
// polygons of the record's polygon object (subdivision.h) as many rounds as its setting 2101 says (1 when absent).
// Every other command answers false.

inline constexpr Int32 MODELINGCOMMANDMODE_POLYGONSELECTION = 2;

struct SentCommand
{
	Int32 command;
	scene::Node* document;
	scene::Node* object;
	std::vector<HLDAtom*> objects; // the record's array
	bool phase;                    // setting 2162 of the record's container
	Int32 mode;					   // the record's mode and flags
	Int32 flags;
	// The Int32 (Bool) and Float entries of the record's container, in the order they were set.
	std::vector<std::pair<Int32, double>> settings;
	// The object's selected polygons and its name when the command arrived.
	std::vector<Int32> polygons;
	std::string objectName;
	// What SendModelingCommand answered the sender.
	bool answer = false;
};
// What SendModelingCommand received, in order, each with its answer.
const std::vector<SentCommand>& SentCommands();

struct UndoStep
{
	Int32 type;
	scene::Node* document;
	scene::Node* node;
};
const std::vector<UndoStep>& UndoSteps();

// Evaluations of `document` that ran to the end.
int Evaluations(const scene::Node* document);

// Forgets the active document, the commands, undo steps and evaluations.
void Reset();

// The list the host hands AddToExecution; Add appends to it.
class ExecutionList
{
public:
	struct Entry
	{
		BaseObject* object;
		Int32 priority;
		Int32 flags;
	};

	PriorityList* Get() { return reinterpret_cast<PriorityList*>(this); }
	const std::vector<Entry>& Entries() const { return _entries; }

private:
	friend struct ExecutionListAccess;
	std::vector<Entry> _entries;
};

// What a generator's evaluation is handed: a host thread whose break test answers true from the n-th poll on
// (0: only when the thread is ended).
class Hierarchy
{
public:
	explicit Hierarchy(long long breakAfterPolls = 0);
	~Hierarchy();
	Hierarchy(const Hierarchy&) = delete;
	Hierarchy& operator=(const Hierarchy&) = delete;

	HierarchyHelp* Get() { return reinterpret_cast<HierarchyHelp*>(this); }
	BaseThread* Thread() const { return _thread; }

private:
	BaseThread* _thread;
};

} // namespace standin::documents

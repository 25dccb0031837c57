// The host's evaluation pass over its documents.
//
// Before an object plug-in's first pass the host builds its description (GetDDescription), as it does when it shows
// the object to the user. Every pass takes the documents in the order they were given; each starts with the execution
// pass (the objects that asked to be executed run their Execute by priority), then asks every plug-in object, in
// document order, to check whether it is dirty (CheckDirty), then walks each one's objects depth first, children before
// their parent, as the host does: a generator (an object plug-in whose record offers GetVirtualObjects) is asked for
// its objects with a fresh hierarchy help, and what it answers becomes its cache unless it handed back the cache it
// already had; a clone generator lays its clones out and hands them to its effectors (clonegenerators.h). Then the
// deformers lying directly below an object (object plug-ins whose record offers ModifyObject) modify, in child order,
// one copy of that object's points (its cache's, for a generator) made fresh for the pass, so a deformer never works
// on its own earlier output. When the pass is over every object's change counters are snapshotted.
//
// The evaluator owns the node data of the plug-in objects it made, the deformed copies of the last pass and the clone
// generators' clone data.
#pragma once

#include "clonegenerators.h"
#include "nodedata.h"
#include "scene.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace standin::evaluation
{

using ostrid::Int32;

enum class Role
{
	Generator,
	Deformed,
	// The host's clone generator: its clone data and the effectors that worked on it.
	Clones,
};

// A deformer's ModifyObject in a pass and its answer.
struct Modification
{
	const scene::Node* deformer;
	bool result;
};

struct Outcome
{
	scene::Node* object;
	Role role;
	// Generators: GetVirtualObjects answered a new object rather than the cache it had.
	bool rebuilt = false;
	// The generator's cache or the deformed copy; null when the generator answered nothing or there was nothing to
	// deform. Valid until the next pass or until the object is deleted.
	const scene::Node* geometry = nullptr;
	// Clone generators: what the pass made; valid until the next pass or until the object is deleted.
	const clones::State* clones = nullptr;
	// Deformed objects: what each deformer below the object answered, in the order they ran; none when there was
	// nothing to deform.
	std::vector<Modification> modifications = {};
};

// Why a pass failed: the first clone generator of `outcomes` that could not make its clones, by name, with the
// reason ("clone generator \"row\" made no clones: out of memory for 1000000 clones"); empty when none failed. A
// caller that reports a pass says this rather than lists a generator without clones as if it had made none.
std::string Failure(const std::vector<Outcome>& outcomes);

// An object's Execute in the execution pass: the priority and flags it was listed with, and its answer.
struct Execution
{
	const scene::Node* object;
	Int32 priority;
	Int32 flags;
	Int32 result;
};

// The execution pass over a document, which the host runs before its generators: every plug-in object whose record
// offers AddToExecution is asked, in document order (an object before its children), to add itself to a priority
// list; then each listed object's Execute runs, in ascending priority and ties in list order, with the document and
// `thread`. A listed object that no longer lives, or has no node data or Execute entry, is passed over. A pass asked
// for while one runs over the same document on the same thread (an Execute evaluating its document) runs nothing.
std::vector<Execution> RunExecutionPass(scene::Node* document, BaseThread* thread);

// A message that reached a plug-in object's Message, with its answer.
struct SentMessage
{
	const scene::Node* object;
	Int32 type;
	bool answer;
};

// The message the host sends an object before the user edits it, so that it can record an undo step; its data is a
// record whose first field is the object's document.
inline constexpr Int32 MESSAGE_BEFORE_EDIT = 16;
struct BeforeEditRecord
{
	BaseDocument* document;
};
// The message of a command the user gives an object (a button of its description); its data starts with the
// command's description id.
inline constexpr Int32 MESSAGE_COMMAND = 18;
// The message the host sends an object after the user changed one of its parameters; its data, like a command's,
// starts with the parameter's description id.
inline constexpr Int32 MESSAGE_PARAMETER_CHANGED = 19;

class Evaluator
{
public:
	explicit Evaluator(scene::Node* document);
	// Frees the deformed copies and the node data it made; the documents stay the caller's.
	~Evaluator();
	Evaluator(const Evaluator&) = delete;
	Evaluator& operator=(const Evaluator&) = delete;

	// An object of a registered object plug-in type with its node data made and initialised, lying in no document
	// yet; null with the reason when there is no such registration or the plug-in refuses.
	scene::Node* NewPluginObject(Int32 type, std::string* error);
	// A copy of a plug-in object without children, lying in no document: new node data made and initialised, the
	// object's name, container and points copied, then the plug-in's CopyTo from the source's node data to the
	// copy's. Null with the reason for any other object or when a part fails.
	scene::Node* CopyPluginObject(const scene::Node* source, std::string* error);
	// The node data of a plug-in object it made; null for any other object.
	const nodes::Instance* InstanceOf(const scene::Node* object) const;
	// The messages that reached the node data of its plug-in objects, in order, since they were last taken.
	std::vector<SentMessage> TakeMessages();
	// Message 16 to an object, as before each edit by the user.
	void AnnounceEdit(scene::Node* object);
	// A plug-in object drawing itself in one pass into `view`, as the host asks in a redraw: its Draw with a draw
	// help that holds the object's global matrix and document. The DRAWRESULT it answered; false with the reason for
	// an object of no plug-in, or of one that does not draw.
	bool Draw(scene::Node* object, Int32 pass, BaseDraw* view, Int32* result, std::string* error);

	// Frees the object with everything below it, their node data first.
	void Delete(scene::Node* object);

	// A further document that every pass evaluates after those before it.
	void AddDocument(scene::Node* document);
	const std::vector<scene::Node*>& Documents() const { return _documents; }

	// One pass: the execution pass of each document, then its generators and deformers; the outcomes in the order
	// the pass reached them.
	std::vector<Outcome> Evaluate();
	// What the execution passes of the last pass ran, documents in order.
	const std::vector<Execution>& Executions() const { return _executions; }

	// One pass over some of its documents, the execution passes with `thread` (null: a thread of the host's own).
	std::vector<Outcome> Pass(const std::vector<scene::Node*>& documents, BaseThread* thread);
	// A pass is running.
	bool Passing() const { return _passing; }

private:
	struct ObjectPlugin;

	const ObjectPlugin* PluginOf(const scene::Node* object) const;
	void Walk(scene::Node* object, std::vector<Outcome>* outcomes);
	void Generate(scene::Node* object, const ObjectPlugin& plugin, std::vector<Outcome>* outcomes);
	void Deform(scene::Node* object, std::vector<Outcome>* outcomes);
	void Clone(scene::Node* object, std::vector<Outcome>* outcomes);
	void ForgetBelow(scene::Node* object);
	void Describe(scene::Node* object);
	void CheckDirty(scene::Node* object);

	std::vector<scene::Node*> _documents;
	std::map<const scene::Node*, std::unique_ptr<ObjectPlugin>> _plugins;
	std::map<const scene::Node*, scene::Node*> _deformed;
	std::map<const scene::Node*, std::unique_ptr<clones::State>> _clones;
	std::vector<SentMessage> _messages;
	std::vector<Execution> _executions;
	// The plug-in objects whose description was built.
	std::set<const scene::Node*> _described;
	bool _passing = false;
};

// The pass a plug-in asks for over a document (the host's EvaluateScene): the evaluator holding the document runs
// its whole pass over that document alone, execution pass, generators, clone generators and deformers, with
// `thread` for the execution pass; true then. Asked for while that evaluator's pass runs (from a plug-in's Execute or
// Message during the pass, say), or for a document no evaluator holds, only the execution pass is asked for (which
// does not run twice over one document) and the answer is false: no new pass ran, and none nests in the running one.
bool EvaluateDocument(scene::Node* document, BaseThread* thread);

// A copy of a point, polygon or spline object's geometry (container, matrix, points, polygons, tangents, UVW), lying
// in no document and without children; null when memory is short.
scene::Node* CopyGeometry(const scene::Node* object);

} // namespace standin::evaluation

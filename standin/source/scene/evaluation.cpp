/*
 * Runs plug-in objects through evaluation passes over the documents an Evaluator holds. A pass
 * builds each plug-in object's description, runs the execution pass (Execute in priority order)
 * and CheckDirty, then walks each hierarchy bottom-up: generators rebuild their caches, clone
 * generators run, and deformer children modify a fresh copy of their parent's geometry. An
 * Evaluator owns the object record and node-data instance of each plug-in object it made, and
 * routes the node's parameters and messages to that instance. It keys deformed copies, clone
 * states and sent messages by node, and ForgetBelow drops them before the node is freed. The live
 * evaluators are listed globally, so that EvaluateDocument can find the one holding a document a
 * plug-in asks to evaluate.
 */
#include "evaluation.h"

#include "clonegenerators.h"
#include "descriptions.h"
#include "documents.h"
#include "drawing.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_general.h"
#include "hld_objectplugin.h"
#include "objects.h"
#include "registry.h"
#include "trace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>

namespace standin::evaluation
{

using scene::Node;

// The object part of a registration record, driven beside the node part's instance. The node part alone is what
// nodes::Instance reads; the entries after it are read here from the same bytes.
struct Evaluator::ObjectPlugin
{
	// A copy of the object record read out of the registration; its entry pointers are what Draw,
	// CheckDirty, Generate and Deform call.
	OBJECTPLUGIN record{};
	// Owns the node data that every entry is called with; NewPluginObject also stores that node
	// data on the node.
	std::unique_ptr<nodes::Instance> instance;

	// Roles are judged only by which entries the record fills. A record with both
	// GetVirtualObjects and ModifyObject generates its own cache in Walk and also deforms its
	// parent.
	bool IsGenerator() const { return record.GetVirtualObjects != nullptr; }
	bool IsDeformer() const { return record.ModifyObject != nullptr; }
};

namespace
{

// The variable tags that make up an object's geometry.
constexpr std::array<Int32, 4> GEOMETRY_TAGS = {Tpoint, Tpolygon, Ttangent, Tuvw};

// The count is required by TagElements but unused; a null object, or one without a point tag that
// has elements, has no points.
bool HasPoints(const Node* object)
{
	Int32 count = 0;
	return object != nullptr && objects::TagElements(object, Tpoint, &count) != nullptr;
}

// The object record of a plug-in object's registration; false for an object of no object plug-in.
bool ObjectRecordOf(const Node* object, OBJECTPLUGIN* record)
{
	// Looks the registration up by the object's type, so any node of a registered plug-in type
	// qualifies, including one this evaluator did not make.
	const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, scene::TypeOf(object));
	return registration != nullptr
		   && nodes::ObjectRecordOf(registration->record, registry::RecordGeneration(*registration), record);
}

// Depth-first over the siblings from `object` and all their children, so every plug-in object in
// the tree can add itself to the list.
void AskToExecute(Node* object, documents::ExecutionList* list)
{
	for (; object != nullptr; object = scene::NextOf(object))
	{
		OBJECTPLUGIN record{};
		NodeData* data = scene::NodeDataOf(object);
		if (data != nullptr && ObjectRecordOf(object, &record) && record.AddToExecution != nullptr)
		{
			trace::Log("host -> plug-in AddToExecution");
			record.AddToExecution(data, scene::HandleOf<BaseObject>(object), list->Get());
		}
		AskToExecute(scene::FirstChildOf(object), list);
	}
}

} // namespace

std::vector<Execution> RunExecutionPass(Node* document, BaseThread* thread)
{
	// An Execute that evaluates its own document gets no nested pass: it would run itself again without end.
	thread_local std::set<const Node*> running;
	// The guard is per thread and per document, so passes over different documents may still nest.
	if (!running.insert(document).second)
		return {};
	struct Leave
	{
		const Node* document;
		// Removes the mark on every way out of the function, so a later pass over the same
		// document runs again.
		~Leave() { running.erase(document); }
	} leave{document};

	documents::ExecutionList list;
	AskToExecute(scene::FirstChildOf(scene::ObjectHead(document)), &list);
	std::vector<documents::ExecutionList::Entry> entries = list.Entries();
	// Ascending priority; a stable sort keeps entries of equal priority in the order
	// AddToExecution added them, which is tree order.
	std::stable_sort(entries.begin(), entries.end(),
					 [](const auto& a, const auto& b) { return a.priority < b.priority; });
	std::vector<Execution> ran;
	for (const documents::ExecutionList::Entry& entry : entries)
	{
		// An earlier Execute may have deleted it.
		Node* object = scene::NodeOf(entry.object);
		// The handle is resolved again so that a node freed by an earlier Execute yields null and
		// is skipped.
		NodeData* data = object != nullptr ? scene::NodeDataOf(object) : nullptr;
		OBJECTPLUGIN record{};
		if (data == nullptr || !ObjectRecordOf(object, &record) || record.Execute == nullptr)
			continue;
		trace::Log("host -> plug-in Execute");
		const EXECUTIONRESULT result = record.Execute(data, entry.object, scene::HandleOf<BaseDocument>(document),
													  thread, entry.priority, static_cast<EXECUTIONFLAGS>(entry.flags));
		ran.push_back({object, entry.priority, entry.flags, static_cast<Int32>(result)});
	}
	return ran;
}

Node* CopyGeometry(const Node* object)
{
	// The copy keeps the source's type and its point-object kind, so a deformer sees the same kind
	// of object it would see on the source.
	Node* copy = objects::NewObject(scene::TypeOf(object), scene::IsInstanceOf(object, INSTANCETYPE_POINTOBJECT));
	if (copy == nullptr)
		return nullptr;
	bool ok = containers::CopyContainer(scene::DataOf(const_cast<Node*>(object)), scene::DataOf(copy));
	for (Int32 type : GEOMETRY_TAGS)
	{
		Int32 count = 0;
		const void* elements = objects::TagElements(object, type, &count);
		// After the first failure every later tag is skipped, and the copy is freed below.
		if (!ok || elements == nullptr)
			continue;
		ok = objects::MakeTagElements(copy, type, count);
		Int32 copied = 0;
		if (ok && count > 0)
		{
			void* target = objects::TagElements(copy, type, &copied);
			const Int32 size = type == Tpoint ? sizeof(Vector64)
							   : type == Tpolygon ? sizeof(CPolygon)
							   : type == Ttangent ? sizeof(Tangent)
												  : sizeof(UVWStruct);
			// For example, 8 points copy 8 * sizeof(Vector64) bytes; a tag with count 0 is made
			// but nothing is copied into it.
			std::memcpy(target, elements, static_cast<size_t>(count) * static_cast<size_t>(size));
		}
	}
	if (!ok)
	{
		scene::FreeNode(copy);
		return nullptr;
	}
	// Only the local matrix is copied here; Deform then places the copy explicitly.
	objects::SetLocalMatrix(copy, objects::LocalMatrix(object));
	return copy;
}

namespace
{

// The evaluators alive, for the passes plug-ins ask for over one of their documents.
std::vector<Evaluator*> g_evaluators;

} // namespace

Evaluator::Evaluator(Node* document) : _documents{document}
{
	// Lets EvaluateDocument find this evaluator from any document it holds.
	g_evaluators.push_back(this);
}

Evaluator::~Evaluator()
{
	std::erase(g_evaluators, this);
	// Deformed copies are nodes the evaluator made itself, so it frees them; the objects they were
	// copied from are left alone.
	for (auto& [object, copy] : _deformed)
		scene::FreeNode(copy);
	_deformed.clear();
	_clones.clear();
	// The routes would outlive the evaluator; Free runs with the object's own answers.
	for (auto& [object, plugin] : _plugins)
		scene::SetRoute(const_cast<Node*>(object), {});
	_plugins.clear();
}

Node* Evaluator::NewPluginObject(Int32 type, std::string* error)
{
	const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, type);
	if (registration == nullptr)
	{
		*error = "no object plug-in is registered with id " + std::to_string(type);
		return nullptr;
	}
	const hld::generations::Generation& generation = registry::RecordGeneration(*registration);
	auto plugin = std::make_unique<ObjectPlugin>();
	if (!nodes::ObjectRecordOf(registration->record, generation, &plugin->record))
	{
		*error = "the record of object plug-in " + std::to_string(type) + " is shorter than an object record";
		return nullptr;
	}
	Int32 info = 0;
	// The first Int32 of the registration record holds the object info flags, which decide whether
	// the new object is a point object.
	std::memcpy(&info, registration->record.data(), sizeof(info));
	Node* object = objects::NewObject(type, (info & OBJECTINFO_POINTOBJECT) != 0);
	if (object == nullptr)
	{
		*error = "out of memory";
		return nullptr;
	}
	plugin->instance =
		nodes::Instance::Create(registration->record, generation, scene::HandleOf<GeListNode>(object), error);
	if (plugin->instance == nullptr)
	{
		// Create has set `error` already; the object is freed because no instance will back it.
		scene::FreeNode(object);
		return nullptr;
	}
	scene::SetNodeData(object, plugin->instance->Data());
	_plugins.emplace(object, std::move(plugin));
	// Parameters and messages go to the node data first. A copy of the object takes the route along but has no node
	// data of its own here, so the route looks the instance up each time and leaves a copy's parameters to its
	// container.
	scene::ParameterRoute route;
	// Each route looks the instance up through PluginOf at call time rather than capturing it, so
	// after ForgetBelow or Delete the route answers true and leaves the call to the node.
	route.get = [this](Node* node, const DescID* id, GeData* value, Int32* flags) {
		const ObjectPlugin* owner = PluginOf(node);
		if (owner == nullptr)
			return true;
		DESCFLAGS_GET given = static_cast<DESCFLAGS_GET>(*flags);
		const bool ok = owner->instance->GetDParameter(scene::HandleOf<GeListNode>(node), *id, *value, given);
		*flags = given;
		return ok;
	};
	route.set = [this](Node* node, const DescID* id, const GeData* value, Int32* flags) {
		const ObjectPlugin* owner = PluginOf(node);
		if (owner == nullptr)
			return true;
		DESCFLAGS_SET given = static_cast<DESCFLAGS_SET>(*flags);
		const bool ok = owner->instance->SetDParameter(scene::HandleOf<GeListNode>(node), *id, *value, given);
		*flags = given;
		return ok;
	};
	route.message = [this](Node* node, Int32 type, void* data) {
		const ObjectPlugin* owner = PluginOf(node);
		if (owner == nullptr)
			return true;
		const bool answer = owner->instance->Message(scene::HandleOf<GeListNode>(node), type, data);
		// Every answered message is recorded here until TakeMessages hands the list out.
		_messages.push_back({node, type, answer});
		return answer;
	};
	scene::SetRoute(object, std::move(route));
	return object;
}

Node* Evaluator::CopyPluginObject(const Node* source, std::string* error)
{
	const ObjectPlugin* plugin = PluginOf(source);
	if (plugin == nullptr)
	{
		*error = "only plug-in objects are copied";
		return nullptr;
	}
	if (scene::FirstChildOf(source) != nullptr)
	{
		*error = "only an object without objects below it is copied";
		return nullptr;
	}
	// The copy gets a fresh instance of its own. CopyTo below then fills that instance's node data
	// from the source's instance.
	Node* copy = NewPluginObject(scene::TypeOf(source), error);
	if (copy == nullptr)
		return nullptr;
	if (!scene::CopyNodeContents(source, copy))
		*error = "out of memory";
	else if (!plugin->instance->CopyTo(PluginOf(copy)->instance->Data(), scene::HandleOf<GeListNode>(const_cast<Node*>(source)),
									   scene::HandleOf<GeListNode>(copy), COPYFLAGS_NONE, nullptr))
		*error = "the plug-in's CopyTo failed";
	else
		return copy;
	// Delete drops the half-made copy's plug-in entry and route before the node is freed.
	Delete(copy);
	return nullptr;
}

std::vector<SentMessage> Evaluator::TakeMessages()
{
	// Hands the recorded messages out and leaves the list empty, so each message is returned once.
	return std::exchange(_messages, {});
}

void Evaluator::AnnounceEdit(Node* object)
{
	BeforeEditRecord record{scene::HandleOf<BaseDocument>(scene::DocumentOf(object))};
	// Goes through the node's route, so a plug-in object's instance receives it and the message is
	// recorded.
	scene::SendMessage(object, MESSAGE_BEFORE_EDIT, &record);
}

void Evaluator::ForgetBelow(Node* object)
{
	// Children first, so that a whole subtree is forgotten before its top node is freed.
	for (Node* child = scene::FirstChildOf(object); child != nullptr; child = scene::NextOf(child))
		ForgetBelow(child);
	if (auto deformed = _deformed.find(object); deformed != _deformed.end())
	{
		scene::FreeNode(deformed->second);
		_deformed.erase(deformed);
	}
	_clones.erase(object);
	_described.erase(object);
	// The instance's Free runs while the node is still alive, with the object's own answers.
	if (_plugins.contains(object))
		scene::SetRoute(object, {});
	_plugins.erase(object);
	// Recorded messages naming the object are dropped so that none keeps a pointer to a freed
	// node.
	std::erase_if(_messages, [object](const SentMessage& message) { return message.object == object; });
}

void Evaluator::Delete(Node* object)
{
	ForgetBelow(object);
	scene::FreeNode(object);
}

void Evaluator::AddDocument(Node* document)
{
	_documents.push_back(document);
}

bool Evaluator::Draw(Node* object, Int32 pass, BaseDraw* view, Int32* result, std::string* error)
{
	const ObjectPlugin* plugin = PluginOf(object);
	if (plugin == nullptr || plugin->record.Draw == nullptr)
	{
		*error = plugin == nullptr ? "only plug-in objects draw themselves" : "its plug-in does not draw";
		return false;
	}
	// The draw help carries the object's global matrix and document for the plug-in's Draw to
	// read.
	drawing::DrawHelp help(drawing::FromMatrix64(objects::GlobalMatrix(object)),
						   scene::HandleOf<BaseDocument>(scene::DocumentOf(object)));
	trace::Log("host -> plug-in Draw");
	*result = plugin->record.Draw(plugin->instance->Data(), scene::HandleOf<BaseObject>(object),
								  static_cast<DRAWPASS>(pass), view, help.Get());
	// True only says Draw was called; what the plug-in answered is in `result`.
	return true;
}

const nodes::Instance* Evaluator::InstanceOf(const Node* object) const
{
	const ObjectPlugin* plugin = PluginOf(object);
	return plugin != nullptr ? plugin->instance.get() : nullptr;
}

const Evaluator::ObjectPlugin* Evaluator::PluginOf(const Node* object) const
{
	auto found = _plugins.find(object);
	// Null for any node this evaluator did not make, such as a plain host object or a copy made
	// outside CopyPluginObject.
	return found != _plugins.end() ? found->second.get() : nullptr;
}

std::vector<Outcome> Evaluator::Evaluate()
{
	// Passes a copy, so a document added with AddDocument during the pass does not change the list
	// being walked.
	const std::vector<Node*> documents = _documents;
	return Pass(documents, nullptr);
}

std::vector<Outcome> Evaluator::Pass(const std::vector<Node*>& documents, BaseThread* thread)
{
	// While this is set, EvaluateDocument runs only the execution pass over this evaluator's
	// documents.
	_passing = true;
	// Fresh copies every pass: the deformers start again from their parents' points.
	for (auto& [object, copy] : _deformed)
		scene::FreeNode(copy);
	_deformed.clear();

	std::vector<Outcome> outcomes;
	// After the pass, _executions holds the Execute calls of this pass only.
	_executions.clear();
	for (Node* document : documents)
		for (Node* object = scene::FirstChildOf(scene::ObjectHead(document)); object != nullptr;
			 object = scene::NextOf(object))
			Describe(object);
	for (Node* document : documents)
	{
		{
			documents::Hierarchy hierarchy;
			// The hierarchy supplies a thread only when the caller gave none; the braces end its
			// life right after the execution pass.
			std::vector<Execution> ran = RunExecutionPass(document, thread != nullptr ? thread : hierarchy.Thread());
			_executions.insert(_executions.end(), ran.begin(), ran.end());
		}
		Node* head = scene::ObjectHead(document);
		for (Node* object = scene::FirstChildOf(head); object != nullptr; object = scene::NextOf(object))
			CheckDirty(object);
		for (Node* object = scene::FirstChildOf(head); object != nullptr; object = scene::NextOf(object))
			Walk(object, &outcomes);
	}
	for (Node* document : documents)
		for (Node* object = scene::FirstChildOf(scene::ObjectHead(document)); object != nullptr;
			 object = scene::NextOf(object))
			objects::EndPass(object);
	_passing = false;
	return outcomes;
}

bool EvaluateDocument(Node* document, BaseThread* thread)
{
	// The first evaluator that lists the document is the one that handles it.
	const auto holder = std::find_if(g_evaluators.begin(), g_evaluators.end(), [document](const Evaluator* e) {
		return std::find(e->Documents().begin(), e->Documents().end(), document) != e->Documents().end();
	});
	if (holder == g_evaluators.end() || (*holder)->Passing())
	{
		// A document no evaluator holds has only its execution pass; a pass asked for from inside the pass over it
		// is the one already running, which goes on to its end.
		RunExecutionPass(document, thread);
		return false;
	}
	(*holder)->Pass({document}, thread);
	return true;
}

// The description is built and freed at once: what the host keeps of it is what the plug-in and the libraries it
// called stored on the way (a falloff's type, say).
void Evaluator::Describe(Node* object)
{
	for (; object != nullptr; object = scene::NextOf(object))
	{
		const ObjectPlugin* plugin = PluginOf(object);
		if (plugin != nullptr && plugin->instance->Record().GetDDescription != nullptr
			&& _described.insert(object).second)
		{
			Description* description = libraries::NewDescription();
			if (description != nullptr)
			{
				auto flags = static_cast<DESCFLAGS_DESC>(0);
				// The result of the call is not checked; only the side effects stored along the
				// way are kept.
				plugin->instance->GetDDescription(scene::HandleOf<GeListNode>(object), description, flags);
			}
			libraries::FreeDescription(description);
		}
		Describe(scene::FirstChildOf(object));
	}
}

void Evaluator::CheckDirty(Node* object)
{
	for (; object != nullptr; object = scene::NextOf(object))
	{
		const ObjectPlugin* plugin = PluginOf(object);
		if (plugin != nullptr && plugin->record.CheckDirty != nullptr)
		{
			trace::Log("host -> plug-in CheckDirty");
			plugin->record.CheckDirty(plugin->instance->Data(), scene::HandleOf<BaseObject>(object),
									  scene::HandleOf<BaseDocument>(scene::DocumentOf(object)));
		}
		CheckDirty(scene::FirstChildOf(object));
	}
}

void Evaluator::Walk(Node* object, std::vector<Outcome>* outcomes)
{
	// Children are walked first, so their caches and deformed copies exist before their parent
	// generates or clones.
	for (Node* child = scene::FirstChildOf(object); child != nullptr; child = scene::NextOf(child))
		Walk(child, outcomes);
	// A plug-in generator is preferred; an object that is both a generator and a clone generator
	// only generates.
	if (const ObjectPlugin* plugin = PluginOf(object); plugin != nullptr && plugin->IsGenerator())
		Generate(object, *plugin, outcomes);
	else if (clones::IsCloneGenerator(object))
		Clone(object, outcomes);
	// Deforming comes last, so deformers act on the cache just built.
	Deform(object, outcomes);
}

std::string Failure(const std::vector<Outcome>& outcomes)
{
	// Returns the first clone generator that reports a failure, or an empty string when none does.
	for (const Outcome& outcome : outcomes)
		if (outcome.clones != nullptr && !outcome.clones->Failure().empty())
			return "clone generator \"" + scene::NameOf(outcome.object)
				   + "\" made no clones: " + outcome.clones->Failure();
	return {};
}

void Evaluator::Clone(Node* object, std::vector<Outcome>* outcomes)
{
	// The clone state persists across passes and is dropped only by ForgetBelow or the destructor.
	std::unique_ptr<clones::State>& state = _clones[object];
	if (state == nullptr)
		state = std::make_unique<clones::State>();
	// Effectors this evaluator did not make give null node data.
	const auto nodeDataOf = [this](const Node* effector) -> NodeData* {
		const ObjectPlugin* plugin = PluginOf(effector);
		return plugin != nullptr ? plugin->instance->Data() : nullptr;
	};
	clones::Run(object, scene::DocumentOf(object), nodeDataOf, state.get());
	Outcome outcome{object, Role::Clones};
	outcome.clones = state.get();
	outcome.geometry = objects::CacheOf(object);
	outcomes->push_back(outcome);
}

void Evaluator::Generate(Node* object, const ObjectPlugin& plugin, std::vector<Outcome>* outcomes)
{
	documents::Hierarchy hierarchy;
	const Node* before = objects::CacheOf(object);
	trace::Log("host -> plug-in GetVirtualObjects");
	BaseObject* answer =
		plugin.record.GetVirtualObjects(plugin.instance->Data(), scene::HandleOf<BaseObject>(object), hierarchy.Get());
	Node* result = scene::NodeOf(answer);
	Outcome outcome{object, Role::Generator};
	// The same non-null cache handed back counts as unchanged; any other answer replaces the
	// cache.
	if (result != nullptr && result == before)
		outcome.rebuilt = false;
	else
	{
		// Null drops the old cache: the generator produced nothing this time.
		objects::SetCache(object, result);
		outcome.rebuilt = true;
	}
	outcome.geometry = objects::CacheOf(object);
	outcomes->push_back(outcome);
}

void Evaluator::Deform(Node* object, std::vector<Outcome>* outcomes)
{
	std::vector<std::pair<Node*, const ObjectPlugin*>> deformers;
	// Only direct children that are deformers count, in child order, and each one modifies the
	// result of the one before.
	for (Node* child = scene::FirstChildOf(object); child != nullptr; child = scene::NextOf(child))
		if (const ObjectPlugin* plugin = PluginOf(child); plugin != nullptr && plugin->IsDeformer())
			deformers.emplace_back(child, plugin);
	if (deformers.empty())
		return;

	const Node* cache = objects::CacheOf(object);
	// The object's own points come first, then its cache's; when neither has points the outcome
	// lists no modifications and no geometry.
	const Node* source = HasPoints(object) ? object : HasPoints(cache) ? cache : nullptr;
	Outcome outcome{object, Role::Deformed};
	if (source == nullptr)
	{
		outcomes->push_back(outcome);
		return;
	}
	Node* copy = CopyGeometry(source);
	if (copy == nullptr)
	{
		outcomes->push_back(outcome);
		return;
	}
	// What the deformers do to the copy (a modelling command, say) is reported under the object's name.
	scene::SetNameOf(copy, scene::NameOf(object));
	// The copy stands where its source stands: a cache lies in its generator's space.
	const Matrix64 placement = source == object ? objects::GlobalMatrix(object)
												: objects::GlobalMatrix(object) * objects::LocalMatrix(source);
	objects::SetPlacement(copy, placement);
	documents::Hierarchy hierarchy;
	BaseDocument* document = scene::HandleOf<BaseDocument>(scene::DocumentOf(object));
	for (const auto& [deformer, plugin] : deformers)
	{
		trace::Log("host -> plug-in ModifyObject");
		const Matrix64 modifierMatrix = objects::GlobalMatrix(deformer);
		const bool result =
			plugin->record.ModifyObject(plugin->instance->Data(), scene::HandleOf<BaseObject>(deformer), document,
										scene::HandleOf<BaseObject>(copy), placement, modifierMatrix, 1.0, 0,
										hierarchy.Thread());
		// Each deformer's answer is recorded; a false answer does not stop the deformers after it.
		outcome.modifications.push_back({deformer, result});
	}
	// The copy replaces any copy from earlier in this pass, and stays until the next pass or until
	// ForgetBelow frees it.
	_deformed[object] = copy;
	outcome.geometry = copy;
	outcomes->push_back(outcome);
}

} // namespace standin::evaluation

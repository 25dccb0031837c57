// hldhost: the stand-in host on the command line.
//
//   hldhost info [--api N] [--trace] LIB...
//     Loads each library, prints the names its file exports, its chain export and first word (or "no module chain")
//     and its module chain (with how many initialisation entries each module lists and how many are built), its
//     configuration entries, every hld_main answer, the registrations it made and the leak check after unloading.
//     Exits non-zero with the reason when a library cannot be loaded, bound or started. A LIB without a slash is a
//     file in the working directory. --api N hands over the table of host API N (a positive whole number; 23000 by
//     default): its generation's entries, with N as the version word.
//
//   hldhost eval SCENE.json... [--api N] [--plugins DIR] [--library LIB] [--out FILE] [--browser DIR] [--no-geometry]
//                [--check] [--trace]
//     Loads the libraries the scene names (a bare name from DIR/NAME/NAME.so, or DIR/api<F>/NAME/NAME.so for a
//     library given the API of an older generation of floor F; DIR defaults to ./plugins), each with the table of
//     host API N or of the "api" the scene gives it; LIB (a path .../NAME.so) stands in for the scene's NAME, handed N
//     whatever the scene's "api" says. Builds
//     the scene, runs its steps and writes the geometry of every evaluation as JSON, to standard output or to FILE
//     when it ends in .json. When FILE ends in .obj the last evaluation goes there as Wavefront OBJ. Each step is
//     written as it runs. A FILE is written beside its path and put in place only when the whole run succeeded, so
//     a failed run leaves what was there. --no-geometry writes the counts of points, polygons and UVW in the JSON
//     instead of the arrays. A point or UVW coordinate that is not finite is written as null in the JSON and 0 in
//     the OBJ, and named in a warning on standard error; the run still succeeds. Exits non-zero when the scene
//     cannot be read or built, a library cannot be started, anything leaked, or the output could not be written.
//     With --check it reports each of the scene's expectations on standard output instead of the JSON (the checks
//     see the geometry, --no-geometry or not), and exits non-zero when one of them fails.
//     The files a scene's steps name (a render step's PNG image, a saved or loaded document) are paths in the folder
//     of FILE, or in the working directory when there is no --out; a save that would land beside the scene file in a
//     source checkout is refused.
//     The content browser shows the folder --browser DIR names, or else the scene's "browser" (relative to the scene
//     file's folder); a step fails when it leaves a node of the browser retained more or less than before it.
//     Several scenes run one after the other, each as if it ran alone (a fresh host, its own libraries, expectations
//     and leak check): with --check each report follows a line "scene: SCENE", and a last line says which scenes
//     failed; a scene that failed is named on standard error. --out takes one scene.
//
//   hldhost dump FILE
//     Lists a record file (a document or any file of the host's typed records): its header, then one record per
//     line, its kind and value; the records of a chunk and the entries of a container (id: value) indented below it.
//     A file that cannot be read or is corrupt is refused with the reason and the byte where it lies, and nothing is
//     listed.
//
//   info and eval warn on standard error of each resource file (a string table, a bitmap) a plug-in asked for that is there
//   but cannot be read.

#include "areas.h"
#include "bitmaps.h"
#include "check.h"
#include "contentbrowser.h"
#include "commandstep.h"
#include "configuration.h"
#include "documentfiles.h"
#include "documents.h"
#include "drawstep.h"
#include "evaluation.h"
#include "hld_ids.h"
#include "hld_nodeplugin.h"
#include "hostconsole.h"
#include "loader.h"
#include "memory.h"
#include "objects.h"
#include "recordfiles.h"
#include "registry.h"
#include "renderstep.h"
#include "resources.h"
#include "results.h"
#include "scenefile.h"
#include "trace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{

using namespace standin;

int Usage()
{
	std::fprintf(stderr,
				 "usage: hldhost info [--api N] [--trace] LIB...\n"
				 "       hldhost eval SCENE.json... [--api N] [--plugins DIR] [--library LIB] [--out FILE] [--browser DIR]\n"
				 "                   [--no-geometry] [--check] [--trace]\n"
				 "         several scenes run one after the other, each as if alone; --out takes one scene\n"
				 "         N: the host API version whose table the libraries get, a positive whole number (23000)\n"
				 "         LIB: a library .../NAME.so that stands in for the scenes' NAME, given N over their \"api\"\n"
				 "         FILE.json takes the JSON, FILE.obj the last evaluation as Wavefront OBJ;\n"
				 "         --no-geometry writes counts instead of points, polygons and UVW in the JSON\n"
				 "         --browser DIR: the content browser shows DIR (over the scene's \"browser\")\n"
				 "       hldhost dump FILE\n"
				 "         lists a record file, one record per line (kind and value), chunks and containers indented\n");
	return 2;
}

// A host API version on the command line: a positive whole number in plain digits.
bool ParseApiVersion(const char* text, int* apiVersion)
{
	if (text == nullptr || *text == 0 || std::strspn(text, "0123456789") != std::strlen(text))
		return false;
	errno = 0;
	char* end = nullptr;
	const unsigned long long value = std::strtoull(text, &end, 10);
	if (errno != 0 || value == 0 || value > static_cast<unsigned long long>(INT32_MAX))
		return false;
	*apiVersion = static_cast<int>(value);
	return true;
}

std::string FlagsText(unsigned flags)
{
	char text[32];
	std::snprintf(text, sizeof(text), "0x%x", flags);
	return text;
}

// An object record of an older layout: its info and the object entries from GetVirtualObjects on that are set, each
// at its offset.
std::string ObjectEntriesText(const registry::Registration& r, const hld::generations::Generation& layout)
{
	if (r.type != PLUGINTYPE_OBJECT || r.record.size() < hld::records::RECORD_BYTES)
		return "";
	static constexpr const char* NAMES[] = {"GetVirtualObjects", "ModifyObject",   "CheckDirty", "GetContour",
											"ModifyParticles",	 "AddToExecution", "Execute",	 "GetModelingAxis",
											"MoveHandle",		 "DrawShadow"};
	ostrid::Int32 info = 0;
	std::memcpy(&info, r.record.data(), sizeof(info));
	std::string text = "; info " + FlagsText(static_cast<unsigned>(info)) + ", set:";
	for (ostrid::Int index = 0; index < static_cast<ostrid::Int>(std::size(NAMES)); ++index)
	{
		const size_t offset = static_cast<size_t>(hld::generations::ObjectEntryOffset(layout, index));
		void* entry = nullptr;
		std::memcpy(&entry, r.record.data() + offset, sizeof(entry));
		if (entry == nullptr)
			continue;
		char item[48];
		std::snprintf(item, sizeof(item), " %s 0x%zx", NAMES[index], offset);
		text += item;
	}
	return text;
}

// Where the host reads a registration record's entries, when its library was given the table of another generation
// than the host's own: the layout of that generation.
std::string RecordLayoutText(const registry::Registration& r)
{
	const hld::generations::Generation& layout = registry::RecordGeneration(r);
	if (layout.floor == hld::generations::THIS_GENERATION.floor || !registry::HasNodePart(r.type)
		|| r.record.size() < sizeof(NODEPLUGIN))
		return "";
	char text[160];
	int written = std::snprintf(text, sizeof(text), ", %d layout: allocator at 0x%llx, node methods at 0x%llx",
								layout.floor, static_cast<unsigned long long>(layout.nodePart.allocator),
								static_cast<unsigned long long>(hld::generations::NodeMethodOffset(layout, 0)));
	// The word a layout leaves ahead of the moved entries, as the library wrote it.
	ostrid::Int zeroWord = -1;
	if (r.type == PLUGINTYPE_OBJECT)
	{
		written += std::snprintf(text + written, sizeof(text) - static_cast<size_t>(written),
								 ", object entries at 0x%llx",
								 static_cast<unsigned long long>(hld::generations::ObjectEntryOffset(layout, 0)));
		zeroWord = layout.objectRecord.zeroWord;
	}
	else if (r.type == PLUGINTYPE_SCENEHOOK)
	{
		written += std::snprintf(text + written, sizeof(text) - static_cast<size_t>(written),
								 ", display control at 0x%llx",
								 static_cast<unsigned long long>(hld::generations::DisplayControlOffset(layout, 0)));
		zeroWord = layout.sceneHookRecord.zeroWord;
	}
	if (zeroWord >= 0 && r.record.size() >= static_cast<size_t>(zeroWord) + 8)
	{
		ostrid::UInt64 word = 0;
		std::memcpy(&word, r.record.data() + zeroWord, sizeof(word));
		std::snprintf(text + written, sizeof(text) - static_cast<size_t>(written), ", 0x%llx %s",
					  static_cast<unsigned long long>(zeroWord), word == 0 ? "zero" : "set");
	}
	return text + ObjectEntriesText(r, layout);
}

// The names the library file exports, as the host could look them up.
void PrintExports(const std::string& path)
{
	std::string error;
	const std::vector<std::string> names = ExportedNames(path, &error);
	if (!error.empty())
	{
		std::printf("  exports: unreadable (%s)\n", error.c_str());
		return;
	}
	std::printf("  exports:%s", names.empty() ? " none" : "");
	for (const std::string& name : names)
		std::printf(" %s", name.c_str());
	std::printf("\n");
}

// A module's initialisation entries as the host finds them: how many, and how many have built their data type yet.
// A list that comes back to an entry is counted once round.
void PrintInitEntries(const ostrid::ModuleDefinition& module)
{
	std::unordered_set<const ostrid::ModuleInitEntry*> entries;
	size_t built = 0;
	for (const ostrid::ModuleInitEntry* entry = module.initEntries; entry != nullptr && entries.insert(entry).second;
		 entry = entry->next)
		built += entry->object != nullptr ? 1 : 0;
	if (!entries.empty())
		std::printf("      initialisation entries: %zu (%zu built)\n", entries.size(), built);
}

void PrintChain(const Library& library)
{
	const ostrid::OstridBinary* binary = library.Binary();
	if (binary == nullptr)
	{
		std::printf("  no module chain\n");
		return;
	}
	std::printf("  chain: %s %llu\n", library.ChainExport().c_str(), static_cast<unsigned long long>(binary->abi));
	std::printf("  module chain:\n");
	// The binding read the chain in this order and refused one that loops.
	const ostrid::ModuleDefinition* record = binary->moduleChain;
	for (const ModuleSummary& module : library.GetBinding().Modules())
	{
		std::printf("    %s (flags %s)\n", module.id.c_str(), FlagsText(module.flags).c_str());
		if (module.dependencies.empty())
			std::printf("      dependencies: none\n");
		else
		{
			std::printf("      dependencies:");
			for (const std::string& dependency : module.dependencies)
				std::printf(" %s", dependency.c_str());
			std::printf("\n");
		}
		std::printf("      units:");
		for (const std::string& unit : module.units)
			std::printf(" %s", unit.c_str());
		std::printf("\n");
		if (!module.usages.empty())
		{
			std::printf("      usages:\n");
			for (const std::string& usage : module.usages)
				std::printf("        %s\n", usage.c_str());
		}
		if (!module.internedIds.empty())
		{
			std::printf("      interned ids:");
			for (const std::string& id : module.internedIds)
				std::printf(" %s", id.c_str());
			std::printf("\n");
		}
		PrintInitEntries(*record);
		record = record->nextModule;
	}
	const Binding& binding = library.GetBinding();
	std::printf("  bound: %d interfaces, %d virtual interfaces, %d declarations\n", binding.BoundInterfaces(),
				binding.BoundVirtualInterfaces(), binding.BoundDeclarations());
	for (const std::string& id : binding.MethodTables())
		std::printf("  method-table record: %s\n", id.c_str());
	for (const std::string& line : binding.Unresolved())
		std::printf("  unresolved: %s\n", line.c_str());
	for (const std::string& line : binding.FailedStartups())
		std::printf("  start-up failed: %s\n", line.c_str());
}

// The configuration entries the library handed over when the host bound it.
void PrintConfiguration(const Library& library)
{
	const std::vector<configuration::Entry> entries = configuration::EntriesOf(library.Binary());
	std::printf("  configuration:%s\n", entries.empty() ? " none" : "");
	for (const configuration::Entry& entry : entries)
		std::printf("    %s %s (default %s): %s\n", entry.name.c_str(), configuration::KindName(entry.record.kind),
					entry.defaultText.c_str(), entry.help.c_str());
}

const char* MessageName(int message)
{
	switch (message)
	{
		case HLDMAIN_INITSYS: return "HLDMAIN_INITSYS";
		case HLDMAIN_START: return "HLDMAIN_START";
		case HLDMAIN_END: return "HLDMAIN_END";
		case HLDMAIN_QUERYVERSION: return "HLDMAIN_QUERYVERSION";
		case HLDMAIN_MESSAGE: return "HLDMAIN_MESSAGE";
		default: return "?";
	}
}

// Resource files the plug-ins asked for that were there but could not be read: the plug-ins went on without them, so
// they are warnings, not refusals.
void WarnOfUnreadableResources()
{
	for (const std::string& message : resources::TakeUnreadable())
		std::fprintf(stderr, "hldhost: warning: %s\n", message.c_str());
}

bool Info(const std::string& path, const LoadOptions& options)
{
	std::printf("%s\n", path.c_str());
	std::string error;
	std::unique_ptr<Library> library = Library::Open(path, options, &error);
	if (library == nullptr)
	{
		std::printf("  refused: %s\n", error.c_str());
		std::fprintf(stderr, "hldhost: %s\n", error.c_str());
		return false;
	}
	PrintExports(path);
	PrintChain(*library);
	PrintConfiguration(*library);

	const std::vector<ostrid::Int32> iconsBefore = bitmaps::RegisteredIconIds();
	const bool started = library->Start(&error);
	if (started)
		library->Send(HLDMAIN_QUERYVERSION);
	const std::vector<registry::Registration> registrations = registry::All();
	std::vector<ostrid::Int32> icons;
	std::ranges::set_difference(bitmaps::RegisteredIconIds(), iconsBefore, std::back_inserter(icons));
	library->End();

	std::printf("  hld_main:\n");
	for (const MessageAnswer& answer : library->Answers())
	{
		if (answer.message == HLDMAIN_MESSAGE)
			std::printf("    %d %s (id %lld) -> %d\n", answer.message, MessageName(answer.message), answer.p1,
						answer.answer);
		else
			std::printf("    %d %s -> %d\n", answer.message, MessageName(answer.message), answer.answer);
	}
	std::printf("  registrations:%s\n", registrations.empty() ? " none" : "");
	for (const registry::Registration& r : registrations)
		if (r.library == library->Id())
			std::printf("    type %d id %d \"%s\" (%zu-byte record, api %d%s)\n", r.type, r.id, r.name.c_str(),
						r.record.size(), r.apiVersion, RecordLayoutText(r).c_str());

	std::printf("  icons:%s\n", icons.empty() ? " none" : "");
	for (const ostrid::Int32 id : icons)
		if (const std::optional<bitmaps::Icon> icon = bitmaps::RegisteredIcon(id))
			std::printf("    %d (%d x %d)\n", id, icon->image.width, icon->image.height);
	const LeakReport leaks = library->Unload();
	WarnOfUnreadableResources();
	std::printf("  after unload: %lld live blocks (%lld bytes) of the library\n",
				static_cast<long long>(leaks.after.blocks - leaks.before.blocks),
				static_cast<long long>(leaks.after.bytes - leaks.before.bytes));
	for (const std::string& block : leaks.blocks)
		std::printf("    leaked: %s\n", block.c_str());

	bool ok = true;
	if (!started)
	{
		std::printf("  refused: %s\n", error.c_str());
		std::fprintf(stderr, "hldhost: %s: %s\n", path.c_str(), error.c_str());
		ok = false;
	}
	if (!library->GetBinding().FailedStartups().empty())
	{
		std::fprintf(stderr, "hldhost: %s: a module start-up failed\n", path.c_str());
		ok = false;
	}
	if (!leaks.Clean())
	{
		std::fprintf(stderr, "hldhost: %s: blocks leaked\n", path.c_str());
		ok = false;
	}
	if (!Traps().empty())
	{
		std::fprintf(stderr, "hldhost: %s: the plug-in called entries the host does not implement\n", path.c_str());
		ClearTraps();
		ok = false;
	}
	return ok;
}

struct EvalOptions
{
	std::string scene;
	std::string plugins = "plugins";
	std::string library;
	std::string out;
	std::string browser;
	bool geometry = true;
	bool check = false;
	int apiVersion = LoadOptions{}.apiVersion;
};

bool Fail(const std::string& message)
{
	std::fprintf(stderr, "hldhost: %s\n", message.c_str());
	return false;
}

// The exit code of a command that did its work (`ok`) or not, once everything it wrote on standard output is seen
// to have got there.
int Finished(bool ok)
{
	if (!results::CloseStandardOutput())
		ok = Fail(results::StandardOutput().Error());
	return ok ? 0 : 1;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
	return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Says why a run went wrong, and keeps it for the check.
bool Fail(check::Run* run, const std::string& message)
{
	run->errors.push_back(message);
	return Fail(message);
}

// The scene's steps; a scene without them is evaluated once.
const nlohmann::json& Steps(const nlohmann::json& file)
{
	static const nlohmann::json oneEvaluation = nlohmann::json::array({"evaluate"});
	const auto found = file.find("steps");
	return found != file.end() ? *found : oneEvaluation;
}

bool IsEvaluation(const nlohmann::json& step)
{
	return step == "evaluate" || (step.is_object() && step.contains("evaluate"));
}

// The number of the scene's last evaluate step, 0 when it has none.
int LastEvaluation(const nlohmann::json& file)
{
	int number = 0;
	int last = 0;
	if (!Steps(file).is_array())
		return 0;
	for (const nlohmann::json& step : Steps(file))
	{
		++number;
		if (IsEvaluation(step))
			last = number;
	}
	return last;
}

// A time step: every document of the scene moves to the frame, at its own frames per second, or to an exact time in
// seconds given as [numerator, denominator].
bool RunTimeStep(const nlohmann::json& time, evaluation::Evaluator& evaluator, nlohmann::ordered_json* record,
				 std::string* error)
{
	ostrid::Int32 number = 0;
	ostrid::Int32 fraction[2] = {0, 1};
	const bool exact = time.is_array();
	if (exact ? time.size() != 2 || !scenefile::ReadInt32(time[0], &fraction[0])
					|| !scenefile::ReadInt32(time[1], &fraction[1]) || fraction[1] <= 0
			  : !scenefile::ReadInt32(time, &number))
	{
		*error = "the time is a frame number from -2147483648 to 2147483647 or [numerator, denominator] seconds, the "
				 "denominator above 0";
		return false;
	}
	for (scene::Node* document : evaluator.Documents())
		if (exact ? !documents::SetTime(document, fraction[0], fraction[1]) : !documents::SetFrame(document, number))
		{
			*error = "the document's time cannot be set: it keeps no frame rate, or memory is short";
			return false;
		}
	if (exact)
		(*record)["time"] = {fraction[0], fraction[1]};
	else
		(*record)["time"] = number;
	return true;
}

// Where the files a scene's steps name (a saved or loaded document, a rendered image) are: `work`, the folder of
// --out, or the working folder when the run has no --out; not the scene's own folder, so that scenes kept with the
// source write where the run writes and leave the checkout as it was. `scene` is the scene file's folder.
struct StepFolders
{
	std::string work;
	std::string scene;
};

// True when `folder` is in a source checkout: it or a folder above it holds ".git". A build tree inside a checkout
// (a folder holding CMakeCache.txt, on the way up) is none of the checkout's sources.
bool InSourceCheckout(const std::filesystem::path& folder)
{
	std::error_code code;
	for (std::filesystem::path at = std::filesystem::weakly_canonical(folder, code); !code && !at.empty();
		 at = at.parent_path())
	{
		if (std::filesystem::exists(at / "CMakeCache.txt", code))
			return false;
		if (std::filesystem::exists(at / ".git", code))
			return true;
		if (at == at.parent_path())
			break;
	}
	return false;
}

// A save, load or reload step: the active document to a document file or back, the file's path relative to the
// step folder (an absolute path stays); "reload" saves to memory and loads that back. A save that would land beside
// the scene file in a source checkout is refused: it would rewrite or add a file of the checkout.
bool RunDocumentStep(const nlohmann::json& step, const StepFolders& folders, scene::Node* document,
					 evaluation::Evaluator& evaluator, scenefile::Builder& builder, nlohmann::ordered_json* record,
					 std::string* error)
{
	if (step == "reload")
	{
		(*record)["reload"] = true;
		std::string bytes;
		if (!documentfiles::Save(document, evaluator, &bytes, error)
			|| !documentfiles::Load(bytes, document, evaluator, error))
			return false;
		builder.Reindex();
		return true;
	}
	const bool save = step.contains("save");
	const std::string name = step[save ? "save" : "load"].get<std::string>();
	(*record)[save ? "save" : "load"] = name;
	std::error_code code;
	const std::string path = std::filesystem::absolute(std::filesystem::path(folders.work) / name, code).string();
	if (save)
	{
		const std::filesystem::path sceneFolder = folders.scene.empty() ? "." : folders.scene;
		if (std::filesystem::equivalent(std::filesystem::path(path).parent_path(), sceneFolder, code)
			&& InSourceCheckout(sceneFolder))
		{
			*error = name + " would be saved beside the scene in a source checkout ("
					 + std::filesystem::absolute(sceneFolder, code).lexically_normal().string()
					 + "): give --out a file in another folder, or run from one";
			return false;
		}
	}
	std::string bytes;
	if (save)
	{
		// Written beside the path and put in place whole, so a failed save leaves what the path had.
		if (!documentfiles::Save(document, evaluator, &bytes, error))
			return false;
		std::unique_ptr<results::FileOutput> out = results::FileOutput::Create(path, error);
		if (out == nullptr)
			return false;
		out->Out().Text(bytes);
		if (!out->Commit())
			*error = out->Out().Error();
		return error->empty();
	}
	if (!scenefile::ReadFile(path, readfiles::DOCUMENT, &bytes, error))
		return false;
	if (!documentfiles::Load(bytes, document, evaluator, error))
	{
		*error = path + ": " + *error;
		return false;
	}
	builder.Reindex();
	return true;
}

// What reached plug-in objects' Message during a step, the undo steps, the modelling commands and the dirty marks
// recorded, by object name.
void ListMessagesAndUndo(evaluation::Evaluator& evaluator, size_t* undoSeen, size_t* commandsSeen,
						 nlohmann::ordered_json* record)
{
	for (const evaluation::SentMessage& message : evaluator.TakeMessages())
		(*record)["messages"].push_back(
			{{"object", scene::NameOf(message.object)}, {"type", message.type}, {"answer", message.answer}});
	const std::vector<documents::UndoStep>& undo = documents::UndoSteps();
	for (size_t i = *undoSeen; i < undo.size(); ++i)
		(*record)["undo"].push_back({{"object", scene::NameOf(undo[i].node)}, {"type", undo[i].type}});
	*undoSeen = undo.size();
	const std::vector<documents::SentCommand>& commands = documents::SentCommands();
	for (size_t i = *commandsSeen; i < commands.size(); ++i)
	{
		const documents::SentCommand& sent = commands[i];
		nlohmann::ordered_json settings = nlohmann::ordered_json::object();
		for (const auto& [id, value] : sent.settings)
			settings[std::to_string(id)] = value;
		(*record)["commands"].push_back({{"id", sent.command},
										 {"object", sent.objectName},
										 {"mode", sent.mode},
										 {"flags", sent.flags},
										 {"settings", settings},
										 {"polygons", sent.polygons},
										 {"answer", sent.answer}});
	}
	*commandsSeen = commands.size();
	for (const objects::DirtyMark& mark : objects::DirtyMarks())
		(*record)["dirty"].push_back({{"object", mark.object}, {"flags", mark.flags}});
	objects::ResetDirtyMarks();
}

// What each deformer of the pass answered its ModifyObject, by the deformer's name and the object it deformed.
void ListModifications(const std::vector<evaluation::Outcome>& outcomes, nlohmann::ordered_json* record)
{
	for (const evaluation::Outcome& outcome : outcomes)
		for (const evaluation::Modification& modification : outcome.modifications)
			(*record)["modifications"].push_back({{"deformer", scene::NameOf(modification.deformer)},
												  {"object", scene::NameOf(outcome.object)},
												  {"result", modification.result}});
}

// A draw step: the named object draws itself; its picture is written beside the run's output file.
bool RunDrawStep(const nlohmann::json& step, int number, scenefile::Builder& builder, evaluation::Evaluator& evaluator,
				 const std::vector<results::Segment>& backdrop, results::RunOutput* output,
				 nlohmann::ordered_json* record, std::string* error)
{
	if (!step.is_object() || !step.contains("object") || !step["object"].is_string())
	{
		*error = "a draw step names an object";
		return false;
	}
	const std::string name = step["object"].get<std::string>();
	scene::Node* object = builder.Find(name);
	if (object == nullptr)
	{
		*error = "draw: no object named \"" + name + "\"";
		return false;
	}
	std::string svg;
	if (!drawstep::Run(step, object, evaluator, backdrop, record, &svg, error))
	{
		*error = name + ": " + *error;
		return false;
	}
	std::string path;
	if (!output->Picture(number, svg, &path, error))
		return false;
	if (!path.empty())
		(*record)["svg"] = path;
	return true;
}

bool IsDocumentStep(const nlohmann::json& step)
{
	const auto named = [&step](const char* key) { return step.contains(key) && step[key].is_string(); };
	return step == "reload" || (step.is_object() && step.size() == 1 && (named("save") || named("load")));
}

// Builds the scene and runs its steps, each written to `output` as it runs and its record kept in `run`; stops at the
// first step that fails or when the output cannot be written.
bool RunScene(const nlohmann::json& file, const StepFolders& folders, scene::Node* document, check::Run* run,
			  results::RunOutput* output)
{
	static const nlohmann::json none = nlohmann::json::array();
	const auto field = [&file](const char* key, const nlohmann::json& otherwise) -> const nlohmann::json& {
		const auto found = file.find(key);
		return found != file.end() ? *found : otherwise;
	};
	evaluation::Evaluator evaluator(document);
	scenefile::Builder builder(evaluator, document);
	std::string error;
	static const nlohmann::json noDocument = nlohmann::json::object();
	bool ok = builder.Build(field("objects", none), &error, field("otherDocument", none))
			  && builder.SetDocument(field("document", noDocument), &error)
			  && builder.BuildEffects(field("effects", none), &error);
	// The camera that renders see the scene through; the identity when the scene gives none.
	Matrix64 camera;
	if (ok && file.contains("camera") && !scenefile::ReadMatrix(file["camera"], &camera, &error))
	{
		ok = false;
		error = "camera: " + error;
	}
	const nlohmann::json& stepList = Steps(file);
	// Draw steps show their drawing over the geometry of the evaluation before them.
	const bool drawing =
		ok && stepList.is_array() && std::any_of(stepList.begin(), stepList.end(), [](const nlohmann::json& step) {
			return step.is_object() && step.contains("draw");
		});
	std::vector<results::Segment> backdrop;
	if (ok && !stepList.is_array())
	{
		ok = false;
		error = "\"steps\" is a list of steps";
	}
	evaluator.TakeMessages();
	objects::ResetDirtyMarks();
	size_t undoSeen = documents::UndoSteps().size();
	size_t commandsSeen = documents::SentCommands().size();
	int number = 0;
	for (const nlohmann::json& step : stepList)
	{
		if (!ok || output->Failed())
			break;
		nlohmann::ordered_json record;
		record["step"] = ++number;
		const contentbrowser::Counts browserCounts = contentbrowser::Snapshot();
		if (commandstep::MisplacedScript(step))
		{
			ok = false;
			error = "\"answers\", \"esc\", \"dialog\", \"fileSelect\", \"files\" and \"show\" go with a "
					"{\"command\": ...} step";
		}
		else if (IsEvaluation(step))
		{
			const std::vector<evaluation::Outcome> outcomes = evaluator.Evaluate();
			// A generator that could not make its clones fails the run rather than list a generator without clones.
			error = evaluation::Failure(outcomes);
			ok = error.empty();
			if (ok)
			{
				std::vector<results::Entry> entries = results::Collect(evaluator.Documents(), outcomes);
				// What the pass sent and marked is written with its entries; the rest is listed below, as for every
				// step.
				nlohmann::ordered_json sent = nlohmann::ordered_json::object();
				ListModifications(outcomes, &sent);
				ListMessagesAndUndo(evaluator, &undoSeen, &commandsSeen, &sent);
				nlohmann::ordered_json after = nlohmann::ordered_json::object();
				for (const char* key : {"modifications", "commands", "dirty"})
					if (sent.contains(key))
						after[key] = sent[key];
				record["evaluate"] = output->Evaluation(number, entries, after);
				record.update(sent);
				if (drawing)
					backdrop = results::Edges(entries);
			}
		}
		else if (step.is_object() && step.contains("draw"))
			ok = RunDrawStep(step["draw"], number, builder, evaluator, backdrop, output, &record, &error);
		else if (step.is_object() && step.size() == 1 && step.contains("render"))
		{
			ok = renderstep::Run(step["render"], folders.work, builder.Effects(), camera, evaluator, &record, &error);
			if (!ok)
				error = "render: " + error;
		}
		else if (step.is_object() && step.contains("set"))
		{
			ok = builder.Set(step["set"], &error);
			if (ok)
				record["set"] = step["set"]["object"];
			for (const auto& [object, id] : builder.TakeRefused())
				record["refused"].push_back({{"object", scene::NameOf(object)}, {"parameter", std::stoi(id)}});
		}
		else if (step.is_object() && step.contains("copy"))
		{
			ok = builder.Copy(step["copy"], &error);
			if (ok)
				record["copy"] = step["copy"];
		}
		else if (step.is_object() && step.contains("command"))
			ok = commandstep::Run(step, builder, &record, &error);
		else if (step.is_object() && step.contains("delete") && step["delete"].is_string())
		{
			ok = builder.Delete(step["delete"].get<std::string>(), &error);
			record["delete"] = step["delete"];
		}
		else if (step.is_object() && step.size() == 1 && step.contains("time"))
			ok = RunTimeStep(step["time"], evaluator, &record, &error);
		else if (IsDocumentStep(step))
			ok = RunDocumentStep(step, folders, document, evaluator, builder, &record, &error);
		else
		{
			ok = false;
			error = "is not \"evaluate\", {\"set\": ...}, {\"command\": ...}, {\"copy\": ...}, {\"draw\": ...}, "
					"{\"render\": ...}, {\"delete\": NAME}, {\"time\": FRAME}, {\"save\": FILE}, {\"load\": FILE} or "
					"\"reload\"";
		}
		ListMessagesAndUndo(evaluator, &undoSeen, &commandsSeen, &record);
		if (ok)
			ok = contentbrowser::CountsBack(browserCounts, &error);
		if (ok && !record.contains("evaluate"))
			output->Step(record);
		if (ok)
			run->steps.push_back(std::move(record));
		else
			error = "step " + std::to_string(number) + ": " + error;
	}
	builder.Clear();
	commandstep::EndRun();
	if (!ok)
		Fail(run, error);
	// A failed write is said once, when the output is finished or closed.
	return ok && !output->Failed();
}

// Loads and starts the libraries the scene names, in order, into `libraries`; false at the first that fails.
bool LoadLibraries(const nlohmann::json& file, const EvalOptions& options,
				   std::vector<std::unique_ptr<Library>>* libraries, check::Run* run)
{
	const std::string sceneDirectory = std::filesystem::path(options.scene).parent_path().string();
	std::vector<scenefile::SceneLibrary> sceneLibraries;
	std::string error;
	if (!scenefile::SceneLibraries(file, sceneDirectory, options.plugins, options.apiVersion, &sceneLibraries, &error,
								   options.library))
		return Fail(run, error);
	for (const scenefile::SceneLibrary& sceneLibrary : sceneLibraries)
	{
		const std::string& path = sceneLibrary.path;
		// The loader would hand back the library it has and start it a second time.
		for (const std::unique_ptr<Library>& loaded : *libraries)
		{
			std::error_code code;
			if (std::filesystem::equivalent(path, loaded->Path(), code))
				return Fail(run, path + ": already loaded; \"plugins\" names it twice");
		}
		LoadOptions loadOptions;
		loadOptions.apiVersion = sceneLibrary.apiVersion;
		std::unique_ptr<Library> library = Library::Open(path, loadOptions, &error);
		if (library == nullptr)
			return Fail(run, path + ": " + error);
		bool ok = true;
		for (const std::string& failed : library->GetBinding().FailedStartups())
			ok = Fail(run, path + ": start-up failed: " + failed);
		const bool started = ok && library->Start(&error);
		libraries->push_back(std::move(library));
		if (!ok)
			return false;
		if (!started)
			return Fail(run, path + ": " + error);
	}
	return true;
}

// What the exception being handled says.
std::string Thrown()
{
	try
	{
		throw;
	}
	catch (const std::bad_alloc&)
	{
		return "out of memory";
	}
	catch (const std::exception& e)
	{
		return e.what();
	}
	catch (...)
	{
		return "an exception of unknown type";
	}
}

// Runs a part of the scene's run; what it throws is a refusal like any other, so the unloading and the leak check
// after it still run.
template <typename Part>
bool Guarded(check::Run* run, Part part)
{
	try
	{
		return part();
	}
	catch (...)
	{
		return Fail(run, Thrown());
	}
}

// Opens the content browser on --browser DIR, or else on the scene's "browser" folder (relative to the scene file's
// folder); without either it has no roots. The scene's "browserWithheld" names sub-tables the library's table then
// holds as null. False with the reason when the folder cannot be browsed or the list names something else.
bool OpenBrowser(const nlohmann::json& file, const EvalOptions& options, std::string* error)
{
	std::string directory = options.browser;
	if (directory.empty() && file.contains("browser"))
	{
		if (!file["browser"].is_string() || file["browser"].get<std::string>().empty())
		{
			*error = options.scene + ": \"browser\" is the path of a folder";
			return false;
		}
		directory = (std::filesystem::path(options.scene).parent_path() / file["browser"].get<std::string>()).string();
	}
	const auto withheld = file.find("browserWithheld");
	if (withheld != file.end())
	{
		static const std::map<std::string, contentbrowser::SubTable> names = {
			{"globals", contentbrowser::SubTable::Globals},
			{"location", contentbrowser::SubTable::Location},
			{"navigation", contentbrowser::SubTable::Navigation},
			{"nodeinfo", contentbrowser::SubTable::NodeInformation},
			{"further", contentbrowser::SubTable::Further},
		};
		const auto named = [&](const nlohmann::json& name) { return name.is_string() && names.contains(name); };
		if (!withheld->is_array() || !std::all_of(withheld->begin(), withheld->end(), named))
		{
			*error = options.scene + ": \"browserWithheld\" is a list of \"globals\", \"location\", "
					 "\"navigation\", \"nodeinfo\" and \"further\"";
			return false;
		}
		for (const nlohmann::json& name : *withheld)
			contentbrowser::Withhold(names.at(name.get<std::string>()));
	}
	return directory.empty() || contentbrowser::Open(directory, error);
}

// The host libraries the scene's "withheldLibraries" lists by id answer as missing while it lives, as on a host that
// does not install them.
class WithheldLibraries
{
public:
	WithheldLibraries() = default;
	WithheldLibraries(const WithheldLibraries&) = delete;
	WithheldLibraries& operator=(const WithheldLibraries&) = delete;
	~WithheldLibraries()
	{
		for (const int id : _ids)
			registry::AnswerMissing(id, REGISTRYTYPE_LIBRARY, false);
	}

	// False with the reason when the key is not a list of ids.
	bool Read(const nlohmann::json& file, const EvalOptions& options, std::string* error)
	{
		const auto withheld = file.find("withheldLibraries");
		if (withheld == file.end())
			return true;
		const auto isId = [](const nlohmann::json& id) {
			return id.is_number_integer() && id.get<long long>() > 0 && id.get<long long>() <= INT_MAX;
		};
		if (!withheld->is_array() || !std::all_of(withheld->begin(), withheld->end(), isId))
		{
			*error = options.scene + ": \"withheldLibraries\" is a list of library ids";
			return false;
		}
		for (const nlohmann::json& id : *withheld)
		{
			_ids.push_back(id.get<int>());
			registry::AnswerMissing(_ids.back(), REGISTRYTYPE_LIBRARY, true);
		}
		return true;
	}

private:
	std::vector<int> _ids;
};

bool Eval(const EvalOptions& options)
{
	nlohmann::json file;
	std::string readError;
	if (!scenefile::ReadScene(options.scene, &file, &readError))
		return Fail(readError);
	std::vector<scenefile::Expectation> expectations;
	std::string expectationError;
	if (options.check && !scenefile::ReadExpectations(file, &expectations, &expectationError))
		return Fail(options.scene + ": " + expectationError);

	WithheldLibraries withheld;
	std::string withheldError;
	if (!withheld.Read(file, options, &withheldError))
		return Fail(withheldError);

	std::string browserError;
	if (!OpenBrowser(file, options, &browserError))
	{
		contentbrowser::Reset();
		return Fail(browserError);
	}

	// The output file is made before anything runs, so a run that could not be written is not started.
	results::RunOutput output;
	const results::RunOutput::Options outputOptions{options.scene, options.out, !options.check, options.geometry,
													options.check, LastEvaluation(file)};
	std::string outputError;
	if (!output.Open(outputOptions, &outputError))
	{
		contentbrowser::Reset();
		return Fail(outputError);
	}

	const memory::Counts start = memory::Live();
	std::vector<std::unique_ptr<Library>> libraries;
	check::Run run;
	bool ok = Guarded(&run, [&] { return LoadLibraries(file, options, &libraries, &run); });

	if (ok)
	{
		std::string error;
		scene::Node* document = documents::NewSceneDocument(&error);
		const StepFolders folders{std::filesystem::path(options.out).parent_path().string(),
								  std::filesystem::path(options.scene).parent_path().string()};
		ok = document != nullptr
				 ? Guarded(&run, [&] { return RunScene(file, folders, document, &run, &output); })
				 : Fail(&run, error);
		documents::FreeSceneDocument(document);
	}

	// Later libraries may hold what earlier ones gave them, so they go first.
	for (auto library = libraries.rbegin(); library != libraries.rend(); ++library)
	{
		const LeakReport leaks = (*library)->Unload();
		for (const std::string& block : leaks.blocks)
			std::fprintf(stderr, "hldhost: %s: leaked %s\n", (*library)->Path().c_str(), block.c_str());
		if (!leaks.Clean())
			ok = Fail((*library)->Path() + ": blocks leaked");
	}
	libraries.clear();
	contentbrowser::Reset();
	WarnOfUnreadableResources();
	const memory::Counts end = memory::Live();
	if (end.blocks != start.blocks || end.bytes != start.bytes)
	{
		for (const std::string& block : memory::DescribeLiveBlocks(10))
			std::fprintf(stderr, "hldhost: live: %s\n", block.c_str());
		ok = Fail("the scene left blocks behind");
	}
	if (!Traps().empty())
	{
		for (const TrapRecord& trap : Traps())
			std::fprintf(stderr, "hldhost: trap: %s entry %lld: %s\n", trap.table.c_str(), trap.entry,
						 trap.function.c_str());
		ClearTraps();
		ok = Fail(&run, "a plug-in called entries the host does not implement");
	}

	run.leakedBlocks = static_cast<long long>(end.blocks - start.blocks);
	run.leakedBytes = static_cast<long long>(end.bytes - start.bytes);
	if (!output.Finish(ok, run.leakedBlocks, run.leakedBytes, &outputError))
		ok = Fail(&run, outputError);
	if (!options.check)
		return ok;
	const std::vector<check::Verdict> verdicts = check::Check(expectations, run);
	results::StandardOutput().Text(check::Report(verdicts));
	return std::all_of(verdicts.begin(), verdicts.end(), [](const check::Verdict& verdict) { return verdict.passed; });
}

// Runs each scene in turn, as if each ran alone: the host's areas go back to a fresh host's state before it, and it loads
// its own libraries and is checked on its own. With --check each report is headed by its scene and a last line names
// the scenes that failed; each failed scene is also named on standard error.
bool EvalEach(const std::vector<std::string>& scenes, EvalOptions options)
{
	std::vector<std::string> failed;
	for (const std::string& scene : scenes)
	{
		ResetAreas();
		options.scene = scene;
		if (options.check)
			results::StandardOutput().Text("scene: " + scene + "\n");
		if (!Eval(options))
		{
			failed.push_back(scene);
			Fail(scene + ": failed");
		}
	}
	if (options.check)
	{
		std::string summary = "all " + std::to_string(scenes.size()) + " scenes passed\n";
		if (!failed.empty())
		{
			summary = std::to_string(failed.size()) + " of " + std::to_string(scenes.size()) + " scenes failed:";
			for (const std::string& scene : failed)
				summary += " " + scene;
			summary += "\n";
		}
		results::StandardOutput().Text(summary);
	}
	return failed.empty();
}

int EvalCommand(int argc, char** argv)
{
	EvalOptions options;
	std::vector<std::string> scenes;
	for (int i = 2; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (argument == "--trace")
			trace::Enable(true);
		else if (argument == "--check")
			options.check = true;
		else if (argument == "--no-geometry")
			options.geometry = false;
		else if (argument == "--api")
		{
			if (i + 1 >= argc || !ParseApiVersion(argv[++i], &options.apiVersion))
				return Usage();
		}
		else if ((argument == "--plugins" || argument == "--out") && i + 1 < argc)
			(argument == "--plugins" ? options.plugins : options.out) = argv[++i];
		else if (argument == "--browser" && i + 1 < argc)
			options.browser = argv[++i];
		else if (argument == "--library" && i + 1 < argc)
			options.library = argv[++i];
		else if (argument.rfind("--", 0) == 0)
			return Usage();
		else
			scenes.push_back(argument);
	}
	const bool knownOutput = options.out.empty() || EndsWith(options.out, ".json") || EndsWith(options.out, ".obj");
	if (scenes.empty() || !knownOutput || (!options.out.empty() && scenes.size() > 1))
		return Usage();
	console::EchoToStandardError(true);
	if (scenes.size() > 1)
		return Finished(EvalEach(scenes, options));
	options.scene = scenes.front();
	return Finished(Eval(options));
}

int DumpCommand(int argc, char** argv)
{
	if (argc != 3 || std::strncmp(argv[2], "--", 2) == 0)
		return Usage();
	const memory::Counts before = memory::Live();
	std::string listing;
	std::string error;
	const bool listed = recordfiles::Dump(argv[2], &listing, &error);
	if (memory::Live().blocks != before.blocks)
		return Finished(Fail("the listing leaked host memory"));
	if (!listed)
		return Finished(Fail(std::string(argv[2]) + ": " + error));
	results::StandardOutput().Text(listing);
	return Finished(true);
}

int Main(int argc, char** argv)
{
	// A reader of standard output that goes away fails the next write, which is then said, and the run ends as any
	// failed one does (libraries unloaded, files removed), rather than being cut short by the signal.
	std::signal(SIGPIPE, SIG_IGN);
	if (argc < 2)
		return Usage();
	const std::string command = argv[1];
	if (command == "eval")
		return EvalCommand(argc, argv);
	if (command == "dump")
		return DumpCommand(argc, argv);
	LoadOptions options;
	std::vector<std::string> libraries;
	for (int i = 2; i < argc; ++i)
	{
		const std::string argument = argv[i];
		if (argument == "--trace")
			trace::Enable(true);
		else if (argument == "--api")
		{
			if (i + 1 >= argc || !ParseApiVersion(argv[++i], &options.apiVersion))
				return Usage();
		}
		else if (argument.rfind("--", 0) == 0)
			return Usage();
		else
			libraries.push_back(argument);
	}
	if (command != "info" || libraries.empty())
		return Usage();

	console::EchoToStandardError(true);
	bool ok = true;
	for (const std::string& library : libraries)
		ok = Info(library, options) && ok;
	return Finished(ok);
}

} // namespace

int main(int argc, char** argv)
{
	try
	{
		return Main(argc, argv);
	}
	catch (...)
	{
		Fail(Thrown());
		return 1;
	}
}

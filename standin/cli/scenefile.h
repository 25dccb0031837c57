// Scene files for `hldhost eval`: JSON that names the plug-in libraries, lays out the objects and lists the steps to
// run. examples/README.md documents the format.
#pragma once

#include "evaluation.h"
#include "readfiles.h"
#include "render.h"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace standin::scenefile
{

// How deep a scene's objects may nest (an object at the top of a document lies at level 1), and how deep the file may
// nest JSON arrays and objects; a scene within the first stays well within the second. The reader, the evaluation
// and the freeing of a scene recurse once per level, so both keep them well within the stack.
inline constexpr int MAX_OBJECT_DEPTH = 100;
inline constexpr int MAX_JSON_DEPTH = 256;

// A whole number an Int32 holds, written as a JSON integer or as a number with a fraction of zero (2 or 2.0).
bool ReadInt32(const nlohmann::json& value, ostrid::Int32* number);
// Three numbers.
bool ReadVector(const nlohmann::json& value, Vector64* vector);
// A matrix object: "offset", "v1", "v2", "v3", each optional (the identity's part when left out); false with the
// reason when it is not one, or has a key besides those.
bool ReadMatrix(const nlohmann::json& value, Matrix64* matrix, std::string* error);

// The bytes of a file; false with the reason when it cannot be read, is not a regular file or is larger than the
// limit.
bool ReadFile(const std::string& path, const readfiles::Limit& limit, std::string* bytes, std::string* error);

// Reads and parses a scene file; false with the reason when it cannot be read, nests too deep, is not JSON or is not
// a JSON object.
bool ReadScene(const std::string& path, nlohmann::json* scene, std::string* error);
// Parses the text of the scene file at `path` (named in the reasons) as ReadScene does.
bool ParseScene(const std::string& text, const std::string& path, nlohmann::json* scene, std::string* error);

// A library a scene names, with the host API version it is given.
struct SceneLibrary
{
	std::string path;
	int apiVersion = 0;
};

// The libraries a scene names: each a name, or {"name": NAME, "api": N} to give it the table of host API N rather
// than `apiVersion`. A bare name is DIR/NAME/NAME.so under the plug-in directory, or DIR/api<F>/NAME/NAME.so when
// its API version belongs to an older generation of floor F; anything with a slash or ending in .so is taken
// relative to the scene file's directory. A `libraryUnderTest` (.../NAME.so) stands in for every bare entry of its NAME,
// which is then handed `apiVersion` whatever its own "api" says. False with the reason when "plugins" is not such a
// list.
bool SceneLibraries(const nlohmann::json& scene, const std::string& sceneDirectory, const std::string& pluginDirectory,
					int apiVersion, std::vector<SceneLibrary>* libraries, std::string* error,
					const std::string& libraryUnderTest = "");

// Builds a scene's objects into a document and applies its edits; it keeps the objects by name.
class Builder
{
public:
	Builder(evaluation::Evaluator& evaluator, scene::Node* document) : _evaluator(evaluator), _document(document) {}
	// The scene's document.
	scene::Node* Document() const { return _document; }
	~Builder();

	// The scene's "objects", and its "otherDocument" objects in a second document of the builder's own that the
	// evaluator takes after the first and that is never the active one; false with the reason on the first object
	// or value it cannot build.
	bool Build(const nlohmann::json& objects, std::string* error,
			   const nlohmann::json& otherDocument = nlohmann::json::array());
	// The scene's "effects": render-effect nodes, each {"name": NAME, "type": plug-in id, "parameters": {...}}, made
	// through their registration and named as objects are; false with the reason on the first it cannot make.
	bool BuildEffects(const nlohmann::json& effects, std::string* error);
	// The render effects, in the order the scene lists them.
	std::vector<const render::Effect*> Effects() const;
	// The scene's "document": {"parameters": {...}}, values in the active document's own container as an object's
	// are in its; after Build, so that links reach the scene's objects.
	bool SetDocument(const nlohmann::json& document, std::string* error);
	// A "set" step: a parameter or the matrix of a named object, or a parameter of a named render effect; after each parameter it stored, the object is sent
	// message 19. A parameter the object refuses does not fail the step: it is kept for TakeRefused.
	bool Set(const nlohmann::json& edit, std::string* error);
	// The objects and parameter ids that set steps had refused since last asked.
	std::vector<std::pair<scene::Node*, std::string>> TakeRefused();
	// A "command" step: message 16, then the command's message 18 to the named object; the object's answer is not
	// a failure of the step.
	bool Command(const nlohmann::json& command, std::string* error);
	// A "copy" step: a copy of a plug-in object, named anew, placed after it.
	bool Copy(const nlohmann::json& copy, std::string* error);
	// A "delete" step: the named object with everything below it.
	bool Delete(const std::string& name, std::string* error);
	// Finds the objects by name again once the documents' objects were replaced (a load); where two objects have one
	// name, the first in document order.
	void Reindex();
	// Every object left, freed through the evaluator, and every render effect; the second document goes with the
	// builder.
	void Clear();

	scene::Node* Find(const std::string& name) const;

private:
	// The object at `depth` (1 at the top of a document) with everything below it.
	scene::Node* BuildObject(const nlohmann::json& spec, scene::Node* parent, scene::Node* predecessor, int depth,
							 std::string* error);
	// An object's own fields: a spline's type and closure, geometry, matrix, parameters.
	bool Fill(scene::Node* object, const nlohmann::json& spec, std::string* error);
	// The matrix and parameters of an object's description or of a set step; links wait for the scene to be built.
	bool Edit(scene::Node* object, const nlohmann::json& spec, bool building, std::string* error);
	bool SetParameter(scene::Node* object, const std::string& id, const nlohmann::json& value, std::string* error);
	bool IsEffect(const scene::Node* node) const;
	// Message 19 to the object after a set step changed its parameter `id`.
	void AnnounceChange(scene::Node* object, ostrid::Int32 id);

	evaluation::Evaluator& _evaluator;
	scene::Node* _document;
	scene::Node* _otherDocument = nullptr;
	std::map<std::string, scene::Node*> _byName;
	std::vector<std::unique_ptr<render::Effect>> _effects;
	// The last SetParameter failed because the object did not take the value, not because of its form.
	bool _refusedNow = false;
	std::vector<std::pair<scene::Node*, std::string>> _refused;
	// Links name objects that may come later in the file; they are set once every object exists.
	std::vector<std::tuple<scene::Node*, std::string, nlohmann::json>> _links;
	// Clone generators and the names of their effectors, linked once every object exists.
	std::vector<std::pair<scene::Node*, std::string>> _effectorLinks;
};

// One entry of a scene's "expect" list, read and checked for form; `hldhost eval --check` compares it with the run.
struct Expectation
{
	// What a step's evaluation should give: an entry of `object` (the one of `role`, or its first) that holds each of
	// `checks`, in the order they are reported, or entries named `objects`, in order. What a draw step's `pass` should
	// give: `checks` of its record. With `record`, `checks` are keys of the step's whole record and their values.
	// Step 0: the scene is refused with an error that contains `error`.
	int step = 0;
	bool record = false;
	// A draw step's pass, by its name as the output writes it; empty for an evaluation's entry.
	std::string pass;
	std::string object;
	std::string role;
	std::vector<std::pair<std::string, nlohmann::json>> checks;
	double tolerance = 1e-9;
	nlohmann::json objects;
	std::string error;
};

// The scene's "expect" list; false with the reason on the first entry that is not an expectation.
bool ReadExpectations(const nlohmann::json& scene, std::vector<Expectation>* expectations, std::string* error);

} // namespace standin::scenefile

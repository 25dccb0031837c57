// A scene file's text as `hldhost eval` takes it before any library is loaded: parsed (nesting refused from the
// text), its expectations and its library list read, then its objects, document parameters, render effects and camera
// built into a document of the host, which refuses what needs a plug-in nobody registered. What the builder throws is a
// refusal, as in hldhost; the document and everything built into it come back.
#include "documents.h"
#include "evaluation.h"
#include "fuzzhost.h"
#include "scenefile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

using nlohmann::json;
using namespace standin;

void Build(const json& file, scene::Node* document)
{
	static const json none = json::array();
	static const json noDocument = json::object();
	const auto field = [&file](const char* key, const json& otherwise) -> const json& {
		const auto found = file.find(key);
		return found != file.end() ? *found : otherwise;
	};
	evaluation::Evaluator evaluator(document);
	scenefile::Builder builder(evaluator, document);
	std::string error;
	try
	{
		bool ok = builder.Build(field("objects", none), &error, field("otherDocument", none))
				  && builder.SetDocument(field("document", noDocument), &error)
				  && builder.BuildEffects(field("effects", none), &error);
		Matrix64 camera;
		if (ok && file.contains("camera"))
			ok = scenefile::ReadMatrix(file["camera"], &camera, &error);
		fuzzhost::Require(ok || !error.empty(), "scene", "a refused build gives no reason");
		if (ok)
			builder.Reindex();
	}
	catch (...)
	{
	}
	builder.Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzzhost::ResetHost();
	const memory::Counts before = memory::Live();
	const std::string text(reinterpret_cast<const char*>(data), size);
	json file;
	std::string error;
	if (!scenefile::ParseScene(text, "scene.json", &file, &error))
	{
		fuzzhost::Require(!error.empty(), "scene", "a refused scene gives no reason");
		return 0;
	}
	try
	{
		std::vector<scenefile::Expectation> expectations;
		std::string expectationError;
		scenefile::ReadExpectations(file, &expectations, &expectationError);
		std::vector<scenefile::SceneLibrary> libraries;
		std::string librariesError;
		scenefile::SceneLibraries(file, "scenes", "plugins", 23000, &libraries, &librariesError);
		scenefile::SceneLibraries(file, "scenes", "plugins", 23000, &libraries, &librariesError,
								  "build/plugins/hld_patchloft/hld_patchloft.so");
	}
	catch (...)
	{
	}
	scene::Node* document = documents::NewSceneDocument(&error);
	fuzzhost::Require(document != nullptr, "scene", "no scene document");
	Build(file, document);
	documents::FreeSceneDocument(document);
	fuzzhost::CheckHost(before, "scene");
	return 0;
}

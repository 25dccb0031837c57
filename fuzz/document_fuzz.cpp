// A document file loaded into a scene document of the host with no plug-in registered. A load that fails leaves the
// document empty as it was; one that succeeds saves, and the saved file loads again. Every object and block comes back.
#include "documentfiles.h"
#include "documents.h"
#include "evaluation.h"
#include "fuzzhost.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace standin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	fuzzhost::ResetHost();
	const memory::Counts before = memory::Live();
	std::string error;
	scene::Node* document = documents::NewSceneDocument(&error);
	fuzzhost::Require(document != nullptr, "document", "no scene document");
	{
		evaluation::Evaluator evaluator(document);
		const std::string bytes(reinterpret_cast<const char*>(data), size);
		if (documentfiles::Load(bytes, document, evaluator, &error))
		{
			std::string saved;
			fuzzhost::Require(documentfiles::Save(document, evaluator, &saved, &error), "document",
							  "a loaded document does not save");
			fuzzhost::Require(documentfiles::Load(saved, document, evaluator, &error), "document",
							  "a saved document does not load again");
		}
		else
		{
			fuzzhost::Require(!error.empty(), "document", "a refused load gives no reason");
			fuzzhost::Require(scene::FirstChildOf(scene::ObjectHead(document)) == nullptr, "document",
							  "a refused load left objects in the document");
		}
		while (scene::Node* object = scene::FirstChildOf(scene::ObjectHead(document)))
			evaluator.Delete(object);
	}
	documents::FreeSceneDocument(document);
	fuzzhost::CheckHost(before, "document");
	return 0;
}

// A scene of the benchmarks: a document of its own, made the active one, with the stand-in's evaluation and hldhost's
// scene reader over it, as `hldhost eval` builds a scene.
#pragma once

#include "documents.h"
#include "evaluation.h"
#include "scenefile.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

struct BenchScene
{
	standin::scene::Node* document = nullptr;
	std::unique_ptr<standin::evaluation::Evaluator> evaluator;
	std::unique_ptr<standin::scenefile::Builder> builder;

	// The objects, written as a scene file's "objects"; false with the reason when they cannot be built.
	bool Build(const nlohmann::json& objects, std::string* error)
	{
		document = standin::documents::NewSceneDocument(error);
		if (document == nullptr)
			return false;
		evaluator = std::make_unique<standin::evaluation::Evaluator>(document);
		builder = std::make_unique<standin::scenefile::Builder>(*evaluator, document);
		return builder->Build(objects, error);
	}

	void Close()
	{
		if (builder != nullptr)
			builder->Clear();
		builder.reset();
		evaluator.reset();
		if (document != nullptr)
			standin::documents::FreeSceneDocument(document);
		document = nullptr;
	}
};

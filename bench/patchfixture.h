// The Patchloft measurements' set-up: a built Patchloft library loaded by the stand-in host with the table of its
// generation, and the patch scene evaluated through it, rebuilt anew on every pass.
#pragma once

#include "evaluation.h"
#include "hld_basetag.h"
#include "loader.h"
#include "objects.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "patchscene.h"

#include <memory>
#include <string>

struct PatchFixture
{
	static constexpr int CELLS = 1024;
	static constexpr const char* NO_REBUILD = "the generator did not rebuild the patch";

	std::unique_ptr<standin::Library> library;
	BenchScene run;
	standin::scene::Node* patch = nullptr;
	standin::scene::Node* edge = nullptr;

	// Loads and starts the library with the host table of `apiVersion` and builds the patch once; false with the
	// reason when any of it fails (Close still undoes what was done).
	bool Open(const std::string& path, int apiVersion, std::string* error)
	{
		standin::LoadOptions options;
		options.apiVersion = apiVersion;
		library = standin::Library::Open(path, options, error);
		if (library == nullptr || !library->Start(error))
			return false;
		if (!run.Build(nlohmann::json::parse(PatchScene(CELLS))["objects"], error))
			return false;
		patch = run.builder->Find("patch");
		edge = run.builder->Find("edge v0");
		if (patch == nullptr || edge == nullptr)
		{
			*error = "the scene has no \"patch\" or no \"edge v0\"";
			return false;
		}
		// The patch must have every cell, each with its UVW record.
		const standin::scene::Node* geometry = Rebuild();
		ostrid::Int32 records = 0;
		if (geometry == nullptr || standin::objects::TagElements(geometry, Tuvw, &records) == nullptr
			|| records != CELLS * CELLS)
		{
			*error = "the generator built no " + std::to_string(CELLS) + " x " + std::to_string(CELLS) + " patch";
			return false;
		}
		return true;
	}

	// Frees the scene and unloads the library; answers the leak check (clean when nothing was loaded).
	standin::LeakReport Close()
	{
		run.Close();
		patch = nullptr;
		edge = nullptr;
		standin::LeakReport leaks;
		if (library != nullptr)
			leaks = library->Unload();
		library.reset();
		return leaks;
	}

	// One pass with an input marked changed, so the generator builds the patch anew; the pass frees the last one.
	const standin::scene::Node* Rebuild()
	{
		standin::objects::SetLocalMatrix(edge, standin::objects::LocalMatrix(edge));
		for (const standin::evaluation::Outcome& outcome : run.evaluator->Evaluate())
			if (outcome.object == patch)
				return outcome.rebuilt ? outcome.geometry : nullptr;
		return nullptr;
	}

	// The body of a benchmark timing the rebuild; false, with the run marked failed, when a pass built no patch.
	bool TimeRebuilds(benchmark::State& state)
	{
		for (auto _ : state)
		{
			const standin::scene::Node* geometry = Rebuild();
			if (geometry == nullptr)
			{
				state.SkipWithError(NO_REBUILD);
				return false;
			}
			benchmark::DoNotOptimize(geometry);
			benchmark::ClobberMemory();
		}
		return true;
	}
};

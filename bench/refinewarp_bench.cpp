// Refinewarp's per-point loop through the loaded 14000 library's ModifyObject, against the same weighing written as a
// plain loop: a tilted plane of 1000 x 1000 points under a hard sphere falloff that takes in about a tenth of them.
// The plain loop applies the plane's matrix and the falloff's inverse placement to every point, weighs it with the
// host's own sphere weight and marks a byte for each point above a half.
//
// The selection-conversion library is withheld while the deformer is timed: ModifyObject then frees its point selection
// after the loop and answers true, so the loop is all it does. The bridge keeps a library's table once it has found
// it, so the library is withheld before the deformer first runs; it comes back only for the check at the end, where
// the polygons the deformer sends for subdivision must be exactly those whose four corners the plain loop marked.
//
// Two variants show where the deformer's time goes beside its falloff samples: one without a thread (no break test per
// point) and one whose falloff stands off the plane (no point selected, so no selection insert).
#include "documents.h"
#include "evaluation.h"
#include "falloffs.h"
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "hld_objectplugin.h"
#include "libraries.h"
#include "loader.h"
#include "nodedata.h"
#include "objects.h"
#include "registry.h"
#include "scene.h"
#include "scenefile.h"
#include "subdivision.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "ratioreporter.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifndef REFINEWARP_LIBRARY
#error "REFINEWARP_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int32;

constexpr Int32 REFINEWARP_ID = 1028435;
constexpr Int32 EXECUTION_PRIORITY = 4900;

constexpr Int32 POINTS_PER_ROW = 1000;
constexpr Int32 CELLS_PER_ROW = POINTS_PER_ROW - 1;
// A sphere of this radius centred on the plane covers pi r^2 of its 10^6 unit cells: about a tenth.
constexpr Float64 RADIUS = 180.0;
constexpr Float64 SELECT_ABOVE = 0.5;

// What the plain loop needs: its own copy of the points, the two placements and the falloff's shape.
struct Problem
{
	std::vector<Vector64> points;
	Matrix64 objectMatrix;
	Matrix64 toFalloff;
	falloffs::Shape shape;
};

// The deformer's selection written straight: every point into world space, then into the falloff's, weighed, and
// marked when it weighs more than a half. `marks` is the caller's, kept from run to run.
void SelectPlainly(const Problem& problem, std::vector<unsigned char>& marks)
{
	const size_t count = problem.points.size();
	marks.resize(count);
	for (size_t i = 0; i < count; ++i)
	{
		const Vector64 local = problem.toFalloff * (problem.objectMatrix * problem.points[i]);
		marks[i] = falloffs::Weight(problem.shape, local) > SELECT_ABOVE ? 1 : 0;
	}
}

// The host, the plug-in library, the plane and its deformers, set up once for the whole program.
struct Host
{
	std::unique_ptr<Library> library;
	BenchScene run;
	scene::Node* plane = nullptr;
	scene::Node* refine = nullptr; // its falloff on the plane
	scene::Node* away = nullptr;   // its falloff wholly above the plane
	OBJECTPLUGIN record{};
	// Gives the thread an evaluation hands its deformers.
	std::unique_ptr<documents::Hierarchy> hierarchy;
	Problem problem;
	std::vector<unsigned char> marks;

	bool Open(std::string* error)
	{
		LoadOptions options;
		options.apiVersion = 14000;
		library = Library::Open(REFINEWARP_LIBRARY, options, error);
		if (library == nullptr || !library->Start(error))
			return false;
		// Before the deformer first asks for the converter, or the bridge would keep the host's table.
		libraries::Substitute(hld::LibSelectionHelper::ID, nullptr);
		hierarchy = std::make_unique<documents::Hierarchy>();

		const registry::Registration* registration = registry::Find(PLUGINTYPE_OBJECT, REFINEWARP_ID);
		if (registration == nullptr
			|| !nodes::ObjectRecordOf(registration->record, registry::RecordGeneration(*registration), &record)
			|| record.ModifyObject == nullptr || record.Execute == nullptr)
		{
			*error = "the library registered no deformer " + std::to_string(REFINEWARP_ID);
			return false;
		}

		// The plane tilted and moved; one deformer's centre on it, the other's 400 units above it.
		const nlohmann::json radius = {{"5106", RADIUS}};
		const nlohmann::json refineObject = {{"name", "refine"},
											 {"type", REFINEWARP_ID},
											 {"parameters", radius},
											 {"matrix", {{"offset", {60.0, 0.0, -40.0}}}}};
		const nlohmann::json awayObject = {{"name", "away"},
										   {"type", REFINEWARP_ID},
										   {"parameters", radius},
										   {"matrix", {{"offset", {60.0, 400.0, -40.0}}}}};
		const nlohmann::json planeObject = {
			{"name", "plane"},
			{"type", "polygon"},
			{"matrix",
			 {{"offset", {30.0, -12.0, 45.0}}, {"v1", {0.955336, 0.29552, 0.0}}, {"v2", {-0.29552, 0.955336, 0.0}}}},
			{"children", nlohmann::json::array({refineObject, awayObject})}};
		if (!run.Build(nlohmann::json::array({planeObject}), error))
			return false;
		plane = run.builder->Find("plane");
		refine = run.builder->Find("refine");
		away = run.builder->Find("away");
		if (plane == nullptr || refine == nullptr || away == nullptr || !FillPlane(error))
			return false;
		for (scene::Node* deformer : {refine, away})
			if (!Execute(deformer))
			{
				*error = "the deformer's Execute failed";
				return false;
			}

		problem.objectMatrix = objects::GlobalMatrix(plane);
		problem.toFalloff = ~objects::GlobalMatrix(refine);
		problem.shape.type = falloffs::FALLOFF_SPHERE;
		problem.shape.radius = RADIUS;
		SelectPlainly(problem, marks);
		size_t marked = 0;
		for (unsigned char mark : marks)
			marked += mark;
		std::printf("the falloff takes in %.1f%% of the plane's points\n",
					100.0 * static_cast<double>(marked) / static_cast<double>(marks.size()));
		return true;
	}

	bool FillPlane(std::string* error)
	{
		if (!objects::ResizeGeometry(plane, POINTS_PER_ROW * POINTS_PER_ROW, CELLS_PER_ROW * CELLS_PER_ROW))
		{
			*error = "out of memory for the plane";
			return false;
		}
		Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(plane, Tpoint, &count));
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(plane, Tpolygon, &count));
		const Float64 middle = 0.5 * CELLS_PER_ROW;
		for (Int32 j = 0; j < POINTS_PER_ROW; ++j)
			for (Int32 i = 0; i < POINTS_PER_ROW; ++i)
				points[i + j * POINTS_PER_ROW] = {i - middle, 0.0, j - middle};
		for (Int32 j = 0; j < CELLS_PER_ROW; ++j)
			for (Int32 i = 0; i < CELLS_PER_ROW; ++i)
			{
				const Int32 a = i + j * POINTS_PER_ROW;
				polygons[i + j * CELLS_PER_ROW] = {a, a + POINTS_PER_ROW, a + POINTS_PER_ROW + 1, a + 1};
			}
		problem.points.assign(points, points + size_t{POINTS_PER_ROW} * POINTS_PER_ROW);
		return true;
	}

	// The execution pass's call, which initialises the deformer's falloff from its container and placement.
	bool Execute(scene::Node* deformer)
	{
		return record.Execute(scene::NodeDataOf(deformer), scene::HandleOf<BaseObject>(deformer),
							  scene::HandleOf<BaseDocument>(run.document), hierarchy->Thread(), EXECUTION_PRIORITY,
							  static_cast<EXECUTIONFLAGS>(0))
			   == EXECUTIONRESULT_OK;
	}

	bool ModifyObject(scene::Node* deformer, BaseThread* thread)
	{
		return record.ModifyObject(scene::NodeDataOf(deformer), scene::HandleOf<BaseObject>(deformer),
								   scene::HandleOf<BaseDocument>(run.document), scene::HandleOf<BaseObject>(plane),
								   objects::GlobalMatrix(plane), objects::GlobalMatrix(deformer), 1.0, 0, thread);
	}

	// With the converter back, the deformer sends the subdivision for exactly the polygons whose corners the plain
	// loop marked. The plane is subdivided afterwards: this runs last.
	bool Agree(std::string* error)
	{
		libraries::Reinstall(hld::LibSelectionHelper::ID);
		const size_t sent = documents::SentCommands().size();
		if (!ModifyObject(refine, hierarchy->Thread()) || documents::SentCommands().size() != sent + 1
			|| documents::SentCommands().back().command != subdivision::MCOMMAND_SUBDIVIDE)
		{
			*error = "the deformer with the converter sent no subdivision";
			return false;
		}
		std::vector<Int32> expected;
		for (Int32 j = 0; j < CELLS_PER_ROW; ++j)
			for (Int32 i = 0; i < CELLS_PER_ROW; ++i)
			{
				const size_t a = static_cast<size_t>(i + j * POINTS_PER_ROW);
				if (marks[a] && marks[a + 1] && marks[a + POINTS_PER_ROW] && marks[a + POINTS_PER_ROW + 1])
					expected.push_back(i + j * CELLS_PER_ROW);
			}
		const std::vector<Int32>& polygons = documents::SentCommands().back().polygons;
		if (polygons != expected)
		{
			*error = "the deformer selected " + std::to_string(polygons.size()) + " polygons, the plain loop "
					 + std::to_string(expected.size());
			return false;
		}
		std::printf("the deformer and the plain loop select the same %zu polygons\n", expected.size());
		return true;
	}

	void Close()
	{
		run.Close();
		hierarchy.reset();
		if (library != nullptr)
			library->Unload();
		library.reset();
	}
};

Host* g_host = nullptr;

void Deform(benchmark::State& state, scene::Node* deformer, BaseThread* thread)
{
	for (auto _ : state)
		if (!g_host->ModifyObject(deformer, thread))
		{
			state.SkipWithError("ModifyObject answered false");
			break;
		}
	state.SetItemsProcessed(state.iterations() * POINTS_PER_ROW * POINTS_PER_ROW);
}

void BM_ModifyObject(benchmark::State& state)
{
	Deform(state, g_host->refine, g_host->hierarchy->Thread());
}

void BM_ModifyObjectWithoutThread(benchmark::State& state)
{
	Deform(state, g_host->refine, nullptr);
}

void BM_ModifyObjectNoneSelected(benchmark::State& state)
{
	Deform(state, g_host->away, g_host->hierarchy->Thread());
}

void BM_PlainLoop(benchmark::State& state)
{
	std::vector<unsigned char> marks;
	for (auto _ : state)
	{
		SelectPlainly(g_host->problem, marks);
		benchmark::DoNotOptimize(marks.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * POINTS_PER_ROW * POINTS_PER_ROW);
}

BENCHMARK(BM_ModifyObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifyObjectWithoutThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModifyObjectNoneSelected)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	Host host;
	g_host = &host;
	if (!host.Open(&error))
	{
		std::fprintf(stderr, "refinewarp_bench: %s\n", error.c_str());
		host.Close();
		return 1;
	}
	bool agree = true;
	int status = RunBenchmarks(argc, argv, [&](const RatioReporter& reporter) {
		agree = host.Agree(&error);
		if (!agree)
			return;
		// Goals set from today's runs (about 5.3, 2.9 and 5.2), with room.
		reporter.PrintRatio("BM_ModifyObject", "BM_PlainLoop", 8.0);
		reporter.PrintRatio("BM_ModifyObjectWithoutThread", "BM_PlainLoop", 4.0);
		reporter.PrintRatio("BM_ModifyObjectNoneSelected", "BM_PlainLoop", 8.0);
	});
	if (!agree)
	{
		std::fprintf(stderr, "refinewarp_bench: %s\n", error.c_str());
		status = 1;
	}
	host.Close();
	return status;
}

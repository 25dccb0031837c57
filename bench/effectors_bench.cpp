// The test effector "push" on a clone generator of 1,000,000 clones, called through its registration's ModifyClones
// entry as the host's pass calls it, against the same arithmetic over std::vector: each clone lifted by
// 10 x strength x weight and its colour moved toward white by strength x weight. Before timing, the program checks
// once that both give the same clones; it prints the ratio entry / loop.
#include "clonedata.h"
#include "clonegenerators.h"
#include "effectors.h"
#include "hld_matrix.h"
#include "loader.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "ratioreporter.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifndef EFFECTORS_LIBRARY
#error "EFFECTORS_LIBRARY names the built test effector library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int32;
using ostrid::Int64;

constexpr Int32 PUSH_ID = 1000213;
constexpr Int32 CLONES = 1000000;
constexpr Float64 STRENGTH = 0.5;

// The same clones as plain vectors.
struct Plain
{
	std::vector<Matrix64> matrices;
	std::vector<Vector64> colours;
	std::vector<Float64> weights;

	void Push(Float64 strength)
	{
		const size_t count = matrices.size();
		for (size_t j = 0; j < count; ++j)
		{
			const Float64 amount = strength * weights[j];
			matrices[j].off = matrices[j].off + Vector64(0, 10, 0) * amount;
			colours[j] = colours[j] + (Vector64(1, 1, 1) - colours[j]) * amount;
		}
	}
};

struct Fixture
{
	std::unique_ptr<Library> library;
	BenchScene scene;
	scene::Node* generator = nullptr;
	scene::Node* push = nullptr;
	NodeData* pushData = nullptr;
	const effectors::Entries* entries = nullptr;
	CloneData* clones = nullptr;
	clones::EffectorValues values{};
	Plain plain;

	bool Open(std::string* error)
	{
		library = Library::Open(EFFECTORS_LIBRARY, LoadOptions{}, error);
		if (library == nullptr || !library->Start(error))
			return false;
		const nlohmann::json objects = {{{"name", "row"},
										 {"type", "cloner"},
										 {"clones", {{"count", CLONES}, {"step", {1, 0, 0}}}},
										 {"effectors", nlohmann::json::array()}},
										{{"name", "push"}, {"type", PUSH_ID}, {"strength", STRENGTH}}};
		if (!scene.Build(objects, error))
			return false;
		generator = scene.builder->Find("row");
		push = scene.builder->Find("push");
		entries = effectors::EntriesOf(PUSH_ID);
		pushData = scene::NodeDataOf(push);
		// The pass lays the clones out; the effector is then called on its clone data directly.
		for (const evaluation::Outcome& outcome : scene.evaluator->Evaluate())
			if (outcome.role == evaluation::Role::Clones && outcome.clones != nullptr)
				clones = const_cast<CloneData*>(outcome.clones->Data());
		if (entries == nullptr || pushData == nullptr || clones == nullptr)
		{
			*error = "the push effector or the generator's clone data is missing";
			return false;
		}
		values.strength = STRENGTH;
		// Weights alternate 1 and 0.5, written into the generator's array; colours start black.
		auto* cloneWeights = static_cast<Float64*>(clonedata::ArrayData(clones, clones::ARRAY_WEIGHT));
		for (Int32 j = 0; j < CLONES; ++j)
			cloneWeights[j] = j % 2 == 0 ? 1.0 : 0.5;
		const auto* matrices = static_cast<const Matrix64*>(clonedata::ArrayData(clones, clones::ARRAY_MATRIX));
		const auto* colours = static_cast<const Vector64*>(clonedata::ArrayData(clones, clones::ARRAY_COLOUR));
		plain.matrices.assign(matrices, matrices + CLONES);
		plain.colours.assign(colours, colours + CLONES);
		plain.weights.assign(cloneWeights, cloneWeights + CLONES);
		return Same(error);
	}

	void Modify()
	{
		entries->ModifyClones(pushData, scene::HandleOf<BaseObject>(push), scene::HandleOf<BaseObject>(generator),
							  scene::HandleOf<BaseDocument>(scene.document), &values, clones);
	}

	// One push each way from the same start gives the same clones.
	bool Same(std::string* error)
	{
		Modify();
		plain.Push(STRENGTH);
		const auto* matrices = static_cast<const Matrix64*>(clonedata::ArrayData(clones, clones::ARRAY_MATRIX));
		const auto* colours = static_cast<const Vector64*>(clonedata::ArrayData(clones, clones::ARRAY_COLOUR));
		for (Int32 j = 0; j < CLONES; ++j)
			if (matrices[j].off != plain.matrices[j].off || colours[j] != plain.colours[j])
			{
				*error = "the effector and the loop disagree at clone " + std::to_string(j);
				return false;
			}
		return true;
	}

	void Close()
	{
		scene.Close();
		if (library != nullptr)
			library->Unload();
		library.reset();
	}
};

Fixture g_fixture;

void PushThroughEntry(benchmark::State& state)
{
	for (auto _ : state)
	{
		g_fixture.Modify();
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * CLONES);
}
BENCHMARK(PushThroughEntry)->Unit(benchmark::kMillisecond);

void PushPlainLoop(benchmark::State& state)
{
	for (auto _ : state)
	{
		g_fixture.plain.Push(STRENGTH);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * CLONES);
}
BENCHMARK(PushPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	int status = 1;
	if (g_fixture.Open(&error))
		status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
			// One call of the entry works every clone, so it should cost little more than the loop: on a quiet
			// machine it measures 1.10 to 1.13, and the goal leaves room above that.
			reporter.PrintRatio("PushThroughEntry", "PushPlainLoop", 1.25);
		});
	else
		std::fprintf(stderr, "cannot set up the clone generator in the stand-in host: %s\n", error.c_str());
	g_fixture.Close();
	return status;
}

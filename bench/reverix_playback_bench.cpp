// Playback of the caching effector on 100,000 clones, called through its registration's ModifyClones entry as the
// host's pass calls it, halfway between two cached frames at factor 1 and clone weights 0.7, against a plain lerp of
// the same elements on std::vector: the cached element toward the next frame's by the fraction, then the live one
// toward that by the weight. Once with only the clones' matrices cached and applied, once with only their colours.
// The program loads the built library, lays the clones out with hldhost's scene reader and the stand-in's pass, and
// builds each cache with the effector's own command; it prints the time per clone and the ratio entry / loop, the
// matrices' with its goal.
#include "clonedata.h"
#include "clonegenerators.h"
#include "documents.h"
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

#ifndef REVERIX_LIBRARY
#error "REVERIX_LIBRARY names the built Reverix library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int32;
using ostrid::Int64;

constexpr Int32 REVERIX_ID = 1055250;
constexpr Int32 CLONES = 100000;
constexpr Float64 FACTOR = 1.0;
constexpr Float64 WEIGHT = 0.7;
// Frame 1.5: cached frames 1 and 2, blended halfway.
constexpr double TIME_NUMERATOR = 3;
constexpr double TIME_DENOMINATOR = 60;
constexpr Float64 FRACTION = 0.5;
// The most matrix playback may take against the plain lerp, and colour playback against its lerp.
constexpr double MATRIX_GOAL = 12;
constexpr double COLOUR_GOAL = 2.5;

// One generator with a caching effector that records and plays back one of its arrays.
struct Played
{
	const char* generator;
	const char* effector;
	Int32 array;
	scene::Node* effectorNode = nullptr;
	NodeData* effectorData = nullptr;
	scene::Node* generatorNode = nullptr;
	CloneData* clones = nullptr;
};

// The same elements as plain vectors: cached frames 1 and 2 and the live clones.
template <typename T>
struct Plain
{
	std::vector<T> current;
	std::vector<T> next;
	std::vector<T> live;
	std::vector<Float64> weights;

	static T Lerp(const T& a, const T& b, Float64 t);

	void Play(Float64 factor, Float64 t)
	{
		const size_t count = live.size();
		for (size_t j = 0; j < count; ++j)
			live[j] = Lerp(live[j], Lerp(current[j], next[j], t), factor * weights[j]);
	}
};

template <>
Vector64 Plain<Vector64>::Lerp(const Vector64& a, const Vector64& b, Float64 t)
{
	return a + (b - a) * t;
}

template <>
Matrix64 Plain<Matrix64>::Lerp(const Matrix64& a, const Matrix64& b, Float64 t)
{
	return {a.off + (b.off - a.off) * t, a.v1 + (b.v1 - a.v1) * t, a.v2 + (b.v2 - a.v2) * t, a.v3 + (b.v3 - a.v3) * t};
}

struct Fixture
{
	std::unique_ptr<Library> library;
	BenchScene scene;
	const effectors::Entries* entries = nullptr;
	clones::EffectorValues values{};
	Played matrices{"matrix row", "matrix cache", clones::ARRAY_MATRIX};
	Played colours{"colour row", "colour cache", clones::ARRAY_COLOUR};
	Plain<Matrix64> plainMatrices;
	Plain<Vector64> plainColours;

	// A generator whose clones move, turn and change colour, and its effector caching frames 1 and 2 of array n only.
	static nlohmann::json Objects(const Played& played, Int32 n)
	{
		nlohmann::json colourList = nlohmann::json::array();
		for (Int32 j = 0; j < 64; ++j)
			colourList.push_back({j / 64.0, 1 - j / 64.0, 0.5});
		nlohmann::json cache = {
			{"1104", {{"link", played.generator}}}, {"1103", true}, {"1110", {{"int", 1}}}, {"1111", {{"int", 2}}}};
		for (Int32 other = 0; other < 2; ++other)
		{
			cache[std::to_string(4000 + other)] = other == n;
			cache[std::to_string(40000 + other)] = other == n;
		}
		return {{{"name", played.generator},
				 {"type", "cloner"},
				 {"tags", {clones::CACHE_TAG_TYPE}},
				 {"clones",
				  {{"count", CLONES},
				   {"step", {1, 0, 0}},
				   {"velocity", {0, 30, 0}},
				   {"rotation", 0.01},
				   {"spin", 3},
				   {"growth", 0.5},
				   {"colours", colourList}}},
				 {"effectors", {played.effector}}},
				{{"name", played.effector}, {"type", REVERIX_ID}, {"parameters", cache}}};
	}

	bool Open(std::string* error)
	{
		library = Library::Open(REVERIX_LIBRARY, LoadOptions{}, error);
		if (library == nullptr || !library->Start(error))
			return false;
		nlohmann::json objects = Objects(matrices, 0);
		for (const nlohmann::json& object : Objects(colours, 1))
			objects.push_back(object);
		if (!scene.Build(objects, error))
			return false;
		entries = effectors::EntriesOf(REVERIX_ID);
		if (entries == nullptr)
		{
			*error = "the caching effector is not registered";
			return false;
		}
		// The plain vectors take the clones of frames 1 and 2 as the generator lays them out.
		if (!Record(1, error) || !Record(2, error))
			return false;
		// Each effector builds its cache with its own command, which steps the document through frames 0 to 2.
		for (Played* played : {&matrices, &colours})
			if (!scene.builder->Command({{"object", played->effector}, {"id", 1114}}, error))
				return false;
		if (!documents::SetTime(scene.document, TIME_NUMERATOR, TIME_DENOMINATOR) || !Live(error))
			return false;
		values.strength = FACTOR;
		return true;
	}

	// Takes the clone data of each generator from a pass at the document's current time.
	bool Pass(std::string* error)
	{
		matrices.clones = colours.clones = nullptr;
		for (const evaluation::Outcome& outcome : scene.evaluator->Evaluate())
			for (Played* played : {&matrices, &colours})
				if (outcome.role == evaluation::Role::Clones && outcome.clones != nullptr
					&& outcome.object == scene.builder->Find(played->generator))
					played->clones = const_cast<CloneData*>(outcome.clones->Data());
		if (matrices.clones == nullptr || colours.clones == nullptr)
		{
			*error = "a generator made no clone data";
			return false;
		}
		return true;
	}

	template <typename T>
	static const T* ArrayOf(const Played& played)
	{
		return static_cast<const T*>(clonedata::ArrayData(played.clones, played.array));
	}

	bool Record(Int32 frame, std::string* error)
	{
		if (!documents::SetFrame(scene.document, frame) || !Pass(error))
			return false;
		const Matrix64* m = ArrayOf<Matrix64>(matrices);
		const Vector64* c = ArrayOf<Vector64>(colours);
		(frame == 1 ? plainMatrices.current : plainMatrices.next).assign(m, m + CLONES);
		(frame == 1 ? plainColours.current : plainColours.next).assign(c, c + CLONES);
		return true;
	}

	// The live clones of the pass at the playback time, their weights set to 0.7 on both sides.
	bool Live(std::string* error)
	{
		if (!Pass(error))
			return false;
		for (Played* played : {&matrices, &colours})
		{
			played->effectorNode = scene.builder->Find(played->effector);
			played->effectorData = scene::NodeDataOf(played->effectorNode);
			played->generatorNode = scene.builder->Find(played->generator);
			auto* weights = static_cast<Float64*>(clonedata::ArrayData(played->clones, clones::ARRAY_WEIGHT));
			if (played->effectorData == nullptr || weights == nullptr)
			{
				*error = "an effector or the clones' weights are missing";
				return false;
			}
			for (Int32 j = 0; j < CLONES; ++j)
				weights[j] = WEIGHT;
		}
		const Matrix64* m = ArrayOf<Matrix64>(matrices);
		const Vector64* c = ArrayOf<Vector64>(colours);
		plainMatrices.live.assign(m, m + CLONES);
		plainColours.live.assign(c, c + CLONES);
		plainMatrices.weights.assign(CLONES, WEIGHT);
		plainColours.weights.assign(CLONES, WEIGHT);
		return true;
	}

	void Modify(const Played& played)
	{
		entries->ModifyClones(played.effectorData, scene::HandleOf<BaseObject>(played.effectorNode),
							  scene::HandleOf<BaseObject>(played.generatorNode),
							  scene::HandleOf<BaseDocument>(scene.document), &values, played.clones);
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

// One pass of `run` over every clone per iteration.
void Timed(benchmark::State& state, void (*run)())
{
	for (auto _ : state)
	{
		run();
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * CLONES);
}
BENCHMARK_CAPTURE(Timed, MatrixPlayback, [] { g_fixture.Modify(g_fixture.matrices); })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Timed, MatrixLerpLoop, [] {
	g_fixture.plainMatrices.Play(FACTOR, FRACTION);
})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Timed, VectorPlayback, [] { g_fixture.Modify(g_fixture.colours); })->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Timed, VectorLerpLoop, [] {
	g_fixture.plainColours.Play(FACTOR, FRACTION);
})->Unit(benchmark::kMicrosecond);

// Nanoseconds per clone of each measured operation (timed in microseconds per pass).
void PrintPerClone(const RatioReporter& reporter)
{
	for (const auto& [name, time] : reporter.times)
		std::printf("%-40s %8.2f ns per clone\n", name.c_str(), time * 1e3 / CLONES);
}

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	int status = 1;
	if (g_fixture.Open(&error))
		status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
			PrintPerClone(reporter);
			reporter.PrintRatio("Timed/MatrixPlayback", "Timed/MatrixLerpLoop", MATRIX_GOAL);
			reporter.PrintRatio("Timed/VectorPlayback", "Timed/VectorLerpLoop", COLOUR_GOAL);
		});
	else
		std::fprintf(stderr, "cannot set up the caching effectors in the stand-in host: %s\n", error.c_str());
	g_fixture.Close();
	return status;
}

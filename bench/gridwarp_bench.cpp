// The Gridwarp deformer bending a wavy 1024 x 1024-cell polygon grid under a cage that is not flat, through the
// stand-in's deformer pass as hldhost runs it, against the same per-point mathematics written as one plain loop over
// std::vector: vertex normals from the face normals (the deformer is restricted by normal), plane coordinates,
// Bernstein weights and the weighted sum of the cage points. Both run for a cage of 3 x 3 and one of 10 x 10 cells.
// Before timing, the program checks once that the pass and the loop give the same points; it refuses to run
// otherwise. It prints the ratio pass / loop for each cage.
#include "documents.h"
#include "evaluation.h"
#include "hld_baseobject.h"
#include "hld_ids.h"
#include "loader.h"
#include "objects.h"
#include "scenefile.h"

#include <benchmark/benchmark.h>

#include "benchscene.h"
#include "ratioreporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifndef GRIDWARP_LIBRARY
#error "GRIDWARP_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Float64;
using ostrid::Int32;

constexpr Int32 DEFORMER_ID = 1040414;
constexpr Int32 CELLS = 1024;
constexpr Int32 POINTS_PER_ROW = CELLS + 1;
constexpr Float64 GRID_SIZE = 1000.0;
// The cage reaches a little beyond the grid, so that every grid point lies inside it by more than rounding.
constexpr Float64 CAGE_SIZE = 1020.0;
// Faces of the grid lean up to about 34 degrees from the cage's normal; within 0.4 radians lie about 60% of the points.
constexpr Float64 NORMAL_ANGLE = 0.4;
// Deformer and loop must agree to this (in the grid's units, about 1e-9 of its size).
constexpr Float64 SAME_POINT = 1e-6;

// The grid's height over (x, y): gentle waves, so that the point normals spread over a range of angles.
Float64 GridHeight(Float64 x, Float64 y)
{
	return 40.0 * std::sin(x / 60.0) * std::cos(y / 80.0);
}

// What the plain loop needs: its own copies of the grid, the cage and the settings.
struct Problem
{
	std::vector<Vector64> points;
	std::vector<CPolygon> polygons;
	std::vector<Vector64> cage;
	Int32 cellsX = 0;
	Int32 cellsY = 0;
	Float64 cageSizeX = 0.0;
	Float64 cageSizeY = 0.0;
	Float64 angle = 0.0;
	Matrix64 objectToModifier;
};

// The deformation as one would write it straight: the sum of the unit face normals at each point, then for each point
// that faces the cage closely enough its plane coordinates in the cage box, the Bernstein weights of both directions
// and the weighted sum of the cage points (every height carried along), back in the object's space. The grid lies
// inside the cage, and points outside it would stay as they are. `normals` and `out` are the caller's, kept from run
// to run as the host keeps its large blocks, so that neither side pays for fresh pages.
void DeformPlainly(const Problem& problem, std::vector<Vector64>& normals, std::vector<Vector64>& out)
{
	const size_t count = problem.points.size();
	const std::vector<Vector64>& points = problem.points;
	normals.assign(count, Vector64{});
	out.resize(count);
	for (const CPolygon& p : problem.polygons)
	{
		const bool quad = p.c != p.d;
		const Vector64 unit = (quad ? Cross(points[p.b] - points[p.d], points[p.c] - points[p.a])
									: Cross(points[p.b] - points[p.a], points[p.c] - points[p.a]))
								  .GetNormalized();
		normals[p.a] = normals[p.a] + unit;
		normals[p.b] = normals[p.b] + unit;
		normals[p.c] = normals[p.c] + unit;
		if (quad)
			normals[p.d] = normals[p.d] + unit;
	}

	// The cage box centred on the modifier, its plane spanned by x and y.
	const Vector64 minimum{-0.5 * problem.cageSizeX, -0.5 * problem.cageSizeY, 0.0};
	const Vector64 axisU{problem.cageSizeX, 0.0, 0.0};
	const Vector64 axisV{0.0, problem.cageSizeY, 0.0};
	const Vector64 planeNormal = Cross(axisU, axisV);
	const Vector64 acrossV = Cross(axisV, planeNormal);
	const Vector64 acrossU = Cross(axisU, planeNormal);
	const Float64 inverseDet = 1.0 / Dot(axisU, acrossV);
	const Float64 inverseE = 1.0 / Dot(axisV, acrossU);
	const Matrix64& toModifier = problem.objectToModifier;
	const Matrix64 toObject = ~toModifier;
	const Vector64 cageNormal = toObject.TransformVector(Vector64{0.0, 0.0, 1.0});
	const Float64 limit = std::cos(problem.angle);

	// C(n, k) from single-precision quotients, as the deformer builds it.
	const auto binomials = [](Int32 n) {
		std::vector<Float64> values;
		for (Int32 k = 0; k <= n; ++k)
		{
			Float64 binomial = 1.0;
			for (Int32 i = 1; i <= k; ++i)
				binomial *= static_cast<Float64>(static_cast<float>(n - k + i) / static_cast<float>(i));
			values.push_back(binomial);
		}
		return values;
	};
	const Int32 nx = problem.cellsX;
	const Int32 ny = problem.cellsY;
	const std::vector<Float64> binomialX = binomials(nx);
	const std::vector<Float64> binomialY = binomials(ny);
	std::vector<Float64> bu(nx + 1);
	std::vector<Float64> bv(ny + 1);
	const std::vector<Vector64>& cage = problem.cage;
	const size_t stride = static_cast<size_t>(nx) + 1;

	for (size_t index = 0; index < count; ++index)
	{
		const Vector64& point = points[index];
		out[index] = point;
		if (limit > Dot(normals[index].GetNormalized(), cageNormal))
			continue;
		const Vector64 local = toModifier * point;
		const Vector64 d = local - minimum;
		const Float64 u = Dot(d, acrossV) * inverseDet;
		const Float64 v = Dot(d, acrossU) * inverseE;
		if (u < 0.0 || u > 1.0 || v < 0.0 || v > 1.0)
			continue;
		for (Int32 k = 0; k <= nx; ++k)
			bu[k] = std::pow(1.0 - u, nx - k) * binomialX[k] * std::pow(u, k);
		for (Int32 l = 0; l <= ny; ++l)
			bv[l] = std::pow(1.0 - v, ny - l) * binomialY[l] * std::pow(v, l);
		Vector64 moved;
		for (Int32 k = 0; k <= nx; ++k)
			for (Int32 l = 0; l <= ny; ++l)
			{
				const Float64 w = bu[k] * bv[l];
				const Vector64& c = cage[k + l * stride];
				moved.x += w * c.x;
				moved.y += w * c.y;
				moved.z += w * (c.z + local.z);
			}
		out[index] = toObject * moved;
	}
}

// The host, the plug-in library and the documents, set up once for the whole program.
struct Host
{
	std::unique_ptr<Library> library;

	bool Open(std::string* error)
	{
		library = Library::Open(GRIDWARP_LIBRARY, LoadOptions{}, error);
		return library != nullptr && library->Start(error);
	}

	void Close()
	{
		if (library != nullptr)
			library->Unload();
		library.reset();
	}
};

// One scene: the grid with a Gridwarp of `cells` x `cells` cells below it, and the same problem as plain vectors.
struct Scene
{
	Int32 cells = 0;
	BenchScene run;
	scene::Node* grid = nullptr;
	Problem problem;
	std::vector<Vector64> plainNormals;
	std::vector<Vector64> plainOut;

	bool Open(Int32 cageCells, std::string* error)
	{
		cells = cageCells;
		// The deformer's settings go through its SetDParameter, as a scene file sets them; the large grid is filled
		// in directly afterwards.
		const nlohmann::json cellCount = {{"int", cells}};
		const nlohmann::json warp = {{"name", "warp"},
									 {"type", DEFORMER_ID},
									 {"parameters",
									  {{"1000", CAGE_SIZE},
									   {"1001", CAGE_SIZE},
									   {"1002", cellCount},
									   {"1003", cellCount},
									   {"1004", {{"int", 1}}},
									   {"1006", true},
									   {"1007", NORMAL_ANGLE}}}};
		const nlohmann::json sceneObjects = nlohmann::json::array(
			{{{"name", "grid"}, {"type", "polygon"}, {"children", nlohmann::json::array({warp})}}});
		if (!run.Build(sceneObjects, error))
			return false;
		grid = run.builder->Find("grid");
		scene::Node* deformer = run.builder->Find("warp");
		if (grid == nullptr || deformer == nullptr || !FillGrid(error) || !BendCage(deformer, error))
			return false;
		problem.cellsX = problem.cellsY = cells;
		problem.cageSizeX = problem.cageSizeY = CAGE_SIZE;
		problem.angle = NORMAL_ANGLE;
		problem.objectToModifier = ~objects::GlobalMatrix(deformer) * objects::GlobalMatrix(grid);
		return Agree(error);
	}

	void Close() { run.Close(); }

	bool FillGrid(std::string* error)
	{
		if (!objects::ResizeGeometry(grid, POINTS_PER_ROW * POINTS_PER_ROW, CELLS * CELLS))
		{
			*error = "out of memory for the grid";
			return false;
		}
		Int32 count = 0;
		auto* points = static_cast<Vector64*>(objects::TagElements(grid, Tpoint, &count));
		auto* polygons = static_cast<CPolygon*>(objects::TagElements(grid, Tpolygon, &count));
		for (Int32 j = 0; j <= CELLS; ++j)
			for (Int32 i = 0; i <= CELLS; ++i)
			{
				const Float64 x = (static_cast<Float64>(i) / CELLS - 0.5) * GRID_SIZE;
				const Float64 y = (static_cast<Float64>(j) / CELLS - 0.5) * GRID_SIZE;
				points[i + j * POINTS_PER_ROW] = {x, y, GridHeight(x, y)};
			}
		// Wound counter-clockwise seen from above, so the faces point along the cage's normal.
		for (Int32 j = 0; j < CELLS; ++j)
			for (Int32 i = 0; i < CELLS; ++i)
			{
				const Int32 a = i + j * POINTS_PER_ROW;
				polygons[i + j * CELLS] = {a, a + 1, a + 1 + POINTS_PER_ROW, a + POINTS_PER_ROW};
			}
		problem.points.assign(points, points + size_t{POINTS_PER_ROW} * POINTS_PER_ROW);
		problem.polygons.assign(polygons, polygons + size_t{CELLS} * CELLS);
		return true;
	}

	// Lifts, lowers and shifts the cage points, so that the weighted sum does real work.
	bool BendCage(scene::Node* warp, std::string* error)
	{
		Int32 count = 0;
		auto* cage = static_cast<Vector64*>(objects::TagElements(warp, Tpoint, &count));
		if (cage == nullptr || count != (cells + 1) * (cells + 1))
		{
			*error = "the deformer holds no cage of " + std::to_string(cells) + " x " + std::to_string(cells)
					 + " cells";
			return false;
		}
		for (Int32 l = 0; l <= cells; ++l)
			for (Int32 k = 0; k <= cells; ++k)
			{
				Vector64& c = cage[k + l * (cells + 1)];
				c.x += 15.0 * std::sin(1.3 * k + 0.4 * l);
				c.y += 15.0 * std::cos(0.7 * k - 1.1 * l);
				c.z += 80.0 * std::sin(0.9 * k) * std::cos(1.7 * l);
			}
		problem.cage.assign(cage, cage + count);
		return true;
	}

	// The deformed copy of one pass; null when the pass gave none.
	const Vector64* Pass(Int32* count)
	{
		for (const evaluation::Outcome& outcome : run.evaluator->Evaluate())
			if (outcome.object == grid && outcome.role == evaluation::Role::Deformed && outcome.geometry != nullptr)
				return static_cast<const Vector64*>(objects::TagElements(outcome.geometry, Tpoint, count));
		return nullptr;
	}

	// Whether the pass and the loop give the same points, with a real share of them moved and of them kept.
	bool Agree(std::string* error)
	{
		Int32 count = 0;
		const Vector64* deformed = Pass(&count);
		if (deformed == nullptr || count != static_cast<Int32>(problem.points.size()))
		{
			*error = "the deformer pass gave no deformed grid";
			return false;
		}
		DeformPlainly(problem, plainNormals, plainOut);
		Float64 largest = 0.0;
		size_t moved = 0;
		for (size_t index = 0; index < plainOut.size(); ++index)
		{
			const Vector64 difference = deformed[index] - plainOut[index];
			largest = std::max({largest, std::fabs(difference.x), std::fabs(difference.y), std::fabs(difference.z),
								std::isfinite(Dot(difference, difference)) ? 0.0 : HUGE_VAL});
			moved += plainOut[index] == problem.points[index] ? 0 : 1;
		}
		std::printf("cage %d x %d: %.1f%% of the points pass the normal test and move; largest difference between "
					"pass and loop %.3g\n",
					cells, cells, 100.0 * static_cast<double>(moved) / static_cast<double>(plainOut.size()), largest);
		if (!(largest <= SAME_POINT))
		{
			*error = "the deformer pass and the plain loop disagree by " + std::to_string(largest);
			return false;
		}
		if (moved < plainOut.size() / 10 || moved > plainOut.size() * 9 / 10)
		{
			*error = "the normal test passes " + std::to_string(moved) + " points, not a realistic share";
			return false;
		}
		return true;
	}
};

Host g_host;
Scene g_scenes[2];

void DeformerPass(benchmark::State& state, Scene& scene)
{
	for (auto _ : state)
	{
		Int32 count = 0;
		const Vector64* points = scene.Pass(&count);
		if (points == nullptr)
		{
			state.SkipWithError("the deformer pass gave no deformed grid");
			break;
		}
		benchmark::DoNotOptimize(points);
		benchmark::ClobberMemory();
	}
}

void PlainLoop(benchmark::State& state, Scene& scene)
{
	for (auto _ : state)
	{
		DeformPlainly(scene.problem, scene.plainNormals, scene.plainOut);
		benchmark::DoNotOptimize(scene.plainOut.data());
		benchmark::ClobberMemory();
	}
}

void DeformerPass3x3(benchmark::State& state)
{
	DeformerPass(state, g_scenes[0]);
}
void PlainLoop3x3(benchmark::State& state)
{
	PlainLoop(state, g_scenes[0]);
}
void DeformerPass10x10(benchmark::State& state)
{
	DeformerPass(state, g_scenes[1]);
}
void PlainLoop10x10(benchmark::State& state)
{
	PlainLoop(state, g_scenes[1]);
}

BENCHMARK(DeformerPass3x3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainLoop3x3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DeformerPass10x10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainLoop10x10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void CloseAll()
{
	for (Scene& scene : g_scenes)
		scene.Close();
	g_host.Close();
}

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	const Int32 cageCells[2] = {3, 10};
	bool ready = g_host.Open(&error);
	for (int k = 0; ready && k < 2; ++k)
		ready = g_scenes[k].Open(cageCells[k], &error);
	if (!ready)
	{
		std::fprintf(stderr, "cannot set up the deformation in the stand-in host: %s\n", error.c_str());
		CloseAll();
		return 1;
	}
	const int status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		// The pass does the loop's per-point work and no more; the goal, set from today's runs (about 0.85 for
		// both cages), leaves room for the host's side of the pass.
		reporter.PrintRatio("DeformerPass3x3", "PlainLoop3x3", 1.5);
		reporter.PrintRatio("DeformerPass10x10", "PlainLoop10x10", 1.5);
	});
	CloseAll();
	return status;
}

// Spherecam's rays through the loaded library's record, as the stand-in's renderer asks for them, against a plain
// latitude/longitude-to-direction loop writing the same 48-byte rays: every pixel of a 4096 x 2048 stereo panorama
// with the effect's defaults, and every pixel of a 6144 x 512 stereo cube strip (corrected mapping). One thread each.
// A render through the renderer first takes the effect's snapshot for the image size. The program prints rays per
// second and the ratio record / loop for each with its goal: at most 3 for the panorama and at most 6 for the strip.
// Where the time goes: the plain loop evaluates two sine-cosine pairs per ray. A panorama ray evaluates one, its
// longitude's, which the direction and the eye offset share; the latitude's pair, the eye and the pole merging of each
// whole row are worked out once when the render starts. Beyond that it pays the camera turn, the normalisation (a
// square root and a division), the row lookup and the record, entry stub and virtual call. A strip ray evaluates no trigonometric term outside the
// merging zones: its longitude's cosine and sine come from the horizontal direction (a square root and a division),
// and only a direction inside a zone (56 % of this strip's: two whole faces and the others' corners) takes an arc
// cosine for its latitude and a cosine for its merging factor. The rest is the face arithmetic, the normalisation and
// their divisions, and the same record, stub and call.
#include "containers.h"
#include "loader.h"
#include "render.h"
#include "scene.h"
#include "spherecam_parameters.h"

#include <benchmark/benchmark.h>

#include "ratioreporter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef SPHERECAM_LIBRARY
#error "SPHERECAM_LIBRARY names the built plug-in library"
#endif

namespace
{

using namespace standin;
using ostrid::Int32;

constexpr Int32 SPHERECAM_ID = 1036331;
constexpr Int32 PROJECTION_CUBE_STRIP = 1;

struct Image
{
	Int32 width;
	Int32 height;
};
constexpr Image PANORAMA{4096, 2048};
constexpr Image STRIP{6144, 512};

// The most each image's rays may take against the plain loop.
constexpr double PANORAMA_GOAL = 3.0;
constexpr double STRIP_GOAL = 6.0;

// The host, the library, a document and the effect, set up once for the whole program.
struct Host
{
	std::unique_ptr<Library> library;
	scene::Node* document = nullptr;
	std::unique_ptr<render::Effect> effect;
	std::vector<render::Ray> rays;

	bool Open(std::string* error)
	{
		LoadOptions options;
		options.apiVersion = 15000;
		library = Library::Open(SPHERECAM_LIBRARY, options, error);
		if (library == nullptr || !library->Start(error))
			return false;
		document = scene::NewDocument();
		if (document == nullptr)
		{
			*error = "out of memory for the document";
			return false;
		}
		effect = render::Effect::Create(SPHERECAM_ID, document, error);
		return effect != nullptr;
	}

	// A render of the image through the renderer, so that the effect takes its snapshot for that size.
	bool Prepare(const Image& image, std::string* error)
	{
		render::Settings settings;
		settings.width = image.width;
		settings.height = image.height;
		settings.shade = render::Shade::DIRECTION;
		render::Image pixels;
		render::Outcome outcome;
		if (!render::Render({effect.get()}, settings, {}, {}, &pixels, &outcome, error))
			return false;
		if (outcome.zeroDirections != 0)
		{
			*error = std::to_string(outcome.zeroDirections) + " rays of the " + std::to_string(image.width) + " x "
					 + std::to_string(image.height) + " image have no direction";
			return false;
		}
		rays.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), render::Ray{});
		return true;
	}

	bool SetProjection(Int32 projection)
	{
		containers::ValueRecord value{containers::VALUE_INT32, 0, 0};
		std::memcpy(&value.payload, &projection, sizeof(projection));
		return containers::SetValue(scene::DataOf(effect->Node()), spherecam::PROJECTION, &value);
	}

	void Close()
	{
		effect.reset();
		if (document != nullptr)
			scene::FreeNode(document);
		document = nullptr;
		if (library != nullptr)
			library->Unload();
		library.reset();
	}
};

Host g_host;

void ThroughTheRecord(benchmark::State& state, const Image& image)
{
	render::Ray* out = g_host.rays.data();
	for (auto _ : state)
	{
		size_t index = 0;
		for (Int32 y = 0; y < image.height; ++y)
			for (Int32 x = 0; x < image.width; ++x)
				g_host.effect->CreateRay(&out[index++], x, y);
		benchmark::DoNotOptimize(out);
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

// The same number of rays as a plain loop: each pixel's longitude and latitude to a unit direction, from the origin.
void PlainLoop(benchmark::State& state, const Image& image)
{
	std::vector<render::Ray> rays(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
	const double pi = std::acos(-1.0);
	for (auto _ : state)
	{
		size_t index = 0;
		for (Int32 y = 0; y < image.height; ++y)
			for (Int32 x = 0; x < image.width; ++x)
			{
				const double latitude = pi / 2 - static_cast<double>(y) / image.height * pi;
				const double longitude = static_cast<double>(x) / image.width * 2 * pi - pi;
				const double ring = std::cos(latitude);
				rays[index++] = render::Ray{
					{0.0, 0.0, 0.0}, {ring * std::sin(longitude), std::sin(latitude), ring * std::cos(longitude)}};
			}
		benchmark::DoNotOptimize(rays.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * image.width * image.height);
}

void BM_PanoramaThroughTheRecord(benchmark::State& state)
{
	std::string error;
	if (!g_host.Prepare(PANORAMA, &error))
	{
		state.SkipWithError(error.c_str());
		return;
	}
	ThroughTheRecord(state, PANORAMA);
}

void BM_PanoramaPlainLoop(benchmark::State& state)
{
	PlainLoop(state, PANORAMA);
}

void BM_CubeStripThroughTheRecord(benchmark::State& state)
{
	std::string error;
	if (!g_host.SetProjection(PROJECTION_CUBE_STRIP) || !g_host.Prepare(STRIP, &error))
	{
		state.SkipWithError(error.empty() ? "out of memory for the projection" : error.c_str());
		return;
	}
	ThroughTheRecord(state, STRIP);
}

void BM_CubeStripPlainLoop(benchmark::State& state)
{
	PlainLoop(state, STRIP);
}

BENCHMARK(BM_PanoramaThroughTheRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanoramaPlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeStripThroughTheRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubeStripPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
	std::string error;
	if (!g_host.Open(&error))
	{
		std::fprintf(stderr, "spherecam_bench: %s\n", error.c_str());
		g_host.Close();
		return 1;
	}
	const int status = RunBenchmarks(argc, argv, [](const RatioReporter& reporter) {
		for (const auto& [name, image] :
			 {std::pair{"BM_PanoramaThroughTheRecord", PANORAMA}, std::pair{"BM_CubeStripThroughTheRecord", STRIP}})
		{
			const auto found = reporter.times.find(name);
			if (found != reporter.times.end() && found->second > 0)
				std::printf("%-40s %.3g rays per second\n", name, // the times are in milliseconds
							1e3 * image.width * image.height / found->second);
		}
		reporter.PrintRatio("BM_PanoramaThroughTheRecord", "BM_PanoramaPlainLoop", PANORAMA_GOAL);
		reporter.PrintRatio("BM_CubeStripThroughTheRecord", "BM_CubeStripPlainLoop", STRIP_GOAL);
	});
	g_host.Close();
	return status;
}

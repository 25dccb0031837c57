/*
 * Runs one render step of a scene run: it checks the step's JSON key by key, creates the PNG file
 * before any work, evaluates the scene into world-space triangles, renders them through the given
 * effects and commits the encoded image. Only after the file is in place does it fill `record`
 * with the size, shade, timing and the rays of the listed pixels. Every failure leaves its reason
 * in `error` and returns false before `record` is touched.
 */
#include "renderstep.h"

#include "pngimage.h"
#include "results.h"
#include "scenefile.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace standin::renderstep
{

using nlohmann::json;
using nlohmann::ordered_json;
using ostrid::Int32;

namespace
{

// Each "shade" text the step accepts, with its mode; the name in the pair is what the record later
// reports.
const std::pair<const char*, render::Shade> SHADES[] = {{"room", render::Shade::ROOM},
														{"direction", render::Shade::DIRECTION}};
// Every key a step may carry; any other key rejects the whole step.
const char* const KEYS[] = {"width", "height", "image", "shade", "rays"};

bool ReadPixels(const json& rays, std::vector<std::pair<Int32, Int32>>* pixels, std::string* error)
{
	// A "rays" that is not an array loops over an empty array, so `valid` stays false, nothing is
	// appended and the message is set.
	bool valid = rays.is_array();
	for (const json& pixel : valid ? rays : json::array())
	{
		Int32 x = 0;
		Int32 y = 0;
		// Once one pixel fails, the short-circuit skips every later read, so later pixels are
		// appended as (0, 0); the false return makes the caller drop the list.
		valid = valid && pixel.is_array() && pixel.size() == 2 && scenefile::ReadInt32(pixel[0], &x)
				&& scenefile::ReadInt32(pixel[1], &y);
		pixels->emplace_back(x, y);
	}
	if (!valid)
		*error = "\"rays\" lists pixels as [x, y], whole numbers";
	return valid;
}

// A vector as the three-number array [x, y, z] used for each ray's origin and direction.
ordered_json VectorJson(const Vector64& v)
{
	return ordered_json::array({v.x, v.y, v.z});
}

// The scene's polygons as triangles, a quadrangle split along its first diagonal.
std::vector<render::Triangle> SceneTriangles(evaluation::Evaluator& evaluator)
{
	std::vector<render::Triangle> triangles;
	// The scene is evaluated once here, and the outcomes are paired with the documents' objects to
	// give world-space faces.
	const std::vector<evaluation::Outcome> outcomes = evaluator.Evaluate();
	for (const results::Entry& entry : results::Collect(evaluator.Documents(), outcomes))
		for (const results::Face& face : results::Faces(entry))
		{
			// With corners 0, 1, 2, 3 a quadrangle becomes the triangles (0, 1, 2) and (0, 2, 3);
			// a triangle adds only the first.
			triangles.push_back({face.corners[0], face.corners[1], face.corners[2]});
			if (face.cornerCount == 4)
				triangles.push_back({face.corners[0], face.corners[2], face.corners[3]});
		}
	return triangles;
}

} // namespace

// Checks run in a fixed order (form, keys, size, image, shade, rays), then the file is created,
// then the effects are checked and the render runs, so the first problem found is the one
// reported.
bool Run(const json& step, const std::string& folder, const std::vector<const render::Effect*>& effects,
		 const Matrix64& camera, evaluation::Evaluator& evaluator, ordered_json* record, std::string* error)
{
	if (!step.is_object())
	{
		*error = "a render step is {\"width\": W, \"height\": H, \"image\": \"x.png\", ...}";
		return false;
	}
	for (const auto& [key, value] : step.items())
		if (std::find(std::begin(KEYS), std::end(KEYS), key) == std::end(KEYS))
		{
			*error = "a render step has no \"" + key + "\"; it takes width, height, image, shade and rays";
			return false;
		}
	render::Settings settings;
	settings.camera = camera;
	// `contains` is checked first, so the lookups below only read keys that are present.
	if (!step.contains("width") || !step.contains("height") || !scenefile::ReadInt32(step["width"], &settings.width)
		|| !scenefile::ReadInt32(step["height"], &settings.height))
	{
		*error = "a render step gives \"width\" and \"height\", whole numbers of pixels";
		return false;
	}
	if (!render::ValidSize(settings.width, settings.height, error))
		return false;
	const json image = step.value("image", json());
	if (!image.is_string() || image.get<std::string>().empty())
	{
		*error = "a render step names its \"image\", the PNG file it writes";
		return false;
	}
	// An absent "shade" means "room"; a non-string value matches no entry and is quoted back
	// through its dump.
	const json shade = step.value("shade", json("room"));
	const auto named = std::find_if(std::begin(SHADES), std::end(SHADES),
									[&](const auto& entry) { return shade.is_string() && shade == entry.first; });
	if (named == std::end(SHADES))
	{
		*error = "\"shade\" is \"room\" or \"direction\", not " + shade.dump();
		return false;
	}
	settings.shade = named->second;
	std::vector<std::pair<Int32, Int32>> pixels;
	// "rays" is optional; without it `pixels` stays empty and the record's "rays" is an empty
	// array.
	if (step.contains("rays") && !ReadPixels(step["rays"], &pixels, error))
		return false;
	// The file is made first, so that a path that cannot be written is said before anything renders.
	const std::string path = (std::filesystem::path(folder) / image.get<std::string>()).string();
	std::unique_ptr<results::FileOutput> file = results::FileOutput::Create(path, error);
	if (file == nullptr)
		return false;
	// Returning here drops `file` uncommitted, and its destructor discards the output, so no image
	// appears at `path`.
	if (effects.empty())
	{
		*error = "the scene has no render effect (\"effects\")";
		return false;
	}
	const std::vector<render::Triangle> triangles = SceneTriangles(evaluator);
	render::Image picture;
	render::Outcome outcome;
	// `outcome.listed` is read below by the index of each entry in `pixels`, one ray per listed
	// pixel.
	if (!render::Render(effects, settings, triangles, pixels, &picture, &outcome, error))
		return false;
	std::string bytes;
	if (!png::Encode(picture.rgb.data(), picture.width, picture.height, &bytes, error))
		return false;
	// The bytes are only buffered here; Commit closes the stream and moves the file into place,
	// and a failure there takes its message from the writer.
	file->Out().Text(bytes);
	if (!file->Commit())
	{
		*error = file->Out().Error();
		return false;
	}

	(*record)["render"] = image;
	(*record)["width"] = settings.width;
	(*record)["height"] = settings.height;
	(*record)["shade"] = named->first;
	(*record)["raysPerSecond"] =
		outcome.seconds > 0.0 ? static_cast<double>(outcome.rays) / outcome.seconds : static_cast<double>(outcome.rays);
	(*record)["zeroDirections"] = outcome.zeroDirections;
	(*record)["allocations"] = outcome.allocations;
	// One record per listed pixel, in the order the step listed them.
	ordered_json& rays = (*record)["rays"] = ordered_json::array();
	for (size_t i = 0; i < pixels.size(); ++i)
		rays.push_back({{"pixel", {pixels[i].first, pixels[i].second}},
						{"origin", VectorJson(outcome.listed[i].origin)},
						{"direction", VectorJson(outcome.listed[i].direction)}});
	return true;
}

} // namespace standin::renderstep

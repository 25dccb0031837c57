// The render step of `hldhost eval`: the scene, evaluated, rendered through its render effects into a PNG image, and
// what the render asked of the effect listed.
#pragma once

#include "evaluation.h"
#include "render.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace standin::renderstep
{

// The step {"width": W, "height": H, "image": "x.png", "shade": "room" | "direction", "rays": [[x, y], ...]}: the
// scene's documents evaluated once, then rendered through `effects` with the scene's `camera`. The image goes to its
// path relative to `folder` (the working directory when empty), so that scenes kept with the source render where the
// run writes. `record`
// gets "render" (the image as named), the size, the shade, "raysPerSecond", "zeroDirections", "allocations" (host blocks asked for during the ray loop) and "rays", each listed
// pixel with the origin and direction of its ray. False with the reason when the step is not of that form, the image
// cannot be written, the scene has no render effect or the render fails.
bool Run(const nlohmann::json& step, const std::string& folder, const std::vector<const render::Effect*>& effects,
		 const Matrix64& camera, evaluation::Evaluator& evaluator, nlohmann::ordered_json* record, std::string* error);

} // namespace standin::renderstep

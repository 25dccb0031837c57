// The draw step of `hldhost eval`: a plug-in object draws itself into a view, pass by pass, as the host asks it to in
// a redraw. The step lists what each pass answered and drew; the picture shows the drawing over the geometry of the
// last evaluation, as SVG.
#pragma once

#include "evaluation.h"
#include "results.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace standin::drawstep
{

// The step {"object": NAME, "passes": [...], "view": "front" | "side" | "top", "highlight": [r, g, b] or null} for
// `object`: its Draw in each pass, into one view. `record` gets "draw", "view" and "passes"; `svg` the picture over
// `backdrop`. False with the reason when the step is not of that form or the object does not draw.
bool Run(const nlohmann::json& step, scene::Node* object, evaluation::Evaluator& evaluator,
		 const std::vector<results::Segment>& backdrop, nlohmann::ordered_json* record, std::string* svg,
		 std::string* error);

} // namespace standin::drawstep

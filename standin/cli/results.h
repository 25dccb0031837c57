// What `hldhost eval` writes: the geometry of each evaluation as JSON, and the last evaluation as Wavefront OBJ.
#pragma once

#include "evaluation.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace standin::results
{

// One entry per object with geometry after a pass, in document order: a generator's cache, a deformed copy, or the
// points of a plain polygon or spline object. Everything is copied out, so it outlives the scene.
struct Entry
{
	std::string name;
	std::string role; // "generator", "deformed" or "object"
	std::string cache; // generators: "rebuilt" or "returned"
	nlohmann::ordered_json geometry; // null when there is none
	std::vector<std::array<double, 3>> worldPoints;
};

// The documents' entries, one document after the other.
std::vector<Entry> Collect(const std::vector<scene::Node*>& documents,
						   const std::vector<evaluation::Outcome>& outcomes);

nlohmann::ordered_json ToJson(const std::vector<Entry>& entries);
std::string ToObj(const std::vector<Entry>& entries);

} // namespace standin::results

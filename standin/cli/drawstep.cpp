/*
 * Runs the draw step: it reads the passes and view the step asks for, has the evaluator call the
 * object's Draw once per pass into one recording view, then turns the recorded calls into a record
 * per pass and an SVG picture. The view's call list grows across passes, so each pass reads only
 * the calls added since the size taken before it. The pen, matrix and point size carry over from
 * one pass to the next. The world-space marks gathered from every pass feed Picture, which fits
 * them and the backdrop segments into one square.
 */
#include "drawstep.h"

#include "drawing.h"
#include "hld_matrix.h"
#include "scenefile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace standin::drawstep
{

using nlohmann::json;
using nlohmann::ordered_json;
using ostrid::Int32;

namespace
{

// The order here is also the order of the passes drawn when the step has no "passes" key.
const std::pair<const char*, Int32> PASSES[] = {{"object", 0}, {"box", 1}, {"handles", 2}, {"highlights", 3}};
const std::pair<const char*, drawing::ViewAxis> VIEWS[] = {
	{"front", drawing::ViewAxis::FRONT}, {"side", drawing::ViewAxis::SIDE}, {"top", drawing::ViewAxis::TOP}};
const std::pair<Int32, const char*> RESULTS[] = {{0, "FAILURE"}, {1, "OK"}, {2, "SKIP"}};

// A pass by name or by its number: the passes from 4 on go to the object's default, as the host's X-ray passes do.
bool ReadPasses(const json& step, std::vector<Int32>* passes, std::string* error)
{
	if (!step.contains("passes"))
	{
		for (const auto& [name, pass] : PASSES)
			passes->push_back(pass);
		return true;
	}
	const json& list = step["passes"];
	// A list that is not an array, or is empty, is swapped for an empty array, so the loop is
	// skipped and the step fails.
	bool valid = list.is_array() && !list.empty();
	for (const json& item : valid ? list : json::array())
	{
		const auto named = std::find_if(std::begin(PASSES), std::end(PASSES),
										[&](const auto& pass) { return item.is_string() && item == pass.first; });
		Int32 number = 0;
		if (named != std::end(PASSES))
			passes->push_back(named->second);
		else if (!item.is_string() && scenefile::ReadInt32(item, &number) && number >= 0)
			passes->push_back(number);
		else
			valid = false;
	}
	if (!valid)
		*error = "\"passes\" lists passes: \"object\", \"box\", \"handles\", \"highlights\" or a number from 0";
	return valid;
}

std::string PassName(Int32 pass)
{
	for (const auto& [name, number] : PASSES)
		if (number == pass)
			return name;
	// A pass with no name is written as its number, so pass 5 becomes "5".
	return std::to_string(pass);
}

ordered_json ResultOf(Int32 result)
{
	for (const auto& [number, name] : RESULTS)
		if (number == result)
			return name;
	// A result not in RESULTS stays a plain number in the record, so 7 is written as 7.
	return result;
}

ordered_json VectorJson(const Vector64& v)
{
	return ordered_json::array({v.x, v.y, v.z});
}

// A pen's colour, with the view colour id it is when it is one.
ordered_json PenJson(const Vector64& colour)
{
	ordered_json pen = {{"pen", VectorJson(colour)}};
	if (const std::optional<Int32> id = drawing::ViewColorId(colour))
		pen["viewColour"] = *id;
	return pen;
}

// Something drawn, in world space, for the picture.
struct Mark
{
	enum class Kind
	{
		LINE,
		POINT,
		HANDLE,
	};
	Kind kind;
	Vector64 from;
	Vector64 to;
	Vector64 colour;
	double size = 0.0;
};

// The calls of one pass as the step lists them, and their marks in world space: lines and points lie in the space of
// the last matrix set, the world's before any.
ordered_json Drawn(const std::vector<drawing::Call>& calls, size_t begin, size_t end, Matrix64* matrix, Vector64* pen,
				   double* pointSize, std::vector<Mark>* marks)
{
	// "lines" counts the LINE calls; "points" gets one group per POINTS call, with the pen, size
	// and count in force at that call.
	ordered_json pass = {{"lines", 0}, {"points", ordered_json::array()}, {"drawn", ordered_json::array()}};
	ordered_json& drawn = pass["drawn"];
	for (size_t i = begin; i < end; ++i)
	{
		const drawing::Call& call = calls[i];
		switch (call.kind)
		{
			case drawing::CallKind::SET_PEN:
				*pen = call.point;
				drawn.push_back(PenJson(call.point));
				break;
			case drawing::CallKind::SET_MATRIX:
				*matrix = drawing::ToMatrix64(call.matrix);
				drawn.push_back({{"matrix",
								  {{"offset", VectorJson(matrix->off)},
								   {"v1", VectorJson(matrix->v1)},
								   {"v2", VectorJson(matrix->v2)},
								   {"v3", VectorJson(matrix->v3)}}}});
				break;
			case drawing::CallKind::LINE:
				pass["lines"] = pass["lines"].get<int>() + 1;
				drawn.push_back({{"line", {VectorJson(call.point), VectorJson(call.to)}}});
				// Each mark takes the matrix and pen in force at the call, so a later SET_MATRIX
				// or SET_PEN does not move or recolour what was already drawn. A line's size stays
				// 0.
				marks->push_back({Mark::Kind::LINE, *matrix * call.point, *matrix * call.to, *pen});
				break;
			case drawing::CallKind::POINT_SIZE:
				*pointSize = call.size;
				drawn.push_back({{"pointSize", call.size}});
				break;
			case drawing::CallKind::POINTS:
			{
				ordered_json points = ordered_json::array();
				for (const Vector32& p : call.points)
				{
					const Vector64 local{p.x, p.y, p.z};
					points.push_back(VectorJson(local));
					// A point keeps the point size set last; it starts at 1 in Run.
					marks->push_back({Mark::Kind::POINT, *matrix * local, {}, *pen, *pointSize});
				}
				ordered_json group = PenJson(*pen);
				group["size"] = *pointSize;
				group["count"] = call.points.size();
				pass["points"].push_back(std::move(group));
				drawn.push_back({{"points", std::move(points)}});
				break;
			}
			case drawing::CallKind::DRAW_HANDLE:
				drawn.push_back({{"handle", VectorJson(call.point)}, {"kind", call.value}});
				// A handle always has size 6, so Picture draws it as an outlined square 6 pixels
				// across, whatever point size is set.
				marks->push_back({Mark::Kind::HANDLE, *matrix * call.point, {}, *pen, 6.0});
				break;
		}
		// What a host library drew for the object (its falloff, say) is shown as the object's own drawing, named.
		if (call.library != nullptr && !drawn.empty())
			drawn.back()["by"] = call.library;
	}
	return pass;
}

std::string Hex(const Vector64& colour)
{
	const auto byte = [](double c) {
		// Each channel is clamped to 0..1 and scaled to a byte, and a channel that is not finite
		// becomes 0: 0.5 gives lround(127.5) = 128, written "80".
		return std::isfinite(c) ? static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)) : 0;
	};
	// Eight bytes hold "#", six hex digits and the terminator.
	char text[8];
	std::snprintf(text, sizeof(text), "#%02x%02x%02x", byte(colour.x), byte(colour.y), byte(colour.z));
	return text;
}

bool Finite(const Vector64& v)
{
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The picture: the backdrop in grey, then the marks in their pens' colours, seen as the view sees them and fitted
// into 600 pixels with a margin. What is not finite has no place in it and is left out.
std::string Picture(const drawing::Camera& camera, const std::vector<results::Segment>& backdrop,
					const std::vector<Mark>& marks)
{
	constexpr double SIDE = 600.0;
	constexpr double MARGIN = 20.0;
	// The bounds start inverted at infinity, so the first finite point sets them all; if there is
	// none they stay infinite and are reset to 0 below.
	double minX = std::numeric_limits<double>::infinity();
	double minY = minX;
	double maxX = -minX;
	double maxY = -minX;
	const auto take = [&](const Vector64& world) {
		if (!Finite(world))
			return;
		const Vector64 c = drawing::ToCamera(camera, world);
		minX = std::min(minX, c.x);
		maxX = std::max(maxX, c.x);
		minY = std::min(minY, c.y);
		maxY = std::max(maxY, c.y);
	};
	for (const results::Segment& segment : backdrop)
	{
		take(segment.from);
		take(segment.to);
	}
	for (const Mark& mark : marks)
	{
		take(mark.from);
		if (mark.kind == Mark::Kind::LINE)
			take(mark.to);
	}
	// The larger extent sets one scale for both axes, which keeps proportions. For example, bounds
	// 10 wide and 5 tall give scale 560/10 = 56, padX 0 and padY (560 − 280)/2 = 140.
	const double extent = std::max(maxX - minX, maxY - minY);
	// A single point, or nothing finite, gives a zero or infinite extent; the scale is then 1 so
	// no division by zero occurs.
	const double scale = std::isfinite(extent) && extent > 0.0 ? (SIDE - 2 * MARGIN) / extent : 1.0;
	if (!std::isfinite(minX))
		minX = maxX = minY = maxY = 0.0;
	// The narrower side is centred.
	const double padX = (SIDE - 2 * MARGIN - (maxX - minX) * scale) / 2;
	const double padY = (SIDE - 2 * MARGIN - (maxY - minY) * scale) / 2;
	const auto screen = [&](const Vector64& world) {
		const Vector64 c = drawing::ToCamera(camera, world);
		// Y is measured down from maxY because SVG's y axis grows downward, so the view's top is
		// drawn at the top.
		return std::pair{MARGIN + padX + (c.x - minX) * scale, MARGIN + padY + (maxY - c.y) * scale};
	};

	std::string svg =
		"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"600\" viewBox=\"0 0 600 600\">\n"
		"<rect width=\"600\" height=\"600\" fill=\"white\"/>\n";
	// snprintf truncates any element longer than this buffer instead of overrunning it.
	char line[256];
	const auto lineElement = [&](const Vector64& from, const Vector64& to, const std::string& stroke, double width) {
		if (!Finite(from) || !Finite(to))
			return;
		const auto [x1, y1] = screen(from);
		const auto [x2, y2] = screen(to);
		std::snprintf(line, sizeof(line),
					  "<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n",
					  x1, y1, x2, y2, stroke.c_str(), width);
		svg += line;
	};
	// The backdrop is written first, so the marks are painted over it.
	for (const results::Segment& segment : backdrop)
		lineElement(segment.from, segment.to, "#c0c0c0", 0.5);
	for (const Mark& mark : marks)
	{
		if (mark.kind == Mark::Kind::LINE)
		{
			lineElement(mark.from, mark.to, Hex(mark.colour), 1.0);
			continue;
		}
		if (!Finite(mark.from))
			continue;
		const auto [x, y] = screen(mark.from);
		// Sizes below 1 are drawn as 1: a point of size 4 becomes a circle of radius 2.
		const double half = std::max(mark.size, 1.0) / 2.0;
		if (mark.kind == Mark::Kind::POINT)
			std::snprintf(line, sizeof(line), "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\" fill=\"%s\"/>\n", x, y, half,
						  Hex(mark.colour).c_str());
		else
			std::snprintf(line, sizeof(line),
						  "<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"none\" stroke=\"%s\"/>\n",
						  x - half, y - half, 2 * half, 2 * half, Hex(mark.colour).c_str());
		svg += line;
	}
	svg += "</svg>\n";
	return svg;
}

} // namespace

bool Run(const json& step, scene::Node* object, evaluation::Evaluator& evaluator,
		 const std::vector<results::Segment>& backdrop, ordered_json* record, std::string* svg, std::string* error)
{
	// Any key other than the four the step takes fails the step before anything is drawn.
	for (const auto& [key, value] : step.items())
		if (key != "object" && key != "passes" && key != "view" && key != "highlight")
		{
			*error = "a draw step has no \"" + key + "\"; it takes object, passes, view and highlight";
			return false;
		}
	std::vector<Int32> passes;
	if (!ReadPasses(step, &passes, error))
		return false;
	drawing::Camera camera;
	// With no "view" key the step draws the front view.
	const json view = step.value("view", json("front"));
	const auto axis = std::find_if(std::begin(VIEWS), std::end(VIEWS),
								   [&](const auto& named) { return view.is_string() && view == named.first; });
	if (axis == std::end(VIEWS))
	{
		*error = "\"view\" is \"front\", \"side\" or \"top\"";
		return false;
	}
	camera.axis = axis->second;
	drawing::View target(camera);
	Vector64 highlight;
	// An absent "highlight" leaves the view's own setting; null sets no highlight colour;
	// otherwise the three numbers are passed as the colour.
	if (step.contains("highlight"))
	{
		if (!step["highlight"].is_null() && !scenefile::ReadVector(step["highlight"], &highlight))
		{
			*error = "\"highlight\" is a colour of three numbers, or null for a view without one";
			return false;
		}
		target.SetHighlightColor(step["highlight"].is_null() ? nullptr : &highlight);
	}

	(*record)["draw"] = scene::NameOf(object);
	(*record)["view"] = axis->first;
	ordered_json& passRecords = (*record)["passes"] = ordered_json::array();
	// These persist across passes, so a pass that sets no matrix or pen draws with what the
	// previous pass left.
	Matrix64 matrix;
	Vector64 pen;
	double pointSize = 1.0;
	std::vector<Mark> marks;
	for (Int32 pass : passes)
	{
		// The call count before the pass marks where this pass's calls begin in the shared list.
		const size_t begin = target.Calls().size();
		Int32 result = 0;
		// If any pass fails to draw, the whole step fails: the record keeps only the passes
		// finished so far and no picture is made.
		if (!evaluator.Draw(object, pass, target.Draw(), &result, error))
			return false;
		ordered_json passRecord = {{"pass", PassName(pass)}, {"result", ResultOf(result)}};
		// The counts and drawn calls are merged into the record after "pass" and "result".
		passRecord.update(Drawn(target.Calls(), begin, target.Calls().size(), &matrix, &pen, &pointSize, &marks));
		passRecords.push_back(std::move(passRecord));
	}
	*svg = Picture(camera, backdrop, marks);
	return true;
}

} // namespace standin::drawstep

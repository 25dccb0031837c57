/*
 * Splits the selected polygons of a polygon object into parts around their edge midpoints and
 * centres. SubdividePolygonSelection copies the object's point, polygon and UVW tags into a Mesh
 * and marks the selected polygons in a flag vector. It bounds the growth of all rounds and runs
 * SubdivideOnce once per round, with each round's flags feeding the next. Only then does it resize
 * the object's arrays, copy the mesh back and replace the selection with runs of the final flags.
 * Within a round, one map from edge to midpoint index lets neighbouring selected polygons share a
 * midpoint.
 */
#include "subdivision.h"

#include "objects.h"
#include "selections.h"

#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace standin::subdivision
{

namespace
{

using ostrid::Int;

// A triangle repeats its third corner as the fourth, so c == d alone decides whether it has three
// sides or four.
bool IsTriangle(const CPolygon& polygon)
{
	return polygon.c == polygon.d;
}

// The fourth corner is checked too; Growth and SubdivideOnce both skip a polygon that fails, so
// the count and the work agree.
bool InRange(const CPolygon& polygon, size_t points)
{
	for (Int32 corner : {polygon.a, polygon.b, polygon.c, polygon.d})
		if (corner < 0 || static_cast<size_t>(corner) >= points)
			return false;
	return true;
}

Vector64 Mean(const Vector64& a, const Vector64& b)
{
	return (a + b) * 0.5;
}

// The new points and polygons one round makes, counted before anything is made.
std::pair<Int, Int> Growth(const Mesh& mesh, const std::vector<bool>& selected)
{
	// Keyed by the edge with its smaller index first, so (3, 7) and (7, 3) are one edge; only the
	// keys matter.
	std::map<std::pair<Int32, Int32>, bool> edges;
	Int points = 0;
	Int polygons = 0;
	for (size_t p = 0; p < mesh.polygons.size(); ++p)
	{
		const CPolygon& polygon = mesh.polygons[p];
		if (!selected[p] || !InRange(polygon, mesh.points.size()))
			continue;
		const bool triangle = IsTriangle(polygon);
		const std::array<Int32, 4> corners = {polygon.a, polygon.b, polygon.c, polygon.d};
		const size_t sides = triangle ? 3 : 4;
		for (size_t k = 0; k < sides; ++k)
		{
			const Int32 from = corners[k];
			const Int32 to = corners[(k + 1) % sides];
			if (edges.emplace(std::minmax(from, to), true).second)
				++points;
		}
		// One centre point, and sides - 1 new polygons because the first part reuses the polygon's
		// slot: 3 for a quad, 2 for a triangle.
		points += 1;
		polygons += static_cast<Int>(sides) - 1;
	}
	return {points, polygons};
}

} // namespace

bool SubdivideOnce(Mesh* mesh, std::vector<bool>* selected)
{
	const auto [newPoints, newPolygons] = Growth(*mesh, *selected);
	// Checked before anything changes, which is what leaves the mesh untouched on false.
	if (static_cast<Int>(mesh->points.size()) + newPoints > MAX_ELEMENTS
		|| static_cast<Int>(mesh->polygons.size()) + newPolygons > MAX_ELEMENTS)
		return false;

	// UVW is split only when there is one entry per polygon.
	const bool hasUvw = mesh->uvw.size() == mesh->polygons.size() && !mesh->uvw.empty();
	std::map<std::pair<Int32, Int32>, Int32> midpoints;
	const auto midpoint = [&](Int32 from, Int32 to) {
		const auto key = std::minmax(from, to);
		// The next point index is offered as the candidate; for an edge already split, emplace
		// keeps the old index and nothing is appended.
		const auto [at, made] = midpoints.emplace(key, static_cast<Int32>(mesh->points.size()));
		if (made)
			mesh->points.push_back(
				Mean(mesh->points[static_cast<size_t>(from)], mesh->points[static_cast<size_t>(to)]));
		return at->second;
	};

	// Corners are checked against the points the round started with, not those it has made so far.
	const size_t pointsBefore = mesh->points.size();
	// Only the polygons present at the start are visited, so parts appended this round are not
	// split again.
	const size_t before = mesh->polygons.size();
	std::vector<bool> parts(before, false);
	for (size_t p = 0; p < before; ++p)
	{
		// A copy, because slot p is overwritten below and push_back may move the array.
		const CPolygon polygon = mesh->polygons[p];
		if (!(*selected)[p] || !InRange(polygon, pointsBefore))
			continue;
		const size_t sides = IsTriangle(polygon) ? 3 : 4;
		const std::array<Int32, 4> corners = {polygon.a, polygon.b, polygon.c, polygon.d};
		std::array<Int32, 4> mids{};
		Vector64 centre;
		for (size_t k = 0; k < sides; ++k)
		{
			mids[k] = midpoint(corners[k], corners[(k + 1) % sides]);
			centre = centre + mesh->points[static_cast<size_t>(corners[k])];
		}
		const auto middle = static_cast<Int32>(mesh->points.size());
		mesh->points.push_back(centre * (1.0 / static_cast<double>(sides)));

		std::array<Vector64, 4> uv{};
		std::array<Vector64, 4> uvMids{};
		Vector64 uvCentre;
		if (hasUvw)
		{
			const UVWStruct& source = mesh->uvw[p];
			uv = {source.a, source.b, source.c, source.d};
			for (size_t k = 0; k < sides; ++k)
			{
				uvMids[k] = Mean(uv[k], uv[(k + 1) % sides]);
				uvCentre = uvCentre + uv[k];
			}
			uvCentre = uvCentre * (1.0 / static_cast<double>(sides));
		}

		// Part k holds corner k: the midpoint before it, the corner, the midpoint after it and the centre, in the
		// polygon's own turning order.
		for (size_t k = 0; k < sides; ++k)
		{
			const size_t previous = (k + sides - 1) % sides;
			// For quad a, b, c, d, part 0 is (mid(d, a), a, mid(a, b), centre).
			const CPolygon part{mids[previous], corners[k], mids[k], middle};
			const UVWStruct partUv{uvMids[previous], uv[k], uvMids[k], uvCentre};
			if (k == 0)
			{
				// Part 0 stays at index p, so no other polygon moves.
				mesh->polygons[p] = part;
				if (hasUvw)
					mesh->uvw[p] = partUv;
				parts[p] = true;
				continue;
			}
			mesh->polygons.push_back(part);
			if (hasUvw)
				mesh->uvw.push_back(partUv);
			parts.push_back(true);
		}
	}
	*selected = std::move(parts);
	return true;
}

namespace
{

template <typename T>
std::vector<T> Elements(const scene::Node* object, Int32 tagType)
{
	Int32 count = 0;
	const auto* elements = static_cast<const T*>(objects::TagElements(object, tagType, &count));
	return elements != nullptr ? std::vector<T>(elements, elements + count) : std::vector<T>{};
}

template <typename T>
bool Store(scene::Node* object, Int32 tagType, const std::vector<T>& elements)
{
	// Writes only into a tag that already holds exactly as many elements, so the object must be
	// resized first.
	Int32 count = 0;
	void* target = objects::TagElements(object, tagType, &count);
	if (target == nullptr || count != static_cast<Int32>(elements.size()))
		return false;
	if (!elements.empty())
		std::memcpy(target, elements.data(), elements.size() * sizeof(T));
	return true;
}

} // namespace

bool SubdividePolygonSelection(scene::Node* object, Int32 rounds)
{
	Int32 pointCount = 0;
	Int32 polygonCount = 0;
	if (object == nullptr || scene::KindOf(object) != scene::NodeKind::Object
		|| objects::TagElements(object, Tpoint, &pointCount) == nullptr
		|| objects::TagElements(object, Tpolygon, &polygonCount) == nullptr
		|| !objects::KeepsSelection(object, objects::SelectionKind::Polygon))
		return false;
	BaseSelect* selection = objects::Selection(object, objects::SelectionKind::Polygon);
	if (selection == nullptr)
		return false;

	Mesh mesh{Elements<Vector64>(object, Tpoint), Elements<CPolygon>(object, Tpolygon),
			  Elements<UVWStruct>(object, Tuvw)};
	std::vector<bool> selected(mesh.polygons.size(), false);
	Int parts = 0;
	// Indices past the polygon count are ignored; parts counts the selected ones.
	for (const auto& [first, last] : selections::Segments(selection))
		for (Int index = first; index <= last && index < static_cast<Int>(selected.size()); ++index)
		{
			selected[static_cast<size_t>(index)] = true;
			++parts;
		}
	// Bounded before any work: a round adds at most five points and three polygons for each selected polygon, which
	// becomes at most four.
	Int points = static_cast<Int>(mesh.points.size());
	Int polygons = static_cast<Int>(mesh.polygons.size());
	// For one selected polygon and two rounds, points grow by 5 and then 20, polygons by 3 and
	// then 12. This is an upper bound, since triangles and shared edges add less.
	for (Int32 round = 0; round < rounds && parts > 0; ++round)
	{
		points += 5 * parts;
		polygons += 3 * parts;
		parts *= 4;
		if (points > MAX_ELEMENTS || polygons > MAX_ELEMENTS)
			return false;
	}
	for (Int32 round = 0; round < rounds; ++round)
		if (!SubdivideOnce(&mesh, &selected))
			return false;
	// With no rounds, the object and its selection are not touched.
	if (rounds < 1)
		return true;

	std::vector<std::pair<Int32, Int32>> segments;
	// Runs of set flags become segments: flags at 2, 3, 4 and 7 give (2, 4) and (7, 7).
	for (size_t p = 0; p < selected.size(); ++p)
	{
		if (!selected[p])
			continue;
		const auto index = static_cast<Int32>(p);
		if (!segments.empty() && segments.back().second == index - 1)
			segments.back().second = index;
		else
			segments.emplace_back(index, index);
	}

	// The arrays only grow; when one cannot, the others go back to their old length, their elements untouched.
	const bool hasUvw = !mesh.uvw.empty() && mesh.uvw.size() == mesh.polygons.size();
	// The old UVW count is kept so a failed resize can be undone.
	Int32 uvwCount = 0;
	objects::TagElements(object, Tuvw, &uvwCount);
	if (!objects::ResizeGeometry(object, static_cast<Int32>(mesh.points.size()),
								 static_cast<Int32>(mesh.polygons.size()))
		|| (hasUvw && !objects::MakeTagElements(object, Tuvw, static_cast<Int32>(mesh.uvw.size()))))
	{
		objects::ResizeGeometry(object, pointCount, polygonCount);
		if (hasUvw)
			objects::MakeTagElements(object, Tuvw, uvwCount);
		return false;
	}
	Store(object, Tpoint, mesh.points);
	Store(object, Tpolygon, mesh.polygons);
	if (hasUvw)
		Store(object, Tuvw, mesh.uvw);
	// The answer now rests on the selection being rewritten.
	return selections::Assign(selection, segments);
}

} // namespace standin::subdivision

#include "results.h"

#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "objects.h"

#include <map>
#include <sstream>

namespace standin::results
{

using nlohmann::ordered_json;
using ostrid::Int32;
using scene::Node;

namespace
{

ordered_json VectorJson(const Vector64& v)
{
	return ordered_json::array({v.x, v.y, v.z});
}

template <typename T>
const T* Elements(const Node* object, Int32 type, Int32* count)
{
	return static_cast<const T*>(objects::TagElements(object, type, count));
}

ordered_json GeometryJson(const Node* geometry)
{
	const Int32 type = scene::TypeOf(geometry);
	ordered_json json;
	Int32 pointCount = 0;
	const Vector64* points = Elements<Vector64>(geometry, Tpoint, &pointCount);
	if (type == Opolygon)
		json["type"] = "polygon";
	else if (type == objects::OBJECT_SPLINE)
	{
		json["type"] = "spline";
		const containers::ContainerRecord* data = scene::DataOf(const_cast<Node*>(geometry));
		const containers::ValueRecord* splineType = containers::FindValue(data, SPLINEOBJECT_TYPE);
		const containers::ValueRecord* closed = containers::FindValue(data, SPLINEOBJECT_CLOSED);
		json["splineType"] = splineType != nullptr ? static_cast<Int32>(splineType->payload) : 0;
		json["closed"] = closed != nullptr && static_cast<Int32>(closed->payload) != 0;
	}
	else if (type == Onull)
		json["type"] = "null";
	else
		json["type"] = type;
	if (points == nullptr)
		return json;
	json["points"] = ordered_json::array();
	for (Int32 i = 0; i < pointCount; ++i)
		json["points"].push_back(VectorJson(points[i]));
	Int32 polygonCount = 0;
	if (const CPolygon* polygons = Elements<CPolygon>(geometry, Tpolygon, &polygonCount))
	{
		json["polygons"] = ordered_json::array();
		for (Int32 i = 0; i < polygonCount; ++i)
			json["polygons"].push_back({polygons[i].a, polygons[i].b, polygons[i].c, polygons[i].d});
	}
	Int32 uvwCount = 0;
	if (const UVWStruct* uvw = Elements<UVWStruct>(geometry, Tuvw, &uvwCount))
	{
		json["uvw"] = ordered_json::array();
		for (Int32 i = 0; i < uvwCount; ++i)
			json["uvw"].push_back({VectorJson(uvw[i].a), VectorJson(uvw[i].b), VectorJson(uvw[i].c),
								   VectorJson(uvw[i].d)});
	}
	return json;
}

bool HasPoints(const Node* object)
{
	Int32 count = 0;
	return object != nullptr && objects::TagElements(object, Tpoint, &count) != nullptr;
}

Entry MakeEntry(const Node* object, const std::string& role, const Node* geometry)
{
	Entry entry{scene::NameOf(object), role, {}, nullptr, {}};
	if (geometry == nullptr)
		return entry;
	entry.geometry = GeometryJson(geometry);
	// A cache, and a copy of one, lie in their generator's space; an object's own points in the object's.
	const Matrix64 world = geometry == object || HasPoints(object)
							   ? objects::GlobalMatrix(object)
							   : objects::GlobalMatrix(object) * objects::LocalMatrix(geometry);
	Int32 count = 0;
	if (const Vector64* points = Elements<Vector64>(geometry, Tpoint, &count))
		for (Int32 i = 0; i < count; ++i)
		{
			const Vector64 p = world * points[i];
			entry.worldPoints.push_back({p.x, p.y, p.z});
		}
	return entry;
}

void CollectBelow(Node* first, const std::multimap<const Node*, const evaluation::Outcome*>& byObject,
				  std::vector<Entry>* entries)
{
	for (Node* object = first; object != nullptr; object = scene::NextOf(object))
	{
		auto [begin, end] = byObject.equal_range(object);
		if (begin == end && HasPoints(object))
			entries->push_back(MakeEntry(object, "object", object));
		for (auto it = begin; it != end; ++it)
		{
			const evaluation::Outcome& outcome = *it->second;
			const bool generator = outcome.role == evaluation::Role::Generator;
			Entry entry = MakeEntry(object, generator ? "generator" : "deformed", outcome.geometry);
			if (generator)
				entry.cache = outcome.rebuilt ? "rebuilt" : "returned";
			entries->push_back(std::move(entry));
		}
		CollectBelow(scene::FirstChildOf(object), byObject, entries);
	}
}

} // namespace

std::vector<Entry> Collect(const std::vector<Node*>& documents, const std::vector<evaluation::Outcome>& outcomes)
{
	// Generators reach the pass before their deformed copies, so the order within one object is kept.
	std::multimap<const Node*, const evaluation::Outcome*> byObject;
	for (const evaluation::Outcome& outcome : outcomes)
		byObject.emplace(outcome.object, &outcome);
	std::vector<Entry> entries;
	for (Node* document : documents)
		CollectBelow(scene::FirstChildOf(scene::ObjectHead(document)), byObject, &entries);
	return entries;
}

ordered_json ToJson(const std::vector<Entry>& entries)
{
	ordered_json list = ordered_json::array();
	for (const Entry& entry : entries)
	{
		ordered_json json;
		json["name"] = entry.name;
		json["role"] = entry.role;
		if (!entry.cache.empty())
			json["cache"] = entry.cache;
		json["geometry"] = entry.geometry;
		list.push_back(std::move(json));
	}
	return list;
}

std::string ToObj(const std::vector<Entry>& entries)
{
	std::ostringstream obj;
	obj.precision(17);
	obj << "# hldhost eval: the last evaluation, in world space\n";
	size_t firstPoint = 1;
	size_t firstTexture = 1;
	for (const Entry& entry : entries)
	{
		if (entry.worldPoints.empty())
			continue;
		obj << "o " << entry.name << (entry.role == "object" ? "" : "." + entry.role) << "\n";
		for (const auto& p : entry.worldPoints)
			obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
		const ordered_json& geometry = entry.geometry;
		if (geometry.contains("polygons"))
		{
			const bool textured = geometry.contains("uvw") && geometry["uvw"].size() == geometry["polygons"].size();
			size_t polygonIndex = 0;
			for (const auto& polygon : geometry["polygons"])
			{
				// A triangle repeats its third point in the fourth corner.
				const size_t corners = polygon[2] == polygon[3] ? 3 : 4;
				if (textured)
					for (size_t c = 0; c < corners; ++c)
					{
						const auto& uvw = geometry["uvw"][polygonIndex][c];
						obj << "vt " << uvw[0].get<double>() << " " << uvw[1].get<double>() << "\n";
					}
				obj << "f";
				for (size_t c = 0; c < corners; ++c)
				{
					obj << " " << firstPoint + polygon[c].get<size_t>();
					if (textured)
						obj << "/" << firstTexture + c;
				}
				obj << "\n";
				if (textured)
					firstTexture += corners;
				++polygonIndex;
			}
		}
		else if (geometry["type"] == "spline")
		{
			obj << "l";
			for (size_t i = 0; i < entry.worldPoints.size(); ++i)
				obj << " " << firstPoint + i;
			if (geometry.value("closed", false))
				obj << " " << firstPoint;
			obj << "\n";
		}
		firstPoint += entry.worldPoints.size();
	}
	return obj.str();
}

} // namespace standin::results

#include "scenefile.h"

#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "objects.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

namespace standin::scenefile
{

using nlohmann::json;
using ostrid::Int32;
using scene::Node;

namespace
{

bool ReadVector(const json& value, Vector64* vector)
{
	if (!value.is_array() || value.size() != 3)
		return false;
	for (const json& component : value)
		if (!component.is_number())
			return false;
	*vector = {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
	return true;
}

// A matrix object: "offset", "v1", "v2", "v3", each optional (the identity's part when left out).
bool ReadMatrix(const json& value, Matrix64* matrix, std::string* error)
{
	*matrix = Matrix64{};
	if (!value.is_object())
	{
		*error = "a matrix is an object with offset, v1, v2 and v3";
		return false;
	}
	for (auto [key, part] : {std::pair{"offset", &matrix->off}, {"v1", &matrix->v1}, {"v2", &matrix->v2},
							 {"v3", &matrix->v3}})
		if (value.contains(key) && !ReadVector(value[key], part))
		{
			*error = std::string("matrix ") + key + " is not three numbers";
			return false;
		}
	return true;
}

bool ReadSplineType(const json& value, Int32* type)
{
	static const std::map<std::string, Int32> names = {
		{"linear", SPLINETYPE_LINEAR}, {"cubic", SPLINETYPE_CUBIC},     {"akima", SPLINETYPE_AKIMA},
		{"bspline", SPLINETYPE_BSPLINE}, {"bezier", SPLINETYPE_BEZIER}};
	if (value.is_number_integer())
		*type = value.get<Int32>();
	else if (value.is_string() && names.contains(value.get<std::string>()))
		*type = names.at(value.get<std::string>());
	else
		return false;
	return true;
}

bool SetPlain(Node* object, Int32 id, containers::ValueType type, const void* payload, size_t size)
{
	containers::ValueRecord value{type, 0, 0};
	std::memcpy(&value.payload, payload, size);
	return containers::SetValue(scene::DataOf(object), id, &value);
}

bool SetGeometry(Node* object, const json& spec, std::string* error)
{
	const json points = spec.value("points", json::array());
	const json polygons = spec.value("polygons", json::array());
	const bool polygon = scene::TypeOf(object) == Opolygon;
	if (!objects::ResizeGeometry(object, static_cast<Int32>(points.size()),
								 polygon ? static_cast<Int32>(polygons.size()) : -1))
	{
		*error = "out of memory";
		return false;
	}
	Int32 count = 0;
	auto* pointArray = static_cast<Vector64*>(objects::TagElements(object, Tpoint, &count));
	for (size_t i = 0; i < points.size(); ++i)
		if (!ReadVector(points[i], &pointArray[i]))
		{
			*error = "point " + std::to_string(i) + " is not three numbers";
			return false;
		}
	if (!polygon)
		return true;
	auto* polygonArray = static_cast<CPolygon*>(objects::TagElements(object, Tpolygon, &count));
	for (size_t i = 0; i < polygons.size(); ++i)
	{
		const json& corners = polygons[i];
		const bool shaped = corners.is_array() && (corners.size() == 3 || corners.size() == 4);
		bool inRange = shaped;
		for (size_t c = 0; shaped && c < corners.size(); ++c)
			inRange = inRange && corners[c].is_number_integer() && corners[c].get<Int32>() >= 0
					  && corners[c].get<size_t>() < points.size();
		if (!inRange)
		{
			*error = "polygon " + std::to_string(i) + " is not three or four indices of its points";
			return false;
		}
		// A triangle repeats its third corner.
		polygonArray[i] = {corners[0].get<Int32>(), corners[1].get<Int32>(), corners[2].get<Int32>(),
						   corners[corners.size() - 1].get<Int32>()};
	}
	return true;
}

} // namespace

std::vector<std::string> LibraryPaths(const json& scene, const std::string& sceneDirectory,
									  const std::string& pluginDirectory)
{
	std::vector<std::string> paths;
	for (const json& library : scene.value("plugins", json::array()))
	{
		const std::string name = library.get<std::string>();
		if (name.find('/') != std::string::npos || name.ends_with(".so"))
			paths.push_back((std::filesystem::path(sceneDirectory) / name).string());
		else
			paths.push_back((std::filesystem::path(pluginDirectory) / name / (name + ".so")).string());
	}
	return paths;
}

Node* Builder::Find(const std::string& name) const
{
	auto found = _byName.find(name);
	return found != _byName.end() ? found->second : nullptr;
}

Builder::~Builder()
{
	Clear();
	scene::FreeNode(_otherDocument);
}

bool Builder::Build(const json& objects, std::string* error, const json& otherDocument)
{
	if (!objects.is_array() || !otherDocument.is_array())
	{
		*error = "\"objects\" and \"otherDocument\" are lists";
		return false;
	}
	if (!otherDocument.empty() && _otherDocument == nullptr)
	{
		_otherDocument = scene::NewDocument();
		if (_otherDocument == nullptr)
		{
			*error = "out of memory";
			return false;
		}
		_evaluator.AddDocument(_otherDocument);
	}
	for (auto [list, document] : {std::pair{&objects, _document}, {&otherDocument, _otherDocument}})
	{
		Node* previous = nullptr;
		for (const json& spec : *list)
			if ((previous = BuildObject(spec, scene::ObjectHead(document), previous, error)) == nullptr)
				return false;
	}
	for (const auto& [object, id, value] : _links)
		if (!SetParameter(object, id, value, error))
			return false;
	_links.clear();
	return true;
}

Node* Builder::BuildObject(const json& spec, Node* parent, Node* predecessor, std::string* error)
{
	if (!spec.is_object() || !spec.contains("name") || !spec["name"].is_string() || !spec.contains("type"))
	{
		*error = "an object needs a name and a type";
		return nullptr;
	}
	const std::string name = spec["name"].get<std::string>();
	if (_byName.contains(name))
	{
		*error = "two objects are named \"" + name + "\"";
		return nullptr;
	}
	const json& type = spec["type"];
	static const std::map<std::string, Int32> builtIn = {
		{"null", Onull}, {"polygon", Opolygon}, {"spline", objects::OBJECT_SPLINE}, {"instance", OBJECT_INSTANCE}};
	Node* object = nullptr;
	if (type.is_string() && builtIn.contains(type.get<std::string>()))
		object = objects::NewObject(builtIn.at(type.get<std::string>()));
	else if (type.is_number_integer())
	{
		object = _evaluator.NewPluginObject(type.get<Int32>(), error);
		if (object == nullptr)
		{
			*error = name + ": " + *error;
			return nullptr;
		}
	}
	else
	{
		*error = name + ": the type is a plug-in id, \"null\", \"polygon\", \"spline\" or \"instance\"";
		return nullptr;
	}
	if (object == nullptr)
	{
		*error = "out of memory";
		return nullptr;
	}
	// Placed first, so that a failure below leaves it where Clear finds it; siblings keep the file's order.
	if (predecessor != nullptr)
		scene::PlaceNode(object, nullptr, predecessor);
	else
		scene::PlaceNode(object, parent, nullptr);
	_byName[name] = object;
	scene::SetNameOf(object, name);

	Matrix64 matrix;
	if (spec.contains("matrix"))
	{
		if (!ReadMatrix(spec["matrix"], &matrix, error))
		{
			*error = name + ": " + *error;
			return nullptr;
		}
		objects::SetLocalMatrix(object, matrix);
	}
	const Int32 objectType = scene::TypeOf(object);
	if (objectType == objects::OBJECT_SPLINE)
	{
		Int32 splineType = SPLINETYPE_LINEAR;
		if (spec.contains("splineType") && !ReadSplineType(spec["splineType"], &splineType))
		{
			*error = name + ": splineType is a number or one of linear, cubic, akima, bspline, bezier";
			return nullptr;
		}
		const Int32 closed = spec.value("closed", false) ? 1 : 0;
		if (!SetPlain(object, SPLINEOBJECT_TYPE, containers::VALUE_INT32, &splineType, sizeof(splineType))
			|| !SetPlain(object, SPLINEOBJECT_CLOSED, containers::VALUE_INT32, &closed, sizeof(closed)))
		{
			*error = "out of memory";
			return nullptr;
		}
	}
	if ((objectType == Opolygon || objectType == objects::OBJECT_SPLINE)
		&& !SetGeometry(object, spec, error))
	{
		*error = name + ": " + *error;
		return nullptr;
	}
	const json parameters = spec.value("parameters", json::object());
	for (const auto& [id, value] : parameters.items())
	{
		if (value.is_object() && value.contains("link"))
			_links.emplace_back(object, id, value);
		else if (!SetParameter(object, id, value, error))
		{
			*error = name + ": " + *error;
			return nullptr;
		}
	}
	Node* previous = nullptr;
	for (const json& childSpec : spec.value("children", json::array()))
		if ((previous = BuildObject(childSpec, object, previous, error)) == nullptr)
			return nullptr;
	return object;
}

bool Builder::SetParameter(Node* object, const std::string& idText, const json& value, std::string* error)
{
	Int32 id = 0;
	try
	{
		size_t used = 0;
		id = std::stoi(idText, &used);
		if (used != idText.size())
			throw std::invalid_argument(idText);
	}
	catch (const std::exception&)
	{
		*error = "parameter id \"" + idText + "\" is not a number";
		return false;
	}
	containers::ValueRecord record{};
	bool stored = false;
	Vector64 vector;
	if (value.is_boolean())
	{
		const Int32 number = value.get<bool>() ? 1 : 0;
		stored = SetPlain(object, id, containers::VALUE_INT32, &number, sizeof(number));
	}
	else if (value.is_number())
	{
		const double number = value.get<double>();
		stored = SetPlain(object, id, containers::VALUE_FLOAT, &number, sizeof(number));
	}
	else if (value.is_object() && value.contains("int") && value["int"].is_number_integer())
	{
		const Int32 number = value["int"].get<Int32>();
		stored = SetPlain(object, id, containers::VALUE_INT32, &number, sizeof(number));
	}
	else if (ReadVector(value, &vector))
	{
		containers::VectorRecord box{vector.x, vector.y, vector.z};
		const void* address = &box;
		stored = SetPlain(object, id, containers::VALUE_VECTOR, &address, sizeof(address));
	}
	else if (value.is_object() && value.contains("link") && value["link"].is_string())
	{
		const Node* target = Find(value["link"].get<std::string>());
		if (target == nullptr)
		{
			*error = "parameter " + idText + " links to no object named \"" + value["link"].get<std::string>() + "\"";
			return false;
		}
		stored = containers::MakeLinkValue(&record, scene::IdentityOf(target))
				 && containers::SetValue(scene::DataOf(object), id, &record);
		containers::FreeValue(&record);
	}
	else if (value.is_string())
	{
		stored = containers::MakeStringValue(&record, value.get<std::string>())
				 && containers::SetValue(scene::DataOf(object), id, &record);
		containers::FreeValue(&record);
	}
	else
	{
		*error = "parameter " + idText + " is not a number, boolean, {\"int\": n}, vector, link or string";
		return false;
	}
	if (!stored)
		*error = "out of memory";
	return stored;
}

bool Builder::Set(const json& edit, std::string* error)
{
	if (!edit.is_object() || !edit.contains("object") || !edit["object"].is_string())
	{
		*error = "a set step names an object";
		return false;
	}
	Node* object = Find(edit["object"].get<std::string>());
	if (object == nullptr)
	{
		*error = "set: no object named \"" + edit["object"].get<std::string>() + "\"";
		return false;
	}
	if (edit.contains("matrix"))
	{
		Matrix64 matrix;
		if (!ReadMatrix(edit["matrix"], &matrix, error))
			return false;
		objects::SetLocalMatrix(object, matrix);
	}
	const json parameters = edit.value("parameters", json::object());
	for (const auto& [id, value] : parameters.items())
		if (!SetParameter(object, id, value, error))
			return false;
	return true;
}

bool Builder::Delete(const std::string& name, std::string* error)
{
	Node* object = Find(name);
	if (object == nullptr)
	{
		*error = "delete: no object named \"" + name + "\"";
		return false;
	}
	// Its descendants go with it.
	for (auto it = _byName.begin(); it != _byName.end();)
	{
		bool below = false;
		for (const Node* n = it->second; n != nullptr && !below; n = scene::ParentOf(n))
			below = n == object;
		it = below ? _byName.erase(it) : std::next(it);
	}
	_evaluator.Delete(object);
	return true;
}

void Builder::Clear()
{
	for (Node* document : {_document, _otherDocument})
		while (Node* object = document != nullptr ? scene::FirstChildOf(scene::ObjectHead(document)) : nullptr)
			_evaluator.Delete(object);
	_byName.clear();
}

namespace
{

bool IsOneOf(const json& value, std::initializer_list<const char*> names)
{
	return value.is_string() && std::find(names.begin(), names.end(), value.get<std::string>()) != names.end();
}

bool IsListOf(const json& value, bool (*item)(const json&))
{
	return value.is_array() && std::all_of(value.begin(), value.end(), item);
}

bool IsVector(const json& value)
{
	Vector64 vector;
	return ReadVector(value, &vector);
}

// What an expectation may check of an object's entry, in the order they are reported, and the form each takes.
struct EntryCheck
{
	const char* key;
	const char* form;
	bool (*valid)(const json&);
};

const EntryCheck ENTRY_CHECKS[] = {
	{"cache", "\"rebuilt\" or \"returned\"", [](const json& v) { return IsOneOf(v, {"rebuilt", "returned"}); }},
	{"geometry", "\"polygon\", \"spline\", \"null\", a type's number, or null for none",
	 [](const json& v) { return v.is_null() || v.is_number_integer() || IsOneOf(v, {"polygon", "spline", "null"}); }},
	{"points", "a list of points of three numbers", [](const json& v) { return IsListOf(v, IsVector); }},
	{"polygons", "a list of polygons of four indices",
	 [](const json& v) {
		 return IsListOf(v, [](const json& p) {
			 return p.is_array() && p.size() == 4
					&& std::all_of(p.begin(), p.end(), [](const json& i) { return i.is_number_integer(); });
		 });
	 }},
	{"uvw", "a list of four corners of three numbers per polygon",
	 [](const json& v) { return IsListOf(v, [](const json& p) { return p.size() == 4 && IsListOf(p, IsVector); }); }},
	{"splineType", "a number or one of linear, cubic, akima, bspline, bezier",
	 [](const json& v) {
		 Int32 type = 0;
		 return ReadSplineType(v, &type);
	 }},
	{"closed", "true or false", [](const json& v) { return v.is_boolean(); }},
};

bool ReadExpectation(const json& entry, Expectation* expectation, std::string* error)
{
	if (!entry.is_object())
	{
		*error = "an expectation is an object";
		return false;
	}
	if (entry.contains("error"))
	{
		if (entry.size() != 1 || !entry["error"].is_string())
		{
			*error = "{\"error\": TEXT} stands alone, with the text the scene is refused with";
			return false;
		}
		expectation->error = entry["error"].get<std::string>();
		return true;
	}
	const json& step = entry.contains("step") ? entry["step"] : json();
	if (!step.is_number_integer() || step.get<long long>() < 1 || step.get<long long>() > INT_MAX)
	{
		*error = "an expectation names a step by its number, from 1";
		return false;
	}
	expectation->step = step.get<int>();
	if (entry.contains("objects"))
	{
		if (entry.size() != 2 || !IsListOf(entry["objects"], [](const json& name) { return name.is_string(); }))
		{
			*error = "\"objects\" is a list of names, with nothing but the step beside it";
			return false;
		}
		expectation->objects = entry["objects"];
		return true;
	}
	if (!entry.contains("object") || !entry["object"].is_string())
	{
		*error = "an expectation names an object, or lists the step's \"objects\"";
		return false;
	}
	expectation->object = entry["object"].get<std::string>();
	for (const auto& [key, value] : entry.items())
	{
		if (key == "step" || key == "object")
			continue;
		if (key == "role")
		{
			if (!IsOneOf(value, {"generator", "deformed", "object"}))
			{
				*error = "\"role\" is \"generator\", \"deformed\" or \"object\"";
				return false;
			}
			expectation->role = value.get<std::string>();
			continue;
		}
		if (key == "tolerance")
		{
			if (!value.is_number() || value.get<double>() < 0)
			{
				*error = "the tolerance is a number, 0 or more";
				return false;
			}
			expectation->tolerance = value.get<double>();
			continue;
		}
		const auto known = std::find_if(std::begin(ENTRY_CHECKS), std::end(ENTRY_CHECKS),
										[&](const EntryCheck& check) { return key == check.key; });
		if (known == std::end(ENTRY_CHECKS))
		{
			*error = "\"" + key + "\" is not something an expectation checks";
			return false;
		}
		if (!known->valid(value))
		{
			*error = "\"" + key + "\" is " + known->form;
			return false;
		}
	}
	for (const EntryCheck& check : ENTRY_CHECKS)
		if (entry.contains(check.key))
		{
			json value = entry[check.key];
			// The output writes a spline's type as its number.
			Int32 type = 0;
			if (std::string_view(check.key) == "splineType" && ReadSplineType(value, &type))
				value = type;
			expectation->checks.emplace_back(check.key, std::move(value));
		}
	return true;
}

} // namespace

bool ReadExpectations(const json& scene, std::vector<Expectation>* expectations, std::string* error)
{
	const json list = scene.value("expect", json::array());
	if (!list.is_array())
	{
		*error = "\"expect\" is not a list";
		return false;
	}
	for (const json& entry : list)
	{
		Expectation expectation;
		if (!ReadExpectation(entry, &expectation, error))
		{
			*error = "expectation " + std::to_string(expectations->size() + 1) + ": " + *error;
			return false;
		}
		expectations->push_back(std::move(expectation));
	}
	return true;
}

} // namespace standin::scenefile

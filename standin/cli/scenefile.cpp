/*
 * Turns a scene file's JSON into a live scene and into the expectations a check compares against.
 * ParseScene refuses text nested too deep before parsing it, and SceneLibraries maps each
 * "plugins" entry to a library path and API version. Builder builds objects depth-first into the
 * document or the other document and records each one by name in _byName. Links and effector names
 * are collected while building and resolved at the end of Build or BuildEffects, once every named
 * object exists. Set, Command, Copy and Delete act on named objects in later steps; Set shares
 * Edit with building, and the `building` flag decides whether a refused parameter stops the run.
 */
#include "scenefile.h"

#include "clonegenerators.h"
#include "descriptions.h"
#include "documents.h"
#include "effectors.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "linklists.h"
#include "objects.h"
#include "selections.h"
#include "tables.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

namespace standin::scenefile
{

using nlohmann::json;
using ostrid::Int32;
using scene::Node;

namespace
{

// Defaults handed to FieldOr, which returns a reference. Each lives for the whole program, so a
// reference that FieldOr falls back to never outlives its object.
const json NONE;
const json EMPTY_LIST = json::array();
const json EMPTY_OBJECT = json::object();
const json FALSE_VALUE = false;

// A field of a JSON object, or `otherwise` when it has none; by reference, so a subtree is never copied.
const json& FieldOr(const json& object, const char* key, const json& otherwise)
{
	const auto found = object.find(key);
	return found != object.end() ? *found : otherwise;
}
// The default must outlive the reference handed back.
const json& FieldOr(const json& object, const char* key, const json&& otherwise) = delete;

// Prefixes the reason with the object it concerns; false, for a refusal.
bool Refuse(const std::string& object, std::string* error)
{
	*error = object + ": " + *error;
	// Returns false so that a caller can write `return Refuse(name, error)`. The reason must
	// already be in *error: "out of memory" for object "Cube" becomes "Cube: out of memory".
	return false;
}

// Appended after the text of the rejected value, so the message reads, for example, "type 2.5 is
// not a whole number from …".
const char* const NOT_INT32 = " is not a whole number from -2147483648 to 2147483647";

// A name from the table, or any number that ReadInt32 accepts. The number is not checked against
// the table's values. Names are case-sensitive: "Linear" is a string that is not in the table, so
// it fails.
bool ReadSplineType(const json& value, Int32* type)
{
	static const std::map<std::string, Int32> names = {
		{"linear", SPLINETYPE_LINEAR}, {"cubic", SPLINETYPE_CUBIC},     {"akima", SPLINETYPE_AKIMA},
		{"bspline", SPLINETYPE_BSPLINE}, {"bezier", SPLINETYPE_BEZIER}};
	if (value.is_string() && names.contains(value.get<std::string>()))
	{
		*type = names.at(value.get<std::string>());
		return true;
	}
	return value.is_number() && ReadInt32(value, type);
}

// Stores a copy of the value of `type` whose payload is the given bytes (which may point at a record on the stack);
// false when memory is short.
bool SetContainerValue(containers::ContainerRecord* container, Int32 id, containers::ValueType type,
					   const void* payload, size_t size)
{
	// The type is set and the other fields are zeroed, then `size` bytes go into the payload. A
	// caller passes either a scalar or the address of a record (vectors, containers), so `size`
	// never exceeds a pointer or a double.
	containers::ValueRecord value{type, 0, 0};
	std::memcpy(&value.payload, payload, size);
	return containers::SetValue(container, id, &value);
}

// Writes into the object's container through containers::SetValue, not through SetParameterOf as
// StoreParameter does.
bool SetPlain(Node* object, Int32 id, containers::ValueType type, const void* payload, size_t size)
{
	return SetContainerValue(scene::DataOf(object), id, type, payload, size);
}

// A parameter set as a plug-in sets one, so a plug-in object's SetDParameter sees it first; false when the object
// refuses it or memory is short.
bool StoreParameter(Node* object, Int32 id, const containers::ValueRecord* value)
{
	// A one-level description id {id, 0, 0}. When it is Null, because memory for it was short, the
	// parameter is not set and the result is false, the same as a refusal.
	const libraries::HostDescID descId({{id, 0, 0}});
	return !descId.Null()
		   && scene::SetParameterOf(object, descId.Get(), reinterpret_cast<const GeData*>(value));
}

bool SetPlainParameter(Node* object, Int32 id, containers::ValueType type, const void* payload, size_t size)
{
	// Packs the payload the same way SetContainerValue does, but routes it through StoreParameter,
	// so the object can see the value and refuse it.
	containers::ValueRecord value{type, 0, 0};
	std::memcpy(&value.payload, payload, size);
	return StoreParameter(object, id, &value);
}

bool SetVectorSetting(containers::ContainerRecord* container, Int32 id, const Vector64& vector)
{
	// The payload is the address of a stack record holding the three components, which the header
	// comment of SetContainerValue allows.
	const containers::VectorRecord box{vector.x, vector.y, vector.z};
	const void* address = &box;
	return SetContainerValue(container, id, containers::VALUE_VECTOR, &address, sizeof(address));
}

// A clone generator's list setting: a container of one value per clone, by clone index.
bool SetListSetting(Node* object, Int32 id, const json& list, const char* field, std::string* error)
{
	// Capping the list at MAX_CLONES also keeps every index `j` within Int32. The list's length is
	// not compared with the clone count.
	if (!list.is_array() || list.size() > static_cast<size_t>(clones::MAX_CLONES))
	{
		*error = std::string("clones: ") + field + " is not a list of at most " + std::to_string(clones::MAX_CLONES)
				 + " values";
		return false;
	}
	// Every item goes into this temporary container under its clone index. The whole container is
	// then stored as one VALUE_CONTAINER setting under `id`. FlushContainer runs on every path,
	// whether storing succeeded or failed.
	containers::ContainerRecord values;
	containers::ConstructContainer(&values, id);
	bool ok = true;
	for (size_t j = 0; ok && j < list.size(); ++j)
	{
		const Int32 index = static_cast<Int32>(j);
		Vector64 colour;
		Int32 flags = 0;
		bool valid = false;
		bool stored = false;
		// The assignment inside each condition records whether the item had the form its list
		// needs. Only the branch for `id` can run, so an item of the wrong form leaves `valid`
		// false.
		if (id == clones::CLONER_COLOURS && (valid = ReadVector(list[j], &colour)))
			stored = SetVectorSetting(&values, index, colour);
		else if (id == clones::CLONER_FLAGS && (valid = ReadInt32(list[j], &flags)))
			stored = SetContainerValue(&values, index, containers::VALUE_INT32, &flags, sizeof(flags));
		else if (id == clones::CLONER_WEIGHTS && (valid = list[j].is_number()))
		{
			const double weight = list[j].get<double>();
			stored = SetContainerValue(&values, index, containers::VALUE_FLOAT, &weight, sizeof(weight));
		}
		// The expected form is chosen by list. For example, "x" at position 2 of weights gives
		// "clones: weights item 2 is not a number".
		if (!valid)
			*error = std::string("clones: ") + field + " item " + std::to_string(j) + " is not "
					 + (id == clones::CLONER_COLOURS ? "three numbers"
						: id == clones::CLONER_FLAGS ? "a whole number from -2147483648 to 2147483647"
													 : "a number");
		else if (!stored)
			*error = "out of memory";
		// The loop stops at the first bad item, and *error holds its reason.
		ok = valid && stored;
	}
	const void* address = &values;
	// The container is stored on the object only when every item was stored.
	if (ok && !SetPlain(object, id, containers::VALUE_CONTAINER, &address, sizeof(address)))
	{
		*error = "out of memory";
		ok = false;
	}
	containers::FlushContainer(&values);
	return ok;
}

// A clone generator's "clones": its count, layout and per-clone lists, as settings of its container.
bool SetCloneSettings(Node* object, const json& spec, std::string* error)
{
	// A clone generator without "clones" gets EMPTY_OBJECT from Fill, so it passes this check and
	// still gets a count.
	if (!spec.is_object())
	{
		*error = "clones is not an object of count, step, velocity, rotation, spin, growth, timeStep, weights, colours "
				 "and flags";
		return false;
	}
	containers::ContainerRecord* settings = scene::DataOf(object);
	Int32 count = 0;
	// An absent count reads as 0, so CLONER_COUNT is always written. For example, {} stores a
	// count of 0.
	static const json NO_CLONES = 0;
	// ReadInt32 accepts 3.0 as 3, while -1 or anything above MAX_CLONES is refused.
	if (!ReadInt32(FieldOr(spec, "count", NO_CLONES), &count) || count < 0 || count > clones::MAX_CLONES)
	{
		*error = "clones: count is a whole number from 0 to " + std::to_string(clones::MAX_CLONES);
		return false;
	}
	if (!SetContainerValue(settings, clones::CLONER_COUNT, containers::VALUE_INT32, &count, sizeof(count)))
	{
		*error = "out of memory";
		return false;
	}
	// Vector settings are written only when present. An absent one keeps whatever the container
	// held.
	for (const auto& [field, id] : {std::pair{"step", clones::CLONER_STEP}, {"velocity", clones::CLONER_VELOCITY}})
	{
		Vector64 vector;
		if (!spec.contains(field))
			continue;
		if (!ReadVector(spec[field], &vector))
		{
			*error = std::string("clones: ") + field + " is not three numbers";
			return false;
		}
		if (!SetVectorSetting(settings, id, vector))
		{
			*error = "out of memory";
			return false;
		}
	}
	// These four take any JSON number and store it as a Float.
	for (const auto& [field, id] : {std::pair{"rotation", clones::CLONER_ROTATION},
									{"timeStep", clones::CLONER_TIMESTEP},
									{"spin", clones::CLONER_SPIN},
									{"growth", clones::CLONER_GROWTH}})
	{
		if (!spec.contains(field))
			continue;
		if (!spec[field].is_number())
		{
			*error = std::string("clones: ") + field + " is not a number";
			return false;
		}
		const double number = spec[field].get<double>();
		if (!SetContainerValue(settings, id, containers::VALUE_FLOAT, &number, sizeof(number)))
		{
			*error = "out of memory";
			return false;
		}
	}
	// Lists are set in the order weights, colours, flags. The first failure returns, and lists
	// already stored stay on the object.
	for (const auto& [field, id] : {std::pair{"weights", clones::CLONER_WEIGHTS},
									{"colours", clones::CLONER_COLOURS},
									{"flags", clones::CLONER_FLAGS}})
		if (spec.contains(field) && !SetListSetting(object, id, spec[field], field, error))
			return false;
	return true;
}

// An object's "tags": cache tags, each 1018625 or {"type": 1018625, "owned": true or false}, put on in order.
bool AddTags(Node* object, const json& tags, std::string* error)
{
	// Fill passes an empty list when "tags" is absent, so an object without tags passes.
	if (!tags.is_array())
	{
		*error = "tags is not a list of tags";
		return false;
	}
	for (size_t i = 0; i < tags.size(); ++i)
	{
		const json& tag = tags[i];
		// A bare value is itself the type. An object gives its "type" field, and "owned" defaults
		// to false.
		const json& type = tag.is_object() ? FieldOr(tag, "type", NONE) : tag;
		const json& owned = tag.is_object() ? FieldOr(tag, "owned", FALSE_VALUE) : FALSE_VALUE;
		// An object may hold "type" and, at most, "owned". For example, {"type": 1018625, "owned":
		// true} has size 2, which equals 1 + 1. {"type": 1018625, "x": 1} has size 2, but 1 + 0 is
		// 1, so it is refused.
		const bool known = tag.is_object() ? tag.size() == static_cast<size_t>(1 + tag.count("owned")) : true;
		Int32 typeId = 0;
		// The type must read as an Int32 equal to CACHE_TAG_TYPE, and "owned" must be a boolean.
		if (!known || !ReadInt32(type, &typeId) || typeId != clones::CACHE_TAG_TYPE || !owned.is_boolean())
		{
			*error = "tags item " + std::to_string(i)
					 + " is not a cache tag: 1018625 or {\"type\": 1018625, "
					   "\"owned\": true or false}";
			return false;
		}
		// Tags are appended in list order, each with its owned flag stored as Int32 1 or 0. A
		// failure part-way leaves the tags already added on the object.
		Node* added = objects::AppendTag(object, typeId, 0);
		const Int32 ownedWord = owned.get<bool>() ? 1 : 0;
		if (added == nullptr
			|| !SetContainerValue(scene::DataOf(added), clones::CACHE_TAG_OWNED, containers::VALUE_INT32, &ownedWord,
								  sizeof(ownedWord)))
		{
			*error = "out of memory";
			return false;
		}
	}
	return true;
}

// Called from Fill for polygons and splines, and from Edit for point-object plug-ins. An absent
// "points" or "polygons" reads as an empty list, so the geometry is resized to nothing.
bool SetGeometry(Node* object, const json& spec, std::string* error)
{
	const json& points = FieldOr(spec, "points", EMPTY_LIST);
	const json& polygons = FieldOr(spec, "polygons", EMPTY_LIST);
	// Only an Opolygon takes polygons. Any other object passes -1 in place of a polygon count.
	const bool polygon = scene::TypeOf(object) == Opolygon;
	if (!points.is_array())
	{
		*error = "points is not a list of points";
		return false;
	}
	if (polygon && !polygons.is_array())
	{
		*error = "polygons is not a list of polygons";
		return false;
	}
	// The resize comes first, so a bad point returns with the earlier points already written into
	// the new array.
	if (!objects::ResizeGeometry(object, static_cast<Int32>(points.size()),
								 polygon ? static_cast<Int32>(polygons.size()) : -1))
	{
		*error = "out of memory";
		return false;
	}
	Int32 count = 0;
	// Relies on the array holding points.size() entries, which the resize just made.
	auto* pointArray = static_cast<Vector64*>(objects::TagElements(object, Tpoint, &count));
	for (size_t i = 0; i < points.size(); ++i)
		if (!ReadVector(points[i], &pointArray[i]))
		{
			*error = "point " + std::to_string(i) + " is not three numbers";
			return false;
		}
	// A spline or a point-object plug-in has no polygons to read.
	if (!polygon)
		return true;
	auto* polygonArray = static_cast<CPolygon*>(objects::TagElements(object, Tpolygon, &count));
	for (size_t i = 0; i < polygons.size(); ++i)
	{
		const json& corners = polygons[i];
		Int32 index[4] = {};
		// Each corner must read as an Int32 and index an existing point. With 3 points, [0, 1, 3]
		// is refused.
		bool valid = corners.is_array() && (corners.size() == 3 || corners.size() == 4);
		for (size_t c = 0; valid && c < corners.size(); ++c)
			valid = ReadInt32(corners[c], &index[c]) && index[c] >= 0 && static_cast<size_t>(index[c]) < points.size();
		if (!valid)
		{
			*error = "polygon " + std::to_string(i) + " is not three or four indices of its points";
			return false;
		}
		// A triangle repeats its third corner.
		polygonArray[i] = {index[0], index[1], index[2], index[corners.size() - 1]};
	}
	return true;
}

// The point selections a scene gives a point object, by their fields.
const std::pair<const char*, objects::SelectionKind> POINT_SELECTIONS[] = {
	{"pointSelection", objects::SelectionKind::Point}, {"secondPointSelection", objects::SelectionKind::SecondPoint}};

// Replaces the object's selection of the kind with the indices listed, each one of its points.
bool SetPointSelection(Node* object, const char* key, objects::SelectionKind kind, const json& value,
					   std::string* error)
{
	// Objects that keep no selection of this kind are refused before anything is read.
	if (!objects::KeepsSelection(object, kind))
	{
		*error = std::string(key) + " is for polygons, splines and point-object plug-ins";
		return false;
	}
	// The point count is read only to bound the indices.
	Int32 points = 0;
	objects::TagElements(object, Tpoint, &points);
	if (!value.is_array())
	{
		*error = std::string(key) + " is not a list of point indices";
		return false;
	}
	// Every index is checked before the selection is touched, so a bad one leaves the old
	// selection as it was.
	for (const json& index : value)
	{
		Int32 number = 0;
		if (!ReadInt32(index, &number) || number < 0 || number >= points)
		{
			*error = std::string(key) + ": " + index.dump() + " is not the index of one of the object's "
					 + std::to_string(points) + " points";
			return false;
		}
	}
	// The selection is emptied and then refilled, so it is replaced, not merged. A repeated index
	// selects the same point again.
	BaseSelect* selection = objects::Selection(object, kind);
	bool stored = selection != nullptr;
	if (stored)
		selections::DeselectAll(selection);
	for (size_t i = 0; stored && i < value.size(); ++i)
		stored = selections::Select(selection, value[i].get<Int32>());
	// A missing selection is reported the same way as a failed Select.
	if (!stored)
		*error = "out of memory";
	return stored;
}

} // namespace

// Accepts unsigned, signed and floating JSON numbers whose value is a whole number within Int32.
// For example, 2147483648 is refused, -3.0 gives -3, and 2.5 is refused. Booleans and strings are
// not numbers, so they are refused too.
bool ReadInt32(const json& value, Int32* number)
{
	if (value.is_number_unsigned())
	{
		if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
			return false;
		*number = static_cast<Int32>(value.get<std::uint64_t>());
		return true;
	}
	if (value.is_number_integer())
	{
		const std::int64_t whole = value.get<std::int64_t>();
		if (whole < INT32_MIN || whole > INT32_MAX)
			return false;
		*number = static_cast<Int32>(whole);
		return true;
	}
	if (value.is_number_float())
	{
		const double real = value.get<double>();
		// The negated range test also catches NaN, because every comparison with NaN is false.
		if (!(real >= INT32_MIN && real <= INT32_MAX) || real != std::trunc(real))
			return false;
		*number = static_cast<Int32>(real);
		return true;
	}
	return false;
}

// The matrix is reset first, so a part that is left out keeps Matrix64's default. Unknown keys are
// refused before any part is read.
bool ReadMatrix(const json& value, Matrix64* matrix, std::string* error)
{
	*matrix = Matrix64{};
	if (!value.is_object())
	{
		*error = "a matrix is an object with offset, v1, v2 and v3";
		return false;
	}
	for (const auto& [key, part] : value.items())
		if (key != "offset" && key != "v1" && key != "v2" && key != "v3")
		{
			*error = "a matrix has no \"" + key + "\"; it takes offset, v1, v2 and v3";
			return false;
		}
	// Parts are read in the order offset, v1, v2, v3. A bad part returns with the parts before it
	// already written.
	for (auto [key, part] : {std::pair{"offset", &matrix->off}, {"v1", &matrix->v1}, {"v2", &matrix->v2},
							 {"v3", &matrix->v3}})
		if (value.contains(key) && !ReadVector(value[key], part))
		{
			*error = std::string("matrix ") + key + " is not three numbers";
			return false;
		}
	return true;
}

// Takes exactly three numbers, with integers turned into doubles. On failure the vector is left
// untouched.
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

bool ReadFile(const std::string& path, const readfiles::Limit& limit, std::string* bytes, std::string* error)
{
	return readfiles::ReadWhole(path, limit, bytes, error);
}

// The file is read under the readfiles::SCENE limit before it is parsed.
bool ReadScene(const std::string& path, json* scene, std::string* error)
{
	std::string text;
	return ReadFile(path, readfiles::SCENE, &text, error) && ParseScene(text, path, scene, error);
}

bool ParseScene(const std::string& text, const std::string& path, json* scene, std::string* error)
{
	// Copying or destroying a JSON value recurses once per level of nesting, and so does building the scene: a file
	// nested deeper than any scene needs is refused from its text, before it is parsed.
	int depth = 0;
	size_t line = 1;
	bool inString = false;
	bool escaped = false;
	for (const char c : text)
	{
		if (c == '\n')
			++line;
		if (inString)
		{
			inString = escaped || c != '"';
			escaped = !escaped && c == '\\';
		}
		else if (c == '"')
			inString = true;
		else if ((c == '[' || c == '{') && ++depth > MAX_JSON_DEPTH)
		{
			*error = path + ": line " + std::to_string(line) + ": arrays and objects nest deeper than "
					 + std::to_string(MAX_JSON_DEPTH) + " levels";
			return false;
		}
		else if ((c == ']' || c == '}') && depth > 0)
			--depth;
	}
	// Parse errors come as json exceptions, whose text is prefixed with the path.
	try
	{
		*scene = json::parse(text);
	}
	catch (const json::exception& e)
	{
		*error = path + ": " + e.what();
		return false;
	}
	// Any other top-level value, such as a list, is refused.
	if (!scene->is_object())
	{
		*error = path + ": a scene is a JSON object";
		return false;
	}
	return true;
}

namespace
{

// Used when "plugins" is not a list and when an entry is neither a string nor an object.
const char* const LIBRARIES_FORM = "\"plugins\" is a list of library names or {\"name\": NAME, \"api\": N} objects";

// One entry of "plugins": a name, or an object of a name and an API version.
bool ReadSceneLibrary(const json& entry, size_t index, int defaultApiVersion, std::string* name, int* apiVersion,
					  std::string* error)
{
	// Entries count from 1 in messages, so the first entry is "entry 1".
	const std::string where = "\"plugins\" entry " + std::to_string(index + 1) + ": ";
	*apiVersion = defaultApiVersion;
	if (entry.is_string())
	{
		*name = entry.get<std::string>();
		return true;
	}
	if (!entry.is_object())
	{
		*error = LIBRARIES_FORM;
		return false;
	}
	for (const auto& [key, value] : entry.items())
		if (key != "name" && key != "api")
		{
			*error = where + "unknown key \"" + key + "\" (a library is {\"name\": NAME, \"api\": N})";
			return false;
		}
	const json& nameValue = FieldOr(entry, "name", NONE);
	if (!nameValue.is_string() || nameValue.get<std::string>().empty())
	{
		*error = where + "\"name\" is the library's name";
		return false;
	}
	*name = nameValue.get<std::string>();
	if (!entry.contains("api"))
		return true;
	Int32 api = 0;
	// "api" must read as an Int32 above 0. Both 0 and "3" are refused.
	if (!ReadInt32(entry["api"], &api) || api <= 0)
	{
		*error = where + "\"api\" is a positive whole number, not " + entry["api"].dump();
		return false;
	}
	*apiVersion = api;
	return true;
}

} // namespace

bool SceneLibraries(const json& scene, const std::string& sceneDirectory, const std::string& pluginDirectory,
					int apiVersion, std::vector<SceneLibrary>* libraries, std::string* error,
					const std::string& libraryUnderTest)
{
	// The stem of the path, so "/build/foo.so" matches the scene name "foo".
	const std::string nameUnderTest = std::filesystem::path(libraryUnderTest).stem().string();
	const json& entries = FieldOr(scene, "plugins", EMPTY_LIST);
	if (!entries.is_array())
	{
		*error = LIBRARIES_FORM;
		return false;
	}
	// The floor of the first listed generation. A library served by that generation uses the
	// plugin directory as it was given.
	const Int32 newest = hld::generations::GENERATIONS.front().floor;
	for (size_t i = 0; i < entries.size(); ++i)
	{
		SceneLibrary library;
		std::string name;
		if (!ReadSceneLibrary(entries[i], i, apiVersion, &name, &library.apiVersion, error))
			return false;
		// The generation that serves the library's API version. Its floor names the folder "apiN".
		const Int32 floor = ServedGeneration(library.apiVersion).floor;
		// A directory that already is the generation's folder of the build tree is taken as it stands.
		const std::string folder = "api" + std::to_string(floor);
		const std::filesystem::path given(pluginDirectory);
		// Also catches a trailing slash: "out/api5/" has an empty filename, and its parent's
		// filename is "api5".
		const bool isFolder =
			given.filename() == folder || (given.filename().empty() && given.parent_path().filename() == folder);
		// With a floor of 5 that is not the first generation's, "out" becomes "out/api5", while
		// "out/api5" is kept as it is.
		const std::filesystem::path directory = floor == newest || isFolder ? given : given / folder;
		// A name with a slash, or one ending in .so, is a path taken relative to the scene's
		// directory. An absolute one stands as given, because filesystem's operator/ keeps an
		// absolute right-hand side.
		if (name.find('/') != std::string::npos || name.ends_with(".so"))
			library.path = (std::filesystem::path(sceneDirectory) / name).string();
		else if (!libraryUnderTest.empty() && name == nameUnderTest)
		{
			// The library under test, at the version the run is given, in place of the build the scene names.
			library.path = libraryUnderTest;
			library.apiVersion = apiVersion;
		}
		else
			library.path = (directory / name / (name + ".so")).string();
		libraries->push_back(std::move(library));
	}
	return true;
}

Node* Builder::Find(const std::string& name) const
{
	auto found = _byName.find(name);
	return found != _byName.end() ? found->second : nullptr;
}

// Clear deletes the objects of both documents through the evaluator and drops the effects, before
// the other document's node is freed.
Builder::~Builder()
{
	Clear();
	scene::FreeNode(_otherDocument);
}

// Both lists must be arrays. The other document is made only when its list is first non-empty, and
// it is given to the evaluator once; later calls reuse it.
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
		if (_otherDocument == nullptr || !documents::StartTimeline(_otherDocument))
		{
			*error = "out of memory";
			return false;
		}
		_evaluator.AddDocument(_otherDocument);
	}
	// Each list is built under its document's object head. `previous` chains the siblings, so they
	// keep the file's order. When the other document was never made, its list is empty and its
	// loop does not run.
	for (auto [list, document] : {std::pair{&objects, _document}, {&otherDocument, _otherDocument}})
	{
		Node* previous = nullptr;
		for (const json& spec : *list)
			if ((previous = BuildObject(spec, scene::ObjectHead(document), previous, 1, error)) == nullptr)
				return false;
	}
	// Links are set only now, when every object of both lists exists. The list is then emptied, so
	// a later call does not set them again.
	for (const auto& [object, id, value] : _links)
		if (!SetParameter(object, id, value, error))
			return Refuse(scene::NameOf(object), error);
	_links.clear();
	// Each effector name is resolved by Find and appended, enabled, to its generator's effector
	// list. A name that matches no object refuses the generator.
	for (const auto& [generator, name] : _effectorLinks)
	{
		Node* effector = Find(name);
		if (effector == nullptr)
		{
			*error = "effector \"" + name + "\" is no object of the scene";
			return Refuse(scene::NameOf(generator), error);
		}
		if (!linklists::Append(reinterpret_cast<BaseContainer*>(scene::DataOf(generator)), clones::CLONER_EFFECTORS,
							   scene::HandleOf<BaseObject>(effector), clones::EFFECTOR_ENABLED))
		{
			*error = "out of memory";
			return Refuse(scene::NameOf(generator), error);
		}
	}
	_effectorLinks.clear();
	return true;
}

// Effects share _byName with objects, so an effect and an object cannot have the same name.
bool Builder::BuildEffects(const json& effects, std::string* error)
{
	if (!effects.is_array())
	{
		*error = "\"effects\" is a list of render effects";
		return false;
	}
	for (const json& spec : effects)
	{
		if (!spec.is_object() || !FieldOr(spec, "name", NONE).is_string() || !spec.contains("type"))
		{
			*error = "a render effect needs a name and a type";
			return false;
		}
		const std::string name = spec["name"].get<std::string>();
		for (const auto& [key, value] : spec.items())
			if (key != "name" && key != "type" && key != "parameters")
			{
				*error = name + ": a render effect has a name, a type and parameters, not \"" + key + "\"";
				return false;
			}
		if (_byName.contains(name))
		{
			*error = "two objects are named \"" + name + "\"";
			return false;
		}
		Int32 pluginType = 0;
		// The type must be a JSON number; the string "123" is refused.
		if (!spec["type"].is_number() || !ReadInt32(spec["type"], &pluginType))
		{
			*error = "type " + spec["type"].dump() + " is not the plug-in id of a render effect";
			return Refuse(name, error);
		}
		std::unique_ptr<render::Effect> effect = render::Effect::Create(pluginType, _document, error);
		if (effect == nullptr)
			return Refuse(name, error);
		Node* node = effect->Node();
		scene::SetNameOf(node, name);
		// Registered before Edit, so an effect whose edit fails is still held by _effects, where
		// Clear and Delete find it.
		_byName[name] = node;
		_effects.push_back(std::move(effect));
		// `building` is true, so any links among its parameters wait in _links until the loop
		// below.
		if (!Edit(node, spec, true, error))
			return Refuse(name, error);
	}
	for (const auto& [object, id, value] : _links)
		if (!SetParameter(object, id, value, error))
			return Refuse(scene::NameOf(object), error);
	_links.clear();
	return true;
}

// Raw pointers to effects the Builder owns. Delete and Clear destroy them.
std::vector<const render::Effect*> Builder::Effects() const
{
	std::vector<const render::Effect*> effects;
	for (const std::unique_ptr<render::Effect>& effect : _effects)
		effects.push_back(effect.get());
	return effects;
}

// Returns the new object, or null with *error set. The message for a missing name or type depends
// on whether the parent is an object or a document's head.
Node* Builder::BuildObject(const json& spec, Node* parent, Node* predecessor, int depth, std::string* error)
{
	if (!spec.is_object() || !FieldOr(spec, "name", NONE).is_string() || !spec.contains("type"))
	{
		*error = scene::KindOf(parent) == scene::NodeKind::Object
					 ? scene::NameOf(parent) + ": a child needs a name and a type"
					 : "an object needs a name and a type";
		return nullptr;
	}
	const std::string name = spec["name"].get<std::string>();
	// Top-level objects have depth 1. If MAX_OBJECT_DEPTH were 3, a great-grandchild at depth 4
	// would be refused. The name is read first so that the message can name it.
	if (depth > MAX_OBJECT_DEPTH)
	{
		*error = name + ": objects nest at most " + std::to_string(MAX_OBJECT_DEPTH) + " levels deep";
		return nullptr;
	}
	if (_byName.contains(name))
	{
		*error = "two objects are named \"" + name + "\"";
		return nullptr;
	}
	const json& type = spec["type"];
	// "cloner" is checked apart from these because a clone generator has its own constructor. Any
	// other string, or a non-number, is refused.
	static const std::map<std::string, Int32> builtIn = {
		{"null", Onull}, {"polygon", Opolygon}, {"spline", objects::OBJECT_SPLINE}, {"instance", OBJECT_INSTANCE}};
	Node* object = nullptr;
	Int32 pluginType = 0;
	if (type == "cloner")
	{
		object = clones::NewCloneGenerator();
		if (object == nullptr)
			*error = "out of memory";
	}
	else if (type.is_string() && builtIn.contains(type.get<std::string>()))
	{
		object = objects::NewObject(builtIn.at(type.get<std::string>()));
		if (object == nullptr)
			*error = "out of memory";
	}
	else if (!type.is_number())
		*error = "the type is a plug-in id, \"null\", \"polygon\", \"spline\", \"instance\" or \"cloner\"";
	else if (!ReadInt32(type, &pluginType))
		*error = "type " + type.dump() + NOT_INT32;
	else
		object = _evaluator.NewPluginObject(pluginType, error);
	// Every branch that leaves `object` null has set *error, which Refuse prefixes with the name.
	if (object == nullptr)
	{
		Refuse(name, error);
		return nullptr;
	}
	// Placed first, so that a failure below leaves it where Clear finds it; siblings keep the file's order.
	if (predecessor != nullptr)
		scene::PlaceNode(object, nullptr, predecessor);
	else
		scene::PlaceNode(object, parent, nullptr);
	// Registered before Fill, so a later object with the same name is refused even when this one
	// fails part-way.
	_byName[name] = object;
	scene::SetNameOf(object, name);
	if (!Fill(object, spec, error))
	{
		Refuse(name, error);
		return nullptr;
	}
	// Fill has already refused a "children" value that is not a list, so this loop only ever sees
	// an array. Children are built one level deeper.
	Node* previous = nullptr;
	for (const json& childSpec : FieldOr(spec, "children", EMPTY_LIST))
		if ((previous = BuildObject(childSpec, object, previous, depth + 1, error)) == nullptr)
			return nullptr;
	return object;
}

// Runs its steps in order: spline settings, geometry, clone settings and effectors, tags, then
// Edit, and last the form of "children".
bool Builder::Fill(Node* object, const json& spec, std::string* error)
{
	const Int32 objectType = scene::TypeOf(object);
	if (objectType == objects::OBJECT_SPLINE)
	{
		// A spline always gets both settings, by default linear and open.
		Int32 splineType = SPLINETYPE_LINEAR;
		if (spec.contains("splineType") && !ReadSplineType(spec["splineType"], &splineType))
		{
			*error = "splineType is a number or one of linear, cubic, akima, bspline, bezier";
			return false;
		}
		const json& closed = FieldOr(spec, "closed", FALSE_VALUE);
		if (!closed.is_boolean())
		{
			*error = "closed is not true or false";
			return false;
		}
		const Int32 closedWord = closed.get<bool>() ? 1 : 0;
		if (!SetPlain(object, SPLINEOBJECT_TYPE, containers::VALUE_INT32, &splineType, sizeof(splineType))
			|| !SetPlain(object, SPLINEOBJECT_CLOSED, containers::VALUE_INT32, &closedWord, sizeof(closedWord)))
		{
			*error = "out of memory";
			return false;
		}
	}
	// Polygons and splines get their geometry here. Point-object plug-ins get theirs in Edit,
	// after their parameters.
	if ((objectType == Opolygon || objectType == objects::OBJECT_SPLINE) && !SetGeometry(object, spec, error))
		return false;
	if (clones::IsCloneGenerator(object))
	{
		// Effector names are only queued here; Build resolves them once all objects exist.
		if (!SetCloneSettings(object, FieldOr(spec, "clones", EMPTY_OBJECT), error))
			return false;
		const json& effectors = FieldOr(spec, "effectors", EMPTY_LIST);
		if (!effectors.is_array()
			|| !std::all_of(effectors.begin(), effectors.end(), [](const json& name) { return name.is_string(); }))
		{
			*error = "effectors is not a list of object names";
			return false;
		}
		// The effectors may come later in the file.
		for (const json& name : effectors)
			_effectorLinks.emplace_back(object, name.get<std::string>());
	}
	else if (spec.contains("clones") || spec.contains("effectors"))
	{
		*error = "clones and effectors are for clone generators (type \"cloner\")";
		return false;
	}
	// Tags follow the geometry and clone settings, and Edit follows the tags.
	if (!AddTags(object, FieldOr(spec, "tags", EMPTY_LIST), error))
		return false;
	if (!Edit(object, spec, true, error))
		return false;
	// Checked here, though BuildObject builds the children, so that a bad value fails before any
	// child is built.
	if (!FieldOr(spec, "children", EMPTY_LIST).is_array())
	{
		*error = "children is not a list of objects";
		return false;
	}
	return true;
}

// Called only for edits made after building. It tells the object which parameter changed, through
// MESSAGE_PARAMETER_CHANGED.
void Builder::AnnounceChange(Node* object, Int32 id)
{
	// Without memory for the id the object is not told, as when the host itself is short.
	const libraries::HostDescID descId({{id, 0, 0}});
	if (!descId.Null())
		scene::SendMessage(object, evaluation::MESSAGE_PARAMETER_CHANGED, const_cast<DescID*>(descId.Get()));
}

// Applies, in order: matrix, active, strength, parameters, points, then point selections. Points
// follow the parameters, and selections are checked against the point count after this spec's own
// points.
bool Builder::Edit(Node* object, const json& spec, bool building, std::string* error)
{
	if (spec.contains("matrix"))
	{
		Matrix64 matrix;
		if (!ReadMatrix(spec["matrix"], &matrix, error))
			return false;
		objects::SetLocalMatrix(object, matrix);
	}
	if (spec.contains("active"))
	{
		if (!spec["active"].is_boolean())
		{
			*error = "active is not true or false";
			return false;
		}
		// Only BIT_ACTIVE changes; every other bit of the object keeps its value.
		const Int32 others = scene::BitsOf(object) & ~scene::BIT_ACTIVE;
		scene::SetBitsOf(object, spec["active"].get<bool>() ? others | scene::BIT_ACTIVE : others);
	}
	if (spec.contains("strength"))
	{
		// Only types that effectors::EntriesOf knows take a strength.
		if (effectors::EntriesOf(scene::TypeOf(object)) == nullptr || !spec["strength"].is_number())
		{
			*error = "strength is a number, for effectors";
			return false;
		}
		const double strength = spec["strength"].get<double>();
		if (!SetPlain(object, clones::EFFECTOR_STRENGTH, containers::VALUE_FLOAT, &strength, sizeof(strength)))
		{
			*error = "out of memory";
			return false;
		}
	}
	const json& parameters = FieldOr(spec, "parameters", EMPTY_OBJECT);
	if (!parameters.is_object())
	{
		*error = "parameters is not an object of parameter ids and values";
		return false;
	}
	// nlohmann::json keeps an object's keys sorted as strings, so ids are applied in that order:
	// "10" comes before "9".
	for (const auto& [id, value] : parameters.items())
	{
		// While the scene is built, a link may name an object that comes later in the file.
		if (building && value.is_object() && value.contains("link"))
			_links.emplace_back(object, id, value);
		else if (!SetParameter(object, id, value, error))
		{
			// A user's edit that the object refuses leaves the run going, as the host's attribute page does.
			if (building || !_refusedNow)
				return false;
			_refused.emplace_back(object, id);
			error->clear();
		}
		else if (!building)
			AnnounceChange(object, std::stoi(id));
	}
	// A point-object plug-in's points come after its parameters, which may have made points of their own; a polygon's
	// or spline's come with its geometry, when it is built.
	if (spec.contains("points") && (_evaluator.InstanceOf(object) != nullptr || !building))
	{
		// Reached in a set step for any object; only point-object plug-ins take points here.
		if (_evaluator.InstanceOf(object) == nullptr)
		{
			*error = "a set step changes the points of point-object plug-ins only";
			return false;
		}
		if (!scene::IsInstanceOf(object, INSTANCETYPE_POINTOBJECT))
		{
			*error = "points are for polygons, splines and point-object plug-ins";
			return false;
		}
		if (!SetGeometry(object, spec, error))
			return false;
	}
	for (const auto& [key, kind] : POINT_SELECTIONS)
		if (spec.contains(key) && !SetPointSelection(object, key, kind, spec[key], error))
			return false;
	return true;
}

namespace
{

// The kind of value a parameter takes: the one its plug-in's description resource declares, else the one its container
// already holds there (what the plug-in's Init stored); VALUE_NONE when neither says.
Int32 DeclaredKind(Node* object, Int32 id)
{
	// The description resource is asked first. The container's current value is the fallback.
	const Int32 described = libraries::DeclaredType(scene::TypeOf(object), id);
	if (described != containers::VALUE_NONE)
		return described;
	const containers::ValueRecord* current = containers::FindValue(scene::DataOf(object), id);
	if (current == nullptr)
		return containers::VALUE_NONE;
	// The container fallback knows only these five kinds. Any other kind held there counts as
	// undeclared.
	switch (current->type)
	{
		case containers::VALUE_INT32:
		case containers::VALUE_FLOAT:
		case containers::VALUE_VECTOR:
		case containers::VALUE_STRING:
		case containers::VALUE_LINK:
			return current->type;
		default:
			return containers::VALUE_NONE;
	}
}

// Reached only with a declared kind. Every kind not listed reads as a link.
std::string KindName(Int32 kind)
{
	switch (kind)
	{
		case containers::VALUE_INT32:
			return "an Int32";
		case containers::VALUE_FLOAT:
			return "a Float";
		case containers::VALUE_VECTOR:
			return "a vector";
		case containers::VALUE_STRING:
			return "a string";
		case containers::VALUE_FILENAME:
			return "a file name";
		default:
			return "a link";
	}
}

} // namespace

bool Builder::SetParameter(Node* object, const std::string& idText, const json& value, std::string* error)
{
	Int32 id = 0;
	try
	{
		size_t used = 0;
		// `used` must cover the whole text, so "12x" is refused. A value beyond Int32, such as
		// "99999999999", throws out_of_range, which is caught as well.
		id = std::stoi(idText, &used);
		if (used != idText.size())
			throw std::invalid_argument(idText);
	}
	catch (const std::exception&)
	{
		*error = "parameter id \"" + idText + "\" is not a number";
		return false;
	}
	// Stays false unless the store below fails, so Edit can tell a refusal from a malformed value.
	_refusedNow = false;
	containers::ValueRecord record{};
	bool stored = false;
	Vector64 vector;
	const Int32 declared = DeclaredKind(object, id);
	const auto refuseKind = [&](const std::string& reason) {
		*error = "parameter " + idText + " holds " + KindName(declared) + ": " + value.dump() + reason;
		return false;
	};
	// What the value is written as, before the declared kind is looked at.
	const bool isNumber = value.is_number() || (value.is_object() && value.contains("int"));
	const bool isLink = value.is_object() && value.contains("link");
	const bool isVector = ReadVector(value, &vector);
	if (declared != containers::VALUE_NONE)
	{
		// An Int32 takes a number or a boolean, and a Float takes a number. A vector takes exactly
		// three numbers, and a string or file name takes a string. Any other declared kind needs
		// {"link": …}.
		const bool fits = declared == containers::VALUE_INT32	 ? isNumber || value.is_boolean()
						  : declared == containers::VALUE_FLOAT	 ? isNumber
						  : declared == containers::VALUE_VECTOR ? isVector
						  : declared == containers::VALUE_STRING || declared == containers::VALUE_FILENAME
							  ? value.is_string()
							  : isLink;
		if (!fits)
			return refuseKind(" is not one");
	}
	// A boolean gets this far only when the kind is Int32 or undeclared. It is stored as Int32 1
	// or 0.
	if (value.is_boolean())
	{
		const Int32 number = value.get<bool>() ? 1 : 0;
		stored = SetPlainParameter(object, id, containers::VALUE_INT32, &number, sizeof(number));
	}
	else if (isNumber && declared == containers::VALUE_INT32)
	{
		Int32 whole = 0;
		if (!ReadInt32(value.is_number() ? value : value["int"], &whole))
			return refuseKind(NOT_INT32);
		stored = SetPlainParameter(object, id, containers::VALUE_INT32, &whole, sizeof(whole));
	}
	else if (isNumber && declared == containers::VALUE_FLOAT)
	{
		// {"int": n} for a Float is the Float n: every Int32 is a Float exactly.
		Int32 whole = 0;
		if (!value.is_number() && !ReadInt32(value["int"], &whole))
			return refuseKind(NOT_INT32);
		const double number = value.is_number() ? value.get<double>() : whole;
		stored = SetPlainParameter(object, id, containers::VALUE_FLOAT, &number, sizeof(number));
	}
	else if (value.is_number())
	{
		const double number = value.get<double>();
		stored = SetPlainParameter(object, id, containers::VALUE_FLOAT, &number, sizeof(number));
	}
	else if (isNumber)
	{
		Int32 number = 0;
		if (!ReadInt32(value["int"], &number))
		{
			*error = "parameter " + idText + ": " + value["int"].dump() + NOT_INT32;
			return false;
		}
		stored = SetPlainParameter(object, id, containers::VALUE_INT32, &number, sizeof(number));
	}
	else if (isVector)
	{
		// The vector is passed by the address of a stack record, as in SetVectorSetting.
		containers::VectorRecord box{vector.x, vector.y, vector.z};
		const void* address = &box;
		stored = SetPlainParameter(object, id, containers::VALUE_VECTOR, &address, sizeof(address));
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
				 && StoreParameter(object, id, &record);
		// Freed on every path, including when the value could not be made.
		containers::FreeValue(&record);
	}
	else if (value.is_string() && declared == containers::VALUE_FILENAME)
	{
		stored = containers::MakeFilenameValue(&record, value.get<std::string>())
				 && StoreParameter(object, id, &record);
		containers::FreeValue(&record);
	}
	else if (value.is_string())
	{
		stored = containers::MakeStringValue(&record, value.get<std::string>())
				 && StoreParameter(object, id, &record);
		containers::FreeValue(&record);
	}
	else
	{
		*error = "parameter " + idText + " is not a number, boolean, {\"int\": n}, vector, link or string";
		return false;
	}
	// A failed store is marked as refused, whether the object refused it or memory was short.
	_refusedNow = !stored;
	if (!stored)
		*error = "parameter " + idText + " was not stored: the object refused it or memory is short";
	return stored;
}

// Hands back the refusals recorded by set steps, leaving the list empty.
std::vector<std::pair<Node*, std::string>> Builder::TakeRefused()
{
	return std::exchange(_refused, {});
}

bool Builder::SetDocument(const json& document, std::string* error)
{
	// These fields are read into `timeline` in this order: fps, minFrame, maxFrame, frame.
	static const char* const TIME_FIELDS[] = {"fps", "minFrame", "maxFrame", "frame"};
	const auto known = [](const std::string& key) {
		return key == "parameters"
			   || std::find(std::begin(TIME_FIELDS), std::end(TIME_FIELDS), key) != std::end(TIME_FIELDS);
	};
	// Any key other than "parameters" and the four time fields refuses the whole "document".
	if (!document.is_object() || std::any_of(document.items().begin(), document.items().end(), [&](const auto& item) {
			return !known(item.key());
		}))
	{
		*error = "\"document\" holds the document's \"parameters\", \"fps\", \"minFrame\", \"maxFrame\" and "
				 "\"frame\" and nothing else";
		return false;
	}
	// The time settings left out keep the document's start: frame 0 of frames 0 to 90 at 30 frames per second.
	Int32 timeline[] = {documents::SCENE_FPS, 0, documents::SCENE_LAST_FRAME, 0};
	for (size_t i = 0; i < std::size(TIME_FIELDS); ++i)
		if (document.contains(TIME_FIELDS[i]) && !ReadInt32(document[TIME_FIELDS[i]], &timeline[i]))
		{
			*error = std::string("document: ") + TIME_FIELDS[i] + NOT_INT32;
			return false;
		}
	const auto [fps, minFrame, maxFrame, frame] = timeline;
	// The frame itself is not checked against minFrame and maxFrame here.
	if (fps <= 0)
	{
		*error = "document: fps is not above 0";
		return false;
	}
	if (minFrame > maxFrame)
	{
		*error = "document: minFrame is after maxFrame";
		return false;
	}
	if (!documents::SetTimeline(_document, fps, minFrame, maxFrame, frame))
	{
		*error = "document: out of memory";
		return false;
	}
	const json& parameters = FieldOr(document, "parameters", EMPTY_OBJECT);
	if (!parameters.is_object())
	{
		*error = "document: parameters is not an object of parameter ids and values";
		return false;
	}
	// These parameters go straight to SetParameter without waiting, so a link among them resolves
	// only against names already in _byName.
	for (const auto& [id, value] : parameters.items())
		if (!SetParameter(_document, id, value, error))
			return Refuse("document", error);
	return true;
}

// Names an existing object and applies the edit with `building` false, after telling the evaluator
// which object is being edited.
bool Builder::Set(const json& edit, std::string* error)
{
	if (!edit.is_object() || !FieldOr(edit, "object", NONE).is_string())
	{
		*error = "a set step names an object";
		return false;
	}
	const std::string name = edit["object"].get<std::string>();
	Node* object = Find(name);
	if (object == nullptr)
	{
		*error = "set: no object named \"" + name + "\"";
		return false;
	}
	// A render effect takes only "parameters"; a matrix, points or any other key is refused.
	if (IsEffect(object))
		for (const auto& [key, value] : edit.items())
			if (key != "object" && key != "parameters")
			{
				*error = name + ": a set step changes the parameters of a render effect, not \"" + key + "\"";
				return false;
			}
	_evaluator.AnnounceEdit(object);
	// On failure Refuse prefixes the name and returns false. On success the result is true.
	return Edit(object, edit, false, error) || Refuse(name, error);
}

// The id must read as an Int32. Success means only that the message was sent; what the object does
// with it is not checked.
bool Builder::Command(const json& command, std::string* error)
{
	Int32 id = 0;
	if (!command.is_object() || !FieldOr(command, "object", NONE).is_string() || !command.contains("id")
		|| !ReadInt32(command["id"], &id))
	{
		*error = "a command step names an object and gives a whole-number command id";
		return false;
	}
	const std::string name = command["object"].get<std::string>();
	Node* object = Find(name);
	if (object == nullptr)
	{
		*error = "command: no object named \"" + name + "\"";
		return false;
	}
	// The command's description id, {id, 0, 0}, goes to the object as the message's data.
	const libraries::HostDescID descId({{id, 0, 0}});
	if (descId.Null())
	{
		*error = "out of memory";
		return false;
	}
	_evaluator.AnnounceEdit(object);
	// The message's data begins with the description id.
	scene::SendMessage(object, evaluation::MESSAGE_COMMAND, const_cast<DescID*>(descId.Get()));
	return true;
}

// The copy is placed right after its source, named, and registered under the new name, which must
// be unused.
bool Builder::Copy(const json& copy, std::string* error)
{
	if (!copy.is_object() || !FieldOr(copy, "object", NONE).is_string() || !FieldOr(copy, "name", NONE).is_string())
	{
		*error = "a copy step names an object and the copy";
		return false;
	}
	const std::string source = copy["object"].get<std::string>();
	const std::string name = copy["name"].get<std::string>();
	Node* object = Find(source);
	if (object == nullptr)
	{
		*error = "copy: no object named \"" + source + "\"";
		return false;
	}
	if (_byName.contains(name))
	{
		*error = "two objects are named \"" + name + "\"";
		return false;
	}
	Node* made = _evaluator.CopyPluginObject(object, error);
	if (made == nullptr)
		return Refuse(source, error);
	scene::PlaceNode(made, nullptr, object);
	scene::SetNameOf(made, name);
	_byName[name] = made;
	return true;
}

// Deleting an effect removes its name and destroys it through _effects. For an object, every name
// on or below it is dropped first, and then the evaluator deletes it.
bool Builder::Delete(const std::string& name, std::string* error)
{
	Node* object = Find(name);
	if (object == nullptr)
	{
		*error = "delete: no object named \"" + name + "\"";
		return false;
	}
	if (IsEffect(object))
	{
		_byName.erase(name);
		std::erase_if(_effects, [object](const auto& effect) { return effect->Node() == object; });
		return true;
	}
	// Its descendants go with it.
	for (auto it = _byName.begin(); it != _byName.end();)
	{
		bool below = false;
		// Walks up from each named node. If "B" is a child of "A", deleting "A" finds A on B's
		// chain and drops both names.
		for (const Node* n = it->second; n != nullptr && !below; n = scene::ParentOf(n))
			below = n == object;
		it = below ? _byName.erase(it) : std::next(it);
	}
	_evaluator.Delete(object);
	return true;
}

// Rebuilds the names from the trees of both documents, depth-first. try_emplace keeps the first
// node met for a name, so a later node with the same name is not indexed. Effects are added last.
void Builder::Reindex()
{
	_byName.clear();
	const auto index = [this](const auto& self, Node* first) -> void {
		for (Node* object = first; object != nullptr; object = scene::NextOf(object))
		{
			_byName.try_emplace(scene::NameOf(object), object);
			self(self, scene::FirstChildOf(object));
		}
	};
	for (Node* document : {_document, _otherDocument})
		if (document != nullptr)
			index(index, scene::FirstChildOf(scene::ObjectHead(document)));
	// Render effects are no objects of a document: a load leaves them as they were.
	for (const std::unique_ptr<render::Effect>& effect : _effects)
		_byName.try_emplace(scene::NameOf(effect->Node()), effect->Node());
}

bool Builder::IsEffect(const Node* node) const
{
	return std::any_of(_effects.begin(), _effects.end(), [node](const auto& effect) { return effect->Node() == node; });
}

// Keeps deleting the first object under each head until none is left. This relies on Delete taking
// the object out of its document.
void Builder::Clear()
{
	for (Node* document : {_document, _otherDocument})
		while (Node* object = document != nullptr ? scene::FirstChildOf(scene::ObjectHead(document)) : nullptr)
			_evaluator.Delete(object);
	_effects.clear();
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

bool IsIndexList(const json& value)
{
	// Only JSON integers of 0 or more are accepted here, so 2.0 is refused, though ReadInt32 would
	// take it.
	return IsListOf(value, [](const json& index) { return index.is_number_integer() && index.get<long long>() >= 0; });
}

// What an expectation may check of an object's entry, in the order they are reported, and the form each takes.
struct EntryCheck
{
	// The key the expectation names, the form quoted when its value is refused, and the test of
	// that value.
	const char* key;
	const char* form;
	bool (*valid)(const json&);
};

// The order of this table is the order in which ReadExpectation stores the checks, whatever order
// the file uses.
const EntryCheck ENTRY_CHECKS[] = {
	{"cache", "\"rebuilt\" or \"returned\"",
	 [](const json& v) {
		 return IsOneOf(v, {"rebuilt", "returned"});
	 }},
	{"geometry", "\"polygon\", \"spline\", \"null\", a type's number, or null for none",
	 [](const json& v) {
		 return v.is_null() || v.is_number_integer() || IsOneOf(v, {"polygon", "spline", "null"});
	 }},
	{"points", "a list of points of three numbers", [](const json& v) { return IsListOf(v, IsVector); }},
	{"polygons", "a list of polygons of four indices",
	 [](const json& v) {
		 // Four indices, because a triangle is written with its third corner repeated, as
		 // SetGeometry stores it.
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
	{"pointSelection", "a list of point indices", IsIndexList},
	{"secondPointSelection", "a list of point indices", IsIndexList},
	{"ngons", "a list of n-gons, each {\"outline\": point indices, \"polygons\": polygon indices}",
	 [](const json& v) {
		 return IsListOf(v, [](const json& n) {
			 return n.is_object() && n.size() == 2 && n.contains("outline") && n.contains("polygons")
					&& IsIndexList(n["outline"]) && IsIndexList(n["polygons"]);
		 });
	 }},
	{"customData", "a list of custom data tags, each {\"mode\", \"recordSize\", \"records\"} as the output writes it",
	 [](const json& v) {
		 return IsListOf(v, [](const json& t) {
			 return t.is_object() && t.size() == 3 && t.contains("mode") && t["mode"].is_string()
					&& t.contains("recordSize") && t["recordSize"].is_number_integer() && t.contains("records")
					&& t["records"].is_array();
		 });
	 }},
	{"effectors", "a list of object names",
	 [](const json& v) { return IsListOf(v, [](const json& name) { return name.is_string(); }); }},
	{"count", "a whole number of clones, or null for none",
	 [](const json& v) { return v.is_null() || v.is_number_integer(); }},
	{"offsets", "a list of clone offsets of three numbers", [](const json& v) { return IsListOf(v, IsVector); }},
	{"colours", "a list of clone colours of three numbers", [](const json& v) { return IsListOf(v, IsVector); }},
	{"matrices", "a list of clone matrices, each its offset and three axes of three numbers",
	 [](const json& v) {
		 return IsListOf(v, [](const json& m) { return m.is_array() && m.size() == 4 && IsListOf(m, IsVector); });
	 }},
	{"weights", "a list of clone weights",
	 [](const json& v) { return IsListOf(v, [](const json& w) { return w.is_number(); }); }},
};

// A key among `checks` with a value of its form; false with the reason otherwise, `of` naming what it checks.
bool ValidCheck(std::span<const EntryCheck> checks, const std::string& key, const json& value, const char* of,
				std::string* error)
{
	// An unknown key is refused first. Then its value must pass the key's test.
	const auto known =
		std::find_if(checks.begin(), checks.end(), [&](const EntryCheck& check) { return key == check.key; });
	if (known == checks.end())
	{
		*error = "\"" + key + "\" is not something an expectation checks" + of;
		return false;
	}
	if (!known->valid(value))
	{
		*error = "\"" + key + "\" is " + known->form;
		return false;
	}
	return true;
}

// What an expectation may check of a draw step's pass.
const EntryCheck DRAW_CHECKS[] = {
	{"result", "\"OK\", \"SKIP\", \"FAILURE\" or a number",
	 [](const json& v) {
		 return v.is_number_integer() || IsOneOf(v, {"OK", "SKIP", "FAILURE"});
	 }},
	{"lines", "the number of lines drawn", [](const json& v) { return v.is_number_unsigned(); }},
	{"points", "a list of point groups, each with its \"viewColour\" or \"pen\", \"size\" and \"count\"",
	 [](const json& v) { return IsListOf(v, [](const json& group) { return group.is_object(); }); }},
};

bool ReadDrawExpectation(const json& entry, Expectation* expectation, std::string* error)
{
	// The pass is stored as text: 2 becomes "2". An empty name and a negative number are refused.
	const json& pass = entry["pass"];
	Int32 number = 0;
	if (pass.is_string() && !pass.get<std::string>().empty())
		expectation->pass = pass.get<std::string>();
	else if (!pass.is_string() && ReadInt32(pass, &number) && number >= 0)
		expectation->pass = std::to_string(number);
	else
	{
		*error = "\"pass\" is a pass's name or number";
		return false;
	}
	// Every key other than "step" and "pass" must be a draw check.
	for (const auto& [key, value] : entry.items())
	{
		if (key == "step" || key == "pass")
			continue;
		if (!ValidCheck(DRAW_CHECKS, key, value, " of a pass", error))
			return false;
	}
	for (const EntryCheck& check : DRAW_CHECKS)
		if (entry.contains(check.key))
			expectation->checks.emplace_back(check.key, entry[check.key]);
	return true;
}

bool ReadExpectation(const json& entry, Expectation* expectation, std::string* error)
{
	if (!entry.is_object())
	{
		*error = "an expectation is an object";
		return false;
	}
	// {"error": TEXT} must be the expectation's only key.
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
	// The step must be a JSON integer from 1 to INT_MAX; 2.0 is refused.
	const json& step = entry.contains("step") ? entry["step"] : json();
	if (!step.is_number_integer() || step.get<long long>() < 1 || step.get<long long>() > INT_MAX)
	{
		*error = "an expectation names a step by its number, from 1";
		return false;
	}
	expectation->step = step.get<int>();
	if (entry.contains("record"))
	{
		const json& record = entry["record"];
		// Exactly "step" and a non-empty "record". The record's keys are stored unchecked, to be
		// matched against the step's record.
		if (entry.size() != 2 || !record.is_object() || record.empty())
		{
			*error = "\"record\" is an object of keys of the step's record and their values, with nothing but the "
					 "step beside it";
			return false;
		}
		expectation->record = true;
		for (const auto& [key, value] : record.items())
			expectation->checks.emplace_back(key, value);
		return true;
	}
	if (entry.contains("pass"))
		return ReadDrawExpectation(entry, expectation, error);
	if (entry.contains("objects"))
	{
		// Exactly "step" and a list of strings.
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
	// "role" and "tolerance" are read here. Every other key must pass ENTRY_CHECKS.
	for (const auto& [key, value] : entry.items())
	{
		if (key == "step" || key == "object")
			continue;
		if (key == "role")
		{
			if (!IsOneOf(value, {"generator", "deformed", "clones", "object"}))
			{
				*error = "\"role\" is \"generator\", \"deformed\", \"clones\" or \"object\"";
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
		if (!ValidCheck(ENTRY_CHECKS, key, value, "", error))
			return false;
	}
	for (const EntryCheck& check : ENTRY_CHECKS)
		if (entry.contains(check.key))
		{
			json value = entry[check.key];
			// The output writes a spline's type as its number.
			Int32 type = 0;
			// A spline type given by name is stored as its number, so "bezier" is stored as
			// SPLINETYPE_BEZIER.
			if (std::string_view(check.key) == "splineType" && ReadSplineType(value, &type))
				value = type;
			expectation->checks.emplace_back(check.key, std::move(value));
		}
	return true;
}

} // namespace

bool ReadExpectations(const json& scene, std::vector<Expectation>* expectations, std::string* error)
{
	// A copy of "expect", or an empty list when the scene has none.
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

/*
 * Turns an evaluation into entries, one for each object that has points and no outcome and one for
 * each outcome, and writes them as JSON or OBJ through a buffered Writer. Each Writer buffers
 * text, spills it to its stream in 1 MiB pieces and keeps only its first error; a Writer with no
 * stream just gathers text for Take. FileOutput writes into a replacement for its path that goes
 * into place only on Commit and is discarded otherwise. RunOutput ties these together: Open picks
 * JSON or OBJ, a file or standard output, Evaluation writes each step, Picture adds SVG files
 * beside the output, and Finish ends the JSON and commits the files only when the run and standard
 * output both succeeded.
 */
#include "results.h"

#include "clonedata.h"
#include "customdata.h"

#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hoststrings.h"
#include "objects.h"
#include "replacefiles.h"
#include "selections.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace standin::results
{

using ostrid::Int32;
using scene::Node;

namespace
{

// How much text waits in memory before it goes to the stream.
constexpr size_t CHUNK = size_t{1} << 20;

// Missing elements give a count of 0 and a negative count is raised to 0, so a loop up to `*count`
// reads nothing it should not.
template <typename T>
const T* Elements(const Node* object, Int32 type, Int32* count)
{
	const T* elements = static_cast<const T*>(objects::TagElements(object, type, count));
	*count = elements != nullptr ? std::max(*count, 0) : 0;
	return elements;
}

// The arrays the output writes, as the host holds them; null and 0 for those the geometry lacks.
struct Arrays
{
	Int32 pointCount = 0;
	const Vector64* points = nullptr;
	Int32 polygonCount = 0;
	const CPolygon* polygons = nullptr;
	Int32 uvwCount = 0;
	const UVWStruct* uvw = nullptr;

	// `pointCount` is declared before `points`, so its `= 0` runs first and the count that
	// Elements writes into it is kept; the same holds for the other two pairs.
	explicit Arrays(const Node* geometry)
		: points(Elements<Vector64>(geometry, Tpoint, &pointCount)),
		  polygons(Elements<CPolygon>(geometry, Tpolygon, &polygonCount)),
		  uvw(Elements<UVWStruct>(geometry, Tuvw, &uvwCount))
	{
	}
};

// A spline's type or closed flag from its container; 0 when unset.
Int32 SplineValue(const Node* spline, Int32 id)
{
	// The const_cast is there only because DataOf takes a non-const node; the payload is narrowed
	// to Int32.
	const containers::ValueRecord* value = containers::FindValue(scene::DataOf(const_cast<Node*>(spline)), id);
	return value != nullptr ? static_cast<Int32>(value->payload) : 0;
}

bool HasPoints(const Node* object)
{
	Int32 count = 0;
	// Only the presence of a point tag counts, so a tag with zero points still makes an object
	// count as having points.
	return object != nullptr && objects::TagElements(object, Tpoint, &count) != nullptr;
}

Entry MakeEntry(const Node* object, const std::string& role, const Node* geometry)
{
	Entry entry;
	entry.name = scene::NameOf(object);
	entry.role = role;
	entry.geometry = geometry;
	entry.pointSelection = objects::FindSelection(object, objects::SelectionKind::Point);
	entry.secondPointSelection = objects::FindSelection(object, objects::SelectionKind::SecondPoint);
	// A cache, and a copy of one, lie in their generator's space; an object's own points in the object's.
	if (geometry != nullptr)
		entry.world = geometry == object || HasPoints(object)
						  ? objects::GlobalMatrix(object)
						  : objects::GlobalMatrix(object) * objects::LocalMatrix(geometry);
	return entry;
}

// Walks depth-first: for each sibling it adds that object's entries and then every entry below it.
// Equal keys in the multimap keep their insertion order, so an object's outcomes keep the order
// they were evaluated in.
void CollectBelow(Node* first, const std::multimap<const Node*, const evaluation::Outcome*>& byObject,
				  std::vector<Entry>* entries)
{
	for (Node* object = first; object != nullptr; object = scene::NextOf(object))
	{
		auto [begin, end] = byObject.equal_range(object);
		// An object with no outcome is listed only when it holds points, as role "object" with
		// itself as geometry.
		if (begin == end && HasPoints(object))
			entries->push_back(MakeEntry(object, "object", object));
		for (auto it = begin; it != end; ++it)
		{
			const evaluation::Outcome& outcome = *it->second;
			const bool generator = outcome.role == evaluation::Role::Generator;
			const bool clones = outcome.role == evaluation::Role::Clones;
			Entry entry = MakeEntry(object, generator ? "generator" : clones ? "clones" : "deformed", outcome.geometry);
			if (generator)
				entry.cache = outcome.rebuilt ? "rebuilt" : "returned";
			entry.clones = outcome.clones;
			entries->push_back(std::move(entry));
		}
		CollectBelow(scene::FirstChildOf(object), byObject, entries);
	}
}

std::string Reason(int error)
{
	// An errno of 0 carries no reason, so a general message stands in.
	return error != 0 ? std::strerror(error) : "a write failed";
}

// The shortest text that reads back as the same value, in `text`.
std::string_view Shortest(double value, char (&text)[32])
{
	// Without a precision, to_chars writes the shortest form that reads back exactly; 32
	// characters hold any double.
	return {text, static_cast<size_t>(std::to_chars(text, text + sizeof(text), value).ptr - text)};
}

// JSON has no number for what is not finite: null stands in. A whole number keeps a ".0", so that it reads back as
// the floating-point value it is.
void JsonNumber(Writer& writer, double value, bool* nonFinite)
{
	if (!std::isfinite(value))
	{
		*nonFinite = true;
		writer.Text("null");
		return;
	}
	char text[32];
	const std::string_view number = Shortest(value, text);
	writer.Text(number);
	// Only text made of digits and a sign gets ".0": 2 becomes "2.0" and -0 becomes "-0.0", while
	// "1e+20" and "0.5" are left as they are.
	if (number.find_first_not_of("-0123456789") == std::string_view::npos)
		writer.Text(".0");
}

// [item,item,...], each item written by `item(i)`.
template <typename Count, typename WriteItem>
void JsonList(Writer& writer, Count count, const WriteItem& item)
{
	// No comma is written before the first item, so a count of 0 gives "[]".
	writer.Text("[");
	for (Count i = 0; i < count; ++i)
	{
		if (i > 0)
			writer.Text(",");
		item(i);
	}
	writer.Text("]");
}

void JsonVector(Writer& writer, const Vector64& v, bool* nonFinite)
{
	const double coordinates[] = {v.x, v.y, v.z};
	JsonList(writer, 3, [&](Int32 i) { JsonNumber(writer, coordinates[i], nonFinite); });
}

// ,"customData":[tag,...] for an object with custom data tags: each tag's mode, record size and records, a 16- or
// 32-byte record as its numbers, a 64-byte one as its four texts with their values.
void CustomDataJson(Writer& writer, const Node* geometry)
{
	const std::vector<customdata::TagView> tags = customdata::TagsOf(geometry);
	if (tags.empty())
		return;
	bool nonFinite = false;
	writer.Text(",\"customData\":");
	JsonList(writer, tags.size(), [&](size_t t) {
		const customdata::TagView& tag = tags[t];
		writer.Text(tag.mode == customdata::MODE_POLYVERTEX ? "{\"mode\":\"polyvertex\"" : "{\"mode\":\"vertex\"");
		writer.Text(",\"recordSize\":");
		writer.Integer(tag.recordSize);
		writer.Text(",\"records\":");
		JsonList(writer, tag.count, [&](Int32 i) {
			// Records lie one after another, so record i starts at i times the record size.
			const unsigned char* record = tag.records + i * tag.recordSize;
			if (tag.recordSize == 64)
			{
				JsonList(writer, 4, [&](int field) {
					ostrid::Int64 value = 0;
					// A 64-byte record is four 16-byte fields whose Int64 value sits at bytes 8 to
					// 15 of each field; field 2's value starts at byte 40.
					std::memcpy(&value, record + field * 16 + 8, sizeof(value));
					writer.Text("{\"text\":");
					writer.Quoted(TextOf(customdata::TextAt(record, field)));
					writer.Text(",\"value\":");
					writer.Integer(value);
					writer.Text("}");
				});
				return;
			}
			// Other record sizes are read as doubles, 8 bytes each: a 16-byte record gives two
			// numbers and a 32-byte record gives four.
			JsonList(writer, static_cast<Int32>(tag.recordSize / 8), [&](Int32 k) {
				double number = 0.0;
				std::memcpy(&number, record + k * 8, sizeof(number));
				JsonNumber(writer, number, &nonFinite);
			});
		});
		writer.Text("}");
	});
}

// Writes "type" as a name for polygon, spline and null objects and as its number otherwise;
// without points nothing else follows, and without `withArrays` only the counts and custom data
// are written.
void GeometryJson(Writer& writer, Entry& entry, bool withArrays)
{
	const Node* geometry = entry.geometry;
	const Int32 type = scene::TypeOf(geometry);
	writer.Text("{\"type\":");
	if (type == Opolygon)
		writer.Text("\"polygon\"");
	else if (type == objects::OBJECT_SPLINE)
	{
		writer.Text("\"spline\",\"splineType\":");
		writer.Integer(SplineValue(geometry, SPLINEOBJECT_TYPE));
		writer.Text(SplineValue(geometry, SPLINEOBJECT_CLOSED) != 0 ? ",\"closed\":true" : ",\"closed\":false");
	}
	else if (type == Onull)
		writer.Text("\"null\"");
	else
		writer.Integer(type);

	const Arrays arrays(geometry);
	if (arrays.points == nullptr)
	{
		writer.Text("}");
		return;
	}
	if (!withArrays)
	{
		writer.Text(",\"pointCount\":");
		writer.Integer(arrays.pointCount);
		if (arrays.polygons != nullptr)
		{
			writer.Text(",\"polygonCount\":");
			writer.Integer(arrays.polygonCount);
		}
		if (arrays.uvw != nullptr)
		{
			writer.Text(",\"uvwCount\":");
			writer.Integer(arrays.uvwCount);
		}
		CustomDataJson(writer, geometry);
		writer.Text("}");
		return;
	}
	writer.Text(",\"points\":");
	// A non-finite point is written as null and sets the entry's flag for the warning given after
	// the step.
	JsonList(writer, arrays.pointCount, [&](Int32 i) { JsonVector(writer, arrays.points[i], &entry.nonFinitePoints); });
	if (arrays.polygons != nullptr)
	{
		writer.Text(",\"polygons\":");
		JsonList(writer, arrays.polygonCount, [&](Int32 i) {
			const CPolygon& polygon = arrays.polygons[i];
			const Int32 corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
			// Each polygon is written with all four corners; a triangle shows its third index
			// repeated.
			JsonList(writer, 4, [&](Int32 c) { writer.Integer(corners[c]); });
		});
	}
	if (arrays.uvw != nullptr)
	{
		writer.Text(",\"uvw\":");
		JsonList(writer, arrays.uvwCount, [&](Int32 i) {
			const UVWStruct& uvw = arrays.uvw[i];
			const Vector64 corners[] = {uvw.a, uvw.b, uvw.c, uvw.d};
			JsonList(writer, 4, [&](Int32 c) { JsonVector(writer, corners[c], &entry.nonFiniteUvw); });
		});
	}
	CustomDataJson(writer, geometry);
	writer.Text("}");
}

// ,"KEY":[indices] for a selection that selects something.
void SelectionJson(Writer& writer, const char* key, const BaseSelect* selection)
{
	// A missing selection, or one with no segments, adds no key at all.
	if (selection == nullptr || selections::Segments(selection).empty())
		return;
	const std::vector<Int32> indices = selections::Indices(selection);
	writer.Text(",\"");
	writer.Text(key);
	writer.Text("\":");
	JsonList(writer, static_cast<Int32>(indices.size()), [&](Int32 i) { writer.Integer(indices[static_cast<size_t>(i)]); });
}

// ,"ngons":[{"outline":[points],"polygons":[polygons]}, ...] for geometry that holds n-gons.
void NgonsJson(Writer& writer, const Node* geometry)
{
	const std::vector<objects::NgonRecord>& ngons = objects::NgonsOf(geometry);
	if (ngons.empty())
		return;
	const auto indices = [&](const std::vector<Int32>& list) {
		JsonList(writer, static_cast<Int32>(list.size()),
				 [&](Int32 i) { writer.Integer(list[static_cast<size_t>(i)]); });
	};
	writer.Text(",\"ngons\":");
	JsonList(writer, static_cast<Int32>(ngons.size()), [&](Int32 n) {
		const objects::NgonRecord& ngon = ngons[static_cast<size_t>(n)];
		writer.Text("{\"outline\":");
		indices(ngon.outline);
		writer.Text(",\"polygons\":");
		indices(ngon.polygons);
		writer.Text("}");
	});
}

// For each polygon, the n-gon written in its place: the first n-gon that covers it, when that n-gon's outline and
// polygons all lie in the geometry; -1 for a polygon written as itself.
std::vector<Int32> NgonOfPolygon(const Node* geometry, Int32 pointCount, Int32 polygonCount)
{
	// For example, if n-gon 0 covers polygons 2 and 3, then entries 2 and 3 become 0 and the rest
	// stay -1. An n-gon with any index out of range is skipped, so its polygons are written as
	// themselves, and a polygon claimed by two n-gons goes to the first.
	std::vector<Int32> ngonOf(static_cast<size_t>(std::max(polygonCount, 0)), -1);
	const std::vector<objects::NgonRecord>& ngons = objects::NgonsOf(geometry);
	const auto below = [](const std::vector<Int32>& list, Int32 limit) {
		return std::all_of(list.begin(), list.end(), [&](Int32 i) { return i >= 0 && i < limit; });
	};
	for (size_t n = 0; n < ngons.size(); ++n)
	{
		if (!below(ngons[n].outline, pointCount) || !below(ngons[n].polygons, polygonCount))
			continue;
		for (Int32 polygon : ngons[n].polygons)
			if (ngonOf[static_cast<size_t>(polygon)] < 0)
				ngonOf[static_cast<size_t>(polygon)] = static_cast<Int32>(n);
	}
	return ngonOf;
}

// OBJ has no text for what is not finite, and a reader that meets "nan" or "inf" may stop: 0 stands in.
void ObjNumber(Writer& writer, double value, bool* nonFinite)
{
	// Each number carries its own leading space, so a line reads "v 1 2 3".
	writer.Text(" ");
	if (std::isfinite(value))
		writer.Number(value);
	else
	{
		*nonFinite = true;
		writer.Text("0");
	}
}

// A "v" line.
void ObjPoint(Writer& writer, const Vector64& p, bool* nonFinite)
{
	writer.Text("v");
	ObjNumber(writer, p.x, nonFinite);
	ObjNumber(writer, p.y, nonFinite);
	ObjNumber(writer, p.z, nonFinite);
	writer.Text("\n");
}

// OBJ is read a line at a time, and a line that ends in a backslash goes on into the next: an object's name is
// written with '_' in place of every control character (a line break would start lines of the name's making) and
// of a backslash at its end.
std::string ObjName(const Entry& entry)
{
	// Entries that are not plain objects get their role as a suffix, such as "Cube.generator", so
	// that a generator and its deformed copy get different names.
	std::string name = entry.name + (entry.role == "object" ? "" : "." + entry.role);
	for (char& c : name)
		if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
			c = '_';
	if (!name.empty() && name.back() == '\\')
		name.back() = '_';
	return name;
}

} // namespace

std::string Quote(std::string_view text)
{
	// JSON string escaping with quotes; bytes that are not valid UTF-8 are replaced rather than
	// thrown on.
	return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Gives world-space corners for each polygon whose corners all index existing points; other
// polygons are dropped. A polygon whose c equals d counts as a triangle.
std::vector<Face> Faces(const Entry& entry)
{
	std::vector<Face> faces;
	if (entry.geometry == nullptr)
		return faces;
	const Arrays arrays(entry.geometry);
	const auto inside = [&](Int32 i) { return i >= 0 && i < arrays.pointCount; };
	for (Int32 i = 0; arrays.polygons != nullptr && i < arrays.polygonCount; ++i)
	{
		const CPolygon& polygon = arrays.polygons[i];
		const Int32 corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
		Face face;
		face.cornerCount = polygon.c == polygon.d ? 3 : 4;
		if (!std::all_of(corners, corners + face.cornerCount, inside))
			continue;
		for (int c = 0; c < face.cornerCount; ++c)
			face.corners[c] = entry.world * arrays.points[corners[c]];
		faces.push_back(face);
	}
	return faces;
}

// Each face gives a closed loop of its edges, so a triangle gives 3 and a quadrangle 4; a spline
// without polygons gives a chain, for example 3 segments for 4 points, plus a closing segment when
// it is closed.
std::vector<Segment> Edges(const std::vector<Entry>& entries)
{
	std::vector<Segment> edges;
	for (const Entry& entry : entries)
	{
		if (entry.geometry == nullptr)
			continue;
		const Arrays arrays(entry.geometry);
		const auto world = [&](Int32 i) { return entry.world * arrays.points[i]; };
		if (arrays.polygons != nullptr)
		{
			for (const Face& face : Faces(entry))
				for (int c = 0; c < face.cornerCount; ++c)
					edges.push_back({face.corners[c], face.corners[(c + 1) % face.cornerCount]});
		}
		else if (scene::TypeOf(entry.geometry) == objects::OBJECT_SPLINE && arrays.pointCount > 1)
		{
			for (Int32 i = 0; i + 1 < arrays.pointCount; ++i)
				edges.push_back({world(i), world(i + 1)});
			if (SplineValue(entry.geometry, SPLINEOBJECT_CLOSED) != 0)
				edges.push_back({world(arrays.pointCount - 1), world(0)});
		}
	}
	return edges;
}

std::vector<Entry> Collect(const std::vector<Node*>& documents, const std::vector<evaluation::Outcome>& outcomes)
{
	// Generators reach the pass before their deformed copies, so the order within one object is kept.
	std::multimap<const Node*, const evaluation::Outcome*> byObject;
	// The map holds pointers into `outcomes`, which must stay alive for the rest of this call.
	for (const evaluation::Outcome& outcome : outcomes)
		byObject.emplace(outcome.object, &outcome);
	std::vector<Entry> entries;
	for (Node* document : documents)
		CollectBelow(scene::FirstChildOf(scene::ObjectHead(document)), byObject, &entries);
	return entries;
}

// A writer with a null stream never spills, so its text waits in the buffer until Take.
Writer::Writer(std::FILE* stream, std::string target) : _stream(stream), _target(std::move(target))
{
}

void Writer::Text(std::string_view text)
{
	// After a failure, text is dropped, so only the first error is reported and nothing more is
	// buffered.
	if (!Failed())
	{
		_buffer.append(text);
		Spill();
	}
}

void Writer::Integer(long long value)
{
	char text[24];
	const char* end = std::to_chars(text, text + sizeof(text), value).ptr;
	Text({text, static_cast<size_t>(end - text)});
}

void Writer::Number(double value)
{
	char text[32];
	Text(Shortest(value, text));
}

void Writer::Quoted(std::string_view text)
{
	Text(Quote(text));
}

void Writer::Spill()
{
	// Text is written only once at least CHUNK bytes wait; smaller amounts stay until Flush or
	// Close.
	if (_stream != nullptr && _buffer.size() >= CHUNK)
	{
		if (std::fwrite(_buffer.data(), 1, _buffer.size(), _stream) != _buffer.size())
			Fail(errno);
		_buffer.clear();
	}
}

bool Writer::Close(bool sync)
{
	// A memory writer has nothing to close and only reports whether it failed.
	if (_stream == nullptr)
		return !Failed();
	// The buffered text goes out first, so that the sync and close cover all of it.
	Flush();
	// errno is cleared so that a stale value is not reported; with 0, Reason gives the general
	// message.
	errno = 0;
	if (sync && !Failed() && fsync(fileno(_stream)) != 0)
		Fail(errno);
	errno = 0;
	if (std::fclose(_stream) != 0)
		Fail(errno);
	// The stream is nulled so that a later Close or Flush never touches the closed stream.
	_stream = nullptr;
	return !Failed();
}

bool Writer::Flush()
{
	if (_stream == nullptr || Failed())
		return !Failed();
	errno = 0;
	// fflush and ferror are checked as well, catching errors that stdio reports only when its own
	// buffer is emptied.
	if (std::fwrite(_buffer.data(), 1, _buffer.size(), _stream) != _buffer.size() || std::fflush(_stream) != 0
		|| std::ferror(_stream))
		Fail(errno);
	_buffer.clear();
	return !Failed();
}

void Writer::Fail(int error)
{
	// Only the first error's message is kept; the buffer is dropped either way.
	if (!Failed())
		_error = "cannot write " + _target + ": " + Reason(error);
	_buffer.clear();
}

std::string Writer::Take()
{
	// Swapping leaves the writer's buffer empty, ready for new text.
	std::string text;
	text.swap(_buffer);
	return text;
}

Writer& StandardOutput()
{
	// A single function-local writer for stdout, shared by every caller, so its failure state
	// covers the whole run.
	static Writer writer(stdout, "standard output");
	return writer;
}

bool CloseStandardOutput()
{
	// Standard output is closed without fsync.
	return StandardOutput().Close(false);
}

std::unique_ptr<FileOutput> FileOutput::Create(const std::string& path, std::string* error)
{
	replacefiles::Output output;
	if (!replacefiles::Begin(path, true, &output, error))
	{
		*error = "cannot write " + path + ": " + *error;
		return nullptr;
	}
	// The descriptor from Begin is wrapped in a stdio stream; if that fails, the descriptor is
	// closed and the replacement discarded, so nothing is left behind.
	std::FILE* stream = fdopen(output.descriptor, "w");
	if (stream == nullptr)
	{
		*error = "cannot write " + path + ": " + Reason(errno);
		close(output.descriptor);
		replacefiles::Discard(&output);
		return nullptr;
	}
	return std::unique_ptr<FileOutput>(new FileOutput(stream, path, std::move(output)));
}

FileOutput::FileOutput(std::FILE* stream, const std::string& path, replacefiles::Output output)
	: _writer(stream, path), _output(std::move(output))
{
}

// Closing without sync and discarding an uncommitted output means a FileOutput dropped on an error
// path leaves nothing at its path.
FileOutput::~FileOutput()
{
	_writer.Close(false);
	if (!_committed)
		replacefiles::Discard(&_output);
}

bool FileOutput::Commit()
{
	// A device or FIFO written in place has nothing to sync to a disk.
	_writer.Close(!_output.temporary.empty());
	if (!_writer.Failed())
		if (const int error = replacefiles::Finish(&_output); error != 0)
			_writer.Fail(error);
	_committed = !_writer.Failed();
	return _committed;
}

JsonDocument::JsonDocument(Writer& writer, const std::string& scene, bool geometry)
	: _writer(writer), _geometry(geometry)
{
	// The document opens here; each step is added through NextStep and End closes the array and
	// the object.
	_writer.Text("{\"scene\":");
	_writer.Quoted(scene);
	_writer.Text(",\n\"steps\":[");
}

void JsonDocument::NextStep()
{
	// The first step has no comma before it, and each later one does.
	_writer.Text(_first ? "\n" : ",\n");
	_first = false;
}

void JsonDocument::Step(const nlohmann::ordered_json& record)
{
	NextStep();
	_writer.Text(record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void JsonDocument::Evaluation(int step, std::vector<Entry>& entries, const nlohmann::ordered_json& after)
{
	NextStep();
	EvaluationJson(_writer, step, entries, _geometry, after);
}

void JsonDocument::End(long long leakedBlocks, long long leakedBytes)
{
	// Closes the steps array and adds the leak counts as the document's last key.
	_writer.Text("\n],\n\"leaks\":{\"blocks\":");
	_writer.Integer(leakedBlocks);
	_writer.Text(",\"bytes\":");
	_writer.Integer(leakedBytes);
	_writer.Text("}}\n");
}

namespace
{

// One clone's element of an array, by the array's type: a matrix as its offset and three axes, a vector, a Float64,
// an Int32; null for the element of an array of another type.
void ElementJson(Writer& writer, Int32 type, const unsigned char* element, bool* nonFinite)
{
	// Elements are read through memcpy, so an element needs no particular alignment; a colour and
	// a vector share the same layout.
	switch (type)
	{
		case clones::TYPE_MATRIX:
		{
			Matrix64 matrix;
			std::memcpy(&matrix, element, sizeof(matrix));
			const Vector64 parts[] = {matrix.off, matrix.v1, matrix.v2, matrix.v3};
			JsonList(writer, 4, [&](Int32 i) { JsonVector(writer, parts[i], nonFinite); });
			break;
		}
		case clones::TYPE_COLOUR:
		case clones::TYPE_VECTOR:
		{
			Vector64 vector;
			std::memcpy(&vector, element, sizeof(vector));
			JsonVector(writer, vector, nonFinite);
			break;
		}
		case clones::TYPE_FLOAT:
		{
			double number;
			std::memcpy(&number, element, sizeof(number));
			JsonNumber(writer, number, nonFinite);
			break;
		}
		case clones::TYPE_INT32:
		{
			Int32 number;
			std::memcpy(&number, element, sizeof(number));
			writer.Integer(number);
			break;
		}
		default:
			writer.Text("null");
	}
}

// A clone generator's entry: the effectors that worked on its clones, in order, its clone count and its arrays, each
// with its id, type and (with the geometry) one value per clone.
void ClonesJson(Writer& writer, Entry& entry, bool withValues)
{
	// Without clone data, the count is null and no arrays are written.
	const std::vector<const Node*>& effectors = entry.clones->Effectors();
	writer.Text(",\"effectors\":");
	JsonList(writer, effectors.size(), [&](size_t i) { writer.Quoted(scene::NameOf(effectors[i])); });
	const CloneData* data = entry.clones->Data();
	if (data == nullptr)
	{
		writer.Text(",\"count\":null");
		return;
	}
	const ostrid::Int64 count = clonedata::Count(data);
	writer.Text(",\"count\":");
	writer.Integer(count);
	const std::vector<Int32> ids = clonedata::ArrayIds(data);
	writer.Text(",\"arrays\":");
	JsonList(writer, ids.size(), [&](size_t i) {
		const Int32 id = ids[i];
		const Int32 type = clonedata::ArrayType(data, id);
		writer.Text("{\"id\":");
		writer.Integer(id);
		writer.Text(",\"type\":");
		writer.Integer(type);
		const auto* elements = static_cast<const unsigned char*>(clonedata::ArrayData(data, id));
		// The element size is the stride between one clone's value and the next.
		const ostrid::Int64 size = clonedata::ElementSize(type);
		if (withValues && elements != nullptr)
		{
			writer.Text(",\"values\":");
			JsonList(writer, count,
					 [&](ostrid::Int64 j) { ElementJson(writer, type, elements + j * size, &entry.nonFinitePoints); });
		}
		writer.Text("}");
	});
}

} // namespace

// Entries are separated by comparing each one's address with the first. Each key of `after` is
// added at the top level after "evaluate", in the order it holds them.
void EvaluationJson(Writer& writer, int step, std::vector<Entry>& entries, bool geometry,
					const nlohmann::ordered_json& after)
{
	writer.Text("{\"step\":");
	writer.Integer(step);
	writer.Text(",\"evaluate\":[");
	for (Entry& entry : entries)
	{
		writer.Text(&entry == &entries.front() ? "{\"name\":" : ",{\"name\":");
		writer.Quoted(entry.name);
		writer.Text(",\"role\":");
		writer.Quoted(entry.role);
		if (!entry.cache.empty())
		{
			writer.Text(",\"cache\":");
			writer.Quoted(entry.cache);
		}
		writer.Text(",\"geometry\":");
		if (entry.geometry != nullptr)
			GeometryJson(writer, entry, geometry);
		else
			writer.Text("null");
		SelectionJson(writer, "pointSelection", entry.pointSelection);
		SelectionJson(writer, "secondPointSelection", entry.secondPointSelection);
		if (entry.geometry != nullptr)
			NgonsJson(writer, entry.geometry);
		if (entry.clones != nullptr)
			ClonesJson(writer, entry, geometry);
		writer.Text("}");
	}
	writer.Text("]");
	for (const auto& [key, value] : after.items())
	{
		writer.Text(",");
		writer.Quoted(key);
		writer.Text(":");
		writer.Text(value.dump());
	}
	writer.Text("}");
}

namespace
{

// A clone generator in OBJ: a point at each clone's place, in world space; the number of points written.
long long CloneObj(Writer& writer, Entry& entry)
{
	// Only a matrix array of matrix type gives places; without one, nothing is written and 0
	// points are counted.
	const CloneData* data = entry.clones->Data();
	const auto* matrices = data != nullptr && clonedata::ArrayType(data, clones::ARRAY_MATRIX) == clones::TYPE_MATRIX
							   ? static_cast<const Matrix64*>(clonedata::ArrayData(data, clones::ARRAY_MATRIX))
							   : nullptr;
	if (matrices == nullptr)
		return 0;
	const ostrid::Int64 count = clonedata::Count(data);
	writer.Text("o ");
	writer.Text(ObjName(entry));
	writer.Text("\n");
	for (ostrid::Int64 j = 0; j < count; ++j)
	{
		ObjPoint(writer, entry.world * matrices[j].off, &entry.nonFinitePoints);
	}
	// The count is returned so that later "f" and "l" lines offset their indices past these
	// points.
	return count;
}

} // namespace

void Obj(Writer& writer, std::vector<Entry>& entries)
{
	writer.Text("# hldhost eval: the last evaluation, in world space\n");
	// OBJ indices start at 1 and run across every object in the file; for example, after a first
	// object of 8 points the next object's points start at 9.
	long long firstPoint = 1;
	long long firstTexture = 1;
	for (Entry& entry : entries)
	{
		if (entry.clones != nullptr)
		{
			firstPoint += CloneObj(writer, entry);
			continue;
		}
		if (entry.geometry == nullptr)
			continue;
		const Arrays arrays(entry.geometry);
		if (arrays.pointCount == 0)
			continue;
		writer.Text("o ");
		writer.Text(ObjName(entry));
		writer.Text("\n");
		for (Int32 i = 0; i < arrays.pointCount; ++i)
		{
			ObjPoint(writer, entry.world * arrays.points[i], &entry.nonFinitePoints);
		}
		if (arrays.polygons != nullptr)
		{
			// Texture coordinates are written only when there is exactly one UVW entry per
			// polygon.
			const bool textured = arrays.uvw != nullptr && arrays.uvwCount == arrays.polygonCount;
			// An n-gon is one face, written where the first polygon it covers would be; its polygons are left out.
			const std::vector<Int32> ngonOf = NgonOfPolygon(entry.geometry, arrays.pointCount, arrays.polygonCount);
			const std::vector<objects::NgonRecord>& ngons = objects::NgonsOf(entry.geometry);
			std::vector<bool> ngonWritten(ngons.size(), false);
			for (Int32 i = 0; i < arrays.polygonCount; ++i)
			{
				if (const Int32 n = ngonOf[static_cast<size_t>(i)]; n >= 0)
				{
					if (!ngonWritten[static_cast<size_t>(n)])
					{
						ngonWritten[static_cast<size_t>(n)] = true;
						// An n-gon's face lists its outline points and carries no texture
						// coordinates.
						writer.Text("f");
						for (Int32 point : ngons[static_cast<size_t>(n)].outline)
						{
							writer.Text(" ");
							writer.Integer(firstPoint + point);
						}
						writer.Text("\n");
					}
					continue;
				}
				const CPolygon& polygon = arrays.polygons[i];
				const Int32 corners[] = {polygon.a, polygon.b, polygon.c, polygon.d};
				// A triangle repeats its third point in the fourth corner.
				const int cornerCount = polygon.c == polygon.d ? 3 : 4;
				if (textured)
				{
					const UVWStruct& uvw = arrays.uvw[i];
					const Vector64 textureCorners[] = {uvw.a, uvw.b, uvw.c, uvw.d};
					for (int c = 0; c < cornerCount; ++c)
					{
						// Each textured face writes its own "vt" lines just before its "f" line;
						// for example, the first textured quadrangle writes vt 1 to 4, refers to
						// them as 1 to 4 and moves firstTexture to 5.
						writer.Text("vt");
						ObjNumber(writer, textureCorners[c].x, &entry.nonFiniteUvw);
						ObjNumber(writer, textureCorners[c].y, &entry.nonFiniteUvw);
						writer.Text("\n");
					}
				}
				writer.Text("f");
				for (int c = 0; c < cornerCount; ++c)
				{
					writer.Text(" ");
					writer.Integer(firstPoint + corners[c]);
					if (textured)
					{
						writer.Text("/");
						writer.Integer(firstTexture + c);
					}
				}
				writer.Text("\n");
				if (textured)
					firstTexture += cornerCount;
			}
		}
		else if (scene::TypeOf(entry.geometry) == objects::OBJECT_SPLINE)
		{
			// A spline without polygons becomes one "l" line through its points, ending at the
			// first point again when it is closed.
			writer.Text("l");
			for (Int32 i = 0; i < arrays.pointCount; ++i)
			{
				writer.Text(" ");
				writer.Integer(firstPoint + i);
			}
			if (SplineValue(entry.geometry, SPLINEOBJECT_CLOSED) != 0)
			{
				writer.Text(" ");
				writer.Integer(firstPoint);
			}
			writer.Text("\n");
		}
		// Every object's points are counted here, even when it wrote no faces, because its "v"
		// lines are already in the file.
		firstPoint += arrays.pointCount;
	}
}

// A file is made only when `out` is given. A name ending in ".obj" selects OBJ and any other name
// selects JSON to that file, while without a file JSON goes to standard output only when asked
// for. With objStep 0, the OBJ gets its header with no objects when it opens.
bool RunOutput::Open(const Options& options, std::string* error)
{
	_options = options;
	const bool toFile = !options.out.empty();
	if (toFile && (_file = FileOutput::Create(options.out, error)) == nullptr)
		return false;
	_obj = toFile && options.out.ends_with(".obj");
	if (toFile && !_obj)
		_json = std::make_unique<JsonDocument>(_file->Out(), options.scene, options.geometry);
	else if (options.standardOutput)
		_json = std::make_unique<JsonDocument>(StandardOutput(), options.scene, options.geometry);
	if (_obj && options.objStep == 0)
	{
		std::vector<Entry> none;
		Obj(_file->Out(), none);
	}
	return true;
}

void RunOutput::Step(const nlohmann::ordered_json& record)
{
	if (_json != nullptr)
		_json->Step(record);
}

nlohmann::ordered_json RunOutput::Evaluation(int step, std::vector<Entry>& entries, const nlohmann::ordered_json& after)
{
	nlohmann::ordered_json record;
	// For records, the step is written with full geometry into memory and parsed back, and its
	// "evaluate" array is returned.
	if (_options.records)
	{
		Writer memory;
		EvaluationJson(memory, step, entries, true);
		record = nlohmann::ordered_json::parse(memory.Take())["evaluate"];
	}
	if (_json != nullptr)
		_json->Evaluation(step, entries, after);
	// OBJ gets only the step whose number matches objStep.
	if (_obj && step == _options.objStep)
		Obj(_file->Out(), entries);
	// Non-finite values were written as null or 0, so each entry that had any is reported on
	// stderr.
	for (const Entry& entry : entries)
		if (entry.nonFinitePoints || entry.nonFiniteUvw)
			std::fprintf(stderr, "hldhost: step %d: object %s has non-finite %s\n", step, Quote(entry.name).c_str(),
						 entry.nonFinitePoints ? (entry.nonFiniteUvw ? "points and UVW coordinates" : "points")
											   : "UVW coordinates");
	return record;
}

bool RunOutput::Failed() const
{
	// The run has failed when either standard output or the output file has failed.
	return StandardOutput().Failed() || (_file != nullptr && _file->Out().Failed());
}

// With no `out` there is no picture, `path` is left empty and the call succeeds. For example, out
// "run/result.json" at step 3 gives "run/result.step3.svg"; the file stays uncommitted until
// Finish.
bool RunOutput::Picture(int step, const std::string& svg, std::string* path, std::string* error)
{
	path->clear();
	if (_options.out.empty())
		return true;
	const std::filesystem::path out(_options.out);
	const std::string named = (out.parent_path() / out.stem()).string() + ".step" + std::to_string(step) + ".svg";
	std::unique_ptr<FileOutput> file = FileOutput::Create(named, error);
	if (file == nullptr)
		return false;
	file->Out().Text(svg);
	if (file->Out().Failed())
	{
		*error = file->Out().Error();
		return false;
	}
	_pictures.push_back(std::move(file));
	*path = named;
	return true;
}

bool RunOutput::Finish(bool succeeded, long long leakedBlocks, long long leakedBytes, std::string* error)
{
	if (_json != nullptr)
		_json->End(leakedBlocks, leakedBytes);
	// A run whose JSON did not reach standard output has failed too, and its files must not go into place.
	const bool standardOutputWritten = StandardOutput().Flush();
	// The pictures go into place after the file they lie beside, and only when it did.
	bool written = true;
	std::vector<std::unique_ptr<FileOutput>> files;
	if (_file != nullptr)
		files.push_back(std::move(_file));
	for (std::unique_ptr<FileOutput>& picture : _pictures)
		files.push_back(std::move(picture));
	_pictures.clear();
	for (std::unique_ptr<FileOutput>& file : files)
	{
		// Once one file fails, the later ones are not committed, and their destructors discard
		// them when `files` goes out of scope.
		if (succeeded && standardOutputWritten && written)
			file->Commit();
		if (written && file->Out().Failed())
		{
			*error = file->Out().Error();
			written = false;
		}
	}
	return written;
}

} // namespace standin::results

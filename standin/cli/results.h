// What `hldhost eval` writes: the entries of each evaluation as JSON, and the last evaluation as Wavefront OBJ.
//
// Both are written while the step runs, straight from the host's point, polygon and UVW arrays, through a buffer of
// bounded size: nothing of the geometry is copied or kept from one step to the next, so a run needs little memory
// beyond the scene's own. A file is written beside the path it is for and renamed over it only when the whole run
// succeeded, so a failed run leaves what was there as it was; a character device or a FIFO is written in place.
//
// A coordinate that is not finite has no number in either format: the JSON writes null in its place, the OBJ writes
// 0 (so the file still reads and its faces keep their indices), and the entry says so, for the caller to warn.
#pragma once

#include "evaluation.h"
#include "hld_matrix.h"
#include "replacefiles.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace standin::results
{

// One entry per object with geometry after a pass, in document order: a generator's cache, a deformed copy, or the
// points of a plain polygon or spline object. The geometry is the scene's: an entry is valid until the next pass or
// edit.
struct Entry
{
	std::string name;
	std::string role;					   // "generator", "deformed", "clones" or "object"
	std::string cache;					   // generators: "rebuilt" or "returned"
	const scene::Node* geometry = nullptr; // null when there is none
	Matrix64 world;						   // takes the geometry's points to world space
	// The object's point selections; null when it has none.
	const BaseSelect* pointSelection = nullptr;
	const BaseSelect* secondPointSelection = nullptr;
	// A clone generator's clone data and effectors; null for any other entry.
	const clones::State* clones = nullptr;
	// Set by the writers when a point or UVW coordinate they wrote was not finite.
	bool nonFinitePoints = false;
	bool nonFiniteUvw = false;
};

// The documents' entries, one document after the other.
std::vector<Entry> Collect(const std::vector<scene::Node*>& documents,
						   const std::vector<evaluation::Outcome>& outcomes);

// A line in world space.
struct Segment
{
	Vector64 from;
	Vector64 to;
};

// A polygon of an entry's geometry in world space: three corners, or four.
struct Face
{
	Vector64 corners[4];
	int cornerCount = 0;
};

// The polygons of an entry's geometry, a polygon with a corner outside the points left out.
std::vector<Face> Faces(const Entry& entry);

// The entries' geometry as lines in world space: the edges of every polygon (a corner outside the points leaves its
// edges out) and the runs of every spline, closed ones back to their first point.
std::vector<Segment> Edges(const std::vector<Entry>& entries);

// The text as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string Quote(std::string_view text);

// Text bound for a stream through a buffer of bounded size, or kept in memory when there is no stream. The first
// failed write is kept with its reason, and everything after it is dropped.
class Writer
{
public:
	// `target` names the stream in the error: a path, or "standard output".
	explicit Writer(std::FILE* stream = nullptr, std::string target = {});

	void Text(std::string_view text);
	void Integer(long long value);
	// The shortest text that reads back as the same value; the value must be finite.
	void Number(double value);
	// A JSON string; bytes that are not UTF-8 become U+FFFD.
	void Quoted(std::string_view text);

	// Hands everything to the stream and flushes it; false when the stream failed.
	bool Flush();
	// Flushes, syncs the file to its disk when `sync`, and closes the stream; false when any write failed.
	bool Close(bool sync);
	bool Failed() const { return !_error.empty(); }
	// "cannot write TARGET: REASON" for the first failure; empty while there is none.
	const std::string& Error() const { return _error; }
	void Fail(int error);

	// In memory: what was written, taken out.
	std::string Take();

private:
	void Spill();

	std::FILE* _stream;
	std::string _target;
	std::string _buffer;
	std::string _error;
};

// Standard output, written through a Writer. Close flushes and closes it, so a failure to write even the last byte is
// seen; false when any write to it failed, with the reason in Error().
Writer& StandardOutput();
bool CloseStandardOutput();

// A file written beside the path it is for (a link there is followed) and renamed over it by Commit; without Commit
// the file is removed when this goes, and the path keeps what it had. A character device or a FIFO is written in
// place, and anything else that is not a regular file is refused at Create (see replacefiles.h).
class FileOutput
{
public:
	// Null with the reason when the file cannot be made.
	static std::unique_ptr<FileOutput> Create(const std::string& path, std::string* error);
	~FileOutput();
	FileOutput(const FileOutput&) = delete;
	FileOutput& operator=(const FileOutput&) = delete;

	Writer& Out() { return _writer; }
	// Flushes the file to the disk, closes it and renames it over the path; false with the reason in Out().Error()
	// when any of that fails (the file is then removed when this goes).
	bool Commit();

private:
	FileOutput(std::FILE* stream, const std::string& path, replacefiles::Output output);

	Writer _writer;
	replacefiles::Output _output;
	bool _committed = false;
};

// The JSON of a run: the scene, one step to a line as each one runs, and the leaks at the end.
class JsonDocument
{
public:
	// `geometry` false leaves the points, polygons and UVW out and writes their counts instead.
	JsonDocument(Writer& writer, const std::string& scene, bool geometry);

	void Step(const nlohmann::ordered_json& record);
	void Evaluation(int step, std::vector<Entry>& entries, const nlohmann::ordered_json& after);
	void End(long long leakedBlocks, long long leakedBytes);

private:
	void NextStep();

	Writer& _writer;
	bool _geometry;
	bool _first = true;
};

// One evaluate step's record, {"step":N,"evaluate":[...]}, as the JSON document writes it, with the members of `after`
// (what else happened in the pass: the modelling commands sent, say) following the entries.
void EvaluationJson(Writer& writer, int step, std::vector<Entry>& entries, bool geometry,
					const nlohmann::ordered_json& after = nlohmann::ordered_json::object());

// The entries in world space as Wavefront OBJ, after a comment line that says so.
void Obj(Writer& writer, std::vector<Entry>& entries);

// Everything one run of `hldhost eval` writes, as its steps run: the JSON (to standard output or to a .json file) and
// the OBJ of one evaluation (to a .obj file), and, for the check, each evaluation's record.
class RunOutput
{
public:
	struct Options
	{
		std::string scene;
		std::string out;			// a path ending in .json or .obj, or empty
		bool standardOutput = true; // the JSON goes to standard output unless `out` takes it
		bool geometry = true;		// false: counts in the JSON instead of points, polygons and UVW
		bool records = false;		// Evaluation answers each evaluation as the check reads it
		int objStep = 0;			// the step whose evaluation the OBJ holds; 0 for none
	};

	// Makes the file `out` names and starts the JSON; false with the reason when the file cannot be made.
	bool Open(const Options& options, std::string* error);
	// A step that is not an evaluation.
	void Step(const nlohmann::ordered_json& record);
	// An evaluation written where it goes, the members of `after` following its entries; each object with non-finite coordinates among them is named on standard
	// error. The entries as the check reads them when `records` is on, else null.
	nlohmann::ordered_json Evaluation(int step, std::vector<Entry>& entries,
									  const nlohmann::ordered_json& after = nlohmann::ordered_json::object());
	// A draw step's picture, beside the file `out` names: its path without the extension, then ".stepN.svg". Written
	// and put in place with that file; nothing, with `path` left empty, when the run writes no file. False with the
	// reason when the file cannot be made.
	bool Picture(int step, const std::string& svg, std::string* path, std::string* error);
	// A write failed: there is no point in running on.
	bool Failed() const;
	// Ends the JSON with what leaked. The file goes into place when `succeeded` and standard output took everything
	// written to it, else it is removed; false with the reason when the file could not be written. A failure of
	// standard output is left for CloseStandardOutput to say.
	bool Finish(bool succeeded, long long leakedBlocks, long long leakedBytes, std::string* error);

private:
	Options _options;
	std::unique_ptr<FileOutput> _file;
	std::vector<std::unique_ptr<FileOutput>> _pictures;
	bool _obj = false; // the file is the OBJ; the JSON goes to standard output
	std::unique_ptr<JsonDocument> _json;
};

} // namespace standin::results

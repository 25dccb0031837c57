// Document files: a document saved by the host and loaded back.
//
// A document file is a record file (the bytes are laid out at the codec's reader). It holds the document's
// parameters and its objects in document order, each with what lies below it: name, type, matrix, parameters, tags
// (with their elements, which is where a point, polygon or spline object keeps its geometry), selections and, for a
// plug-in object, its disk level and what its Write wrote, framed as a chunk of its own. Links between objects of the
// file are stored as the target's number in the file and resolve to the reloaded target wherever it lies.
//
// Loading builds every object anew (a plug-in object's Init first), restores what the file holds, then hands the
// plug-in's Read its chunk and disk level and goes on at the chunk's end, whatever Read read. Only when the whole
// file is read do the loaded objects replace the document's: a load that fails leaves the document as it was.
#pragma once

#include "evaluation.h"
#include "scene.h"

#include <string>

namespace standin::documentfiles
{

// The document's file in `bytes`; false with the reason when the host has no memory or a plug-in's Write answers
// false.
bool Save(scene::Node* document, const evaluation::Evaluator& evaluator, std::string* bytes, std::string* error);

// Replaces the document's parameters and objects with those of the file, the old objects freed through the
// evaluator and the new plug-in objects made by it; false with the reason, and the document untouched, when the
// file is not a document file, is cut short or corrupt, has bytes after its last object, names a plug-in type no
// library registered, a plug-in's Read answers false, or the host has no memory.
bool Load(const std::string& bytes, scene::Node* document, evaluation::Evaluator& evaluator, std::string* error);

} // namespace standin::documentfiles

/*
 * Implements the LibSelectionHelper library. Alloc makes a converter in host memory; Convert turns
 * a point selection of an object into the selection of its polygons that lie within those points
 * and keeps it; GetResult hands that selection out; Free releases both. Each handle is checked
 * against the LIVE mark through libraries::LiveObject before use, and Free clears the mark, so a
 * freed or foreign handle is refused.
 */
#include "selectionconversion.h"

#include "hldlibraries.h"
#include "libraries.h"
#include "memory.h"
#include "objects.h"
#include "scene.h"
#include "selections.h"

#include <algorithm>
#include <new>
#include <string>

namespace standin
{

namespace selectionconversion
{

namespace
{

using ostrid::Bool;
using ostrid::Int;

const ostrid::SourceLocation CONVERTER_LOCATION{"stand-in selection converter", 0, nullptr};

// Marks a live converter, so a stray handle is refused instead of read as one.
constexpr ostrid::UInt32 LIVE = 0xc0a7e257;

struct Converter
{
	// Set on construction and cleared by Free before the memory is released.
	ostrid::UInt32 live = LIVE;
	// Owned by the converter: each successful Convert replaces it and Free frees it, so a pointer
	// from GetResult lasts only until then.
	BaseSelect* result = nullptr;
};

Converter* ConverterOf(SelectionConverter* handle, Int offset, const char* function)
{
	return libraries::LiveObject<Converter>(handle, LIVE, "LibSelectionHelper", offset, function);
}

SelectionConverter* Alloc()
{
	void* block = memory::Allocate(sizeof(Converter), false, &CONVERTER_LOCATION);
	// Memory is not zeroed, but placement new runs the member initializers, so live and result
	// start set.
	return block != nullptr ? reinterpret_cast<SelectionConverter*>(new (block) Converter) : nullptr;
}

void Free(SelectionConverter** handle)
{
	if (handle == nullptr)
		return;
	Converter* converter = ConverterOf(*handle, hld::LibSelectionHelper::OFFSET_Free, "Free");
	if (converter == nullptr)
		return;
	selections::FreeSelection(converter->result);
	converter->live = 0;
	converter->~Converter();
	memory::Release(converter);
	*handle = nullptr;
}

Bool Convert(SelectionConverter* handle, const BaseSelect* source, Int32 mode, BaseObject* object)
{
	Converter* converter = ConverterOf(handle, hld::LibSelectionHelper::OFFSET_Convert, "Convert");
	scene::Node* node = scene::NodeOf(object);
	// Only the points-to-polygons mode on an object node is converted; anything else gives false
	// and keeps the previous result.
	if (converter == nullptr || mode != CONVERT_POINTS_TO_POLYGONS || !selections::IsLive(source) || node == nullptr
		|| scene::KindOf(node) != scene::NodeKind::Object)
		return false;
	Int32 count = 0;
	const auto* polygons = static_cast<const CPolygon*>(objects::TagElements(node, Tpolygon, &count));
	if (polygons == nullptr)
		return false;
	const std::vector<std::pair<Int32, Int32>> segments = selections::Segments(source);
	// lower_bound relies on the segments being sorted, inclusive ranges: with (2,4) and (7,9),
	// index 5 lands on (7,9), whose start 7 is above 5, so 5 is not selected.
	const auto selected = [&segments](Int32 index) {
		const auto at = std::lower_bound(segments.begin(), segments.end(), index,
										 [](const std::pair<Int32, Int32>& s, Int32 i) { return s.second < i; });
		return at != segments.end() && at->first <= index;
	};
	// The new selection is built apart and replaces the old one only once complete, so a failure
	// part way leaves the previous result.
	BaseSelect* result = selections::NewSelection();
	if (result == nullptr)
		return false;
	for (Int32 polygon : PolygonsWithinPoints(polygons, count, selected))
		if (!selections::Select(result, polygon))
		{
			selections::FreeSelection(result);
			return false;
		}
	selections::FreeSelection(converter->result);
	converter->result = result;
	return true;
}

BaseSelect* GetResult(SelectionConverter* handle)
{
	Converter* converter = ConverterOf(handle, hld::LibSelectionHelper::OFFSET_GetResult, "GetResult");
	return converter != nullptr ? converter->result : nullptr;
}

} // namespace

} // namespace selectionconversion

void RegisterSelectionConversionEntries()
{
	libraries::InstallHostLibraries();
	STANDIN_IMPLEMENT_NEUTRAL_LIBRARY(LibSelectionHelper)
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibSelectionHelper, Alloc, selectionconversion::Alloc);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibSelectionHelper, Free, selectionconversion::Free);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibSelectionHelper, Convert, selectionconversion::Convert);
	STANDIN_IMPLEMENT_LIBRARY_ENTRY(LibSelectionHelper, GetResult, selectionconversion::GetResult);
}

} // namespace standin

/*
 * Keeps dialog user areas as blocks of the host allocator, listed in a process-wide State, and
 * serves them through the host's user-area and dialog tables. Every entry point turns a handle
 * into an area by looking its address up in that list, so a handle that is not listed answers 0,
 * -1, false or null and is never read. Messages reach an area through Send, which calls the
 * window's dialog callback with the area as handle and logs the answer. The callback may call back
 * into the host, even to free the area, so each multi-step sequence checks Live before it touches
 * the area again. The drawing calls only record a line each, and WindowFreed cuts areas off from
 * their window so later sends are logged as going nowhere.
 */
#include "userareas.h"

#include "containers.h"
#include "dialogs.h"
#include "hld_userarea.h"
#include "memory.h"
#include "tables.h"
#include "trace.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace standin
{

using namespace ostrid;
using containers::ContainerRecord;
using containers::ValueRecord;

namespace
{

using namespace hld::userarea;

// The stand-in's entry for the input device of an input message; the channel goes under 'ipca', as in the input
// state the host reports.
constexpr Int32 INPUT_DEVICE = hld::dialog::Letters("idev");
constexpr Int32 INPUT_CHANNEL = hld::dialog::Letters("ipca");
// Keys of the point's coordinates in an input message.
constexpr Int32 POINT_X = 3;
constexpr Int32 POINT_Y = 4;

constexpr SourceLocation AREA_LOCATION{"stand-in user area", 0, nullptr};

// One attached area; its address is the handle the host hands out, and the block lives until Free
// or Reset.
struct Area
{
	void* window = nullptr; // null once the window is gone
	hld::DialogMessageCallback callback = nullptr;
	void* object = nullptr;
	Int32 element = 0;
	Int32 flags = 0;
	Int32 width = 0;
	Int32 height = 0;
	// Set by the area through SetMinSize, typically while it answers the minimum-size message;
	// Open widens the size to them.
	Int32 minWidth = 0;
	Int32 minHeight = 0;
};

// All of it runs on the GUI thread, and areas call back into the host while it sends them messages: no lock.
struct State
{
	// Live areas in attach order; being in this list is what makes a handle valid.
	std::vector<Area*> areas;
	std::vector<std::string> log;
	// Reported by GetAreaFactor for any live handle.
	Float64 factor = 1.0;
};

// Built on first use and never destroyed, so nothing at process exit depends on destructor order.
State& state()
{
	static State* s = new State;
	return *s;
}

// Prefixes the area's element as "#<element> ", e.g. element 7 gives "#7 pen colour 3".
void Record(const Area* area, const std::string& line)
{
	std::string text = "#" + std::to_string(area->element) + " " + line;
	trace::Log("host: user area %s", text.c_str());
	state().log.push_back(std::move(text));
}

// A linear search by address: a pointer that is not listed, null included, gives null and is never
// dereferenced.
Area* AreaOfHandle(const void* handle)
{
	const auto found = std::find(state().areas.begin(), state().areas.end(), handle);
	return found != state().areas.end() ? *found : nullptr;
}

// Asked after each message, because the area's callback may have freed it through Free.
bool Live(const Area* area)
{
	return AreaOfHandle(area) != nullptr;
}

// %g keeps six significant digits: 0.5 gives "0.5", 1.0 gives "1".
std::string NumberText(Float64 value)
{
	char buffer[40];
	std::snprintf(buffer, sizeof(buffer), "%g", value);
	return buffer;
}

std::string ColorText(const Vector64* color)
{
	if (color == nullptr)
		return "(none)";
	return "(" + NumberText(color->x) + ", " + NumberText(color->y) + ", " + NumberText(color->z) + ")";
}

// Sends an area a message through its window's callback and records it with the answer; 0 when the window is gone.
// The area may be freed meanwhile.
Int32 Send(Area* area, const ContainerRecord* msg)
{
	if (area->window == nullptr || area->callback == nullptr)
	{
		Record(area, dialogs::FourLetters(msg->id) + ": the window is gone");
		return 0;
	}
	// Copied before the call, since the callback may free the area and the area must not be read
	// afterwards.
	const Int32 element = area->element;
	const Int32 answer = area->callback(area->window, area, reinterpret_cast<const BaseContainer*>(msg));
	const std::string line =
		"#" + std::to_string(element) + " " + dialogs::FourLetters(msg->id) + " -> " + std::to_string(answer);
	trace::Log("host: user area %s", line.c_str());
	state().log.push_back(line);
	return answer;
}

// Sends an area a message of Int32 entries.
Int32 SendMessage(Area* area, Int32 id, std::initializer_list<std::pair<Int32, Int32>> entries = {})
{
	// The message lives on the stack for this one call and is flushed after the answer, which
	// releases the blocks its entries own.
	ContainerRecord msg{};
	containers::ConstructContainer(&msg, id);
	for (const auto& [key, value] : entries)
	{
		// Each entry is an Int32 value; a negative number goes through UInt32 so its bits are
		// kept.
		const ValueRecord record{containers::VALUE_INT32, 0, static_cast<UInt32>(value)};
		containers::SetValue(&msg, key, &record);
	}
	const Int32 answer = Send(area, &msg);
	containers::FlushContainer(&msg);
	return answer;
}

// The corners are inclusive: an area of 200 x 50 gets DRAW_X1 0, DRAW_Y1 0, DRAW_X2 199, DRAW_Y2
// 49.
Int32 DrawWhole(Area* area)
{
	return SendMessage(area, MSG_DRAW,
					   {{DRAW_X1, 0}, {DRAW_Y1, 0}, {DRAW_X2, area->width - 1}, {DRAW_Y2, area->height - 1}});
}

// Does not touch the list: Free removes the area before this, Reset clears the list after it.
void DeleteArea(Area* area)
{
	area->~Area();
	memory::Release(area);
}

// ---- UserAreaFunctions ----

void Free(void* handle)
{
	Area* area = AreaOfHandle(handle);
	if (area == nullptr)
	{
		if (handle != nullptr)
			state().log.push_back("free of a user area the host did not make");
		return;
	}
	// Removed from the list before the block goes, so no later lookup can find freed memory.
	std::erase(state().areas, area);
	DeleteArea(area);
}

void* GetObject(void* handle)
{
	const Area* area = AreaOfHandle(handle);
	return area != nullptr ? area->object : nullptr;
}

Int32 GetWidth(void* handle)
{
	const Area* area = AreaOfHandle(handle);
	return area != nullptr ? area->width : 0;
}

Int32 GetHeight(void* handle)
{
	const Area* area = AreaOfHandle(handle);
	return area != nullptr ? area->height : 0;
}

// -1 names no element.
Int32 GetId(void* handle)
{
	const Area* area = AreaOfHandle(handle);
	return area != nullptr ? area->element : -1;
}

void SetMinSize(void* handle, Int32 width, Int32 height)
{
	// Only stored and logged; Open applies the minimum, Resize does not.
	if (Area* area = AreaOfHandle(handle))
	{
		area->minWidth = width;
		area->minHeight = height;
		Record(area, "minimum " + std::to_string(width) + " " + std::to_string(height));
	}
}

void FillRect(void* handle, Int32 x1, Int32 y1, Int32 x2, Int32 y2)
{
	if (const Area* area = AreaOfHandle(handle))
		Record(area, "fill " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " "
						 + std::to_string(y2));
}

void SetPenVector(void* handle, const Vector64* color)
{
	if (const Area* area = AreaOfHandle(handle))
		Record(area, "pen " + ColorText(color));
}

void SetPenColor(void* handle, Int32 id)
{
	if (const Area* area = AreaOfHandle(handle))
		Record(area, "pen colour " + std::to_string(id));
}

// Shared by the four text-colour entries; a colour id becomes "colour <n>" and a vector "(x, y,
// z)".
void RecordTextColors(void* handle, const std::string& foreground, const std::string& background)
{
	if (const Area* area = AreaOfHandle(handle))
		Record(area, "text " + foreground + " on " + background);
}

void SetTextColors(void* handle, Int32 foreground, Int32 background)
{
	RecordTextColors(handle, "colour " + std::to_string(foreground), "colour " + std::to_string(background));
}

void SetTextColorsVectorId(void* handle, const Vector64* foreground, Int32 background)
{
	RecordTextColors(handle, ColorText(foreground), "colour " + std::to_string(background));
}

void SetTextColorsIdVector(void* handle, Int32 foreground, const Vector64* background)
{
	RecordTextColors(handle, "colour " + std::to_string(foreground), ColorText(background));
}

void SetTextColorsVectors(void* handle, const Vector64* foreground, const Vector64* background)
{
	RecordTextColors(handle, ColorText(foreground), ColorText(background));
}

// Only logged; true for a live area and a non-null message.
Bool SendParentMessage(void* handle, const BaseContainer* msg)
{
	const Area* area = AreaOfHandle(handle);
	if (area == nullptr || msg == nullptr)
		return false;
	Record(area, "parent message " + dialogs::FourLetters(containers::RecordOf(msg)->id));
	return true;
}

// A point of the screen in the area's own space: less the place of its element.
Bool LocalPosition(void* handle, Int32* x, Int32* y)
{
	// Example: an element whose origin is (10, 20) turns the point (15, 30) into (5, 10). On
	// failure x and y are left as they were.
	const Area* area = AreaOfHandle(handle);
	int left = 0;
	int top = 0;
	if (area == nullptr || x == nullptr || y == nullptr
		|| !dialogs::ElementOrigin(area->window, area->element, left, top))
		return false;
	*x -= left;
	*y -= top;
	return true;
}

Float64 GetAreaFactor(void* handle)
{
	return AreaOfHandle(handle) != nullptr ? state().factor : 0.0;
}

// ---- DialogFunctions ----

// The host redraws in its own time; the stand-in's time is now.
void RedrawUserArea(void* window, Int32 element)
{
	// AreaOf picks the area attached last to that element.
	if (void* area = userareas::AreaOf(window, element))
	{
		Record(static_cast<Area*>(area), "redraw asked");
		DrawWhole(static_cast<Area*>(area));
	}
}

} // namespace

namespace userareas
{

// The area is not sent anything here; Open sends its opening messages later.
void* Attach(void* window, hld::DialogMessageCallback callback, int element, void* object, int flags, int width,
			 int height)
{
	void* block = memory::Allocate(sizeof(Area), false, &AREA_LOCATION);
	if (block == nullptr)
		return nullptr;
	auto* area = new (block) Area;
	area->window = window;
	area->callback = callback;
	area->object = object;
	area->element = element;
	area->flags = flags;
	area->width = width;
	area->height = height;
	// Appended at the end, so Areas lists attach order and AreaOf, searching from the end, finds
	// the newest.
	state().areas.push_back(area);
	return area;
}

void* AreaOf(const void* window, int element)
{
	// A null window never matches, so areas cut off by WindowFreed are not found again.
	for (auto it = state().areas.rbegin(); it != state().areas.rend(); ++it)
		if ((*it)->window == window && window != nullptr && (*it)->element == element)
			return *it;
	return nullptr;
}

void Open(const void* window)
{
	// Collected first because the callbacks may attach or free areas, changing the list while it
	// would be walked.
	std::vector<Area*> opening;
	for (Area* area : state().areas)
		if (area->window == window && window != nullptr)
			opening.push_back(area);
	for (Area* area : opening)
	{
		SendMessage(area, hld::dialog::MSG_INIT);
		if (Live(area))
			SendMessage(area, MSG_MINIMUM_SIZE);
		if (!Live(area))
			continue;
		// Example: a size of 100 x 20 with a minimum of 120 x 10 becomes 120 x 20.
		area->width = std::max(area->width, area->minWidth);
		area->height = std::max(area->height, area->minHeight);
		SendMessage(area, MSG_RESIZED);
		if (Live(area))
			SendMessage(area, hld::dialog::MSG_INITVALUES);
		if (Live(area))
			DrawWhole(area);
	}
}

int ElementMessage(void* handle, const BaseContainer* msg)
{
	Area* area = AreaOfHandle(handle);
	if (area == nullptr || msg == nullptr)
		return 0;
	const ContainerRecord* record = containers::RecordOf(msg);
	// A draw message is answered with whole-area coordinates, whatever rectangle it held.
	return record->id == MSG_DRAW ? DrawWhole(area) : Send(area, record);
}

void WindowFreed(const void* window)
{
	// The areas stay alive; from now on Send logs "the window is gone" for them and answers 0.
	for (Area* area : state().areas)
		if (area->window == window)
			area->window = nullptr;
}

int SendInput(void* handle, const Input& input)
{
	Area* area = AreaOfHandle(handle);
	if (area == nullptr)
		return 0;
	return SendMessage(
		area, MSG_INPUT,
		{{INPUT_DEVICE, input.device}, {INPUT_CHANNEL, input.channel}, {POINT_X, input.x}, {POINT_Y, input.y}});
}

void Resize(void* handle, int width, int height)
{
	Area* area = AreaOfHandle(handle);
	if (area == nullptr)
		return;
	// Taken as given, without applying the area's minimum size.
	area->width = width;
	area->height = height;
	SendMessage(area, MSG_RESIZED);
	if (Live(area))
		DrawWhole(area);
}

int Draw(void* handle)
{
	Area* area = AreaOfHandle(handle);
	return area != nullptr ? DrawWhole(area) : 0;
}

void SetAreaFactor(double factor)
{
	state().factor = factor;
}

std::vector<const void*> Areas()
{
	return {state().areas.begin(), state().areas.end()};
}

std::vector<std::string> Log()
{
	return state().log;
}

void ClearLog()
{
	state().log.clear();
}

// Frees every area without sending it anything, then restores the log and factor to their start.
void Reset()
{
	for (Area* area : state().areas)
		DeleteArea(area);
	state().areas.clear();
	state().log.clear();
	state().factor = 1.0;
}

} // namespace userareas

void RegisterUserAreaEntries()
{
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, Free, Free);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, GetObject, GetObject);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, GetWidth, GetWidth);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, GetHeight, GetHeight);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, GetId, GetId);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetMinSize, SetMinSize);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, FillRect, FillRect);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetPenVector, SetPenVector);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetPenColor, SetPenColor);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetTextColors, SetTextColors);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetTextColorsVectorId, SetTextColorsVectorId);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetTextColorsIdVector, SetTextColorsIdVector);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SetTextColorsVectors, SetTextColorsVectors);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, SendParentMessage, SendParentMessage);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, LocalPosition, LocalPosition);
	STANDIN_IMPLEMENT_ENTRY(UserAreaFunctions, GetAreaFactor, GetAreaFactor);
	// This entry belongs to the dialog table, not the user-area table.
	STANDIN_IMPLEMENT_ENTRY(DialogFunctions, RedrawUserArea, RedrawUserArea);
}

} // namespace standin

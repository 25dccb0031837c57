// The cache's plain parts: the texts it shows (memory sizes, frame numbers, the state line), the cache-file names
// taken apart and put together, the frame number of a document time, and the list of recorded frames, whose records
// are shared between copies of the effector and freed by the last list that holds them.
#pragma once

#include "hld_string.h"
#include "ostrid/collections.h"

#include <atomic>

class CloneData;

namespace reverix
{

using ostrid::Bool;
using ostrid::Float64;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;

// "@ bytes", "@ KB", "@ MB" or "@ GB", the value divided down and truncated.
ostrid::String FormatMemorySize(Int64 bytes);

// The decimal text of `number` with `pad` put in front until it is at least `width` long; an empty pad adds nothing.
// Empty when memory is short.
ostrid::String FormatFrameNumber(Int64 number, Int64 width, const ostrid::String& pad);

// The frame a document time falls on: trunc (floor (fps x numerator) / floor (denominator)).
Int32 FrameOf(Float64 numerator, Float64 denominator, Int32 fps);

// The status-bar percentage of step `k` out of `last`; a range ending at 0 is complete at once.
Int32 ProgressOf(Int64 k, Int64 last);

// Mode 0: "Initial State: frame @.  Clone Count: @"; mode 1: "@ frames (@ - @).  Clone Count: @", with
// " (Variable)" when the count changed; false for other modes, which keep the text they had.
Bool ComposeStateText(Int32 mode, Int32 frameCount, Int32 firstFrame, Int64 largestCount, Bool variable,
					  ostrid::String& text);

// How a chosen file name numbers its set: the part before the separator, and the width of the number that follows.
struct FileSetName
{
	ostrid::String base;
	Int64 width = 5;
};

// The file part of the name of frame `frame`: base + "_" + the padded number + ".rvx". Built by concatenation, so a
// base that holds a dot keeps it. Empty when memory is short, never a part of the name.
ostrid::String CacheFileName(const FileSetName& set, Int64 frame);

// What a directory entry's name is to a set of cache files.
enum class CacheFileMatch
{
	// The name the set gives one frame number, from 0 to 2^31 - 1.
	FRAME,
	// Any other name.
	OTHER,
	// Memory ran short reading the name: it may be either.
	SHORT_OF_MEMORY,
};

// Whether `file` is the name the set gives a frame number, and that number: base, "_", the number padded as
// CacheFileName pads it, ".rvx". A number written with other padding is another set's, and one past 2^31 - 1 no
// cached frame's.
CacheFileMatch MatchCacheFileName(const FileSetName& set, const ostrid::String& file, Int64& frame);

// One recorded frame and the number of frame lists that hold it.
struct SharedFrame
{
	CloneData* record;
	std::atomic<Int32> holders;
};

// The recorded frames of one effector, cached frame 0 first. Copies of the effector share the records; the list that
// lets go of a record last frees it.
class FrameList
{
public:
	FrameList() = default;
	~FrameList() { Clear(); }
	FrameList(const FrameList&) = delete;
	FrameList& operator=(const FrameList&) = delete;

	Int GetCount() const { return _frames.GetCount(); }
	Bool IsEmpty() const { return _frames.GetCount() == 0; }
	CloneData* operator[](Int index) const { return _frames[index]->record; }

	// Takes the record over. On failure the record is freed, the out-of-memory error raised and false returned.
	Bool Append(CloneData* record);
	// Lets go of every record and of the list's storage.
	void Clear();
	// Lets go of its own records and holds the other list's instead; the other list is left empty.
	void TakeFrom(FrameList& other);
	// Holds the other list's records, in its order, after letting go of its own; false (holding nothing) when the
	// storage cannot be had.
	Bool ShareFrom(const FrameList& other);

private:
	static void Release(SharedFrame* frame);

	ostrid::BaseArray<SharedFrame*> _frames;
};

} // namespace reverix

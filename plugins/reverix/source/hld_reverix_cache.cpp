/*
 * Implements the cache's text helpers, the naming and recognising of per-frame cache files, and
 * the shared frame list. Each recorded frame sits in a SharedFrame block taken from the default
 * allocator, with an atomic count of the lists that hold it. Append creates a block with a count
 * of 1, ShareFrom adds one to each block it copies, and Release takes one away, freeing the record
 * and the block once the count reaches zero. Clear releases every block, so TakeFrom and ShareFrom
 * first let go of what their own list held.
 */
#include "hld_reverix_cache.h"

#include "hld_clonedata.h"
#include "ostrid/errors.h"
#include "ostrid/module.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace reverix
{

namespace
{

const ostrid::SourceLocation FRAMES_LOCATION{"hld_reverix_cache", 0, nullptr};

ostrid::String Text(const ostrid::Char* text)
{
	return ostrid::String(text);
}

} // namespace

// Integer division truncates: 1536 bytes gives 1536 / 1024 = 1, shown as "1 KB", and 2047 bytes
// does too. Values under 1024, negative ones included, stay in bytes.
ostrid::String FormatMemorySize(Int64 bytes)
{
	constexpr Int64 KB = 1024;
	constexpr Int64 MB = KB * 1024;
	constexpr Int64 GB = MB * 1024;
	Int64 value = bytes;
	const ostrid::Char* unit = " bytes";
	if (bytes >= GB)
	{
		value = bytes / GB;
		unit = " GB";
	}
	else if (bytes >= MB)
	{
		value = bytes / MB;
		unit = " MB";
	}
	else if (bytes >= KB)
	{
		value = bytes / KB;
		unit = " KB";
	}
	return ostrid::ToString(value) + unit;
}

ostrid::String FormatFrameNumber(Int64 number, Int64 width, const ostrid::String& pad)
{
	const ostrid::String digits = ostrid::ToString(number);
	if (pad.IsEmpty() || digits.IsEmpty())
		return digits;
	ostrid::String padding;
	Int length = digits.GetLength();
	// The whole pad is added on each pass, so a pad longer than one character can run past
	// `width`. For example, 42 with width 5 and pad "0" takes three passes and gives "00042". A
	// number already at least `width` long gets no padding.
	while (length < width)
	{
		if (padding.Append(pad).error != nullptr)
			return ostrid::String();
		length += pad.GetLength();
	}
	if (padding.Append(digits).error != nullptr)
		return ostrid::String();
	return padding;
}

Int32 FrameOf(Float64 numerator, Float64 denominator, Int32 fps)
{
	// For example, fps 30, numerator 1 and denominator 2 give floor(30) / floor(2) = 15.
	return static_cast<Int32>(std::trunc(std::floor(fps * numerator) / std::floor(denominator)));
}

Int32 ProgressOf(Int64 k, Int64 last)
{
	// For example, step 5 of 20 gives 25.
	return last > 0 ? static_cast<Int32>((k * 100) / last) : 100;
}

Bool ComposeStateText(Int32 mode, Int32 frameCount, Int32 firstFrame, Int64 largestCount, Bool variable,
					  ostrid::String& text)
{
	if (mode == 0)
	{
		text = Text("Initial State: frame ");
		text += ostrid::ToString(firstFrame);
		text += ".  Clone Count: ";
		text += ostrid::ToString(largestCount);
		return true;
	}
	if (mode == 1)
	{
		text = ostrid::ToString(frameCount);
		text += " frames (";
		text += ostrid::ToString(firstFrame);
		text += " - ";
		// The sum is widened to Int64 so that firstFrame + frameCount - 1 cannot overflow Int32.
		// For example, first frame 10 and 5 frames give "10 - 14".
		text += ostrid::ToString(static_cast<Int64>(firstFrame) + frameCount - 1);
		text += ").  Clone Count: ";
		text += ostrid::ToString(largestCount);
		if (variable)
			text += " (Variable)";
		return true;
	}
	return false;
}

ostrid::String CacheFileName(const FileSetName& set, Int64 frame)
{
	const ostrid::String pad = Text("0");
	const ostrid::String number = FormatFrameNumber(frame, set.width, pad);
	ostrid::String name = set.base;
	if (pad.IsEmpty() || number.IsEmpty() || name.Append("_").error != nullptr || name.Append(number).error != nullptr
		|| name.Append(".rvx").error != nullptr)
		return ostrid::String();
	return name;
}

CacheFileMatch MatchCacheFileName(const FileSetName& set, const ostrid::String& file, Int64& frame)
{
	constexpr ostrid::Utf32Char SUFFIX[] = {'.', 'r', 'v', 'x'};
	constexpr Int SUFFIX_LENGTH = 4;
	constexpr Int64 LARGEST_FRAME = 2147483647;
	ostrid::BaseArray<ostrid::Utf32Char> name;
	ostrid::BaseArray<ostrid::Utf32Char> base;
	if (file.GetUtf32(name).error != nullptr || set.base.GetUtf32(base).error != nullptr)
		return CacheFileMatch::SHORT_OF_MEMORY;
	const ostrid::Utf32Char* text = name.GetFirst();
	// With base "shot", the name "shot_00007.rvx" gives digitsAt 5 and suffixAt 10. Requiring
	// suffixAt > digitsAt keeps at least one digit, and it also keeps the base and suffix
	// comparisons inside the name.
	const Int digitsAt = base.GetCount() + 1;
	const Int suffixAt = name.GetCount() - SUFFIX_LENGTH;
	if (suffixAt <= digitsAt || !std::equal(base.GetFirst(), base.GetFirst() + base.GetCount(), text)
		|| text[digitsAt - 1] != '_' || !std::equal(SUFFIX, SUFFIX + SUFFIX_LENGTH, text + suffixAt))
		return CacheFileMatch::OTHER;
	Int64 number = 0;
	for (Int i = digitsAt; i < suffixAt; ++i)
	{
		if (text[i] < '0' || text[i] > '9')
			return CacheFileMatch::OTHER;
		number = number * 10 + (text[i] - '0');
		// The limit is checked after each digit, so a long run of digits stops before it could
		// overflow Int64.
		if (number > LARGEST_FRAME)
			return CacheFileMatch::OTHER;
	}
	// Without its pad the number would be compared unpadded: a shortage of memory, not another name.
	ostrid::BaseArray<ostrid::Utf32Char> padded;
	const ostrid::String pad = Text("0");
	const ostrid::String digits = pad.IsEmpty() ? ostrid::String() : FormatFrameNumber(number, set.width, pad);
	if (digits.IsEmpty() || digits.GetUtf32(padded).error != nullptr)
		return CacheFileMatch::SHORT_OF_MEMORY;
	// Re-padding the parsed number and comparing it rejects "shot_7.rvx" or "shot_000007.rvx" when
	// the width is 5.
	if (padded.GetCount() != suffixAt - digitsAt
		|| !std::equal(padded.GetFirst(), padded.GetFirst() + padded.GetCount(), text + digitsAt))
		return CacheFileMatch::OTHER;
	frame = number;
	return CacheFileMatch::FRAME;
}

Bool FrameList::Append(CloneData* record)
{
	void* block = ostrid::DefaultAllocator::Alloc(static_cast<Int>(sizeof(SharedFrame)), FRAMES_LOCATION);
	// The block is built in place with a count of 1, so the list that appends a record is its
	// first holder.
	SharedFrame* frame = block != nullptr ? ::new (block) SharedFrame{record, 1} : nullptr;
	// Append owns the record from the start, so the record is freed whether the block or the array
	// slot could not be had.
	if (frame == nullptr || _frames.Append(frame) == nullptr)
	{
		if (frame != nullptr)
		{
			frame->~SharedFrame();
			ostrid::DefaultAllocator::Free(frame);
		}
		CloneData::Free(record);
		static_cast<void>(ostrid::SetCurrentErrorOfType(FRAMES_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
		return false;
	}
	return true;
}

void FrameList::Release(SharedFrame* frame)
{
	// fetch_sub returns the count from before the decrement, so only the last holder, the one that
	// sees 1, frees the record.
	if (frame->holders.fetch_sub(1) != 1)
		return;
	CloneData::Free(frame->record);
	frame->~SharedFrame();
	ostrid::DefaultAllocator::Free(frame);
}

void FrameList::TakeFrom(FrameList& other)
{
	if (&other == this)
		return;
	Clear();
	_frames = std::move(other._frames);
}

void FrameList::Clear()
{
	for (Int i = 0; i < _frames.GetCount(); ++i)
		Release(_frames[i]);
	_frames.Reset();
}

Bool FrameList::ShareFrom(const FrameList& other)
{
	if (&other == this)
		return true;
	Clear();
	if (other.IsEmpty())
		return true;
	// The storage is sized before any count is raised, so a failure here leaves the other list's
	// counts untouched.
	if (!_frames.Resize(other.GetCount()))
	{
		_frames.Reset();
		static_cast<void>(ostrid::SetCurrentErrorOfType(FRAMES_LOCATION, ostrid::ERROR_TYPE::OUT_OF_MEMORY));
		return false;
	}
	for (Int i = 0; i < other.GetCount(); ++i)
	{
		other._frames[i]->holders.fetch_add(1);
		_frames[i] = other._frames[i];
	}
	return true;
}

} // namespace reverix

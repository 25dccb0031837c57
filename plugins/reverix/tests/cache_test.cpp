// The cache's plain parts: the memory and frame-number texts, the state line, the progress of a build, the frame of a
// document time and the names of the cache files.
#include "hld_reverix_cache.h"

#include "bridgetest.h"

#include <string>

namespace
{

using bridgetest::Text;
using ostrid::Int64;

// An empty fixture: every test below runs a table of cases through one of the cache's text or
// number functions.
class CacheTextTest : public bridgetest::BridgeTest
{
};

// The unit is never rounded up. For example, 1536 bytes is 1.5 KB and reads "1 KB", and 1048575,
// one byte short of 1 MB, reads "1023 KB".
TEST_F(CacheTextTest, MemorySizesTakeTheLargestUnitBelowTheValueAndTruncate)
{
	const struct
	{
		Int64 bytes;
		const char* text;
	} cases[] = {
		{0, "0 bytes"},			 {1023, "1023 bytes"}, {1024, "1 KB"},
		{1536, "1 KB"},			 {1048575, "1023 KB"}, {1048576, "1 MB"},
		{1073741823, "1023 MB"}, {1073741824, "1 GB"}, {5LL * 1073741824 + 1073741823, "5 GB"},
	};
	// Each failing case reports its byte count.
	for (const auto& c : cases)
		EXPECT_EQ(Text(reverix::FormatMemorySize(c.bytes)), c.text) << c.bytes;
}

// A number wider than the width is kept whole (123456 at width 5). A zero or negative width pads
// nothing. The padding goes before a minus sign, so -3 at width 4 reads "00-3".
TEST_F(CacheTextTest, FrameNumbersArePaddedOnTheLeftUpToTheWidth)
{
	const struct
	{
		Int64 number;
		Int64 width;
		const char* pad;
		const char* text;
	} cases[] = {
		{12, 5, "0", "00012"},
		{10, 3, "0", "010"},
		{12345, 5, "0", "12345"},
		{123456, 5, "0", "123456"},
		{7, 0, "0", "7"},
		{7, -5, "0", "7"},
		{0, 2, "0", "00"},
		{-3, 4, "0", "00-3"},
		// A pad of two characters goes in whole; an empty pad adds nothing rather than never reaching the width.
		{5, 4, "ab", "abab5"},
		{5, 4, "", "5"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Text(reverix::FormatFrameNumber(c.number, c.width, ostrid::String(c.pad))), c.text)
			<< c.number << " " << c.width << " '" << c.pad << "'";
}

// The name is the base, an underscore, the frame padded with "0" to the width, then ".rvx". A
// negative width leaves the number unpadded.
TEST_F(CacheTextTest, CacheFileNamesAreBaseSeparatorNumberAndSuffix)
{
	const struct
	{
		const char* base;
		Int64 width;
		Int64 frame;
		const char* name;
	} cases[] = {
		{"anim", 3, 10, "anim_010.rvx"},
		{"anim", 5, 10, "anim_00010.rvx"},
		{"shot", 5, 12, "shot_00012.rvx"},
		// A dot in the base stays: every frame keeps a file of its own.
		{"shot.v2", 3, 1, "shot.v2_001.rvx"},
		{"shot.v2", 3, 2, "shot.v2_002.rvx"},
		{"anim", -5, 7, "anim_7.rvx"},
	};
	for (const auto& c : cases)
	{
		// Only the base and the width are set; a fresh set per case keeps no state between cases.
		reverix::FileSetName set;
		set.base = ostrid::String(c.base);
		set.width = c.width;
		EXPECT_EQ(Text(reverix::CacheFileName(set, c.frame)), c.name) << c.base << " " << c.frame;
	}
}

// A folder entry is a frame's file only under the very name the set gives that frame number.
TEST_F(CacheTextTest, OnlyTheNamesTheSetGivesAreItsFrames)
{
	const struct
	{
		const char* base;
		Int64 width;
		const char* file;
		Int64 frame; // -1: not a frame of the set
	} cases[] = {
		{"anim", 5, "anim_00010.rvx", 10},
		{"anim", 5, "anim_123456.rvx", 123456},
		{"anim", 5, "anim_2147483647.rvx", 2147483647},
		{"anim", 3, "anim_010.rvx", 10},
		{"shot.v2", 2, "shot.v2_07.rvx", 7},
		{"", 3, "_004.rvx", 4},
		{"anim", 5, "anim_010.rvx", -1},
		{"anim", 5, "anim_000010.rvx", -1},
		{"anim", 5, "anim_2147483648.rvx", -1},
		{"anim", 5, "anim_99999999999999999999999.rvx", -1},
		{"anim", 5, "anim_.rvx", -1},
		{"anim", 5, "anim_0001x.rvx", -1},
		{"anim", 5, "anim_-0001.rvx", -1},
		{"anim", 5, "anim-00010.rvx", -1},
		{"anim", 5, "anim_00010.rvxx", -1},
		{"anim", 5, "anim_00010.RVX", -1},
		{"anim", 5, "animal_00010.rvx", -1},
		{"anim", 5, "xanim_00010.rvx", -1},
		{"anim", 5, "anim", -1},
	};
	for (const auto& c : cases)
	{
		reverix::FileSetName set;
		set.base = ostrid::String(c.base);
		set.width = c.width;
		// The frame is preset to -1 and is checked only when the match says FRAME.
		Int64 frame = -1;
		const reverix::CacheFileMatch match = reverix::MatchCacheFileName(set, ostrid::String(c.file), frame);
		// A number longer than the width is accepted ("anim_123456.rvx" at width 5). One shorter
		// than the width, one with an extra zero, or one above 2147483647 is rejected. The suffix
		// is compared case by case.
		EXPECT_EQ(match, c.frame < 0 ? reverix::CacheFileMatch::OTHER : reverix::CacheFileMatch::FRAME) << c.file;
		if (c.frame >= 0)
		{
			EXPECT_EQ(frame, c.frame) << c.file;
		}
	}
}

// Mode 1 shows the range first to first + frames - 1 and adds "(Variable)" for a variable count.
// Mode 0 shows only the first frame and ignores the flag.
TEST_F(CacheTextTest, StateTextsByMode)
{
	const struct
	{
		ostrid::Int32 mode;
		ostrid::Int32 frames;
		ostrid::Int32 first;
		Int64 count;
		bool variable;
		const char* text;
	} cases[] = {
		{1, 5, 5, 12, false, "5 frames (5 - 9).  Clone Count: 12"},
		{1, 3, 0, 12, true, "3 frames (0 - 2).  Clone Count: 12 (Variable)"},
		{1, 1, 0, 0, false, "1 frames (0 - 0).  Clone Count: 0"},
		{0, 1, 17, 4, false, "Initial State: frame 17.  Clone Count: 4"},
		{0, 1, 17, 4, true, "Initial State: frame 17.  Clone Count: 4"},
	};
	for (const auto& c : cases)
	{
		ostrid::String text;
		EXPECT_TRUE(reverix::ComposeStateText(c.mode, c.frames, c.first, c.count, c.variable, text));
		EXPECT_EQ(Text(text), c.text);
	}
	// For an unknown mode the call answers false and leaves the text it was given untouched.
	ostrid::String kept("kept");
	EXPECT_FALSE(reverix::ComposeStateText(2, 5, 5, 12, false, kept));
	EXPECT_EQ(Text(kept), "kept");
}

TEST_F(CacheTextTest, ProgressAndFramesOfTimes)
{
	EXPECT_EQ(reverix::ProgressOf(0, 0), 100) << "a range ending at frame 0 is complete, not a division by zero";
	EXPECT_EQ(reverix::ProgressOf(0, 9), 0);
	// 5 of 9 is about 55.6 percent, and it is truncated to 55.
	EXPECT_EQ(reverix::ProgressOf(5, 9), 55);
	EXPECT_EQ(reverix::ProgressOf(9, 9), 100);

	EXPECT_EQ(reverix::FrameOf(12, 30, 30), 12);
	EXPECT_EQ(reverix::FrameOf(11, 60, 30), 5) << "11/60 s at 30 fps is frame 5.5";
	// Three whole seconds at 30 fps is frame 90.
	EXPECT_EQ(reverix::FrameOf(3, 1, 30), 90);
	// A negative time is not clamped to frame 0.
	EXPECT_EQ(reverix::FrameOf(-1, 30, 30), -1);
}

} // namespace

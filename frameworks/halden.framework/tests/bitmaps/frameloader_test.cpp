// The frame loader: what opening a file gives for each answer of the host and the loader plug-in, frames read once
// and then held, closing, destruction and the release rule. The host's opening entry, its movie information and the
// loader plug-in's record are the test's; the bitmaps are the stand-in's, so a bitmap left behind fails the test.
#include "hld_bitmaploader.h"

#include "bitmapstest.h"
#include "values.h"
#include "weakrefs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using ostrid::Bool;
using ostrid::Float;
using ostrid::Int32;

// How the host and the loader plug-in answer.
struct Answers
{
	// OpenForFrames returns this as the host's answer to opening; the loader's Open passes
	// IMAGERESULT_FILEERROR on unchanged and frees the bitmap the host gave.
	Int32 open = IMAGERESULT_OK;
	// When false, OpenForFrames writes no plug-in into the loader, and Open answers
	// IMAGERESULT_WRONGTYPE and frees the bitmap.
	bool pickLoader = true;
	bool movie = true;
	// When false, MovieInfo fills 99 into both outputs and answers false; the loader then reports
	// 0 frames at rate 0.0 and logs one Stop.
	bool movieInfo = true;
	// Act returns init for the INIT action and load for LOAD; any other action is answered with
	// IMAGERESULT_OK.
	Int32 init = IMAGERESULT_OK;
	Int32 load = IMAGERESULT_OK;
};

// Shared by the host entries below and reset in SetUp, since globals outlive each test.
Answers g_answers;
// What the host and the loader plug-in were asked, in order.
std::vector<std::string> g_log;
// The last bitmap OpenForFrames handed out: Act checks that the loader passes exactly this one,
// and LoggedFree tells it apart from any other.
BaseBitmap* g_opened = nullptr;
void (*g_hostFree)(BaseBitmap*) = nullptr;

int g_frameLoaderData = 0;
hld::BitmapPluginRecord g_record{};
// Never dereferenced: it only has to be a recognisable pointer for FrameLoaderRecordOf and
// GetLoaderPlugin.
BitmapLoaderPlugin* const FRAME_LOADER = reinterpret_cast<BitmapLoaderPlugin*>(std::uintptr_t{0x4400});

const char* const CLIP = "/clips/walk.mov";
constexpr Int32 FRAME_COUNT = 24;
constexpr Float FRAME_RATE = 12.5;

// frame is logged to show what Open passes: -2 on a new or closed loader, and the last frame read
// when Open runs again without Close (7 in OpeningAgainEndsTheFileOpenFirst).
Int32 OpenForFrames(BaseBitmap** bitmap, const Filename* name, Int32 frame, Bool* movie, FrameLoader* loader,
					HostCallable* callbacks)
{
	g_log.push_back("open " + std::to_string(frame) + " " + standin::PathOf(name->Object()));
	EXPECT_TRUE(callbacks != nullptr && callbacks->manager == nullptr) << "an empty callback record";
	*bitmap = g_opened = BaseBitmap::Alloc();
	*movie = g_answers.movie;
	if (g_answers.pickLoader)
	{
		BitmapLoaderPlugin* plugin = FRAME_LOADER;
		// Copied as raw bytes, so the test touches no member of FrameLoader; only in the movie
		// cases does GetLoaderPlugin later give FRAME_LOADER back.
		std::memcpy(static_cast<void*>(loader), &plugin, sizeof(plugin)); // the loader's first word
	}
	return g_answers.open;
}

Bool MovieInfo(const Filename* name, Int32* frameCount, Float* frameRate)
{
	g_log.push_back("info " + standin::PathOf(name->Object()));
	*frameCount = g_answers.movieInfo ? FRAME_COUNT : 99;
	*frameRate = g_answers.movieInfo ? FRAME_RATE : 99.0;
	return g_answers.movieInfo;
}

void* FrameLoaderRecordOf(HostPlugin* plugin)
{
	// Only FRAME_LOADER has a record; any other plug-in gets null.
	return plugin == FRAME_LOADER ? &g_record : nullptr;
}

Int32 Act(void* data, const Filename* name, Int32 action, BaseBitmap* bitmap, Int32 frame)
{
	EXPECT_EQ(data, &g_frameLoaderData);
	EXPECT_EQ(standin::PathOf(name->Object()), CLIP);
	EXPECT_EQ(bitmap, g_opened) << "the bitmap the host opened with";
	const char* names[] = {"?", "INIT", "LOAD", "FREE"};
	// An action outside 1..3 is logged as "?" so names is never indexed past its end, e.g. action
	// 5 picks names[0].
	g_log.push_back(std::string(names[action >= 1 && action <= 3 ? action : 0]) + " " + std::to_string(frame));
	switch (action)
	{
		case BITMAPLOADERACTION_INIT:
			return g_answers.init;
		case BITMAPLOADERACTION_LOAD:
			return g_answers.load;
		default:
			return IMAGERESULT_OK;
	}
}

void LoggedFree(BaseBitmap* bitmap)
{
	g_log.push_back(bitmap == g_opened ? "free the bitmap" : "free another bitmap");
	g_hostFree(bitmap);
}

class FrameLoaderTest : public bitmapstest::BitmapTest
{
protected:
	void SetUp() override
	{
		BitmapTest::SetUp();
		g_answers = Answers();
		g_log.clear();
		g_opened = nullptr;
		g_record = hld::BitmapPluginRecord{};
		// The loader must call the record's action with this data, which Act checks on every call.
		g_record.data = &g_frameLoaderData;
		g_record.action = &Act;
		// Index 1 is the Free entry; read from the unpatched host table because Free is patched
		// just below.
		g_hostFree = HostEntry<void (*)(BaseBitmap*)>(&hld::HLDOS::BaseBitmapFunctions, 1);
		PATCH_ENTRY(*_patched, BaseBitmapFunctions, OpenFrameLoader, &OpenForFrames);
		PATCH_ENTRY(*_patched, BaseBitmapFunctions, Free, &LoggedFree);
		PATCH_ENTRY(*_patched, GeneralFunctions, GetMovieInfo, &MovieInfo);
		PATCH_ENTRY(*_patched, GeneralFunctions, GetPluginRecord, &FrameLoaderRecordOf);
		UsePatchedTable();
	}
};

using Log = std::vector<std::string>;

TEST_F(FrameLoaderTest, OpenGivesWhatTheHostAndTheLoaderAnswer)
{
	// -2 is the frame Open passes when no frame is held.
	const std::string opened = std::string("open -2 ") + CLIP;
	const std::string info = std::string("info ") + CLIP;
	struct Case
	{
		const char* name;
		Answers answers;
		IMAGERESULT result;
		bool loaderKept; // open for the frames of a movie
		Log log;
		Int32 frames;
		Float rate;
		int stops;
		// Reading frame 3 afterwards: what the loader is asked, and whether the bitmap comes back.
		Log readLog;
		bool read;
	} cases[] = {
		{"the host fails", {.open = IMAGERESULT_FILEERROR}, IMAGERESULT_FILEERROR, false,
		 {opened, "free the bitmap"}, 0, 0.0, 0, {}, false},
		{"no loader for the file", {.pickLoader = false}, IMAGERESULT_WRONGTYPE, false, {opened, "free the bitmap"}, 0,
		 0.0, 0, {}, false},
		{"a still image", {.movie = false}, IMAGERESULT_OK, false, {opened}, 1, 0.0, 0, {}, true},
		{"a movie", {}, IMAGERESULT_OK, true, {opened, info, "INIT -2"}, FRAME_COUNT, FRAME_RATE, 0, {"LOAD 3"}, true},
		{"a movie without information", {.movieInfo = false}, IMAGERESULT_OK, true, {opened, info, "INIT -2"}, 0, 0.0,
		 1, {"LOAD 3"}, true},
		{"the loader fails to start", {.init = IMAGERESULT_FILESTRUCTURE}, IMAGERESULT_FILESTRUCTURE, false,
		 {opened, info, "INIT -2", "FREE -2", "free the bitmap"}, FRAME_COUNT, FRAME_RATE, 0, {}, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		g_answers = c.answers;
		g_log.clear();
		standin::console::Clear();
		{
			FrameLoader loader;
			// Each case gets its own FrameLoader in a block, so its destructor runs before the
			// next case's log is cleared.
			EXPECT_EQ(loader.Open(Filename(CLIP)), c.result);
			EXPECT_EQ(g_log, c.log);
			EXPECT_EQ(loader.GetLoaderPlugin(), c.loaderKept ? FRAME_LOADER : nullptr);
			Float rate = -1.0;
			EXPECT_EQ(loader.GetInfo(&rate), c.frames);
			EXPECT_EQ(rate, c.rate);
			EXPECT_EQ(StopsIn("hld_bitmaploader.cpp"), c.stops);

			// Cleared so that readLog covers Read alone.
			g_log.clear();
			Int32 result = 0;
			EXPECT_EQ(loader.Read(3, &result), c.read ? g_opened : nullptr);
			// After a failed open, Read gives null and repeats the open's result, e.g.
			// IMAGERESULT_WRONGTYPE for the file with no loader.
			EXPECT_EQ(result, c.read ? IMAGERESULT_OK : c.result);
			EXPECT_EQ(g_log, c.readLog);
		}
	}
}

TEST_F(FrameLoaderTest, AFrameIsLoadedOnceAndHeldUntilAnotherIsRead)
{
	FrameLoader loader;
	ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
	g_log.clear();
	Int32 result = 0;
	EXPECT_EQ(loader.Read(3, &result), g_opened);
	EXPECT_EQ(result, IMAGERESULT_OK);
	// A null result pointer is accepted, and the held frame is answered without a LOAD.
	EXPECT_EQ(loader.Read(3, nullptr), g_opened);
	EXPECT_EQ(g_log, (Log{"LOAD 3"})) << "the frame held is not loaded again";

	g_answers.load = IMAGERESULT_FILESTRUCTURE;
	// The failed read of frame 4 drops frame 3 as well, so the read of 3 that follows is loaded
	// again.
	EXPECT_EQ(loader.Read(4, &result), nullptr);
	EXPECT_EQ(result, IMAGERESULT_FILESTRUCTURE);
	g_answers.load = IMAGERESULT_OK;
	EXPECT_EQ(loader.Read(3, &result), g_opened);
	EXPECT_EQ(result, IMAGERESULT_OK);
	EXPECT_EQ(g_log, (Log{"LOAD 3", "LOAD 4", "LOAD 3"})) << "a failed read holds no frame";
}

TEST_F(FrameLoaderTest, CloseFreesAndMakesTheLoaderAsNew)
{
	FrameLoader loader;
	ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
	ASSERT_NE(loader.Read(7), nullptr);
	g_log.clear();
	loader.Close();
	EXPECT_EQ(g_log, (Log{"FREE 7", "free the bitmap"}));
	EXPECT_EQ(loader.GetLoaderPlugin(), nullptr);
	Float rate = -1.0;
	// After Close the loader answers as for a still image: 1 frame at rate 0.0.
	EXPECT_EQ(loader.GetInfo(&rate), 1) << "a loader without a file answers as after a good open";
	EXPECT_EQ(rate, 0.0);

	g_log.clear();
	loader.Close();
	EXPECT_EQ(g_log, Log{}) << "nothing is open any more";
	ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
	EXPECT_EQ(g_log.front(), std::string("open -2 ") + CLIP) << "no frame held";
	ASSERT_NE(loader.Read(7), nullptr);
	EXPECT_EQ(g_log.back(), "LOAD 7") << "the frame of before is not held";
}

TEST_F(FrameLoaderTest, OpeningAgainEndsTheFileOpenFirst)
{
	FrameLoader loader;
	ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
	ASSERT_NE(loader.Read(7), nullptr);
	g_log.clear();
	g_answers.movie = false;
	ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
	// The second Open first frees frame 7 and the bitmap, then opens passing 7 rather than -2.
	EXPECT_EQ(g_log, (Log{"FREE 7", "free the bitmap", std::string("open 7 ") + CLIP}));
}

TEST_F(FrameLoaderTest, DestructionAndFreeEndReadingOnceTheHostLetsGo)
{
	{
		FrameLoader loader;
		ASSERT_EQ(loader.Open(Filename(CLIP)), IMAGERESULT_OK);
		g_log.clear();
	}
	EXPECT_EQ(g_log, (Log{"FREE -2", "free the bitmap"}));

	FrameLoader* allocated = FrameLoader::Alloc();
	ASSERT_NE(allocated, nullptr);
	ASSERT_EQ(allocated->Open(Filename(CLIP)), IMAGERESULT_OK);
	FrameLoader* kept = allocated;
	// The next weak-reference clear is refused, so Free only nulls the pointer and leaves reading
	// open; kept still points at the loader for the second Free.
	standin::weakrefs::RefuseNextClear();
	g_log.clear();
	FrameLoader::Free(allocated);
	EXPECT_EQ(allocated, nullptr);
	EXPECT_EQ(g_log, Log{}) << "still weakly referenced: left alone";

	allocated = kept;
	FrameLoader::Free(allocated);
	EXPECT_EQ(allocated, nullptr);
	EXPECT_EQ(g_log, (Log{"FREE -2", "free the bitmap"}));

	// The next allocation fails, so Alloc must answer null.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(FrameLoader::Alloc(), nullptr);
}

} // namespace

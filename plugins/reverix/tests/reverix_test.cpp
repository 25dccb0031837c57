// The caching effector's host side against the stand-in: its defaults and enabling, the scene data at every disk
// level, copies that share their records, the clear command, and the cache files written and read back.
#include "descriptions.h"
#include "hld_basedocument.h"
#include "hld_baselink.h"
#include "hld_baseobject.h"
#include "hld_basetag.h"
#include "hld_basetime.h"
#include "hld_clonedata.h"
#include "hld_description.h"
#include "hld_filename.h"
#include "hld_gedata.h"
#include "hld_general.h"
#include "hld_hyperfile.h"
#include "hld_reverix.h"

#include "binding.h"
#include "bridgetest.h"
#include "clonedata.h"
#include "clonegenerators.h"
#include "documents.h"
#include "evaluation.h"
#include "hostui.h"
#include "libraries.h"
#include "linklists.h"
#include "memory.h"
#include "objects.h"
#include "reverixdocument.h"
#include "values.h"
#include "valuestest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

using bridgetest::Text;
using ostrid::Int32;
using ostrid::Int64;

constexpr Int32 IDENT = 1055250;
using clonearrays::COLOURS;
using clonearrays::MATRICES;

// A clone record of `count` clones with a matrix and a colour array, as a generator keeps them.
CloneData* Record(Int64 count)
{
	CloneData* data = standin::clonedata::New();
	EXPECT_TRUE(standin::clonedata::SetCount(data, count));
	EXPECT_TRUE(standin::clonedata::AddArray(data, MATRICES, CLONEARRAYTYPE_MATRIX));
	EXPECT_TRUE(standin::clonedata::AddArray(data, COLOURS, CLONEARRAYTYPE_VECTOR64));
	return data;
}

// One run of an operation with its n-th host allocation failed: its answer, and whether the failure was met (the run
// made at least n allocations). A run that met none made every allocation it needed.
struct FailedRun
{
	bool answer;
	bool met;
};

template <typename OPERATION>
FailedRun WithAllocationFailed(ostrid::Int n, OPERATION&& operation)
{
	const ostrid::Int before = standin::memory::AllocationCount();
	standin::memory::FailAllocation(n);
	const bool answer = operation();
	standin::memory::FailAllocation(0);
	return {answer, standin::memory::AllocationCount() - before >= n};
}

// What a scene file holds for one effector, written by hand.
struct SceneRecord
{
	Int32 state = 2;
	Int64 memory = 0;
	Int32 frames = 0;
	Int64 largest = 0;
	bool variable = false;
	Int32 firstFrame = -1;	   // -1: no stored first frame
	std::vector<Int64> counts; // the clone records written, one per clone count
	bool damagedTail = false;  // an Int32 where the next clone record should be
};

class ReverixTest : public ReverixDocumentTest
{
protected:
	BaseList2D* _object = nullptr;
	Reverix* _effector = nullptr;
	bridgetest::ScratchDirectory _directory;

	void SetUp() override
	{
		ReverixDocumentTest::SetUp();
		_object = ObjectIn(_document);
		_effector = New();
		ASSERT_TRUE(_effector->InitEffectorData(_object));
	}

	void TearDown() override
	{
		Delete(_effector);
		ReverixDocumentTest::TearDown();
	}

	static Reverix* New() { return static_cast<Reverix*>(Reverix::Alloc()); }

	static void Delete(Reverix*& effector)
	{
		if (effector == nullptr)
			return;
		effector->~Reverix();
		ostrid::DefaultAllocator::Free(effector);
		effector = nullptr;
	}

	BaseContainer& Data() { return *_object->GetDataInstance(); }

	Filename PathOf(const std::string& name) const { return Filename((_directory / name).c_str()); }

	void WriteScene(const std::string& name, const SceneRecord& record, Int32 level)
	{
		HyperFile* file = HyperFile::Alloc();
		ASSERT_TRUE(HyperFile::Open(file, IDENT, PathOf(name), FILEOPEN_WRITE, FILEDIALOG_NONE));
		file->WriteInt32(record.state);
		file->WriteInt64(record.memory);
		file->WriteInt32(record.frames);
		file->WriteInt64(record.largest);
		file->WriteBool(record.variable);
		if (level > 1)
		{
			BaseLink* link = BaseLink::Alloc();
			link->Write(file);
			BaseLink::Free(link);
		}
		if (level > 2)
		{
			BaseContainer memory;
			memory.SetInt64(Reverix::ARRAY_MEMORY, 960);
			if (record.firstFrame >= 0)
				memory.SetInt32(Reverix::STORED_FIRST_FRAME, record.firstFrame);
			file->WriteContainer(&memory);
		}
		for (const Int64 count : record.counts)
		{
			CloneData* data = Record(count);
			EXPECT_TRUE(data->Write(file));
			standin::clonedata::Delete(data);
		}
		if (record.damagedTail)
			file->WriteInt32(77);
		ASSERT_TRUE(file->Close());
		HyperFile::Free(file);
	}

	// With `failing` set, the n-th allocation of the Read itself fails.
	bool ReadScene(Reverix* effector, const std::string& name, Int32 level, ostrid::Int failing = 0)
	{
		HyperFile* file = HyperFile::Alloc();
		EXPECT_TRUE(HyperFile::Open(file, IDENT, PathOf(name), FILEOPEN_READ, FILEDIALOG_NONE));
		standin::memory::FailAllocation(failing);
		const bool read = effector->Read(_object, file, level);
		standin::memory::FailAllocation(0);
		HyperFile::Free(file);
		return read;
	}

	void WriteEffector(Reverix* effector, const std::string& name)
	{
		HyperFile* file = HyperFile::Alloc();
		ASSERT_TRUE(HyperFile::Open(file, IDENT, PathOf(name), FILEOPEN_WRITE, FILEDIALOG_NONE));
		EXPECT_TRUE(effector->Write(_object, file));
		ASSERT_TRUE(file->Close());
		HyperFile::Free(file);
	}

	// Gives the effector a cache of frames with these clone counts, starting at `first`.
	void Cache(Reverix* effector, const std::vector<Int64>& counts, Int32 first)
	{
		SceneRecord record;
		record.frames = static_cast<Int32>(counts.size());
		record.counts = counts;
		record.firstFrame = first;
		for (const Int64 count : counts)
		{
			record.variable = record.variable || (record.largest != 0 && count != record.largest);
			record.largest = std::max(record.largest, count);
		}
		WriteScene("seed.hld", record, 3);
		ASSERT_TRUE(ReadScene(effector, "seed.hld", 3));
	}

	std::vector<Int64> CountsOf(const Reverix* effector) const
	{
		std::vector<Int64> counts;
		for (ostrid::Int i = 0; i < effector->GetFrames().GetCount(); ++i)
			counts.push_back(effector->GetFrames()[i]->GetCount());
		return counts;
	}

	std::set<std::string> Files() const
	{
		std::set<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(_directory.Path()))
			if (entry.path().extension() == ".rvx")
				names.insert(entry.path().filename().string());
		return names;
	}

	bool Command(Int32 id)
	{
		DescriptionCommand command{DescID(id)};
		return _effector->Message(_object, Reverix::MSG_DESCRIPTION_COMMAND, &command);
	}
};

TEST_F(ReverixTest, InitWritesTheDefaultsAndTheEmptyTexts)
{
	const struct
	{
		Int32 id;
		Int32 value;
	} numbers[] = {{1101, 1}, {1102, 2}, {1110, 0}, {1111, 90}, {1113, 0}};
	for (const auto& n : numbers)
		EXPECT_EQ(Data().GetInt32(n.id, -1), n.value) << n.id;
	for (Int32 n = 0; n < 6; ++n)
	{
		EXPECT_EQ(Data().GetBool(4000 + n), n < 2) << n;
		EXPECT_EQ(Data().GetBool(40000 + n), n < 2) << n;
	}
	EXPECT_EQ(Text(Data().GetString(1126)), "0 bytes");
	EXPECT_EQ(Text(Data().GetString(1127)), "<-NO CACHE->");
	for (Int32 n = 0; n < 14; ++n)
		EXPECT_EQ(Text(Data().GetString(4100 + n)), "0 bytes") << n;
	EXPECT_EQ(_effector->GetEffectorOptions(), 3);
}

TEST_F(ReverixTest, EnablingFollowsTheModeTheCustomRangeAndTheCachedFrames)
{
	const struct
	{
		Int32 mode;
		bool customRange;
		Int32 cachedFrames;
		Int32 id;
		bool enabled;
	} cases[] = {
		{0, false, 1, 1110, false}, {0, false, 1, 1111, false}, {0, false, 1, 1112, false}, {0, false, 1, 1116, false},
		{0, false, 1, 1117, false}, {0, false, 1, 1103, false}, {0, false, 1, 1113, false}, {0, false, 2, 1113, true},
		{0, false, 1, 1104, true},	{1, false, 2, 1110, false}, {1, false, 2, 1111, false}, {1, true, 2, 1110, true},
		{1, true, 2, 1111, true},	{1, true, 2, 1113, false},	{1, false, 2, 1112, true},	{1, false, 2, 1103, true},
		{2, false, 2, 1113, true},	{2, false, 2, 1110, true},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " id " << c.id << " frames " << c.cachedFrames);
		Cache(_effector, std::vector<Int64>(static_cast<size_t>(c.cachedFrames), 4), 0);
		Data().SetInt32(Reverix::MODE, c.mode);
		Data().SetBool(Reverix::CUSTOM_RANGE, c.customRange);
		EXPECT_EQ(_effector->GetDEnabling(_object, DescID(c.id), GeData(), static_cast<DESCFLAGS_ENABLE>(0), nullptr),
				  c.enabled);
	}
}

TEST_F(ReverixTest, ReadTakesWhatEachDiskLevelWrote)
{
	for (const Int32 level : {1, 2, 3})
	{
		SCOPED_TRACE(level);
		SceneRecord record;
		record.state = 2;
		record.memory = 4321;
		record.frames = 2;
		record.largest = 12;
		record.variable = true;
		record.firstFrame = 7;
		record.counts = {10, 12};
		WriteScene("level.hld", record, level);
		Reverix* effector = New();
		ASSERT_TRUE(ReadScene(effector, "level.hld", level));
		EXPECT_EQ(effector->GetState(), 2);
		EXPECT_EQ(effector->GetMemory(), 4321);
		EXPECT_EQ(effector->GetLargestCount(), 12);
		EXPECT_TRUE(effector->IsVariable());
		EXPECT_EQ(effector->GetFrameCount(), 2);
		EXPECT_EQ(CountsOf(effector), (std::vector<Int64>{10, 12})) << "the records follow whatever came before";
		EXPECT_EQ(effector->GetFirstFrame(), level == 3 ? 7 : 0);
		EXPECT_EQ(effector->GetArrayMemory().GetInt64(4100), level == 3 ? 960 : 0);
		Delete(effector);
	}
}

// A record that cannot be read is damaged data: the read refuses it and keeps nothing, rather than a list shorter than
// the frame count, memory and largest clone count stored with it.
TEST_F(ReverixTest, ReadRefusesARecordItCannotReadAndKeepsNothingOfIt)
{
	const struct
	{
		const char* what;
		Int32 stored;
		std::vector<Int64> written;
		bool damagedTail;
		bool answer;
		std::vector<Int64> read;
	} cases[] = {
		{"no frames", 0, {}, false, true, {}},
		{"a negative count reads nothing", -4, {}, false, true, {}},
		{"a damaged record", 3, {5}, true, false, {}},
		{"a record missing at the end", 3, {5, 6}, false, false, {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.what);
		SceneRecord record;
		record.frames = c.stored;
		record.memory = 4321;
		record.largest = 6;
		record.counts = c.written;
		record.damagedTail = c.damagedTail;
		record.firstFrame = 3;
		WriteScene("short.hld", record, 3);
		Reverix* effector = New();
		const standin::memory::Counts live = standin::memory::Live();
		EXPECT_EQ(ReadScene(effector, "short.hld", 3), c.answer);
		EXPECT_EQ(CountsOf(effector), c.read);
		EXPECT_EQ(effector->GetFrameCount(), static_cast<Int32>(c.read.size()));
		if (c.answer)
		{
			EXPECT_EQ(effector->GetState(), 2) << "the stored state";
		}
		else
		{
			EXPECT_EQ(effector->GetState(), 0);
			EXPECT_EQ(effector->GetMemory(), 0);
			EXPECT_EQ(effector->GetLargestCount(), 0);
		}
		standin::ClearCurrentErrors();
		if (!c.answer)
		{
			EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing of the refused data kept";
		}
		Delete(effector);
	}
}

TEST_F(ReverixTest, WriteAndReadKeepTheCacheAndItsFirstFrame)
{
	Cache(_effector, {3, 4, 4}, 25);
	WriteEffector(_effector, "scene.hld");
	Reverix* reloaded = New();
	ASSERT_TRUE(ReadScene(reloaded, "scene.hld", 3));
	EXPECT_EQ(CountsOf(reloaded), (std::vector<Int64>{3, 4, 4}));
	EXPECT_EQ(reloaded->GetFirstFrame(), 25) << "a reload plays back where the cache was recorded";
	EXPECT_EQ(reloaded->GetFrameCount(), 3);
	Delete(reloaded);
}

TEST_F(ReverixTest, CopiesShareTheRecordsAndTheLastHolderFreesThem)
{
	Cache(_effector, {3, 4}, 12);
	const CloneData* first = _effector->GetFrames()[0];
	Reverix* copy = New();
	ASSERT_TRUE(_effector->CopyTo(copy, _object, _object, static_cast<COPYFLAGS>(0), nullptr));
	ASSERT_EQ(copy->GetFrames().GetCount(), 2);
	EXPECT_EQ(copy->GetFrames()[0], first) << "shared, not copied";
	EXPECT_EQ(copy->GetFirstFrame(), 12);
	EXPECT_EQ(copy->GetState(), _effector->GetState());
	EXPECT_EQ(copy->GetFrameCount(), 2);

	// The original goes first: the copy still reads its records, and frees them at its end (the leak check).
	Delete(_effector);
	EXPECT_EQ(CountsOf(copy), (std::vector<Int64>{3, 4}));
	copy->ClearCache();
	EXPECT_EQ(copy->GetFrames().GetCount(), 0);
	Delete(copy);
}

TEST_F(ReverixTest, EachAllocationOfReadAndCopyFailedInTurnLeavesNothingBehind)
{
	SceneRecord record;
	record.frames = 3;
	record.counts = {2, 3, 4};
	record.firstFrame = 1;
	WriteScene("sweep.hld", record, 3);
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 200);
		Reverix* effector = New();
		ASSERT_NE(effector, nullptr);
		const standin::memory::Counts live = standin::memory::Live();
		const bool read = ReadScene(effector, "sweep.hld", 3, n);
		if (!read)
		{
			EXPECT_EQ(effector->GetFrameCount(), effector->GetFrames().GetCount()) << "the count says what was read";
		}
		Delete(effector);
		standin::ClearCurrentErrors();
		EXPECT_LE(standin::memory::Live().blocks, live.blocks) << "nothing kept";
		if (read)
			break;
	}
	Cache(_effector, {2, 3}, 0);
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 50);
		Reverix* copy = New();
		standin::memory::FailAllocation(n);
		const bool copied = _effector->CopyTo(copy, _object, _object, static_cast<COPYFLAGS>(0), nullptr);
		standin::memory::FailAllocation(0);
		EXPECT_EQ(copy->GetFrames().GetCount(), copied ? 2 : 0);
		Delete(copy);
		standin::ClearCurrentErrors();
		if (copied)
			break;
	}
	EXPECT_EQ(CountsOf(_effector), (std::vector<Int64>{2, 3})) << "the original keeps its cache";
}

TEST_F(ReverixTest, EachAllocationOfAnExportFailedInTurnLeavesWholeFilesOrSaysItFailed)
{
	// A numbered name, so that a set name taken apart wrongly shows in the files' names.
	const std::vector<std::string> names = {"anim_010.rvx", "anim_011.rvx", "anim_012.rvx"};
	Cache(_effector, {3, 4, 5}, 10);
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 5000);
		for (const std::string& name : Files())
			std::filesystem::remove(_directory / name);
		standin::hostui::Reset();
		const standin::memory::Counts live = standin::memory::Live();
		const FailedRun run =
			WithAllocationFailed(n, [&] { return _effector->ExportOrLoadCache(Doc(), PathOf("anim_001.rvx"), true); });
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "no file left open, nothing kept";
		EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");

		// What is there is the first frames' files, each whole.
		const std::set<std::string> files = Files();
		for (size_t i = 0; i < names.size(); ++i)
		{
			if (files.count(names[i]) == 0)
			{
				EXPECT_FALSE(run.answer) << "every file of an export that succeeded";
				EXPECT_EQ(files.size(), i) << "only files of earlier frames: " << testing::PrintToString(files);
				break;
			}
			HyperFile* file = HyperFile::Alloc();
			CloneData* read = standin::clonedata::New();
			ASSERT_TRUE(HyperFile::Open(file, 0, PathOf(names[i]), FILEOPEN_READ, FILEDIALOG_NONE)) << names[i];
			EXPECT_TRUE(read->Read(file)) << names[i];
			EXPECT_EQ(read->GetCount(), static_cast<Int64>(3 + i)) << names[i];
			standin::clonedata::Delete(read);
			HyperFile::Free(file);
		}
		if (!run.answer)
		{
			const auto boxes = standin::hostui::MessageBoxes();
			ASSERT_EQ(boxes.size(), 1u) << "a failed export says so";
			EXPECT_EQ(boxes[0].text, "Export Failed. Sorry.");
		}
		if (!run.met)
		{
			EXPECT_TRUE(run.answer);
			break;
		}
	}
	EXPECT_EQ(CountsOf(_effector), (std::vector<Int64>{3, 4, 5})) << "the cache exported stays";
}

TEST_F(ReverixTest, EachAllocationOfALoadFailedInTurnKeepsTheCacheItHadOnFailure)
{
	Cache(_effector, {3, 4, 5}, 10);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("anim_001.rvx"), true));
	for (ostrid::Int n = 1;; ++n)
	{
		SCOPED_TRACE(n);
		ASSERT_LT(n, 5000);
		const standin::memory::Counts live = standin::memory::Live();
		Reverix* loaded = New();
		Cache(loaded, {7}, 2);
		const Int64 memory = loaded->GetMemory();
		// Numbers 0..9 are missing: the user goes on.
		standin::hostui::Reset();
		standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
		const FailedRun run =
			WithAllocationFailed(n, [&] { return loaded->ExportOrLoadCache(Doc(), PathOf("anim_010.rvx"), false); });
		EXPECT_EQ(loaded->GetFrameCount(), loaded->GetFrames().GetCount());
		EXPECT_EQ(loaded->GetState(), 2);
		const std::vector<Int64> counts = CountsOf(loaded);
		if (run.answer)
		{
			// A load that goes through read every file whole: a file the host could not read refuses the load.
			EXPECT_EQ(counts, (std::vector<Int64>{3, 4, 5}));
			EXPECT_EQ(loaded->GetFirstFrame(), 10);
			EXPECT_EQ(loaded->GetLargestCount(), 5);
		}
		else
		{
			EXPECT_EQ(counts, (std::vector<Int64>{7})) << "the cache it had";
			EXPECT_EQ(loaded->GetFirstFrame(), 2);
			EXPECT_EQ(loaded->GetMemory(), memory);
			EXPECT_EQ(loaded->GetLargestCount(), 7);
		}
		EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");
		Delete(loaded);
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing kept";
		if (!run.met)
		{
			EXPECT_EQ(counts, (std::vector<Int64>{3, 4, 5}));
			break;
		}
	}
}

TEST_F(ReverixTest, ClearAsksOnlyWhenThereIsACacheAndKeepsItOnNo)
{
	ASSERT_TRUE(Command(Reverix::CLEAR));
	EXPECT_TRUE(standin::hostui::MessageBoxes().empty()) << "an empty cache is cleared without a question";

	Cache(_effector, {3, 4}, 0);
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_FALSE(Command(Reverix::CLEAR));
	EXPECT_EQ(_effector->GetFrames().GetCount(), 2);

	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
	EXPECT_TRUE(Command(Reverix::CLEAR));
	EXPECT_EQ(_effector->GetFrames().GetCount(), 0);
	EXPECT_EQ(_effector->GetState(), 0);
	EXPECT_EQ(Text(Data().GetString(1127)), "<-NO CACHE->");
	ASSERT_EQ(standin::hostui::MessageBoxes().size(), 2u);
	EXPECT_EQ(standin::hostui::MessageBoxes()[0].text, "This action cannot be undone.\nDo you wish to proceed?");
}

TEST_F(ReverixTest, ExportNamesTheFilesAfterTheChosenNameAndTheFirstFrame)
{
	const struct
	{
		const char* chosen;
		std::set<std::string> files;
	} cases[] = {
		{"anim_001.rvx", {"anim_010.rvx", "anim_011.rvx", "anim_012.rvx"}},
		{"anim", {"anim_00010.rvx", "anim_00011.rvx", "anim_00012.rvx"}},
		{"shot.v2_01.rvx", {"shot.v2_10.rvx", "shot.v2_11.rvx", "shot.v2_12.rvx"}},
	};
	Cache(_effector, {3, 4, 5}, 10);
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.chosen);
		for (const std::string& name : Files())
			std::filesystem::remove(_directory / name);
		EXPECT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf(c.chosen), true));
		EXPECT_EQ(Files(), c.files);
		EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");
	}
}

TEST_F(ReverixTest, LoadReadsTheSetFromItsFirstFileAndAsksAboutGaps)
{
	Cache(_effector, {3, 4, 5}, 10);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("anim"), true));

	// Numbers 0..9 are missing: the user is asked, and "no" keeps the cache as it was.
	Reverix* loaded = New();
	Cache(loaded, {7}, 2);
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_FALSE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_00010.rvx"), false));
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{7}));

	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
	EXPECT_TRUE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_00010.rvx"), false));
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{3, 4, 5}));
	EXPECT_EQ(loaded->GetFirstFrame(), 10);
	EXPECT_EQ(loaded->GetFrameCount(), 3);
	EXPECT_EQ(loaded->GetState(), 2);
	EXPECT_EQ(loaded->GetLargestCount(), 5);
	EXPECT_TRUE(loaded->IsVariable());
	const auto boxes = standin::hostui::MessageBoxes();
	ASSERT_EQ(boxes.size(), 2u);
	EXPECT_EQ(boxes[1].text, "This cache has missing files.\nDo you wish to proceed?");
	Delete(loaded);
}

TEST_F(ReverixTest, LoadOfASetOfOnlyFileZeroOrOfNoFile)
{
	Cache(_effector, {6}, 0);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("solo"), true));
	ASSERT_EQ(Files(), (std::set<std::string>{"solo_00000.rvx"}));

	Reverix* loaded = New();
	EXPECT_TRUE(loaded->ExportOrLoadCache(Doc(), PathOf("solo_00000.rvx"), false));
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{6})) << "file 0 alone is a cache of one frame";
	EXPECT_EQ(loaded->GetFirstFrame(), 0);

	EXPECT_FALSE(loaded->ExportOrLoadCache(Doc(), PathOf("missing_00000.rvx"), false));
	const auto boxes = standin::hostui::MessageBoxes();
	ASSERT_FALSE(boxes.empty());
	EXPECT_EQ(boxes.back().text, "This cache doesn't exist.");
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{6})) << "nothing lost";
	Delete(loaded);
}

// Frame 11 of a set exported from frames 10..12, damaged in place: the load is refused with a box that names the file,
// and the cache loaded before stays as it was.
TEST_F(ReverixTest, ALoadWithADamagedFileIsRefusedAndKeepsTheCacheItHad)
{
	Cache(_effector, {3, 4, 5}, 10);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("anim_001.rvx"), true));
	const std::filesystem::path damaged = _directory / "anim_011.rvx";
	std::vector<char> sound(std::filesystem::file_size(damaged));
	{
		std::ifstream in(damaged, std::ios::binary);
		ASSERT_TRUE(in.read(sound.data(), static_cast<std::streamsize>(sound.size())));
	}
	ASSERT_GT(sound.size(), 100u);
	// The file's header is 12 bytes, then the record's chunk: its START kind, its UInt32 length, the record's format
	// as an Int32 value and its clone count as an Int64 value (a kind byte before each).
	const auto rewritten = [&](size_t at, auto value) {
		std::vector<char> bytes = sound;
		std::memcpy(bytes.data() + at, &value, sizeof(value));
		return bytes;
	};
	const struct
	{
		const char* name;
		std::vector<char> bytes;
	} cases[] = {
		{"cut to 100 bytes", std::vector<char>(sound.begin(), sound.begin() + 100)},
		{"magic overwritten", rewritten(0, ostrid::UInt32{0x58585858})},
		{"clone count 2^40", rewritten(23, Int64{1} << 40)},
		{"chunk length 0xfffffff0", rewritten(13, ostrid::UInt32{0xfffffff0})},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		{
			std::ofstream out(damaged, std::ios::binary | std::ios::trunc);
			ASSERT_TRUE(out.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size())));
		}
		Reverix* loaded = New();
		Cache(loaded, {7, 8}, 2);
		const Int64 memory = loaded->GetMemory();
		const standin::memory::Counts live = standin::memory::Live();
		standin::hostui::Reset();
		// Numbers 0..9 are missing: the user goes on.
		standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
		EXPECT_FALSE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_010.rvx"), false));
		const auto boxes = standin::hostui::MessageBoxes();
		EXPECT_EQ(boxes.size(), 2u) << "the missing-files question, then the refusal";
		EXPECT_EQ(boxes.empty() ? "" : boxes.back().text,
				  "Load Failed. Sorry.\nThe cache file " + damaged.string() + " cannot be read.");
		EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{7, 8})) << "the cache it had";
		EXPECT_EQ(loaded->GetFirstFrame(), 2);
		EXPECT_EQ(loaded->GetFrameCount(), 2);
		EXPECT_EQ(loaded->GetState(), 2);
		EXPECT_EQ(loaded->GetMemory(), memory);
		EXPECT_EQ(loaded->GetLargestCount(), 8);
		EXPECT_TRUE(loaded->IsVariable());
		EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing read is kept";
		Delete(loaded);
	}

	// A number whose file does not exist is a gap, not damage: its frame is empty and the rest load.
	std::filesystem::remove(damaged);
	Reverix* loaded = New();
	Cache(loaded, {7, 8}, 2);
	standin::hostui::Reset();
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
	EXPECT_TRUE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_010.rvx"), false));
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{3, 0, 5}));
	EXPECT_EQ(loaded->GetFirstFrame(), 10);
	EXPECT_EQ(loaded->GetFrameCount(), 3);
	EXPECT_EQ(standin::hostui::MessageBoxes().size(), 1u) << "only the missing-files question";
	Delete(loaded);
}

TEST_F(ReverixTest, ARefusedOverwriteKeepsTheFilesAndEscapeStopsAfterTheFirst)
{
	Cache(_effector, {3, 4, 5}, 0);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("set"), true));
	const auto sizeBefore = std::filesystem::file_size(_directory / "set_00000.rvx");

	Reverix* other = New();
	Cache(other, {9, 9, 9}, 0);
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_FALSE(other->ExportOrLoadCache(Doc(), PathOf("set"), true));
	EXPECT_EQ(std::filesystem::file_size(_directory / "set_00000.rvx"), sizeBefore);
	EXPECT_EQ(standin::hostui::MessageBoxes().back().text,
			  "This cache already exists.\nFrames 0 - 2 will overwrite files if you proceed.\nDo you wish to proceed?");

	for (const std::string& name : Files())
		std::filesystem::remove(_directory / name);
	standin::hostui::HoldEscapeFrom(2);
	EXPECT_TRUE(other->ExportOrLoadCache(Doc(), PathOf("set"), true));
	EXPECT_EQ(Files(), (std::set<std::string>{"set_00000.rvx"}));
	Delete(other);
}

// The document ends at the largest frame number: what the export and the load look at follows the files in the
// folder, never the numbers the range could hold. Entries named near the set's are none of its frames.
TEST_F(ReverixTest, ExportAndLoadFollowTheFilesPresentNotTheDocumentsRange)
{
	Doc()->SetMaxTime(BaseTime(2147483647.0, 30));
	ASSERT_EQ(reverix::FrameOfTime(Doc()->GetMaxTime(), 30), 2147483647);
	Cache(_effector, {3, 4, 5}, 10);
	ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("anim"), true));
	for (const char* other : {"anim_013.rvx", "anim_00013.rvxx", "anim_0001x.rvx", "anim_-0013.rvx", "anim__00013.rvx",
							  "animal_00013.rvx", "anim_2147483648.rvx", "xanim_00013.rvx"})
		std::ofstream(_directory / other) << "other";
	std::filesystem::create_directory(_directory / "anim_00014.rvx");

	// A second export of the same frames asks before it writes over them.
	Reverix* other = New();
	Cache(other, {9, 9, 9}, 10);
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_FALSE(other->ExportOrLoadCache(Doc(), PathOf("anim"), true));
	Delete(other);

	// Numbers 0..9 are missing; the user goes on.
	Reverix* loaded = New();
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
	EXPECT_TRUE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_00010.rvx"), false));
	EXPECT_EQ(CountsOf(loaded), (std::vector<Int64>{3, 4, 5}));
	EXPECT_EQ(loaded->GetFirstFrame(), 10);
	EXPECT_EQ(loaded->GetFrameCount(), 3);
	const auto boxes = standin::hostui::MessageBoxes();
	ASSERT_EQ(boxes.size(), 2u);
	EXPECT_EQ(
		boxes[0].text,
		"This cache already exists.\nFrames 10 - 12 will overwrite files if you proceed.\nDo you wish to proceed?");
	EXPECT_EQ(boxes[1].text, "This cache has missing files.\nDo you wish to proceed?");
	Delete(loaded);
}

// The overwrite question is about the files of the export's own frame numbers, wherever they lie against the
// document's range of 0..90: files of other numbers are never written over, and a missing one of its own is no cause.
TEST_F(ReverixTest, TheOverwriteQuestionNamesTheFilesOfTheExportsOwnFrames)
{
	const struct
	{
		Int32 first;
		std::vector<int> present;
		const char* question; // null: nothing asked
	} cases[] = {
		{95,
		 {95, 96, 97},
		 "This cache already exists.\nFrames 95 - 97 will overwrite files if you proceed.\nDo you wish to proceed?"},
		{95,
		 {94, 96, 98},
		 "This cache already exists.\nFrames 96 - 96 will overwrite files if you proceed.\nDo you wish to proceed?"},
		{95, {0, 1, 2, 90, 98}, nullptr},
		{10,
		 {0, 11, 12, 40},
		 "This cache already exists.\nFrames 11 - 12 will overwrite files if you proceed.\nDo you wish to proceed?"},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "first " << c.first << " files " << testing::PrintToString(c.present));
		for (const std::string& name : Files())
			std::filesystem::remove(_directory / name);
		std::set<std::string> present;
		for (const int number : c.present)
		{
			char name[32];
			std::snprintf(name, sizeof(name), "anim_%05d.rvx", number);
			std::ofstream(_directory / name) << "there";
			present.insert(name);
		}
		Cache(_effector, {3, 4, 5}, c.first);
		standin::hostui::Reset();
		standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
		const bool exported = _effector->ExportOrLoadCache(Doc(), PathOf("anim"), true);
		const auto boxes = standin::hostui::MessageBoxes();
		if (c.question == nullptr)
		{
			EXPECT_TRUE(exported);
			EXPECT_TRUE(boxes.empty());
			EXPECT_EQ(Files().size(), present.size() + 3);
			continue;
		}
		EXPECT_FALSE(exported) << "the user said no";
		ASSERT_EQ(boxes.size(), 1u);
		EXPECT_EQ(boxes[0].text, c.question);
		EXPECT_EQ(Files(), present) << "nothing written";
		for (const std::string& name : present)
			EXPECT_EQ(std::filesystem::file_size(_directory / name), 5u) << name;
	}
}

// A build over the custom range 95..97 of the 0..90 document, exported twice and loaded back through the commands.
TEST_F(ReverixTest, ASetPastTheDocumentsLastFrameIsAskedAboutAndLoaded)
{
	Cache(_effector, {3, 4, 5}, 95);
	Data().SetFilename(Reverix::EXPORT_FILE, PathOf("anim"));
	ASSERT_TRUE(Command(Reverix::EXPORT));
	const std::set<std::string> set = {"anim_00095.rvx", "anim_00096.rvx", "anim_00097.rvx"};
	ASSERT_EQ(Files(), set);
	EXPECT_TRUE(standin::hostui::MessageBoxes().empty()) << "nothing there to write over";
	const auto written = std::filesystem::file_size(_directory / "anim_00095.rvx");

	Cache(_effector, {9, 9, 9}, 95);
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_NO});
	EXPECT_FALSE(Command(Reverix::EXPORT));
	ASSERT_EQ(standin::hostui::MessageBoxes().size(), 1u);
	EXPECT_EQ(
		standin::hostui::MessageBoxes()[0].text,
		"This cache already exists.\nFrames 95 - 97 will overwrite files if you proceed.\nDo you wish to proceed?");
	EXPECT_EQ(std::filesystem::file_size(_directory / "anim_00095.rvx"), written) << "the first export's file";

	// The cache there is written over, then numbers 0..94 are missing: the user goes on both times.
	standin::hostui::Reset();
	Data().SetFilename(Reverix::LOAD_FILE, PathOf("anim_00095.rvx"));
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES, GEMB_R_V_YES});
	ASSERT_TRUE(Command(Reverix::LOAD));
	EXPECT_EQ(CountsOf(_effector), (std::vector<Int64>{3, 4, 5}));
	EXPECT_EQ(_effector->GetFirstFrame(), 95);
	EXPECT_EQ(Text(Data().GetString(1127)), "<-LOADED-> 3 frames (95 - 97).  Clone Count: 5 (Variable)");
	const auto boxes = standin::hostui::MessageBoxes();
	ASSERT_EQ(boxes.size(), 2u);
	EXPECT_EQ(boxes[1].text, "This cache has missing files.\nDo you wish to proceed?");
}

// The load reads from the set's lowest number to its highest, whatever the document's range of 0..90. A number
// missing from 0 to the document's last frame, or to the set's highest number past it, is a gap the user is asked
// about.
TEST_F(ReverixTest, TheLoadTakesTheSetUpToItsHighestNumber)
{
	const struct
	{
		std::vector<Int32> exported; // one frame of 3 clones each
		bool asked;
		Int32 first;
		std::vector<Int64> counts;
	} cases[] = {
		{{0, 1, 2}, true, 0, {3, 3, 3}},
		{[] {
			 std::vector<Int32> all(91);
			 for (Int32 i = 0; i < 91; ++i)
				 all[i] = i;
			 return all;
		 }(),
		 false,
		 0,
		 std::vector<Int64>(91, 3)},
		{{95, 96, 97}, true, 95, {3, 3, 3}},
		{{0, 2, 93},
		 true,
		 0,
		 [] {
			 std::vector<Int64> counts(94, 0);
			 counts[0] = counts[2] = counts[93] = 3;
			 return counts;
		 }()},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::PrintToString(c.exported));
		for (const std::string& name : Files())
			std::filesystem::remove(_directory / name);
		for (const Int32 frame : c.exported)
		{
			Cache(_effector, {3}, frame);
			ASSERT_TRUE(_effector->ExportOrLoadCache(Doc(), PathOf("anim"), true));
		}
		standin::hostui::Reset();
		Reverix* loaded = New();
		EXPECT_TRUE(loaded->ExportOrLoadCache(Doc(), PathOf("anim_00000.rvx"), false));
		EXPECT_EQ(CountsOf(loaded), c.counts);
		EXPECT_EQ(loaded->GetFirstFrame(), c.first);
		EXPECT_EQ(standin::hostui::MessageBoxes().size(), c.asked ? 1u : 0u);
		Delete(loaded);
	}
}

TEST_F(ReverixTest, LinkingTheGeneratorListsTheEffectorWithItOnce)
{
	constexpr Int32 CLONE_GENERATOR = 1018544;
	constexpr Int32 EFFECTORS = 2009;
	BaseList2D* generator = ObjectIn(_document, CLONE_GENERATOR);
	BaseList2D* other = ObjectIn(_document);
	BaseContainer& generatorData = *generator->GetDataInstance();
	ASSERT_TRUE(standin::linklists::Append(&generatorData, EFFECTORS, static_cast<BaseObject*>(other), 5));

	Data().SetLink(Reverix::GENERATOR, generator);
	DescID changed(Reverix::GENERATOR);
	for (int time = 0; time < 2; ++time)
		EXPECT_TRUE(_effector->Message(_object, Reverix::MSG_PARAMETER_CHANGED, &changed));
	EXPECT_EQ(standin::linklists::Resolve(&generatorData, EFFECTORS, Doc()),
			  (std::vector<std::pair<BaseObject*, Int32>>{{static_cast<BaseObject*>(other), 5},
														  {static_cast<BaseObject*>(_object), 1}}));
}

TEST_F(ReverixTest, ABuildWhoseTagGivesNoCloneDataLeavesNoRecorderArmed)
{
	// A tag of the cache tag's type that no plug-in answers for: it gives no clone data.
	valuestest::scene::Node* tagNode =
		valuestest::scene::NewNode(Reverix::CACHE_TAG_TYPE, valuestest::scene::NodeKind::Tag);
	valuestest::scene::HandleOf<GeListNode>(tagNode)->InsertUnderLast(_object);
	auto* tag = valuestest::scene::HandleOf<BaseTag>(tagNode);
	CloneData* live = Record(4);
	for (const Int32 mode : {0, 1})
	{
		SCOPED_TRACE(mode);
		Data().SetInt32(Reverix::MODE, mode);
		Data().SetInt32(Reverix::SOURCE, 0);
		Doc()->SetTime(BaseTime(0, 30));
		EXPECT_FALSE(_effector->BuildCache(Doc(), &Data(), tag));
		EXPECT_EQ(_effector->GetState(), 0);
		EXPECT_EQ(_effector->GetFrameCount(), 0);
		EXPECT_EQ(reverix::FrameOfTime(Doc()->GetTime(), 30), 0) << "the document is back at its start";

		// Evaluations after the failed build record nothing.
		_effector->PrepareClones(static_cast<BaseObject*>(_object), static_cast<BaseObject*>(_object), Doc(), nullptr,
								 live, nullptr);
		EXPECT_EQ(_effector->GetFrames().GetCount(), 0);
	}
	standin::clonedata::Delete(live);
}

TEST_F(ReverixTest, TheDescriptionGainsItsElementsWholeOrTheOneAskedFor)
{
	constexpr Int32 DESCRIPTION_GATE = 440000245;
	ASSERT_TRUE(Description_Register(_object->GetType(), ostrid::String("oereverix"), nullptr));
	Data().SetInt32(DESCRIPTION_GATE, 1);
	const struct
	{
		Int32 asked; // 0: the whole description
		std::vector<Int32> elements;
	} cases[] = {
		{0, {1129, 1131, 1126, 1127, 1132, 1130, 1128, 1133, 5105, 5113, 5115, 5116}},
		{1127, {1127}},
		{5116, {5116}},
		{1000, {}},
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.asked);
		Description* description = Description::Alloc();
		ASSERT_NE(description, nullptr);
		if (c.asked != 0)
			standin::libraries::SetSingleDescID(description, {{c.asked, 0, 0}});
		DESCFLAGS_DESC flags = static_cast<DESCFLAGS_DESC>(0);
		EXPECT_TRUE(_effector->AddEffectorDescription(_object, description, flags));
		EXPECT_EQ(standin::libraries::ElementIdsOf(description), c.elements);
		Description::Free(description);
	}
}

TEST_F(ReverixTest, ExportAndLoadCommandsShowWhatTheyDid)
{
	Cache(_effector, {10, 12, 12}, 10);
	Data().SetFilename(Reverix::EXPORT_FILE, PathOf("anim_001.rvx"));
	ASSERT_TRUE(Command(Reverix::EXPORT));
	EXPECT_EQ(Text(Data().GetString(1127)), "<-EXPORTED-> 3 frames (10 - 12).  Clone Count: 12 (Variable)");

	Command(Reverix::CLEAR);
	standin::hostui::Reset();
	Data().SetFilename(Reverix::LOAD_FILE, PathOf("anim_010.rvx"));
	standin::hostui::ScriptMessageBoxAnswers({GEMB_R_V_YES});
	ASSERT_TRUE(Command(Reverix::LOAD));
	EXPECT_EQ(Text(Data().GetString(1127)), "<-LOADED-> 3 frames (10 - 12).  Clone Count: 12 (Variable)");
	EXPECT_EQ(Text(Data().GetString(1126)), Text(reverix::FormatMemorySize(_effector->GetMemory())));
	EXPECT_GT(_effector->GetMemory(), 0);

	// Snapshot mode names the first frame.
	Data().SetInt32(Reverix::MODE, 0);
	ASSERT_TRUE(Command(Reverix::EXPORT));
	EXPECT_EQ(Text(Data().GetString(1127)), "<-EXPORTED-> Initial State: frame 10.  Clone Count: 12");
}

TEST_F(ReverixTest, AnExportThatCannotWriteSaysSoAndLeavesNothingOpen)
{
	Cache(_effector, {3}, 0);
	EXPECT_FALSE(_effector->ExportOrLoadCache(Doc(), PathOf("missing/anim"), true));
	ASSERT_EQ(standin::hostui::MessageBoxes().size(), 1u);
	EXPECT_EQ(standin::hostui::MessageBoxes()[0].text, "Export Failed. Sorry.");
	EXPECT_EQ(standin::hostui::CurrentStatusBar().text, "");
}

TEST_F(ReverixTest, AModeChangeValidatesTheCacheByItsFrames)
{
	DescID mode(Reverix::MODE);
	EXPECT_TRUE(_effector->Message(_object, Reverix::MSG_PARAMETER_CHANGED, &mode));
	EXPECT_EQ(_effector->GetState(), 0);
	Cache(_effector, {3}, 0);
	SceneRecord stale;
	stale.state = 0;
	stale.frames = 1;
	stale.counts = {3};
	WriteScene("stale.hld", stale, 3);
	ASSERT_TRUE(ReadScene(_effector, "stale.hld", 3));
	EXPECT_EQ(_effector->GetState(), 0);
	EXPECT_TRUE(_effector->Message(_object, Reverix::MSG_PARAMETER_CHANGED, &mode));
	EXPECT_EQ(_effector->GetState(), 2);
}

TEST_F(ReverixTest, ALoadNameWithAnotherSuffixIsRefused)
{
	Data().SetFilename(Reverix::LOAD_FILE, PathOf("x.txt"));
	EXPECT_FALSE(Command(Reverix::LOAD));
	ASSERT_EQ(standin::hostui::MessageBoxes().size(), 1u);
	EXPECT_EQ(standin::hostui::MessageBoxes()[0].text,
			  "This isn't a Reverix Cache.\nPlease ensure your cache files have the '.rvx' file extension");
}

// A build as the user runs it: a document with a clone generator that carries the cache tag, and the effector made by
// the host from its registration and listed with the generator, evaluated by the host's own pass.
class ReverixBuildTest : public valuestest::ValuesTest
{
protected:
	static constexpr Int32 CLONES = 3;

	struct Case
	{
		Int32 mode;
		Int32 source;
		bool ownedCopies; // the tag hands a copy the effector frees
	};

	standin::scene::Node* _document = nullptr;
	std::optional<standin::evaluation::Evaluator> _evaluator;
	standin::scene::Node* _generator = nullptr;
	standin::scene::Node* _object = nullptr;

	void SetUp() override
	{
		ValuesTest::SetUp();
		standin::hostui::Reset();
		// The host keeps a registration for the life of the process, and refuses the same id twice.
		static bool registered = false;
		if (!registered)
		{
			ASSERT_TRUE(RegisterEffector(Reverix::PLUGIN_ID, ostrid::String("Reverix"), 0, &Reverix::Alloc,
										 ostrid::String(), nullptr, 3));
		}
		registered = true;
	}

	void TearDown() override
	{
		Close();
		standin::hostui::Reset();
		ValuesTest::TearDown();
	}

	// Frames 0 to 90 at 30 per second; the generator's clones move 30 units a second along z, so that clone 0 of
	// document frame f lies at z = f.
	void Open(const Case& c)
	{
		std::string error;
		_document = standin::documents::NewSceneDocument(&error);
		ASSERT_NE(_document, nullptr) << error;
		_evaluator.emplace(_document);

		auto* objects = standin::scene::HandleOf<GeListNode>(standin::scene::ObjectHead(_document));

		_generator = standin::clones::NewCloneGenerator();
		ASSERT_NE(_generator, nullptr);
		auto* generator = standin::scene::HandleOf<BaseObject>(_generator);
		generator->InsertUnderLast(objects);
		BaseContainer& settings = *generator->GetDataInstance();
		settings.SetInt32(standin::clones::CLONER_COUNT, CLONES);
		settings.SetVector(standin::clones::CLONER_STEP, Vector64(100, 0, 0));
		settings.SetVector(standin::clones::CLONER_VELOCITY, Vector64(0, 0, 30));
		standin::scene::Node* tag = standin::objects::AppendTag(_generator, standin::clones::CACHE_TAG_TYPE, 0);
		ASSERT_NE(tag, nullptr);
		standin::scene::HandleOf<BaseList2D>(tag)->GetDataInstance()->SetInt32(standin::clones::CACHE_TAG_OWNED,
																			   c.ownedCopies ? 1 : 0);

		_object = _evaluator->NewPluginObject(Reverix::PLUGIN_ID, &error);
		ASSERT_NE(_object, nullptr) << error;
		auto* effector = standin::scene::HandleOf<BaseObject>(_object);
		effector->InsertUnderLast(objects);
		ASSERT_TRUE(standin::linklists::Append(&settings, standin::clones::CLONER_EFFECTORS, effector,
											   standin::clones::EFFECTOR_ENABLED));
		BaseContainer& data = *effector->GetDataInstance();
		data.SetInt32(Reverix::MODE, c.mode);
		data.SetInt32(Reverix::SOURCE, c.source);
		data.SetBool(Reverix::CUSTOM_RANGE, true);
		data.SetInt32(Reverix::RANGE_FIRST, 1);
		data.SetInt32(Reverix::RANGE_LAST, 3);
		// The first pass makes the generator the one the effector caches.
		_evaluator->Evaluate();
		ASSERT_EQ(data.GetLink(Reverix::GENERATOR, standin::scene::HandleOf<BaseDocument>(_document)), generator);
	}

	void Close()
	{
		if (_evaluator.has_value())
			while (standin::scene::Node* object = standin::scene::FirstChildOf(standin::scene::ObjectHead(_document)))
				_evaluator->Delete(object);
		_evaluator.reset();
		if (_document != nullptr)
			standin::documents::FreeSceneDocument(_document);
		_document = nullptr;
		_generator = nullptr;
		_object = nullptr;
	}

	Reverix* Effector() const { return static_cast<Reverix*>(standin::scene::NodeDataOf(_object)); }
	BaseContainer& Data() const { return *standin::scene::HandleOf<BaseList2D>(_object)->GetDataInstance(); }
	Int32 Frame() const
	{
		return static_cast<Int32>(std::lround(standin::documents::TimeOf(_document) * standin::documents::SCENE_FPS));
	}

	// The user's press of the build button; the command is made before, as the host makes it.
	bool Build(DescriptionCommand& command)
	{
		return Effector()->Message(standin::scene::HandleOf<GeListNode>(_object), Reverix::MSG_DESCRIPTION_COMMAND,
								   &command);
	}
};

// Each cached frame is the generator's clones at its own document frame, its memory counted once in the whole and,
// for the arrays kept from a tag's data, once per array.
TEST_F(ReverixBuildTest, EachAllocationOfABuildFailedInTurnLeavesTheCacheWholeOrEmptyAndNoRecorderArmed)
{
	const Case cases[] = {
		{1, 2, false}, {1, 2, true}, {0, 2, true}, {1, 0, false}, {0, 0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " source " << c.source << " owned " << c.ownedCopies);
		// Frames 1 to 3 of a range, or the current frame 0 of a snapshot.
		const std::vector<Int32> frames = c.mode == 1 ? std::vector<Int32>{1, 2, 3} : std::vector<Int32>{0};
		int reported = 0;
		for (ostrid::Int n = 1;; ++n)
		{
			SCOPED_TRACE(n);
			ASSERT_LT(n, 2000);
			const standin::memory::Counts live = standin::memory::Live();
			standin::hostui::Reset();
			Open(c);
			std::optional<DescriptionCommand> command{DescriptionCommand{DescID(Reverix::BUILD)}};
			const FailedRun run = WithAllocationFailed(n, [&] { return Build(*command); });
			command.reset();
			Reverix* effector = Effector();
			const reverix::FrameList& cached = effector->GetFrames();
			EXPECT_EQ(effector->GetFrameCount(), cached.GetCount());
			Int64 memory = 0;
			for (ostrid::Int i = 0; i < cached.GetCount(); ++i)
				memory += cached[i]->GetMemorySize();
			if (run.answer)
			{
				EXPECT_EQ(Frame(), 0) << "the document back at its start";
				EXPECT_EQ(effector->GetState(), Reverix::STATE_VALID);
				ASSERT_EQ(cached.GetCount(), static_cast<ostrid::Int>(frames.size()));
				for (size_t i = 0; i < frames.size(); ++i)
				{
					SCOPED_TRACE(testing::Message() << "cached frame " << i);
					const CloneData* record = cached[static_cast<ostrid::Int>(i)];
					ASSERT_EQ(record->GetCount(), CLONES);
					const auto* matrices = static_cast<const Matrix64*>(
						standin::clonedata::ArrayData(record, standin::clones::ARRAY_MATRIX));
					ASSERT_NE(matrices, nullptr);
					EXPECT_EQ(matrices[2].off, Vector64(200, 0, frames[i]));
				}
				EXPECT_EQ(effector->GetMemory(), memory);
				EXPECT_EQ(effector->GetLargestCount(), CLONES);
				EXPECT_EQ(effector->GetFirstFrame(), frames[0]);
				if (c.source != 0)
				{
					const Int64 count = static_cast<Int64>(frames.size()) * CLONES;
					EXPECT_EQ(effector->GetArrayMemory().GetInt64(Reverix::ARRAY_MEMORY), count * 96);
					EXPECT_EQ(effector->GetArrayMemory().GetInt64(Reverix::ARRAY_MEMORY + 1), count * 24);
					EXPECT_EQ(memory, count * (96 + 24)) << "only the arrays the user records";
				}
			}
			else
			{
				EXPECT_EQ(effector->GetState(), Reverix::STATE_EMPTY);
				if (c.mode == 1)
				{
					EXPECT_EQ(effector->GetMemory(), memory) << "the frames it kept";
				}
			}
			// A frame the cache could not take is reported with the frame it was; the tag not answering is not.
			const auto boxes = standin::hostui::MessageBoxes();
			if (run.answer || boxes.empty())
				EXPECT_TRUE(boxes.empty());
			else
			{
				++reported;
				const Int32 frame = c.mode == 1 ? frames.at(static_cast<size_t>(cached.GetCount())) : 0;
				ASSERT_EQ(boxes.size(), 1u);
				EXPECT_EQ(boxes[0].text, "Cache Build Failed. Sorry.\nThere is not enough memory to cache frame "
											 + std::to_string(frame) + ".");
			}
			// Passes after the build record nothing more, at a frame of the range too.
			const ostrid::Int kept = cached.GetCount();
			ASSERT_TRUE(standin::documents::SetFrame(_document, 2));
			_evaluator->Evaluate();
			EXPECT_EQ(Effector()->GetFrames().GetCount(), kept) << "no recorder armed";
			Close();
			standin::ClearCurrentErrors();
			EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing kept";
			if (!run.met)
			{
				EXPECT_TRUE(run.answer);
				break;
			}
		}
		EXPECT_GT(reported, 0) << "some allocation of the frames recorded failed";
	}
}

// A range that ends at the largest frame number asks for more frames than memory holds. Once the frame list can grow
// no further the build stops, tells the user so with the frame it stopped at, raises the out-of-memory error, leaves
// no recorder armed and the document at its start.
TEST_F(ReverixBuildTest, ABuildThatRunsOutOfMemorySaysSoWithTheFrame)
{
	const Case cases[] = {{1, 2, false}, {1, 2, true}, {1, 0, false}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "source " << c.source << " owned " << c.ownedCopies);
		const standin::memory::Counts live = standin::memory::Live();
		standin::hostui::Reset();
		Open(c);
		Data().SetInt32(Reverix::RANGE_LAST, 2147483647);
		std::optional<DescriptionCommand> command{DescriptionCommand{DescID(Reverix::BUILD)}};
		// No block above 4 KB: the list of frames holds a few hundred.
		standin::memory::FailAllocationsAbove(4096);
		const bool built = Build(*command);
		standin::memory::FailAllocationsAbove(0);
		command.reset();
		EXPECT_FALSE(built);
		const ostrid::ObjectInstance* error = standin::CurrentError();
		EXPECT_TRUE(error != nullptr && standin::ErrorKindOf(error) == "net.ostrid.interface.outofmemoryerror");
		Reverix* effector = Effector();
		const Int64 kept = effector->GetFrames().GetCount();
		EXPECT_GT(kept, 100);
		EXPECT_EQ(effector->GetFrameCount(), kept);
		EXPECT_EQ(effector->GetState(), Reverix::STATE_EMPTY);
		EXPECT_EQ(Frame(), 0) << "the document back at its start";
		const auto boxes = standin::hostui::MessageBoxes();
		ASSERT_EQ(boxes.size(), 1u);
		// Frames 1 to `kept` were cached.
		EXPECT_EQ(boxes[0].text, "Cache Build Failed. Sorry.\nThere is not enough memory to cache frame "
									 + std::to_string(kept + 1) + ".");
		ASSERT_TRUE(standin::documents::SetFrame(_document, 2));
		_evaluator->Evaluate();
		EXPECT_EQ(Effector()->GetFrames().GetCount(), kept) << "no recorder armed";
		Close();
		standin::ClearCurrentErrors();
		EXPECT_EQ(standin::memory::Live().blocks, live.blocks) << "nothing kept";
	}
}

} // namespace

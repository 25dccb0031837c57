// The cache as one file per cached frame: the set's name taken from the file the user chose, the questions asked
// before anything is overwritten or a set with gaps is read, and the files written or read.
#include "hld_basedocument.h"
#include "hld_basefile.h"
#include "hld_basetime.h"
#include "hld_browsefiles.h"
#include "hld_clonedata.h"
#include "hld_filename.h"
#include "hld_filesystem.h"
#include "hld_general.h"
#include "hld_gui.h"
#include "hld_hyperfile.h"
#include "hld_ids.h"
#include "hld_objectlinklist.h"
#include "hld_reverix.h"
#include "ostrid/module.h"

#include <algorithm>

OSTRID_TRANSLATION_UNIT(::ostrid_plugin_module::g_module)

namespace
{

using ostrid::Bool;
using ostrid::Int;
using ostrid::Int32;
using ostrid::Int64;
using ostrid::String;

// The separator, the digits and the suffix at the end of a cache file's name.
constexpr const ostrid::Char* NUMBER_PATTERN = "(_|-|.)(0|1|2|3|4|5|6|7|8|9)*.rvx";
// The pattern library's search mode for a whole name.
constexpr Int32 PATTERN_MODE = 4;
// Separator and suffix: what a match holds besides the digits.
constexpr Int64 MATCH_FRAME = 5;

// The first `length` characters of `text`.
String Prefix(const String& text, Int length)
{
	ostrid::BaseArray<ostrid::Utf32Char> characters;
	String result;
	if (length <= 0 || text.GetUtf32(characters).error != nullptr)
		return result;
	static_cast<void>(result.SetUtf32(characters.GetFirst(), std::min<Int>(length, characters.GetCount())));
	return result;
}

// Base name and width from the chosen file part: the text before the first match of the pattern, and the digits of
// the last match; without a match the whole name and 5. False when memory ran short on the way: a set is never named
// after a part of the name.
Bool SetNameOf(const String& file, reverix::FileSetName& set)
{
	set.base = file;
	set.width = 5;
	PatternMatcher* matcher = PatternMatcher::Alloc();
	if (matcher == nullptr)
		return false;
	Int32 position = 0;
	String match;
	Bool whole = matcher->SetPattern(String(NUMBER_PATTERN));
	if (whole && matcher->FindFirst(file, PATTERN_MODE, false, &position, &match))
	{
		set.base = Prefix(file, position);
		const Bool prefixed = position == 0 || !set.base.IsEmpty();
		String next;
		while (matcher->FindNext(&position, &next))
			match = next;
		set.width = match.GetLength() - MATCH_FRAME;
		// Every match holds the separator and the suffix, and a match after the first character leaves a base: less
		// is text the host could not make.
		whole = prefixed && match.GetLength() >= MATCH_FRAME;
	}
	PatternMatcher::Free(matcher);
	return whole;
}

// What became of the work on one cache file.
enum class FileWork
{
	DONE,
	FAILED,
	// No HyperFile could be had.
	OUT_OF_MEMORY,
};

// Opens, runs `work` on and closes one cache file; the HyperFile is let go on every path.
template <typename WORK>
FileWork WithCacheFile(const Filename& name, FILEOPEN mode, WORK&& work)
{
	HyperFile* file = HyperFile::Alloc();
	if (file == nullptr)
		return FileWork::OUT_OF_MEMORY;
	const Bool done = HyperFile::Open(file, 0, name, mode, FILEDIALOG_NONE) && work(file) && file->Close();
	HyperFile::Free(file);
	return done ? FileWork::DONE : FileWork::FAILED;
}

// The files of one set: its directory and its name, taken from the file the user chose.
struct CacheFileSet
{
	Filename directory;
	reverix::FileSetName set;

	// False when memory ran short taking the path apart.
	Bool From(const Filename& path)
	{
		directory = path.GetDirectory();
		const Filename file = path.GetFile();
		// The parts put together again give the path, or one of them is missing for want of memory.
		if (!(directory + file == path))
			return false;
		const String text = file.GetString();
		return (!text.IsEmpty() || !file.IsPopulated()) && SetNameOf(text, set);
	}

	// The file of frame number `frame`; false when memory ran short making its name, which is then not to be used.
	Bool NameOf(Int64 frame, Filename& name) const
	{
		const String part = reverix::CacheFileName(set, frame);
		if (part.IsEmpty())
			return false;
		const Filename file(part);
		name = directory + file;
		return file.IsPopulated() && name.GetFile() == file;
	}
};

// The frame numbers of the set's files in its directory, ascending: the entries the set names after a frame number
// that are files. Taken from the directory's listing, so that the work follows the files there, never the numbers a
// range could hold. False when memory ran short on the way, so that no file is taken for missing.
Bool ListFrameNumbers(const CacheFileSet& files, ostrid::BaseArray<Int64>& numbers)
{
	BrowseFiles* browse = BrowseFiles::Alloc();
	if (browse == nullptr)
		return false;
	Bool whole = true;
	browse->Init(files.directory, 1);
	while (whole && browse->GetNext())
	{
		// Every entry has a name: none is one memory ran short for.
		const String entry = browse->GetFilename().GetString();
		Int64 number = 0;
		const reverix::CacheFileMatch match = entry.IsEmpty() ? reverix::CacheFileMatch::SHORT_OF_MEMORY
															  : reverix::MatchCacheFileName(files.set, entry, number);
		if (match == reverix::CacheFileMatch::SHORT_OF_MEMORY)
			whole = false;
		else if (match == reverix::CacheFileMatch::FRAME)
		{
			Filename name;
			whole = files.NameOf(number, name) && (!GeFileExists(name) || numbers.Append(number) != nullptr);
		}
	}
	BrowseFiles::Free(browse);
	if (whole)
		std::sort(numbers.GetFirst(), numbers.GetFirst() + numbers.GetCount());
	return whole;
}

// Raises the out-of-memory error, clears the status bar and answers false; an export also tells the user it failed.
Bool ShortOfMemory(Bool exportCache)
{
	static_cast<void>(ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, "hld_reverix_files", 0));
	if (exportCache)
		static_cast<void>(ShowMessageBox(String("Export Failed. Sorry.")));
	ClearStatusBar();
	return false;
}

} // namespace

Bool Reverix::ExportOrLoadCache(BaseDocument* doc, const Filename& path, Bool exportCache)
{
	SetStatusBarText(String(exportCache ? "Exporting Cache to Files... (Press ESC to Cancel)"
										: "Loading Cache from Files... (Press ESC to Cancel)"));
	SetStatusBarPercent(0);
	// The files present, not the document's range, say which numbers a set holds: a set may lie past the range's end.
	const Int64 maxFrame = reverix::FrameOfTime(doc->GetMaxTime(), doc->GetFps());
	const Int64 count = _frames.GetCount();

	CacheFileSet files;
	if (!files.From(path))
		return ShortOfMemory(exportCache);
	ostrid::BaseArray<Int64> numbers;
	if (!ListFrameNumbers(files, numbers))
		return ShortOfMemory(exportCache);

	if (exportCache)
	{
		// The files this export would write over: those of its own frame numbers, wherever they lie against the
		// document's range.
		const Int64 lastExported = _firstFrame + count - 1;
		Int64 firstShown = -1;
		Int64 last = -1;
		for (Int i = 0; i < numbers.GetCount(); ++i)
			if (numbers[i] >= _firstFrame && numbers[i] <= lastExported)
			{
				if (firstShown < 0)
					firstShown = numbers[i];
				last = numbers[i];
			}
		if (last >= 0)
		{
			String question("This cache already exists.\nFrames ");
			question += ostrid::ToString(firstShown);
			question += " - ";
			question += ostrid::ToString(last);
			question += " will overwrite files if you proceed.\nDo you wish to proceed?";
			if (!AskYesNo(question))
			{
				ClearStatusBar();
				return false;
			}
		}
		for (Int64 i = 0; i < count; ++i)
		{
			if (reverix::EscapePressed())
				break;
			const CloneData* record = _frames[i];
			Filename name;
			if (!files.NameOf(_firstFrame + i, name))
				return ShortOfMemory(true);
			const FileWork written =
				WithCacheFile(name, FILEOPEN_WRITE, [record](HyperFile* file) { return record->Write(file); });
			if (written == FileWork::OUT_OF_MEMORY)
				return ShortOfMemory(true);
			if (written != FileWork::DONE)
			{
				static_cast<void>(ShowMessageBox(String("Export Failed. Sorry.")));
				ClearStatusBar();
				return false;
			}
			SetStatusBarPercent(static_cast<Int32>((100 * i) / count));
		}
		ClearStatusBar();
		return true;
	}

	// Loading: a set without any file is not there at all; a set with gaps is read only when the user agrees.
	if (numbers.IsEmpty())
	{
		static_cast<void>(ShowMessageBox(String("This cache doesn't exist.")));
		ClearStatusBar();
		return false;
	}
	// A set is whole when it holds every number from 0 to the document's last frame, or to its own highest number
	// when that lies further.
	const Int64 last = numbers[numbers.GetCount() - 1];
	const Bool incomplete = numbers.GetCount() != std::max(last, maxFrame) + 1;
	if (incomplete && !AskYesNo(String("This cache has missing files.\nDo you wish to proceed?")))
	{
		ClearStatusBar();
		return false;
	}
	// The set is read into a list of its own that takes the cache's place once read, so that a load that fails keeps
	// the cache as it was.
	reverix::FrameList loaded;
	const Int64 first = numbers[0];
	Int present = 0;
	for (Int64 k = first; k <= last; ++k)
	{
		if (reverix::EscapePressed())
			break;
		Filename name;
		if (!files.NameOf(k, name))
			return ShortOfMemory(false);
		const Bool exists = numbers[present] == k;
		if (exists)
			++present;
		CloneData* record = CloneData::Alloc();
		if (record == nullptr)
			return ShortOfMemory(false);
		// A missing number leaves its frame empty, so that frame i stays first + i; a file that is there but cannot be
		// opened or read is damaged, and the load is refused rather than taking an empty frame for it.
		const FileWork read =
			exists ? WithCacheFile(name, FILEOPEN_READ, [record](HyperFile* file) { return record->Read(file); })
				   : FileWork::DONE;
		if (read != FileWork::DONE)
		{
			CloneData::Free(record);
			if (read == FileWork::OUT_OF_MEMORY)
				return ShortOfMemory(false);
			String message("Load Failed. Sorry.\nThe cache file ");
			message += name.GetString();
			message += " cannot be read.";
			static_cast<void>(ShowMessageBox(message));
			ClearStatusBar();
			return false;
		}
		if (!loaded.Append(record))
		{
			ClearStatusBar();
			return false;
		}
		SetStatusBarPercent(reverix::ProgressOf(k, last));
	}
	ClearCache();
	_frames.TakeFrom(loaded);
	_firstFrame = static_cast<Int32>(first);
	for (Int i = 0; i < _frames.GetCount(); ++i)
		Account(_frames[i]);
	_frameCount = static_cast<Int32>(_frames.GetCount());
	_state = STATE_VALID;
	ClearStatusBar();
	return true;
}

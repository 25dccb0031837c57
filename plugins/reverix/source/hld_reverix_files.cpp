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

// Whether `text` holds `part` anywhere; an empty part is held by every text.
Bool Contains(const String& text, const String& part)
{
	ostrid::BaseArray<ostrid::Utf32Char> haystack;
	ostrid::BaseArray<ostrid::Utf32Char> needle;
	if (text.GetUtf32(haystack).error != nullptr || part.GetUtf32(needle).error != nullptr)
		return false;
	const ostrid::Utf32Char* begin = haystack.GetFirst();
	const ostrid::Utf32Char* end = begin + haystack.GetCount();
	return std::search(begin, end, needle.GetFirst(), needle.GetFirst() + needle.GetCount()) != end;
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

// How many entries of the directory have the base in their name.
Int64 CountCandidates(const Filename& directory, const String& base)
{
	BrowseFiles* browse = BrowseFiles::Alloc();
	if (browse == nullptr)
		return 0;
	Int64 count = 0;
	browse->Init(directory, 1);
	while (browse->GetNext())
		if (Contains(browse->GetFilename().GetString(), base))
			++count;
	BrowseFiles::Free(browse);
	return count;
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
	const Int64 maxFrame = reverix::FrameOfTime(doc->GetMaxTime(), doc->GetFps());
	const Int64 count = _frames.GetCount();

	CacheFileSet files;
	if (!files.From(path))
		return ShortOfMemory(exportCache);
	const Int64 candidates = CountCandidates(files.directory, files.set.base);
	Int64 last = 0;
	Int64 firstShown = -1;
	Bool found = false;
	Bool incomplete = false;
	for (Int64 j = 0; j <= std::max(candidates - 1, maxFrame); ++j)
	{
		Filename name;
		if (!files.NameOf(j, name))
			return ShortOfMemory(exportCache);
		if (GeFileExists(name))
		{
			last = j;
			if (!found)
				firstShown = j;
			found = true;
			if (exportCache && j == maxFrame)
				break;
		}
		else
			incomplete = true;
	}

	if (exportCache)
	{
		if (found)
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
	if (!found)
	{
		static_cast<void>(ShowMessageBox(String("This cache doesn't exist.")));
		ClearStatusBar();
		return false;
	}
	if (incomplete && !AskYesNo(String("This cache has missing files.\nDo you wish to proceed?")))
	{
		ClearStatusBar();
		return false;
	}
	// The set is read into a list of its own that takes the cache's place once read, so that a load that fails keeps
	// the cache as it was.
	reverix::FrameList loaded;
	Int32 first = 0;
	for (Int64 k = 0; k <= last; ++k)
	{
		if (reverix::EscapePressed())
			break;
		Filename name;
		if (!files.NameOf(k, name))
			return ShortOfMemory(false);
		const Bool exists = GeFileExists(name);
		if (loaded.IsEmpty() && !exists)
			continue;
		if (loaded.IsEmpty())
			first = static_cast<Int32>(k);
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
	_firstFrame = first;
	for (Int i = 0; i < _frames.GetCount(); ++i)
		Account(_frames[i]);
	_frameCount = static_cast<Int32>(_frames.GetCount());
	_state = STATE_VALID;
	ClearStatusBar();
	return true;
}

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
// the last match; without a match the whole name and 5.
reverix::FileSetName SetNameOf(const String& file)
{
	reverix::FileSetName set;
	set.base = file;
	PatternMatcher* matcher = PatternMatcher::Alloc();
	if (matcher == nullptr)
		return set;
	Int32 position = 0;
	String match;
	if (matcher->SetPattern(String(NUMBER_PATTERN)) && matcher->FindFirst(file, PATTERN_MODE, false, &position, &match))
	{
		set.base = Prefix(file, position);
		String next;
		while (matcher->FindNext(&position, &next))
			match = next;
		set.width = match.GetLength() - MATCH_FRAME;
	}
	PatternMatcher::Free(matcher);
	return set;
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

// Opens, runs `work` on and closes one cache file; the HyperFile is let go on every path.
template <typename WORK>
Bool WithCacheFile(const Filename& name, FILEOPEN mode, WORK&& work)
{
	HyperFile* file = HyperFile::Alloc();
	const Bool done = HyperFile::Open(file, 0, name, mode, FILEDIALOG_NONE) && work(file) && file->Close();
	HyperFile::Free(file);
	return done;
}

} // namespace

Bool Reverix::ExportOrLoadCache(BaseDocument* doc, const Filename& path, Bool exportCache)
{
	SetStatusBarText(String(exportCache ? "Exporting Cache to Files... (Press ESC to Cancel)"
										: "Loading Cache from Files... (Press ESC to Cancel)"));
	SetStatusBarPercent(0);
	const Int64 maxFrame = reverix::FrameOfTime(doc->GetMaxTime(), doc->GetFps());
	const Int64 count = _frames.GetCount();

	const Filename directory = path.GetDirectory();
	const reverix::FileSetName set = SetNameOf(path.GetFileString());
	const auto nameOf = [&](Int64 frame) { return directory + Filename(reverix::CacheFileName(set, frame)); };

	const Int64 candidates = CountCandidates(directory, set.base);
	Int64 last = 0;
	Int64 firstShown = -1;
	Bool found = false;
	Bool incomplete = false;
	for (Int64 j = 0; j <= std::max(candidates - 1, maxFrame); ++j)
	{
		if (GeFileExists(nameOf(j)))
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
			if (!WithCacheFile(nameOf(_firstFrame + i), FILEOPEN_WRITE,
							   [record](HyperFile* file) { return record->Write(file); }))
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
	ClearCache();
	Bool started = false;
	for (Int64 k = 0; k <= last; ++k)
	{
		if (reverix::EscapePressed())
			break;
		const Filename name = nameOf(k);
		const Bool exists = GeFileExists(name);
		if (!started && !exists)
			continue;
		if (!started)
			_firstFrame = static_cast<Int32>(k);
		started = true;
		CloneData* record = CloneData::Alloc();
		if (record == nullptr)
		{
			_frameCount = static_cast<Int32>(_frames.GetCount());
			static_cast<void>(ostrid::MakeError(ostrid::ERROR_TYPE::OUT_OF_MEMORY, "hld_reverix_files", 0));
			ClearStatusBar();
			return false;
		}
		// A file that cannot be opened or read leaves its frame empty, so that frame i stays first + i.
		if (exists)
			static_cast<void>(
				WithCacheFile(name, FILEOPEN_READ, [record](HyperFile* file) { return record->Read(file); }));
		const CloneData* kept = record;
		if (!_frames.Append(record))
		{
			_frameCount = static_cast<Int32>(_frames.GetCount());
			ClearStatusBar();
			return false;
		}
		Account(kept);
		SetStatusBarPercent(reverix::ProgressOf(k, last));
	}
	_frameCount = static_cast<Int32>(_frames.GetCount());
	_state = STATE_VALID;
	ClearStatusBar();
	return true;
}

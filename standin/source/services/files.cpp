/*
 * Backs the host's file-name values, byte-stream files, directory browsing and a few file-system
 * queries, using the C library and std::filesystem. A Filename value holds one pointer to a
 * reference-counted FilenameObject. Every editing entry computes a new path string and passes it
 * to SetPath, which either writes in place or swaps in a fresh object. A file keeps a sticky error
 * that blocks further transfers until the file is reopened or SetError changes it. Multi-byte
 * values pass through ToFileOrder. Test state lives in one mutex-guarded State: the startup path,
 * host directories, scripted selection answers, and logs of selections and created directories.
 */
#include "files.h"

#include "hoststrings.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "tables.h"
#include "values.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

// A host file-name object: the path in UTF-8.
struct FilenameObject
{
	std::string path;
};

namespace standin
{

using namespace ostrid;

namespace files
{

namespace
{

std::string ProgramDirectory()
{
	std::error_code error;
	const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
	// Reads the executable's link under /proc. If the link cannot be read, the root directory is
	// used instead.
	return error ? std::string("/") : program.parent_path().string();
}

// All members are guarded by mutex. Every accessor below takes the lock for each read or write.
struct State
{
	std::mutex mutex;
	std::string startupPath = ProgramDirectory();
	std::map<int, std::string> directories;
	// Scripted answers for FileSelect, consumed front first.
	std::deque<std::string> selections;
	// Every FileSelect request, including those that found no scripted answer.
	std::vector<FileSelection> selected;
	// Paths that MakeDirectory created, as they were given.
	std::vector<std::string> created;
};

State& state()
{
	// The State is never deleted, so it stays usable even from code that runs during static
	// destruction.
	static State* s = new State;
	return *s;
}

} // namespace

void SetStartupPath(const std::string& path)
{
	std::lock_guard lock(state().mutex);
	state().startupPath = path;
}

std::string StartupPath()
{
	std::lock_guard lock(state().mutex);
	return state().startupPath;
}

void SetHostDirectory(int kind, const std::string& path)
{
	std::lock_guard lock(state().mutex);
	state().directories[kind] = path;
}

namespace
{

std::string HostDirectory(int kind)
{
	std::lock_guard lock(state().mutex);
	const auto found = state().directories.find(kind);
	return found != state().directories.end() ? found->second : std::string();
}

} // namespace

void ScriptFileSelections(std::vector<std::string> paths)
{
	std::lock_guard lock(state().mutex);
	// Replaces any answers still queued rather than appending to them.
	state().selections.assign(paths.begin(), paths.end());
}

int DropFileSelections()
{
	std::lock_guard lock(state().mutex);
	// Answers how many scripted answers were never used before discarding them.
	const int left = static_cast<int>(state().selections.size());
	state().selections.clear();
	return left;
}

std::vector<FileSelection> FileSelections()
{
	std::lock_guard lock(state().mutex);
	return state().selected;
}

std::vector<std::string> CreatedDirectories()
{
	std::lock_guard lock(state().mutex);
	return state().created;
}

void Reset()
{
	std::lock_guard lock(state().mutex);
	// The startup path goes back to the program's directory, not to an empty string.
	state().startupPath = ProgramDirectory();
	state().directories.clear();
	state().selections.clear();
	state().selected.clear();
	state().created.clear();
}

} // namespace files

namespace
{

// ---- file names ----

FilenameObject*& SlotOf(Filename* value)
{
	// A Filename value's storage is a single FilenameObject pointer, which these overloads read or
	// rebind.
	return *reinterpret_cast<FilenameObject**>(value);
}

FilenameObject* const& SlotOf(const Filename* value)
{
	return *reinterpret_cast<FilenameObject* const*>(value);
}

std::string PathOfValue(const Filename* value)
{
	return PathOf(SlotOf(value));
}

void ReleaseFilenameObject(FilenameObject* object)
{
	// The object is destroyed and its block freed only when DropReference answers true. Otherwise
	// it stays for its other holders.
	if (object != nullptr && DropReference(object))
	{
		object->~FilenameObject();
		memory::Release(object);
	}
}

// Writes a path into a value: in place when the value's object is its own, else into a fresh object.
void SetPath(Filename* value, const std::string& path)
{
	FilenameObject*& slot = SlotOf(value);
	if (slot != nullptr && IsWritableInPlace(slot))
	{
		slot->path = path;
		return;
	}
	FilenameObject* fresh = MakeFilenameObject(path);
	// If allocation fails, the value keeps its old object and path.
	if (fresh == nullptr)
		return;
	ReleaseFilenameObject(slot);
	slot = fresh;
}

// Writes text into a String the plug-in holds: a new host string replaces the one it had.
void SetText(String* result, const std::string& text)
{
	StringObject*& slot = *reinterpret_cast<StringObject**>(result);
	StringObject* fresh = MakeString(text);
	// For non-empty text, a failed allocation leaves the old string in place. Empty text is
	// accepted even with a null string, which leaves the slot null.
	if (fresh == nullptr && !text.empty())
		return;
	if (slot != nullptr)
		ReleaseString(slot);
	slot = fresh;
}

std::string TextOfValue(const String* text)
{
	return text != nullptr ? TextOf(*reinterpret_cast<StringObject* const*>(text)) : std::string();
}

std::string DirectoryOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	// Examples: "/a/b" gives "/a", "/a" gives "/", and "a" gives "".
	return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string LastComponentOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	// Example: "/a/b.txt" gives "b.txt". A path without a slash is its own last component.
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the last component's suffixes start: its first dot (every suffix) or its last (the suffix); a leading dot
// names a hidden file rather than a suffix. npos for none.
size_t SuffixStart(const std::string& path, bool first)
{
	const size_t start = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
	// The search for the first dot starts one past the component's start, so a leading dot is
	// never found. The last dot is searched over the whole path, and a hit at or before the start
	// is rejected.
	const size_t dot = first ? path.find('.', start + 1) : path.find_last_of('.');
	// Examples: "a.tar.gz" gives 1 for first and 5 for last. "dir/.profile" gives npos. In
	// "x.d/file" the only dot is in the directory, so it also gives npos.
	return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

std::string SuffixOf(const std::string& path)
{
	const size_t dot = SuffixStart(path, false);
	// Example: "a.tar.gz" gives "gz". A path with no suffix gives "".
	return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string WithoutSuffix(const std::string& path, bool every)
{
	const size_t dot = SuffixStart(path, every);
	// Example: "a.tar.gz" gives "a" when every suffix is removed, and "a.tar" when only the last
	// one is.
	return dot == std::string::npos ? path : path.substr(0, dot);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
			   // Characters pass through unsigned char so that bytes above 127 are valid arguments
			   // to std::tolower.
			   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
		   });
}

std::string Joined(const std::string& first, const std::string& second)
{
	if (first.empty())
		return second;
	if (second.empty())
		return first;
	const std::string head = first.back() == '/' ? first.substr(0, first.size() - 1) : first;
	// Only one slash is dropped on each side. Example: "a/" and "/b" give "a/b".
	const std::string tail = second.front() == '/' ? second.substr(1) : second;
	return head + "/" + tail;
}

Bool FilenameFileSelect(Filename* self, Int32 type, Int32 flags, const String* title, const String*)
{
	// The answer starts empty, so with nothing scripted the selection counts as cancelled.
	files::FileSelection selection{type, flags, TextOfValue(title), std::string()};
	{
		std::lock_guard lock(files::state().mutex);
		if (!files::state().selections.empty())
		{
			selection.answer = files::state().selections.front();
			files::state().selections.pop_front();
		}
		// The request is logged whether or not an answer was queued.
		files::state().selected.push_back(selection);
	}
	// Set after the lock is released. An empty answer clears the value's path.
	SetPath(self, selection.answer);
	return !selection.answer.empty();
}

Bool FilenameIsPopulated(const Filename* self)
{
	return !PathOfValue(self).empty();
}

String* FilenameGetString(String* result, const Filename* self)
{
	SetText(result, PathOfValue(self));
	return result;
}

void FilenameSetString(Filename* self, const String* path)
{
	SetPath(self, TextOfValue(path));
}

Filename* FilenameGetDirectory(Filename* result, const Filename* self)
{
	SetPath(result, DirectoryOf(PathOfValue(self)));
	return result;
}

Filename* FilenameGetFile(Filename* result, const Filename* self)
{
	SetPath(result, LastComponentOf(PathOfValue(self)));
	return result;
}

void FilenameSetSuffix(Filename* self, const String* suffix)
{
	const std::string text = TextOfValue(suffix);
	const std::string stem = WithoutSuffix(PathOfValue(self), false);
	// Only the last suffix is replaced. Examples: "a.tar.gz" with "zip" gives "a.tar.zip", and an
	// empty suffix gives "a.tar".
	SetPath(self, text.empty() ? stem : stem + "." + text);
}

// Suffixes compare without regard to case, as on the host's file systems.
Bool FilenameCheckSuffix(const Filename* self, const String* suffix)
{
	// Compares only the last suffix. Example: "a.TXT" matches "txt", and a path with no suffix
	// matches an empty suffix.
	return EqualIgnoringCase(SuffixOf(PathOfValue(self)), TextOfValue(suffix));
}

Bool FilenameIsEqual(const Filename* self, const Filename* other)
{
	// The paths are compared byte for byte. Paths that differ only in spelling, such as a trailing
	// slash, are unequal.
	return PathOfValue(self) == PathOfValue(other);
}

void FilenameAppend(Filename* self, const Filename* other)
{
	SetPath(self, Joined(PathOfValue(self), PathOfValue(other)));
}

void FilenameConstruct(Filename* value)
{
	// If allocation fails the slot is null, which every reader treats as an empty path.
	SlotOf(value) = MakeFilenameObject(std::string());
}

// The value's own reference is dropped by the plug-in right after this call; the host lets go of the text when that
// reference is the last one, so the block can be released as it is.
void FilenameDestruct(Filename* value)
{
	FilenameObject* object = SlotOf(value);
	// Only the path's heap storage is given up here, by swapping it with an empty string. This
	// call neither destroys nor releases the object.
	if (object != nullptr && ReadCounter(object) < LAST_REFERENCE_LIMIT)
		std::string().swap(object->path);
}

// In the bridge-only generations a file name is the host's value alone: no plug-in code holds a reference of its own
// to drop afterwards, so destroying the value lets go of its object.
void ClassicFilenameDestruct(Filename* value)
{
	FilenameObject*& slot = SlotOf(value);
	ReleaseFilenameObject(slot);
	// Nulled so a later read of the value sees an empty path instead of the released object.
	slot = nullptr;
}

void FilenameCopyTo(const Filename* source, Filename* destination)
{
	// A value copied onto itself is left untouched.
	if (source == destination)
		return;
	SetPath(destination, PathOfValue(source));
}

void FilenameSetCString(Filename* self, const Char* path)
{
	SetPath(self, path != nullptr ? std::string(path) : std::string());
}

void FilenameClearSuffixComplete(Filename* self)
{
	SetPath(self, WithoutSuffix(PathOfValue(self), true));
}

String* FilenameGetSuffix(String* result, const Filename* self)
{
	SetText(result, SuffixOf(PathOfValue(self)));
	return result;
}

// ---- byte-stream files ----

constexpr Int32 ERROR_NONE = 0;
constexpr Int32 ERROR_OPEN = -1;
constexpr Int32 ERROR_CLOSE = -2;
constexpr Int32 ERROR_READ = -3;
constexpr Int32 ERROR_WRITE = -4;
constexpr Int32 ERROR_INVALID = -6;
// Values are big-endian under this order. Any other order value writes them little-endian.
constexpr Int32 ORDER_MOTOROLA = 1;

// A host file: a C stream, what it was opened for, the byte order of its values and its error. An error stays until
// the file is opened again: every transfer after it fails.
struct HostFile
{
	std::FILE* stream = nullptr;
	bool readable = false;
	bool writable = false;
	Int32 order = ORDER_MOTOROLA;
	// Sticky: transfers check it first and fail while it is set.
	Int32 error = ERROR_NONE;
};

HostFile* HostFileOf(BaseFile* file)
{
	return reinterpret_cast<HostFile*>(file);
}

bool CloseStream(HostFile* file)
{
	// A file with no stream counts as closed.
	if (file->stream == nullptr)
		return true;
	const bool closed = std::fclose(file->stream) == 0;
	file->stream = nullptr;
	// The flags are cleared even when fclose fails, since the stream cannot be used again either
	// way.
	file->readable = file->writable = false;
	return closed;
}

BaseFile* FileAlloc()
{
	const SourceLocation location{"stand-in file", 0, nullptr};
	void* block = memory::Allocate(sizeof(HostFile), false, &location);
	if (block == nullptr)
		return nullptr;
	// A new file has no stream, big-endian order and no error.
	return reinterpret_cast<BaseFile*>(new (block) HostFile);
}

void FileFree(BaseFile* file)
{
	if (file == nullptr)
		return;
	// The close result is ignored here, because the HostFile is going away regardless.
	CloseStream(HostFileOf(file));
	HostFileOf(file)->~HostFile();
	memory::Release(file);
}

Bool FileOpen(BaseFile* handle, const Filename* name, Int32 mode, Int32, Int32 order)
{
	HostFile* file = HostFileOf(handle);
	// Any earlier stream is closed first, even if the mode below turns out invalid.
	CloseStream(file);
	const std::string path = PathOfValue(name);
	const char* how = nullptr;
	switch (mode)
	{
		case 0: // APPEND
			how = "ab";
			break;
		case 1: // READ
		case 4: // READ_NOCACHE
		case 5: // SHAREDREAD
			how = "rb";
			break;
		case 2: // WRITE
		case 6: // SHAREDWRITE
			how = "wb";
			break;
		case 3: // READWRITE
			// Opens an existing file for update, keeping its contents. Otherwise it creates the
			// file, since "r+b" fails on a missing path.
			how = std::filesystem::exists(path) ? "r+b" : "w+b";
			break;
		default:
			file->error = ERROR_INVALID;
			return false;
	}
	// An empty path is refused without calling fopen.
	file->stream = path.empty() ? nullptr : std::fopen(path.c_str(), how);
	if (file->stream == nullptr)
	{
		file->error = ERROR_OPEN;
		return false;
	}
	const bool update = std::strchr(how, '+') != nullptr;
	// "ab" and "wb" are write-only, "rb" is read-only, and both "+" modes allow reading and
	// writing.
	file->readable = how[0] == 'r' || update;
	file->writable = how[0] != 'r' || update;
	file->order = order;
	// A successful open clears any sticky error left from before.
	file->error = ERROR_NONE;
	return true;
}

Bool FileClose(BaseFile* handle)
{
	HostFile* file = HostFileOf(handle);
	if (!CloseStream(file))
	{
		// Closing a file that was never opened succeeds. A failed close sets a new error but
		// leaves an earlier one's cause unrecorded.
		file->error = ERROR_CLOSE;
		return false;
	}
	return true;
}

// Answers the bytes read, also for a short read, which is an error of the file unless the caller only tries.
Int FileReadBytes(BaseFile* handle, void* data, Int length, Bool justTry)
{
	HostFile* file = HostFileOf(handle);
	if (file->error != ERROR_NONE)
		return 0;
	if (file->stream == nullptr || !file->readable || length < 0)
	{
		file->error = ERROR_READ;
		return 0;
	}
	const Int read = static_cast<Int>(std::fread(data, 1, static_cast<size_t>(length), file->stream));
	// Example: asking for 8 bytes with 5 left answers 5. It sets ERROR_READ unless justTry was
	// given.
	if (read < length && !justTry)
		file->error = ERROR_READ;
	return read;
}

Bool FileWriteBytes(BaseFile* handle, const void* data, Int length)
{
	HostFile* file = HostFileOf(handle);
	if (file->error != ERROR_NONE)
		return false;
	if (file->stream == nullptr || !file->writable || length < 0
		|| std::fwrite(data, 1, static_cast<size_t>(length), file->stream) != static_cast<size_t>(length))
	{
		file->error = ERROR_WRITE;
		return false;
	}
	return true;
}

Int64 FileGetPosition(BaseFile* handle)
{
	HostFile* file = HostFileOf(handle);
	return file->stream != nullptr ? static_cast<Int64>(std::ftell(file->stream)) : -1;
}

Int64 FileGetLength(BaseFile* handle)
{
	HostFile* file = HostFileOf(handle);
	// Flushed first so that bytes still buffered by a writer count towards the length.
	if (file->stream == nullptr || std::fflush(file->stream) != 0)
		return -1;
	const long position = std::ftell(file->stream);
	if (position < 0 || std::fseek(file->stream, 0, SEEK_END) != 0)
		return -1;
	const long length = std::ftell(file->stream);
	// The reading position is restored, so asking the length does not move the file.
	std::fseek(file->stream, position, SEEK_SET);
	return length;
}

Int32 FileGetError(BaseFile* handle)
{
	return HostFileOf(handle)->error;
}

void FileSetError(BaseFile* handle, Int32 error)
{
	// Setting ERROR_NONE lets transfers resume after an error without reopening the file.
	HostFileOf(handle)->error = error;
}

// A value in the file's byte order.
template <typename T>
void ToFileOrder(const HostFile* file, unsigned char (&bytes)[sizeof(T)])
{
	const bool bigEndian = file->order == ORDER_MOTOROLA;
	// Bytes are reversed only when the file's order differs from the machine's. Example: Int32
	// 0x01020304 on a little-endian machine, Motorola order, is written as 01 02 03 04. One-byte
	// values are unaffected.
	if (bigEndian != (std::endian::native == std::endian::big))
		std::reverse(std::begin(bytes), std::end(bytes));
}

template <typename T>
Bool WriteValue(BaseFile* handle, T value)
{
	unsigned char bytes[sizeof(T)];
	std::memcpy(bytes, &value, sizeof(T));
	ToFileOrder<T>(HostFileOf(handle), bytes);
	return FileWriteBytes(handle, bytes, sizeof(T));
}

template <typename T>
Bool ReadValue(BaseFile* handle, T* value)
{
	unsigned char bytes[sizeof(T)];
	// A short read fails, leaves *value untouched and sets the file's read error.
	if (FileReadBytes(handle, bytes, sizeof(T), false) != static_cast<Int>(sizeof(T)))
		return false;
	ToFileOrder<T>(HostFileOf(handle), bytes);
	std::memcpy(value, bytes, sizeof(T));
	return true;
}

// ---- directory browsing ----

struct HostBrowse
{
	// Bare entry names, not joined with the directory, sorted.
	std::vector<std::string> names;
	// Index of the name the next GetNext answers.
	size_t next = 0;
	// Empty before the first GetNext and after the last one.
	std::string current;
};

HostBrowse* BrowseOf(BrowseFiles* browse)
{
	return reinterpret_cast<HostBrowse*>(browse);
}

BrowseFiles* BrowseAlloc(Int, Int)
{
	const SourceLocation location{"stand-in directory browser", 0, nullptr};
	void* block = memory::Allocate(sizeof(HostBrowse), false, &location);
	if (block == nullptr)
		return nullptr;
	return reinterpret_cast<BrowseFiles*>(new (block) HostBrowse);
}

void BrowseFree(BrowseFiles* browse)
{
	if (browse == nullptr)
		return;
	BrowseOf(browse)->~HostBrowse();
	memory::Release(browse);
}

// The entries of the directory in the order of their names; an unreadable directory has none. The flags are not
// read.
void BrowseInit(BrowseFiles* handle, const Filename* directory, Int32)
{
	HostBrowse* browse = BrowseOf(handle);
	browse->names.clear();
	browse->next = 0;
	browse->current.clear();
	std::error_code error;
	// Iteration stops at the first error. The names gathered up to that point are kept and sorted.
	for (std::filesystem::directory_iterator it(PathOfValue(directory), error), end; !error && it != end;
		 it.increment(error))
		browse->names.push_back(it->path().filename().string());
	// Sorted by byte value, so uppercase names come before lowercase ones.
	std::sort(browse->names.begin(), browse->names.end());
}

Bool BrowseGetNext(BrowseFiles* handle)
{
	HostBrowse* browse = BrowseOf(handle);
	// Past the end, current is cleared, so GetFilename then answers an empty path.
	if (browse->next >= browse->names.size())
	{
		browse->current.clear();
		return false;
	}
	browse->current = browse->names[browse->next++];
	return true;
}

Filename* BrowseGetFilename(BrowseFiles* handle, Filename* result)
{
	// Only the entry's name is answered. The caller joins it with the directory if a full path is
	// needed.
	SetPath(result, BrowseOf(handle)->current);
	return result;
}

// ---- the file system ----

Bool FileExists(const Filename* name, Bool directory)
{
	std::error_code error;
	const std::filesystem::file_status status = std::filesystem::status(PathOfValue(name), error);
	if (error || !std::filesystem::exists(status))
		return false;
	// True only when the kind matches. A directory asked about with directory false answers false,
	// and so does a file asked about as a directory.
	return directory == std::filesystem::is_directory(status);
}

Bool MakeDirectory(const Filename* name)
{
	const std::string path = PathOfValue(name);
	std::error_code error;
	// Fails for an empty path, for an error, and for a directory that already exists, since
	// create_directory then answers false. Failures are not logged.
	if (path.empty() || !std::filesystem::create_directory(path, error) || error)
		return false;
	std::lock_guard lock(files::state().mutex);
	files::state().created.push_back(path);
	return true;
}

Filename* GetStartupPath(Filename* result)
{
	SetPath(result, files::StartupPath());
	return result;
}

Filename* GetPath(Filename* result, Int32 kind)
{
	// A kind never set with SetHostDirectory answers an empty path.
	SetPath(result, files::HostDirectory(kind));
	return result;
}

} // namespace

void RegisterFileEntries()
{
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, FileSelect, FilenameFileSelect);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, IsPopulated, FilenameIsPopulated);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, GetString, FilenameGetString);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, SetString, FilenameSetString);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, GetDirectory, FilenameGetDirectory);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, GetFile, FilenameGetFile);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, SetSuffix, FilenameSetSuffix);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, CheckSuffix, FilenameCheckSuffix);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, IsEqual, FilenameIsEqual);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, Append, FilenameAppend);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, Construct, FilenameConstruct);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, Destruct, FilenameDestruct);
	// Bridge-only generations get their own Destruct, which releases the object itself rather than
	// only its text.
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(FilenameFunctions, Destruct, ClassicFilenameDestruct);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, CopyTo, FilenameCopyTo);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, SetCString, FilenameSetCString);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, ClearSuffixComplete, FilenameClearSuffixComplete);
	STANDIN_IMPLEMENT_ENTRY(FilenameFunctions, GetSuffix, FilenameGetSuffix);

	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, Alloc, FileAlloc);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, Free, FileFree);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, Open, FileOpen);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, Close, FileClose);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadBytes, FileReadBytes);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteBytes, FileWriteBytes);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, GetPosition, FileGetPosition);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, GetLength, FileGetLength);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, GetError, FileGetError);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, SetError, FileSetError);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteChar, WriteValue<Char>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteUChar, WriteValue<UChar>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteInt16, WriteValue<Int16>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteUInt16, WriteValue<UInt16>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteInt32, WriteValue<Int32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteUInt32, WriteValue<UInt32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteFloat32, WriteValue<Float32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteFloat64, WriteValue<Float64>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteInt64, WriteValue<Int64>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, WriteUInt64, WriteValue<UInt64>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadChar, ReadValue<Char>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadUChar, ReadValue<UChar>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadInt16, ReadValue<Int16>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadUInt16, ReadValue<UInt16>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadInt32, ReadValue<Int32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadUInt32, ReadValue<UInt32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadFloat32, ReadValue<Float32>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadFloat64, ReadValue<Float64>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadInt64, ReadValue<Int64>);
	STANDIN_IMPLEMENT_ENTRY(BaseFileFunctions, ReadUInt64, ReadValue<UInt64>);

	STANDIN_IMPLEMENT_ENTRY(BrowseFilesFunctions, Alloc, BrowseAlloc);
	STANDIN_IMPLEMENT_ENTRY(BrowseFilesFunctions, Free, BrowseFree);
	STANDIN_IMPLEMENT_ENTRY(BrowseFilesFunctions, Init, BrowseInit);
	STANDIN_IMPLEMENT_ENTRY(BrowseFilesFunctions, GetNext, BrowseGetNext);
	STANDIN_IMPLEMENT_ENTRY(BrowseFilesFunctions, GetFilename, BrowseGetFilename);

	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, FileExists, FileExists);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, MakeDirectory, MakeDirectory);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetStartupPath, GetStartupPath);
	STANDIN_IMPLEMENT_ENTRY(GeneralFunctions, GetPath, GetPath);
}

FilenameObject* MakeFilenameObject(const std::string& path)
{
	SourceLocation location{"stand-in file name", 0, nullptr};
	void* block = memory::Allocate(sizeof(FilenameObject), false, &location);
	if (block == nullptr)
		return nullptr;
	// The block's counter starts at REFERENCE_UNIT before the FilenameObject is built in it. If
	// allocation fails, the answer is null.
	SetCounter(block, REFERENCE_UNIT);
	return new (block) FilenameObject{path};
}

std::string PathOf(const FilenameObject* filename)
{
	// A null object reads as an empty path, matching PathOfValue.
	return filename != nullptr ? filename->path : std::string();
}

void FreeFilenameObject(FilenameObject* object)
{
	// Drops one reference. The object is freed only if that was its last reference.
	ReleaseFilenameObject(object);
}

} // namespace standin

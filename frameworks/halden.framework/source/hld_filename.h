// File names: one pointer to a host-made object with a counter word in front. Copies go through the host.
#pragma once

#include "hldos.h"

struct FilenameObject;

enum FILESELECTTYPE : ostrid::Int32
{
	FILESELECTTYPE_ANYTHING = 0,
	FILESELECTTYPE_IMAGES = 1,
	FILESELECTTYPE_SCENES = 2,
	FILESELECTTYPE_PLASTER = 4,
};

enum FILESELECT : ostrid::Int32
{
	FILESELECT_LOAD = 0,
	FILESELECT_SAVE = 1,
	FILESELECT_DIRECTORY = 2,
};

class Filename
{
public:
	// Asks for the sharing constructor.
	enum class SHARE
	{
		OBJECT,
	};

	Filename();
	explicit Filename(const ostrid::Char* path);
	explicit Filename(const ostrid::String& path);
	Filename(const Filename& source);
	// Holds the source's host object (one more reference) instead of a copy of it.
	Filename(const Filename& source, SHARE);
	~Filename();
	Filename& operator=(const Filename& source);

	// True when the path is not empty.
	ostrid::Bool IsPopulated() const;
	ostrid::String GetString() const;
	void SetString(const ostrid::String& path);
	// The path without its last component.
	Filename GetDirectory() const;
	// The last component.
	Filename GetFile() const;
	ostrid::String GetFileString() const;
	ostrid::String GetSuffix() const;
	void SetSuffix(const ostrid::String& suffix);
	// Removes every suffix, not only the last.
	void ClearSuffixComplete();
	// The host's comparison of the suffix with the given one.
	ostrid::Bool CheckSuffix(const ostrid::String& suffix) const;
	void CopyTo(Filename* destination) const;
	// Appends the other as path components.
	Filename& operator+=(const Filename& other);
	ostrid::Bool operator==(const Filename& other) const;
	ostrid::Bool operator!=(const Filename& other) const;
	// Asks the user for a path; the value holds the choice, empty when none was made.
	ostrid::Bool FileSelect(FILESELECTTYPE type, FILESELECT flags, const ostrid::String& title,
							const ostrid::String& forceSuffix = ostrid::String());

	explicit operator ostrid::String() const { return GetString(); }

	const FilenameObject* Object() const { return _object; }

private:
	FilenameObject* _object = nullptr;
};
static_assert(sizeof(Filename) == sizeof(void*));

// A new path; both operands stay as they are.
Filename operator+(const Filename& first, const Filename& second);

namespace hld::FilenameFunctions
{
// Entry 24 with 0 as its third value.
inline Int Entry24WithZero(Filename* filename, Int first, Int second)
{
	return Entry24(filename, first, second, Int{0});
}
} // namespace hld::FilenameFunctions

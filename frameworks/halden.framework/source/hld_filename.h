// File names: one pointer to a host-made object with a counter word in front. Copies go through the host.
#pragma once

#include "hldos.h"

struct FilenameObject;

class Filename
{
public:
	Filename();
	Filename(const Filename& source);
	~Filename();
	Filename& operator=(const Filename& source);

	// The path without its last component.
	Filename GetDirectory() const;

	const FilenameObject* Object() const { return _object; }

private:
	FilenameObject* _object = nullptr;
};
static_assert(sizeof(Filename) == sizeof(void*));

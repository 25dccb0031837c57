// Directory iteration: a host iterator reached by pointer, allocated and freed by the plug-in.
#pragma once

#include "hldos.h"

class Filename;

class BrowseFiles
{
public:
	BrowseFiles() = delete;
	~BrowseFiles() = delete;

	static BrowseFiles* Alloc();
	// Frees the iterator and clears the pointer; nothing for null.
	static void Free(BrowseFiles*& browse);

	// Starts over in the directory; the flags are the host's.
	void Init(const Filename& directory, ostrid::Int32 flags);
	// Moves to the next entry (the first one after Init); false when there is none.
	ostrid::Bool GetNext();
	// The current entry's name.
	Filename GetFilename();
};

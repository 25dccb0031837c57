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

// The second host class of the browsing table, reached by pointer; no code of the system uses it.
class BrowseFilesSecond
{
public:
	BrowseFilesSecond() = delete;
	~BrowseFilesSecond() = delete;

	static BrowseFilesSecond* Alloc() { return hld::BrowseFilesFunctions::AllocSecond(); }
	// Frees the object and clears the pointer; nothing for null.
	static void Free(BrowseFilesSecond*& object);

	ostrid::Int Query13() { return hld::BrowseFilesFunctions::Entry13(this); }
	ostrid::Int Query14() { return hld::BrowseFilesFunctions::Entry14(this); }
	// Fill the caller's result object and answer it.
	void* Fill15(void* result);
	void* Fill16(void* result, ostrid::Int value);
};

// How a write reaches a path without replacing what it must not.
//
// A missing name or a regular file is written whole to a temporary beside it (same folder, mkstemp name) and renamed
// over it only when everything was written, so a failure leaves what was there; the file keeps its mode, and a new
// one gets what any new file gets (0666 less the umask). A character device or a FIFO is written in place, since
// renaming over it would turn the node into a plain file: it is opened without blocking, so a FIFO that no one reads
// is refused at once instead of hanging. Anything else (a directory, a block device, a socket) is refused with what
// it is. Links are followed: the link stays and what it names is written.
//
// Plain POSIX and nothing of the host, so that any program can link it.
#pragma once

#include <string>

namespace standin::replacefiles
{

// What a file of this mode (a stat's st_mode) is, for a message: "a directory", "a FIFO", "a character device"...
const char* KindOf(unsigned mode);

// What a write to a path goes to.
enum class Way
{
	Replace, // a missing name or a regular file: a temporary, renamed over it
	InPlace, // a character device or a FIFO
	Refuse,  // anything else
};

struct Target
{
	Way way = Way::Refuse;
	std::string path;   // the name written: links followed
	unsigned mode = 0;  // Replace: the permission bits the written file gets
	std::string reason; // Refuse and InPlace: what it is, e.g. "it is a directory"
	bool fifo = false;
};

// Looks at what `path` names (without opening it) and decides. A new file gets `newMode` less the umask.
Target Examine(const std::string& path, unsigned newMode = 0666);

// A write under way. The caller writes to `descriptor` and closes it, then calls Finish (or Discard).
struct Output
{
	int descriptor = -1;
	std::string target;    // the name written: links followed
	std::string temporary; // empty when written in place
};

// Opens what a write to `path` goes to. `inPlace` false refuses a character device and a FIFO too, for a writer whose
// file is a store to be read back. False, with the reason in `error` ("it is a directory", "it is a FIFO that no one
// reads", a system error's text), when it is refused or cannot be opened; nothing is left behind then.
bool Begin(const std::string& path, bool inPlace, Output* output, std::string* error, unsigned newMode = 0666);

// After the descriptor was closed with everything written: renames the temporary over the target (nothing for a
// write in place). 0, or the errno of a rename that failed (the temporary is removed then).
int Finish(Output* output);

// Removes the temporary, if any and not yet put in place; the target keeps what it had.
void Discard(Output* output);

} // namespace standin::replacefiles

// The host's file system and the two directories a plug-in asks for: the host's start-up directory and its own.
#pragma once

#include "hldos.h"

class Filename;

// True when a file exists at the path, or with isDirectory a directory.
ostrid::Bool GeFileExists(const Filename& name, ostrid::Bool isDirectory = false);
// True when the directory was created.
ostrid::Bool GeCreateDirectory(const Filename& name);
// Creates the missing ancestors from the outermost one inwards, then the directory; an existing directory counts as
// success, a path without a parent as failure.
ostrid::Bool GeCreateDirectoryRecursive(const Filename& name);

Filename GeGetStartupPath();
// The directory of the plug-in library as the host passed its path; empty before that.
Filename GeGetPluginPath();
// A directory of the host chosen by the kind; the kinds are the host's.
Filename GeGetPath(ostrid::Int32 kind);
Filename GeGetPath8();

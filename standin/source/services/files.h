// The host's files: file names, byte-stream files, directory browsing and the file-system entries of the general
// table, all on the real file system with POSIX paths.
#pragma once

#include <string>
#include <vector>

namespace standin::files
{

// The directory GeGetStartupPath answers; by default the directory of the running program.
void SetStartupPath(const std::string& path);
std::string StartupPath();

// The directory the path query answers for a kind; a kind without one answers an empty file name, as every kind does
// by default.
void SetHostDirectory(int kind, const std::string& path);

// The user's answers to the next file selections, in order; an empty path is a cancelled selection, and so is a
// selection without an answer left.
void ScriptFileSelections(std::vector<std::string> paths);

struct FileSelection
{
	int type = 0;
	int flags = 0;
	std::string title;
	std::string answer;
};
// The scripted answers no selection has taken yet; they are forgotten.
int DropFileSelections();
// The selections asked for so far.
std::vector<FileSelection> FileSelections();

// The directories the host created, in order.
std::vector<std::string> CreatedDirectories();

// Forgets the scripted answers, both logs and the directories of the kinds, and restores the start-up path.
void Reset();

} // namespace standin::files

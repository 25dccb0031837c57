// What an output's path can name, made in a test's own directory, for tables of outputs against target kinds. Every
// node is the test's own: a FIFO made with mkfifo, a character device made with mknod as /dev/null's twin (only
// where the test runs as root; elsewhere that row is skipped). Nothing is ever written to a system device.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace standin::testing
{

enum class TargetKind
{
	Missing,
	Regular,
	LinkToRegular,
	FifoWithoutReader,
	FifoWithReader,
	CharacterDevice,
	Directory,
	LinkToFifo,
};

inline constexpr TargetKind ALL_TARGET_KINDS[] = {
	TargetKind::Missing,		   TargetKind::Regular,			TargetKind::LinkToRegular, TargetKind::FifoWithoutReader,
	TargetKind::FifoWithReader, TargetKind::CharacterDevice, TargetKind::Directory,	   TargetKind::LinkToFifo,
};

inline const char* NameOf(TargetKind kind)
{
	switch (kind)
	{
		case TargetKind::Missing:
			return "missing";
		case TargetKind::Regular:
			return "regular";
		case TargetKind::LinkToRegular:
			return "link to regular";
		case TargetKind::FifoWithoutReader:
			return "FIFO with no reader";
		case TargetKind::FifoWithReader:
			return "FIFO with a reader";
		case TargetKind::CharacterDevice:
			return "character device";
		case TargetKind::Directory:
			return "directory";
		case TargetKind::LinkToFifo:
			return "link to FIFO";
	}
	return "?";
}

// How a test's listing and its failures show the kind.
inline void PrintTo(TargetKind kind, std::ostream* out)
{
	*out << NameOf(kind);
}

// The kind as a test name: its name in words, the first letter of each word capitalised, spaces left out.
inline std::string TestNameOf(TargetKind kind)
{
	std::string name;
	bool start = true;
	for (const char* c = NameOf(kind); *c != 0; ++c)
	{
		if (*c == ' ')
			start = true;
		else
		{
			name += start && *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
			start = false;
		}
	}
	return name;
}

// One target of a kind at `directory`/`name`. A regular file (and the one a link names) holds `old`; a FIFO with a
// reader has its read end open here, without blocking, so that small writes wait in the pipe for Drain.
class OutputTarget
{
public:
	OutputTarget(TargetKind kind, const std::filesystem::path& directory, const std::string& name,
				 const std::string& old)
		: kind(kind), path(directory / name), node(path)
	{
		namespace fs = std::filesystem;
		const bool link = kind == TargetKind::LinkToRegular || kind == TargetKind::LinkToFifo;
		if (link)
		{
			node = directory / (name + ".named");
			fs::create_symlink(node.filename(), path);
		}
		switch (kind)
		{
			case TargetKind::Missing:
				break;
			case TargetKind::Regular:
			case TargetKind::LinkToRegular:
				std::ofstream(node, std::ios::binary) << old;
				break;
			case TargetKind::FifoWithoutReader:
			case TargetKind::FifoWithReader:
			case TargetKind::LinkToFifo:
				if (mkfifo(node.c_str(), 0600) != 0)
					skip = std::string("mkfifo: ") + std::strerror(errno);
				else if (kind == TargetKind::FifoWithReader)
					_reader = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
				break;
			case TargetKind::CharacterDevice:
				if (geteuid() != 0)
					skip = "making a device node needs root";
				else if (mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
					skip = std::string("mknod: ") + std::strerror(errno);
				break;
			case TargetKind::Directory:
				fs::create_directory(node);
				break;
		}
	}
	~OutputTarget()
	{
		if (_reader >= 0)
			close(_reader);
	}
	OutputTarget(const OutputTarget&) = delete;
	OutputTarget& operator=(const OutputTarget&) = delete;

	// Whether the kind writes into a node in place: a character device or a FIFO someone reads.
	bool WrittenInPlace() const
	{
		return kind == TargetKind::CharacterDevice || kind == TargetKind::FifoWithReader;
	}
	// Whether a whole file is renamed over the name: a missing name, a regular file or a link to one.
	bool Replaced() const
	{
		return kind == TargetKind::Missing || kind == TargetKind::Regular || kind == TargetKind::LinkToRegular;
	}

	// The file type of what the node is now (S_IFREG, S_IFIFO, ...), 0 when there is nothing.
	unsigned NodeType() const { return TypeAt(node, false); }
	// The file type of the name itself, a link not followed.
	unsigned PathType() const { return TypeAt(path, true); }
	// The type the node was made as.
	unsigned MadeType() const
	{
		switch (kind)
		{
			case TargetKind::Missing:
				return 0;
			case TargetKind::Regular:
			case TargetKind::LinkToRegular:
				return S_IFREG;
			case TargetKind::CharacterDevice:
				return S_IFCHR;
			case TargetKind::Directory:
				return S_IFDIR;
			default:
				return S_IFIFO;
		}
	}

	// What has reached the reader of a FIFO so far.
	std::string Drain()
	{
		std::string bytes;
		char buffer[4096];
		ssize_t got = 0;
		while (_reader >= 0 && (got = read(_reader, buffer, sizeof(buffer))) > 0)
			bytes.append(buffer, static_cast<size_t>(got));
		return bytes;
	}

	static std::string Read(const std::filesystem::path& path)
	{
		std::ostringstream text;
		text << std::ifstream(path, std::ios::binary).rdbuf();
		return text.str();
	}

	TargetKind kind;
	std::filesystem::path path; // what the output is given
	std::filesystem::path node; // what it names at last
	std::string skip;			// why the kind cannot be made here; empty when it was

private:
	static unsigned TypeAt(const std::filesystem::path& at, bool link)
	{
		struct stat status = {};
		if ((link ? lstat(at.c_str(), &status) : stat(at.c_str(), &status)) != 0)
			return 0;
		return status.st_mode & S_IFMT;
	}

	int _reader = -1;
};

} // namespace standin::testing

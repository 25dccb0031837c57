/*
 * Sends a write to a path by one of three ways. Examine stats the resolved name and chooses. Begin
 * then opens either the device or FIFO itself, or a fresh temporary beside the target carrying the
 * mode to give it. The caller writes and closes, then Finish renames the temporary over the
 * target, or Discard unlinks it.
 */
#include "replacefiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::replacefiles
{

const char* KindOf(unsigned mode)
{
	if (S_ISDIR(mode))
		return "a directory";
	if (S_ISBLK(mode))
		return "a block device";
	if (S_ISSOCK(mode))
		return "a socket";
	if (S_ISCHR(mode))
		return "a character device";
	if (S_ISFIFO(mode))
		return "a FIFO";
	if (S_ISLNK(mode))
		return "a link";
	return "not a plain file";
}

namespace
{

unsigned NewFileMode(unsigned mode)
{
	// The umask can only be read by setting it, so it is set to 0 and put back; 0666 under a umask
	// of 022 gives 0644.
	const mode_t mask = umask(0);
	umask(mask);
	return mode & ~mask;
}

bool Refused(const std::string& reason, std::string* error)
{
	*error = reason;
	return false;
}

} // namespace

Target Examine(const std::string& path, unsigned newMode)
{
	Target target;
	std::error_code ignored;
	const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
	// weakly_canonical returns an empty path on error, and then the path is kept as given.
	target.path = resolved.empty() ? path : resolved.string();
	struct stat status = {};
	if (stat(target.path.c_str(), &status) != 0)
	{
		if (errno == ENOENT)
		{
			target.way = Way::Replace;
			target.mode = NewFileMode(newMode);
		}
		else
			target.reason = std::strerror(errno);
		return target;
	}
	if (S_ISREG(status.st_mode))
	{
		target.way = Way::Replace;
		// 07777 keeps the set-id and sticky bits along with the permission bits.
		target.mode = status.st_mode & 07777;
		return target;
	}
	target.reason = std::string("it is ") + KindOf(status.st_mode);
	if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))
		target.way = Way::InPlace;
	target.fifo = S_ISFIFO(status.st_mode);
	return target;
}

bool Begin(const std::string& path, bool inPlace, Output* output, std::string* error, unsigned newMode)
{
	*output = {};
	const Target target = Examine(path, newMode);
	if (target.way == Way::Refuse || (target.way == Way::InPlace && !inPlace))
		return Refused(target.reason, error);
	if (target.way == Way::InPlace)
	{
		// O_NONBLOCK makes opening a FIFO with no reader fail with ENXIO instead of waiting.
		const int descriptor = open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (descriptor < 0)
			return Refused(errno == ENXIO && target.fifo ? target.reason + " that no one reads" : std::strerror(errno),
						   error);
		struct stat status = {};
		// The name may have changed since the stat, so the opened node is checked again before
		// blocking is turned back on for the writes.
		const bool same = fstat(descriptor, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode));
		const int flags = fcntl(descriptor, F_GETFL);
		if (!same || flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
		{
			const int reason = errno;
			close(descriptor);
			return Refused(same ? std::strerror(reason) : "it changed while it was opened", error);
		}
		output->descriptor = descriptor;
		output->target = target.path;
		return true;
	}
	// A temporary in the same folder keeps the rename within one file system; mkostemp replaces
	// the six Xs.
	std::string temporary = target.path + ".XXXXXX";
	const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
	if (descriptor < 0)
		return Refused(std::strerror(errno), error);
	// mkstemp keeps the file to its owner.
	if (fchmod(descriptor, target.mode) != 0)
	{
		const int reason = errno;
		close(descriptor);
		unlink(temporary.c_str());
		return Refused(std::strerror(reason), error);
	}
	output->descriptor = descriptor;
	output->target = target.path;
	output->temporary = std::move(temporary);
	return true;
}

int Finish(Output* output)
{
	if (output->temporary.empty())
		return 0;
	if (std::rename(output->temporary.c_str(), output->target.c_str()) != 0)
	{
		const int error = errno;
		Discard(output);
		return error;
	}
	// Cleared so that a later Discard unlinks nothing.
	output->temporary.clear();
	return 0;
}

void Discard(Output* output)
{
	if (!output->temporary.empty())
		unlink(output->temporary.c_str());
	output->temporary.clear();
}

} // namespace standin::replacefiles

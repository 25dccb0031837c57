/*
 * Reads files whole, refusing any that is missing, is not a regular file or is larger than a
 * caller's limit, with an error text naming the path and the reason. Open does those checks and
 * hands back a descriptor and size, ReadAt fills a buffer from an offset, and ReadWhole joins the
 * two and closes the descriptor itself.
 */
#include "readfiles.h"

#include "replacefiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace standin::readfiles
{

// 1536 bytes gives 1.5 KB (1536 / 1024 = 1.5, so 15 tenths); exactly 1048576 gives 1 MB, since the
// loop divides again once the value reaches 1024. Sizes beyond TB stay in TB.
std::string SizeText(std::int64_t bytes)
{
	static const char* const units[] = {"KB", "MB", "GB", "TB"};
	if (bytes < 1024)
		return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
	double value = static_cast<double>(bytes) / 1024;
	size_t unit = 0;
	while (value >= 1024 && unit + 1 < std::size(units))
	{
		value /= 1024;
		++unit;
	}
	// Rounded down, so that a size just over a limit never reads as the limit itself.
	const long long tenths = static_cast<long long>(value * 10);
	char text[64];
	if (tenths % 10 == 0)
		std::snprintf(text, sizeof(text), "%lld %s", tenths / 10, units[unit]);
	else
		std::snprintf(text, sizeof(text), "%lld.%lld %s", tenths / 10, tenths % 10, units[unit]);
	return text;
}

int Open(const std::string& path, const Limit& limit, std::int64_t* size, std::string* error, bool* missing)
{
	if (missing != nullptr)
		*missing = false;
	// O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused by its kind.
	const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
	// missing tells the caller that the path or one of its directories does not exist, as against
	// any other failure.
	if (descriptor < 0)
	{
		if (missing != nullptr)
			*missing = errno == ENOENT || errno == ENOTDIR;
		*error = "cannot read " + path + ": " + std::strerror(errno);
		return -1;
	}
	struct stat status{};
	std::string reason;
	if (::fstat(descriptor, &status) != 0)
		reason = std::strerror(errno);
	else if (!S_ISREG(status.st_mode))
		reason = std::string("it is ") + replacefiles::KindOf(status.st_mode) + ", not a regular file";
	else if (status.st_size > limit.bytes)
	{
		// A size just over the limit reads as the limit; then the bytes say it.
		std::string sizeText = SizeText(status.st_size);
		// With a 1 MB limit, 1048577 bytes also reads 1 MB (its tenths round down to 10), so the
		// text gives 1048577 bytes instead.
		if (sizeText == SizeText(limit.bytes))
			sizeText = std::to_string(status.st_size) + " bytes";
		reason = "it is " + sizeText + ", more than the " + SizeText(limit.bytes) + " " + limit.what + " may be";
	}
	else
	{
		// Non-blocking mode was needed only so a FIFO could be opened and refused; a regular file
		// is read with it cleared.
		const int flags = ::fcntl(descriptor, F_GETFL);
		if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1)
			reason = std::strerror(errno);
	}
	if (!reason.empty())
	{
		::close(descriptor);
		*error = "cannot read " + path + ": " + reason;
		return -1;
	}
	*size = status.st_size;
	// On success the caller owns the descriptor and must close it.
	return descriptor;
}

bool ReadAt(int descriptor, std::int64_t offset, void* into, std::int64_t length)
{
	auto* bytes = static_cast<char*>(into);
	std::int64_t done = 0;
	while (done < length)
	{
		// pread leaves the descriptor's position alone; an interrupt is retried, while a zero
		// return (the file ended early) or any other error fails the read.
		const ssize_t got = ::pread(descriptor, bytes + done, static_cast<size_t>(length - done), offset + done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return false;
		done += got;
	}
	return true;
}

bool ReadWhole(const std::string& path, const Limit& limit, std::string* bytes, std::string* error, bool* missing)
{
	std::int64_t size = 0;
	const int descriptor = Open(path, limit, &size, error, missing);
	if (descriptor < 0)
		return false;
	// The size is the one fstat gave at open: a file that shrank since fails the read, and one
	// that grew is read only up to that size.
	bytes->resize(static_cast<size_t>(size));
	const bool read = ReadAt(descriptor, 0, bytes->data(), size);
	::close(descriptor);
	if (!read)
	{
		bytes->clear();
		*error = "cannot read " + path + ": it ended before its " + std::to_string(size) + " bytes or a read failed";
	}
	return read;
}

} // namespace standin::readfiles

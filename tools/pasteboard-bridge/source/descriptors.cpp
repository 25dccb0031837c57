/*
 * Loops read and write until they are done, retrying each call that a signal interrupts.
 */
#include "descriptors.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace pasteboard_bridge
{

int WriteAll(int fd, std::string_view bytes)
{
	while (!bytes.empty())
	{
		const ssize_t written = write(fd, bytes.data(), bytes.size());
		if (written >= 0)
		{
			bytes.remove_prefix(static_cast<size_t>(written));
			continue;
		}
		if (errno == EINTR)
			continue;
		if (errno != EAGAIN && errno != EWOULDBLOCK)
			return errno;
		// A full non-blocking descriptor is waited on with no timeout; a poll that is cut short
		// just retries the write.
		pollfd ready = {fd, POLLOUT, 0};
		if (poll(&ready, 1, -1) < 0 && errno != EINTR)
			return errno;
	}
	return 0;
}

int ReadAll(int fd, std::string& text, size_t limit)
{
	char buffer[65536];
	const size_t start = text.size();
	for (;;)
	{
		const ssize_t got = read(fd, buffer, sizeof buffer);
		// Checked before appending: with limit 10 and 8 bytes already read, a 3-byte read returns
		// EFBIG and text keeps its 8 bytes.
		if (got > 0 && text.size() - start + static_cast<size_t>(got) > limit)
			return EFBIG;
		if (got > 0)
			text.append(buffer, static_cast<size_t>(got));
		else if (got == 0)
			return 0;
		else if (errno != EINTR)
			return errno;
	}
}

} // namespace pasteboard_bridge

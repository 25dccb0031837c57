// Whole reads and writes on file descriptors.
#pragma once

#include <string>
#include <string_view>

namespace pasteboard_bridge
{

// Writes every byte, going on after partial writes and interruptions and waiting while a non-blocking descriptor is
// full. Returns 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes);

// Appends everything up to the end of the file to text, at most `limit` bytes. Returns 0, EFBIG when there is more,
// or the errno of the read that failed.
int ReadAll(int fd, std::string& text, size_t limit);

} // namespace pasteboard_bridge

#pragma once

#include <string_view>

namespace pasteboard_bridge
{

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut
// short. U+0000 is a character like any other.
bool IsUtf8(std::string_view bytes);

} // namespace pasteboard_bridge

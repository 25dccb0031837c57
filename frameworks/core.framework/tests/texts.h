// The text a framework string or an inline character buffer holds, for comparing with what a test expects.
#pragma once

#include "ostrid/collections.h"
#include "ostrid/string.h"

#include "hoststrings.h"

#include <string>

namespace texts
{

inline std::string Text(const ostrid::String& string)
{
	return standin::TextOf(string.Object());
}

inline std::string Text(const ostrid::CString& string)
{
	return standin::TextOf(string.Object());
}

inline std::string Text(const ostrid::InlineBufferArray& array)
{
	return std::string(array.GetFirst(), static_cast<size_t>(array.GetCount()));
}

} // namespace texts

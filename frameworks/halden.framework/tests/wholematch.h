// Whether a text matches a pattern as a whole, the pattern a POSIX extended regular expression. (The standard
// library's regular expressions add seconds to the compilation of every test source that uses them.)
#pragma once

#include <regex.h>

#include <string>

inline bool MatchesWholly(const std::string& text, const std::string& pattern)
{
	regex_t compiled;
	if (regcomp(&compiled, ("^(" + pattern + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0)
		return false;
	const bool matched = regexec(&compiled, text.c_str(), 0, nullptr, 0) == 0;
	regfree(&compiled);
	return matched;
}

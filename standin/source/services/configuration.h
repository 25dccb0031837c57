// The host's configuration registry: every entry a library hands over, kept per library in the order received. The
// host takes the values of bool, int and float entries as the library set them (their defaults) and puts each
// string and option entry's default text into its variable; it may later write any variable through its target.
#pragma once

#include "ostrid/configuration.h"

#include <string>
#include <vector>

namespace standin::configuration
{

struct Entry
{
	std::string library; // the file of the library that handed it over
	ostrid::ConfigInit record{};
	std::string name;
	std::string help;
	std::string defaultText; // the variable's value when handed over; a string entry's default text
};

// The entries of the library that holds `address` (any address inside it, such as its g_ostrid), in order.
std::vector<Entry> EntriesOf(const void* address);
const char* KindName(ostrid::Int32 kind);

// The host writes a value into the variable of a library's entry; false when the library has no entry of that name
// and kind.
bool SetBool(const void* library, const std::string& name, bool value);
bool SetInt(const void* library, const std::string& name, ostrid::Int value);
bool SetFloat(const void* library, const std::string& name, ostrid::Float64 value);
bool SetString(const void* library, const std::string& name, const std::string& value);

// Forgets what a library handed over (when the host releases its binding).
void ForgetLibrary(const void* address);

} // namespace standin::configuration

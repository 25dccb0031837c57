// An optional log of each call between the host and a plug-in, on standard error.
#pragma once

#include <cstdarg>

namespace standin::trace
{

bool Enabled();
void Enable(bool on);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace standin::trace

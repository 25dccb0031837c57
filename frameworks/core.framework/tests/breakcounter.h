// A debug-break hook that counts the breaks it is given, for tests of what breaks and what does not. A test sets the
// count to 0 before what it counts.
#pragma once

namespace breakcounter
{

inline int g_breaks = 0;

inline void CountBreak()
{
	++g_breaks;
}

} // namespace breakcounter

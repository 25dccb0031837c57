// Where an allocation, an error or a console report comes from.
#pragma once

#include "apibase.h"

namespace ostrid
{

// Three words of constant data; the third is always null in the locations this system makes.
struct SourceLocation
{
	const Char* file;
	Int64 line;
	const Char* reserved;
};
static_assert(sizeof(SourceLocation) == 24);
static_assert(offsetof(SourceLocation, line) == 8);

#define OSTRID_HERE (::ostrid::SourceLocation{__FILE__, __LINE__, nullptr})

// Locations the host sees for framework-internal allocations and reports: fixed file texts and lines,
// so that they read the same whatever this source tree looks like.
#define OSTRID_FRAMEWORK_LOCATION(path, lineNumber) (::ostrid::SourceLocation{path, lineNumber, nullptr})

} // namespace ostrid

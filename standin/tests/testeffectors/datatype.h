// The custom data type of the test effectors, with its resource wrapper: a type whose defaults are recognisable in a
// container, so that a test sees the host reach the plug-in's class through the registered records.
#pragma once

#include "ostrid/apibase.h"

namespace testeffectors
{

inline constexpr ostrid::Int32 TEST_DATATYPE_ID = 1000210;
inline constexpr ostrid::Int32 TEST_RESOURCETYPE_ID = 1000211;

// The defaults the type writes: Float TEST_DEFAULT_ID is TEST_DEFAULT_VALUE; nothing else is set.
inline constexpr ostrid::Int32 TEST_DEFAULT_ID = 20;
inline constexpr ostrid::Float TEST_DEFAULT_VALUE = 0.25;

} // namespace testeffectors

// Registers the custom data type and then its resource type, which wraps the host's record of the first; false when
// the host refuses either.
ostrid::Bool RegisterTestDataTypes();

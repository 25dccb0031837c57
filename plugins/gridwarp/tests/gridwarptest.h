// The kinds of error the deformer's failures carry, by the names of their classes, and the kind of a failure.
#pragma once

#include "ostrid/result.h"

#include "values.h"

#include <string>

namespace gridwarptest
{

inline constexpr const char* ILLEGAL_ARGUMENT = "net.ostrid.interface.illegalargumenterror";
inline constexpr const char* UNEXPECTED = "net.ostrid.interface.unexpectederror";

inline std::string KindOf(ostrid::ErrorWord error)
{
	return standin::ErrorKindOf(static_cast<const ostrid::ObjectInstance*>(error));
}

inline std::string KindOf(const ostrid::Result<void>& result)
{
	return KindOf(result.error);
}

} // namespace gridwarptest

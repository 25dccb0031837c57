// The kinds of error the deformer's failures carry, by the names of their classes.
#pragma once

namespace gridwarptest
{

inline constexpr const char* ILLEGAL_ARGUMENT = "net.ostrid.interface.illegalargumenterror";
inline constexpr const char* UNEXPECTED = "net.ostrid.interface.unexpectederror";

} // namespace gridwarptest

// Host-side object kinds that cross the interface tables. The module holds them by pointer only; every one of them
// carries a counter word in front (see refcount.h).
#pragma once

#include "apibase.h"
#include "id.h"
#include "result.h"
#include "sourcelocation.h"

namespace ostrid
{

struct StringObject;     // a host string (Unicode text)
struct CStringObject;    // a host C string (8-bit text)
struct ClassObject;      // a host class
struct DataTypeObject;   // a host data type descriptor
struct ObjectInstance;   // an instance of a host class: its first word leads to the class's method table
struct JobObject;
struct ConfigInit;
struct StringTransformation; // a string encoding or decoding object

// Console report kinds and modifiers.
enum class OUTPUT : UInt32
{
	DIAGNOSTIC = 1,
	WARNING = 2,
	CRITICAL = 4,
	NOLINEBREAK = 0x20000000,
	HEADER = 0x40000000,
};

constexpr OUTPUT operator|(OUTPUT a, OUTPUT b)
{
	return static_cast<OUTPUT>(static_cast<UInt32>(a) | static_cast<UInt32>(b));
}
constexpr Bool operator&(OUTPUT a, OUTPUT b)
{
	return (static_cast<UInt32>(a) & static_cast<UInt32>(b)) != 0;
}

using DestructorCallback = void (*)(void* object);

} // namespace ostrid

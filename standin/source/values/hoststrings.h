// Host strings. A string object holds Unicode text (UTF-32), a C-string object 8-bit text; both carry a counter word
// in front and come from the host allocator, except the constants the host keeps for the life of the process
// (literals, the empty values, the line end), which are persistent. A null object reads as the empty value
// everywhere.
//
// C text crosses as strict UTF-8: bytes that are not UTF-8, and code points that UTF-8 cannot hold, are refused
// with the illegal-argument error.
#pragma once

#include "ostrid/interfaces.h"

#include <string>

namespace standin
{

// A new host string object with one reference; null when memory is short. Bytes that are not UTF-8 become U+FFFD.
ostrid::StringObject* MakeString(const std::string& utf8);
ostrid::StringObject* MakeStringFromUtf32(const std::u32string& text);
// The text of a host string as UTF-8 (code points UTF-8 cannot hold come out as U+FFFD), or as UTF-32.
std::string TextOf(const ostrid::StringObject* string);
std::u32string Utf32Of(const ostrid::StringObject* string);
// Drops one reference of a host string; the last one frees it.
void ReleaseString(const ostrid::StringObject* string);

ostrid::CStringObject* MakeCString(const std::string& text);

// The host's text of a number, for the string conversion and the classic String alike.
std::u32string FloatText(ostrid::Float64 value, ostrid::Int32 before, ostrid::Int32 after, ostrid::Bool exponent,
						 ostrid::UInt32 fill);
std::string TextOf(const ostrid::CStringObject* string);

// The host's UTF-8 decoding or encoding object for its declaration id, or null for another id. Both convert through
// their stream-conversion methods one character per unit, in blocks of 64 characters; the encoding makes one unit of
// each UTF-8 byte, the decoding reads such units.
const ostrid::ObjectInstance* StringTransformationOfDeclaration(const std::string& declarationId);

// A transformation object of the host's make, kept for the life of the process: it implements the object interface,
// the given decoding or encoding interface, and the stream conversion through the given methods.
struct TransformationMethods
{
	ostrid::hostif::virt::StreamConversion::GetSourceUnitSize_Caller::Function unitSize;
	ostrid::hostif::virt::StreamConversion::GetBlockSize_Caller::Function blockSize;
	ostrid::hostif::virt::StreamConversion::Convert_Caller::Function convert;
};
const ostrid::ObjectInstance* MakeTransformation(const char* interfaceId, const TransformationMethods& methods);

} // namespace standin

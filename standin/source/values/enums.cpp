// The host's enum describer: the text of a value of an enumeration a library describes.
#include "dispatch.h"
#include "hosterrors.h"
#include "hoststrings.h"
#include "ostrid/enums.h"

#include <cstdio>
#include <string>

namespace standin
{

using namespace ostrid;

namespace
{

std::string Hexadecimal(UInt64 value)
{
	char text[24];
	std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
	return text;
}

// The first enumerator of exactly this value; for flags the enumerators whose bits it holds, joined with "|", and
// any bits no enumerator names in hexadecimal; otherwise the number.
std::string TextOf(Int64 value, const EnumDescription* description)
{
	if (description == nullptr || description->enumerators == nullptr || description->count < 0)
		return std::to_string(value);
	for (Int i = 0; i < description->count; ++i)
		if (description->enumerators[i].value == value && description->enumerators[i].name != nullptr)
			return description->enumerators[i].name;
	if (!description->flags || value == 0)
		return std::to_string(value);
	UInt64 left = static_cast<UInt64>(value);
	std::string text;
	for (Int i = 0; i < description->count && left != 0; ++i)
	{
		const UInt64 bits = static_cast<UInt64>(description->enumerators[i].value);
		if (bits == 0 || (left & bits) != bits || description->enumerators[i].name == nullptr)
			continue;
		text += (text.empty() ? "" : "|") + std::string(description->enumerators[i].name);
		left &= ~bits;
	}
	if (left != 0)
		text += (text.empty() ? "" : "|") + Hexadecimal(left);
	return text;
}

void PrivateEnumToString(Result<StringObject*>* out, Int64 value, const void* describer)
{
	*out = {};
	out->value = MakeString(TextOf(value, static_cast<const EnumDescription*>(describer)));
	if (out->value == nullptr)
		out->error = HostOutOfMemoryError();
}

} // namespace

void RegisterEnumMethods()
{
	STANDIN_IMPLEMENT(String, PrivateEnumToString, PrivateEnumToString);
}

} // namespace standin

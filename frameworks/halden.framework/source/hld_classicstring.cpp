/*
 * Each member forwards to the host's classic String entries; every constructor has the host
 * construct the object before setting or copying text into it.
 */
#include "hld_classicstring.h"

#include "hld_string.h"
#include "hldos_generations.h"

namespace ostrid
{

namespace
{
namespace host = ::hld::HLD_BRIDGE_ONLY_API(HLD_API_VERSION)::StringFunctions;
}

String::String()
{
	host::Construct(this);
}

String::String(const Char* text)
{
	host::Construct(this);
	host::SetCString(this, text, STRINGENCODING_UTF8);
}

String::String(const String& other)
{
	host::Construct(this);
	host::CopyTo(&other, this);
}

String& String::operator=(const String& other)
{
	// Self-assignment is skipped, so the host never copies a string onto itself.
	if (this != &other)
		host::CopyTo(&other, this);
	return *this;
}

String::~String()
{
	host::Destruct(this);
}

Int32 String::Compare(const String& other) const
{
	return host::Compare(this, &other);
}

Bool String::IsEmpty() const
{
	return host::GetCStringLength(this, STRINGENCODING_UTF8) == 0;
}

} // namespace ostrid

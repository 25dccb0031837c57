// The String of the bridge-only generations (14000 to 19000), which carry no core framework: one pointer to a host
// string object, made, copied, set from C text and destroyed through the host's classic String entries. ostrid/string.h
// gives it to these builds under the framework String's name, so that bridge and plug-in code write String in every
// generation.
#pragma once

#include "hld_generations.h"
#include "ostrid/apibase.h"

static_assert(hld::generations::THIS_GENERATION.runtime == hld::generations::Runtime::BRIDGE_ONLY,
			  "the classic String belongs to the bridge-only builds");

namespace ostrid
{

class String
{
public:
	String();
	// The text is UTF-8.
	explicit String(const Char* text);
	String(const String& other);
	String& operator=(const String& other);
	~String();

	// Spelled as the framework String's, so that code naming a fixed text builds in every generation.
	template <Int N>
	static String Literal(const Char (&text)[N])
	{
		return String(text);
	}

	// The host's comparison: 0 when equal, below 0 when this sorts first.
	Int32 Compare(const String& other) const;
	// True for the empty text.
	Bool IsEmpty() const;

private:
	void* _object = nullptr; // the host's; written by its Construct
};
static_assert(sizeof(String) == sizeof(void*));

} // namespace ostrid

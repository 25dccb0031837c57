// The classic String functions of HLDOS over the host's string objects. A String is one slot holding a counted
// object or null; a change puts a fresh object into the slot and drops the slot's reference to the old one, so
// that other holders of the old object keep their text. Positions and counts are in characters.
#include "hld_string.h"
#include "hoststrings.h"
#include "tables.h"

#include <algorithm>

namespace standin
{

using namespace ostrid;

namespace
{

// The host's empty String, whose address stands in entry 0 of the table.
StringObject* const g_emptyString = nullptr;

StringObject* const& SlotOf(const String* text)
{
	return *reinterpret_cast<StringObject* const*>(text);
}

void Replace(String* text, const std::u32string& characters)
{
	StringObject*& slot = *reinterpret_cast<StringObject**>(text);
	StringObject* fresh = nullptr;
	if (!characters.empty())
	{
		fresh = MakeStringFromUtf32(characters);
		if (fresh == nullptr)
			return;
	}
	if (slot != nullptr)
		ReleaseString(slot);
	slot = fresh;
}

// The classic String's own life: construction leaves the slot empty (the empty text), destruction drops its object.
void Construct(String* text)
{
	*reinterpret_cast<StringObject**>(text) = nullptr;
}

void Destruct(String* text)
{
	StringObject*& slot = *reinterpret_cast<StringObject**>(text);
	if (slot != nullptr)
		ReleaseString(slot);
	slot = nullptr;
}

void CopyTo(const String* source, String* destination)
{
	Replace(destination, Utf32Of(SlotOf(source)));
}

// 7-bit text takes a byte above 127 as '?'; 8-bit text is ISO 8859-1.
void SetCString(String* text, const Char* bytes, Int32 encoding)
{
	std::u32string characters;
	if (bytes != nullptr && encoding == STRINGENCODING_UTF8)
	{
		StringObject* decoded = MakeString(bytes);
		if (decoded == nullptr)
			return;
		characters = Utf32Of(decoded);
		ReleaseString(decoded);
	}
	else if (bytes != nullptr)
		for (const Char* c = bytes; *c != 0; ++c)
		{
			const auto byte = static_cast<unsigned char>(*c);
			characters += encoding == STRINGENCODING_7BIT && byte > 0x7f ? U'?' : static_cast<char32_t>(byte);
		}
	Replace(text, characters);
}

Bool FindFirst(const String* text, const String* search, Int32* position, Int32 start)
{
	const std::u32string characters = Utf32Of(SlotOf(text));
	const size_t from = static_cast<size_t>(std::max(start, 0));
	const size_t found = from <= characters.size() ? characters.find(Utf32Of(SlotOf(search)), from)
												   : std::u32string::npos;
	if (found == std::u32string::npos)
	{
		*position = -1;
		return false;
	}
	*position = static_cast<Int32>(found);
	return true;
}

void Delete(String* text, Int32 position, Int32 count)
{
	std::u32string characters = Utf32Of(SlotOf(text));
	if (position < 0 || count <= 0 || static_cast<size_t>(position) >= characters.size())
		return;
	characters.erase(static_cast<size_t>(position), static_cast<size_t>(count));
	Replace(text, characters);
}

void Insert(String* text, Int32 position, const String* inserted)
{
	std::u32string characters = Utf32Of(SlotOf(text));
	const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), characters.size());
	characters.insert(at, Utf32Of(SlotOf(inserted)));
	Replace(text, characters);
}

std::string Encode(const String* text, Int32 encoding)
{
	if (encoding == STRINGENCODING_UTF8)
		return TextOf(SlotOf(text));
	const char32_t limit = encoding == STRINGENCODING_8BIT ? 0xff : 0x7f;
	std::string bytes;
	for (char32_t c : Utf32Of(SlotOf(text)))
		bytes += c <= limit ? static_cast<char>(c) : '?';
	return bytes;
}

Int32 GetCStringLength(const String* text, Int32 encoding)
{
	return static_cast<Int32>(Encode(text, encoding).size());
}

// Writes what fits before a terminating zero.
void GetCString(const String* text, Char* buffer, Int32 size, Int32 encoding)
{
	if (buffer == nullptr || size <= 0)
		return;
	const std::string bytes = Encode(text, encoding);
	const size_t count = std::min(bytes.size(), static_cast<size_t>(size - 1));
	std::copy_n(bytes.data(), count, buffer);
	buffer[count] = 0;
}

// By code point.
Int32 Compare(const String* first, const String* second)
{
	const int order = Utf32Of(SlotOf(first)).compare(Utf32Of(SlotOf(second)));
	return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The host's text of a number, into the caller's constructed String.
void FloatToString(String* text, Float64 value, Int32 before, Int32 after, Bool exponent, UInt32 fill)
{
	Replace(text, FloatText(value, before, after, exponent, fill));
}

} // namespace

void RegisterClassicStringEntries()
{
	detail::SetEntry("StringFunctions", hld::StringFunctions::ENTRY_EmptyString,
					 const_cast<StringObject**>(&g_emptyString));
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, FindFirst, FindFirst);
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, Delete, Delete);
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, Insert, Insert);
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, GetCStringLength, GetCStringLength);
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, GetCString, GetCString);
	STANDIN_IMPLEMENT_ENTRY(StringFunctions, Compare, Compare);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(StringFunctions, Construct, Construct);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(StringFunctions, Destruct, Destruct);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(StringFunctions, CopyTo, CopyTo);
	STANDIN_IMPLEMENT_CLASSIC_ENTRY(StringFunctions, SetCString, SetCString);
	STANDIN_IMPLEMENT_GENERATION_ENTRY(17000, StringFunctions, FloatToString, FloatToString);
}

} // namespace standin

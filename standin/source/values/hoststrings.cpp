#include "hoststrings.h"

#include "dispatch.h"
#include "hosterrors.h"
#include "memory.h"
#include "ostrid/arrayadapter.h"
#include "ostrid/refcount.h"
#include "ostrid/string.h"
#include "values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace standin
{

using namespace ostrid;

namespace
{

struct HostString
{
	std::u32string text;
};

struct HostCString
{
	std::string text;
};

// The host's own location for the objects it makes unasked (results of conversions and formatting).
const SourceLocation HOST_STRING_LOCATION{"stand-in string", 0, nullptr};
const SourceLocation HOST_BLOCK_LOCATION{"stand-in C-string block", 0, nullptr};

template <typename T>
T* NewCounted(const SourceLocation& location)
{
	void* block = memory::Allocate(static_cast<Int>(sizeof(T)), false, &location);
	if (block == nullptr)
		return nullptr;
	SetCounter(block, REFERENCE_UNIT);
	return new (block) T{};
}

template <typename T>
void DeleteCounted(const T* object)
{
	object->~T();
	memory::Release(const_cast<T*>(object));
}

// Kept for the life of the process, outside the tracked allocator: reachable from the caches that hand them out.
template <typename T>
T* NewPersistent()
{
	struct Block
	{
		UInt64 unused;
		UInt64 counter;
		T object;
	};
	static_assert(offsetof(Block, object) == 16);
	auto* block = new Block{};
	SetCounter(&block->object, PERSISTENT_COUNTER);
	return &block->object;
}

// ---- errors the host makes current ----

ErrorWord Refuse(const char* declarationId)
{
	ObjectInstance* error = MakeError(ErrorInterfaceOfDeclaration(declarationId));
	// The host keeps the thread's current error in its system interface; go through its own entry.
	const InterfaceImplementation& system = HostInterfaces().at(hostif::System::ID);
	auto setCurrent = reinterpret_cast<hostif::System::SetCurrentErrorOwned_Caller::Function>(
		system.functions.at(hostif::System::SLOT_SetCurrentErrorOwned));
	return setCurrent(&error);
}

ErrorWord IllegalArgument()
{
	return Refuse("net.ostrid.error.illegalargument");
}

ErrorWord NullTarget()
{
	return Refuse("net.ostrid.error.nullptr");
}

// ---- UTF-8 ----

bool IsCodePoint(char32_t c)
{
	return c < 0xd800 || (c > 0xdfff && c <= 0x10ffff);
}

// Strict: overlong forms, surrogates, values above U+10FFFF and cut sequences are refused; with replace they become
// U+FFFD instead.
bool DecodeUtf8(const char* text, size_t length, std::u32string& out, bool replace)
{
	out.clear();
	const auto* bytes = reinterpret_cast<const unsigned char*>(text);
	size_t i = 0;
	while (i < length)
	{
		const unsigned char lead = bytes[i];
		size_t extra;
		char32_t c;
		char32_t least;
		if (lead < 0x80)
		{
			out += lead;
			++i;
			continue;
		}
		if ((lead & 0xe0) == 0xc0)
		{
			extra = 1;
			c = lead & 0x1f;
			least = 0x80;
		}
		else if ((lead & 0xf0) == 0xe0)
		{
			extra = 2;
			c = lead & 0x0f;
			least = 0x800;
		}
		else if ((lead & 0xf8) == 0xf0)
		{
			extra = 3;
			c = lead & 0x07;
			least = 0x10000;
		}
		else
		{
			if (!replace)
				return false;
			out += U'\xfffd';
			++i;
			continue;
		}
		bool valid = i + extra < length;
		for (size_t k = 1; valid && k <= extra; ++k)
		{
			if ((bytes[i + k] & 0xc0) != 0x80)
				valid = false;
			else
				c = (c << 6) | (bytes[i + k] & 0x3f);
		}
		if (valid && (c < least || !IsCodePoint(c)))
			valid = false;
		if (!valid)
		{
			if (!replace)
				return false;
			out += U'\xfffd';
			++i;
			continue;
		}
		out += c;
		i += extra + 1;
	}
	return true;
}

bool EncodeUtf8(const std::u32string& text, std::string& out, bool replace)
{
	out.clear();
	for (char32_t c : text)
	{
		if (!IsCodePoint(c))
		{
			if (!replace)
				return false;
			c = U'\xfffd';
		}
		if (c < 0x80)
			out += static_cast<char>(c);
		else if (c < 0x800)
		{
			out += static_cast<char>(0xc0 | (c >> 6));
			out += static_cast<char>(0x80 | (c & 0x3f));
		}
		else if (c < 0x10000)
		{
			out += static_cast<char>(0xe0 | (c >> 12));
			out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
			out += static_cast<char>(0x80 | (c & 0x3f));
		}
		else
		{
			out += static_cast<char>(0xf0 | (c >> 18));
			out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
			out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
			out += static_cast<char>(0x80 | (c & 0x3f));
		}
	}
	return true;
}

size_t LengthOf(const Char* text, Int length)
{
	if (text == nullptr)
		return 0;
	return length < 0 ? std::strlen(text) : static_cast<size_t>(length);
}

// ---- framework arrays ----

// Appends elements to a framework array as a host does: through the adapter's entries, growing the array with its
// resize entry and writing from the first new element's address. An array of another element size is refused.
ErrorWord AppendToArray(ArrayAdapter* target, const void* elements, Int count, Int elementSize)
{
	if (target == nullptr)
		return NullTarget();
	ArrayBlock block;
	arrayentry::GetConstBlock::Call(target, &block);
	if (block.stride != elementSize)
		return IllegalArgument();
	if (count == 0)
		return nullptr;
	const Int before = arrayentry::GetCount::Call(target);
	if (!arrayentry::Resize::Call(target, before + count, COLLECTION_RESIZE_FLAGS::ON_GROW_UNINITIALIZED))
		return HostOutOfMemoryError();
	std::memcpy(arrayentry::GetElement::Call(target, before), elements, static_cast<size_t>(count * elementSize));
	return nullptr;
}

ErrorWord AppendUnits(ArrayAdapter* target, const std::vector<UInt32>& units)
{
	return AppendToArray(target, units.data(), static_cast<Int>(units.size()), sizeof(UInt32));
}

// ---- the transformation objects ----

// An object of no class that implements the object interface, one transformation interface and the
// stream-conversion methods, so that the framework's type tests on it answer as for any host object. Kept for the
// life of the process.
struct TransformationObject
{
	const UChar* table;
};

struct Transformation
{
	std::vector<UChar> table;
	TransformationObject* object;

	Transformation(const char* interfaceId, const TransformationMethods& methods)
		: table(Layout().size, 0), object(NewPersistent<TransformationObject>())
	{
		const VirtualLayout& layout = Layout();
		const UInt64 size = layout.size;
		std::memcpy(table.data() + 8, &size, sizeof(size));
		const char* conversionId = hostif::virt::StreamConversion::ID;
		for (const char* implemented : {"net.ostrid.interface.object", interfaceId, conversionId})
		{
			const UInt64 displacement = layout.DisplacementOf(implemented);
			if (displacement != UINT64_MAX)
				table[displacement] = 1;
		}
		using namespace hostif::virt;
		SetVirtualMethod(table.data(), conversionId, StreamConversion::SLOT_GetSourceUnitSize,
						 reinterpret_cast<void*>(methods.unitSize));
		SetVirtualMethod(table.data(), conversionId, StreamConversion::SLOT_GetBlockSize,
						 reinterpret_cast<void*>(methods.blockSize));
		SetVirtualMethod(table.data(), conversionId, StreamConversion::SLOT_Convert,
						 reinterpret_cast<void*>(methods.convert));
		object->table = table.data();
	}
};

// The host's own convert one character per unit and take the text in blocks of 64 characters.
constexpr Int UTF8_BLOCK = 64;

Int Utf8UnitSize(const void*)
{
	return 1;
}

Int Utf8BlockSize(const void*)
{
	return UTF8_BLOCK;
}

// Characters to UTF-8: each byte becomes one unit.
ErrorWord EncodeUnits(const void*, const UInt32* source, Int count, ArrayAdapter* destination, Bool end,
					  Int* consumed, Bool* complete)
{
	std::string bytes;
	if (count < 0 || !EncodeUtf8(std::u32string(source, source + count), bytes, false))
		return IllegalArgument();
	const std::vector<UInt32> units(reinterpret_cast<const unsigned char*>(bytes.data()),
									reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
	if (ErrorWord error = AppendUnits(destination, units))
		return error;
	*consumed = count;
	*complete = end;
	return nullptr;
}

// Where the last UTF-8 sequence of the bytes would run past their end, or the end when none does.
size_t EndOfWholeSequences(const std::string& bytes)
{
	const size_t count = bytes.size();
	for (size_t back = 1; back <= 4 && back <= count; ++back)
	{
		const auto lead = static_cast<unsigned char>(bytes[count - back]);
		if ((lead & 0xc0) == 0x80)
			continue;
		const size_t length = lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : 4;
		return length > back ? count - back : count;
	}
	return count;
}

// UTF-8 bytes, one per unit, to characters. Before the end of the input a sequence cut at the end of the units stays
// for the next call.
ErrorWord DecodeUnits(const void*, const UInt32* source, Int count, ArrayAdapter* destination, Bool end,
					  Int* consumed, Bool* complete)
{
	if (count < 0)
		return IllegalArgument();
	std::string bytes;
	for (Int k = 0; k < count; ++k)
	{
		if (source[k] > 0xff)
			return IllegalArgument();
		bytes += static_cast<char>(source[k]);
	}
	const size_t whole = end ? bytes.size() : EndOfWholeSequences(bytes);
	std::u32string text;
	if (!DecodeUtf8(bytes.data(), whole, text, false))
		return IllegalArgument();
	if (ErrorWord error = AppendUnits(destination, std::vector<UInt32>(text.begin(), text.end())))
		return error;
	*consumed = static_cast<Int>(whole);
	*complete = end;
	return nullptr;
}

const ObjectInstance* Utf8Decoding()
{
	static const ObjectInstance* decoding =
		MakeTransformation("net.ostrid.interface.stringdecoding", {&Utf8UnitSize, &Utf8BlockSize, &DecodeUnits});
	return decoding;
}

const ObjectInstance* Utf8Encoding()
{
	static const ObjectInstance* encoding =
		MakeTransformation("net.ostrid.interface.stringencoding", {&Utf8UnitSize, &Utf8BlockSize, &EncodeUnits});
	return encoding;
}

// Only UTF-8 is spoken; a null transformation means it as well.
bool IsUtf8Decoding(const StringTransformation* decoding)
{
	return decoding == nullptr || decoding == reinterpret_cast<const StringTransformation*>(Utf8Decoding());
}

bool IsUtf8Encoding(const StringTransformation* encoding)
{
	return encoding == nullptr || encoding == reinterpret_cast<const StringTransformation*>(Utf8Encoding());
}

// ---- constants ----

struct Constants
{
	std::mutex mutex;
	std::map<std::string, HostString*> strings;
	std::map<std::string, HostCString*> cstrings;
};

Constants& constants()
{
	static auto* c = new Constants;
	return *c;
}

// The cached constant of a UTF-8 text; null for text that is not UTF-8.
HostString* ConstantString(const std::string& utf8)
{
	Constants& c = constants();
	std::lock_guard lock(c.mutex);
	HostString*& slot = c.strings[utf8];
	if (slot == nullptr)
	{
		std::u32string decoded;
		if (!DecodeUtf8(utf8.data(), utf8.size(), decoded, false))
		{
			c.strings.erase(utf8);
			return nullptr;
		}
		slot = NewPersistent<HostString>();
		slot->text = std::move(decoded);
	}
	return slot;
}

HostCString* ConstantCString(const std::string& text)
{
	Constants& c = constants();
	std::lock_guard lock(c.mutex);
	HostCString*& slot = c.cstrings[text];
	if (slot == nullptr)
	{
		slot = NewPersistent<HostCString>();
		slot->text = text;
	}
	return slot;
}

// The host's empty values stand in for every null object.
const HostString& StringOf(const StringObject* string)
{
	static const HostString* empty = ConstantString(std::string());
	return string != nullptr ? *reinterpret_cast<const HostString*>(string) : *empty;
}

const HostCString& CStringOf(const CStringObject* string)
{
	static const HostCString* empty = ConstantCString(std::string());
	return string != nullptr ? *reinterpret_cast<const HostCString*>(string) : *empty;
}

HostString* Own(StringObject* string)
{
	return reinterpret_cast<HostString*>(string);
}

HostCString* Own(CStringObject* string)
{
	return reinterpret_cast<HostCString*>(string);
}

void ReleaseHostString(const StringObject* string)
{
	if (string != nullptr && DropReference(string))
		DeleteCounted(reinterpret_cast<const HostString*>(string));
}

// A new string object holding text, answered through a result.
void AnswerString(Result<StringObject*>* out, std::u32string text)
{
	HostString* string = NewCounted<HostString>(HOST_STRING_LOCATION);
	if (string == nullptr)
	{
		out->error = HostOutOfMemoryError();
		return;
	}
	string->text = std::move(text);
	out->value = reinterpret_cast<StringObject*>(string);
}

std::u32string Ascii(const std::string& text)
{
	return std::u32string(text.begin(), text.end());
}

// ---- format options ----

std::string OptionOf(const FormatStatement* formatStatement, const std::string& name)
{
	if (formatStatement == nullptr)
		return {};
	for (const auto& entry : formatStatement->options)
		if (TextOf(entry.GetKey().Object()) == name)
			return TextOf(entry.GetValue().Object());
	return {};
}

// Integer styles of the "int" option: "x" and "X" hexadecimal with "0x" and lower- or upper-case digits, the value
// taken as the two's complement of its width; anything else decimal.
enum class IntegerStyle
{
	DECIMAL,
	HEX_LOWER,
	HEX_UPPER,
};

IntegerStyle StyleOf(const FormatStatement* formatStatement)
{
	const std::string style = OptionOf(formatStatement, "int");
	if (style == "x")
		return IntegerStyle::HEX_LOWER;
	if (style == "X")
		return IntegerStyle::HEX_UPPER;
	return IntegerStyle::DECIMAL;
}

UInt64 WidthMask(Int32 width)
{
	return width >= 1 && width < 8 ? (UInt64(1) << (8 * width)) - 1 : ~UInt64(0);
}

std::string Hex(UInt64 value, bool upper)
{
	char text[24];
	std::snprintf(text, sizeof(text), upper ? "%llX" : "%llx", static_cast<unsigned long long>(value));
	return text;
}

// ---- the string interface ----

void StringFree(const StringObject* string)
{
	if (string != nullptr)
		DeleteCounted(reinterpret_cast<const HostString*>(string));
}

Int StringGetLength(const StringObject* string)
{
	return static_cast<Int>(StringOf(string).text.size());
}

ErrorWord StringAppend(StringObject* target, const StringObject* source)
{
	if (target == nullptr)
		return NullTarget();
	// The source may be the target itself.
	const std::u32string piece = StringOf(source).text;
	Own(target)->text += piece;
	return nullptr;
}

void StringAllocNew(Result<StringObject*>* out, const SourceLocation& location)
{
	*out = {};
	HostString* string = NewCounted<HostString>(location);
	if (string == nullptr)
	{
		out->error = HostOutOfMemoryError();
		return;
	}
	out->value = reinterpret_cast<StringObject*>(string);
}

void StringAllocCopy(Result<StringObject*>* out, const StringObject* source, const SourceLocation& location)
{
	StringAllocNew(out, location);
	if (out->value != nullptr)
		Own(out->value)->text = StringOf(source).text;
}

// Writes the text and its zero only when both fit; answers the length either way.
void StringGetCString(Result<Int>* out, const StringObject* string, Char* buffer, Int size,
					  const StringTransformation* encoding)
{
	*out = {};
	std::string encoded;
	if (!IsUtf8Encoding(encoding) || !EncodeUtf8(StringOf(string).text, encoded, false))
	{
		out->error = IllegalArgument();
		return;
	}
	out->value = static_cast<Int>(encoded.size());
	if (buffer != nullptr && size > out->value)
	{
		std::memcpy(buffer, encoded.data(), encoded.size());
		buffer[encoded.size()] = 0;
	}
}

ErrorWord StringGetCStringAppendArray(const StringObject* string, ArrayAdapter* target,
									  const StringTransformation* encoding)
{
	std::string encoded;
	if (!IsUtf8Encoding(encoding) || !EncodeUtf8(StringOf(string).text, encoded, false))
		return IllegalArgument();
	return AppendToArray(target, encoded.data(), static_cast<Int>(encoded.size()), 1);
}

ErrorWord StringGetUtf32(const StringObject* string, ArrayAdapter* target)
{
	const std::u32string& text = StringOf(string).text;
	return AppendToArray(target, text.data(), static_cast<Int>(text.size()), sizeof(char32_t));
}

// Only code points: surrogates and values beyond U+10FFFF are refused, as in C text.
ErrorWord StringSetUtf32(StringObject* target, const UInt32* characters, Int count)
{
	if (target == nullptr)
		return NullTarget();
	if (count < 0 || (characters == nullptr && count > 0))
		return IllegalArgument();
	std::u32string text(characters, characters + count);
	for (char32_t c : text)
		if (!IsCodePoint(c))
			return IllegalArgument();
	Own(target)->text = std::move(text);
	return nullptr;
}

ErrorWord StringSetCString(StringObject* target, const Char* text, Int length, const StringTransformation* decoding)
{
	if (target == nullptr)
		return NullTarget();
	std::u32string decoded;
	if (!IsUtf8Decoding(decoding) || (text == nullptr && length > 0) ||
		!DecodeUtf8(text, LengthOf(text, length), decoded, false))
		return IllegalArgument();
	Own(target)->text = std::move(decoded);
	return nullptr;
}

StringObject* StringGetAndCacheConstString(const Char* text, Int length, Int)
{
	if (text == nullptr && length > 0)
		return nullptr;
	return reinterpret_cast<StringObject*>(ConstantString(std::string(text != nullptr ? text : "", LengthOf(text, length))));
}

// ---- the C-string interface ----

void CStringFree(const CStringObject* string)
{
	if (string != nullptr)
		DeleteCounted(reinterpret_cast<const HostCString*>(string));
}

Int CStringGetLength(const CStringObject* string)
{
	return static_cast<Int>(CStringOf(string).text.size());
}

// Sizes the text to count zeros and hands out its storage for the caller to fill.
void CStringInit(Result<Char*>* out, CStringObject* target, Int count)
{
	*out = {};
	if (target == nullptr)
	{
		out->error = NullTarget();
		return;
	}
	if (count < 0)
	{
		out->error = IllegalArgument();
		return;
	}
	Own(target)->text.assign(static_cast<size_t>(count), 0);
	out->value = Own(target)->text.data();
}

void CStringAllocNew(Result<CStringObject*>* out, const SourceLocation& location)
{
	*out = {};
	HostCString* string = NewCounted<HostCString>(location);
	if (string == nullptr)
	{
		out->error = HostOutOfMemoryError();
		return;
	}
	out->value = reinterpret_cast<CStringObject*>(string);
}

void CStringAllocCopy(Result<CStringObject*>* out, const CStringObject* source, const SourceLocation& location)
{
	CStringAllocNew(out, location);
	if (out->value != nullptr)
		Own(out->value)->text = CStringOf(source).text;
}

// A block of the system allocator holding the characters and a zero; its counter word holds no reference.
void CStringGetCStringBlock(Result<Char*>* out, const CStringObject* string)
{
	*out = {};
	const std::string& text = CStringOf(string).text;
	auto* block = static_cast<Char*>(memory::Allocate(static_cast<Int>(text.size() + 1), false, &HOST_BLOCK_LOCATION));
	if (block == nullptr)
	{
		out->error = HostOutOfMemoryError();
		return;
	}
	std::memcpy(block, text.c_str(), text.size() + 1);
	out->value = block;
}

// The bytes decoded as UTF-8.
ErrorWord CStringGetUtf32(const CStringObject* string, ArrayAdapter* target)
{
	const std::string& bytes = CStringOf(string).text;
	std::u32string text;
	if (!DecodeUtf8(bytes.data(), bytes.size(), text, false))
		return IllegalArgument();
	return AppendToArray(target, text.data(), static_cast<Int>(text.size()), sizeof(char32_t));
}

ErrorWord CStringGetCStringAppendArray(const CStringObject* string, ArrayAdapter* target)
{
	const std::string& bytes = CStringOf(string).text;
	return AppendToArray(target, bytes.data(), static_cast<Int>(bytes.size()), 1);
}

ErrorWord CStringSetCString(CStringObject* target, const Char* text, Int length)
{
	if (target == nullptr)
		return NullTarget();
	if (text == nullptr && length > 0)
		return IllegalArgument();
	Own(target)->text.assign(text != nullptr ? text : "", LengthOf(text, length));
	return nullptr;
}

const Char* CStringGetInternalData(const CStringObject* string, Int* length)
{
	const std::string& text = CStringOf(string).text;
	if (length != nullptr)
		*length = static_cast<Int>(text.size());
	return text.c_str();
}

CStringObject* CStringGetAndCacheConstString(const Char* text, Int length)
{
	if (text == nullptr && length > 0)
		return nullptr;
	return reinterpret_cast<CStringObject*>(
		ConstantCString(std::string(text != nullptr ? text : "", LengthOf(text, length))));
}

// ---- the string-conversion interface ----

} // namespace

// Places before the point: at least `before`, as many as the whole part takes for -1; the places the whole part leaves
// are the fill, and so is the lone zero of a whole part of zero ahead of the point in the fixed form (0.25 is "0.250"
// filled with '0' and " .250" with a blank), so that the fill shows whatever `before` is. Digits after the point:
// exactly `after`, or for a negative value up to -after with trailing zeros dropped. With exponent, the scientific
// form with |after| digits.
std::u32string FloatText(Float64 value, Int32 before, Int32 after, Bool exponent, UInt32 fill)
{
	if (std::isnan(value))
		return U"nan";
	if (std::isinf(value))
		return value < 0 ? U"-inf" : U"inf";
	const int decimals = after < 0 ? -after : after;
	const char* format = exponent ? "%.*e" : "%.*f";
	const int size = std::snprintf(nullptr, 0, format, decimals, value);
	std::string text(static_cast<size_t>(size) + 1, 0);
	std::snprintf(text.data(), text.size(), format, decimals, value);
	text.resize(static_cast<size_t>(size));
	if (after < 0 && !exponent && text.find('.') != std::string::npos)
	{
		while (text.back() == '0')
			text.pop_back();
		if (text.back() == '.')
			text.pop_back();
	}
	if (text == "-0")
		text = "0";
	std::u32string result = Ascii(text);
	const size_t digitsFrom = result[0] == U'-' ? 1 : 0;
	size_t digits = 0;
	while (digitsFrom + digits < result.size() && result[digitsFrom + digits] >= U'0' &&
		   result[digitsFrom + digits] <= U'9')
		++digits;
	if (!exponent && digits == 1 && result[digitsFrom] == U'0' && digitsFrom + 1 < result.size()
		&& result[digitsFrom + 1] == U'.')
		result[digitsFrom] = static_cast<char32_t>(fill);
	if (before > 0 && digits < static_cast<size_t>(before))
		result.insert(digitsFrom, static_cast<size_t>(before) - digits, static_cast<char32_t>(fill));
	return result;
}

namespace
{


void FloatToString32(Result<StringObject*>* out, Float32 value, Int32 before, Int32 after, Bool exponent, UInt32 fill,
					 const FormatStatement*)
{
	*out = {};
	AnswerString(out, FloatText(value, before, after, exponent, fill));
}

void FloatToString64(Result<StringObject*>* out, Float64 value, Int32 before, Int32 after, Bool exponent, UInt32 fill,
					 const FormatStatement*)
{
	*out = {};
	AnswerString(out, FloatText(value, before, after, exponent, fill));
}

ErrorWord AppendInteger(StringObject* target, UInt64 bits, Bool isSigned, Int32 width,
						const FormatStatement* formatStatement)
{
	if (target == nullptr)
		return NullTarget();
	std::string text;
	switch (StyleOf(formatStatement))
	{
		case IntegerStyle::HEX_LOWER: text = "0x" + Hex(bits & WidthMask(width), false); break;
		case IntegerStyle::HEX_UPPER: text = "0x" + Hex(bits & WidthMask(width), true); break;
		case IntegerStyle::DECIMAL:
			text = isSigned ? std::to_string(static_cast<Int64>(bits)) : std::to_string(bits);
			break;
	}
	Own(target)->text += Ascii(text);
	return nullptr;
}

ErrorWord AppendInt(StringObject* target, Int64 value, Int32 width, const FormatStatement* formatStatement)
{
	return AppendInteger(target, static_cast<UInt64>(value), true, width, formatStatement);
}

ErrorWord AppendUInt(StringObject* target, UInt64 value, Int32 width, const FormatStatement* formatStatement)
{
	return AppendInteger(target, value, false, width, formatStatement);
}

// Lower-case digits without leading zeros, as method ids write their hashes.
void HexToString(Result<StringObject*>* out, UInt64 value)
{
	*out = {};
	AnswerString(out, Ascii(Hex(value, false)));
}

bool IsBlank(char32_t c)
{
	return c == U' ' || c == U'\t';
}

// The position to read from, past blanks; false for a position outside the text.
bool StartOfValue(const std::u32string& text, const Int* position, size_t& at)
{
	const Int start = position != nullptr ? *position : 0;
	if (start < 0 || static_cast<size_t>(start) > text.size())
		return false;
	at = static_cast<size_t>(start);
	while (at < text.size() && IsBlank(text[at]))
		++at;
	return true;
}

void SetFlag(Bool* flag, Bool value)
{
	if (flag != nullptr)
		*flag = value;
}

// A decimal or hexadecimal floating-point number, "inf" or "nan"; a value beyond the Float64 range is an error.
Float64 StringToFloat(const StringObject* string, Int* position, Bool* error)
{
	const std::u32string& text = StringOf(string).text;
	size_t at;
	if (!StartOfValue(text, position, at))
	{
		SetFlag(error, true);
		return 0;
	}
	std::string ascii;
	for (size_t k = at; k < text.size() && text[k] < 0x80; ++k)
		ascii += static_cast<char>(text[k]);
	char* end = nullptr;
	errno = 0;
	const Float64 value = std::strtod(ascii.c_str(), &end);
	if (end == ascii.c_str())
	{
		SetFlag(error, true);
		return 0;
	}
	if (position != nullptr)
		*position = static_cast<Int>(at + static_cast<size_t>(end - ascii.c_str()));
	SetFlag(error, errno == ERANGE && std::isinf(value));
	return value;
}

// A decimal integer with an optional sign, answered as its 64-bit pattern; the flag is set for no digits, a minus
// sign on an unsigned value, or a value beyond the 64-bit range (whose low 64 bits come back).
UInt64 ScanParameterBasic(const StringObject* string, Bool isSigned, Int* position, Bool* error)
{
	const std::u32string& text = StringOf(string).text;
	size_t at;
	if (!StartOfValue(text, position, at))
	{
		SetFlag(error, true);
		return 0;
	}
	bool negative = false;
	if (at < text.size() && (text[at] == U'-' || text[at] == U'+'))
		negative = text[at++] == U'-';
	const size_t digitsFrom = at;
	UInt64 magnitude = 0;
	bool overflow = false;
	for (; at < text.size() && text[at] >= U'0' && text[at] <= U'9'; ++at)
		overflow |= __builtin_mul_overflow(magnitude, 10, &magnitude) |
					__builtin_add_overflow(magnitude, static_cast<UInt64>(text[at] - U'0'), &magnitude);
	if (at == digitsFrom)
	{
		SetFlag(error, true);
		return 0;
	}
	if (position != nullptr)
		*position = static_cast<Int>(at);
	if (isSigned)
		overflow |= negative ? magnitude > (UInt64(1) << 63) : magnitude > (UInt64(1) << 63) - 1;
	else
		overflow |= negative && magnitude != 0;
	SetFlag(error, overflow);
	return negative ? UInt64(0) - magnitude : magnitude;
}

const StringObject* GetLineEnd()
{
	return reinterpret_cast<const StringObject*>(ConstantString("\n"));
}

const CStringObject* GetLineEndC()
{
	return reinterpret_cast<const CStringObject*>(ConstantCString("\n"));
}

// Each "@" takes the next argument's text from its formatter; an "@" beyond the arguments stays as it is. The first
// formatter that fails ends the formatting with its error.
void FormatXArgs(Result<StringObject*>* out, const StringObject* templateText, Int count,
				 const FormatArgument* arguments)
{
	*out = {};
	const std::u32string pattern = StringOf(templateText).text;
	std::u32string text;
	Int next = 0;
	for (char32_t c : pattern)
	{
		if (c != U'@' || next >= count)
		{
			text += c;
			continue;
		}
		const FormatArgument argument = arguments[next++];
		if (argument.formatter == nullptr)
		{
			out->error = NullTarget();
			return;
		}
		Result<StringObject*> piece;
		argument.formatter(&piece, argument.value, nullptr);
		if (piece.IsError())
		{
			ReleaseHostString(piece.value);
			out->error = piece.error;
			return;
		}
		text += StringOf(piece.value).text;
		ReleaseHostString(piece.value);
	}
	AnswerString(out, std::move(text));
}

// Walks the template over the text: "@" reads the next target with its scanner, any other character must stand in
// the text. Stops at the first mismatch or failed value and answers how many targets were read.
void ScanStringXArgs(Result<Int>* out, const StringObject* string, const StringObject* templateText, Int count,
					 const ScanArgument* arguments)
{
	*out = {};
	const std::u32string pattern = StringOf(templateText).text;
	const std::u32string& text = StringOf(string).text;
	Int position = 0;
	Int scanned = 0;
	for (char32_t c : pattern)
	{
		if (c == U'@' && scanned < count)
		{
			const ScanArgument& argument = arguments[scanned];
			Bool failed = false;
			if (argument.scanner == nullptr)
				break;
			argument.scanner(argument.target, string, &position, &failed);
			if (failed)
				break;
			++scanned;
			continue;
		}
		if (static_cast<size_t>(position) >= text.size() || text[static_cast<size_t>(position)] != c)
			break;
		++position;
	}
	out->value = scanned;
}

} // namespace

// ---- for the rest of the stand-in ----

StringObject* MakeString(const std::string& utf8)
{
	std::u32string text;
	DecodeUtf8(utf8.data(), utf8.size(), text, true);
	return MakeStringFromUtf32(text);
}

StringObject* MakeStringFromUtf32(const std::u32string& text)
{
	HostString* string = NewCounted<HostString>(HOST_STRING_LOCATION);
	if (string == nullptr)
		return nullptr;
	string->text = text;
	return reinterpret_cast<StringObject*>(string);
}

std::string TextOf(const StringObject* string)
{
	std::string text;
	EncodeUtf8(StringOf(string).text, text, true);
	return text;
}

std::u32string Utf32Of(const StringObject* string)
{
	return StringOf(string).text;
}

CStringObject* MakeCString(const std::string& text)
{
	HostCString* string = NewCounted<HostCString>(HOST_STRING_LOCATION);
	if (string == nullptr)
		return nullptr;
	string->text = text;
	return reinterpret_cast<CStringObject*>(string);
}

std::string TextOf(const CStringObject* string)
{
	return CStringOf(string).text;
}

const ObjectInstance* MakeTransformation(const char* interfaceId, const TransformationMethods& methods)
{
	static std::mutex mutex;
	static auto* made = new std::vector<const Transformation*>; // kept for the process, as the objects
	const auto* transformation = new Transformation(interfaceId, methods);
	std::lock_guard lock(mutex);
	made->push_back(transformation);
	return reinterpret_cast<const ObjectInstance*>(transformation->object);
}

const ObjectInstance* StringTransformationOfDeclaration(const std::string& declarationId)
{
	if (declarationId == hostif::decl::StringDecodingUtf8::ID)
		return Utf8Decoding();
	if (declarationId == hostif::decl::StringEncodingUtf8::ID)
		return Utf8Encoding();
	return nullptr;
}

void RegisterStringMethods()
{
	STANDIN_IMPLEMENT(String, Free, StringFree);
	STANDIN_IMPLEMENT(String, GetLength, StringGetLength);
	STANDIN_IMPLEMENT(String, Append, StringAppend);
	STANDIN_IMPLEMENT(String, AllocNew, StringAllocNew);
	STANDIN_IMPLEMENT(String, AllocCopy, StringAllocCopy);
	STANDIN_IMPLEMENT(String, GetCString, StringGetCString);
	STANDIN_IMPLEMENT(String, GetCStringAppendArray, StringGetCStringAppendArray);
	STANDIN_IMPLEMENT(String, GetUtf32, StringGetUtf32);
	STANDIN_IMPLEMENT(String, SetUtf32, StringSetUtf32);
	STANDIN_IMPLEMENT(String, SetCString, StringSetCString);
	STANDIN_IMPLEMENT(String, GetAndCacheConstString, StringGetAndCacheConstString);

	STANDIN_IMPLEMENT(CString, Free, CStringFree);
	STANDIN_IMPLEMENT(CString, GetLength, CStringGetLength);
	STANDIN_IMPLEMENT(CString, Init, CStringInit);
	STANDIN_IMPLEMENT(CString, AllocNew, CStringAllocNew);
	STANDIN_IMPLEMENT(CString, AllocCopy, CStringAllocCopy);
	STANDIN_IMPLEMENT(CString, GetCStringBlock, CStringGetCStringBlock);
	STANDIN_IMPLEMENT(CString, SetCString, CStringSetCString);
	STANDIN_IMPLEMENT(CString, GetUtf32, CStringGetUtf32);
	STANDIN_IMPLEMENT(CString, GetCStringAppendArray, CStringGetCStringAppendArray);
	STANDIN_IMPLEMENT(CString, GetInternalData, CStringGetInternalData);
	STANDIN_IMPLEMENT(CString, GetAndCacheConstString, CStringGetAndCacheConstString);

	STANDIN_IMPLEMENT(StringConversion, FloatToString32, FloatToString32);
	STANDIN_IMPLEMENT(StringConversion, FloatToString64, FloatToString64);
	STANDIN_IMPLEMENT(StringConversion, AppendInt, AppendInt);
	STANDIN_IMPLEMENT(StringConversion, AppendUInt, AppendUInt);
	STANDIN_IMPLEMENT(StringConversion, HexToString, HexToString);
	STANDIN_IMPLEMENT(StringConversion, StringToFloat, StringToFloat);
	STANDIN_IMPLEMENT(StringConversion, ScanParameterBasic, ScanParameterBasic);
	STANDIN_IMPLEMENT(StringConversion, GetLineEnd, GetLineEnd);
	STANDIN_IMPLEMENT(StringConversion, GetLineEndC, GetLineEndC);
	STANDIN_IMPLEMENT(StringConversion, FormatXArgs, FormatXArgs);
	STANDIN_IMPLEMENT(StringConversion, ScanStringXArgs, ScanStringXArgs);
}

void ReleaseString(const StringObject* string)
{
	ReleaseHostString(string);
}

} // namespace standin

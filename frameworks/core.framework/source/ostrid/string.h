// Framework strings. A String is one pointer to a host string object (Unicode text), a CString one pointer to a
// host C-string object (8-bit text); null is the empty string. The host owns the text: every operation is a call
// through the string, C-string and string-conversion interfaces, and changes copy a shared object first.
//
// Text crossing between C characters and Strings is UTF-8, through the host's default decoding and encoding.
#pragma once

#include "apibase.h"

#if HLD_BRIDGE_ONLY
// The bridge-only generations carry no core framework: their String is the classic one, made through the host table.
#include "hld_classicstring.h"
#else

#include "collections.h"
#include "hosttypes.h"
#include "objectref.h"
#include "refcount.h"
#include "result.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace ostrid
{

using Utf16Char = char16_t;
using Utf32Char = char32_t;

class String;
class CString;

// Drop one reference of a host string; the last one frees it through its interface's Free.
void ReleaseStringObject(const StringObject* object);
void ReleaseCStringObject(const CStringObject* object);

// The host's UTF-8 decoding (C text to String) and encoding (String to C text); null while the host has not bound
// them, which the host reads as UTF-8 all the same.
const StringTransformation* GetUtf8StringDecoding();
const StringTransformation* GetUtf8StringEncoding();

class String
{
public:
	String() = default;
	~String() { Reset(); }
	String(const String& other) : _object(other._object)
	{
		if (_object != nullptr)
			AddReference(_object);
	}
	String(String&& other) noexcept : _object(other._object) { other._object = nullptr; }
	String& operator=(const String& other)
	{
		if (other._object != nullptr)
			AddReference(other._object);
		Reset();
		_object = other._object;
		return *this;
	}
	String& operator=(String&& other) noexcept
	{
		if (this != &other)
		{
			Reset();
			_object = other._object;
			other._object = nullptr;
		}
		return *this;
	}

	// Zero-terminated C text, decoded as UTF-8 or with the given decoding; empty when the host refuses the text or
	// memory is short.
	explicit String(const Char* text);
	String(const Char* text, const StringTransformation* decoding);
	// C text of a given length (-1: zero-terminated), UTF-8.
	String(const Char* text, Int length);
	// The C string's characters, UTF-8.
	explicit String(const CString& text);

	// Adopts one reference the caller owns.
	static String Adopt(StringObject* object)
	{
		String s;
		s._object = object;
		return s;
	}
	// The host's cached constant for a literal; never copied. Empty when the host has none.
	static String Literal(const Char* text, Int length);
	template <std::size_t N>
	static String Literal(const Char (&text)[N])
	{
		return Literal(text, static_cast<Int>(N - 1));
	}

	const StringObject* Object() const { return _object; }
	StringObject*& ObjectSlot() { return _object; }
	// Hands the reference over to the caller; the String becomes empty.
	StringObject* Detach()
	{
		StringObject* object = _object;
		_object = nullptr;
		return object;
	}

	void Reset()
	{
		if (_object != nullptr)
		{
			const StringObject* object = _object;
			_object = nullptr;
			ReleaseStringObject(object);
		}
	}

	// A private object to change: the own one while it has a single holder, else a copy; a new empty one for the
	// empty String. Null when none can be made; with clearOnFailure the String is then emptied.
	StringObject* MakeWritable(Bool clearOnFailure);

	Int GetLength() const;
	Bool IsEmpty() const { return GetLength() == 0; }

	// Append in place. On failure the error comes back and the String is as it was.
	Result<void> Append(const String& text);
	Result<void> Append(const Char* text);
	Result<void> Append(const CString& text);

	// The text appended to the array: as UTF-32 code points, or as C text in the given encoding. On failure the
	// host's error comes back and the array holds what it held.
	Result<void> GetUtf32(BaseArray<Utf32Char>& target) const;
	Result<void> GetCStringAppendArray(InlineBufferArray& target, const StringTransformation* encoding) const;
	// The text becomes the code points; on failure it stays as it was.
	Result<void> SetUtf32(const Utf32Char* characters, Int count);

	// The same, for callers that have no use for the error: a failed append leaves the String as it was.
	String& operator+=(const String& text)
	{
		static_cast<void>(Append(text));
		return *this;
	}
	String& operator+=(const Char* text)
	{
		static_cast<void>(Append(text));
		return *this;
	}
	String& operator+=(const CString& text)
	{
		static_cast<void>(Append(text));
		return *this;
	}

private:
	StringObject* _object = nullptr;
};
static_assert(sizeof(String) == sizeof(void*));

// A copy of the String with the decoded text appended; the empty String when that fails.
String operator+(const String& string, const Char* text);

// The text converted through a transformation object, its characters going in and out as UTF-32 units. The NULLPTR
// error for a null object; the illegal-state error "source size @ must be a multiple of @." when the object reads
// units of several characters that the text does not fill; the object's own error when it refuses the text.
Result<String> Transcode(const String& text, const StringTransformation* transformation);

// Appends a literal (String::Literal); the NULLPTR error when the host had no constant for it.
ErrorWord AppendLiteral(String& target, const String& literal);

class CString
{
public:
	CString() = default;
	~CString() { Reset(); }
	CString(const CString& other) : _object(other._object)
	{
		if (_object != nullptr)
			AddReference(_object);
	}
	CString(CString&& other) noexcept : _object(other._object) { other._object = nullptr; }
	CString& operator=(const CString& other)
	{
		if (other._object != nullptr)
			AddReference(other._object);
		Reset();
		_object = other._object;
		return *this;
	}
	CString& operator=(CString&& other) noexcept
	{
		if (this != &other)
		{
			Reset();
			_object = other._object;
			other._object = nullptr;
		}
		return *this;
	}

	// A copy of C text of a given length (-1: zero-terminated); empty when memory is short.
	explicit CString(const Char* text, Int length = -1);
	// The String's text encoded as UTF-8; empty when the conversion fails.
	explicit CString(const String& text);
	// The same for a String made by FormatCStringTemplate; the holder is freed.
	static CString FromFormatted(String* holder);

	static CString Adopt(CStringObject* object)
	{
		CString s;
		s._object = object;
		return s;
	}
	static CString Literal(const Char* text, Int length);
	template <std::size_t N>
	static CString Literal(const Char (&text)[N])
	{
		return Literal(text, static_cast<Int>(N - 1));
	}

	const CStringObject* Object() const { return _object; }
	CStringObject*& ObjectSlot() { return _object; }
	CStringObject* Detach()
	{
		CStringObject* object = _object;
		_object = nullptr;
		return object;
	}

	void Reset()
	{
		if (_object != nullptr)
		{
			const CStringObject* object = _object;
			_object = nullptr;
			ReleaseCStringObject(object);
		}
	}

	CStringObject* MakeWritable(Bool clearOnFailure);

	Int GetLength() const;
	Bool IsEmpty() const { return GetLength() == 0; }
	// The characters as the host keeps them (zero-terminated) and their count.
	const Char* GetInternalData(Int& length) const;
	const Char* GetCStringPtr() const
	{
		Int length;
		return GetInternalData(length);
	}

private:
	CStringObject* _object = nullptr;
};
static_assert(sizeof(CString) == sizeof(void*));

// Keys of format statements: C strings compared by their characters, hashed as identifiers are.
struct CStringCompare
{
	static UInt64 GetHashCode(const CString& key);
	static Bool IsEqual(const CString& a, const CString& b);
};

// The options of a text form: option name to value, both C strings. The host reads "int", the integer style; the
// data types read "datatype".
struct FormatStatement
{
	HashMap<CString, CString, CStringCompare> options;

	Result<void> Set(const CString& name, const CString& value);
	// The value of an option (one more reference), or the empty CString.
	CString Get(const CString& name) const;
};

// Numbers as text (a new String each; the format statement may be null). The empty String when the host fails.
// A Char or UChar without a format statement is the character itself, with one its number.
String ToString(Char value, const FormatStatement* formatStatement = nullptr);
String ToString(UChar value, const FormatStatement* formatStatement = nullptr);
String ToString(Int16 value, const FormatStatement* formatStatement = nullptr);
String ToString(Int32 value, const FormatStatement* formatStatement = nullptr);
String ToString(Int64 value, const FormatStatement* formatStatement = nullptr);
String ToString(UInt16 value, const FormatStatement* formatStatement = nullptr);
String ToString(UInt32 value, const FormatStatement* formatStatement = nullptr);
String ToString(UInt64 value, const FormatStatement* formatStatement = nullptr);
String ToString(Utf16Char value, const FormatStatement* formatStatement = nullptr);
String ToString(Utf32Char value, const FormatStatement* formatStatement = nullptr);
String ToString(Float32 value, const FormatStatement* formatStatement = nullptr);
String ToString(Float64 value, const FormatStatement* formatStatement = nullptr);
// A pointer in the "int" style of the statement, hexadecimal unless it names another.
String ToString(const void* pointer, const FormatStatement* formatStatement = nullptr);
// C text is not a pointer to be printed: make a String of it.
String ToString(const Char* text, const FormatStatement* formatStatement = nullptr) = delete;

// "Name@hash": the identifier's characters, "@" and the value in hexadecimal, as method ids are written.
String MethodIdString(const IdWords& id, UInt64 hash);
// A copy of the String, "@" and the value in hexadecimal.
String StringWithHex(const String& string, UInt64 value);

// The host's line end.
String GetLineEnd();
CString GetLineEndC();

// ---- "@" formatting ----

// Formats one argument: `value` is the address the argument array holds for it. The String made goes to the caller
// in out->value; a failure leaves it null and sets out->error.
using StringFormatter = void (*)(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);

// What the host's FormatXArgs reads for each argument.
struct FormatArgument
{
	const void* value;
	StringFormatter formatter;
};
static_assert(sizeof(FormatArgument) == 16);

// Replaces each "@" of the template (UTF-8) by the next argument. The String is held on the host heap, for
// TakeFormattedString or the console; null when formatting failed.
String* FormatCStringTemplate(const Char* templateText, Int count, const void* const* arguments,
							  const StringFormatter* formatters);
// The held String; the holder is freed. A null holder gives the empty String.
String TakeFormattedString(String* holder);
// Frees a holder without taking its String.
void FreeFormattedString(String* holder);

namespace formatters
{
// Signed 64-bit integers: AppendInt with width 8.
void Int64Value(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
// An object by its own ToString; a null one as "nullptr". The value is the address of the object pointer.
void ObjectPointer(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
void ObjectReference(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
void StringValue(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
void CStringValue(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
// The value is the text itself.
void CText(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
void Identifier(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);
void Pointer(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement);

// The number as text into out, which must be empty; the host's error, or the make-writable one, on failure.
ErrorWord NumberInto(String& out, Char value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, UChar value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Int16 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Int32 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Int64 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, UInt16 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, UInt32 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, UInt64 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Utf16Char value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Utf32Char value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Float32 value, const FormatStatement* formatStatement);
ErrorWord NumberInto(String& out, Float64 value, const FormatStatement* formatStatement);

template <typename T>
void Number(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	String text;
	*out = {};
	out->error = NumberInto(text, *static_cast<const T*>(value), formatStatement);
	out->value = text.Detach();
}

template <typename T>
constexpr Bool IS_C_TEXT = std::is_same_v<std::decay_t<T>, const Char*> || std::is_same_v<std::decay_t<T>, Char*>;

template <typename T>
constexpr StringFormatter Of()
{
	using V = std::remove_cvref_t<T>;
	if constexpr (IS_C_TEXT<T>)
		return &CText;
	else if constexpr (std::is_same_v<V, Int64>)
		return &Int64Value;
	else if constexpr (std::is_arithmetic_v<V>)
		return &Number<V>;
	else if constexpr (std::is_same_v<V, String>)
		return &StringValue;
	else if constexpr (std::is_same_v<V, CString>)
		return &CStringValue;
	else if constexpr (std::is_same_v<V, ObjectRef>)
		return &ObjectReference;
	else if constexpr (std::is_base_of_v<IdWords, V>)
		return &Identifier;
	else if constexpr (std::is_same_v<V, std::nullptr_t> || std::is_same_v<V, ObjectInstance*> ||
					   std::is_same_v<V, const ObjectInstance*>)
		return &ObjectPointer;
	else
	{
		static_assert(std::is_pointer_v<V>, "no formatter for this type");
		return &Pointer;
	}
}

// C text is handed over as the text itself, a literal nullptr as a null object, everything else by its address.
template <typename T>
const void* AddressOf(const T& value)
{
	if constexpr (IS_C_TEXT<T>)
		return static_cast<const Char*>(value);
	else if constexpr (std::is_same_v<T, std::nullptr_t>)
	{
		static const ObjectInstance* const none = nullptr;
		return &none;
	}
	else
		return &value;
}
} // namespace formatters

// FormatCStringTemplate with a formatter picked by each argument's type.
template <typename... A>
String* FormatCString(const Char* templateText, const A&... arguments)
{
	const void* values[sizeof...(A) + 1] = {formatters::AddressOf(arguments)..., nullptr};
	const StringFormatter functions[sizeof...(A) + 1] = {formatters::Of<A>()..., nullptr};
	return FormatCStringTemplate(templateText, static_cast<Int>(sizeof...(A)), values, functions);
}

template <typename... A>
String FormatString(const Char* templateText, const A&... arguments)
{
	return TakeFormattedString(FormatCString(templateText, arguments...));
}

// Text of a String, a String pointer or an identifier for a debugger's watch window: formatted with "@" into one
// static 1024-byte buffer (not for concurrent use). A null pointer gives the empty text.
const Char* DebuggerText(const String& string);
const Char* DebuggerText(const String* string);
const Char* DebuggerText(const IdWords& id);

// ---- parsing ----

// Reads one value at *position of the text and moves the position past it; *error tells whether the text held a
// value that fits the target.
using StringScanner = void (*)(void* target, const StringObject* text, Int* position, Bool* error);

// What the host's ScanStringXArgs reads for each target.
struct ScanArgument
{
	void* target;
	StringScanner scanner;
};
static_assert(sizeof(ScanArgument) == 16);

// Fills the targets from the text where the template has "@"; the count of values read comes back.
Result<Int> ScanStringXArgs(const String& text, const String& templateText, Int count, const ScanArgument* arguments);

// The scanners: floating point through StringToFloat, a Float32 only within the Float32 range (else the error flag
// is set and the target left alone); integers through ScanParameterBasic, signed or not by the target, the error flag
// set when the value does not fit the target's width (the truncated value is stored all the same).
template <typename T>
void ScanParameter(void* target, const StringObject* text, Int* position, Bool* error)
{
	Bool failed = false;
	if constexpr (std::is_floating_point_v<T>)
	{
		const Float64 value = hostif::StringConversion::StringToFloat(text, position, &failed);
		if constexpr (std::is_same_v<T, Float32>)
		{
			if (value < -static_cast<Float64>(std::numeric_limits<Float32>::max()) ||
				value > static_cast<Float64>(std::numeric_limits<Float32>::max()))
			{
				*error = true;
				return;
			}
		}
		*static_cast<T*>(target) = static_cast<T>(value);
	}
	else
	{
		static_assert(std::is_integral_v<T> && sizeof(T) <= 8, "no scanner for this type");
		const UInt64 raw = hostif::StringConversion::ScanParameterBasic(text, std::is_signed_v<T>, position, &failed);
		if constexpr (std::is_signed_v<T>)
		{
			const Int64 value = static_cast<Int64>(raw);
			if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
				failed = true;
		}
		else if (raw > std::numeric_limits<T>::max())
			failed = true;
		*static_cast<T*>(target) = static_cast<T>(raw);
	}
	*error = failed;
}

template <typename... T>
Result<Int> ScanString(const String& text, const String& templateText, T&... targets)
{
	const ScanArgument arguments[sizeof...(T) + 1] = {ScanArgument{&targets, &ScanParameter<T>}..., {nullptr, nullptr}};
	return ScanStringXArgs(text, templateText, static_cast<Int>(sizeof...(T)), arguments);
}

} // namespace ostrid

#endif // HLD_BRIDGE_ONLY

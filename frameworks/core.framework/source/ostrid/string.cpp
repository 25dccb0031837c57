/*
 * Wraps the host's reference-counted string objects in String values (decoded text) and CString
 * values (byte text). Holders share one object until MakeWritable gives a holder a private or
 * fresh object to change. Text enters and leaves through the host's UTF-8 decoding and encoding
 * transformations. On most failures the target is reset to empty, and an ErrorWord carries the
 * error; a null ErrorWord means success. Number, pointer, object and text formatters feed the
 * host's "@" template formatting, whose result comes back in a host-allocated String holder that
 * FreeFormattedString or TakeFormattedString must release. Id and InternedId build identifiers
 * from any of these texts.
 */
#include "string.h"

#include "arrayadapter.h"
#include "console.h"
#include "errors.h"
#include "interfaces.h"
#include "module.h"

#include <cstring>
#include <new>
#include <utility>

OSTRID_TRANSLATION_UNIT(::ostrid::g_coreModule)
OSTRID_UNIT_USES("ostrid/interfaces.h",
	&::ostrid::hostif::System::reference.header,
	&::ostrid::hostif::String::reference.header,
	&::ostrid::hostif::CString::reference.header,
	&::ostrid::hostif::StringConversion::reference.header,
	&::ostrid::hostif::decl::StringDecodingUtf8::reference.header,
	&::ostrid::hostif::decl::StringEncodingUtf8::reference.header,
	&::ostrid::hostif::virt::Object::reference.header,
	&::ostrid::hostif::virt::StreamConversion::reference.header)

namespace ostrid
{

namespace
{

// Where the host sees the string objects the framework asks it for come from.
constexpr const Char* LOCATION_BASEREF = "frameworks/core.framework/source/ostrid/baseref.h";
constexpr const Char* LOCATION_STRING = "frameworks/core.framework/source/ostrid/string.cpp";
const SourceLocation NEW_OBJECT_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEREF, 802);
const SourceLocation COPY_OBJECT_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_BASEREF, 804);
// The location given to the out-of-memory error when an identifier's text cannot be copied for
// interning.
const SourceLocation INTERNED_ID_LOCATION = OSTRID_FRAMEWORK_LOCATION(LOCATION_RESULTBASE, 1228);

// The literal's third argument: the host's cached constant of UTF-8 text.
constexpr Int CONSTANT_UTF8 = -1;

// A failed copy leaves its error with the host; the caller answers the shared make-writable error, which needs no
// memory.
ErrorWord MakeWritableFailed()
{
	return NullReturnErrorWord(NULL_RETURN_REASON::MAKE_WRITABLE_FAILED);
}

// Supplies the copy, create and release steps that ostrid::MakeWritable needs for String objects.
// Each allocating step answers null on failure and leaves the error with the host.
struct StringKind
{
	static void* Copy(const void* shared)
	{
		Result<StringObject*> copy;
		hostif::String::AllocCopy(&copy, static_cast<const StringObject*>(shared), COPY_OBJECT_LOCATION);
		return copy.IsOk() ? copy.value : nullptr;
	}
	static void* NewEmpty()
	{
		Result<StringObject*> fresh;
		hostif::String::AllocNew(&fresh, NEW_OBJECT_LOCATION);
		return fresh.IsOk() ? fresh.value : nullptr;
	}
	static void Release(void* object) { ReleaseStringObject(static_cast<StringObject*>(object)); }
};

// The same three steps for CString objects, through the host's CString interface.
struct CStringKind
{
	static void* Copy(const void* shared)
	{
		Result<CStringObject*> copy;
		hostif::CString::AllocCopy(&copy, static_cast<const CStringObject*>(shared), COPY_OBJECT_LOCATION);
		return copy.IsOk() ? copy.value : nullptr;
	}
	static void* NewEmpty()
	{
		Result<CStringObject*> fresh;
		hostif::CString::AllocNew(&fresh, NEW_OBJECT_LOCATION);
		return fresh.IsOk() ? fresh.value : nullptr;
	}
	static void Release(void* object) { ReleaseCStringObject(static_cast<CStringObject*>(object)); }
};

// Answers null until the host has bound and initialised the declaration, so the UTF-8
// transformations are null before binding.
const StringTransformation* TransformationOf(DeclarationReference& declaration)
{
	if (!IsBoundAndInitialized(declaration.header))
		return nullptr;
	return reinterpret_cast<const StringTransformation*>(DeclarationObject(declaration));
}

// Makes out (empty on entry) the decoded text; out stays empty on failure.
ErrorWord Decode(String& out, const Char* text, Int length, const StringTransformation* decoding)
{
	StringObject* writable = out.MakeWritable(true);
	if (writable == nullptr)
		return MakeWritableFailed();
	// Callers pass length -1 with a zero-terminated text, as the String(const Char*) constructor
	// and Append(const Char*) do.
	ErrorWord error = hostif::String::SetCString(writable, text, length, decoding);
	// Reset, so that a failed decode leaves out empty rather than holding part of the text.
	if (error != nullptr)
		out.Reset();
	return error;
}

ErrorWord DecodeUtf8(String& out, const Char* text, Int length)
{
	return Decode(out, text, length, GetUtf8StringDecoding());
}

// The UTF-8 text of a string object into buffer, zero-terminated, and its length without the zero. The host writes
// only when the whole text fits, so a long text takes a second call into a buffer of its size.
ErrorWord EncodeUtf8(const StringObject* string, InlineBufferArray& buffer, Int& length)
{
	const StringTransformation* encoding = GetUtf8StringEncoding();
	// The first attempt uses only the inline capacity, so a short text needs no heap block.
	if (!buffer.Resize(InlineBufferArray::INLINE_CAPACITY, COLLECTION_RESIZE_FLAGS::POD_UNINITIALIZED))
		return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::OUT_OF_MEMORY);
	Result<Int> written;
	hostif::String::GetCString(&written, string, buffer.GetFirst(), buffer.GetCount(), encoding);
	if (written.IsError())
		return written.error;
	// A written length equal to the count leaves no room for the zero, so it also counts as too
	// long. Example: if the host reports 300 and the buffer holds fewer than 301 bytes, the buffer
	// grows to 301 and the host is asked again.
	if (written.value >= buffer.GetCount())
	{
		if (!buffer.Resize(written.value + 1, COLLECTION_RESIZE_FLAGS::POD_UNINITIALIZED))
			return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::OUT_OF_MEMORY);
		// Cleared so that the second call's answer is not mixed with the first.
		written = {};
		hostif::String::GetCString(&written, string, buffer.GetFirst(), buffer.GetCount(), encoding);
		if (written.IsError())
			return written.error;
		// The text changed between the calls: only another thread could have done that to a shared object.
		if (written.value >= buffer.GetCount())
			return SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, __LINE__), ERROR_TYPE::ILLEGAL_STATE);
	}
	length = written.value;
	return nullptr;
}

// Width is the byte size of the value's own type, as the NumberInto overloads pass it (1, 2, 4 or
// 8). A failure resets out, dropping everything it held before, not only the appended part.
ErrorWord AppendIntTo(String& out, Int64 value, Int32 width, const FormatStatement* formatStatement)
{
	StringObject* writable = out.MakeWritable(true);
	if (writable == nullptr)
		return MakeWritableFailed();
	ErrorWord error = hostif::StringConversion::AppendInt(writable, value, width, formatStatement);
	if (error != nullptr)
		out.Reset();
	return error;
}

// The unsigned counterpart of AppendIntTo, with the same width and reset rules.
ErrorWord AppendUIntTo(String& out, UInt64 value, Int32 width, const FormatStatement* formatStatement)
{
	StringObject* writable = out.MakeWritable(true);
	if (writable == nullptr)
		return MakeWritableFailed();
	ErrorWord error = hostif::StringConversion::AppendUInt(writable, value, width, formatStatement);
	if (error != nullptr)
		out.Reset();
	return error;
}

// FloatToString with -1 digits before the point (as many as it takes), -3 after it, no exponent and '0' to fill.
constexpr Int32 FLOAT_DIGITS_BEFORE = -1;
constexpr Int32 FLOAT_DIGITS_AFTER = -3;
constexpr UInt32 FLOAT_FILL = '0';

// Replaces out with the host's new object instead of appending to it. As a result, the float
// overloads of NumberInto overwrite whatever out held.
ErrorWord AdoptResult(String& out, const Result<StringObject*>& text)
{
	if (text.IsError())
		return text.error;
	out = String::Adopt(text.value);
	return nullptr;
}

// Adopt takes over the reference that the host's new hex object comes with; the hex text is then
// appended to target.
ErrorWord AppendHex(String& target, UInt64 value)
{
	Result<StringObject*> hex;
	hostif::StringConversion::HexToString(&hex, value);
	if (hex.IsError())
		return hex.error;
	return target.Append(String::Adopt(hex.value)).error;
}

// Writes the pointer as an unsigned 64-bit number, styled by the caller's "int" option, or "x"
// when the caller gives none or an empty one. Example: with no statement the style is "x", so the
// pointer goes to AppendUIntTo with its own statement {"int": "x"} and width 8.
ErrorWord PointerInto(String& out, const void* pointer, const FormatStatement* formatStatement)
{
	const CString name = CString::Literal("int");
	// A null literal means the host gave no constant object; this is reported as an error rather
	// than formatted.
	if (name.Object() == nullptr)
		return NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
	CString style;
	if (formatStatement != nullptr)
		style = formatStatement->Get(name);
	if (style.GetLength() == 0)
		style = CString::Literal("x");
	if (style.Object() == nullptr)
		return NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
	// A statement of its own holds the one option, so that no other option of the caller's changes a pointer.
	FormatStatement own;
	const Result<void> set = own.Set(name, style);
	if (set.IsError())
		return set.error;
	return AppendUIntTo(out, reinterpret_cast<UInt64>(pointer), 8, &own);
}

// An object's own text; "nullptr" for none.
void ObjectInto(Result<StringObject*>* out, const ObjectInstance* object, const FormatStatement* formatStatement)
{
	*out = {};
	if (object == nullptr)
	{
		String text = String::Literal("nullptr");
		// The error is set, but value is still written from text, which is null here.
		if (text.Object() == nullptr)
			out->error = NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
		// Detach hands text's reference over to out, whose receiver then owns the object.
		out->value = text.Detach();
		return;
	}
	// An object without ToString gets the unresolved error and no text.
	if (!hostif::virt::Object::ToString_Caller::Implements(object))
	{
		out->error = NullReturnErrorWord(NULL_RETURN_REASON::UNRESOLVED);
		return;
	}
	hostif::virt::Object::ToString(object, out, formatStatement);
}

// The identifier's characters in a String made writable first, as the host fills it; the empty String on failure.
String IdText(const IdWords& id)
{
	String text;
	StringObject* writable = text.MakeWritable(true);
	if (writable == nullptr)
		return {};
	// Null characters give length 0 without asking the identifier for its length.
	const Int length = id.characters != nullptr ? static_cast<Int>(id.Length()) : 0;
	if (hostif::String::SetCString(writable, id.characters, length, GetUtf8StringDecoding()) != nullptr)
		return {};
	return text;
}

// Only the destructor runs here. The storage is the host block from FormatCStringTemplate, which
// is handed with this function to FreeWithDestructorI.
void DestroyHeldString(void* holder)
{
	static_cast<String*>(holder)->~String();
}

// One shared buffer: each DebuggerText call overwrites the text that the previous call returned.
Char g_debuggerText[1024];

const Char* CopyForDebugger(String* holder)
{
	// FromFormatted frees the holder, so holder must not be used after this line.
	const CString text = CString::FromFormatted(holder);
	Int length = 0;
	const Char* characters = text.GetInternalData(length);
	// Truncates to 1023 bytes to keep room for the zero; a 2000-byte text yields its first 1023
	// bytes.
	if (length > static_cast<Int>(sizeof(g_debuggerText)) - 1)
		length = static_cast<Int>(sizeof(g_debuggerText)) - 1;
	std::memcpy(g_debuggerText, characters, static_cast<size_t>(length));
	g_debuggerText[length] = 0;
	return g_debuggerText;
}

// Hands the array to the host for one call. Whatever the host appended before it failed goes again, so a failed call
// leaves the array holding what it held.
template <typename ARRAY, typename CALL>
ErrorWord AppendThroughAdapter(ARRAY& target, const CALL& call)
{
	const Int before = target.GetCount();
	AdapterOf<ARRAY> adapter(target);
	ErrorWord error = call(adapter.Get());
	if (error != nullptr)
		target.Resize(before);
	return error;
}

// The illegal-state error of a source that does not fill the object's units, its message naming both sizes.
ErrorWord SourceSizeError(Int count, Int unit)
{
	Error error = CreateIllegalStateError(OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, __LINE__));
	// Only a private copy takes a message; when none could be made the shared error goes as it is.
	if (error && IsWritableInPlace(error.Get()))
	{
		// Each @ takes the next argument in order: count 7 and unit 2 give "source size 7 must be
		// a multiple of 2.".
		const String message = FormatString("source size @ must be a multiple of @.", count, unit);
		if (message.Object() != nullptr)
			SetErrorMessage(error.Get(), message.Object());
	}
	return SetCurrentError(std::move(error));
}

// Callers pass __LINE__, so each failure point carries its own location.
ErrorWord IllegalState(Int line)
{
	return SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, line), ERROR_TYPE::ILLEGAL_STATE);
}

// Feeds count UTF-32 units to the object, which appends what they become to the destination. Whole blocks go
// straight from the source; a tail shorter than a block is gathered into an array of its own and goes as the end of
// the input. A unit the object leaves (a sequence cut at the end of what it was given) is handed over again, until
// the object has consumed everything or says it is complete.
ErrorWord ConvertInChunks(const ObjectInstance* object, const UInt32* source, Int count,
						  BaseArray<Utf32Char>& destination)
{
	namespace conversion = hostif::virt::StreamConversion;
	const Int unit = conversion::GetSourceUnitSize(object);
	// Checked first because a unit of 0 would divide by zero in the remainder below.
	if (unit < 1)
		return IllegalState(__LINE__);
	if (count % unit != 0)
		return SourceSizeError(count, unit);
	const Int blockSize = conversion::GetBlockSize(object);
	// The block is the object's block size rounded down to a multiple of the unit, but never less
	// than one unit. Block size 10 with unit 4 gives 8; block size 3 with unit 4 gives 4.
	const Int block = blockSize < unit ? unit : blockSize - blockSize % unit;

	AdapterOf<BaseArray<Utf32Char>> target(destination);
	BaseArray<UInt32> gathered;
	Int position = 0;
	for (;;)
	{
		const Int remaining = count - position;
		const UInt32* from = source + position;
		// Example with count 20 and block 8: the first pass sends 16 units with end false. Once
		// those are consumed, 4 remain, length comes out 0, and that tail is gathered and sent as
		// the end.
		Int length = remaining - remaining % block;
		if (length == 0)
		{
			// Flush clears an earlier tail, so the gathered array holds only the current
			// remainder.
			gathered.Flush();
			if (!gathered.AppendBlock(from, remaining))
				return SetCurrentErrorOfType(LOCATION_BASEARRAY, ERROR_TYPE::OUT_OF_MEMORY);
			from = gathered.GetFirst();
			length = remaining;
		}
		// End is also true when the remainder is a whole number of blocks: count 16 with block 8
		// goes in one call marked as the end. With count 0, a single empty call marked as the end
		// is made, and success follows.
		const Bool end = length == remaining;
		Int consumed = 0;
		Bool complete = false;
		if (ErrorWord error = conversion::Convert(object, from, length, target.Get(), end, &consumed, &complete))
			return error;
		// The host's consumed count is checked before it moves position, so position stays within
		// 0 to count.
		if (consumed < 0 || consumed > length)
			return IllegalState(__LINE__);
		position += consumed;
		// Success comes once the object says it is complete, or once the end call has used every
		// unit. Otherwise the loop splits the rest again from the new position.
		if (complete || (end && position == count))
			return nullptr;
		// Handing the same units over again would get the same answer.
		if (consumed == 0)
			return IllegalState(__LINE__);
	}
}

} // namespace

// ---- references ----

void ReleaseStringObject(const StringObject* object)
{
	// Frees the object only when DropReference answers true for this reference.
	if (DropReference(object))
		hostif::String::Free(object);
}

void ReleaseCStringObject(const CStringObject* object)
{
	if (DropReference(object))
		hostif::CString::Free(object);
}

const StringTransformation* GetUtf8StringDecoding()
{
	return TransformationOf(hostif::decl::StringDecodingUtf8::reference);
}

const StringTransformation* GetUtf8StringEncoding()
{
	return TransformationOf(hostif::decl::StringEncodingUtf8::reference);
}

// ---- String ----

String::String(const Char* text) : String(text, GetUtf8StringDecoding())
{
}

// Null text leaves the string empty. A decode error cannot be reported from a constructor, and it
// also leaves the string empty.
String::String(const Char* text, const StringTransformation* decoding)
{
	if (text != nullptr)
		Decode(*this, text, -1, decoding);
}

String::String(const Char* text, Int length)
{
	if (text != nullptr)
		DecodeUtf8(*this, text, length);
}

// GetInternalData never gives null, so an empty CString decodes as a text of length 0.
String::String(const CString& text)
{
	Int length = 0;
	const Char* characters = text.GetInternalData(length);
	DecodeUtf8(*this, characters, length);
}

// The host caches the constant object; the added reference is the one that the returned String
// releases. When the host gives no object the String is empty, which callers such as AppendLiteral
// check.
String String::Literal(const Char* text, Int length)
{
	StringObject* object = hostif::String::GetAndCacheConstString(text, length, CONSTANT_UTF8);
	if (object != nullptr)
		AddReference(object);
	return Adopt(object);
}

// The generic MakeWritable may replace the object with a private copy or a new empty one, so
// _object is passed through a local and written back. The answer is the writable object, or null
// on failure.
StringObject* String::MakeWritable(Bool clearOnFailure)
{
	void* target = _object;
	void* writable = ostrid::MakeWritable<StringKind>(target, clearOnFailure);
	_object = static_cast<StringObject*>(target);
	return static_cast<StringObject*>(writable);
}

Int String::GetLength() const
{
	return hostif::String::GetLength(_object);
}

Result<void> String::Append(const String& text)
{
	if (text._object == nullptr)
		return {};
	// Nothing to append to yet: share the other's object instead of copying it.
	if (_object == nullptr)
	{
		*this = text;
		return {};
	}
	StringObject* writable = MakeWritable(false);
	if (writable == nullptr)
		return {MakeWritableFailed()};
	return {hostif::String::Append(writable, text._object)};
}

Result<void> String::Append(const Char* text)
{
	if (text == nullptr || text[0] == 0)
		return {};
	// Decoding into a temporary leaves this string unchanged when the decode fails.
	String decoded;
	if (ErrorWord error = DecodeUtf8(decoded, text, -1))
		return {error};
	return Append(decoded);
}

Result<void> String::Append(const CString& text)
{
	Int length = 0;
	const Char* characters = text.GetInternalData(length);
	// An empty CString appends nothing and makes no host call.
	if (length == 0)
		return {};
	String decoded;
	if (ErrorWord error = DecodeUtf8(decoded, characters, length))
		return {error};
	return Append(decoded);
}

ErrorWord AppendLiteral(String& target, const String& literal)
{
	// Append treats a null string as nothing to append, so a missing literal would otherwise pass
	// silently; here it is reported as a null-pointer error.
	if (literal.Object() == nullptr)
		return NullReturnErrorWord(NULL_RETURN_REASON::NULLPTR);
	return target.Append(literal).error;
}

Result<void> String::GetUtf32(BaseArray<Utf32Char>& target) const
{
	// Appends to target rather than replacing it, and restores target's count when the host fails.
	return {AppendThroughAdapter(target,
								 [&](ArrayAdapter* adapter) { return hostif::String::GetUtf32(_object, adapter); })};
}

Result<void> String::GetCStringAppendArray(InlineBufferArray& target, const StringTransformation* encoding) const
{
	return {AppendThroughAdapter(target, [&](ArrayAdapter* adapter) {
		return hostif::String::GetCStringAppendArray(_object, adapter, encoding);
	})};
}

Result<void> String::SetUtf32(const Utf32Char* characters, Int count)
{
	StringObject* writable = MakeWritable(false);
	if (writable == nullptr)
		return {MakeWritableFailed()};
	// Lets the characters be passed to the host as UInt32 units without conversion.
	static_assert(sizeof(Utf32Char) == sizeof(UInt32));
	return {hostif::String::SetUtf32(writable, reinterpret_cast<const UInt32*>(characters), count)};
}

// Runs the text through a transformation object: its UTF-32 characters go to ConvertInChunks, and
// the converted characters become the result's text. A null transformation gives the null-pointer
// error; one without Convert gives the unresolved error.
Result<String> Transcode(const String& text, const StringTransformation* transformation)
{
	const auto* object = reinterpret_cast<const ObjectInstance*>(transformation);
	if (object == nullptr)
		return {SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, __LINE__), ERROR_TYPE::NULLPTR)};
	if (!hostif::virt::StreamConversion::Convert_Caller::Implements(object))
		return {NullReturnErrorWord(NULL_RETURN_REASON::UNRESOLVED)};

	// The characters of a short text stay on the stack.
	InlineBufferArrayOf<Utf32Char, 1024> source;
	if (ErrorWord error = AppendThroughAdapter(
			source, [&](ArrayAdapter* adapter) { return hostif::String::GetUtf32(text.Object(), adapter); }))
		return {error};
	BaseArray<Utf32Char> converted;
	static_assert(sizeof(Utf32Char) == sizeof(UInt32));
	if (ErrorWord error = ConvertInChunks(object, reinterpret_cast<const UInt32*>(source.GetFirst()), source.GetCount(),
										  converted))
		return {error};
	String result;
	const Result<void> set = result.SetUtf32(converted.GetFirst(), converted.GetCount());
	if (set.IsError())
		return {set.error};
	// A null error word together with the value marks success.
	return {nullptr, std::move(result)};
}

String operator+(const String& string, const Char* text)
{
	// The copy shares the object until Append makes it writable, so string itself is not changed.
	// Any failure gives the empty String, not string.
	String joined = string;
	if (joined.Append(text).IsError())
		return {};
	return joined;
}

// ---- CString ----

CString::CString(const Char* text, Int length)
{
	// Null text gives the empty CString.
	if (text == nullptr)
		return;
	CStringObject* writable = MakeWritable(true);
	if (writable != nullptr && hostif::CString::SetCString(writable, text, length) != nullptr)
		Reset();
}

CString::CString(const String& text)
{
	InlineBufferArray buffer;
	Int length = 0;
	// A failed encode leaves this CString empty, and no error is reported.
	if (EncodeUtf8(text.Object(), buffer, length) != nullptr)
		return;
	CStringObject* writable = MakeWritable(true);
	if (writable == nullptr)
		return;
	Result<Char*> storage;
	// Init sizes the object for length bytes and answers where to write them. Exactly length bytes
	// are copied, without the zero.
	hostif::CString::Init(&storage, writable, length);
	// Null storage is accepted only for an empty text, where nothing is copied.
	if (storage.IsError() || (length > 0 && storage.value == nullptr))
	{
		Reset();
		return;
	}
	if (length > 0)
		std::memcpy(storage.value, buffer.GetFirst(), static_cast<size_t>(length));
}

CString CString::FromFormatted(String* holder)
{
	if (holder == nullptr)
		return {};
	// The text is copied out before the holder is freed, so the result outlives the holder.
	CString text(*holder);
	FreeFormattedString(holder);
	return text;
}

CString CString::Literal(const Char* text, Int length)
{
	CStringObject* object = hostif::CString::GetAndCacheConstString(text, length);
	if (object != nullptr)
		AddReference(object);
	return Adopt(object);
}

CStringObject* CString::MakeWritable(Bool clearOnFailure)
{
	void* target = _object;
	void* writable = ostrid::MakeWritable<CStringKind>(target, clearOnFailure);
	_object = static_cast<CStringObject*>(target);
	return static_cast<CStringObject*>(writable);
}

Int CString::GetLength() const
{
	return hostif::CString::GetLength(_object);
}

// Never answers null: when the host gives no characters it answers "" and length 0, so callers may
// copy and compare the result without checks.
const Char* CString::GetInternalData(Int& length) const
{
	length = 0;
	const Char* characters = hostif::CString::GetInternalData(_object, &length);
	if (characters == nullptr)
	{
		length = 0;
		return "";
	}
	return characters;
}

// ---- format statements ----

UInt64 CStringCompare::GetHashCode(const CString& key)
{
	Int length = 0;
	const Char* characters = key.GetInternalData(length);
	// Hashes the bytes, so two CString objects with the same text hash alike, as IsEqual requires.
	return IdHash(characters, static_cast<UInt64>(length));
}

Bool CStringCompare::IsEqual(const CString& a, const CString& b)
{
	Int lengthA = 0;
	Int lengthB = 0;
	const Char* charactersA = a.GetInternalData(lengthA);
	const Char* charactersB = b.GetInternalData(lengthB);
	// Lengths are compared first, so memcmp reads only bytes that both texts have.
	return lengthA == lengthB && std::memcmp(charactersA, charactersB, static_cast<size_t>(lengthA)) == 0;
}

Result<void> FormatStatement::Set(const CString& name, const CString& value)
{
	return {options.Set(name, value).error};
}

CString FormatStatement::Get(const CString& name) const
{
	const CString* value = options.Find(name);
	// A missing option answers the empty CString, which PointerInto treats like no option.
	return value != nullptr ? *value : CString();
}

// ---- numbers ----

namespace formatters
{

ErrorWord NumberInto(String& out, Char value, const FormatStatement* formatStatement)
{
	// With a statement, the char is formatted as a number through signed char, so byte 0xFF gives
	// -1. Without one, it goes in as one byte of UTF-8 text.
	if (formatStatement != nullptr)
		return AppendIntTo(out, static_cast<signed char>(value), 1, formatStatement);
	return DecodeUtf8(out, &value, 1);
}

ErrorWord NumberInto(String& out, UChar value, const FormatStatement* formatStatement)
{
	// The same split for unsigned bytes; the number path treats the byte as 0 to 255.
	if (formatStatement != nullptr)
		return AppendUIntTo(out, value, 1, formatStatement);
	return DecodeUtf8(out, reinterpret_cast<const Char*>(&value), 1);
}

ErrorWord NumberInto(String& out, Int16 value, const FormatStatement* formatStatement)
{
	return AppendIntTo(out, value, 2, formatStatement);
}

ErrorWord NumberInto(String& out, Int32 value, const FormatStatement* formatStatement)
{
	return AppendIntTo(out, value, 4, formatStatement);
}

ErrorWord NumberInto(String& out, Int64 value, const FormatStatement* formatStatement)
{
	return AppendIntTo(out, value, 8, formatStatement);
}

ErrorWord NumberInto(String& out, UInt16 value, const FormatStatement* formatStatement)
{
	return AppendUIntTo(out, value, 2, formatStatement);
}

ErrorWord NumberInto(String& out, UInt32 value, const FormatStatement* formatStatement)
{
	return AppendUIntTo(out, value, 4, formatStatement);
}

ErrorWord NumberInto(String& out, UInt64 value, const FormatStatement* formatStatement)
{
	return AppendUIntTo(out, value, 8, formatStatement);
}

ErrorWord NumberInto(String& out, Utf16Char value, const FormatStatement* formatStatement)
{
	// The UInt16 cast keeps code units above 0x7FFF positive: 0xFFFF formats as 65535, not -1.
	return AppendIntTo(out, static_cast<Int64>(static_cast<UInt16>(value)), 2, formatStatement);
}

ErrorWord NumberInto(String& out, Utf32Char value, const FormatStatement* formatStatement)
{
	// The UInt32 cast keeps every code unit non-negative before it widens to Int64.
	return AppendIntTo(out, static_cast<Int64>(static_cast<UInt32>(value)), 4, formatStatement);
}

ErrorWord NumberInto(String& out, Float32 value, const FormatStatement* formatStatement)
{
	Result<StringObject*> text;
	hostif::StringConversion::FloatToString32(&text, value, FLOAT_DIGITS_BEFORE, FLOAT_DIGITS_AFTER, false, FLOAT_FILL,
											  formatStatement);
	return AdoptResult(out, text);
}

ErrorWord NumberInto(String& out, Float64 value, const FormatStatement* formatStatement)
{
	Result<StringObject*> text;
	hostif::StringConversion::FloatToString64(&text, value, FLOAT_DIGITS_BEFORE, FLOAT_DIGITS_AFTER, false, FLOAT_FILL,
											  formatStatement);
	return AdoptResult(out, text);
}

// The formatter callbacks below share one shape: value points at the argument, and out receives an
// error word and an owned object. The object is detached even after an error, so it is then the
// reset, empty string's object.
void Int64Value(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	String text;
	*out = {};
	out->error = AppendIntTo(text, *static_cast<const Int64*>(value), 8, formatStatement);
	out->value = text.Detach();
}

void ObjectPointer(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	// The argument is a pointer to the object pointer, so it is read through one more indirection.
	ObjectInto(out, *static_cast<const ObjectInstance* const*>(value), formatStatement);
}

void ObjectReference(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	ObjectInto(out, static_cast<const ObjectRef*>(value)->Get(), formatStatement);
}

void StringValue(Result<StringObject*>* out, const void* value, const FormatStatement*)
{
	*out = {};
	// The copy adds a reference that Detach passes on to out, so the object is shared, not
	// duplicated; the format statement is not used.
	String copy = *static_cast<const String*>(value);
	out->value = copy.Detach();
}

void CStringValue(Result<StringObject*>* out, const void* value, const FormatStatement*)
{
	Int length = 0;
	const Char* characters = static_cast<const CString*>(value)->GetInternalData(length);
	String text;
	*out = {};
	out->error = DecodeUtf8(text, characters, length);
	out->value = text.Detach();
}

void CText(Result<StringObject*>* out, const void* value, const FormatStatement*)
{
	String text;
	*out = {};
	// Here value is the text itself, not a pointer to it as in Pointer.
	out->error = DecodeUtf8(text, static_cast<const Char*>(value), -1);
	out->value = text.Detach();
}

void Identifier(Result<StringObject*>* out, const void* value, const FormatStatement*)
{
	const IdWords& id = *static_cast<const IdWords*>(value);
	String text;
	*out = {};
	// The same text as IdText gives, but a decode error is reported instead of dropped.
	out->error = DecodeUtf8(text, id.characters, id.characters != nullptr ? static_cast<Int>(id.Length()) : 0);
	out->value = text.Detach();
}

void Pointer(Result<StringObject*>* out, const void* value, const FormatStatement* formatStatement)
{
	String text;
	*out = {};
	out->error = PointerInto(text, *static_cast<const void* const*>(value), formatStatement);
	out->value = text.Detach();
}

} // namespace formatters

// Defines ToString for each number type on top of NumberInto. The error is dropped, so a failure
// gives the empty String.
#define OSTRID_NUMBER_TO_STRING(Type)                                                                                \
	String ToString(Type value, const FormatStatement* formatStatement)                                              \
	{                                                                                                                \
		String text;                                                                                                 \
		formatters::NumberInto(text, value, formatStatement);                                                        \
		return text;                                                                                                 \
	}
OSTRID_NUMBER_TO_STRING(Char)
OSTRID_NUMBER_TO_STRING(UChar)
OSTRID_NUMBER_TO_STRING(Int16)
OSTRID_NUMBER_TO_STRING(Int32)
OSTRID_NUMBER_TO_STRING(Int64)
OSTRID_NUMBER_TO_STRING(UInt16)
OSTRID_NUMBER_TO_STRING(UInt32)
OSTRID_NUMBER_TO_STRING(UInt64)
OSTRID_NUMBER_TO_STRING(Utf16Char)
OSTRID_NUMBER_TO_STRING(Utf32Char)
OSTRID_NUMBER_TO_STRING(Float32)
OSTRID_NUMBER_TO_STRING(Float64)
#undef OSTRID_NUMBER_TO_STRING

String ToString(const void* pointer, const FormatStatement* formatStatement)
{
	String text;
	// Errors are dropped here as in the number overloads.
	PointerInto(text, pointer, formatStatement);
	return text;
}

// Builds the identifier's text, then "@", then the host's hex text of hash; any failed step gives
// the empty String.
String MethodIdString(const IdWords& id, UInt64 hash)
{
	String text;
	if (DecodeUtf8(text, id.characters, id.characters != nullptr ? static_cast<Int>(id.Length()) : 0) != nullptr)
		return {};
	if (AppendLiteral(text, String::Literal("@")) != nullptr || AppendHex(text, hash) != nullptr)
		return {};
	return text;
}

String StringWithHex(const String& string, UInt64 value)
{
	String text = string;
	if (AppendLiteral(text, String::Literal("@")) != nullptr || AppendHex(text, value) != nullptr)
		return {};
	return text;
}

String GetLineEnd()
{
	// The added reference is the one that the returned String releases.
	const StringObject* end = hostif::StringConversion::GetLineEnd();
	if (end != nullptr)
		AddReference(end);
	return String::Adopt(const_cast<StringObject*>(end));
}

CString GetLineEndC()
{
	const CStringObject* end = hostif::StringConversion::GetLineEndC();
	if (end != nullptr)
		AddReference(end);
	return CString::Adopt(const_cast<CStringObject*>(end));
}

// ---- "@" formatting ----

String* FormatCStringTemplate(const Char* templateText, Int count, const void* const* arguments,
							  const StringFormatter* formatters)
{
	// A negative count gives null at once.
	if (count < 0)
		return nullptr;
	String text;
	// The template is read as zero-terminated UTF-8.
	if (DecodeUtf8(text, templateText, -1) != nullptr)
		return nullptr;

	// Messages take a handful of arguments: those stay on the stack.
	constexpr Int INLINE_ARGUMENTS = 16;
	FormatArgument inlineArguments[INLINE_ARGUMENTS];
	BaseArray<FormatArgument> heapArguments;
	FormatArgument* list = inlineArguments;
	// Example: 20 arguments exceed 16, so all 20 go in a heap array, and list points there
	// instead.
	if (count > INLINE_ARGUMENTS)
	{
		if (!heapArguments.Resize(count))
			return nullptr;
		list = heapArguments.GetFirst();
	}
	// arguments and formatters are read as parallel arrays of count entries each.
	for (Int k = 0; k < count; ++k)
		list[k] = FormatArgument{arguments[k], formatters[k]};

	Result<StringObject*> formatted;
	hostif::StringConversion::FormatXArgs(&formatted, text.Object(), count, list);
	if (formatted.IsError())
		return nullptr;
	String result = String::Adopt(formatted.value);

	// The holder lives in a host block. The caller must release it through FreeFormattedString or
	// TakeFormattedString, which run the destructor before freeing.
	void* holder = hostif::System::Alloc(static_cast<Int>(sizeof(String)),
										 OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, __LINE__));
	if (holder == nullptr)
		return nullptr;
	// Placement new moves the result into the block, leaving result empty so its destructor
	// releases nothing.
	return ::new (holder) String(std::move(result));
}

void FreeFormattedString(String* holder)
{
	if (holder != nullptr)
		hostif::System::FreeWithDestructorI(holder, &DestroyHeldString);
}

String TakeFormattedString(String* holder)
{
	if (holder == nullptr)
		return {};
	// The copy adds a reference before the holder goes, so the text outlives the holder.
	String text = *holder;
	FreeFormattedString(holder);
	return text;
}

const Char* DebuggerText(const String& string)
{
	return CopyForDebugger(FormatCString("@", string));
}

const Char* DebuggerText(const String* string)
{
	if (string == nullptr)
	{
		// A null string reads as the empty text, in the same shared buffer.
		g_debuggerText[0] = 0;
		return g_debuggerText;
	}
	return DebuggerText(*string);
}

const Char* DebuggerText(const IdWords& id)
{
	return CopyForDebugger(FormatCString("@", id));
}

// ---- parsing ----

Result<Int> ScanStringXArgs(const String& text, const String& templateText, Int count, const ScanArgument* arguments)
{
	Result<Int> scanned;
	hostif::StringConversion::ScanStringXArgs(&scanned, text.Object(), templateText.Object(), count, arguments);
	return scanned;
}

// ---- identifiers ----

Bool Id::InitFromCString(const CString& text)
{
	// Any earlier characters are released first. Length 0 succeeds as an empty identifier; a
	// negative length, or one over ID_MAX_LENGTH, fails.
	ReleaseChars();
	const Int length = hostif::CString::GetLength(text.Object());
	if (length <= 0)
		return length == 0;
	if (static_cast<UInt64>(length) > ID_MAX_LENGTH)
		return false;
	Result<Char*> block;
	hostif::CString::GetCStringBlock(&block, text.Object());
	if (block.IsError() || block.value == nullptr)
		return false;
	// The identifier shares the host's character block by taking a reference to it, instead of
	// copying the text.
	AddReference(block.value);
	characters = block.value;
	word = IdWordOf(block.value, static_cast<UInt64>(length), true);
	return true;
}

Bool Id::InitFromString(const String& text)
{
	ReleaseChars();
	InlineBufferArray buffer;
	Int length = 0;
	if (EncodeUtf8(text.Object(), buffer, length) != nullptr)
		return false;
	return Init(buffer.GetFirst(), true);
}

String Id::ToString() const
{
	return IdText(*this);
}

CString Id::ToCString() const
{
	CString text;
	CStringObject* writable = text.MakeWritable(true);
	if (writable == nullptr)
		return {};
	const Int length = characters != nullptr ? static_cast<Int>(Length()) : 0;
	// Any failure gives the empty CString.
	if (hostif::CString::SetCString(writable, characters, length) != nullptr)
		return {};
	return text;
}

InternedId::InternedId(const InternedId& other) : _block(other._block)
{
	if (_block != nullptr)
		AddReference(_block);
}

InternedId& InternedId::operator=(const InternedId& other)
{
	// The reference is added before Reset, so self-assignment cannot free the block it is about to
	// keep: a = a raises the count, drops it again, and keeps the block.
	if (other._block != nullptr)
		AddReference(other._block);
	Reset();
	_block = other._block;
	return *this;
}

InternedId& InternedId::operator=(InternedId&& other) noexcept
{
	// Self-move is skipped because Reset would drop the block before it could be taken.
	if (this != &other)
	{
		Reset();
		_block = std::exchange(other._block, nullptr);
	}
	return *this;
}

void InternedId::Reset()
{
	// _block is cleared before the free, so this object holds nothing even while the host frees
	// the block.
	InternedIdBlock* block = std::exchange(_block, nullptr);
	if (block != nullptr && DropReference(block))
		hostif::System::PrivateFreeInternedId(block);
}

const IdWords& InternedId::Get() const
{
	// An empty InternedId reads the shared zero block as its identifier.
	if (_block == nullptr)
		return *reinterpret_cast<const IdWords*>(g_zeroBlock);
	return _block->id;
}

Result<void> InternedId::Init(const IdWords& id)
{
	// The identifier may be this one's own: intern it before the old block goes.
	Result<InternedIdBlock*> interned;
	hostif::System::PrivateGetInternedId(&interned, id);
	// Reset comes after interning but before the error check, so a failure leaves this InternedId
	// empty.
	Reset();
	if (interned.IsError())
		return {interned.error};
	_block = interned.value;
	return {};
}

namespace
{

// Too-long texts get the illegal-argument error, located in this file.
Result<void> TooLongForAnId()
{
	return {SetCurrentErrorOfType(OSTRID_FRAMEWORK_LOCATION(LOCATION_STRING, __LINE__), ERROR_TYPE::ILLEGAL_ARGUMENT)};
}

Result<void> NoCopyOfTheText()
{
	return {SetCurrentErrorOfType(INTERNED_ID_LOCATION, ERROR_TYPE::OUT_OF_MEMORY)};
}

} // namespace

Result<void> InternedId::Init(const Char* text)
{
	Id copy;
	// The length is checked before copying, so a long text gets the illegal-argument error rather
	// than a copy failure. Every failure path resets, leaving this InternedId empty.
	if (TextLength(text) > ID_MAX_LENGTH)
	{
		Reset();
		return TooLongForAnId();
	}
	if (!copy.Init(text, true))
	{
		Reset();
		return NoCopyOfTheText();
	}
	return Init(copy);
}

Result<void> InternedId::Init(const Char* text, Int maxLength)
{
	Id copy;
	// strnlen looks at no more than maxLength bytes. A null text, or maxLength of 0 or less, skips
	// the check and is left to InitFromBlock.
	if (text != nullptr && maxLength > 0 && strnlen(text, static_cast<size_t>(maxLength)) > ID_MAX_LENGTH)
	{
		Reset();
		return TooLongForAnId();
	}
	if (!copy.InitFromBlock(text, maxLength))
	{
		Reset();
		return NoCopyOfTheText();
	}
	return Init(copy);
}

Result<void> InternedId::Init(const CString& text)
{
	Id copy;
	if (static_cast<UInt64>(text.GetLength()) > ID_MAX_LENGTH)
	{
		Reset();
		return TooLongForAnId();
	}
	if (!copy.InitFromCString(text))
	{
		Reset();
		return NoCopyOfTheText();
	}
	return Init(copy);
}

Result<void> InternedId::Init(const String& text)
{
	InlineBufferArray buffer;
	Int length = 0;
	if (ErrorWord error = EncodeUtf8(text.Object(), buffer, length))
	{
		Reset();
		return {error};
	}
	// Checked after encoding because the limit applies to the UTF-8 bytes, which can outnumber the
	// characters.
	if (static_cast<UInt64>(length) > ID_MAX_LENGTH)
	{
		Reset();
		return TooLongForAnId();
	}
	Id copy;
	if (!copy.Init(buffer.GetFirst(), true))
	{
		Reset();
		return NoCopyOfTheText();
	}
	return Init(copy);
}

String InternedId::ToString() const
{
	return IdText(Get());
}

} // namespace ostrid

// Identifiers: a character pointer and one word that packs the length, the owned bit and a 43-bit hash.
#pragma once

#include "apibase.h"
#include "result.h"

namespace ostrid
{

class String;
class CString;

inline constexpr UInt64 ID_HASH_MASK = 0x7ffffffffffULL;
inline constexpr UInt64 ID_OWNED_BIT = 1ULL << 43;
inline constexpr int ID_LENGTH_SHIFT = 44;
// The length field has 20 bits.
inline constexpr UInt64 ID_MAX_LENGTH = 0xfffffULL;

// Hash of a text: h = h * 31 + byte over the unsigned bytes, 64-bit wrap-around.
constexpr UInt64 IdHash(const Char* text, UInt64 length)
{
	UInt64 hash = 0;
	for (UInt64 i = 0; i < length; ++i)
		hash = hash * 31 + static_cast<UChar>(text[i]);
	return hash;
}

constexpr UInt64 IdWordOf(const Char* text, UInt64 length, Bool owned)
{
	if (text == nullptr || length == 0)
		return 0;
	return (length << ID_LENGTH_SHIFT) | (owned ? ID_OWNED_BIT : 0) | (IdHash(text, length) & ID_HASH_MASK);
}

constexpr UInt64 TextLength(const Char* text)
{
	UInt64 length = 0;
	if (text != nullptr)
		while (text[length] != 0)
			++length;
	return length;
}

constexpr UInt64 IdWordOf(const Char* text)
{
	return IdWordOf(text, TextLength(text), false);
}

// The bare file name of a source path: after its last '/', else after its last '\\', else the whole path.
constexpr const Char* BareFileName(const Char* path)
{
	if (path == nullptr)
		return nullptr;
	const Char* afterSlash = nullptr;
	const Char* afterBackslash = nullptr;
	for (const Char* p = path; *p != 0; ++p)
	{
		if (*p == '/')
			afterSlash = p + 1;
		else if (*p == '\\')
			afterBackslash = p + 1;
	}
	if (afterSlash != nullptr)
		return afterSlash;
	if (afterBackslash != nullptr)
		return afterBackslash;
	return path;
}

// The two words of every identifier, as the host reads them in the records.
struct IdWords
{
	const Char* characters;
	UInt64 word;

	constexpr UInt64 Length() const { return word >> ID_LENGTH_SHIFT; }
	constexpr Bool IsOwned() const { return (word & ID_OWNED_BIT) != 0; }
	constexpr Bool IsEmpty() const { return characters == nullptr || Length() == 0; }
};
static_assert(sizeof(IdWords) == 16);

// Equality as the framework's searches use it: words equal but for the owned bit, then the same pointer or the same text.
Bool IdEquals(const IdWords& a, const IdWords& b);

// A never-owned identifier over constant text.
struct LiteralId : IdWords
{
	static constexpr LiteralId Of(const Char* text) { return LiteralId{{text, IdWordOf(text)}}; }
};
static_assert(sizeof(LiteralId) == 16);

// An identifier that may own a counted copy of its characters, allocated from the host.
class Id : public IdWords
{
public:
	Id() : IdWords{nullptr, 0} {}
	~Id() { ReleaseChars(); }
	Id(const Id& source) : IdWords{nullptr, 0} { Assign(&source); }
	Id& operator=(const Id& source)
	{
		Assign(&source);
		return *this;
	}

	// Empties the Id first. Null or empty text leaves it empty (true). Without copy the text is borrowed; with copy
	// a counted block of length + 1 bytes is taken from the host. False, and empty, when the block cannot be had or
	// the text is longer than the length field can hold.
	Bool Init(const Char* text, Bool copy);
	// Length = bytes before the first zero within maxLength; always copies.
	Bool InitFromBlock(const Char* text, Int maxLength);
	// A copy of the C string's characters in a block the host fills. A null CString is the empty one.
	Bool InitFromCString(const CString& text);
	// A copy of the String's UTF-8 text. False, and empty, when the host cannot convert it or memory is short.
	Bool InitFromString(const String& text);
	// The text as a String (UTF-8 decoding) or a CString; the empty one when anything fails.
	String ToString() const;
	CString ToCString() const;
	// A null source is the empty Id; self-assignment does nothing; an owned source gains one reference.
	void Assign(const IdWords* source);
	// Points at a counted character block (one more reference) with the owned bit; the previous block is released.
	void SetBlock(const Char* block);
	// Owned: drop one reference, free the block at the last. Leaves the Id empty.
	void ReleaseChars();
};
static_assert(sizeof(Id) == 16);

// Releases the characters of a record's identifier field (the records hold plain words).
void ReleaseIdWords(IdWords& id);

// A pointer to a host-owned interned identifier: a counted block whose first two words are an Id.
struct InternedIdBlock
{
	IdWords id;
};

// One reference to a host-interned identifier; null reads as the empty identifier.
class InternedId
{
public:
	InternedId() = default;
	~InternedId() { Reset(); }
	InternedId(const InternedId& other);
	InternedId(InternedId&& other) noexcept : _block(other._block) { other._block = nullptr; }
	InternedId& operator=(const InternedId& other);
	InternedId& operator=(InternedId&& other) noexcept;

	// Each Init lets go of the previous identifier first and leaves this one null when it fails. The host's error is
	// returned; building the temporary copy of a text can fail with OUT_OF_MEMORY, and a text too long for an
	// identifier with ILLEGAL_ARGUMENT.
	Result<void> Init(const IdWords& id);
	Result<void> Init(const Char* text);
	// The characters before the first zero within maxLength.
	Result<void> Init(const Char* text, Int maxLength);
	Result<void> Init(const CString& text);
	Result<void> Init(const String& text);

	// The interned identifier's words; the empty identifier for a null one.
	const IdWords& Get() const;
	const InternedIdBlock* Block() const { return _block; }
	// Where the host writes the interned block of a module's interned-id node (an InternedId is that one word).
	InternedIdBlock** BlockSlot() { return &_block; }
	String ToString() const;
	void Reset();

private:
	InternedIdBlock* _block = nullptr;
};
static_assert(sizeof(InternedId) == sizeof(void*));

} // namespace ostrid

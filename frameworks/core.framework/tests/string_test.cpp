// Strings and C strings against the stand-in's host strings: conversions, copy-on-write, the constant cache, numbers,
// "@" formatting, parsing, identifiers made from and turned into text, and every allocation on those paths failing.
#include "ostrid/arrayadapter.h"
#include "ostrid/errors.h"
#include "ostrid/string.h"

#include "datatypes.h"
#include "hosttest.h"
#include "texts.h"
#include "values.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace ostrid;
using standin::testing::BoundTest;
using texts::Text;

class StringTest : public BoundTest
{
};

// ---- conversions ----

TEST_F(StringTest, TextKeepsItsCharactersThroughEveryForm)
{
	struct Case
	{
		const char* name;
		std::string utf8;
		Int codePoints;
	};
	// Each case gives bytes and code points. "gr\xc3\xbc\xc3\x9f" "e" is 7 bytes but 5 code
	// points, and it is split so that e is not read into the last hex escape. 3000 'w' and a
	// two-byte é make 3001 code points in 3002 bytes.
	const Case cases[] = {
		{"empty", "", 0},
		{"ascii", "abc", 3},
		{"two-byte characters", "gr\xc3\xbc\xc3\x9f" "e", 5},
		{"four-byte character", "smile \xf0\x9f\x98\x80", 7},
		{"line break", "one\ntwo", 7},
		{"longer than the inline buffer", std::string(3000, 'w') + "\xc3\xa9", 3001},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const String string(c.utf8.c_str());
		EXPECT_EQ(Text(string), c.utf8);
		// String lengths count code points.
		EXPECT_EQ(string.GetLength(), c.codePoints);

		const CString cstring(string);
		EXPECT_EQ(Text(cstring), c.utf8);
		// CString lengths count bytes, so the two differ in every case with a multi-byte
		// character.
		EXPECT_EQ(cstring.GetLength(), static_cast<Int>(c.utf8.size()));
		EXPECT_EQ(Text(String(cstring)), c.utf8);

		Id fromString;
		ASSERT_TRUE(fromString.InitFromString(string));
		EXPECT_EQ(fromString.Length(), c.utf8.size());
		// The identifier's word must match IdWordOf over the same bytes; the last argument is
		// false only for the empty text.
		EXPECT_EQ(fromString.word, IdWordOf(c.utf8.c_str(), c.utf8.size(), !c.utf8.empty()));
		Id fromCString;
		ASSERT_TRUE(fromCString.InitFromCString(cstring));
		// Both routes give equal identifiers, and the identifier turns back into the same text in
		// either form.
		EXPECT_TRUE(IdEquals(fromCString, fromString));
		EXPECT_EQ(Text(fromCString.ToString()), c.utf8);
		EXPECT_EQ(Text(fromCString.ToCString()), c.utf8);
	}
}

TEST_F(StringTest, NullStringsReadAsTheEmptyText)
{
	const String none;
	const CString noneC;
	EXPECT_EQ(none.GetLength(), 0);
	EXPECT_EQ(noneC.GetLength(), 0);
	// A null CString still answers a pointer to an empty C string, not nullptr.
	EXPECT_STREQ(noneC.GetCStringPtr(), "");
	const CString converted(none);
	EXPECT_STREQ(converted.GetCStringPtr(), "");
	EXPECT_EQ(Text(String(noneC)), "");
	EXPECT_STREQ(DebuggerText(none), "");
	EXPECT_STREQ(DebuggerText(static_cast<const String*>(nullptr)), "");

	const auto before = standin::memory::AllocationCount();
	Id id;
	// An empty C string succeeds with a zero word and without allocating.
	EXPECT_TRUE(id.InitFromCString(noneC));
	EXPECT_EQ(id.word, 0u);
	EXPECT_EQ(standin::memory::AllocationCount(), before) << "an empty C string needs no block";
	EXPECT_TRUE(id.InitFromString(none));
	// The null String succeeds too and leaves no character pointer.
	EXPECT_EQ(id.characters, nullptr);
}

// The host speaks strict UTF-8: what it cannot convert leaves the result empty and nothing behind.
TEST_F(StringTest, TextTheHostRefusesGivesEmptyResults)
{
	// The host's strict UTF-8 refuses each of these byte sequences, so the String holds no object
	// at all rather than a partial text.
	EXPECT_EQ(String("\xff").Object(), nullptr);
	EXPECT_EQ(String("cut \xc3").Object(), nullptr);
	EXPECT_EQ(String("overlong \xc0\xaf").Object(), nullptr);

	// U+D800 is a surrogate, which a UTF-32 string can hold but UTF-8 cannot encode. That is why
	// the string is built from UTF-32.
	const String surrogate = String::Adopt(standin::MakeStringFromUtf32(U"a\xd800"));
	EXPECT_EQ(CString(surrogate).Object(), nullptr);
	Id id;
	ASSERT_TRUE(id.Init("previous", true));
	// The failed conversion also clears the identifier that held "previous".
	EXPECT_FALSE(id.InitFromString(surrogate));
	EXPECT_EQ(id.characters, nullptr);
	InternedId interned;
	const Result<void> refused = interned.Init(surrogate);
	ASSERT_TRUE(refused.IsError());
	EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(refused.error)),
			  "net.ostrid.interface.illegalargumenterror");

	String kept("ab");
	// A failed append keeps the old text "ab".
	EXPECT_TRUE(kept.Append("\xff").IsError());
	EXPECT_EQ(Text(kept), "ab");

	// Only the host's UTF-8 decoding decodes.
	const auto* decoding = reinterpret_cast<const StringTransformation*>(
		standin::StringTransformationOfDeclaration("net.ostrid.stringdecoding.utf8"));
	const auto* encoding = reinterpret_cast<const StringTransformation*>(
		standin::StringTransformationOfDeclaration("net.ostrid.stringencoding.utf8"));
	EXPECT_EQ(Text(String("ok", decoding)), "ok");
	// The encoding transformation given where the constructor takes a decoding one yields no
	// object.
	EXPECT_EQ(String("ok", encoding).Object(), nullptr);
}

// ---- the host filling the caller's arrays ----

const StringTransformation* Utf8Encoding()
{
	// Looked up by declaration id on each call; both helpers answer the host's own objects.
	return reinterpret_cast<const StringTransformation*>(
		standin::StringTransformationOfDeclaration("net.ostrid.stringencoding.utf8"));
}

const StringTransformation* Utf8Decoding()
{
	return reinterpret_cast<const StringTransformation*>(
		standin::StringTransformationOfDeclaration("net.ostrid.stringdecoding.utf8"));
}

TEST_F(StringTest, TheHostAppendsCTextToTheInlineBufferThroughItsAdapter)
{
	struct Case
	{
		const char* name;
		std::string utf8;
		Bool staysInline;
	};
	const Case cases[] = {
		{"empty", "", true},
		{"short", "gr\xc3\xbc\xc3\x9f" "e", true},
		{"2047 bytes and a zero", std::string(2047, 'i'), true},
		{"5000 characters", std::string(4998, 'h') + "\xc3\xa9", false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const String text(c.utf8.c_str());
		InlineBufferArray buffer;
		const auto allocations = standin::memory::AllocationCount();
		// GetCStringAppendArray writes into the caller's array through its adapter, so the host
		// allocates nothing for it.
		ASSERT_TRUE(text.GetCStringAppendArray(buffer, Utf8Encoding()).IsOk());
		EXPECT_EQ(standin::memory::AllocationCount(), allocations) << "no host block";
		EXPECT_EQ(Text(buffer), c.utf8);
		// Room for a terminating zero without moving.
		buffer.Append(Char(0));
		// The 2047-byte case plus the zero still fits the inline buffer. The 5000-byte case, 4998
		// 'h' and a two-byte é, has moved to a heap block.
		EXPECT_EQ(buffer.IsInlineInUse(), c.staysInline);
	}

	// The text goes after what the array holds; what the host refuses leaves it as it was.
	InlineBufferArray buffer;
	buffer.AppendBlock("ab", 2);
	// A null transformation encodes as UTF-8 here, appending after the existing "ab".
	ASSERT_TRUE(String("cd").GetCStringAppendArray(buffer, nullptr).IsOk());
	EXPECT_EQ(Text(buffer), "abcd");
	const String surrogate = String::Adopt(standin::MakeStringFromUtf32(U"x\xd800"));
	EXPECT_TRUE(surrogate.GetCStringAppendArray(buffer, Utf8Encoding()).IsError());
	// A surrogate cannot be encoded, and a decoding transformation is refused in this direction.
	// In both cases the buffer keeps "abcd".
	EXPECT_TRUE(String("cd").GetCStringAppendArray(buffer, Utf8Decoding()).IsError());
	EXPECT_EQ(Text(buffer), "abcd");
	// Clears the errors the refusals left current, so they do not reach later checks.
	standin::ClearCurrentErrors();

	// The C-string object's form appends its bytes.
	const CString bytes("ef");
	AdapterOf<InlineBufferArray> adapter(buffer);
	// The host interface function answers a null error word on success.
	EXPECT_EQ(hostif::CString::GetCStringAppendArray(bytes.Object(), adapter.Get()), nullptr);
	EXPECT_EQ(Text(buffer), "abcdef");
}

TEST_F(StringTest, Utf32GoesOutAndComesBackWhole)
{
	const std::string utf8 = "gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 \xe2\x82\xac";
	const String text(utf8.c_str());
	BaseArray<Utf32Char> characters;
	characters.Append(U'>');
	// GetUtf32 appends after the existing '>' rather than replacing it.
	ASSERT_TRUE(text.GetUtf32(characters).IsOk());
	EXPECT_EQ(std::u32string(characters.begin(), characters.end()), U">gr\u00fc\u00dfe \U0001F600 \u20ac");

	String back("old");
	const String shared = back;
	// Starts one element in and passes one fewer, skipping the leading '>'.
	ASSERT_TRUE(back.SetUtf32(characters.GetFirst() + 1, characters.GetCount() - 1).IsOk());
	EXPECT_EQ(Text(back), utf8);
	// back shared its object with shared, so SetUtf32 copied before writing and shared still reads
	// "old".
	EXPECT_EQ(Text(shared), "old");

	// What is not a code point is refused and leaves the String as it was.
	const Utf32Char bad[] = {U'a', static_cast<Utf32Char>(0xd800)};
	EXPECT_TRUE(back.SetUtf32(bad, 2).IsError());
	EXPECT_EQ(Text(back), utf8);
	// An array of another element size is refused too.
	InlineBufferArray chars;
	AdapterOf<InlineBufferArray> wrong(chars);
	// InlineBufferArray holds Char elements, not four-byte ones, so the host refuses it before
	// appending anything.
	EXPECT_NE(hostif::String::GetUtf32(text.Object(), wrong.Get()), nullptr);
	EXPECT_EQ(chars.GetCount(), 0);
	standin::ClearCurrentErrors();

	// The C-string object's form decodes its bytes.
	BaseArray<Utf32Char> decoded;
	AdapterOf<BaseArray<Utf32Char>> adapter(decoded);
	EXPECT_EQ(hostif::CString::GetUtf32(CString(utf8.c_str()).Object(), adapter.Get()), nullptr);
	EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), U"gr\u00fc\u00dfe \U0001F600 \u20ac");
}

// ---- transcoding ----

// A transformation object of the test's own: each unit of two characters (a byte pair, high first) becomes one
// character, in blocks of four characters; an odd pair value is refused.
struct PairTransformation
{
	static Int UnitSize(const void*) { return 2; }
	static Int BlockSize(const void*) { return 4; }
	static ErrorWord Convert(const void*, const UInt32* source, Int count, ArrayAdapter* destination, Bool end,
							 Int* consumed, Bool* complete)
	{
		// Units are read two at a time, high unit first: 0x01, 0x02 gives 0x0102. Transcode
		// rejects a source whose size is not a multiple of UnitSize before this runs, as the "five
		// units of two" case shows.
		for (Int k = 0; k + 1 < count; k += 2)
		{
			const UInt32 value = source[k] << 8 | source[k + 1];
			// Odd combined values are refused, so a test can see the object's own error come back
			// through Transcode.
			if (value % 2 != 0)
				return standin::datatypes::CurrentError("net.ostrid.interface.unexpectederror");
			// AppendZero grows the destination by one zeroed element and answers its address, or
			// nullptr when the array cannot grow.
			auto* slot = static_cast<UInt32*>(arrayentry::AppendZero::Call(destination));
			if (slot == nullptr)
				return standin::HostOutOfMemoryError();
			*slot = value;
		}
		*consumed = count;
		*complete = end;
		// All of the source counts as consumed, and the conversion is complete only when the
		// caller marks the end.
		return nullptr;
	}

	const StringTransformation* Get() const
	{
		// Made once and kept for the process, so every Get answers the same object.
		static const ObjectInstance* object = standin::MakeTransformation(
			"net.ostrid.interface.stringdecoding", {&UnitSize, &BlockSize, &Convert});
		return reinterpret_cast<const StringTransformation*>(object);
	}
};

std::string ErrorText(ErrorWord error)
{
	// Gives the error's description for assertion messages; it is called only when a result is not
	// ok.
	return standin::DescribeError(static_cast<const ObjectInstance*>(error));
}

TEST_F(StringTest, TranscodingRunsTheCharactersThroughTheObject)
{
	// Longer than the objects' 64-character blocks: 120 characters, 280 bytes, the last whole block of which ends
	// inside a four-byte sequence.
	std::string mixed;
	// 40 repetitions of one ASCII, one two-byte and one four-byte character: 3 code points in 7
	// bytes each, 120 and 280 in all.
	for (int k = 0; k < 40; ++k)
		mixed += "a\xc3\xa9\xf0\x9f\x98\x80";
	for (const std::string& utf8 : {std::string(), std::string("gr\xc3\xbc\xc3\x9f" "e"), std::string(64, 'b'), mixed})
	{
		SCOPED_TRACE(utf8.size());
		// Encoding makes one character of each UTF-8 byte; decoding makes the text again.
		const Result<String> bytes = Transcode(String(utf8.c_str()), Utf8Encoding());
		ASSERT_TRUE(bytes.IsOk()) << ErrorText(bytes.error);
		std::u32string expected;
		for (char c : utf8)
			expected += static_cast<char32_t>(static_cast<UChar>(c));
		EXPECT_EQ(standin::Utf32Of(bytes.value.Object()), expected);
		const Result<String> decoded = Transcode(bytes.value, Utf8Decoding());
		ASSERT_TRUE(decoded.IsOk()) << ErrorText(decoded.error);
		EXPECT_EQ(Text(decoded.value), utf8);
	}

	// Units of two characters, in blocks of four.
	const PairTransformation pairs;
	// Six units make one block of four and two more: 0x01 0x02 gives 0x0102, 0x01 0x42 gives
	// 0x0142, 0x02 0x44 gives 0x0244. All are even, so none is refused.
	const Result<String> paired = Transcode(String::Adopt(standin::MakeStringFromUtf32(U"\x01\x02\x01\x42\x02\x44")),
										   pairs.Get());
	ASSERT_TRUE(paired.IsOk()) << ErrorText(paired.error);
	EXPECT_EQ(standin::Utf32Of(paired.value.Object()), U"\x0102\x0142\x0244");
}

TEST_F(StringTest, TranscodingFailuresNameTheirCause)
{
	const PairTransformation pairs;
	struct Case
	{
		const char* name;
		std::u32string text;
		const StringTransformation* transformation;
		const char* kind;
		const char* message;
	};
	// Five units cannot split into pairs; 0x01 0x03 combines to 0x0103, which is odd; a lone 0xc3
	// is a cut sequence; 0x100 cannot be a byte; U+D800 has no UTF-8 form.
	const Case cases[] = {
		{"five units of two", U"abcde", pairs.Get(), "net.ostrid.interface.illegalstateerror",
		 "source size 5 must be a multiple of 2."},
		{"no object", U"abc", nullptr, "net.ostrid.interface.nullptrerror", nullptr},
		{"the object refuses a unit", U"\x01\x02\x01\x03", pairs.Get(), "net.ostrid.interface.unexpectederror",
		 nullptr},
		{"bytes that are not UTF-8", U"a\xc3", Utf8Decoding(), "net.ostrid.interface.illegalargumenterror", nullptr},
		{"a unit beyond a byte", U"a\x100", Utf8Decoding(), "net.ostrid.interface.illegalargumenterror", nullptr},
		{"a character UTF-8 cannot hold", U"a\xd800", Utf8Encoding(), "net.ostrid.interface.illegalargumenterror",
		 nullptr},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const String text = String::Adopt(standin::MakeStringFromUtf32(c.text));
		const Result<String> converted = Transcode(text, c.transformation);
		ASSERT_TRUE(converted.IsError());
		// A failed transcode gives no String object either.
		EXPECT_EQ(converted.value.Object(), nullptr);
		const auto* error = static_cast<const ObjectInstance*>(converted.error);
		EXPECT_EQ(standin::ErrorKindOf(error), c.kind);
		if (c.message != nullptr)
		{
			EXPECT_EQ(standin::TextOf(hostif::virt::Error::GetMessage(error)), c.message);
		}
		// A failed transcode never changes the source text.
		EXPECT_EQ(standin::Utf32Of(text.Object()), c.text);
		standin::ClearCurrentErrors();
	}
}

// ---- copy-on-write ----

// The same steps for both kinds.
template <typename S>
void ExpectMakeWritableSteps(const char* text)
{
	SCOPED_TRACE(text);
	// An empty one gets a new object of its own at the new-object location.
	S fresh;
	// An empty holder gets a new object with one reference. The live-block listing names where it
	// was allocated, so a changed allocation site fails the check below.
	auto* made = fresh.MakeWritable(false);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(ReadCounter(made), REFERENCE_UNIT);
	const std::vector<std::string> live = standin::memory::DescribeLiveBlocks(1000);
	EXPECT_NE(std::find_if(live.begin(), live.end(),
						   [](const std::string& line) { return line.ends_with("from baseref.h(802)"); }),
			  live.end());

	// A private one is changed in place; a shared one is copied at the copy location and the other holder keeps the
	// old object.
	S one(text);
	// A sole holder is already writable, so MakeWritable answers the same object.
	EXPECT_EQ(one.MakeWritable(false), one.Object());
	S two = one;
	const auto* shared = one.Object();
	auto* copy = two.MakeWritable(false);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, shared);
	EXPECT_EQ(one.Object(), shared);
	// After the copy each object has exactly one holder.
	EXPECT_EQ(ReadCounter(shared), REFERENCE_UNIT);
	EXPECT_EQ(ReadCounter(copy), REFERENCE_UNIT);
	EXPECT_EQ(Text(two), text);

	// A copy that cannot be made leaves the target, or with clearOnFailure empties it and drops its reference.
	S three = one;
	// Fails the first allocation made after this call, which is the copy.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(three.MakeWritable(false), nullptr);
	EXPECT_EQ(three.Object(), shared);
	// one and three hold shared while two has its own copy, so two units.
	EXPECT_EQ(ReadCounter(shared), 2 * REFERENCE_UNIT);
	standin::memory::FailAllocation(1);
	EXPECT_EQ(three.MakeWritable(true), nullptr);
	EXPECT_EQ(three.Object(), nullptr);
	// The cleared target gave its reference back, leaving one.
	EXPECT_EQ(ReadCounter(shared), REFERENCE_UNIT);
}

TEST_F(StringTest, MakeWritableCopiesOnlyWhatIsShared)
{
	ExpectMakeWritableSteps<String>("text");
	ExpectMakeWritableSteps<CString>("text");
	const std::vector<std::string> live = standin::memory::DescribeLiveBlocks(1000);
	// Once both helpers return, every object they allocated on the copy-on-write paths has been
	// released.
	EXPECT_EQ(std::count_if(live.begin(), live.end(),
							[](const std::string& line) { return line.find("baseref.h(80") != std::string::npos; }),
			  0);
}

TEST_F(StringTest, LiteralsComeFromTheHostsCacheAndAreNeverChangedInPlace)
{
	const auto before = standin::memory::Live();
	const String first = String::Literal("nullptr");
	const String second = String::Literal("nullptr");
	ASSERT_NE(first.Object(), nullptr);
	// Both calls answer the same cached object.
	EXPECT_EQ(first.Object(), second.Object());
	EXPECT_EQ(Text(first), "nullptr");
	// A literal's counter is at or above the persistent value, so drops never free it and it is
	// never writable in place.
	EXPECT_GE(ReadCounter(first.Object()), PERSISTENT_COUNTER);
	const CString c = CString::Literal("x");
	EXPECT_EQ(c.Object(), CString::Literal("x").Object());
	// Fetching literals allocates no block.
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "literals are not copied";

	String changed = first;
	// changed shares the literal, so the append copies it; the cached literal still reads
	// "nullptr" afterwards.
	changed += "!";
	EXPECT_EQ(Text(changed), "nullptr!");
	EXPECT_EQ(Text(String::Literal("nullptr")), "nullptr");
	EXPECT_EQ(String::Literal("").GetLength(), 0);
}

// ---- joining ----

TEST_F(StringTest, AppendsChangeOnlyTheirOwnString)
{
	const String original("ab");
	String joined = original;
	// joined starts out sharing original's object, so the first append copies and original keeps
	// "ab".
	joined += "cd";
	joined += CString("ef");
	joined += String("gh");
	EXPECT_EQ(Text(joined), "abcdefgh");
	EXPECT_EQ(Text(original), "ab");
	EXPECT_EQ(Text(original + "xy"), "abxy");
	EXPECT_EQ(Text(original), "ab");

	String self("ab");
	// Appending a String to itself gives the doubled text "abab".
	ASSERT_TRUE(self.Append(self).IsOk());
	EXPECT_EQ(Text(self), "abab");

	// Appending to an empty String shares the other's object.
	const auto before = standin::memory::AllocationCount();
	String empty;
	empty += original;
	// Appending to an empty String just takes a reference to the other's object, without
	// allocating.
	EXPECT_EQ(empty.Object(), original.Object());
	EXPECT_EQ(standin::memory::AllocationCount(), before);

	// The name, '@', then the value in lowercase hex without leading zeros; 0 gives a single "0".
	EXPECT_EQ(Text(MethodIdString(LiteralId::Of("Alloc"), 0xd4943981fe847ee3ULL)), "Alloc@d4943981fe847ee3");
	EXPECT_EQ(Text(MethodIdString(LiteralId::Of("Free"), 0)), "Free@0");
	EXPECT_EQ(Text(StringWithHex(original, 0x1fULL)), "ab@1f");
	EXPECT_EQ(Text(original), "ab");
	EXPECT_EQ(Text(GetLineEnd()), "\n");
	EXPECT_EQ(Text(GetLineEndC()), "\n");
}

// ---- numbers ----

// A statement holding only the "int" option.
struct Statement
{
	FormatStatement statement;

	explicit Statement(const char* intStyle)
	{
		// Without a style the statement stays empty, which the number cases treat differently from
		// having no statement at all.
		if (intStyle != nullptr)
		{
			EXPECT_TRUE(statement.Set(CString::Literal("int"), CString(intStyle)).IsOk());
		}
	}
};

TEST_F(StringTest, NumbersUseTheirWidthAndTheStatementsStyle)
{
	struct Case
	{
		const char* name;
		std::function<String(const FormatStatement*)> format;
		const char* withoutStatement;
		const char* plainStatement;
		const char* hexStatement;
	};
	// Hex shows two's complement in the value's own width: -5 is 0xfb as Char, 0xfffb as Int16,
	// 0xfffffffb as Int32. Chars print as characters only without a statement. Floats ignore the
	// hex style, and -0.0001 prints as 0 without a sign.
	const Case cases[] = {
		{"Int32 -5", [](auto* s) { return ToString(Int32(-5), s); }, "-5", "-5", "0xfffffffb"},
		{"Int16 -5", [](auto* s) { return ToString(Int16(-5), s); }, "-5", "-5", "0xfffb"},
		{"Int64 -5", [](auto* s) { return ToString(Int64(-5), s); }, "-5", "-5", "0xfffffffffffffffb"},
		{"Char A", [](auto* s) { return ToString(Char('A'), s); }, "A", "65", "0x41"},
		{"Char -5", [](auto* s) { return ToString(Char(-5), s); }, nullptr, "-5", "0xfb"},
		{"UChar z", [](auto* s) { return ToString(UChar('z'), s); }, "z", "122", "0x7a"},
		{"UInt16 max", [](auto* s) { return ToString(UInt16(65535), s); }, "65535", "65535", "0xffff"},
		{"UInt32 max", [](auto* s) { return ToString(UInt32(0xffffffffu), s); }, "4294967295", "4294967295",
		 "0xffffffff"},
		{"UInt64 max", [](auto* s) { return ToString(std::numeric_limits<UInt64>::max(), s); },
		 "18446744073709551615", "18446744073709551615", "0xffffffffffffffff"},
		{"16-bit character", [](auto* s) { return ToString(Utf16Char(0xffff), s); }, "65535", "65535", "0xffff"},
		{"32-bit character", [](auto* s) { return ToString(Utf32Char(U'A'), s); }, "65", "65", "0x41"},
		{"Float32", [](auto* s) { return ToString(Float32(1.5f), s); }, "1.5", "1.5", "1.5"},
		{"Float64 third", [](auto* s) { return ToString(1.0 / 3.0, s); }, "0.333", "0.333", "0.333"},
		{"Float64 whole", [](auto* s) { return ToString(-2.0, s); }, "-2", "-2", "-2"},
		{"Float64 tiny", [](auto* s) { return ToString(-0.0001, s); }, "0", "0", "0"},
		{"pointer", [](auto* s) { return ToString(reinterpret_cast<const void*>(0x1234), s); }, "0x1234", "0x1234",
		 "0x1234"},
	};
	const Statement plain(nullptr);
	const Statement hex("x");
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		// Char -5 has no expected text without a statement, so that form is skipped for it.
		if (c.withoutStatement != nullptr)
		{
			EXPECT_EQ(Text(c.format(nullptr)), c.withoutStatement);
		}
		EXPECT_EQ(Text(c.format(&plain.statement)), c.plainStatement);
		EXPECT_EQ(Text(c.format(&hex.statement)), c.hexStatement);
	}
}

TEST_F(StringTest, PointersFollowTheCallersIntStyleUnlessItIsEmpty)
{
	const void* pointer = reinterpret_cast<const void*>(0xabcULL);
	const Statement empty("");
	const Statement decimal("d");
	const Statement upper("X");
	// An empty int style leaves pointers in the default 0x form. "d" prints 0xabc as 2748, and "X"
	// uses capital digits.
	EXPECT_EQ(Text(ToString(pointer, &empty.statement)), "0xabc");
	EXPECT_EQ(Text(ToString(pointer, &decimal.statement)), "2748");
	EXPECT_EQ(Text(ToString(pointer, &upper.statement)), "0xABC");
	// A null pointer prints as 0x0.
	EXPECT_EQ(Text(ToString(static_cast<const void*>(nullptr))), "0x0");
	EXPECT_EQ(Text(upper.statement.Get(CString::Literal("int"))), "X") << "the caller's statement is left alone";
}

// ---- "@" formatting ----

// A host object in the shared method-table layout whose ToString answers its text, or fails.
struct TextObject
{
	// The first member, so the object's address is also the address of this pointer, where the
	// host reads any object's table.
	const UChar* table;
	const char* text;

	static void ToString(const void* self, Result<StringObject*>* out, const FormatStatement*)
	{
		const auto* object = static_cast<const TextObject*>(self);
		*out = {};
		if (object->text == nullptr)
		{
			// A null text fails with the declared unexpected-error object.
			out->error = const_cast<ObjectInstance*>(DeclarationObject(hostif::decl::ErrorUnexpected::reference));
			return;
		}
		out->value = standin::MakeString(object->text);
	}

	static const std::vector<UChar>& Table()
	{
		// Built once, as a zeroed buffer of the layout's size.
		static const std::vector<UChar> table = [] {
			const standin::VirtualLayout& layout = standin::Layout();
			std::vector<UChar> t(layout.size, 0);
			const UInt64 size = layout.size;
			// The table's own size goes at byte 8.
			std::memcpy(t.data() + 8, &size, sizeof(size));
			const UInt64 displacement = layout.DisplacementOf("net.ostrid.interface.object");
			t[displacement] = 1;
			void* function = reinterpret_cast<void*>(&TextObject::ToString);
			// Slots start one byte past the interface's displacement and lie 16 bytes apart;
			// ToString's function pointer goes into its slot.
			std::memcpy(t.data() + displacement + 1 + 16 * hostif::virt::Object::SLOT_ToString, &function,
						sizeof(function));
			return t;
		}();
		return table;
	}

	// Every TextObject shares the one table.
	explicit TextObject(const char* t) : table(Table().data()), text(t) {}
	const ObjectInstance* Get() const { return reinterpret_cast<const ObjectInstance*>(this); }
};

TEST_F(StringTest, EachAtTakesTheNextArgumentsText)
{
	const TextObject described("a described object");
	const ObjectInstance* none = nullptr;
	Id id;
	ASSERT_TRUE(id.Init("net.ostrid.x", true));
	struct Case
	{
		std::function<String()> format;
		const char* expected;
	};
	// Each @ takes the next argument's text. A null object reads as nullptr, an @ without an
	// argument stays as it is, and extra arguments are ignored.
	const Case cases[] = {
		{[] { return FormatString("Offset mismatch of member @ of @.", String("size"), Int64(16)); },
		 "Offset mismatch of member size of 16."},
		{[&] { return FormatString("No known conversion from @ to @.", "text", none); },
		 "No known conversion from text to nullptr."},
		{[] { return FormatString("source size @ must be a multiple of @.", Int64(5), Int64(2)); },
		 "source size 5 must be a multiple of 2."},
		{[&] { return FormatString("Error while initializing data type: @", described.Get()); },
		 "Error while initializing data type: a described object"},
		{[&] { return FormatString("@ @ @ @", id, CString("c"), Int32(-1), 0.25); }, "net.ostrid.x c -1 0.25"},
		{[] { return FormatString("@ and @", "one"); }, "one and @"},
		{[] { return FormatString("@", nullptr); }, "nullptr"},
		{[] { return FormatString("no placeholder", Int64(1)); }, "no placeholder"},
		{[] { return FormatString("gr\xc3\xbc\xc3\x9f @", "\xc3\xa9"); }, "gr\xc3\xbc\xc3\x9f \xc3\xa9"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Text(c.format()), c.expected);

	// A null formatted block gives a String without an object.
	EXPECT_EQ(TakeFormattedString(nullptr).Object(), nullptr);
	EXPECT_EQ(Text(CString::FromFormatted(FormatCString("@-@", Int64(1), Int64(2)))), "1-2");
	EXPECT_STREQ(DebuggerText(String("watch")), "watch");
	EXPECT_STREQ(DebuggerText(LiteralId::Of("net.ostrid.y")), "net.ostrid.y");
	const std::string longText(1500, 'l');
	// Debugger text of a 1500-byte string is cut to 1023 bytes.
	EXPECT_EQ(std::strlen(DebuggerText(String(longText.c_str()))), 1023u);
}

TEST_F(StringTest, ManyArgumentsAndAFailingFormatter)
{
	std::string pattern;
	std::string expected;
	std::vector<Int64> values;
	for (Int64 k = 0; k < 20; ++k)
	{
		pattern += "@,";
		expected += std::to_string(k) + ",";
		values.push_back(k);
	}
	std::vector<const void*> arguments;
	std::vector<StringFormatter> functions;
	// values is complete before its addresses are taken, so no later push_back can move the
	// elements they point at.
	for (const Int64& value : values)
	{
		arguments.push_back(&value);
		functions.push_back(&formatters::Int64Value);
	}
	// Twenty arguments, each with its own formatter at the same index of the parallel array.
	EXPECT_EQ(Text(TakeFormattedString(FormatCStringTemplate(pattern.c_str(), 20, arguments.data(), functions.data()))),
			  expected);

	// The formatter's error ends the formatting: no holder, nothing left behind.
	const TextObject failing(nullptr);
	// The failing argument's error discards the text already formatted: the C form answers nullptr
	// and the String has no object.
	EXPECT_EQ(FormatCString("before @ @ after", Int64(1), failing.Get()), nullptr);
	EXPECT_EQ(FormatString("@", failing.Get()).Object(), nullptr);
}

// ---- every allocation failing ----

// Each operation answers the text it made, or FAILED for its documented fallback (the empty result, false, an
// error), having checked that the fallback left nothing half done.
const std::string FAILED = "<failed>";

struct Operation
{
	const char* name;
	std::function<std::string()> run;
};

TEST_F(StringTest, EveryAllocationThatFailsGivesTheFallbackAndLeaksNothing)
{
	const String shared("ab");
	const CString sharedC("ab");
	const Statement hex("x");
	const String longer((std::string(100, 'l') + "\xc3\xa9").c_str());
	// Each lambda answers its text or "ok" on success and FAILED when it saw the clean fallback.
	// Any other text means the fallback left changes behind, which fails the comparison with
	// FAILED.
	const Operation operations[] = {
		{"String from C text", [] { return String("gr\xc3\xbc\xc3\x9f" "e").Object() ? "ok" : FAILED; }},
		{"CString from String", [&] { return CString(shared).Object() ? "ok" : FAILED; }},
		{"CString from C text", [] { return CString("ab").Object() ? "ok" : FAILED; }},
		{"String from CString", [&] { return String(sharedC).Object() ? "ok" : FAILED; }},
		{"append C text",
		 [&] {
			 String s = shared;
			 const Result<void> appended = s.Append("cd");
			 if (appended.IsOk())
				 return Text(s);
			 // Text still "ab" means the failed append left the String untouched.
			 return Text(s) == "ab" ? FAILED : "changed on failure";
		 }},
		{"append CString",
		 [&] {
			 String s = shared;
			 const Result<void> appended = s.Append(sharedC);
			 if (appended.IsOk())
				 return Text(s);
			 return Text(s) == "ab" ? FAILED : "changed on failure";
		 }},
		{"String + C text", [&] { return (shared + "cd").Object() ? "ok" : FAILED; }},
		{"Int32", [] { return ToString(Int32(7)).Object() ? "ok" : FAILED; }},
		{"Float64", [] { return ToString(0.5).Object() ? "ok" : FAILED; }},
		{"pointer", [&] { return ToString(static_cast<const void*>(&shared), &hex.statement).Object() ? "ok" : FAILED; }},
		{"method id", [] { return MethodIdString(LiteralId::Of("Alloc"), 0x1f).Object() ? "ok" : FAILED; }},
		{"String and hex", [&] { return StringWithHex(shared, 0x1f).Object() ? "ok" : FAILED; }},
		{"format", [&] { return FormatString("@ @ @", shared, Int64(1), &shared).Object() ? "ok" : FAILED; }},
		{"Id to String",
		 [] {
			 Id id;
			 id.Init("handler", false);
			 return id.ToString().Object() ? "ok" : FAILED;
		 }},
		{"Id to CString",
		 [] {
			 Id id;
			 id.Init("handler", false);
			 return id.ToCString().Object() ? "ok" : FAILED;
		 }},
		{"Id from String",
		 [&] {
			 Id id;
			 const Bool made = id.InitFromString(shared);
			 // A failed conversion must leave the identifier's word zero.
			 return made ? "ok" : (id.word == 0 ? FAILED : "not empty on failure");
		 }},
		{"Id from CString",
		 [&] {
			 Id id;
			 const Bool made = id.InitFromCString(sharedC);
			 return made ? "ok" : (id.word == 0 ? FAILED : "not empty on failure");
		 }},
		{"interned from text",
		 [] {
			 InternedId id;
			 const Result<void> made = id.Init("net.ostrid.failing");
			 // A failed interning must hold no block.
			 return made.IsOk() ? "ok" : (id.Block() == nullptr ? FAILED : "held on failure");
		 }},
		{"interned from String",
		 [&] {
			 InternedId id;
			 const Result<void> made = id.Init(shared);
			 return made.IsOk() ? "ok" : (id.Block() == nullptr ? FAILED : "held on failure");
		 }},
		{"UTF-32 of a String",
		 [&] {
			 BaseArray<Utf32Char> characters;
			 const Result<void> got = shared.GetUtf32(characters);
			 if (got.IsOk())
				 return std::to_string(characters.GetCount());
			 return characters.GetCount() == 0 ? FAILED : "changed on failure";
		 }},
		{"String from UTF-32",
		 [&] {
			 String s = shared;
			 if (s.SetUtf32(U"xyz", 3).IsOk())
				 return Text(s);
			 return Text(s) == "ab" ? FAILED : "changed on failure";
		 }},
		{"transcoding", [&] { return Transcode(shared, Utf8Encoding()).IsOk() ? "ok" : FAILED; }},
		{"transcoding more than a block",
		 [&] {
			 const Result<String> bytes = Transcode(longer, Utf8Encoding());
			 // 101 code points in 102 bytes give 102 characters, more than one block of the
			 // transformation.
			 return bytes.IsOk() ? std::to_string(bytes.value.GetLength()) : FAILED;
		 }},
	};
	for (const Operation& operation : operations)
	{
		SCOPED_TRACE(operation.name);
		const Int start = standin::memory::AllocationCount();
		// The unfailed run must succeed and allocate at least once. Its count gives the number of
		// allocations to fail in turn.
		const std::string whole = operation.run();
		const Int allocations = standin::memory::AllocationCount() - start;
		ASSERT_NE(whole, FAILED);
		ASSERT_GT(allocations, 0);
		standin::ClearCurrentErrors();
		// Taken after the successful run, so anything that run keeps in place for later counts as
		// already there.
		const auto before = standin::memory::Live();
		for (Int n = 1; n <= allocations; ++n)
		{
			// Fails only the n-th allocation of the next run; 0 turns failing off again.
			standin::memory::FailAllocation(n);
			EXPECT_EQ(operation.run(), FAILED) << "allocation " << n << " of " << allocations;
			standin::memory::FailAllocation(0);
			standin::ClearCurrentErrors();
			// Each fallback must free everything it allocated before the failure.
			EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "allocation " << n;
		}
	}
}

// ---- parsing ----

template <typename T>
struct Scanned
{
	T value{};
	Bool error = false;
	Int position = 0;
};

template <typename T>
Scanned<T> Scan(const char* text)
{
	Scanned<T> scanned;
	const String string(text);
	// ScanParameter reads from the position, moves it past what it read, and sets the error flag
	// for text it cannot store.
	ScanParameter<T>(&scanned.value, string.Object(), &scanned.position, &scanned.error);
	return scanned;
}

TEST_F(StringTest, ScannersFlagValuesTheTargetCannotHold)
{
	struct Case
	{
		const char* name;
		std::function<std::pair<Float64, Bool>()> scan;
		Float64 stored;
		Bool error;
	};
	auto as = [](auto scanned) { return std::pair<Float64, Bool>(static_cast<Float64>(scanned.value), scanned.error); };
	// Overflowing integers keep the value wrapped to their width and flag an error: 300 becomes 44
	// (300 - 256), 40000 becomes -25536, -1 as UInt16 becomes 65535, 2^64 as UInt64 becomes 0. An
	// out-of-range Float32 stores 0, while Float64 overflow stores infinity.
	const Case cases[] = {
		{"Int8 300", [&] { return as(Scan<std::int8_t>("300")); }, 44, true},
		{"Int8 -129", [&] { return as(Scan<std::int8_t>("-129")); }, 127, true},
		{"Int8 -128", [&] { return as(Scan<std::int8_t>("-128")); }, -128, false},
		{"UInt8 255", [&] { return as(Scan<std::uint8_t>("255")); }, 255, false},
		{"UInt8 256", [&] { return as(Scan<std::uint8_t>("256")); }, 0, true},
		{"Int16 40000", [&] { return as(Scan<Int16>("40000")); }, -25536, true},
		{"UInt16 -1", [&] { return as(Scan<UInt16>("-1")); }, 65535, true},
		{"Int32 2^31", [&] { return as(Scan<Int32>("2147483648")); }, -2147483648.0, true},
		{"UInt32 2^32-1", [&] { return as(Scan<UInt32>(" 4294967295")); }, 4294967295.0, false},
		{"Int64 max", [&] { return as(Scan<Int64>("9223372036854775807")); }, 9223372036854775807.0, false},
		{"Int64 beyond", [&] { return as(Scan<Int64>("9223372036854775808")); }, -9223372036854775808.0, true},
		{"UInt64 beyond", [&] { return as(Scan<UInt64>("18446744073709551616")); }, 0, true},
		{"no digits", [&] { return as(Scan<Int32>("abc")); }, 0, true},
		{"Float32 1e39", [&] { return as(Scan<Float32>("1e39")); }, 0, true},
		{"Float32 -1e39", [&] { return as(Scan<Float32>("-1e39")); }, 0, true},
		{"Float32 largest", [&] { return as(Scan<Float32>("3.4028234663852886e38")); },
		 static_cast<Float64>(std::numeric_limits<Float32>::max()), false},
		{"Float32 1.5", [&] { return as(Scan<Float32>("1.5")); }, 1.5, false},
		{"Float64 1e39", [&] { return as(Scan<Float64>("1e39")); }, 1e39, false},
		{"Float64 beyond", [&] { return as(Scan<Float64>("1e999")); }, std::numeric_limits<Float64>::infinity(), true},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const auto [stored, error] = c.scan();
		EXPECT_EQ(error, c.error);
		EXPECT_EQ(stored, c.stored);
	}
	// Leading spaces are skipped and the position ends after the digits: two spaces and two digits
	// give 4.
	EXPECT_EQ(Scan<Int32>("  42 rest").position, 4);
}

TEST_F(StringTest, ScanStringFillsTargetsUntilTheTextStopsMatching)
{
	Int32 width = 0;
	Float64 height = 0;
	Result<Int> scanned = ScanString(String("w=12 h=3.5"), String("w=@ h=@"), width, height);
	ASSERT_TRUE(scanned.IsOk());
	// Answers the number of targets filled.
	EXPECT_EQ(scanned.value, 2);
	EXPECT_EQ(width, 12);
	EXPECT_EQ(height, 3.5);

	std::int8_t small = 0;
	Int32 next = 0;
	scanned = ScanString(String("300 7"), String("@ @"), small, next);
	EXPECT_EQ(scanned.value, 0) << "a value that does not fit ends the scan";
	// The scan stops at the first value that fails, so next keeps 0.
	EXPECT_EQ(next, 0);

	scanned = ScanString(String("w:12"), String("w=@"), width);
	// Text that does not match the pattern's literal part fills nothing.
	EXPECT_EQ(scanned.value, 0);
}

// ---- interned identifiers ----

TEST_F(StringTest, InternedIdsOfOneTextShareTheHostsBlock)
{
	const auto before = standin::memory::Live();
	{
		InternedId fromLiteral;
		InternedId fromText;
		InternedId fromBlock;
		InternedId fromCString;
		InternedId fromString;
		ASSERT_TRUE(fromLiteral.Init(LiteralId::Of("net.ostrid.shared")).IsOk());
		ASSERT_TRUE(fromText.Init("net.ostrid.shared").IsOk());
		// The first 17 bytes of "net.ostrid.shared.more" are "net.ostrid.shared", the same text as
		// the others.
		ASSERT_TRUE(fromBlock.Init("net.ostrid.shared.more", 17).IsOk());
		ASSERT_TRUE(fromCString.Init(CString("net.ostrid.shared")).IsOk());
		ASSERT_TRUE(fromString.Init(String("net.ostrid.shared")).IsOk());
		const InternedIdBlock* block = fromLiteral.Block();
		ASSERT_NE(block, nullptr);
		for (const InternedId* id : {&fromText, &fromBlock, &fromCString, &fromString})
			EXPECT_EQ(id->Block(), block);
		// Five holders, five references on the one block.
		EXPECT_EQ(ReadCounter(block), 5 * REFERENCE_UNIT);
		EXPECT_EQ(Text(fromString.ToString()), "net.ostrid.shared");

		const InternedId copy = fromLiteral;
		EXPECT_EQ(ReadCounter(block), 6 * REFERENCE_UNIT);

		// Re-interning its own identifier, as its only holder, reads the identifier before letting the block go.
		InternedId alone;
		ASSERT_TRUE(alone.Init("net.ostrid.alone").IsOk());
		ASSERT_TRUE(alone.Init(alone.Get()).IsOk());
		EXPECT_EQ(Text(alone.ToString()), "net.ostrid.alone");
		// The re-interned identifier finds the same block and keeps a single reference.
		EXPECT_EQ(ReadCounter(alone.Block()), REFERENCE_UNIT);
	}
	EXPECT_EQ(standin::memory::Live().blocks, before.blocks) << "the last reference frees the interned block";

	const InternedId none;
	// A default InternedId holds no block; it has a zero word and the empty text.
	EXPECT_EQ(none.Get().word, 0u);
	EXPECT_EQ(none.ToString().GetLength(), 0);
}

TEST_F(StringTest, InternedIdReportsWhyTheTextCouldNotBeCopied)
{
	InternedId id;
	ASSERT_TRUE(id.Init("net.ostrid.before").IsOk());
	// Failing the first allocation of the next Init makes copying the text fail.
	standin::memory::FailAllocation(1);
	const Result<void> failed = id.Init("net.ostrid.after");
	ASSERT_TRUE(failed.IsError());
	// The failed Init has let go of the block for "net.ostrid.before" rather than keeping it.
	EXPECT_EQ(id.Block(), nullptr);
	const auto* error = static_cast<const ObjectInstance*>(failed.error);
	EXPECT_EQ(standin::ErrorKindOf(error), "net.ostrid.interface.outofmemoryerror");
	const SourceLocation* location = ErrorLocation(error);
	ASSERT_NE(location, nullptr);
	EXPECT_STREQ(BareFileName(location->file), "resultbase.cpp");
	// The error records where the shortage was reported, in resultbase.cpp.
	EXPECT_EQ(location->line, 1228);

	// A text the length field cannot hold is the caller's mistake, not a shortage.
	const std::string tooLong(ID_MAX_LENGTH + 1, 'x');
	const Result<void> refused = id.Init(tooLong.c_str());
	ASSERT_TRUE(refused.IsError());
	EXPECT_EQ(standin::ErrorKindOf(static_cast<const ObjectInstance*>(refused.error)),
			  "net.ostrid.interface.illegalargumenterror");
	// Clears the current errors that the two failures left.
	standin::ClearCurrentErrors();
}

} // namespace

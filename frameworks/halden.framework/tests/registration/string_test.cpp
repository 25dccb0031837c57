// String copies of the classic interface: a shared reference constructed in place, and the text as a new C string.
#include "hld_string.h"

#include "binding.h"
#include "registrationtest.h"
#include "memory.h"
#include "ostrid/refcount.h"
#include "values.h"

#include <cstring>
#include <new>
#include <string>

namespace
{

using namespace ostrid;
using registrationtest::RegistrationTest;

class StringCopyTest : public RegistrationTest
{
};

TEST_F(StringCopyTest, CopyToNewCStringWritesTheTextInTheEncoding)
{
	struct Case
	{
		const char* name;
		std::string text;
		STRINGENCODING encoding;
		std::string bytes;
	} cases[] = {
		{"ascii", "abc", STRINGENCODING_UTF8, "abc"},
		{"UTF-8", "gr\xc3\xbc\xc3\x9f", STRINGENCODING_UTF8, "gr\xc3\xbc\xc3\x9f"},
		{"8-bit", "gr\xc3\xbc\xc3\x9f", STRINGENCODING_8BIT, "gr\xfc\xdf"},
		{"7-bit", "gr\xc3\xbc\xc3\x9f", STRINGENCODING_7BIT, "gr??"},
		{"beyond 8 bits", "\xe2\x82\xac", STRINGENCODING_8BIT, "?"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		const String text(c.text.c_str());
		// The copy comes from the host allocator and is released with hostif::System::Free.
		Char* copy = CopyToNewCString(text, c.encoding);
		ASSERT_NE(copy, nullptr);
		// The block is two bytes longer than the text: for "abc" that is 5.
		EXPECT_EQ(standin::memory::SizeOf(copy), static_cast<Int>(c.bytes.size() + 2));
		EXPECT_EQ(std::string(copy), c.bytes);
		EXPECT_EQ(copy[c.bytes.size()], 0);
		hostif::System::Free(copy);
	}
}

TEST_F(StringCopyTest, CopyToNewCStringOfAnEmptyTextIsNull)
{
	// Both a String without an object and an empty one answer null, not an empty C string.
	EXPECT_EQ(CopyToNewCString(String(), STRINGENCODING_UTF8), nullptr);
	EXPECT_EQ(CopyToNewCString(String(""), STRINGENCODING_UTF8), nullptr);
}

TEST_F(StringCopyTest, CopyToNewCStringWithoutMemoryIsNullWithTheOutOfMemoryError)
{
	const String text("abc");
	// Makes the allocation fail, so the copy is null and the current error records the failure
	// with its source location.
	standin::memory::FailAllocation(1);
	EXPECT_EQ(CopyToNewCString(text, STRINGENCODING_UTF8), nullptr);
	ASSERT_NE(standin::CurrentError(), nullptr);
	EXPECT_EQ(standin::ErrorKindOf(standin::CurrentError()), "net.ostrid.interface.outofmemoryerror");
	const SourceLocation* location = ErrorLocation(standin::CurrentError());
	ASSERT_NE(location, nullptr);
	EXPECT_EQ(location->line, 34);
}

TEST_F(StringCopyTest, ASharedStringIsConstructedOverWhateverTheStorageHeld)
{
	const String source("shared");
	const UInt64 counter = ReadCounter(source.Object());
	alignas(String) unsigned char storage[sizeof(String)];
	// The storage is filled with a fixed pattern, so construction must not rely on its earlier
	// contents.
	std::memset(storage, 0xee, sizeof(storage));

	String* copy = ConstructSharedString(storage, source);
	EXPECT_EQ(static_cast<void*>(copy), static_cast<void*>(storage));
	EXPECT_EQ(copy->Object(), source.Object());
	// The copy shares the source's object and adds one REFERENCE_UNIT to its counter. The explicit
	// destructor call takes that unit back.
	EXPECT_EQ(ReadCounter(source.Object()), counter + REFERENCE_UNIT);
	copy->~String();
	EXPECT_EQ(ReadCounter(source.Object()), counter);

	// The same storage can be reused after the destructor call. An empty source gives a copy
	// without an object.
	String* empty = ConstructSharedString(storage, String());
	EXPECT_EQ(empty->Object(), nullptr);
}

} // namespace

// Object link lists and pattern matchers, both host objects reached through their libraries. A link list is the
// custom data of type CUSTOMDATATYPE_OBJECTLINKLIST of a container entry: objects with Int32 flags, resolved in a
// document. A pattern matcher holds one pattern at a time and finds its matches in texts. Every member is one library
// call; without the library, or without the entry called, each answers its neutral value.
#pragma once

#include "hldlibraries.h"

// The custom data type of link lists in containers; also the id of their library.
inline constexpr ostrid::Int32 CUSTOMDATATYPE_OBJECTLINKLIST = 1009290;

class ObjectLinkList
{
public:
	ObjectLinkList() = delete;
	~ObjectLinkList() = delete;

	// False without the library.
	ostrid::Bool InsertObject(BaseObject* object, ostrid::Int32 flags)
	{
		return hld::LibObjectLinkList::InsertObject(this, object, flags);
	}
	// 0 without the library.
	ostrid::Int32 GetObjectCount() { return hld::LibObjectLinkList::GetObjectCount(this); }
	// The object of an entry as it lies in the document; null when it lies elsewhere or without the library.
	BaseObject* ObjectFromIndex(BaseDocument* document, ostrid::Int32 index)
	{
		return hld::LibObjectLinkList::ObjectFromIndex(this, document, index);
	}

	// The library's other entries, passed through.
	// -1 without the library.
	ostrid::Int32 Entry272(void* a, void* b);
	ostrid::Int32 Entry280(ostrid::Int32 a) { return hld::LibObjectLinkList::Entry280(this, a); }
	ostrid::Int32 Entry296(ostrid::Int32 a) { return hld::LibObjectLinkList::Entry296(this, a); }
	ostrid::Int Entry312(void* a, ostrid::Int32 b) { return hld::LibObjectLinkList::Entry312(this, a, b); }
	ostrid::Int Entry320(void* a) { return hld::LibObjectLinkList::Entry320(this, a); }
	ostrid::Int Entry328() { return hld::LibObjectLinkList::Entry328(this); }
	ostrid::Int32 Entry336(ostrid::Int32 a) { return hld::LibObjectLinkList::Entry336(this, a); }
	// Hands a non-null pointer to the library and clears it; without the entry the pointer stays.
	static void Free344(void*& pointer);
	ostrid::Int32 Entry352(ostrid::Int32 a) { return hld::LibObjectLinkList::Entry352(this, a); }
	ostrid::Int Entry360(void* a, void* b) { return hld::LibObjectLinkList::Entry360(this, a, b); }
	void Entry368(ostrid::Int32 a, ostrid::Int32 b) { hld::LibObjectLinkList::Entry368(this, a, b); }
	ostrid::Int Entry376() { return hld::LibObjectLinkList::Entry376(this); }
	ostrid::Int Entry384() { return hld::LibObjectLinkList::Entry384(this); }
	void Entry392(ostrid::Int32 a) { hld::LibObjectLinkList::Entry392(this, a); }
	void Entry400(ostrid::Int32 a) { hld::LibObjectLinkList::Entry400(this, a); }
};

class PatternMatcher
{
public:
	PatternMatcher() = delete;
	~PatternMatcher() = delete;

	// Null without the library.
	static PatternMatcher* Alloc() { return hld::LibPattern::Alloc(); }
	// Hands the library the address of a copy of a non-null pointer; the caller's pointer is left as it is.
	static void Free(PatternMatcher* matcher);

	// False for a pattern the matcher does not take, and without the library.
	ostrid::Bool SetPattern(const ostrid::String& pattern) { return hld::LibPattern::SetPattern(this, &pattern); }
	// The first match in `text`: where it starts and what it matched. False when there is none.
	ostrid::Bool FindFirst(const ostrid::String& text, ostrid::Int32 mode, ostrid::Bool flag, ostrid::Int32* position,
						   ostrid::String* match)
	{
		return hld::LibPattern::FindFirst(this, &text, mode, flag, position, match);
	}
	// The next match after the last one found.
	ostrid::Bool FindNext(ostrid::Int32* position, ostrid::String* match)
	{
		return hld::LibPattern::FindNext(this, position, match);
	}
	void Entry48() { hld::LibPattern::Entry48(this); }
};

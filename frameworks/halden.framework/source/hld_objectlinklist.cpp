/*
 * Members that need more than a straight library call: each looks up its library entry, and when
 * the lookup fails it returns -1 or does nothing.
 */
#include "hld_objectlinklist.h"

OSTRID_TRANSLATION_UNIT(::hld::g_module)

using ostrid::Int32;

Int32 ObjectLinkList::Entry272(void* a, void* b)
{
	if (const auto entry = hld::LibObjectLinkList::Entry272_Entry::Find())
		return entry(this, a, b);
	return -1;
}

void ObjectLinkList::Free344(void*& pointer)
{
	if (pointer == nullptr)
		return;
	if (const auto release = hld::LibObjectLinkList::Free344_Entry::Find())
	{
		release(pointer);
		// Cleared only once the library has taken the pointer.
		pointer = nullptr;
	}
}

void PatternMatcher::Free(PatternMatcher* matcher)
{
	if (matcher == nullptr)
		return;
	if (const auto release = hld::LibPattern::Free_Entry::Find())
	{
		PatternMatcher* copy = matcher;
		release(&copy);
	}
}

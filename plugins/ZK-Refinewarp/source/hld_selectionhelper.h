// Selection converters: host objects of the selection-conversion library that turn a selection of one element kind
// of an object into one of another. Without the library, or without the entry called, every member answers a
// neutral value and changes nothing.
#pragma once

#include "hldlibraries.h"

class SelectionConverter
{
public:
	using Bool = ostrid::Bool;
	using Int = ostrid::Int;
	using Int32 = ostrid::Int32;

	SelectionConverter() = delete;
	~SelectionConverter() = delete;

	// Null without the library.
	static SelectionConverter* Alloc() { return hld::LibSelectionHelper::Alloc(); }
	// Frees the converter and clears `converter`; without the library `converter` stays as it was.
	static void Free(SelectionConverter*& converter);

	// Converts `source`, a selection of `object`, as `mode` says (5: points to polygons); the result stays the
	// converter's until the next conversion or its Free.
	Bool Convert(const BaseSelect* source, Int32 mode, BaseObject* object)
	{
		return hld::LibSelectionHelper::Convert(this, source, mode, object);
	}
	// The last conversion's selection, owned by the converter; null without one.
	BaseSelect* GetResult() { return hld::LibSelectionHelper::GetResult(this); }

	// The library's other entries, passed through.
	static Int Entry8(Int a, Int b, Int c) { return hld::LibSelectionHelper::Entry8(a, b, c); }
	static Int Entry24(Int a) { return hld::LibSelectionHelper::Entry24(a); }
	static Int Entry32(Int a) { return hld::LibSelectionHelper::Entry32(a); }
};

// The multi-edit state of one dialog element: whether the values of several edited objects agree. The dialogs take it
// to show a value or the mixed-values marker; the GUI unit's merges fill it.
#pragma once

#include "ostrid/apibase.h"

// The caller starts with state -1, merges every object's value, then shows `first` when the state is 0 and a
// mixed-values marker when it is 1.
template <typename T>
struct MixedValueState
{
	static constexpr ostrid::Int32 NONE = -1; // no value seen yet
	static constexpr ostrid::Int32 EQUAL = 0; // every value seen equals `first`
	static constexpr ostrid::Int32 MIXED = 1; // the values differ

	ostrid::Int32 state = NONE;
	T first{};
};

// Results of fallible calls: an error word, null on success, followed by the value.
#pragma once

#include "apibase.h"

namespace ostrid
{

// Host entries that produce a result take its address as their first parameter; nothing returns one by value across
// the host boundary. A result is used or passed on, never dropped.
template <typename T>
struct [[nodiscard]] Result
{
	ErrorWord error = nullptr;
	T value{};

	Bool IsOk() const { return error == nullptr; }
	Bool IsError() const { return error != nullptr; }
};

template <>
struct [[nodiscard]] Result<void>
{
	ErrorWord error = nullptr;

	Bool IsOk() const { return error == nullptr; }
	Bool IsError() const { return error != nullptr; }
};

static_assert(sizeof(Result<void>) == 8);
static_assert(sizeof(Result<void*>) == 16);
static_assert(offsetof(Result<void*>, value) == 8);

template <typename T>
inline constexpr Bool IsResultPointer = false;
template <typename T>
inline constexpr Bool IsResultPointer<Result<T>*> = true;

} // namespace ostrid

// Ends the calling function with the error of a failed result, handed on as the caller's own result of whatever type:
// OSTRID_RETURN_ON_ERROR(Step()). The value of a successful result is not kept.
#define OSTRID_RETURN_ON_ERROR(expression)                                                                           \
	do                                                                                                               \
	{                                                                                                                \
		if (const ::ostrid::ErrorWord ostridError_ = (expression).error; ostridError_ != nullptr)                    \
			return {ostridError_};                                                                                   \
	} while (false)

// Time values: a fraction of two Float64 kept in lowest terms, numerator then denominator; the value in seconds is
// their quotient. After every constructor and snap both are whole numbers, the denominator is at least 1 and the
// sign sits on the numerator.
#pragma once

#include "ostrid/apibase.h"

#include <compare>

class BaseTime
{
public:
	// 0/1.
	BaseTime() = default;
	// Seconds, clamped to -1e15 .. 1e15, to the millisecond.
	explicit BaseTime(ostrid::Float seconds);
	// The magnitudes rounded to whole numbers; negative when exactly one argument is. A denominator below 1 is
	// reported as a programming error and replaced by 1.
	BaseTime(ostrid::Float numerator, ostrid::Float denominator);

	ostrid::Float Get() const { return _numerator / _denominator; }
	ostrid::Float GetNumerator() const { return _numerator; }
	ostrid::Float GetDenominator() const { return _denominator; }

	// Stored as given (no reduction); below 1 it is reported and 1 is stored.
	void SetDenominator(ostrid::Float denominator);
	// Down to a whole frame of the rate; a rate below 1 is reported and 1 is used.
	void SnapToFrameRate(ostrid::Float rate);

	// By value, whatever the terms.
	friend bool operator==(const BaseTime& a, const BaseTime& b)
	{
		return a._numerator * b._denominator == b._numerator * a._denominator;
	}
	friend std::partial_ordering operator<=>(const BaseTime& a, const BaseTime& b)
	{
		return a._numerator * b._denominator <=> b._numerator * a._denominator;
	}

private:
	void ReduceFraction();

	ostrid::Float64 _numerator = 0.0;
	ostrid::Float64 _denominator = 1.0;
};
static_assert(sizeof(BaseTime) == 16);

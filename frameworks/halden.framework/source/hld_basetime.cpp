/*
 * Builds and normalises time fractions. Each constructor rounds its input to whole numbers and
 * puts the sign on the numerator and a denominator of at least 1, then calls ReduceFraction to
 * bring the pair to lowest terms. ReduceFraction uses a 32-bit Euclid for moderate magnitudes and
 * a scaled floating-point remainder loop for larger ones; non-finite or negligible parts collapse
 * to 0/1. SnapToFrameRate re-expresses the value in whole frames of a rate and reduces again,
 * while SetDenominator writes the denominator without reducing.
 */
#include "hld_basetime.h"

#include "hldos.h"
#include "ostrid/console.h"

#include <algorithm>
#include <cmath>

OSTRID_TRANSLATION_UNIT(::hld::g_module)

namespace
{

using ostrid::Float64;

constexpr const ostrid::Char* LOCATION_BASETIME = "frameworks/halden.framework/source/hld_basetime.cpp";

constexpr Float64 SECONDS_LIMIT = 1e15;
// Below this in magnitude a numerator or denominator counts as zero.
constexpr Float64 NEGLIGIBLE = 0.001;
// Magnitudes below this reduce with 32-bit integers.
constexpr Float64 INTEGER_RANGE = 2147483520.0;
// Larger magnitudes are first scaled down to at most this.
constexpr Float64 SCALE_LIMIT = 1e18;

// Euclid on non-negative values: Gcd(250, 1000) steps to (1000, 250), then (250, 0), and answers
// 250; with b 0 it answers a.
Float64 Gcd(ostrid::Int32 a, ostrid::Int32 b)
{
	while (b != 0)
	{
		const ostrid::Int32 remainder = a % b;
		a = b;
		b = remainder;
	}
	return a;
}

} // namespace

BaseTime::BaseTime(ostrid::Float seconds)
{
	if (seconds < -SECONDS_LIMIT)
		seconds = -SECONDS_LIMIT;
	else if (seconds > SECONDS_LIMIT)
		seconds = SECONDS_LIMIT;
	// Rounds half up to whole milliseconds: 1.5 s gives 1500/1000, which reduces to 3/2; -0.25 s
	// gives -250/1000, which reduces to -1/4.
	_numerator = std::floor(seconds * 1000.0 + 0.5);
	_denominator = 1000.0;
	ReduceFraction();
}

BaseTime::BaseTime(ostrid::Float numerator, ostrid::Float denominator)
{
	_numerator = std::floor(std::fabs(numerator) + 0.5);
	_denominator = std::floor(std::fabs(denominator) + 0.5);
	// The negated test also catches a NaN denominator, which a plain comparison with 1 would let
	// through.
	if (!(_denominator >= 1.0))
	{
		ostrid::ReportStop(LOCATION_BASETIME, 35);
		_denominator = 1.0;
	}
	// The sign is taken from the raw arguments: (-3, 6) rounds to 3 and 6, turns into -3 because
	// the signs differ, and reduces to -1/2.
	if ((numerator >= 0.0) != (denominator >= 0.0))
		_numerator = -_numerator;
	ReduceFraction();
}

void BaseTime::SetDenominator(ostrid::Float denominator)
{
	if (!(denominator >= 1.0))
	{
		ostrid::ReportStop(LOCATION_BASETIME, 49);
		denominator = 1.0;
	}
	_denominator = denominator;
}

void BaseTime::SnapToFrameRate(ostrid::Float rate)
{
	if (!(rate >= 1.0))
	{
		ostrid::ReportStop(LOCATION_BASETIME, 58);
		rate = 1.0;
	}
	// Counts whole frames, rounding down: 31/20 s at rate 24 gives floor(744 / 20) = 37, so the
	// time becomes 37/24.
	_numerator = std::floor(std::floor(rate * _numerator) / std::floor(_denominator));
	_denominator = std::floor(rate);
	ReduceFraction();
}

void BaseTime::ReduceFraction()
{
	Float64 n = _numerator;
	Float64 d = _denominator;
	// Not a number or infinite: no fraction to reduce, and the remainder loop below would never end on one.
	if (!std::isfinite(n) || !std::isfinite(d) || std::fabs(n) < NEGLIGIBLE || std::fabs(d) < NEGLIGIBLE)
	{
		_numerator = 0.0;
		_denominator = 1.0;
		return;
	}
	Float64 magnitudeN = std::fabs(n);
	Float64 magnitudeD = std::fabs(d);
	// b is 0 only for a denominator between 0.001 and 1, which is reset to 0/1 like a negligible
	// one.
	if (magnitudeN < INTEGER_RANGE && magnitudeD < INTEGER_RANGE)
	{
		const auto a = static_cast<ostrid::Int32>(magnitudeN);
		const auto b = static_cast<ostrid::Int32>(magnitudeD);
		if (b == 0)
		{
			_numerator = 0.0;
			_denominator = 1.0;
			return;
		}
		const Float64 divisor = Gcd(a, b);
		_numerator = n / divisor;
		_denominator = d / divisor;
		return;
	}
	// Past the 32-bit range the pair is scaled so the larger magnitude is at most 1e18. The loop
	// below then stops once a remainder falls below 0.5, and its last divisor b divides both
	// parts.
	const Float64 scale = SCALE_LIMIT / std::max(magnitudeN, magnitudeD);
	if (scale < 1.0)
	{
		n *= scale;
		d *= scale;
		magnitudeN *= scale;
		magnitudeD *= scale;
	}
	// A denominator that scaling left below 1 is taken as 1.
	if (magnitudeD < 1.0)
	{
		magnitudeD = 1.0;
		d = 1.0;
	}
	Float64 a = magnitudeN;
	Float64 b = magnitudeD;
	for (;;)
	{
		const Float64 remainder = std::fmod(a, b);
		if (remainder < 0.5)
			break;
		a = b;
		b = remainder;
	}
	_numerator = n / b;
	_denominator = d / b;
}

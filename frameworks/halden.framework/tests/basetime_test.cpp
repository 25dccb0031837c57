// Time values: fractions kept in lowest terms with the sign on the numerator, snapped to frames and compared by
// value; bad denominators and rates are reported and replaced.
#include "hld_basetime.h"

#include "bridgetest.h"

#include <cmath>
#include <limits>

namespace
{

using bridgetest::BridgeTest;

class BaseTimeTest : public BridgeTest
{
protected:
	// Console lines reporting "Stop" at a line of the time source.
	static int StopsAt(int line) { return bridgetest::StopsAt("hld_basetime.cpp", line); }
};

struct Fraction
{
	double numerator;
	double denominator;
};

void ExpectFraction(const BaseTime& time, Fraction expected, const std::string& what)
{
	EXPECT_EQ(time.GetNumerator(), expected.numerator) << what;
	EXPECT_EQ(time.GetDenominator(), expected.denominator) << what;
}

TEST_F(BaseTimeTest, FractionsAreReducedWithTheSignOnTheNumerator)
{
	constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
	constexpr double INF = std::numeric_limits<double>::infinity();
	struct Case
	{
		double numerator;
		double denominator;
		Fraction expected;
	} cases[] = {
		{-1.0, 2.0, {-1, 2}},
		{1.0, -2.0, {-1, 2}},
		{-1.0, -2.0, {1, 2}},
		{6.0, 4.0, {3, 2}},
		{2.6, 4.4, {3, 4}},
		{0.0004, 7.0, {0, 1}},
		{3e9, 6e9, {1, 2}},
		{4e9, 3.0, {4e9, 3}},
		{INF, 1.0, {0, 1}},
		{NaN, 25.0, {0, 1}},
	};
	// 2.6 / 4.4 becomes 3/4 because both parts are rounded to whole numbers before reducing;
	// 0.0004 / 7, infinity and NaN all give 0/1.
	for (const Case& c : cases)
		ExpectFraction(BaseTime(c.numerator, c.denominator), c.expected,
					   std::to_string(c.numerator) + " / " + std::to_string(c.denominator));
	// None of these denominators is bad, so the constructor reports nothing.
	EXPECT_EQ(StopsAt(35), 0);
	ExpectFraction(BaseTime(), {0, 1}, "the default");
}

TEST_F(BaseTimeTest, SecondsAreTakenToTheMillisecondWithinTheirLimits)
{
	struct Case
	{
		double seconds;
		Fraction expected;
	} cases[] = {
		{2.5, {5, 2}},
		{1.0 / 3.0, {333, 1000}},
		{-0.25, {-1, 4}},
		{2e15, {1e15, 1}},
		{-2e15, {-1e15, 1}},
		{0.0004, {0, 1}},
		{std::numeric_limits<double>::quiet_NaN(), {0, 1}},
	};
	// Seconds are kept to the millisecond (1/3 s is 333/1000) and limited to plus or minus 1e15; a
	// value under half a millisecond becomes 0.
	for (const Case& c : cases)
		ExpectFraction(BaseTime(c.seconds), c.expected, std::to_string(c.seconds) + " s");
}

TEST_F(BaseTimeTest, BadDenominatorsAndRatesAreReportedAndReplacedByOne)
{
	ExpectFraction(BaseTime(0.0, 0.0), {0, 1}, "0 / 0");
	ExpectFraction(BaseTime(3.0, 0.4), {3, 1}, "3 / 0.4");
	EXPECT_EQ(StopsAt(35), 2);

	BaseTime time(1.0, 1.0);
	time.SetDenominator(0.5);
	ExpectFraction(time, {1, 1}, "denominator 0.5");
	time.SetDenominator(6.0);
	ExpectFraction(time, {1, 6}, "denominator 6, not reduced");
	EXPECT_EQ(StopsAt(49), 1);

	BaseTime snapped(2.5);
	snapped.SnapToFrameRate(0.0);
	ExpectFraction(snapped, {2, 1}, "snapped at rate 0");
	snapped.SnapToFrameRate(std::numeric_limits<double>::quiet_NaN());
	ExpectFraction(snapped, {2, 1}, "snapped at no rate");
	EXPECT_EQ(StopsAt(58), 2);
}

TEST_F(BaseTimeTest, SnappingKeepsTheWholeFramesOfTheRate)
{
	// 1/3 s at 25 fps is 8.33 frames, which keeps the whole 8 and gives 8/25; 48/24 at 30 is
	// exactly 60 frames and reduces to 2/1.
	BaseTime third(1.0 / 3.0);
	third.SnapToFrameRate(25.0);
	ExpectFraction(third, {8, 25}, "1/3 s at 25");

	BaseTime frame(48.0, 24.0);
	frame.SnapToFrameRate(30.0);
	ExpectFraction(frame, {2, 1}, "2 s at 30");
}

TEST_F(BaseTimeTest, TimesCompareByValue)
{
	EXPECT_EQ(BaseTime(1.0, 2.0), BaseTime(0.5));
	EXPECT_EQ(BaseTime(2.0, 4.0), BaseTime(1.0, 2.0));
	BaseTime unreduced(2.0, 1.0);
	unreduced.SetDenominator(4.0);
	// Equality compares values, not stored parts, so 2/4 left unreduced equals 1/2.
	EXPECT_EQ(unreduced, BaseTime(1.0, 2.0)) << "2/4 is 1/2";
	EXPECT_LT(BaseTime(1.0, 3.0), BaseTime(1.0, 2.0));
	EXPECT_LT(BaseTime(-1.0, 2.0), BaseTime());
	EXPECT_GT(BaseTime(25.0, 24.0), BaseTime(1.0));
	// 0.333 s is taken as 333/1000, which is not equal to 1/3.
	EXPECT_NE(BaseTime(1.0, 3.0), BaseTime(0.333));
	EXPECT_DOUBLE_EQ(BaseTime(3.0, 4.0).Get(), 0.75);
}

} // namespace

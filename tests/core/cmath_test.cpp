/*
 * Tests the c_ math routines several ways: against a table of expected bit patterns, against
 * values chosen by hand, and against the C library within bounds of units in the last place. It
 * also checks the error reports, which are printed to standard output with a code stored in
 * merror, and confirms that special arguments stay silent. Bits and FromBits reinterpret a
 * double's bit pattern. UlpDistance measures how far apart two results are, and Captured clears
 * merror and collects everything printed during one call, so every check sees only its own report.
 */
#include "core/cmath.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// memcpy copies the raw pattern without converting the value.
uint64_t Bits(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return bits;
}

double FromBits(uint64_t bits)
{
	double x;
	memcpy(&x, &bits, sizeof(x));
	return x;
}

// Distance in units in the last place, counting across zero.
uint64_t UlpDistance(double a, double b)
{
	// Patterns with the sign bit set are negative as int64 and run backwards, so they are mapped
	// to INT64_MIN - i. Both zeros then map to 0, and the two smallest denormals, +2^-1074 and
	// -2^-1074, map to 1 and -1, which makes them 2 apart.
	auto ordered = [](double x) {
		int64_t i = (int64_t)Bits(x);
		return i < 0 ? INT64_MIN - i : i;
	};
	int64_t ia = ordered(a), ib = ordered(b);
	// The difference is taken in unsigned arithmetic, because between a large positive and a large
	// negative value it exceeds INT64_MAX.
	return ia > ib ? (uint64_t)ia - (uint64_t)ib : (uint64_t)ib - (uint64_t)ia;
}

std::string Hex(double x)
{
	char buffer[64];
	// %a prints the exact binary value, so failure messages show which bits differ.
	snprintf(buffer, sizeof(buffer), "%a", x);
	return buffer;
}

// Runs f with standard output captured, resetting the error code first.
template<class F>
std::string Captured(F f)
{
	// Cleared first because the routines only write merror when they report, so an older code
	// could otherwise pass for this call's.
	merror = 0;
	testing::internal::CaptureStdout();
	f();
	return testing::internal::GetCapturedStdout();
}

//==========================================================================
//
// Bit for bit against the Cephes library
//
//==========================================================================

struct CephesRow
{
	const char *function;
	uint64_t x;
	uint64_t y; // second argument's bits, or the exponent of powi
	uint64_t result;
};

// Each table entry becomes a row. The function name is turned into a string, the ull suffix is
// pasted onto the bit literals, and the cast lets y hold either a second argument's bits or a powi
// exponent.
#define CEPHES(f, x, y, r) { #f, x##ull, (uint64_t)(y), r##ull },
const CephesRow CephesTable[] = {
#include "cmath_cephes_table.inc"
};
#undef CEPHES

double Evaluate(const CephesRow &row)
{
	double x = FromBits(row.x), y = FromBits(row.y);
	std::string f = row.function;
	if (f == "sin") return c_sin(x);
	if (f == "cos") return c_cos(x);
	if (f == "tan") return c_tan(x);
	if (f == "cot") return c_cot(x);
	if (f == "asin") return c_asin(x);
	if (f == "acos") return c_acos(x);
	if (f == "atan") return c_atan(x);
	if (f == "atan2") return c_atan2(x, y);
	if (f == "exp") return c_exp(x);
	if (f == "log") return c_log(x);
	if (f == "log10") return c_log10(x);
	if (f == "pow") return c_pow(x, y);
	// The exponent goes back through int64_t to int, so negative exponents stored in the 64-bit
	// field keep their value.
	if (f == "powi") return c_powi(x, (int)(int64_t)row.y);
	if (f == "sinh") return c_sinh(x);
	if (f == "cosh") return c_cosh(x);
	if (f == "tanh") return c_tanh(x);
	ADD_FAILURE() << "unknown function " << f;
	return 0;
}

// The library the table came from takes the correctly rounded square root
// inside asin and acos; c_sqrt is sometimes an ulp off it. Returns the
// argument of that square root, or a negative number when none is taken.
double InnerSqrtArgument(const std::string &f, double x)
{
	// acos above 0.5 takes the root of 0.5 - 0.5x. For example, x = 0.75 gives 0.125.
	if (f == "acos" && x > 0.5)
		return 0.5 - 0.5 * x;
	if ((f == "asin" || f == "acos") && std::fabs(x) > 0.625 && std::fabs(x) <= 1)
		return 2 * (1 - std::fabs(x));
	return -1;
}

TEST(CMath, MatchesCephesBitForBit)
{
	// Guards against a table that is empty or cut short, which would pass trivially.
	ASSERT_GT(std::size(CephesTable), 10000u);
	int failures = 0, inexactSqrt = 0;
	// Captured because any error report would print, and the table holds no such argument.
	testing::internal::CaptureStdout();
	for (const CephesRow &row : CephesTable)
	{
		double got = Evaluate(row);
		double expected = FromBits(row.result);
		double s = InnerSqrtArgument(row.function, FromBits(row.x));
		// Rows whose inner root c_sqrt gets exactly right must match bit for bit. The other rows
		// may be up to 2 ulps off.
		bool exact = s < 0 || c_sqrt(s) == std::sqrt(s);
		bool ok = exact ? Bits(got) == row.result : UlpDistance(got, expected) <= 2;
		inexactSqrt += !exact;
		// Every failure is counted, but only the first 20 are printed.
		if (!ok && ++failures <= 20)
		{
			ADD_FAILURE() << row.function << "(" << Hex(FromBits(row.x)) << ", " << Hex(FromBits(row.y))
				<< "): expected " << Hex(expected) << ", got " << Hex(got);
		}
	}
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(failures, 0);
	EXPECT_EQ(output, ""); // no argument in the table is an error case
	// The sqrt allowance must stay the exception.
	EXPECT_GT(inexactSqrt, 0);
	EXPECT_LT(inexactSqrt, 200);
}

//==========================================================================
//
// Values that tell these routines from the C library's
//
//==========================================================================

TEST(CMath, KnownValues)
{
	struct Case
	{
		const char *what;
		double got;
		double expected;
	};
	const Case cases[] = {
		{ "c_sqrt(2)", c_sqrt(2), 0x1.6a09e667f3bccp+0 }, // one ulp below the rounded root
		{ "c_sqrt(10)", c_sqrt(10), 3.1622776601683791 },
		{ "c_sqrt(4)", c_sqrt(4), 2 },
		{ "c_sqrt(0.25)", c_sqrt(0.25), 0.5 },
		{ "c_sqrt(0)", c_sqrt(0), 0 },
		{ "c_exp(1)", c_exp(1), 0x1.5bf0a8b14576ap+1 },
		{ "c_exp(0)", c_exp(0), 1 },
		{ "c_tan(1)", c_tan(1), 1.5574077246549021 },
		{ "c_pow(2.5, 1.7)", c_pow(2.5, 1.7), 0x1.2fdcf53f3e6f2p+2 },
		{ "c_pow(2, 10)", c_pow(2, 10), 1024 },
		{ "c_log(1)", c_log(1), 0 },
		{ "c_log10(1000)", c_log10(1000), 3 },
		{ "c_atan(1)", c_atan(1), PIO4 },
		{ "c_asin(1)", c_asin(1), PIO2 },
		{ "c_acos(-1)", c_acos(-1), PI },
		{ "radian(1, 0, 0)", radian(1, 0, 0), 0.017453292519943295 },
		{ "radian(0, 0, 1)", radian(0, 0, 1), 4.8481368110953598e-6 },
		{ "radian(0, 1, 0)", radian(0, 1, 0), 60 * 4.8481368110953598e-6 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(Bits(c.got), Bits(c.expected)) << c.what << ": " << Hex(c.got) << " vs " << Hex(c.expected);

	// The same arguments in the C library give other bits.
	EXPECT_NE(c_sqrt(2), std::sqrt(2.0));
	EXPECT_NE(c_exp(1), std::exp(1.0));
	EXPECT_NE(c_pow(2.5, 1.7), std::pow(2.5, 1.7));
}

TEST(CMath, Constants)
{
	EXPECT_EQ(MAXLOG, 709.782712893384);
	EXPECT_EQ(MINLOG, -745.1332191019412);
	// MACHEP is 2^-53, half the spacing of doubles just above 1.
	EXPECT_EQ(MACHEP, std::ldexp(1.0, -53));
	EXPECT_EQ(MAXNUM, DBL_MAX);
	// Negative zero compares equal to 0, so its sign is checked separately.
	EXPECT_EQ(NEGZERO, 0.0);
	EXPECT_TRUE(std::signbit(NEGZERO));
	EXPECT_EQ(PI, M_PI);
	EXPECT_EQ(PIO2, M_PI_2);
	EXPECT_EQ(PIO4, M_PI_4);
	EXPECT_EQ(THPIO4, 3 * M_PI_4);
	EXPECT_EQ(TWOOPI, M_2_PI);
	EXPECT_EQ(SQRT2, M_SQRT2);
	EXPECT_EQ(SQRTH, M_SQRT1_2);
	EXPECT_EQ(LOGE2, M_LN2);
	EXPECT_EQ(LOG2E, M_LOG2E);
	EXPECT_EQ(LOGSQ2, M_LN2 / 2);
	EXPECT_EQ(SQ2OPI, std::sqrt(M_2_PI));
	// ln of the largest double and of half the smallest denormal, the point
	// below which every result rounds to zero
	EXPECT_LT(UlpDistance(MAXLOG, std::log(DBL_MAX)), 2u);
	EXPECT_LT(UlpDistance(MINLOG, -1075 * M_LN2), 2u);
}

//==========================================================================
//
// Reported errors
//
//==========================================================================

TEST(CMath, ReportsErrors)
{
	struct Case
	{
		const char *what;
		std::function<double()> call;
		double expected; // NaN means any NaN
		const char *output;
		int code;
	};
	const double inf = INFINITY;
	// Each case gives the returned value, the exact printed line (which starts with a newline) and
	// the code left in merror. c_sqrt of a negative returns 0, and c_exp overflow returns DBL_MAX
	// rather than infinity. c_pow(7, 32767) reports under powi, so an integral exponent is handed
	// on to c_powi. -2^30 - 1 lies just beyond the limit that c_sin(2^30) below still reduces.
	const Case cases[] = {
		{ "c_sqrt(-4)", [] { return c_sqrt(-4); }, 0, "\n_sqrt domain error\n", MATH_DOMAIN },
		{ "c_sqrt(-inf)", [&] { return c_sqrt(-inf); }, 0, "\n_sqrt domain error\n", MATH_DOMAIN },
		{ "c_exp(710)", [] { return c_exp(710); }, DBL_MAX, "\nexp overflow error\n", MATH_OVERFLOW },
		{ "c_exp(inf)", [&] { return c_exp(inf); }, DBL_MAX, "\nexp overflow error\n", MATH_OVERFLOW },
		{ "c_exp(-746)", [] { return c_exp(-746); }, 0, "\nexp underflow error\n", MATH_UNDERFLOW },
		{ "c_log(0)", [] { return c_log(0); }, -inf, "\nlog singularity error\n", MATH_SING },
		{ "c_log(-0)", [] { return c_log(-0.0); }, -inf, "\nlog singularity error\n", MATH_SING },
		{ "c_log(-1)", [] { return c_log(-1); }, NAN, "\nlog domain error\n", MATH_DOMAIN },
		{ "c_log(-inf)", [&] { return c_log(-inf); }, NAN, "\nlog domain error\n", MATH_DOMAIN },
		{ "c_log10(0)", [] { return c_log10(0); }, -inf, "\nlog10 singularity error\n", MATH_SING },
		{ "c_log10(-1)", [] { return c_log10(-1); }, NAN, "\nlog10 domain error\n", MATH_DOMAIN },
		{ "c_pow(1, inf)", [&] { return c_pow(1, inf); }, NAN, "\npow domain error\n", MATH_DOMAIN },
		{ "c_pow(-1, -inf)", [&] { return c_pow(-1, -inf); }, NAN, "\npow domain error\n", MATH_DOMAIN },
		{ "c_pow(-8, 1/3)", [] { return c_pow(-8, 1.0 / 3); }, NAN, "\npow domain error\n", MATH_DOMAIN },
		{ "c_powi(2, 2000)", [] { return c_powi(2, 2000); }, inf, "\npowi overflow error\n", MATH_OVERFLOW },
		{ "c_powi(0.5, INT_MIN)", [] { return c_powi(0.5, INT_MIN); }, inf, "\npowi overflow error\n", MATH_OVERFLOW },
		{ "c_pow(7, 32767)", [] { return c_pow(7, 32767); }, inf, "\npowi overflow error\n", MATH_OVERFLOW },
		{ "c_sin(2^31)", [] { return c_sin(0x1p31); }, 0, "\nsin total loss of precision error\n", MATH_TLOSS },
		{ "c_sin(-2^30-1)", [] { return c_sin(-0x1p30 - 1); }, 0, "\nsin total loss of precision error\n", MATH_TLOSS },
		{ "c_cos(2^31)", [] { return c_cos(0x1p31); }, 0, "\ncos total loss of precision error\n", MATH_TLOSS },
		{ "c_tan(-2^31)", [] { return c_tan(-0x1p31); }, 0, "\ntan total loss of precision error\n", MATH_TLOSS },
		{ "c_cot(2^31)", [] { return c_cot(0x1p31); }, 0, "\ncot total loss of precision error\n", MATH_TLOSS },
		{ "c_cot(inf)", [&] { return c_cot(inf); }, 0, "\ncot total loss of precision error\n", MATH_TLOSS },
		{ "c_sin(inf)", [&] { return c_sin(inf); }, NAN, "\nsin domain error\n", MATH_DOMAIN },
		{ "c_cos(-inf)", [&] { return c_cos(-inf); }, NAN, "\ncos domain error\n", MATH_DOMAIN },
		{ "c_tan(inf)", [&] { return c_tan(inf); }, NAN, "\ntan domain error\n", MATH_DOMAIN },
		{ "c_cot(0)", [] { return c_cot(0); }, inf, "\ncot singularity error\n", MATH_SING },
		{ "c_cot(-0)", [] { return c_cot(-0.0); }, inf, "\ncot singularity error\n", MATH_SING },
		{ "c_asin(1.5)", [] { return c_asin(1.5); }, NAN, "\nasin domain error\n", MATH_DOMAIN },
		{ "c_asin(-inf)", [&] { return c_asin(-inf); }, NAN, "\nasin domain error\n", MATH_DOMAIN },
		{ "c_acos(-1.5)", [] { return c_acos(-1.5); }, NAN, "\nacos domain error\n", MATH_DOMAIN },
		{ "c_sinh(800)", [] { return c_sinh(800); }, inf, "\nsinh domain error\n", MATH_DOMAIN },
		{ "c_sinh(-800)", [] { return c_sinh(-800); }, -inf, "\nsinh domain error\n", MATH_DOMAIN },
		{ "c_cosh(-800)", [] { return c_cosh(-800); }, inf, "\ncosh overflow error\n", MATH_OVERFLOW },
	};
	for (const Case &c : cases)
	{
		double got = 0;
		// The call runs inside Captured, so its output and merror code belong to this case alone.
		std::string output = Captured([&] { got = c.call(); });
		if (std::isnan(c.expected))
			EXPECT_TRUE(std::isnan(got)) << c.what << ": " << Hex(got);
		else
			EXPECT_EQ(Bits(got), Bits(c.expected)) << c.what << ": " << Hex(got);
		EXPECT_EQ(output, c.output) << c.what;
		EXPECT_EQ(merror, c.code) << c.what;
	}
}

TEST(CMath, MtherrNamesEveryCode)
{
	// Index 7 and any negative code print "unknown". So does code 0, which selects the first
	// entry.
	const char *names[] = { "unknown", "domain", "singularity", "overflow", "underflow",
		"total loss of precision", "partial loss of precision", "unknown" };
	for (int code = -1; code <= 7; code++)
	{
		int result = -1;
		std::string output = Captured([&] { result = mtherr("fn", code); });
		EXPECT_EQ(result, 0);
		EXPECT_EQ(output, std::string("\nfn ") + names[code < 0 ? 0 : code] + " error\n") << code;
		EXPECT_EQ(merror, code); // stored as given, even when it has no name
	}
}

//==========================================================================
//
// Special arguments that need no report
//
//==========================================================================

TEST(CMath, SpecialCasesAreSilent)
{
	struct Case
	{
		const char *what;
		double got;
		double expected; // NaN means any NaN; zeros compare with their sign
	};
	const double inf = INFINITY, nan = NAN;
	std::vector<Case> cases;
	// All the calls run while output is captured, and the values are checked afterwards. This way
	// one capture shows that none of them printed anything and the merror check shows none set a
	// code.
	std::string output = Captured([&] {
		cases = {
			{ "c_sqrt(inf)", c_sqrt(inf), inf },
			{ "c_sqrt(nan)", c_sqrt(nan), nan },
			{ "c_sqrt(denormal)", c_sqrt(0x1p-1074), 0x1p-537 },
			{ "c_exp(nan)", c_exp(nan), nan },
			{ "c_exp(MAXLOG)", c_exp(MAXLOG), c_exp(MAXLOG) }, // finite, checked below
			{ "c_log(inf)", c_log(inf), inf },
			{ "c_log(nan)", c_log(nan), nan },
			{ "c_log10(inf)", c_log10(inf), inf },
			{ "c_pow(nan, 0)", c_pow(nan, 0), 1 },
			{ "c_pow(inf, 0)", c_pow(inf, 0), 1 },
			{ "c_pow(nan, 2)", c_pow(nan, 2), nan },
			{ "c_pow(2, nan)", c_pow(2, nan), nan },
			{ "c_pow(1, nan)", c_pow(1, nan), nan },
			{ "c_pow(-3.5, 1)", c_pow(-3.5, 1), -3.5 },
			{ "c_pow(1, 1e300)", c_pow(1, 1e300), 1 },
			{ "c_pow(2, inf)", c_pow(2, inf), inf },
			{ "c_pow(0.5, inf)", c_pow(0.5, inf), 0 },
			{ "c_pow(-2, inf)", c_pow(-2, inf), inf },
			{ "c_pow(-0.5, inf)", c_pow(-0.5, inf), 0 },
			{ "c_pow(2, -inf)", c_pow(2, -inf), 0 },
			{ "c_pow(0.5, -inf)", c_pow(0.5, -inf), inf },
			{ "c_pow(-2, -inf)", c_pow(-2, -inf), 0 },
			{ "c_pow(-0.5, -inf)", c_pow(-0.5, -inf), inf },
			{ "c_pow(inf, 2)", c_pow(inf, 2), inf },
			{ "c_pow(inf, -2)", c_pow(inf, -2), 0 },
			{ "c_pow(-inf, 3)", c_pow(-inf, 3), -inf },
			{ "c_pow(-inf, 2)", c_pow(-inf, 2), inf },
			{ "c_pow(-inf, -3)", c_pow(-inf, -3), NEGZERO },
			{ "c_pow(-inf, -2)", c_pow(-inf, -2), 0 },
			{ "c_pow(0, 3)", c_pow(0, 3), 0 },
			{ "c_pow(-0, 3)", c_pow(-0.0, 3), NEGZERO },
			{ "c_pow(-0, 2)", c_pow(-0.0, 2), 0 },
			{ "c_pow(-0, 2.5)", c_pow(-0.0, 2.5), 0 },
			{ "c_pow(0, -3)", c_pow(0, -3), inf },
			{ "c_pow(-0, -3)", c_pow(-0.0, -3), -inf },
			{ "c_pow(-0, -2)", c_pow(-0.0, -2), inf },
			{ "c_pow(-2, 3)", c_pow(-2, 3), -8 },
			{ "c_pow(-2, -2)", c_pow(-2, -2), 0.25 },
			{ "c_pow(2, 1e6)", c_pow(2, 1e6), inf },
			{ "c_pow(2, -1e6)", c_pow(2, -1e6), 0 },
			{ "c_pow(-3, 40001)", c_pow(-3, 40001), -inf },
			{ "c_pow(-3, -40001)", c_pow(-3, -40001), NEGZERO },
			{ "c_pow(-3, 40000)", c_pow(-3, 40000), inf },
			{ "c_pow(2, -1074)", c_pow(2, -1074), 0x1p-1074 },
			{ "c_powi(0, 0)", c_powi(0, 0), 1 },
			{ "c_powi(0, -2)", c_powi(0, -2), inf },
			{ "c_powi(-0, 3)", c_powi(-0.0, 3), NEGZERO },
			{ "c_powi(-0, 2)", c_powi(-0.0, 2), 0 },
			{ "c_powi(4, -1)", c_powi(4, -1), 0.25 },
			{ "c_powi(-2, 5)", c_powi(-2, 5), -32 },
			{ "c_powi(2, INT_MIN)", c_powi(2, INT_MIN), 0 },
			{ "c_powi(-2, INT_MIN)", c_powi(-2, INT_MIN), 0 },
			{ "c_powi(1, INT_MIN)", c_powi(1, INT_MIN), 1 },
			{ "c_powi(-1, INT_MIN)", c_powi(-1, INT_MIN), 1 },
			{ "c_powi(-1, INT_MAX)", c_powi(-1, INT_MAX), -1 },
			{ "c_powi(-2, -1075)", c_powi(-2, -1075), NEGZERO },
			{ "c_sin(-0)", c_sin(-0.0), NEGZERO },
			{ "c_sin(0)", c_sin(0.0), 0 },
			{ "c_sin(nan)", c_sin(nan), nan },
			{ "c_sin(2^30)", c_sin(0x1p30), c_sin(0x1p30) }, // the limit itself still reduces
			{ "c_cos(nan)", c_cos(nan), nan },
			{ "c_cos(0)", c_cos(0.0), 1 },
			{ "c_tan(-0)", c_tan(-0.0), NEGZERO },
			{ "c_tan(nan)", c_tan(nan), nan },
			{ "c_cot(nan)", c_cot(nan), nan },
			{ "c_asin(1e-9)", c_asin(1e-9), 1e-9 },
			{ "c_asin(-1e-9)", c_asin(-1e-9), -1e-9 },
			{ "c_asin(-0)", c_asin(-0.0), NEGZERO },
			{ "c_asin(nan)", c_asin(nan), nan },
			{ "c_acos(nan)", c_acos(nan), nan },
			{ "c_acos(1)", c_acos(1), 0 },
			{ "c_atan(-0)", c_atan(-0.0), NEGZERO },
			{ "c_atan(inf)", c_atan(inf), PIO2 },
			{ "c_atan(-inf)", c_atan(-inf), -PIO2 },
			{ "c_atan(nan)", c_atan(nan), nan },
			{ "c_sinh(-0)", c_sinh(-0.0), NEGZERO },
			{ "c_sinh(nan)", c_sinh(nan), nan },
			{ "c_cosh(0)", c_cosh(0.0), 1 },
			{ "c_cosh(nan)", c_cosh(nan), nan },
			{ "c_tanh(-0)", c_tanh(-0.0), NEGZERO },
			{ "c_tanh(400)", c_tanh(400), 1 },
			{ "c_tanh(-400)", c_tanh(-400), -1 },
			{ "c_tanh(-inf)", c_tanh(-inf), -1 },
			{ "c_tanh(nan)", c_tanh(nan), nan },
		};
	});
	EXPECT_EQ(output, "");
	EXPECT_EQ(merror, 0);
	for (const Case &c : cases)
	{
		if (std::isnan(c.expected))
			EXPECT_TRUE(std::isnan(c.got)) << c.what << ": " << Hex(c.got);
		else
			EXPECT_EQ(Bits(c.got), Bits(c.expected)) << c.what << ": " << Hex(c.got) << " vs " << Hex(c.expected);
	}
	// c_exp(MAXLOG) was only compared to itself in the table. This is where its value is actually
	// checked: finite and above 1e308.
	EXPECT_TRUE(std::isfinite(c_exp(MAXLOG)));
	EXPECT_GT(c_exp(MAXLOG), 1e308);
	// The argument 2^30 is still reduced. The result only needs to stay near the C library's
	// value, not match it bit for bit.
	EXPECT_LT(std::fabs(c_sin(0x1p30) - std::sin(0x1p30)), 1e-6);
}

TEST(CMath, Atan2ZerosAndInfinities)
{
	const double inf = INFINITY;
	struct Case
	{
		double y, x, expected;
	};
	// The argument order is (y, x). Zero results take the sign of y, and a -0 or negative x turns
	// them into plus or minus pi.
	const Case cases[] = {
		{ 0.0, 1, 0.0 }, { -0.0, 1, NEGZERO }, { 0.0, -1, PI }, { -0.0, -1, -PI },
		{ 0.0, 0.0, 0.0 }, { 0.0, -0.0, PI }, { -0.0, 0.0, NEGZERO }, { -0.0, -0.0, -PI },
		{ 0.0, inf, 0.0 }, { 0.0, -inf, PI }, { -0.0, -inf, -PI },
		{ 1, 0.0, PIO2 }, { 1, -0.0, PIO2 }, { -1, 0.0, -PIO2 }, { -1, -0.0, -PIO2 },
		{ inf, inf, PI / 4 }, { -inf, inf, -PI / 4 }, { inf, -inf, 3 * PI / 4 }, { -inf, -inf, -3 * PI / 4 },
		{ 1, inf, 0.0 }, { -1, inf, NEGZERO }, { 1, -inf, PI }, { -1, -inf, -PI },
		{ inf, 1, PIO2 }, { inf, -1, PIO2 }, { -inf, 1, -PIO2 }, { -inf, -1, -PIO2 },
		{ 1, 1, PIO4 }, { -1, -1, -3 * PI / 4 }, { 1e-300, -1, PI },
		{ -1e-320, 1e300, NEGZERO }, // underflows to zero, keeps the sign of y
	};
	for (const Case &c : cases)
	{
		double got = c_atan2(c.y, c.x);
		EXPECT_EQ(Bits(got), Bits(c.expected)) << "c_atan2(" << c.y << ", " << c.x << ") = " << Hex(got);
	}
	EXPECT_TRUE(std::isnan(c_atan2(NAN, 1)));
	EXPECT_TRUE(std::isnan(c_atan2(1, NAN)));
}

//==========================================================================
//
// Accuracy against the C library where bits are not the point
//
//==========================================================================

TEST(CMath, CloseToTheCLibrary)
{
	struct Function
	{
		const char *name;
		double (*ours)(double);
		double (*libm)(double);
		double lo, hi;
		uint64_t maxulps;
	};
	// lo and hi bound the sampled range and maxulps is the allowed gap. tan stops short of pi/2,
	// and log starts above zero.
	const Function functions[] = {
		{ "sin", c_sin, ::sin, -100, 100, 2 },
		{ "cos", c_cos, ::cos, -100, 100, 2 },
		{ "tan", c_tan, ::tan, -1.5, 1.5, 3 },
		{ "asin", c_asin, ::asin, -1, 1, 3 },
		{ "acos", c_acos, ::acos, -1, 1, 3 },
		{ "atan", c_atan, ::atan, -50, 50, 2 },
		{ "exp", c_exp, ::exp, -700, 700, 2 },
		{ "log", c_log, ::log, 1e-5, 1e5, 2 },
		{ "log10", c_log10, ::log10, 1e-5, 1e5, 2 },
		{ "sinh", c_sinh, ::sinh, -20, 20, 3 },
		{ "cosh", c_cosh, ::cosh, -20, 20, 3 },
		{ "tanh", c_tanh, ::tanh, -5, 5, 3 },
		{ "sqrt", c_sqrt, ::sqrt, 0, 1e6, 1 },
	};
	const int steps = 4001;
	for (const Function &f : functions)
	{
		uint64_t worst = 0;
		double worstx = 0;
		for (int i = 0; i < steps; i++)
		{
			// 4001 points spaced evenly, with i = 0 giving lo and i = 4000 giving hi exactly.
			double x = f.lo + (f.hi - f.lo) * i / (steps - 1);
			uint64_t d = UlpDistance(f.ours(x), f.libm(x));
			if (d > worst)
				worst = d, worstx = x;
		}
		EXPECT_LE(worst, f.maxulps) << f.name << " at " << Hex(worstx);
	}

	for (int i = 0; i < 2000; i++)
	{
		// x runs from 0.01 to about 99.96 and y from -30 to about 31.97. Shifting x by 50 sends
		// both signs of x into atan2. pow is allowed 64 ulps.
		double x = 0.01 + i * 0.05, y = -30 + i * 0.031;
		EXPECT_LE(UlpDistance(c_pow(x, y), std::pow(x, y)), 64u) << x << "^" << y;
		EXPECT_LE(UlpDistance(c_atan2(y, x - 50), std::atan2(y, x - 50)), 2u) << y << ", " << x - 50;
	}
	// The full magnitude of the most negative exponent, through 31 squarings
	// whose rounding errors add up.
	double expected = std::pow(1.0000000001, (double)INT_MIN);
	// A relative tolerance of 1e-7 absorbs the error of those squarings.
	EXPECT_NEAR(c_powi(1.0000000001, INT_MIN), expected, expected * 1e-7);
}

TEST(CMath, SqrtFollowsItsOwnNewtonSteps)
{
	// Exact on squares of small integers and of powers of two, odd and
	// even exponents alike.
	for (int i = 1; i <= 1000; i++)
		EXPECT_EQ(c_sqrt((double)i * i), (double)i) << i;
	// The exponents run from the smallest denormal, 2^-1074, to the largest power of two, 2^1023.
	for (int e = -1074; e <= 1023; e++)
	{
		double x = std::ldexp(1.0, e);
		EXPECT_LE(UlpDistance(c_sqrt(x), std::sqrt(x)), 1u) << e;
	}
	EXPECT_LE(UlpDistance(c_sqrt(DBL_MAX), std::sqrt(DBL_MAX)), 1u);
}

TEST(CMath, SymmetricInTheSign)
{
	for (int i = 1; i < 2000; i++)
	{
		// x runs from about 0.0123 to 24.68, and the sign must flip, or not, bit for bit.
		double x = i * 0.0123456789;
		EXPECT_EQ(Bits(c_sin(-x)), Bits(-c_sin(x))) << x;
		EXPECT_EQ(Bits(c_cos(-x)), Bits(c_cos(x))) << x;
		EXPECT_EQ(Bits(c_tan(-x)), Bits(-c_tan(x))) << x;
		EXPECT_EQ(Bits(c_atan(-x)), Bits(-c_atan(x))) << x;
		EXPECT_EQ(Bits(c_sinh(-x)), Bits(-c_sinh(x))) << x;
		EXPECT_EQ(Bits(c_tanh(-x)), Bits(-c_tanh(x))) << x;
	}
}

TEST(CMath, Polynomials)
{
	// polevl reads degree + 1 coefficients, highest power first. p1evl assumes a leading
	// coefficient of 1 that is not stored, so the same array gives x^3 + 2x^2 - 3x + 0.5.
	const double coef[] = { 2, -3, 0.5, 7 };
	// 2x^3 - 3x^2 + 0.5x + 7 and x^3 + 2x^2 - 3x + 0.5
	for (double x : { -2.0, -0.5, 0.0, 1.0, 3.0 })
	{
		EXPECT_EQ(polevl(x, coef, 3), 2 * x * x * x - 3 * x * x + 0.5 * x + 7) << x;
		EXPECT_EQ(p1evl(x, coef, 3), x * x * x + 2 * x * x - 3 * x + 0.5) << x;
	}
	// The smallest degrees read nothing beyond their coefficients.
	EXPECT_EQ(polevl(5, coef, 0), 2);
	EXPECT_EQ(p1evl(5, coef, 1), 5 + 2);
	EXPECT_EQ(p1evl(5, coef, 0), 1);
}

} // namespace

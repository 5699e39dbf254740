#include "core/stringformat.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// Formats through mysnprintf into a roomy buffer. Formats come from tables
// (not literals checked by the compiler), since the engine has conversions
// of its own that printf checking does not know.
std::string Format(const char *format, ...)
{
	char buffer[4096];
	va_list args;
	va_start(args, format);
	int length = myvsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	EXPECT_LT(length, int(sizeof(buffer))) << format;
	return buffer;
}

// mysnprintf without the compiler's format checking, for formats whose
// output is meant to overflow the int range.
int Bounded(char *buffer, long size, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	int length = myvsnprintf(buffer, size, format, args);
	va_end(args);
	return length;
}

struct Case
{
	const char *format;
	std::string output;
	const char *expected;
};

#define CASE(format, expected, ...) Case { format, Format(format, __VA_ARGS__), expected }

void CheckCases(const std::vector<Case> &cases)
{
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.output, c.expected) << "format \"" << c.format << "\"";
	}
}

TEST(StringFormat, IntegerConversions)
{
	CheckCases({
		CASE("%05d", "-0042", -42),
		CASE("%-5d|", "-42  |", -42),
		CASE("%+d", "+5", 5),
		CASE("% d", " 5", 5),
		CASE("%+ d", "+5", 5),
		CASE("%.3d", "007", 7),
		CASE("%.0d", "", 0),
		CASE("%.d", "", 0),
		CASE("%5.3d", "  007", 7),
		CASE("%i", "-2147483648", INT_MIN),
		CASE("%u", "4294967295", UINT_MAX),
		CASE("%x", "ff", 255),
		CASE("%#X", "0XFF", 255),
		CASE("%#x", "0", 0),
		CASE("%#08x", "0x0000ff", 255),
		CASE("%o", "17", 15),
		CASE("%#o", "010", 8),
		CASE("%#o", "0", 0),
		CASE("%#.0o", "0", 0),
		CASE("%#.3o", "010", 8),
		CASE("%B", "101", 5),
		CASE("%B", "0", 0),
		CASE("%.0B", "", 0),
		CASE("%#B", "0b101", 5),
		CASE("%#B", "0", 0),
		CASE("%B", "11111111111111111111111111111111", UINT_MAX),
		CASE("%llB", "1000000000000000000000000000000000000000000000000000000000000000", 1ULL << 63),
		CASE("%lld", "-1", -1LL),
		CASE("%lld", "-9223372036854775808", INT64_MIN),
		CASE("%llu", "18446744073709551615", UINT64_MAX),
		CASE("%I64d", "-9223372036854775808", INT64_MIN),
		CASE("%I64x", "ffffffffffffffff", UINT64_MAX),
		CASE("%I6d", "5", 5),
		CASE("%I6x", "ff", 255),
		CASE("%hhd", "44", 300),
		CASE("%hhu", "44", 300),
		CASE("%hhx", "ff", -1),
		CASE("%hu", "40000", 40000),
		CASE("%hd", "-25536", 40000),
		CASE("0x%4.4hx", "0x8001", 0x8001),
		// The zero-pad flag also applies when a precision is given.
		CASE("%05.3d", "00007", 7),
		CASE("%-05d|", "7    |", 7),
		CASE("%*d|", "    7|", 5, 7),
		CASE("%*d|", "7    |", -5, 7),
		CASE("%0*d|", "7    |", -5, 7),
		CASE("%.*d", "7", -1, 7),
		CASE("%*.*d", "   007", 6, 3, 7),
		CASE("%+u", "5", 5u),
	});
}

// l, z, t and I carry sizes and pointers, so they are 64-bit on this host.
TEST(StringFormat, PointerSizedModifiersTakeHostWidth)
{
	long big = 0x123456789AL;
	size_t size = 5000000000ULL;
	ptrdiff_t negative = -5000000000LL;
	CheckCases({
		CASE("%ld", "78187493530", big),
		CASE("%lx", "123456789a", big),
		CASE("%zu", "5000000000", size),
		CASE("%td", "-5000000000", negative),
		CASE("%Id", "-5000000000", negative),
		CASE("%Iu", "5000000000", size),
		CASE("%ld|%d", "-1|7", -1L, 7),
	});
}

TEST(StringFormat, PointerIsUpperHexOfHostWidth)
{
	CheckCases({
		CASE("%p", "0000000000001234", reinterpret_cast<void *>(uintptr_t(0x1234))),
		CASE("%p", "0000000000000000", static_cast<void *>(nullptr)),
		CASE("%p", "DEADBEEFCAFEF00D", reinterpret_cast<void *>(uintptr_t(0xDEADBEEFCAFEF00DULL))),
		CASE("%.2p", "0000000000001234", reinterpret_cast<void *>(uintptr_t(0x1234))),
		CASE("%20p|", "    00000000000ABCDE|", reinterpret_cast<void *>(uintptr_t(0xABCDE))),
	});
}

TEST(StringFormat, CharactersAndStrings)
{
	// Not terminated within the precision: nothing past it may be read.
	static const char unterminated[3] = { 'x', 'y', 'z' };
	CheckCases({
		CASE("%s", "(null)", static_cast<const char *>(nullptr)),
		CASE("%.2s", "ab", "abc"),
		CASE("%5s", "   ab", "ab"),
		CASE("%-5s|", "ab   |", "ab"),
		CASE("%.10s", "abc", "abc"),
		CASE("%.3s", "xyz", unterminated),
		CASE("%.*s", "xy", 2, unterminated),
		CASE("%c", "A", 'A'),
		CASE("%3c|", "  A|", 'A'),
		CASE("%-3c|", "A  |", 'A'),
		CASE("[%s]", "[]", ""),
	});
}

TEST(StringFormat, PercentAndUnknownConversions)
{
	CheckCases({
		CASE("%%", "%", 0),
		CASE("%5%", "%", 0),
		CASE("100%%!", "100%!", 0),
		// An unknown conversion writes only its fill and takes no argument.
		CASE("%5q%d", "     3", 3),
		CASE("%-3q|%d", "   |3", 3),
		CASE("%05q", "00000", 0),
		CASE("%q%d", "3", 3),
	});
}

TEST(StringFormat, FixedExponentAndGeneralFloats)
{
	CheckCases({
		CASE("%f", "1.500000", 1.5),
		CASE("%.0f", "2", 2.5),
		CASE("%.0f", "4", 3.5),
		CASE("%.1f", "0.2", 0.25),
		CASE("%.1f", "0.3", 0.35),	// 0.35 is slightly below the tie
		CASE("%.2f", "0.12", 0.125),
		CASE("%.20f", "1.00000000000000000000", 1.0),
		CASE("%#.0f", "2.", 2.0),
		CASE("%08.2f", "-0001.50", -1.5),
		CASE("%f", "-0.000000", -0.0),
		CASE("%F", "3.000000", 3.0),
		CASE("%e", "1.234568e+04", 12345.678),
		CASE("%E", "1.234568E+04", 12345.678),
		CASE("%.0e", "2e+00", 2.5),
		CASE("%#.0e", "2.e+00", 2.5),
		CASE("%e", "0.000000e+00", 0.0),
		CASE("%e", "1.000000e+100", 1e100),
		CASE("%e", "4.940656e-324", 5e-324),
		CASE("%g", "0.0001", 0.0001),
		CASE("%g", "1e-05", 0.00001),
		CASE("%#g", "1.00000", 1.0),
		CASE("%g", "100000", 100000.0),
		CASE("%g", "1e+06", 1000000.0),
		CASE("%G", "1E+06", 1000000.0),
		CASE("%g", "10", 9.9999999),
		CASE("%g", "1e+06", 999999.5),
		CASE("%.0g", "0.1", 0.123),
		CASE("%.3g", "1.5", 1.5),
		CASE("%#.3g", "1.50", 1.5),
		// Rounding carries into the next power of ten; P - 1 digits follow
		// the point all the same.
		CASE("%#g", "1.00000e+06", 999999.5),
		CASE("%#.3g", "10.0", 9.9951),
		CASE("%g", "0", 0.0),
		// The largest precision: the digit count must not overflow.
		CASE("%.*g", "0.0001220703125", INT_MAX, 0.0001220703125),
		CASE("%+.2f", "+3.14", 3.14159),
		CASE("% .2f", " 3.14", 3.14159),
	});
}

TEST(StringFormat, ShortestRoundTripFloats)
{
	CheckCases({
		CASE("%H", "0.1", 0.1),
		CASE("%H", "100", 100.0),
		CASE("%H", "1e+05", 1e5),
		CASE("%H", "10000", 1e4),
		CASE("%H", "0.001", 0.001),
		CASE("%H", "1e-04", 0.0001),
		CASE("%H", "0.00015", 0.00015),
		CASE("%H", "1.5e-05", 0.000015),
		CASE("%H", "0.3333333333333333", 1.0 / 3.0),
		CASE("%H", "0.30000000000000004", 0.1 + 0.2),
		CASE("%H", "1234567", 1234567.0),
		CASE("%H", "123456789012", 123456789012.0),
		CASE("%H", "123456789012340000", 123456789012340000.0),
		CASE("%H", "1.2345678901234e+18", 1.2345678901234e18),
		CASE("%H", "0", 0.0),
		CASE("%H", "-0", -0.0),
		CASE("%H", "-2.5", -2.5),
		CASE("%+H", "+2.5", 2.5),
		CASE("%H", "5e-324", 5e-324),
		CASE("%H", "1.7976931348623157e+308", DBL_MAX),
		CASE("%H", "1e+21", 1e21),
		// A precision is ignored; '#' keeps the point.
		CASE("%.2H", "0.125", 0.125),
		CASE("%#H", "1.", 1.0),
		CASE("%8H|", "     0.5|", 0.5),
		CASE("%-8H|", "0.5     |", 0.5),
		CASE("%08H|", "000000.5|", 0.5),
	});
}

TEST(StringFormat, InfinityAndNaN)
{
	double inf = std::numeric_limits<double>::infinity();
	double nan = std::numeric_limits<double>::quiet_NaN();
	CheckCases({
		CASE("%f", "inf", inf),
		CASE("%f", "-inf", -inf),
		CASE("%F", "INF", inf),
		CASE("%05f", "  inf", inf),
		CASE("%-6f|", "-inf  |", -inf),
		CASE("%+e", "+inf", inf),
		CASE("%g", "inf", inf),
		CASE("%G", "-INF", -inf),
		CASE("%H", "INF", inf),
		CASE("%f", "nan", nan),
		CASE("%f", "nan", -nan),
		CASE("%+f", "nan", nan),
		CASE("% e", "nan", nan),
		CASE("%E", "NAN", nan),
		CASE("%05g", "  nan", nan),
		CASE("%H", "NAN", -nan),
	});
}

TEST(StringFormat, HugePrecisionPadsWithZeros)
{
	// Far more digits than a double has: the rest are zeros.
	std::string fixed = Format("%.1500f", 1.0);
	EXPECT_EQ(fixed, "1." + std::string(1500, '0'));

	std::string exponent = Format("%.1000e", 1.0);
	EXPECT_EQ(exponent, "1." + std::string(1000, '0') + "e+00");

	std::string general = Format("%#.1000g", 0.5);
	EXPECT_EQ(general, "0.5" + std::string(999, '0'));
	EXPECT_EQ(Format("%.1000g", 0.5), "0.5");

	// 2^-1074 has exactly 1074 digits after the point, ending in 5.
	std::string tiny = Format("%.1100f", 5e-324);
	ASSERT_EQ(tiny.size(), 1102u);
	EXPECT_EQ(tiny[1075], '5');
	EXPECT_EQ(tiny.substr(1076), std::string(26, '0'));

	EXPECT_EQ(Format("%.3000d", 7), std::string(2999, '0') + "7");
}

TEST(StringFormat, CountStoresByLengthModifier)
{
	int plain = -1;
	signed char small = -1;
	short half = -1;
	long wide = -1;
	long long wider = -1;
	std::string out = Format("abc%n%hhn%hn%ln%llnde%d", &plain, &small, &half, &wide, &wider, 5);
	EXPECT_EQ(out, "abcde5");
	EXPECT_EQ(plain, 3);
	EXPECT_EQ(small, 3);
	EXPECT_EQ(half, 3);
	EXPECT_EQ(wide, 3);
	EXPECT_EQ(wider, 3);
}

TEST(StringFormat, BoundedBufferCutsAndCounts)
{
	struct BoundedCase
	{
		long size;
		const char *stored;	// nullptr: nothing may be written at all
	};
	const BoundedCase cases[] = {
		{ 5, "1234" },
		{ 6, "12345" },
		{ 7, "123456" },
		{ 100, "123456" },
		{ 1, "" },
		{ 0, nullptr },
		{ -1, nullptr },
		{ LONG_MIN, nullptr },
	};
	const char *format = "%d";
	for (const BoundedCase &c : cases)
	{
		char buffer[128];
		memset(buffer, '#', sizeof(buffer));
		int length = mysnprintf(buffer, c.size, format, 123456);
		EXPECT_EQ(length, 6) << "size " << c.size;
		if (c.stored == nullptr)
		{
			EXPECT_EQ(buffer[0], '#') << "size " << c.size;
		}
		else
		{
			EXPECT_STREQ(buffer, c.stored) << "size " << c.size;
			size_t end = strlen(c.stored) + 1;
			EXPECT_EQ(buffer[end], '#') << "wrote past the NUL with size " << c.size;
		}
	}
	// No buffer at all is fine when nothing may be stored.
	EXPECT_EQ(mysnprintf(nullptr, 0, format, 123456), 6);
}

TEST(StringFormat, BoundedBufferNeverWritesPastItsEnd)
{
	// Exactly sized heap blocks, so that the address checker sees any
	// stray write.
	const char *format = "%s and %10.3f";
	std::string full = Format(format, "text", 2.0);
	for (size_t size = 1; size <= full.size() + 1; ++size)
	{
		std::unique_ptr<char[]> buffer(new char[size]);
		int length = mysnprintf(buffer.get(), long(size), format, "text", 2.0);
		EXPECT_EQ(length, int(full.size()));
		EXPECT_EQ(std::string(buffer.get()), full.substr(0, size - 1));
	}
}

// Records every piece the engine hands over.
struct Recorder
{
	std::vector<std::string> pieces;
	int accept = INT_MAX;	// most characters taken per call

	static int Output(void *context, const char *text, int count)
	{
		auto *self = static_cast<Recorder *>(context);
		self->pieces.emplace_back(text, count);
		return count < self->accept ? count : self->accept;
	}
};

TEST(StringFormat, OutputComesInRuns)
{
	Recorder recorder;
	const char *format = "hello %20s world%-17d|";
	int total = StringFormat::Worker(Recorder::Output, &recorder, format, "abc", 12345);
	std::vector<std::string> expected = {
		"hello ", std::string(16, ' '), " ", "abc", " world", "12345", std::string(12, ' '), "|",
	};
	EXPECT_EQ(recorder.pieces, expected);
	EXPECT_EQ(total, 6 + 20 + 6 + 17 + 1);
}

TEST(StringFormat, ResultIsTheSumOfWhatTheOutputTook)
{
	Recorder recorder;
	recorder.accept = 2;
	const char *format = "abcdef%d";
	EXPECT_EQ(StringFormat::Worker(Recorder::Output, &recorder, format, 123), 4);

	// A sum beyond the int range stops at its maximum.
	struct Huge
	{
		static int Output(void *, const char *, int) { return INT_MAX / 2 + 1; }
	};
	EXPECT_EQ(StringFormat::Worker(Huge::Output, nullptr, format, 123), INT_MAX);
}

TEST(StringFormat, CompleteLengthSaturates)
{
	// Two fields of 1,100,000,000 characters each: 2.2e9 does not fit.
	char buffer[8];
	const char *format = "%*d%*d";
	int length = Bounded(buffer, sizeof(buffer), format, 1100000000, 1, 1100000000, 2);
	EXPECT_EQ(length, INT_MAX);
	EXPECT_STREQ(buffer, "       ");

	// A width beyond the int range is taken as the largest one.
	const char *tooWide = "%99999999999d";
	EXPECT_EQ(Bounded(buffer, sizeof(buffer), tooWide, 1), INT_MAX);
}

TEST(StringFormat, TrailingPercentStopsAtTheTerminator)
{
	const char *formats[] = { "abc%", "abc%-", "abc%5.", "abc%l", "abc%hh", "abc%I6", "abc%I", "abc%#0 +" };
	for (const char *format : formats)
	{
		// An exactly sized copy: a read past the NUL trips the address checker.
		size_t size = strlen(format) + 1;
		std::unique_ptr<char[]> copy(new char[size]);
		memcpy(copy.get(), format, size);
		char buffer[32];
		int length = mysnprintf(buffer, sizeof(buffer), copy.get(), 1, 2, 3);
		EXPECT_EQ(length, 3) << format;
		EXPECT_STREQ(buffer, "abc") << format;
	}
}

// ---------------------------------------------------------------------------
// Differential test against the C library's snprintf (the program runs in
// the C locale) for the conversions both share.

template <class... Args>
::testing::AssertionResult SameAsLibc(const std::string &format, long size, Args... args)
{
	char expected[4096], got[4096];
	memset(expected, '#', sizeof(expected));
	memset(got, '#', sizeof(got));
	int expectedLength = snprintf(expected, size, format.c_str(), args...);
	int gotLength = mysnprintf(got, size, format.c_str(), args...);
	if (expectedLength == gotLength && memcmp(expected, got, sizeof(expected)) == 0)
	{
		return ::testing::AssertionSuccess();
	}
	expected[sizeof(expected) - 1] = got[sizeof(got) - 1] = '\0';
	return ::testing::AssertionFailure() << "format \"" << format << "\" size " << size
		<< ": libc \"" << std::string(expected, size > 0 ? strnlen(expected, size) : 0) << "\" (" << expectedLength << ")"
		<< ", engine \"" << std::string(got, size > 0 ? strnlen(got, size) : 0) << "\" (" << gotLength << ")";
}

class RandomFormats
{
public:
	explicit RandomFormats(uint64_t seed) : rng(seed) {}

	int Below(int n) { return int(rng() % unsigned(n)); }
	bool OneIn(int n) { return Below(n) == 0; }

	// Builds "%", flags from the allowed set, a width and a precision; star
	// values go to starWidth and starPrecision.
	void Begin(const char *allowedFlags, bool allowPrecision, int maxPrecision)
	{
		format = "%";
		hasStarWidth = hasStarPrecision = false;
		hasPrecision = false;
		effectivePrecision = -1;
		for (const char *f = allowedFlags; *f; ++f)
		{
			if (OneIn(4)) format += *f;
		}
		switch (Below(4))
		{
		case 0: break;
		case 1: format += std::to_string(Below(40)); break;
		case 2: format += std::to_string(Below(8)); break;
		default:
			format += '*';
			hasStarWidth = true;
			starWidth = Below(60) - 30;
			break;
		}
		if (allowPrecision)
		{
			switch (Below(5))
			{
			case 0: case 1: break;
			case 2: format += '.'; hasPrecision = true; effectivePrecision = 0; break;
			case 3:
				precision = OneIn(20) ? Below(maxPrecision + 1) : Below(25);
				format += '.' + std::to_string(precision);
				hasPrecision = true;
				effectivePrecision = precision;
				break;
			default:
				format += ".*";
				hasStarPrecision = true;
				starPrecision = OneIn(20) ? Below(maxPrecision + 1) : Below(30) - 5;
				hasPrecision = starPrecision >= 0;
				effectivePrecision = starPrecision;
				break;
			}
		}
	}

	long Size()
	{
		// Mostly roomy, sometimes cut short (including no room at all).
		return OneIn(5) ? Below(12) : 4096;
	}

	template <class T>
	::testing::AssertionResult Check(T value)
	{
		long size = Size();
		if (hasStarWidth && hasStarPrecision) return SameAsLibc(format, size, starWidth, starPrecision, value);
		if (hasStarWidth) return SameAsLibc(format, size, starWidth, value);
		if (hasStarPrecision) return SameAsLibc(format, size, starPrecision, value);
		return SameAsLibc(format, size, value);
	}

	uint64_t RandomBits()
	{
		uint64_t bits = rng();
		switch (Below(6))
		{
		case 0: return bits;
		case 1: return bits >> Below(64);
		case 2: return uint64_t(0) - (bits >> Below(64));
		case 3: return uint64_t(Below(21)) - 10;
		case 4:
		{
			static const uint64_t edges[] = { 0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000,
				0xFFFFFFFF, 0x7FFFFFFFFFFFFFFF, 0x8000000000000000, 0xFFFFFFFFFFFFFFFF };
			return edges[Below(sizeof(edges) / sizeof(edges[0]))];
		}
		default: return bits & 0xFFFF;
		}
	}

	double RandomDouble()
	{
		switch (Below(8))
		{
		case 0:
		{
			// Any finite value.
			double d;
			do
			{
				uint64_t bits = rng();
				memcpy(&d, &bits, sizeof(d));
			} while (!std::isfinite(d));
			return d;
		}
		case 1:
			// Exact ties for rounding at some digit.
			return std::ldexp(double(Below(1 << 20)) + 0.5, -Below(12)) * (OneIn(2) ? 1 : -1);
		case 2: return double(int64_t(rng() >> Below(64))) * (OneIn(2) ? 1 : -1);
		case 3: return std::pow(10.0, Below(60) - 30) * (OneIn(2) ? 1 : 0.5 + double(Below(1000)) / 1000);
		case 4: return std::uniform_real_distribution<double>(-1000, 1000)(rng);
		case 5:
		{
			static const double edges[] = { 0.0, -0.0, 0.5, 1.5, 9.5, 0.05, 0.15, 0.25, 0.35, 9.9999999, 99999.95, 999999.5,
				DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, DBL_EPSILON, 1e15 + 0.5, 0.1, 1.0 / 3.0,
				std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
			return edges[Below(sizeof(edges) / sizeof(edges[0]))];
		}
		case 6: return std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng), Below(2100) - 1075);
		default: return double(Below(100000)) / 1000.0;
		}
	}

	std::mt19937_64 rng;
	std::string format;
	bool hasStarWidth = false, hasStarPrecision = false, hasPrecision = false;
	int starWidth = 0, starPrecision = 0, precision = 0;
	int effectivePrecision = -1;	// -1 when absent
};

TEST(StringFormat, IntegersMatchTheCLibrary)
{
	RandomFormats r(0x5EED0001);
	static const char conversions[] = "diuoxX";
	static const char *lengths[] = { "", "", "hh", "h", "l", "ll", "z", "t" };
	for (int i = 0; i < 200000; ++i)
	{
		char conversion = conversions[r.Below(6)];
		bool isSigned = conversion == 'd' || conversion == 'i';
		bool hexOrOctal = !isSigned && conversion != 'u';
		r.Begin(hexOrOctal ? "-+ #0" : "-+ 0", true, 100);
		if (r.hasPrecision)
		{
			// The C library ignores '0' with a precision; this engine pads.
			std::string::size_type zero;
			while ((zero = r.format.find('0', 1)) != std::string::npos && zero < r.format.find_first_of("123456789*.", 1))
			{
				r.format.erase(zero, 1);
			}
		}
		const char *length = lengths[r.Below(8)];
		r.format += length;
		r.format += conversion;
		// Several conversions in one format, with literal text between.
		r.format = "<" + r.format + ">";
		uint64_t bits = r.RandomBits();
		::testing::AssertionResult result = ::testing::AssertionSuccess();
		if (strcmp(length, "ll") == 0) result = r.Check((long long)bits);
		else if (strcmp(length, "l") == 0) result = r.Check((long)bits);
		else if (strcmp(length, "z") == 0) result = r.Check((size_t)bits);
		else if (strcmp(length, "t") == 0) result = r.Check((ptrdiff_t)bits);
		else result = r.Check((int)bits);
		ASSERT_TRUE(result) << "case " << i;
	}
}

TEST(StringFormat, StringsAndCharactersMatchTheCLibrary)
{
	RandomFormats r(0x5EED0002);
	for (int i = 0; i < 20000; ++i)
	{
		bool isString = !r.OneIn(3);
		r.Begin("-", isString, 30);
		r.format += isString ? 's' : 'c';
		r.format += "|";
		if (isString)
		{
			std::string text;
			int length = r.Below(20);
			for (int k = 0; k < length; ++k) text += char(' ' + r.Below(95));
			ASSERT_TRUE(r.Check(text.c_str())) << "case " << i;
		}
		else
		{
			ASSERT_TRUE(r.Check(' ' + r.Below(95))) << "case " << i;
		}
	}
}

// Whether rounding to the significant digits of %g moves the value to the
// next power of ten.
bool RoundingCarries(double value, int precision)
{
	if (!std::isfinite(value)) return false;
	int p = precision < 0 ? 6 : precision == 0 ? 1 : precision;
	char rounded[1024], exact[128];
	snprintf(rounded, sizeof(rounded), "%.*e", p - 1, value);
	snprintf(exact, sizeof(exact), "%.40e", value);
	return atoi(strchr(rounded, 'e') + 1) != atoi(strchr(exact, 'e') + 1);
}

TEST(StringFormat, FloatsMatchTheCLibrary)
{
	RandomFormats r(0x5EED0003);
	static const char conversions[] = "fFeEgG";
	for (int i = 0; i < 200000; ++i)
	{
		char conversion = conversions[r.Below(6)];
		// Fixed notation of large values with a large precision is long;
		// keep within the comparison buffer.
		r.Begin("-+ #0", true, conversion == 'f' || conversion == 'F' ? 1100 : 900);
		r.format += conversion;
		r.format += ']';
		double value = r.RandomDouble();
		if ((conversion == 'f' || conversion == 'F') && std::fabs(value) > 1e200) value = std::ldexp(value, -400);
		if ((conversion == 'g' || conversion == 'G') && r.format.find('#') != std::string::npos
			&& RoundingCarries(value, r.effectivePrecision))
		{
			// The C library's %#g writes too few digits when rounding carries
			// into the next power of ten (see the table cases).
			continue;
		}
		ASSERT_TRUE(r.Check(value)) << "case " << i;
	}
}

// ---------------------------------------------------------------------------
// %H gives the shortest digits that read back as the same double.

// The significant digits of a %H text.
std::string SignificantDigitsOf(const std::string &text)
{
	std::string digits;
	for (char c : text)
	{
		if (c == 'e') break;
		if (c >= '0' && c <= '9') digits += c;
	}
	digits.erase(0, digits.find_first_not_of('0'));
	while (!digits.empty() && digits.back() == '0') digits.pop_back();
	return digits;
}

bool ReadsBackAs(const std::string &text, double value)
{
	double back = strtod(text.c_str(), nullptr);
	return memcmp(&back, &value, sizeof(double)) == 0;
}

TEST(StringFormat, ShortestFormIsExactAndMinimal)
{
	RandomFormats r(0x5EED0004);
	for (int i = 0; i < 40000; ++i)
	{
		double value;
		if (r.OneIn(3))
		{
			// Short decimals, the case where the shortest form is short.
			char text[64];
			snprintf(text, sizeof(text), "%de%d", r.Below(1000000), r.Below(80) - 40);
			value = strtod(text, nullptr);
		}
		else
		{
			value = r.RandomDouble();
		}
		if (!std::isfinite(value)) continue;

		std::string text = Format("%H", value);
		ASSERT_TRUE(ReadsBackAs(text, value)) << text << " does not read back as " << Format("%.17g", value);

		std::string digits = SignificantDigitsOf(text);
		int n = int(digits.size());
		ASSERT_LE(n, 17) << text;
		if (n < 2) continue;

		// The decimals of n - 1 digits that bracket the value (and their
		// neighbours) must all miss it, or a shorter form existed.
		char rounded[64];
		snprintf(rounded, sizeof(rounded), "%.*e", n - 2, std::fabs(value));
		std::string mantissa = SignificantDigitsOf(rounded);
		mantissa.resize(size_t(n - 1), '0');
		long long m = atoll(mantissa.c_str());
		int exponent = atoi(strchr(rounded, 'e') + 1) - (n - 2);
		std::vector<std::string> candidates;
		for (long long k = m - 1; k <= m + 1; ++k)
		{
			candidates.push_back(std::to_string(k) + "e" + std::to_string(exponent));
		}
		// Rounding may have carried into the next power of ten, past the
		// finer-spaced decimals just below it.
		if (mantissa[0] == '1' && mantissa.find_first_not_of('0', 1) == std::string::npos)
		{
			candidates.push_back(std::to_string(m * 10 - 1) + "e" + std::to_string(exponent - 1));
		}
		for (const std::string &candidate : candidates)
		{
			EXPECT_FALSE(ReadsBackAs(candidate, std::fabs(value)))
				<< candidate << " is shorter than " << text << " and reads back the same";
		}
	}
}

} // namespace

// The printf-style formatting engine. It reads the format once, front to
// back, and hands its output to the caller's output function in runs: whole
// literal stretches, whole digit strings, and fill in pieces of at most 16
// characters, so that the output function is called a few times per
// conversion rather than once per character. Nothing here touches the heap.

#include "core/stringformat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

enum : unsigned
{
	FLAG_LeftJustify = 1,
	FLAG_ForceSign = 2,
	FLAG_ZeroPad = 4,
	FLAG_Blank = 8,
	FLAG_Alternate = 16,
};

// Argument sizes picked by the length modifiers. Long stands for l, t, z
// and I, which carry sizes and pointers and are therefore as wide as a
// pointer on this host.
enum class ArgSize
{
	Int,
	Char,
	Short,
	Long,
	LongLong,
};

struct Conversion
{
	unsigned flags = 0;
	int width = -1;
	int precision = -1;
	ArgSize size = ArgSize::Int;
	char type = 0;
};

// One conversion's output, before fill: head (sign and prefix), zeros
// demanded by the precision, the converted text, zeros the digit generator
// did not return, and a tail (the exponent).
struct Field
{
	char head[3] = {};
	int headLen = 0;
	int64_t leadZeros = 0;
	const char *body = nullptr;
	int64_t bodyLen = 0;
	int64_t trailZeros = 0;
	const char *tail = nullptr;
	int tailLen = 0;
	bool zeroPadAllowed = true;
};

constexpr char kSpaces[16] = { ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
constexpr char kZeros[16] = { '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0' };
constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kDecimalPoint = '.';	// the program runs in the C locale

// A double's exact decimal value has at most 767 significant digits and at
// most 1074 digits after the point; the digit generator is never asked for
// more, and every digit past those is a zero written from kZeros.
constexpr int kMaxSignificantDigits = 780;
constexpr int kMaxFixedDigits = 1080;
// 309 integer digits, the point and kMaxFixedDigits, with room to spare.
constexpr int kFloatBufferSize = 1600;

int SaturatingAdd(int total, int64_t count)
{
	int64_t sum = int64_t(total) + count;
	return sum > INT_MAX ? INT_MAX : int(sum);
}

// Parses decimal digits, stopping at INT_MAX rather than overflowing.
int ParseNumber(const char *&c)
{
	int64_t value = 0;
	while (*c >= '0' && *c <= '9')
	{
		value = value * 10 + (*c++ - '0');
		if (value > INT_MAX) value = INT_MAX;
	}
	return int(value);
}

// Writes the digits of a non-zero value backwards from end; a zero value
// gives no digits (the precision supplies its zeros). Returns the count.
template <unsigned Base, class Unsigned>
int WriteDigits(Unsigned value, char *end, const char *digitSet)
{
	char *p = end;
	for (; value != 0; value /= Base) *--p = digitSet[value % Base];
	return int(end - p);
}

// Decimal digits of a double and the power of ten of its first digit:
// the value is d1.d2d3... x 10^exponent.
struct DecimalDigits
{
	char digits[kMaxSignificantDigits + 8];
	int count = 0;
	int exponent = 0;
};

// Splits the scientific text of std::to_chars ("d.ddde+XX") into digits and
// exponent.
void SplitScientific(const char *text, const char *end, DecimalDigits &out)
{
	out.count = 0;
	const char *c = text;
	for (; c < end && *c != 'e'; ++c)
	{
		if (*c != '.') out.digits[out.count++] = *c;
	}
	int exponent = 0;
	if (c < end)
	{
		++c;
		bool negative = *c == '-';
		if (*c == '-' || *c == '+') ++c;
		std::from_chars(c, end, exponent);
		if (negative) exponent = -exponent;
	}
	out.exponent = exponent;
}

// Shortest digits that read back as the same double.
void ShortestDigits(double value, DecimalDigits &out)
{
	char text[64];
	auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific);
	SplitScientific(text, result.ptr, out);
}

// Correctly rounded digits with the given number of significant digits
// (at least one). Digits past kMaxSignificantDigits are left out; they are
// all zeros.
void SignificantDigits(double value, int significant, DecimalDigits &out)
{
	if (significant > kMaxSignificantDigits) significant = kMaxSignificantDigits;
	char text[kMaxSignificantDigits + 16];
	auto result = std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, significant - 1);
	SplitScientific(text, result.ptr, out);
}

// Builds the text of a floating conversion in a fixed buffer.
class FloatText
{
public:
	void Put(char c) { text[length++] = c; }
	void Put(const char *s, int n) { memcpy(text + length, s, n); length += n; }

	// Drops trailing zeros after the point, and the point when nothing
	// follows it, as %g does without '#'.
	void TrimFraction()
	{
		if (memchr(text, kDecimalPoint, length) == nullptr) return;
		while (length > 0 && text[length - 1] == '0') --length;
		if (length > 0 && text[length - 1] == kDecimalPoint) --length;
	}

	char text[kFloatBufferSize];
	int length = 0;
};

// Fixed notation from decimal digits: decpt digits before the point
// (a single 0 when decpt <= 0) and fraction digits after it. Returns how
// many fraction digits were not available and remain to be written as zeros.
int64_t LayoutFixed(const DecimalDigits &d, int decpt, int64_t fraction, bool alternate, FloatText &out)
{
	if (decpt <= 0)
	{
		out.Put('0');
	}
	else
	{
		for (int i = 0; i < decpt; ++i) out.Put(i < d.count ? d.digits[i] : '0');
	}
	if (fraction > 0 || alternate) out.Put(kDecimalPoint);
	int64_t written = 0;
	for (; written < fraction; ++written)
	{
		int64_t index = decpt + written;
		if (index >= d.count) break;
		out.Put(index < 0 ? '0' : d.digits[index]);
	}
	return fraction - written;
}

// Exponent notation's mantissa from decimal digits: one digit, the point,
// fraction digits. Returns the count of fraction digits left to zeros.
int64_t LayoutMantissa(const DecimalDigits &d, int64_t fraction, bool alternate, FloatText &out)
{
	out.Put(d.digits[0]);
	if (fraction > 0 || alternate) out.Put(kDecimalPoint);
	int available = d.count - 1 < fraction ? d.count - 1 : int(fraction);
	out.Put(d.digits + 1, available);
	return fraction - available;
}

// The exponent part: the letter, a sign and at least two digits.
int LayoutExponent(int exponent, char letter, char *out)
{
	int n = 0;
	out[n++] = letter;
	out[n++] = exponent < 0 ? '-' : '+';
	unsigned magnitude = exponent < 0 ? 0u - unsigned(exponent) : unsigned(exponent);
	char digits[12];
	int count = 0;
	do
	{
		digits[count++] = char('0' + magnitude % 10);
		magnitude /= 10;
	} while (magnitude != 0);
	if (count < 2) digits[count++] = '0';
	while (count > 0) out[n++] = digits[--count];
	return n;
}

class Engine
{
public:
	Engine(StringFormat::OutputFunc output, void *context, va_list arglist)
		: output(output), context(context)
	{
		va_copy(args, arglist);
	}
	~Engine() { va_end(args); }
	Engine(const Engine &) = delete;
	Engine &operator=(const Engine &) = delete;

	int Run(const char *format);

private:
	void Emit(const char *text, int64_t count);
	void Repeat(const char (&run)[16], int64_t count);
	void Put(const Conversion &conv, const Field &field);

	const char *ParseConversion(const char *c, Conversion &conv);
	void Integer(const Conversion &conv);
	void Float(const Conversion &conv);
	void StoreCount(const Conversion &conv);

	StringFormat::OutputFunc output;
	void *context;
	va_list args;
	int total = 0;
};

void Engine::Emit(const char *text, int64_t count)
{
	// The output function takes an int count; longer texts go in parts.
	while (count > 0)
	{
		int piece = count < INT_MAX ? int(count) : INT_MAX;
		total = SaturatingAdd(total, output(context, text, piece));
		text += piece;
		count -= piece;
	}
}

void Engine::Repeat(const char (&run)[16], int64_t count)
{
	while (count > 0)
	{
		int piece = count < 16 ? int(count) : 16;
		Emit(run, piece);
		count -= piece;
	}
}

// Writes a field with its fill up to the width.
void Engine::Put(const Conversion &conv, const Field &field)
{
	int64_t length = field.headLen + field.leadZeros + field.bodyLen + field.trailZeros + field.tailLen;
	int64_t fill = conv.width > length ? conv.width - length : 0;
	bool left = (conv.flags & FLAG_LeftJustify) != 0;
	bool zeroFill = !left && (conv.flags & FLAG_ZeroPad) && field.zeroPadAllowed;

	if (!left && !zeroFill) Repeat(kSpaces, fill);
	Emit(field.head, field.headLen);
	if (zeroFill) Repeat(kZeros, fill);
	Repeat(kZeros, field.leadZeros);
	Emit(field.body, field.bodyLen);
	Repeat(kZeros, field.trailZeros);
	Emit(field.tail, field.tailLen);
	if (left) Repeat(kSpaces, fill);
}

// Reads flags, width, precision and length modifier after a '%'; returns
// the position of the conversion character, which may be the format's NUL.
const char *Engine::ParseConversion(const char *c, Conversion &conv)
{
	for (;; ++c)
	{
		if (*c == '-') conv.flags |= FLAG_LeftJustify;
		else if (*c == '+') conv.flags |= FLAG_ForceSign;
		else if (*c == '0') conv.flags |= FLAG_ZeroPad;
		else if (*c == ' ') conv.flags |= FLAG_Blank;
		else if (*c == '#') conv.flags |= FLAG_Alternate;
		else break;
	}

	if (*c == '*')
	{
		++c;
		int width = va_arg(args, int);
		if (width < 0)
		{
			conv.flags |= FLAG_LeftJustify;
			width = width == INT_MIN ? INT_MAX : -width;
		}
		conv.width = width;
	}
	else if (*c >= '0' && *c <= '9')
	{
		conv.width = ParseNumber(c);
	}

	if (*c == '.')
	{
		++c;
		if (*c == '*')
		{
			++c;
			int precision = va_arg(args, int);
			conv.precision = precision < 0 ? -1 : precision;
		}
		else
		{
			conv.precision = ParseNumber(c);
		}
	}

	if (conv.flags & FLAG_LeftJustify) conv.flags &= ~FLAG_ZeroPad;
	if (conv.flags & FLAG_ForceSign) conv.flags &= ~FLAG_Blank;

	switch (*c)
	{
	case 'h':
		if (*++c == 'h')
		{
			++c;
			conv.size = ArgSize::Char;
		}
		else
		{
			conv.size = ArgSize::Short;
		}
		break;
	case 'l':
		if (*++c == 'l')
		{
			++c;
			conv.size = ArgSize::LongLong;
		}
		else
		{
			conv.size = ArgSize::Long;
		}
		break;
	case 't':
	case 'z':
		++c;
		conv.size = ArgSize::Long;
		break;
	case 'I':
		if (c[1] == '6')
		{
			// I64 is a 64-bit size; I6 alone is skipped without effect.
			if (c[2] == '4')
			{
				conv.size = ArgSize::LongLong;
				c += 3;
			}
			else
			{
				c += 2;
			}
		}
		else
		{
			++c;
			conv.size = ArgSize::Long;
		}
		break;
	default:
		break;
	}
	conv.type = *c;
	return c;
}

void Engine::Integer(const Conversion &conv)
{
	bool isSigned = conv.type == 'd' || conv.type == 'i';
	bool negative = false;
	uint64_t value;
	int precision = conv.precision < 0 ? 1 : conv.precision;

	if (conv.type == 'p')
	{
		value = uintptr_t(va_arg(args, void *));
		precision = int(2 * sizeof(void *));
	}
	else if (isSigned)
	{
		int64_t v;
		switch (conv.size)
		{
		case ArgSize::Char: v = (signed char)va_arg(args, int); break;
		case ArgSize::Short: v = (short)va_arg(args, int); break;
		case ArgSize::Long: v = va_arg(args, long); break;
		case ArgSize::LongLong: v = va_arg(args, long long); break;
		default: v = va_arg(args, int); break;
		}
		negative = v < 0;
		value = negative ? 0 - uint64_t(v) : uint64_t(v);
	}
	else
	{
		switch (conv.size)
		{
		case ArgSize::Char: value = (unsigned char)va_arg(args, unsigned int); break;
		case ArgSize::Short: value = (unsigned short)va_arg(args, unsigned int); break;
		case ArgSize::Long: value = va_arg(args, unsigned long); break;
		case ArgSize::LongLong: value = va_arg(args, unsigned long long); break;
		default: value = va_arg(args, unsigned int); break;
		}
	}

	// Enough for 64 binary digits.
	char digits[64];
	char *end = digits + sizeof(digits);
	int count;
	switch (conv.type)
	{
	case 'o': count = WriteDigits<8>(value, end, kLowerDigits); break;
	case 'x': count = WriteDigits<16>(value, end, kLowerDigits); break;
	case 'X': case 'p': count = WriteDigits<16>(value, end, kUpperDigits); break;
	case 'B': count = WriteDigits<2>(value, end, kLowerDigits); break;
	default:
		// Values that fit take the cheaper 32-bit division.
		count = value <= UINT32_MAX ? WriteDigits<10>(uint32_t(value), end, kLowerDigits) : WriteDigits<10>(value, end, kLowerDigits);
		break;
	}

	Field field;
	field.body = end - count;
	field.bodyLen = count;
	field.leadZeros = precision > count ? precision - count : 0;

	bool alternate = (conv.flags & FLAG_Alternate) != 0;
	if (isSigned)
	{
		if (negative) field.head[field.headLen++] = '-';
		else if (conv.flags & FLAG_ForceSign) field.head[field.headLen++] = '+';
		else if (conv.flags & FLAG_Blank) field.head[field.headLen++] = ' ';
	}
	else if (alternate && value != 0 && (conv.type == 'x' || conv.type == 'X' || conv.type == 'p' || conv.type == 'B'))
	{
		field.head[field.headLen++] = '0';
		field.head[field.headLen++] = conv.type == 'x' ? 'x' : conv.type == 'B' ? 'b' : 'X';
	}
	else if (alternate && conv.type == 'o' && field.leadZeros == 0)
	{
		// Octal's alternate form makes the first digit a zero.
		field.leadZeros = 1;
	}
	Put(conv, field);
}

void Engine::Float(const Conversion &conv)
{
	double value = va_arg(args, double);
	char type = conv.type;
	bool upper = type == 'F' || type == 'E' || type == 'G' || type == 'H';
	bool alternate = (conv.flags & FLAG_Alternate) != 0;

	Field field;
	if (!std::isnan(value))
	{
		if (std::signbit(value)) field.head[field.headLen++] = '-';
		else if (conv.flags & FLAG_ForceSign) field.head[field.headLen++] = '+';
		else if (conv.flags & FLAG_Blank) field.head[field.headLen++] = ' ';
	}
	if (!std::isfinite(value))
	{
		field.body = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
		field.bodyLen = 3;
		field.zeroPadAllowed = false;
		Put(conv, field);
		return;
	}

	double magnitude = std::fabs(value);
	FloatText text;
	char exponentText[16];
	DecimalDigits d;

	switch (type)
	{
	case 'f':
	case 'F':
	{
		int precision = conv.precision < 0 ? 6 : conv.precision;
		int generated = precision < kMaxFixedDigits ? precision : kMaxFixedDigits;
		auto result = std::to_chars(text.text, text.text + sizeof(text.text), magnitude, std::chars_format::fixed, generated);
		text.length = int(result.ptr - text.text);
		if (precision == 0 && alternate) text.Put(kDecimalPoint);
		field.trailZeros = int64_t(precision) - generated;
		break;
	}
	case 'e':
	case 'E':
	{
		int precision = conv.precision < 0 ? 6 : conv.precision;
		SignificantDigits(magnitude, precision == INT_MAX ? INT_MAX : precision + 1, d);
		field.trailZeros = LayoutMantissa(d, precision, alternate, text);
		field.tailLen = LayoutExponent(d.exponent, type, exponentText);
		break;
	}
	case 'g':
	case 'G':
	{
		int precision = conv.precision < 0 ? 6 : conv.precision == 0 ? 1 : conv.precision;
		SignificantDigits(magnitude, precision, d);
		int exponent = d.exponent;
		if (exponent < -4 || exponent >= precision)
		{
			field.trailZeros = LayoutMantissa(d, int64_t(precision) - 1, alternate, text);
			field.tailLen = LayoutExponent(exponent, type == 'g' ? 'e' : 'E', exponentText);
		}
		else
		{
			field.trailZeros = LayoutFixed(d, exponent + 1, int64_t(precision) - 1 - exponent, alternate, text);
		}
		if (!alternate)
		{
			// Only zeros are left out of the digit string, so they go too.
			field.trailZeros = 0;
			text.TrimFraction();
		}
		break;
	}
	default: // 'H'
	{
		ShortestDigits(magnitude, d);
		int n = d.count;
		int k = d.exponent + 1;	// the value is 0.d1d2...dn x 10^k
		if (-2 - n < k && k <= n + 4)
		{
			LayoutFixed(d, k, n - k > 0 ? n - k : 0, alternate, text);
		}
		else
		{
			LayoutMantissa(d, n - 1, alternate, text);
			field.tailLen = LayoutExponent(d.exponent, 'e', exponentText);
		}
		break;
	}
	}

	field.body = text.text;
	field.bodyLen = text.length;
	field.tail = exponentText;
	Put(conv, field);
}

void Engine::StoreCount(const Conversion &conv)
{
	switch (conv.size)
	{
	case ArgSize::Char: *va_arg(args, signed char *) = (signed char)total; break;
	case ArgSize::Short: *va_arg(args, short *) = (short)total; break;
	case ArgSize::Long: *va_arg(args, long *) = total; break;
	case ArgSize::LongLong: *va_arg(args, long long *) = total; break;
	default: *va_arg(args, int *) = total; break;
	}
}

int Engine::Run(const char *format)
{
	const char *c = format;
	for (;;)
	{
		const char *start = c;
		while (*c != '\0' && *c != '%') ++c;
		Emit(start, c - start);
		if (*c == '\0') break;

		Conversion conv;
		c = ParseConversion(c + 1, conv);
		switch (conv.type)
		{
		case '\0':
			// A format cut short after its '%': stop at the terminator.
			return total;

		case '%':
			Emit("%", 1);
			break;

		case 'd': case 'i': case 'u': case 'o': case 'x': case 'X': case 'B': case 'p':
			Integer(conv);
			break;

		case 'c':
		{
			char ch = char(va_arg(args, int));
			Field field;
			field.body = &ch;
			field.bodyLen = 1;
			Put(conv, field);
			break;
		}

		case 's':
		{
			const char *str = va_arg(args, const char *);
			Field field;
			if (str == nullptr)
			{
				field.body = "(null)";
				field.bodyLen = 6;
			}
			else
			{
				// With a precision the text need not be terminated within it.
				field.body = str;
				field.bodyLen = int64_t(conv.precision < 0 ? strlen(str) : strnlen(str, size_t(conv.precision)));
			}
			Put(conv, field);
			break;
		}

		case 'n':
			StoreCount(conv);
			break;

		case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'H':
			Float(conv);
			break;

		default:
			// Unknown conversions take no argument and leave only the fill.
			Put(conv, Field());
			break;
		}
		++c;
	}
	return total;
}

// The context of the bounded functions.
struct BoundedBuffer
{
	char *buffer;
	size_t maxLength;	// characters that may be stored, without the NUL
	size_t stored;
	int total;	// length of the complete output, stopping at INT_MAX
};

int BoundedOutput(void *context, const char *text, int count)
{
	auto *state = static_cast<BoundedBuffer *>(context);
	state->total = SaturatingAdd(state->total, count);
	size_t room = state->maxLength - state->stored;
	size_t taken = size_t(count) < room ? size_t(count) : room;
	if (taken > 0)
	{
		memcpy(state->buffer + state->stored, text, taken);
		state->stored += taken;
	}
	return int(taken);
}

} // namespace

namespace StringFormat
{

int VWorker(OutputFunc output, void *context, const char *format, va_list arglist)
{
	Engine engine(output, context, arglist);
	return engine.Run(format);
}

int Worker(OutputFunc output, void *context, const char *format, ...)
{
	va_list arglist;
	va_start(arglist, format);
	int count = VWorker(output, context, format, arglist);
	va_end(arglist);
	return count;
}

} // namespace StringFormat

int myvsnprintf(char *buffer, long size, const char *format, va_list argptr)
{
	BoundedBuffer state = { buffer, size >= 1 ? size_t(size) - 1 : 0, 0, 0 };
	StringFormat::VWorker(BoundedOutput, &state, format, argptr);
	if (size >= 1) buffer[state.stored] = '\0';
	return state.total;
}

int mysnprintf(char *buffer, long size, const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = myvsnprintf(buffer, size, format, argptr);
	va_end(argptr);
	return count;
}

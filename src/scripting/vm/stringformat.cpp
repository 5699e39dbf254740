// The script formatter: C conversions, each checked against the kind of its
// argument cell before the C library sees it, with explicit argument
// numbers ("%2$d") or implicit ones, never both.

#include "scripting/vm/stringformat.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace
{

// These letter sets decide which argument kind a conversion needs. Any other letter ends the
// conversion as literal text.
const char *const StringLetters = "s";
const char *const PointerLetters = "p";
const char *const FloatLetters = "AEFGaefg";
const char *const IntegerLetters = "Xcdioux";

bool IsIn(char c, const char *letters)
{
	// The '\0' test is needed because strchr would find the terminator of every set.
	return c != '\0' && strchr(letters, c) != nullptr;
}

bool IsNumeric(const VMValue &cell)
{
	return cell.Type == REGT_INT || cell.Type == REGT_FLOAT;
}

// A double as a 32-bit integer, truncated toward zero; NaN and values out
// of range give the x86 conversion's result instead of undefined behaviour.
int TruncateToInt(double value)
{
	// NaN fails both tests, as does anything outside the int range, and both give INT32_MIN. For
	// example, 3e9 gives INT32_MIN, while -2.9 truncates to -2.
	if (!(value > -2147483649.0 && value < 2147483648.0))
		return INT32_MIN;
	return int(value);
}

void Format(FString &output, const FString &conversion, const VMValue &cell)
{
	const char c = conversion[conversion.Len() - 1];
	const char *fmt = conversion.GetChars();
	if (c == 's')
	{
		if (cell.Type != REGT_STRING)
			ThrowAbortException(VMABORT_FORMAT_ERROR, "Expected a string for format %s.", fmt);
		output.AppendFormat(fmt, cell.s().GetChars());
	}
	else if (c == 'p')
	{
		if (cell.Type != REGT_POINTER)
			ThrowAbortException(VMABORT_FORMAT_ERROR, "Expected a pointer for format %s.", fmt);
		output.AppendFormat(fmt, cell.a);
	}
	else if (IsIn(c, FloatLetters))
	{
		if (!IsNumeric(cell))
			ThrowAbortException(VMABORT_FORMAT_ERROR, "Expected a numeric value for format %s.", fmt);
		// An int cell is widened so that the floating conversion always receives a double.
		output.AppendFormat(fmt, cell.Type == REGT_INT ? double(cell.i) : cell.f);
	}
	else
	{
		if (!IsNumeric(cell))
			ThrowAbortException(VMABORT_FORMAT_ERROR, "Expected a numeric value for format %s.", fmt);
		output.AppendFormat(fmt, cell.Type == REGT_INT ? cell.i : TruncateToInt(cell.f));
	}
}

} // namespace

FString FStringFormat(VMValue *args, TArray<VMValue> &, int numargs, VMReturn *, int)
{
	assert(numargs >= 1 && args[0].Type == REGT_STRING);
	const FString &fmtstring = args[0].s();
	const char *fmt = fmtstring.GetChars();
	const size_t len = fmtstring.Len();

	FString output;
	FString conversion;
	bool inConversion = false;
	// The first '$' sets explicitMode. implicitCounter is one more than the number of implicit
	// conversions used so far, and current is the next argument index.
	bool explicitMode = false;
	int implicitCounter = 1;
	int current = 1;

	for (size_t i = 0; i < len; i++)
	{
		const char c = fmt[i];
		if (!inConversion)
		{
			if (c != '%')
				output += c;
			else if (i + 1 < len && fmt[i + 1] == '%')
			{
				output += '%';
				i++;
			}
			else
			{
				conversion = "%";
				inConversion = true;
			}
			continue;
		}

		// A space is taken only when the previous character is not a space, so a second space ends
		// the conversion as literal text.
		if (c == '+' || c == '-' || c == '#' || c == '.' || (c >= '0' && c <= '9') ||
		    (c == ' ' && conversion[conversion.Len() - 1] != ' '))
		{
			conversion += c;
		}
		else if (c == '$')
		{
			// For example, "%d %1$d" aborts here because an implicit argument was already used.
			if (implicitCounter > 1 && !explicitMode)
				ThrowAbortException(VMABORT_FORMAT_ERROR, "Cannot mix explicit and implicit arguments.");
			// In "%2$d", the text "2" selects args[2]. The conversion restarts at "%", so only the
			// flags after '$' are kept.
			FString number = conversion.Mid(1);
			if (!number.IsInt())
				ThrowAbortException(VMABORT_FORMAT_ERROR, "Expected a numeric value for argument number, got '%s'.",
				    number.GetChars());
			const int64_t index = number.ToLong(0);
			// args[0] is the format itself, so valid indexes run from 1 to numargs - 1.
			if (index < 1 || index >= numargs)
				ThrowAbortException(VMABORT_FORMAT_ERROR,
				    "Not enough arguments for format (tried to access argument %d, %d total).", int(index), numargs);
			current = int(index);
			conversion = "%";
			explicitMode = true;
		}
		else if (IsIn(c, StringLetters) || IsIn(c, PointerLetters) || IsIn(c, FloatLetters) ||
		         IsIn(c, IntegerLetters))
		{
			conversion += c;
			// After an explicit conversion current is -1, so "%1$d %d" aborts here.
			if (current < 0 && explicitMode)
				ThrowAbortException(VMABORT_FORMAT_ERROR, "Cannot mix explicit and implicit arguments.");
			if (current >= numargs)
				ThrowAbortException(VMABORT_FORMAT_ERROR, "Not enough arguments for format.");
			Format(output, conversion, args[current]);
			if (explicitMode)
				current = -1;
			else
				current = ++implicitCounter;
			inConversion = false;
		}
		else
		{
			// Not a conversion after all: copied as it stands.
			conversion += c;
			// For example, "%5z" is copied whole to the output.
			output += conversion;
			inConversion = false;
		}
	}
	// A conversion still open at the end is dropped, so "50%" gives "50".
	return output;
}

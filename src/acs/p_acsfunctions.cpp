// The built-in functions that compiled scripts call by number, and the
// string and arithmetic ones among them.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acs/p_acs.h"
#include "acs/p_acsfuncs.h"
#include "core/name.h"
#include "core/numconv.h"

namespace
{

// The arguments a script pushed. A module may push fewer than a function
// reads; those read as 0 instead of whatever lies beyond on the stack.
class FACSArgs
{
public:
	FACSArgs(const int32_t *values, int count) : Values(values), Count(count > 0 ? count : 0) {}
	// Only the upper bound is checked. Every caller in this file passes a constant index from 0
	// up.
	int32_t operator[](int index) const { return index < Count ? Values[index] : 0; }
	int Size() const { return Count; }

private:
	const int32_t *Values;
	int Count;
};

const char *Text(int32_t handle)
{
	// The handle is passed unsigned, so a negative handle becomes a large one. Callers here treat
	// a null result as missing text.
	return FBehavior::StaticLookupString(uint32_t(handle));
}

int PoolString(const char *text, size_t length)
{
	return GlobalACSStrings.AddString(FString(text, length));
}

int CharAt(const FACSArgs &args)
{
	const char *text = Text(args[0]);
	const int32_t index = args[1];
	// A missing text or an index that is negative or past the end gives 0. The character comes
	// back sign-extended, so the byte 0xE9 gives -23.
	if (text == nullptr || index < 0 || size_t(index) >= strlen(text))
		return 0;
	return static_cast<signed char>(text[index]);
}

int LowerAscii(unsigned char c)
{
	// Only ASCII A to Z are folded; every other byte stays as it is.
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int Compare(const FACSArgs &args, bool ignoreCase)
{
	// Two equal handles compare as equal without looking up any text.
	if (args.Size() < 2 || args[0] == args[1])
		return 0;
	const char *a = Text(args[0]);
	const char *b = Text(args[1]);
	if (a == nullptr)
		a = "";
	if (b == nullptr)
		b = "";
	// A negative limit compares as a huge one: the whole texts.
	const uint32_t limit = args.Size() >= 3 ? uint32_t(args[2]) : UINT32_MAX;
	// The loop stops at the first difference or at a shared terminator and returns the difference
	// of the unsigned bytes. "abc" against "abd" gives 'c' - 'd' = -1, but with a limit of 2 the
	// result is 0.
	for (uint32_t i = 0; i < limit; i++)
	{
		int ca = static_cast<unsigned char>(a[i]);
		int cb = static_cast<unsigned char>(b[i]);
		if (ignoreCase)
		{
			ca = LowerAscii(static_cast<unsigned char>(ca));
			cb = LowerAscii(static_cast<unsigned char>(cb));
		}
		if (ca != cb)
			return ca - cb;
		if (ca == 0)
			break;
	}
	return 0;
}

int Side(const FACSArgs &args, bool fromRight)
{
	if (args.Size() < 2)
		return 0;
	const char *text = Text(args[0]);
	if (text == nullptr || *text == 0)
		return PoolString("", 0);
	const size_t length = strlen(text);
	// The count is read unsigned and clamped to the length. With "hello" and count 3 the left side
	// gives "hel" and the right side gives "llo". A count of -1 becomes huge and yields the whole
	// text.
	const size_t count = std::min<size_t>(uint32_t(args[1]), length);
	return PoolString(fromRight ? text + length - count : text, count);
}

int Middle(const FACSArgs &args)
{
	if (args.Size() < 3)
		return 0;
	const char *text = Text(args[0]);
	if (text == nullptr || *text == 0)
		return PoolString("", 0);
	const size_t length = strlen(text);
	// A start at or past the end gives the empty text. Otherwise the count is clamped to what
	// remains, so "hello" with start 1 and count 10 gives "ello".
	const uint32_t start = uint32_t(args[1]);
	if (start >= length)
		return PoolString("", 0);
	const size_t count = std::min<size_t>(uint32_t(args[2]), length - start);
	return PoolString(text + start, count);
}

int IntegerSquareRoot(int32_t x)
{
	if (x < 0)
		return 0;
	// Gives the integer square root rounded down, so 10 gives 3. Negative input gives 0.
	return FloorToInt32(std::sqrt(double(x)));
}

int FixedSquareRoot(int32_t x)
{
	// The argument and result are 16.16 fixed point, so 0x40000 (4.0) gives 0x20000 (2.0).
	return FloatToFixed(std::sqrt(x / 65536.0));
}

int VectorLength(int32_t x, int32_t y)
{
	// Both components are 16.16, so 3.0 and 4.0 give 5.0 (0x50000).
	const double dx = x / 65536.0, dy = y / 65536.0;
	return FloatToFixed(std::sqrt(dx * dx + dy * dy));
}

int ScriptNameArgument(int32_t handle)
{
	const char *text = Text(handle);
	// Returns the negated index of the name built from the text. The interpreter's wait-by-name
	// opcode waits on the same number.
	return -FName(text != nullptr ? text : "").GetIndex();
}

} // namespace

int DLevelScript::CallFunction(int argCount, int funcIndex, int32_t *args)
{
	// Wraps the raw argument pointer so that the built-ins here read missing arguments as 0.
	const FACSArgs arg(args, argCount);
	switch (funcIndex)
	{
	case 15: return CharAt(arg);
	case 48: return IntegerSquareRoot(arg[0]);
	case 49: return FixedSquareRoot(arg[0]);
	case 50: return VectorLength(arg[0], arg[1]);
	case 63: return Compare(arg, false);
	case 64: return Compare(arg, true);
	case 65: return Side(arg, false);
	case 66: return Side(arg, true);
	case 67: return Middle(arg);
	case 206: return ScriptNameArgument(arg[0]);
	// These three round 16.16 values. 207 clears the fraction toward minus infinity: 0x18000 gives
	// 0x10000 and -1.5 (0xFFFE8000) gives -2.0. 208 adds 0.5 first, then clears. 209 clears and
	// then adds 1.0, so 0x18000 gives 0x20000.
	case 207: return int32_t(uint32_t(arg[0]) & 0xFFFF0000u);
	case 208: return int32_t((uint32_t(arg[0]) + 0x8000u) & 0xFFFF0000u);
	case 209: return int32_t((uint32_t(arg[0]) & 0xFFFF0000u) + 0x10000u);
	default:
	{
		// Any other number goes to the map, actor, inventory and effect groups in that order. The
		// first group that claims it supplies the result; a number no group claims returns 0.
		FACSCall call{this, args, argCount > 0 ? argCount : 0};
		int result = 0;
		if (ACS_MapFunction(call, funcIndex, result) || ACS_ActorFunction(call, funcIndex, result) ||
		    ACS_InventoryFunction(call, funcIndex, result) || ACS_EffectFunction(call, funcIndex, result))
			return result;
		return 0;
	}
	}
}

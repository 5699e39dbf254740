// The arithmetic and conversion built-ins. Fixed-point results are 16.16;
// a double becomes fixed by scaling by 65536 and cutting toward zero.

#include <cmath>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "core/vectors.h"
#include "quilletscript/qs_parser.h"

namespace
{

// Every value that rnd returns comes from this one named generator.
FRandom pr_script("QScript");

int32_t DoubleToFixed(double value)
{
	// Example: 1.5 becomes 98304 and -0.75 becomes -49152. A fraction below one unit, such as
	// 0.00001, becomes 0.
	return TruncToInt32(value * 65536.0);
}

// Radians as a binary angle: nearest, wrapped, and 0 for NaN.
uint32_t RadiansToBAM(double radians)
{
	return DAngle::FromRadians(radians).BAMs();
}

} // namespace

void FParser::SF_Rnd()
{
	// The draw is returned as a plain integer, not as a 16.16 value.
	ReturnValue.SetInt(pr_script());
}

void FParser::SF_Abs()
{
	CheckArgs(1);
	// Example: -1.5 arrives as -98304 and leaves as 98304.
	const int32_t x = fixedvalue(ArgValues[0]);
	// Negated as unsigned: the most negative number stays itself.
	ReturnValue.SetFixed(x < 0 ? int32_t(0u - uint32_t(x)) : x);
}

void FParser::SF_Max()
{
	CheckArgs(2);
	const int32_t a = fixedvalue(ArgValues[0]);
	const int32_t b = fixedvalue(ArgValues[1]);
	// Integer arguments become fixed before the comparison, so 2 and 1.5 compare as 131072 and
	// 98304, and 2 wins.
	ReturnValue.SetFixed(a > b ? a : b);
}

void FParser::SF_Min()
{
	CheckArgs(2);
	const int32_t a = fixedvalue(ArgValues[0]);
	const int32_t b = fixedvalue(ArgValues[1]);
	ReturnValue.SetFixed(a < b ? a : b);
}

void FParser::SF_Floor()
{
	CheckArgs(1);
	// Clearing the low 16 bits rounds toward minus infinity. For example, 1.75 (114688) becomes
	// 65536, which is 1.0, and -1.25 (0xFFFEC000) becomes 0xFFFE0000, which is -2.0.
	ReturnValue.SetFixed(int32_t(uint32_t(fixedvalue(ArgValues[0])) & 0xFFFF0000u));
}

void FParser::SF_Sin()
{
	CheckArgs(1);
	// The radians go through the binary angle because the fast table takes only that. An argument
	// of about 1.5708 yields about 65536.
	ReturnValue.SetFixed(DoubleToFixed(fasttrig.sin(RadiansToBAM(floatvalue(ArgValues[0])))));
}

void FParser::SF_Cos()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(fasttrig.cos(RadiansToBAM(floatvalue(ArgValues[0])))));
}

void FParser::SF_Tan()
{
	CheckArgs(1);
	// Unlike sin and cos, tan works on the double itself and does not go through the binary-angle
	// table.
	ReturnValue.SetFixed(DoubleToFixed(c_tan(floatvalue(ArgValues[0]))));
}

void FParser::SF_ASin()
{
	CheckArgs(1);
	// The result is in radians: an argument of 1.0 yields about 1.5708, which is 102943 in fixed.
	ReturnValue.SetFixed(DoubleToFixed(c_asin(floatvalue(ArgValues[0]))));
}

void FParser::SF_ACos()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(c_acos(floatvalue(ArgValues[0]))));
}

void FParser::SF_ATan()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(c_atan(floatvalue(ArgValues[0]))));
}

void FParser::SF_Exp()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(c_exp(floatvalue(ArgValues[0]))));
}

void FParser::SF_Log()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(c_log(floatvalue(ArgValues[0]))));
}

void FParser::SF_Sqrt()
{
	CheckArgs(1);
	ReturnValue.SetFixed(DoubleToFixed(c_sqrt(floatvalue(ArgValues[0]))));
}

void FParser::SF_Pow()
{
	CheckArgs(2);
	ReturnValue.SetFixed(DoubleToFixed(c_pow(floatvalue(ArgValues[0]), floatvalue(ArgValues[1]))));
}

void FParser::SF_IntValue()
{
	CheckArgs(1);
	ReturnValue.SetInt(intvalue(ArgValues[0]));
}

void FParser::SF_FixedValue()
{
	CheckArgs(1);
	ReturnValue.SetFixed(fixedvalue(ArgValues[0]));
}

void FParser::SF_StringValue()
{
	CheckArgs(1);
	const svalue_t &arg = ArgValues[0];
	// A string argument is returned unchanged, and any other type is converted by stringvalue.
	ReturnValue.SetString(arg.type == SV_STRING ? arg.string : stringvalue(arg));
}

void FParser::SF_MobjValue()
{
	CheckArgs(1);
	ReturnValue.SetMobj(actorvalue(ArgValues[0]));
}

void FParser::SF_PointToAngle()
{
	CheckArgs(4);
	const double dx = floatvalue(ArgValues[2]) - floatvalue(ArgValues[0]);
	const double dy = floatvalue(ArgValues[3]) - floatvalue(ArgValues[1]);
	// Through the unsigned binary angle, so the result lies in [0, 360).
	const uint32_t bam = DAngle::FromRadians(c_atan2(dy, dx)).BAMs();
	// Example: from (0,0) to (0,-1), atan2 gives -pi/2, the binary angle is 0xC0000000, and the
	// result is 270 degrees, which is 17694720 in fixed.
	ReturnValue.SetFixed(DoubleToFixed(bam * (360.0 / 4294967296.0)));
}

void FParser::SF_PointToDist()
{
	CheckArgs(4);
	const double dx = floatvalue(ArgValues[2]) - floatvalue(ArgValues[0]);
	const double dy = floatvalue(ArgValues[3]) - floatvalue(ArgValues[1]);
	// Example: dx 3 and dy 4 give 5, which is returned as 327680.
	ReturnValue.SetFixed(DoubleToFixed(c_sqrt(dx * dx + dy * dy)));
}

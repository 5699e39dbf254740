// The float operations of flop. Angles for the sine table are rounded in
// doubles with ties to even, so every machine gets the same table entry.

#include <cmath>
#include <cstdint>

#include "core/cmath.h"
#include "core/fasttrig.h"
#include "scripting/vm/vmexec_support.h"

namespace
{

constexpr double RadToBam = 683565275.5764316;  // 2^32 / 2pi
constexpr double DegToBam = 11930464.711111112; // 2^32 / 360
constexpr double RadToDeg = 57.29577951308232;
constexpr double DegToRad = 0.017453292519943295;

// The low 32 bits of the rounded angle. Values beyond a 64-bit integer
// (and NaN) give what the processor's conversion gives: 2^63, low bits 0.
uint32_t ToBam(double angle, double scale)
{
	const double rounded = std::nearbyint(angle * scale);
	const bool fits = rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0;
	const int64_t whole = fits ? int64_t(rounded) : INT64_MIN;
	return uint32_t(uint64_t(whole));
}

} // namespace

double VMDoFLOP(int code, double v)
{
	switch (code)
	{
	case FLOP_ABS: return std::fabs(v);
	case FLOP_NEG: return -v;
	case FLOP_EXP: return c_exp(v);
	case FLOP_LOG: return c_log(v);
	case FLOP_LOG10: return c_log10(v);
	case FLOP_SQRT: return c_sqrt(v);
	case FLOP_CEIL: return std::ceil(v);
	case FLOP_FLOOR: return std::floor(v);

	case FLOP_ACOS: return c_acos(v);
	case FLOP_ASIN: return c_asin(v);
	case FLOP_ATAN: return c_atan(v);
	case FLOP_COS: return fasttrig.cos(ToBam(v, RadToBam));
	case FLOP_SIN: return fasttrig.sin(ToBam(v, RadToBam));
	case FLOP_TAN: return c_tan(v);

	case FLOP_ACOS_DEG: return c_acos(v) * RadToDeg;
	case FLOP_ASIN_DEG: return c_asin(v) * RadToDeg;
	case FLOP_ATAN_DEG: return c_atan(v) * RadToDeg;
	case FLOP_COS_DEG: return fasttrig.cos(ToBam(v, DegToBam));
	case FLOP_SIN_DEG: return fasttrig.sin(ToBam(v, DegToBam));
	case FLOP_TAN_DEG: return c_tan(v * DegToRad);

	case FLOP_COSH: return c_cosh(v);
	case FLOP_SINH: return c_sinh(v);
	case FLOP_TANH: return c_tanh(v);
	}
	return 0;
}

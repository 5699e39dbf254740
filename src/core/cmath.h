#pragma once
// Deterministic math for the play simulation.
//
// Demos, network games and savegames replay only if every machine computes
// the same bits, so the simulation never calls the platform's math library
// for transcendental functions. These follow the Cephes double-precision
// routines and use nothing but basic arithmetic, frexp, ldexp and floor.
// The build turns off floating-point contraction and fast-math for the same
// reason.
//
// INFINITY and NAN are the standard <cmath> macros; the IEEE bit tests
// (signbit, isnan, isfinite) are the standard ones too, which test the bit
// pattern as long as fast-math stays off. The declarations below need none of
// <cmath>, and nearly every unit reaches this header through the vectors, so
// a unit that uses those macros or tests includes <cmath> itself.

inline constexpr double PI = 3.14159265358979323846;
inline constexpr double PIO2 = 1.57079632679489661923;
inline constexpr double PIO4 = 7.85398163397448309616E-1;
inline constexpr double THPIO4 = 2.35619449019234492885;   // 3*pi/4
inline constexpr double TWOOPI = 6.36619772367581343075535E-1; // 2/pi
inline constexpr double SQ2OPI = 7.9788456080286535587989E-1; // sqrt(2/pi)
inline constexpr double SQRT2 = 1.41421356237309504880;
inline constexpr double SQRTH = 7.07106781186547524401E-1; // sqrt(1/2)
inline constexpr double LOGE2 = 6.93147180559945309417E-1;
inline constexpr double LOG2E = 1.4426950408889634073599;   // 1/ln 2
inline constexpr double LOGSQ2 = 3.46573590279972654709E-1; // ln sqrt(2)
inline constexpr double MACHEP = 0x1p-53;
inline constexpr double MAXNUM = 1.79769313486231570815E308; // largest finite double
inline constexpr double MAXLOG = 7.09782712893383996843E2;   // ln MAXNUM
inline constexpr double MINLOG = -7.451332191019412076235E2; // ln of the smallest denormal
inline constexpr double NEGZERO = -0.0;

// Error codes stored by mtherr.
enum
{
	MATH_DOMAIN = 1,    // argument outside the function's domain
	MATH_SING = 2,      // singularity
	MATH_OVERFLOW = 3,
	MATH_UNDERFLOW = 4,
	MATH_TLOSS = 5,     // total loss of precision
	MATH_PLOSS = 6,     // partial loss of precision
};

// The code of the last reported error.
extern int merror;

// Prints "\n<name> <error> error\n" to standard output (not the console:
// this runs before and beneath it), stores code in merror and returns 0.
int mtherr(const char *name, int code);

// Horner's rule; coef holds n + 1 coefficients, highest power first.
double polevl(double x, const double coef[], int n);
// The same with an implied leading coefficient of 1; coef holds n of them.
double p1evl(double x, const double coef[], int n);

double c_sqrt(double x);
double c_exp(double x);
double c_log(double x);
double c_log10(double x);
double c_pow(double x, double y);
double c_powi(double x, int n);
double c_sin(double x);
double c_cos(double x);
double c_tan(double x);
double c_cot(double x);
double c_asin(double x);
double c_acos(double x);
double c_atan(double x);
double c_atan2(double y, double x);
double c_sinh(double x);
double c_cosh(double x);
double c_tanh(double x);

// Degrees, minutes and seconds of arc to radians.
double radian(double degrees, double minutes, double seconds);

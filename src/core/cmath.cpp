// Deterministic math after the Cephes double-precision routines.
//
// Every function here is built from +, -, *, /, frexp, ldexp and floor,
// which IEEE arithmetic defines exactly, so the results are the same bits
// on every machine. The coefficient tables are the published Cephes ones.

#include "core/cmath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

int merror = 0;

namespace
{

// The IEEE tests on the bit pattern, immune to compiler assumptions about
// floating-point special values.
bool IsNaN(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return (bits & 0x7FF0000000000000ull) == 0x7FF0000000000000ull && (bits & 0x000FFFFFFFFFFFFFull) != 0;
}

bool IsFinite(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return (bits & 0x7FF0000000000000ull) != 0x7FF0000000000000ull;
}

bool SignBit(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return (bits >> 63) != 0;
}

double Abs(double x)
{
	return SignBit(x) ? -x : x;
}

constexpr double Infinity = INFINITY;
constexpr double NotANumber = NAN;

// Beyond this magnitude an octant reduction of the circular functions has
// no significant bits left.
constexpr double lossth = 1.073741824e9;

} // namespace

int mtherr(const char *name, int code)
{
	static const char *const ermsg[7] = {
		"unknown", "domain", "singularity", "overflow", "underflow",
		"total loss of precision", "partial loss of precision"
	};

	printf("\n%s ", name);
	merror = code;
	if (code <= 0 || code >= 7)
		code = 0;
	printf("%s error\n", ermsg[code]);
	return 0;
}

// Written as counted loops: a do-while over --n, the traditional form, runs
// away past the table for a constant polynomial.
double polevl(double x, const double coef[], int n)
{
	double ans = coef[0];
	for (int i = 1; i <= n; i++)
		ans = ans * x + coef[i];
	return ans;
}

double p1evl(double x, const double coef[], int n)
{
	// 1 * x is exact, so the first step is x + coef[0] as usual.
	double ans = 1.0;
	for (int i = 0; i < n; i++)
		ans = ans * x + coef[i];
	return ans;
}

//==========================================================================
//
// Square root: a linear first guess on the mantissa and three Newton steps.
// Not always the correctly rounded root, but the same one everywhere.
//
//==========================================================================

double c_sqrt(double x)
{
	if (x <= 0.0)
	{
		if (x < 0.0)
			mtherr("_sqrt", MATH_DOMAIN);
		return 0.0;
	}
	// The Newton steps would turn infinity into inf/inf.
	if (!IsFinite(x))
		return x;

	int e;
	double w = x;
	double z = frexp(x, &e);

	// Relative error of this guess: 7.47e-3.
	x = 4.173075996388649989089E-1 + 5.9016206709064458299663E-1 * z;
	if ((e & 1) != 0)
		x *= SQRT2;
	x = ldexp(x, e >> 1);

	x = 0.5 * (x + w / x);
	x = 0.5 * (x + w / x);
	x = 0.5 * (x + w / x);
	return x;
}

//==========================================================================
//
// Exponential: e^x = e^g * 2^n with |g| <= ln2/2, and a Pade form for e^g.
//
//==========================================================================

namespace
{
const double expP[] = {
	1.26177193074810590878E-4,
	3.02994407707441961300E-2,
	9.99999999999999999910E-1,
};
const double expQ[] = {
	3.00198505138664455042E-6,
	2.52448340349684104192E-3,
	2.27265548208155028766E-1,
	2.00000000000000000009E0,
};
// ln 2 in two pieces; the first has few enough bits that n * C1 is exact.
constexpr double expC1 = 6.93145751953125E-1;
constexpr double expC2 = 1.42860682030941723212E-6;
} // namespace

double c_exp(double x)
{
	if (IsNaN(x))
		return x;
	if (x > MAXLOG)
	{
		mtherr("exp", MATH_OVERFLOW);
		return MAXNUM;
	}
	if (x < MINLOG)
	{
		mtherr("exp", MATH_UNDERFLOW);
		return 0.0;
	}

	double px = floor(LOG2E * x + 0.5);
	int n = (int)px;
	x -= px * expC1;
	x -= px * expC2;

	// e^x = 1 + 2x P(x^2) / (Q(x^2) - x P(x^2))
	double xx = x * x;
	px = x * polevl(xx, expP, 2);
	x = px / (polevl(xx, expQ, 3) - px);
	x = 1.0 + 2.0 * x;
	return ldexp(x, n);
}

//==========================================================================
//
// Natural logarithm: log(x) = e ln2 + log(m), with the mantissa m taken
// into sqrt(1/2)..sqrt(2). Large exponents use a form in z = 2(m-1)/(m+1),
// small ones a form in m - 1 that keeps the precision near x = 1.
//
//==========================================================================

namespace
{
// log(1+x) = x - x^2/2 + x^3 P(x)/Q(x)
const double logP[] = {
	1.01875663804580931796E-4,
	4.97494994976747001425E-1,
	4.70579119878881725854E0,
	1.44989225341610930846E1,
	1.79368678507819816313E1,
	7.70838733755885391666E0,
};
const double logQ[] = {
	1.12873587189167450590E1,
	4.52279145837532221105E1,
	8.29875266912776603211E1,
	7.11544750618563894466E1,
	2.31251620126765340583E1,
};
// log(x) = z + z^3 R(z)/S(z), z = 2(x-1)/(x+1)
const double logR[] = {
	-7.89580278884799154124E-1,
	1.63866645699558079767E1,
	-6.41409952958715622951E1,
};
const double logS[] = {
	-3.56722798256324312549E1,
	3.12093766372244180303E2,
	-7.69691943550460008604E2,
};
// ln 2 = logC2 + logC1; e * logC2 is exact for any double exponent.
constexpr double logC1 = 2.121944400546905827679e-4;
constexpr double logC2 = 0.693359375;

// The special cases that log and log10 share. Returns true with the result
// in out when x needs no computation.
bool LogSpecial(const char *name, double x, double &out)
{
	if (IsNaN(x) || x == Infinity)
	{
		out = x;
		return true;
	}
	if (x <= 0.0)
	{
		if (x == 0.0)
		{
			mtherr(name, MATH_SING);
			out = -Infinity;
		}
		else
		{
			mtherr(name, MATH_DOMAIN);
			out = NotANumber;
		}
		return true;
	}
	return false;
}
} // namespace

double c_log(double x)
{
	double special;
	if (LogSpecial("log", x, special))
		return special;

	int e;
	double y, z;
	x = frexp(x, &e);

	if (e > 2 || e < -2)
	{
		if (x < SQRTH)
		{
			// 2(2x - 1)/(2x + 1)
			e -= 1;
			z = x - 0.5;
			y = 0.5 * z + 0.5;
		}
		else
		{
			// 2(x - 1)/(x + 1)
			z = x - 0.5;
			z -= 0.5;
			y = 0.5 * x + 0.5;
		}
		x = z / y;

		z = x * x;
		z = x * (z * polevl(z, logR, 2) / p1evl(z, logS, 3));
		y = e;
		z = z - y * logC1;
		z = z + x;
		z = z + e * logC2;
		return z;
	}

	if (x < SQRTH)
	{
		e -= 1;
		x = ldexp(x, 1) - 1.0; // 2x - 1
	}
	else
	{
		x = x - 1.0;
	}

	z = x * x;
	y = x * (z * polevl(x, logP, 5) / p1evl(x, logQ, 5));
	if (e)
		y = y - e * logC1;
	y = y - ldexp(z, -1); // y - z/2
	// The terms above add up to at most x/4, so they cost at most about a
	// quarter of the last bit.
	z = x + y;
	if (e)
		z = z + e * logC2;
	return z;
}

//==========================================================================
//
// Base-10 logarithm: log(1+x) of the mantissa as for c_log, scaled by
// log10(e) and the exponent by log10(2), both split for extra precision.
//
//==========================================================================

namespace
{
const double log10P[] = {
	4.58482948458143443514E-5,
	4.98531067254050724270E-1,
	6.56312093769992875930E0,
	2.97877425097986925891E1,
	6.06127134467767258030E1,
	5.67349287391754285487E1,
	1.98892446572874072159E1,
};
const double log10Q[] = {
	1.50314182634250003249E1,
	8.27410449222435217021E1,
	2.20664384982121929218E2,
	3.07254189979530058263E2,
	2.14955586696422947765E2,
	0x1.dd5784e89c9c8p+5, // 5.966773397186222e1
};
constexpr double L102A = 3.0078125E-1;
constexpr double L102B = 2.48745663981195213739E-4;
constexpr double L10EA = 4.3359375E-1;
constexpr double L10EB = 7.00731903251827651129E-4;
} // namespace

double c_log10(double x)
{
	double special;
	if (LogSpecial("log10", x, special))
		return special;

	int e;
	x = frexp(x, &e);
	if (x < SQRTH)
	{
		e -= 1;
		x = ldexp(x, 1) - 1.0; // 2x - 1
	}
	else
	{
		x = x - 1.0;
	}

	double z = x * x;
	double y = x * (z * polevl(x, log10P, 6) / p1evl(x, log10Q, 6));
	y = y - ldexp(z, -1);

	// Smallest terms first.
	z = (x + y) * L10EB;
	z += y * L10EA;
	z += x * L10EA;
	z += e * L102B;
	z += e * L102A;
	return z;
}

//==========================================================================
//
// Integer powers by repeated squaring, with an estimate of the result's
// logarithm to catch overflow before it happens.
//
//==========================================================================

double c_powi(double x, int nn)
{
	if (x == 0.0)
	{
		if (nn == 0)
			return 1.0;
		if (nn < 0)
			return Infinity;
		return (nn & 1) ? x : 0.0;
	}
	if (nn == 0)
		return 1.0;
	if (nn == -1)
		return 1.0 / x;

	bool asign = false;
	if (x < 0.0)
	{
		asign = true;
		x = -x;
	}

	// The magnitude of -2147483648 only fits unsigned.
	int sign = nn < 0 ? -1 : 1;
	unsigned n = nn < 0 ? 0u - (unsigned)nn : (unsigned)nn;

	// An even power is positive.
	if ((n & 1) == 0)
		asign = false;

	// Approximate log of the answer. The product of exponent and power is
	// taken in 64 bits: in int it could wrap into the small-range case.
	int lx;
	double s = frexp(x, &lx);
	int64_t e = (int64_t)(lx - 1) * (int64_t)n;
	if (e == 0 || e > 64 || e < -64)
	{
		s = (s - 7.0710678118654752e-1) / (s + 7.0710678118654752e-1);
		s = (2.9142135623730950 * s - 0.5 + lx) * nn * LOGE2;
	}
	else
	{
		s = LOGE2 * (double)e;
	}

	double y;
	if (s > MAXLOG)
	{
		mtherr("powi", MATH_OVERFLOW);
		y = Infinity;
	}
	else if (s < MINLOG)
	{
		y = 0.0;
	}
	else
	{
		// A tiny denormal answer comes out better from the reciprocal's
		// power, though its rounding error gets amplified.
		if (s < -MAXLOG + 2.0 && sign < 0)
		{
			x = 1.0 / x;
			sign = -sign;
		}

		y = (n & 1) ? x : 1.0;
		double w = x;
		n >>= 1;
		while (n)
		{
			w = w * w; // x to the 2^k
			if (n & 1)
				y *= w;
			n >>= 1;
		}
		if (sign < 0)
			y = 1.0 / y;
	}

	if (asign)
	{
		// odd power of a negative number
		if (y == 0.0)
			y = NEGZERO;
		else
			y = -y;
	}
	return y;
}

//==========================================================================
//
// Power: log2(x) from a 16-step table of 2^(-i/16) with a rational
// correction, multiplied by y in pieces of 1/16 to keep the bits, then
// 2^(y log2 x) from the same table and a polynomial.
//
//==========================================================================

namespace
{
// log(1+v) = v - v^2/2 + v^3 P(v)/Q(v)
const double powP[] = {
	4.97778295871696322025E-1,
	3.73336776063286838734E0,
	7.69994162726912503298E0,
	4.66651806774358464979E0,
};
const double powQ[] = {
	9.33340916416696166113E0,
	2.79999886606328401649E1,
	3.35994905342304405431E1,
	1.39995542032307539578E1,
};
// 2^(-i/16), rounded to double.
const double powA[] = {
	0x1.0000000000000p+0, 0x1.ea4afa2a490dap-1, 0x1.d5818dcfba487p-1, 0x1.c199bdd85529cp-1,
	0x1.ae89f995ad3adp-1, 0x1.9c49182a3f090p-1, 0x1.8ace5422aa0dbp-1, 0x1.7a11473eb0187p-1,
	0x1.6a09e667f3bcdp-1, 0x1.5ab07dd485429p-1, 0x1.4bfdad5362a27p-1, 0x1.3dea64c123422p-1,
	0x1.306fe0a31b715p-1, 0x1.2387a6e756238p-1, 0x1.172b83c7d517bp-1, 0x1.0b5586cf9890fp-1,
	0x1.0000000000000p-1,
};
// What the even entries of powA miss of 2^(-2i/16).
const double powB[] = {
	0.00000000000000000000E0,
	1.64155361212281360176E-17,
	4.09950501029074826006E-17,
	3.97491740484881042808E-17,
	-4.83364665672645672553E-17,
	1.26912513974441574796E-17,
	1.99100761573282305549E-17,
	-1.52339103990623557348E-17,
	0.00000000000000000000E0,
};
// 2^x - 1 = x R(x), -1/16 <= x <= 0
const double powR[] = {
	1.49664108433729301083E-5,
	1.54010762792771901396E-4,
	1.33335476964097721140E-3,
	9.61812908476554225149E-3,
	5.55041086645832347466E-2,
	2.40226506959099779976E-1,
	6.93147180559945308821E-1,
};
constexpr double LOG2EA = 0.44269504088896340736; // log2(e) - 1
// Bounds of 16 log2 of the result: the largest double and, with gradual
// underflow, the smallest denormal.
constexpr double MEXP = 16383.0;
constexpr double MNEXP = -17183.0;

// A multiple of 1/16 within 1/16 below x.
double reduc(double x)
{
	double t = ldexp(x, 4);
	t = floor(t);
	return ldexp(t, -4);
}
} // namespace

double c_pow(double x, double y)
{
	if (y == 0.0)
		return 1.0;
	if (IsNaN(x))
		return x;
	if (IsNaN(y))
		return y;
	if (y == 1.0)
		return x;

	if (!IsFinite(y) && (x == 1.0 || x == -1.0))
	{
		mtherr("pow", MATH_DOMAIN);
		return NotANumber;
	}

	if (x == 1.0)
		return 1.0;

	if (y >= MAXNUM)
	{
		if (x > 1.0)
			return Infinity;
		if (x > 0.0 && x < 1.0)
			return 0.0;
		if (x < -1.0)
			return Infinity;
		if (x > -1.0 && x < 0.0)
			return 0.0;
	}
	if (y <= -MAXNUM)
	{
		if (x > 1.0)
			return 0.0;
		if (x > 0.0 && x < 1.0)
			return Infinity;
		if (x < -1.0)
			return 0.0;
		if (x > -1.0 && x < 0.0)
			return Infinity;
	}
	if (x >= MAXNUM)
	{
		if (y > 0.0)
			return Infinity;
		return 0.0;
	}

	double w = floor(y);
	bool iyflg = w == y; // y is an integer

	bool yoddint = false;
	if (iyflg)
	{
		double ya = floor(0.5 * Abs(y));
		double yb = 0.5 * Abs(w);
		yoddint = ya != yb;
	}

	if (x <= -MAXNUM)
	{
		if (y > 0.0)
			return yoddint ? -Infinity : Infinity;
		if (y < 0.0)
			return yoddint ? NEGZERO : 0.0;
	}

	bool nflg = false; // a negative x raised to an integer power
	if (x <= 0.0)
	{
		if (x == 0.0)
		{
			if (y < 0.0)
				return SignBit(x) && yoddint ? -Infinity : Infinity;
			if (y > 0.0)
				return SignBit(x) && yoddint ? NEGZERO : 0.0;
			return 1.0;
		}
		if (!iyflg)
		{
			mtherr("pow", MATH_DOMAIN);
			return NotANumber;
		}
		nflg = true;
	}

	// An integer to a small integer power is exact by squaring.
	if (iyflg)
	{
		w = floor(x);
		if (w == x && Abs(y) < 32768.0)
			return c_powi(x, (int)y);
	}

	if (nflg)
		x = Abs(x);

	double z;

	// Results close to 1 come from a series.
	w = x - 1.0;
	double aw = Abs(w);
	double ay = Abs(y);
	double wy = w * y;
	double ya = Abs(wy);
	if ((aw <= 1.0e-3 && ay <= 1.0) || (ya <= 1.0e-3 && ay >= 1.0))
	{
		z = (((((w * (y - 5.) / 720. + 1. / 120.) * w * (y - 4.) + 1. / 24.) * w * (y - 3.)
			+ 1. / 6.) * w * (y - 2.) + 0.5) * w * (y - 1.)) * wy + wy + 1.;
	}
	else
	{
		int e;
		x = frexp(x, &e);

		// Find the mantissa's place in the table of 2^(-i/16).
		int i = 1;
		if (x <= powA[9])
			i = 9;
		if (x <= powA[i + 4])
			i += 4;
		if (x <= powA[i + 2])
			i += 2;
		if (x >= powA[1])
			i = -1;
		i += 1;

		// log(x) = log(a) + log(1 + v), v = (x - a)/a
		x -= powA[i];
		x -= powB[i / 2];
		x /= powA[i];

		z = x * x;
		w = x * (z * polevl(x, powP, 3) / p1evl(x, powQ, 4));
		w = w - ldexp(z, -1);

		// To base 2; x goes in last, while multiplying by log2(e).
		w = w + LOG2EA * w;
		z = w + LOG2EA * x;
		z = z + x;

		// The exponent's share of the base 2 logarithm: log2 x = w + z.
		w = -i;
		w = ldexp(w, -4);
		w += e;

		// y * log2(x) in extended precision, y split into a multiple of
		// 1/16 and a rest.
		ya = reduc(y);
		double yb = y - ya;

		double F = z * y + w * yb;
		double Fa = reduc(F);
		double Fb = F - Fa;

		double G = Fa + w * ya;
		double Ga = reduc(G);
		double Gb = G - Ga;

		double H = Fb + Gb;
		double Ha = reduc(H);
		w = ldexp(Ga + Ha, 4);

		if (w > MEXP)
			return nflg && yoddint ? -Infinity : Infinity;
		if (w < MNEXP - 1)
			return nflg && yoddint ? NEGZERO : 0.0;

		e = (int)w;
		double Hb = H - Ha;
		if (Hb > 0.0)
		{
			e += 1;
			Hb -= 0.0625;
		}

		// y log2(x) = Hb + e/16 now, with -1/16 <= Hb <= 0.
		z = Hb * polevl(Hb, powR, 6); // 2^Hb - 1

		// e/16 as an integer plus a negative number of 16ths.
		i = e < 0 ? 0 : 1;
		i = e / 16 + i;
		e = 16 * i - e;
		w = powA[e];
		z = w + w * z;   // 2^(-e/16) * 2^Hb
		z = ldexp(z, i); // times the integer power of 2
	}

	if (nflg && yoddint)
	{
		if (z == 0.0)
			z = NEGZERO;
		else
			z = -z;
	}
	return z;
}

//==========================================================================
//
// Circular functions: reduction by octants of pi/4, with pi/4 in three
// pieces so that the reduced argument keeps its bits, then polynomials.
//
//==========================================================================

namespace
{
const double sincof[] = {
	1.58962301576546568060E-10,
	-2.50507477628578072866E-8,
	2.75573136213857245213E-6,
	-1.98412698295895385996E-4,
	8.33333333332211858878E-3,
	-1.66666666666666307295E-1,
};
const double coscof[] = {
	-1.13585365213876817300E-11,
	2.08757008419747316778E-9,
	-2.75573141792967388112E-7,
	2.48015872888517045348E-5,
	-1.38888888888730564116E-3,
	4.16666666666665929218E-2,
};
constexpr double sinDP1 = 7.85398125648498535156E-1;
constexpr double sinDP2 = 3.77489470793079817668E-8;
constexpr double sinDP3 = 2.69515142907905952645E-15;

// The octant of x >= 0 rounded up to even, so that its centre is a zero of
// sine or cosine: returns the octant modulo 8 and sets y to its count.
int SinOctant(double x, double &y)
{
	y = floor(x / PIO4);
	// Only the octant modulo 16 matters; keep the integer conversion small.
	double z = ldexp(y, -4);
	z = floor(z);
	z = y - ldexp(z, 4);
	int j = (int)z;
	if (j & 1)
	{
		j += 1;
		y += 1.0;
	}
	return j & 07;
}

double SinReduced(double x, double y)
{
	return ((x - y * sinDP1) - y * sinDP2) - y * sinDP3;
}

double SinPoly(double z, double zz)
{
	return z + z * zz * polevl(zz, sincof, 5);
}

double CosPoly(double zz)
{
	return 1.0 - ldexp(zz, -1) + zz * zz * polevl(zz, coscof, 5);
}
} // namespace

double c_sin(double x)
{
	if (x == 0.0)
		return x;
	if (IsNaN(x))
		return x;
	if (!IsFinite(x))
	{
		mtherr("sin", MATH_DOMAIN);
		return NotANumber;
	}

	int sign = 1;
	if (x < 0)
	{
		x = -x;
		sign = -1;
	}
	if (x > lossth)
	{
		mtherr("sin", MATH_TLOSS);
		return 0.0;
	}

	double y;
	int j = SinOctant(x, y);
	// reflect in the x axis
	if (j > 3)
	{
		sign = -sign;
		j -= 4;
	}

	double z = SinReduced(x, y);
	double zz = z * z;
	if (j == 1 || j == 2)
		y = CosPoly(zz);
	else
		y = SinPoly(z, zz);
	if (sign < 0)
		y = -y;
	return y;
}

double c_cos(double x)
{
	if (IsNaN(x))
		return x;
	if (!IsFinite(x))
	{
		mtherr("cos", MATH_DOMAIN);
		return NotANumber;
	}

	int sign = 1;
	if (x < 0)
		x = -x;
	if (x > lossth)
	{
		mtherr("cos", MATH_TLOSS);
		return 0.0;
	}

	double y;
	int j = SinOctant(x, y);
	if (j > 3)
	{
		j -= 4;
		sign = -sign;
	}
	if (j > 1)
		sign = -sign;

	double z = SinReduced(x, y);
	double zz = z * z;
	if (j == 1 || j == 2)
		y = SinPoly(z, zz);
	else
		y = CosPoly(zz);
	if (sign < 0)
		y = -y;
	return y;
}

namespace
{
const double tanP[] = {
	-1.30936939181383777646E4,
	1.15351664838587416140E6,
	-1.79565251976484877988E7,
};
const double tanQ[] = {
	1.36812963470692954678E4,
	-1.32089234440210967447E6,
	2.50083801823357915839E7,
	-5.38695755929454629881E7,
};
constexpr double tanDP1 = 7.853981554508209228515625E-1;
constexpr double tanDP2 = 7.94662735614792836714E-9;
constexpr double tanDP3 = 3.06161699786838294307E-17;

double tancot(double xx, bool cotflg)
{
	double x;
	int sign;
	if (xx < 0)
	{
		x = -xx;
		sign = -1;
	}
	else
	{
		x = xx;
		sign = 1;
	}

	if (x > lossth)
	{
		mtherr(cotflg ? "cot" : "tan", MATH_TLOSS);
		return 0.0;
	}

	// x modulo pi/4; only the octant modulo 8 matters.
	double y = floor(x / PIO4);
	double z = ldexp(y, -3);
	z = floor(z);
	z = y - ldexp(z, 3);
	int j = (int)z;

	// Map zeros and singularities to the origin.
	if (j & 1)
	{
		j += 1;
		y += 1.0;
	}

	z = ((x - y * tanDP1) - y * tanDP2) - y * tanDP3;
	double zz = z * z;
	if (zz > 1.0e-14)
		y = z + z * (zz * polevl(zz, tanP, 2) / p1evl(zz, tanQ, 4));
	else
		y = z;

	if (j & 2)
	{
		if (cotflg)
			y = -y;
		else
			y = -1.0 / y;
	}
	else
	{
		if (cotflg)
			y = 1.0 / y;
	}

	if (sign < 0)
		y = -y;
	return y;
}
} // namespace

double c_tan(double x)
{
	if (x == 0.0)
		return x;
	if (IsNaN(x))
		return x;
	if (!IsFinite(x))
	{
		mtherr("tan", MATH_DOMAIN);
		return NotANumber;
	}
	return tancot(x, false);
}

double c_cot(double x)
{
	if (x == 0.0)
	{
		mtherr("cot", MATH_SING);
		return Infinity;
	}
	// The octant count of a NaN has no integer value.
	if (IsNaN(x))
		return x;
	return tancot(x, true);
}

//==========================================================================
//
// Inverse circular functions.
//
//==========================================================================

namespace
{
// arcsin(x) = x + x^3 P(x^2)/Q(x^2), 0 <= x <= 0.625
const double asinP[] = {
	4.253011369004428248960E-3,
	-6.019598008014123785661E-1,
	5.444622390564711410273E0,
	-1.626247967210700244449E1,
	1.956261983317594739197E1,
	-8.198089802484824371615E0,
};
const double asinQ[] = {
	-1.474091372988853791896E1,
	7.049610280856842141659E1,
	-1.471791292232726029859E2,
	1.395105614657485689735E2,
	-4.918853881490881290097E1,
};
// arcsin(1-x) = pi/2 - sqrt(2x)(1 + R(x)), 0 <= x <= 0.5
const double asinR[] = {
	2.967721961301243206100E-3,
	-5.634242780008963776856E-1,
	6.968710824104713396794E0,
	-2.556901049652824852289E1,
	2.853665548261061424989E1,
};
const double asinS[] = {
	-2.194779531642920639778E1,
	1.470656354026814941758E2,
	-3.838770957603691357202E2,
	3.424398657913078477438E2,
};
// What PIO2 misses of pi/2.
constexpr double MOREBITS = 6.123233995736765886130E-17;

// atan(x) = x + x^3 P(x^2)/Q(x^2), 0 <= x <= 0.66
const double atanP[] = {
	-8.750608600031904122785E-1,
	-1.615753718733365076637E1,
	-7.500855792314704667340E1,
	-1.228866684490136173410E2,
	-6.485021904942025371773E1,
};
const double atanQ[] = {
	2.485846490142306297962E1,
	1.650270098316988542046E2,
	4.328810604912902668951E2,
	4.853903996359136964868E2,
	1.945506571482613964425E2,
};
constexpr double T3P8 = 2.41421356237309504880; // tan(3pi/8)
} // namespace

double c_asin(double x)
{
	int sign;
	double a;
	if (x > 0)
	{
		sign = 1;
		a = x;
	}
	else
	{
		sign = -1;
		a = -x;
	}

	if (a > 1.0)
	{
		mtherr("asin", MATH_DOMAIN);
		return NotANumber;
	}

	double z;
	if (a > 0.625)
	{
		double zz = 1.0 - a;
		double p = zz * polevl(zz, asinR, 4) / p1evl(zz, asinS, 4);
		zz = c_sqrt(zz + zz);
		z = PIO4 - zz;
		zz = zz * p - MOREBITS;
		z = z - zz;
		z = z + PIO4;
	}
	else
	{
		if (a < 1.0e-8)
			return x;
		double zz = a * a;
		z = zz * polevl(zz, asinP, 5) / p1evl(zz, asinQ, 5);
		z = a * z + a;
	}
	if (sign < 0)
		z = -z;
	return z;
}

double c_acos(double x)
{
	if (x < -1.0 || x > 1.0)
	{
		mtherr("acos", MATH_DOMAIN);
		return NotANumber;
	}
	if (x > 0.5)
		return 2.0 * c_asin(c_sqrt(0.5 - 0.5 * x));
	double z = PIO4 - c_asin(x);
	z = z + MOREBITS;
	z = z + PIO4;
	return z;
}

double c_atan(double x)
{
	if (x == 0.0)
		return x;
	if (x == Infinity)
		return PIO2;
	if (x == -Infinity)
		return -PIO2;

	int sign = 1;
	if (x < 0.0)
	{
		sign = -1;
		x = -x;
	}

	// range reduction
	int flag = 0;
	double y;
	if (x > T3P8)
	{
		y = PIO2;
		flag = 1;
		x = -(1.0 / x);
	}
	else if (x <= 0.66)
	{
		y = 0.0;
	}
	else
	{
		y = PIO4;
		flag = 2;
		x = (x - 1.0) / (x + 1.0);
	}

	double z = x * x;
	z = z * polevl(z, atanP, 4) / p1evl(z, atanQ, 5);
	z = x * z + x;
	if (flag == 2)
		z += 0.5 * MOREBITS;
	else if (flag == 1)
		z += MOREBITS;
	y = y + z;
	if (sign < 0)
		y = -y;
	return y;
}

double c_atan2(double y, double x)
{
	if (IsNaN(x))
		return x;
	if (IsNaN(y))
		return y;

	// Zeros take their quadrant from their signs.
	if (y == 0.0)
	{
		if (SignBit(y))
		{
			if (x > 0.0)
				return y;
			if (x < 0.0)
				return -PI;
			return SignBit(x) ? -PI : y;
		}
		if (x == 0.0)
			return SignBit(x) ? PI : 0.0;
		return x > 0.0 ? 0.0 : PI;
	}
	if (x == 0.0)
		return y > 0.0 ? PIO2 : -PIO2;

	if (x == Infinity)
	{
		if (y == Infinity)
			return 0.25 * PI;
		if (y == -Infinity)
			return -0.25 * PI;
		return y < 0.0 ? NEGZERO : 0.0;
	}
	if (x == -Infinity)
	{
		if (y == Infinity)
			return 0.75 * PI;
		if (y == -Infinity)
			return -0.75 * PI;
		return y >= 0.0 ? PI : -PI;
	}
	if (y == Infinity)
		return PIO2;
	if (y == -Infinity)
		return -PIO2;

	double w;
	if (x < 0.0)
		w = y < 0.0 ? -PI : PI;
	else
		w = 0.0;

	double z = w + c_atan(y / x);
	if (z == 0.0 && y < 0)
		z = NEGZERO;
	return z;
}

//==========================================================================
//
// Hyperbolic functions, built on c_exp away from zero.
//
//==========================================================================

namespace
{
const double sinhP[] = {
	-7.89474443963537015605E-1,
	-1.63725857525983828727E2,
	-1.15614435765005216044E4,
	-3.51754964808151394800E5,
};
const double sinhQ[] = {
	-2.77711081420602794433E2,
	3.61578279834431989373E4,
	-2.11052978884890840399E6,
};
const double tanhP[] = {
	-9.64399179425052238628E-1,
	-9.92877231001918586564E1,
	-1.61468768441708447952E3,
};
const double tanhQ[] = {
	1.12811678491632931402E2,
	2.23548839060100448583E3,
	4.84406305325125486048E3,
};
} // namespace

double c_sinh(double x)
{
	if (x == 0.0)
		return x;

	double a = x < 0 ? -x : x;
	if (a > MAXLOG + LOGE2)
	{
		mtherr("sinh", MATH_DOMAIN);
		return x > 0 ? Infinity : -Infinity;
	}
	if (a > 1.0)
	{
		if (a >= MAXLOG - LOGE2)
		{
			// e^a would overflow before the halving.
			a = c_exp(0.5 * a);
			a = (0.5 * a) * a;
		}
		else
		{
			a = c_exp(a);
			a = 0.5 * a - (0.5 / a);
		}
		return x < 0 ? -a : a;
	}
	a *= a;
	return x + x * a * (polevl(a, sinhP, 3) / p1evl(a, sinhQ, 3));
}

double c_cosh(double x)
{
	if (IsNaN(x))
		return x;
	if (x < 0)
		x = -x;
	if (x > MAXLOG + LOGE2)
	{
		mtherr("cosh", MATH_OVERFLOW);
		return Infinity;
	}
	double y;
	if (x >= MAXLOG - LOGE2)
	{
		y = c_exp(0.5 * x);
		return (0.5 * y) * y;
	}
	y = c_exp(x);
	return 0.5 * (y + 1.0 / y);
}

double c_tanh(double x)
{
	if (x == 0.0)
		return x;

	double z = x < 0 ? -x : x;
	if (z > 0.5 * MAXLOG)
		return x > 0 ? 1.0 : -1.0;

	if (z >= 0.625)
	{
		double s = c_exp(2.0 * z);
		z = 1.0 - 2.0 / (s + 1.0);
		if (x < 0)
			z = -z;
	}
	else
	{
		double s = x * x;
		z = polevl(s, tanhP, 2) / p1evl(s, tanhQ, 3);
		z = x * s * z;
		z = x + z;
	}
	return z;
}

//==========================================================================

double radian(double degrees, double minutes, double seconds)
{
	// pi / (180 * 60 * 60): radians per second of arc
	constexpr double P648 = 4.84813681109535993590E-6;
	return ((degrees * 60.0 + minutes) * 60.0 + seconds) * P648;
}

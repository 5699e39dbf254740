#include "core/vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{

static_assert(std::is_same_v<DVector2, TVector2<double>>);
static_assert(std::is_same_v<DVector3, TVector3<double>>);
static_assert(std::is_same_v<DAngle, TAngle<double>>);
// Containers move their elements by copying bytes.
static_assert(std::is_trivially_copyable_v<DVector3>);
static_assert(std::is_trivially_copyable_v<TVector2<float>>);
static_assert(std::is_trivially_copyable_v<DAngle>);

uint64_t VectorsBits(double x)
{
	uint64_t bits;
	memcpy(&bits, &x, sizeof(bits));
	return bits;
}

template<class T>
class VectorTest : public ::testing::Test
{
};
using Scalars = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VectorTest, Scalars);

TYPED_TEST(VectorTest, ComponentWiseArithmetic)
{
	using V2 = TVector2<TypeParam>;
	using V3 = TVector3<TypeParam>;

	EXPECT_EQ(V2(), V2(0, 0));
	EXPECT_EQ(V3(), V3(0, 0, 0));

	V2 a(1.5, -2), b(0.25, 4);
	EXPECT_EQ(a + b, V2(1.75, 2));
	EXPECT_EQ(a - b, V2(1.25, -6));
	EXPECT_EQ(-a, V2(-1.5, 2));
	EXPECT_EQ(a * 2, V2(3, -4));
	EXPECT_EQ(2 * a, V2(3, -4));
	EXPECT_EQ(a / 4, V2(0.375, -0.5));
	EXPECT_NE(a, b);
	EXPECT_NE(a, V2(1.5, 2)); // one differing component is enough

	V2 c = a;
	c += b;
	EXPECT_EQ(c, a + b);
	c -= b;
	EXPECT_EQ(c, a);

	V3 p(1, 2, 3), q(-4, 0.5, 8);
	EXPECT_EQ(p + q, V3(-3, 2.5, 11));
	EXPECT_EQ(p - q, V3(5, 1.5, -5));
	EXPECT_EQ(-p, V3(-1, -2, -3));
	EXPECT_EQ(p * 0.5, V3(0.5, 1, 1.5));
	EXPECT_EQ(p / 2, V3(0.5, 1, 1.5));
	EXPECT_NE(p, V3(1, 2, 4));
	EXPECT_EQ(V3(a, 7), V3(1.5, -2, 7));
	EXPECT_EQ(p.XY(), V2(1, 2));
	V3 r = p;
	r += q;
	r -= p;
	EXPECT_EQ(r, q);
}

TYPED_TEST(VectorTest, DivisionDividesEachComponent)
{
	// 1/3 rounded and then multiplied would give a different last bit for
	// some of these.
	TVector3<TypeParam> v(1, 10, 7);
	TVector3<TypeParam> q = v / TypeParam(3);
	EXPECT_EQ(q.X, TypeParam(1) / TypeParam(3));
	EXPECT_EQ(q.Y, TypeParam(10) / TypeParam(3));
	EXPECT_EQ(q.Z, TypeParam(7) / TypeParam(3));
}

TYPED_TEST(VectorTest, ExactLengths)
{
	EXPECT_EQ(TVector2<TypeParam>(3, -4).Length(), 5);
	EXPECT_EQ(TVector2<TypeParam>(3, -4).LengthSquared(), 25);
	EXPECT_EQ(TVector3<TypeParam>(2, -3, 6).Length(), 7);
	EXPECT_EQ(TVector3<TypeParam>().Length(), 0);
}

TEST(Vector, LengthGoesThroughTheDeterministicRoot)
{
	// c_sqrt(2) lies one unit in the last place below the correctly rounded
	// root; the library's sqrt would give the other value.
	EXPECT_EQ(DVector2(1, 1).Length(), c_sqrt(2));
	EXPECT_EQ(VectorsBits(DVector2(1, 1).Length()), 0x3FF6A09E667F3BCCu);
	EXPECT_NE(DVector2(1, 1).Length(), std::sqrt(2.0));
	EXPECT_EQ(DVector3(1, 3, 0).Length(), c_sqrt(10));
	EXPECT_EQ(TVector2<float>(1, 1).Length(), (float)c_sqrt(2));
}

TEST(Angle, BinaryAngleOfTheConversionTable)
{
	struct Case
	{
		double degrees;
		uint32_t bam;
	};
	const Case cases[] = {
		{ 0, 0 },
		{ 45, 0x20000000 },
		{ 90, 0x40000000 },
		{ -90, 0xC0000000 },
		{ 360, 0 },
		{ -900, 0x80000000 },
		{ 855, 0x60000000 },
		{ 1, 11930465 },           // 11930464.71 rounds up
		{ 0.5, 5965232 },          // 5965232.36 rounds down
		{ 359.9999999, 0xFFFFFFFF }, // 2^32 - 1.19 wraps to the top
	};
	for (const Case &c : cases)
		EXPECT_EQ(DAngle(c.degrees).BAMs(), c.bam) << c.degrees;

	// Every multiple of 45 from -900 to 855 lands on an exact eighth of a
	// turn, modulo 2^32.
	for (int k = -20; k < 20; k++)
		EXPECT_EQ(DAngle(45.0 * k).BAMs(), (uint32_t)((uint64_t)(int64_t)k << 29)) << 45 * k;

	EXPECT_EQ(TAngle<float>(45).BAMs(), 0x20000000u);
	EXPECT_EQ(TAngle<float>(-900).BAMs(), 0x80000000u);
}

TEST(Angle, RoundingTiesGoToEven)
{
	// Degrees whose product with 2^32/360 is exactly a half unit.
	struct Case
	{
		double degrees; // times 11930464.711111112 gives the half below
		double half;
		uint32_t bam;
	};
	const Case cases[] = {
		{ 0x1.68p-25, 0.5, 0 },
		{ 0x1.0ep-23, 1.5, 2 },
		{ 0x1.c1fffffffffffp-23, 2.5, 2 },
		{ 0x1.3bp-22, 3.5, 4 },
		{ -0x1.0ep-23, -1.5, 0xFFFFFFFE },
		{ 0x1.5752ab4p-4, 1000000.5, 1000000 },
		{ 0x1.5752c1cp-4, 1000001.5, 1000002 },
	};
	for (const Case &c : cases)
	{
		ASSERT_EQ(c.degrees * 11930464.711111112, c.half);
		EXPECT_EQ(DAngle(c.degrees).BAMs(), c.bam) << c.half;
	}
}

TEST(Angle, Normalisation)
{
	struct Case
	{
		double degrees, to180, to360;
	};
	const Case cases[] = {
		{ 0, 0, 0 },
		{ 90, 90, 90 },
		{ 180, -180, 180 },
		{ -180, -180, 180 },
		{ 270, -90, 270 },
		{ -90, -90, 270 },
		{ 450, 90, 90 },
		{ 360, 0, 0 },
		{ -225, 135, 135 },
		{ -45, -45, 315 },
		{ 540, -180, 180 },
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(DAngle(c.degrees).Normalized180().Degrees, c.to180) << c.degrees;
		EXPECT_EQ(DAngle(c.degrees).Normalized360().Degrees, c.to360) << c.degrees;
	}
	// The result is a whole number of binary units, not the degrees minus
	// a multiple of 360.
	EXPECT_EQ(DAngle(0.1).Normalized360().Degrees, 1193046 * (360.0 / 4294967296.0));
	EXPECT_NE(DAngle(0.1).Normalized360().Degrees, 0.1);
}

TEST(Angle, SineAndCosineComeFromTheTable)
{
	EXPECT_EQ(DAngle(90).Sin(), 1.0);
	EXPECT_EQ(DAngle(-90).Sin(), -1.0);
	EXPECT_EQ(DAngle(450).Sin(), 1.0);
	EXPECT_EQ(DAngle(0).Cos(), 1.0);
	EXPECT_EQ(DAngle(180).Cos(), -1.0);
	// The table gives a negative zero a quarter turn in.
	EXPECT_EQ(VectorsBits(DAngle(90).Cos()), VectorsBits(-0.0));
	// sin 45 as the float table holds it, not the double sine.
	EXPECT_EQ(DAngle(45).Sin(), 0.70710676908493042);
	EXPECT_EQ(DAngle(45).Cos(), 0.70710676908493042);
	EXPECT_EQ(DAngle(30).Sin(), fasttrig.sin(DAngle(30).BAMs()));
}

TEST(Angle, RadiansAndArithmetic)
{
	EXPECT_EQ(DAngle(180).Radians(), PI);
	EXPECT_EQ(DAngle(1).Radians(), 0.017453292519943295);
	EXPECT_EQ(DAngle::FromRadians(PI).Degrees, 180.0);
	EXPECT_EQ(DAngle::FromRadians(c_atan2(1, 0)).Degrees, 90.0);
	EXPECT_EQ(DAngle::FromBAM(0xC0000000).Degrees, 270.0);

	DAngle a(30), b(45);
	EXPECT_EQ((a + b).Degrees, 75.0);
	EXPECT_EQ((a - b).Degrees, -15.0);
	EXPECT_EQ((-a).Degrees, -30.0);
	EXPECT_EQ((a * 3.0).Degrees, 90.0);
	EXPECT_EQ((2.0 * a).Degrees, 60.0);
	EXPECT_EQ((b / 2.0).Degrees, 22.5);
	EXPECT_TRUE(a < b);
	EXPECT_TRUE(b >= a);
	EXPECT_TRUE(a != b);
	EXPECT_TRUE(a == DAngle(30));
	// Unnormalised: 390 is not 30 until normalised.
	EXPECT_NE(DAngle(390), a);
	EXPECT_EQ(DAngle(390).Normalized180(), a.Normalized180());
}

} // namespace

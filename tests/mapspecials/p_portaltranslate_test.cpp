// Carrying positions, velocities and angles through line portals: by the
// displacement, or turned from one line onto the other.

#include <gtest/gtest.h>

#include <cmath>

#include "maploader/r_defs.h"
#include "mapspecials/portal.h"

namespace
{

class PortalTranslateTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A line from (0, 0) to (0, 64) and one from (100, 200) to (164, 200):
		// the second's direction is a quarter turn left of the first's.
		a1 = {0, 0};
		a2 = {0, 64};
		b1 = {100, 200};
		b2 = {164, 200};
		origin.v1 = &a1;
		origin.v2 = &a2;
		dest.v1 = &b1;
		dest.v2 = &b2;
		linePortals.Resize(1);
		linePortals[0] = FLinePortal();
		linePortals[0].mOrigin = &origin;
		linePortals[0].mDestination = &dest;
		linePortals[0].mDisplacement = DVector2(10., 20.);
		origin.portalindex = 0;
		plain.portalindex = 5;
	}
	void TearDown() override { linePortals.Clear(); }

	void Turn(double degrees)
	{
		linePortals[0].mRotation = degrees;
		linePortals[0].mRotationSin = sin(degrees * 0.017453292519943295);
		linePortals[0].mRotationCos = cos(degrees * 0.017453292519943295);
	}

	vertex_t a1, a2, b1, b2;
	line_t origin, dest, plain;
};

TEST_F(PortalTranslateTest, APortalThatDoesNotTurnMovesByItsDisplacement)
{
	// A linked pair, finished: the displacement is the destination's second
	// vertex less the origin's first, and the turn is none.
	linePortals.Resize(2);
	linePortals[1] = FLinePortal();
	linePortals[1].mOrigin = &dest;
	linePortals[1].mDestination = &origin;
	dest.portalindex = 1;
	for (FLinePortal &port : linePortals)
	{
		port.mType = LinePortalLinked;
		port.mKindFlags = 15;
	}
	P_UpdatePortal(&linePortals[0]);
	ASSERT_EQ(linePortals[0].mDisplacement, DVector2(164., 200.));
	ASSERT_EQ(linePortals[0].mRotationCos, 1.);

	double x = 3, y = 4, vx = 5, vy = 6, z = 7;
	DAngle angle(30.);
	P_TranslatePortalXY(&origin, x, y);
	P_TranslatePortalVXVY(&origin, vx, vy);
	P_TranslatePortalZ(&origin, z);
	P_TranslatePortalAngle(&origin, angle);
	EXPECT_EQ(x, 167.);
	EXPECT_EQ(y, 204.);
	EXPECT_EQ(vx, 5.);
	EXPECT_EQ(vy, 6.);
	EXPECT_EQ(z, 7.);
	// Unchanged but for the step of the binary angle.
	EXPECT_EQ(angle, DAngle(30.).Normalized360());
	EXPECT_NEAR(angle.Degrees, 30., 1e-7);
}

TEST_F(PortalTranslateTest, AnglesComeOutThroughTheBinaryAngleInOneTurn)
{
	Turn(20);
	struct Case
	{
		double before, after;
	};
	for (const Case &c : {Case{350, 10}, Case{340, 0}, Case{-20, 0}, Case{720.5, 20.5}})
	{
		DAngle angle(c.before);
		P_TranslatePortalAngle(&origin, angle);
		EXPECT_EQ(angle, DAngle::FromBAM(DAngle(c.after).BAMs())) << c.before;
		EXPECT_GE(angle.Degrees, 0.) << c.before;
		EXPECT_LT(angle.Degrees, 360.) << c.before;
	}
}

TEST_F(PortalTranslateTest, HeightsFollowTheAlignedPlanesAtCallTime)
{
	sector_t from, to;
	from.floorplane.set(0, 0, 1, -16);
	from.ceilingplane.set(0, 0, -1, 100);
	to.floorplane.set(0, 0, 1, 40);
	to.ceilingplane.set(0, 0, -1, 300);
	origin.frontsector = &from;
	dest.frontsector = &to;
	struct Case
	{
		uint8_t align;
		double z;
	};
	for (const Case &c : {Case{0, 50.}, Case{1, 50. - 16. - 40.}, Case{2, 50. - 100. + 300.}})
	{
		linePortals[0].mHeightAlign = c.align;
		double z = 50;
		P_TranslatePortalZ(&origin, z);
		EXPECT_EQ(z, c.z) << int(c.align);
	}
	// The planes are read when asked: a floor that moved moves the result.
	linePortals[0].mHeightAlign = 1;
	to.floorplane.set(0, 0, 1, 0);
	double z = 50;
	P_TranslatePortalZ(&origin, z);
	EXPECT_EQ(z, 34.);
	linePortals[0].mDestination = nullptr;
	P_TranslatePortalZ(&origin, z);
	EXPECT_EQ(z, 34.);
}

TEST_F(PortalTranslateTest, ATurningPortalPutsTheOriginsStartOnTheDestinationsEnd)
{
	// The destination's direction, 0, minus the origin's, 90, plus 180.
	Turn(90);
	struct Case
	{
		double x, y, ex, ey;
	};
	const Case cases[] = {
	    {0, 0, 164, 200},   // the first vertex onto the second
	    {0, 64, 100, 200},  // and the second onto the first
	    {-5, 32, 132, 195}, // 5 beside the middle: 5 beside the other's middle
	};
	for (const Case &c : cases)
	{
		double x = c.x, y = c.y;
		P_TranslatePortalXY(&origin, x, y);
		EXPECT_NEAR(x, c.ex, 1e-9) << c.x << "," << c.y;
		EXPECT_NEAR(y, c.ey, 1e-9) << c.x << "," << c.y;
	}
	double vx = 3, vy = 1;
	P_TranslatePortalVXVY(&origin, vx, vy);
	EXPECT_NEAR(vx, -1, 1e-9);
	EXPECT_NEAR(vy, 3, 1e-9);

	struct AngleCase
	{
		double before, after;
	};
	// Normalised into [0, 360) through the binary angle.
	for (const AngleCase &c : {AngleCase{0, 90}, AngleCase{300, 30}, AngleCase{-90, 0}})
	{
		DAngle angle(c.before);
		P_TranslatePortalAngle(&origin, angle);
		EXPECT_NEAR(angle.Degrees, c.after, 1e-7) << c.before;
	}
}

TEST_F(PortalTranslateTest, OnlyAPortalLeadingSomewhereTurns)
{
	Turn(90);
	struct Case
	{
		line_t *line;
		bool destination;
	};
	for (const Case &c : {Case{&plain, true}, Case{nullptr, true}, Case{&origin, false}})
	{
		linePortals[0].mDestination = c.destination ? &dest : nullptr;
		double vx = 3, vy = 1;
		DAngle angle(10.);
		P_TranslatePortalVXVY(c.line, vx, vy);
		P_TranslatePortalAngle(c.line, angle);
		EXPECT_EQ(vx, 3.);
		EXPECT_EQ(vy, 1.);
		EXPECT_EQ(angle, DAngle(10.));
		if (c.line == &plain)
		{
			double x = 1, y = 2;
			P_TranslatePortalXY(c.line, x, y);
			EXPECT_EQ(x, 1.);
			EXPECT_EQ(y, 2.);
		}
	}
}

} // namespace

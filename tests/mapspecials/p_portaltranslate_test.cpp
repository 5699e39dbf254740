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
	double x = 3, y = 4, vx = 5, vy = 6, z = 7;
	DAngle angle(30.);
	P_TranslatePortalXY(&origin, x, y);
	P_TranslatePortalVXVY(&origin, vx, vy);
	P_TranslatePortalZ(&origin, z);
	P_TranslatePortalAngle(&origin, angle);
	EXPECT_EQ(x, 13.);
	EXPECT_EQ(y, 24.);
	EXPECT_EQ(vx, 5.);
	EXPECT_EQ(vy, 6.);
	EXPECT_EQ(z, 7.);
	EXPECT_EQ(angle, DAngle(30.));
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

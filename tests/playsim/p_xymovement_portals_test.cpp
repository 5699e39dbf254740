// Horizontal movement through a line portal that turns: the part of the
// move left after the crossing turns with the actor.

#include <cmath>

#include "mapspecials/portal.h"
#include "playsim/p_maputl.h"
#include "playsim/p_xymovement.h"
#include "playsim/tick_testing.h"

namespace
{

constexpr double PXymovementPortalsRadToDeg = 57.29577951308232;

class XYPortalTest : public TickTest
{
protected:
	AActor *Thing(double x, double y) { return Spawn(NamedClass("PortalThing"), x, y); }

	// Makes from the line a teleporting portal onto dest, turning as the
	// angle between the two lines says; the displacement is what a portal
	// that does not turn adds.
	static void MakePortal(line_t *line, line_t *dest, bool turns, DVector2 displacement = DVector2(0., 0.))
	{
		linePortals.Resize(1);
		FLinePortal &portal = linePortals[0];
		portal = FLinePortal();
		portal.mOrigin = line;
		portal.mDestination = dest;
		portal.mType = LinePortalTeleport;
		portal.mFlags = PortalFlagPassable | PortalFlagVisible;
		portal.mDisplacement = displacement;
		if (turns)
		{
			const double d = atan2(dest->v2->y - dest->v1->y, dest->v2->x - dest->v1->x) * PXymovementPortalsRadToDeg;
			const double o = atan2(line->v2->y - line->v1->y, line->v2->x - line->v1->x) * PXymovementPortalsRadToDeg;
			portal.mRotation = d - o + 180;
			portal.mRotationSin = sin(portal.mRotation * 0.017453292519943295);
			portal.mRotationCos = cos(portal.mRotation * 0.017453292519943295);
		}
		line->portalindex = 0;
	}
};

TEST_F(XYPortalTest, TheRestOfTheMoveTurnsWithTheActor)
{
	LoadLevel();
	// The line between cells (0, 0) and (1, 0) leads onto the line between
	// cells (2, 0) and (2, 1), a quarter turn away.
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *dest = Grid->Between(Grid->Cell(2, 0), Grid->Cell(2, 1));
	const double edge = line->v1->x;
	// The move goes from the front of the line to its back.
	const bool eastward = P_PointOnLineSide(DVector2(edge - 4, Grid->CenterY(0)), line) == 0;
	const double dir = eastward ? 1. : -1.;

	struct Case
	{
		const char *what;
		bool turns;
	};
	for (const Case &c : {Case{"a quarter turn", true}, Case{"no turn", false}})
	{
		// The turning portal places what passes it by the destination line;
		// the other one a cell up and a cell east.
		MakePortal(line, dest, c.turns, DVector2(128., 128.));
		const FLinePortal &portal = linePortals[0];
		if (c.turns)
		{
			ASSERT_NEAR(std::fabs(portal.mRotation - 180), 90, 1e-9);
		}

		// 4 short of the line, radius 8: three steps of a third of 20, the
		// first of them crossing.
		const DVector2 start(edge - 4 * dir, Grid->CenterY(0));
		AActor *actor = Thing(start.X, start.Y);
		actor->radius = 8;
		actor->UnlinkFromWorld();
		actor->LinkToWorld();
		actor->angle = DAngle(eastward ? 0. : 180.);
		actor->Vel = DVector3(20 * dir, 0., 0.);
		P_XYMovement(actor, DVector2(0., 0.));

		// Where the whole move would end, carried through the portal.
		double endx = start.X + 20 * dir, endy = start.Y;
		P_TranslatePortalXY(line, endx, endy);
		EXPECT_NEAR(actor->pos.X, endx, 1e-9) << c.what;
		EXPECT_NEAR(actor->pos.Y, endy, 1e-9) << c.what;
		// The speed turned with it, and friction slowed it.
		double vx = 20 * dir, vy = 0;
		P_TranslatePortalVXVY(line, vx, vy);
		const double friction = actor->Vel.XY().Length() / 20;
		EXPECT_LT(friction, 1.) << c.what;
		EXPECT_NEAR(actor->Vel.X, vx * friction, 1e-9) << c.what;
		EXPECT_NEAR(actor->Vel.Y, vy * friction, 1e-9) << c.what;
		const DAngle turned = (DAngle(eastward ? 0. : 180.) + DAngle(portal.mRotation)).Normalized360();
		EXPECT_EQ(actor->angle.BAMs(), (c.turns ? turned : DAngle(eastward ? 0. : 180.)).BAMs()) << c.what;
		actor->Destroy();
	}
}

} // namespace

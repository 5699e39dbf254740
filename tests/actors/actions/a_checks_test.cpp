// Class and proximity tests, player sight and range, distance and angle.

#include <cmath>
#include <string>
#include <vector>

#include "support/sound_harness.h"
#include "support/world_standins.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "support/attack_fixture.h"

namespace
{

using AChecksLog = std::vector<std::string>;

class CheckTest : public AttackTest
{
protected:
	int Bool(const char *name, std::vector<VMValue> args, int ndefaults)
	{
		int result = -1;
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(ndefaults), &result);
		return result;
	}
	double Number(const char *name, std::vector<VMValue> args)
	{
		double result = -1;
		VMReturn ret;
		ret.FloatAt(&result);
		Caller.CallMethod("AActor", name, Self, args, ZeroCells(2), &ret);
		return result;
	}
};

TEST_F(CheckTest, CheckClassExactOrBySuperclass)
{
	PClassActor *derived = NamedClass("DerivedThing", Thing);
	Victim = MakeActor(derived, "derived");
	Self->target = Victim;
	struct Case
	{
		PClassActor *Cls;
		int Selector;
		bool Super;
		int Expected;
	};
	const Case cases[] = {
	    {Thing, 0, false, 1},   {derived, 0, false, 0}, {derived, 2, false, 1}, {Thing, 2, false, 0},
	    {Thing, 2, true, 1},    {nullptr, 0, true, 0},  {Thing, 4, true, 0}, // no master
	};
	for (const Case &c : cases)
		EXPECT_EQ(Bool("CheckClass", {ClassCell(c.Cls), VMValue(c.Selector), VMValue(c.Super ? 1 : 0)}, 3),
		    c.Expected)
		    << c.Selector << c.Super;
}

TEST_F(CheckTest, ProximityCountsOrCompares)
{
	// Around the target (selector 2): the caller 30 away, two more things
	// within 50, one within 100 and one beyond.
	LoadLevel();
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	auto place = [](AActor *mo, double px, double py) {
		mo->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		mo->SetOrigin(DVector3(px, py, 0.), false);
	};
	place(Victim, x, y);
	place(Self, x + 30, y);
	AActor *near1 = MakeActor(Thing, "near1");
	AActor *near2 = MakeActor(Thing, "near2");
	AActor *middle = MakeActor(Thing, "middle");
	AActor *far = MakeActor(Thing, "far");
	place(near1, x - 40, y);
	place(near2, x, y + 45);
	place(middle, x, y - 80);
	place(far, x + 150, y);
	EXPECT_EQ(Bool("CountProximity", {ClassCell(Thing), VMValue(100.), VMValue(5), VMValue(2)}, 4), 4);
	EXPECT_EQ(Bool("CountProximity", {ClassCell(Thing), VMValue(100.), VMValue(5), VMValue(4)}, 4), 0); // no master
	EXPECT_EQ(Bool("CheckProximity", {ClassCell(Thing), VMValue(50.), VMValue(2), VMValue(1), VMValue(2)}, 5), 1);
	near1->Destroy();
	near2->Destroy();
	EXPECT_EQ(Bool("CheckProximity", {ClassCell(Thing), VMValue(50.), VMValue(2), VMValue(1), VMValue(2)}, 5), 0);
}

TEST_F(CheckTest, NoPlayersMeansUnseenAndOutOfRange)
{
	EXPECT_EQ(Bool("CheckIfSeen", {}, 0), 1);
	EXPECT_EQ(Bool("CheckRange", {VMValue(1e9)}, 2), 1);
	EXPECT_EQ(Bool("CheckSightOrRange", {VMValue(1e9)}, 2), 1);
	EXPECT_EQ(StandInCalls(), AChecksLog{});
}

TEST_F(CheckTest, ViewersArePawnsThenCamerasInSlotOrder)
{
	// The caller in the east column, the viewers in the west one, walled
	// off from it.
	GridLevelDesc desc;
	desc.walledColumns = true;
	LoadLevel(desc);
	Grid->MarkTwoSided();
	Stand(Self, Grid->CenterX(2), Grid->CenterY(0));
	AActor *first = MakePlayer(0, Pawn, "first");
	AActor *third = MakePlayer(2, Pawn, "third");
	AActor *camera = MakeActor(Thing, "camera");
	Stand(first, Grid->CenterX(0), Grid->CenterY(0));
	Stand(camera, Grid->CenterX(0), Grid->CenterY(1));
	Stand(third, Grid->CenterX(0) + 30, Grid->CenterY(0));
	players[0].camera = camera;
	players[2].camera = first; // a pawn is not tested twice
	HeardLog().Clear();
	EXPECT_EQ(Bool("CheckIfSeen", {}, 0), 1);
	EXPECT_EQ(StandInCalls(), (AChecksLog{ExpectCall("P_CheckSight", first, Self, 1), ExpectCall("P_CheckSight", camera, Self, 1),
	                              ExpectCall("P_CheckSight", third, Self, 1)}));

	HeardLog().Clear();
	camera->Destroy();
	// The third comes into the caller's column; the first stays behind the
	// wall.
	third->SetOrigin(Grid->CenterX(2), Grid->CenterY(1), 0., false);
	HeardLog().Clear();
	EXPECT_EQ(Bool("CheckIfSeen", {}, 0), 0);
	EXPECT_EQ(players[0].camera.ForceGet(), nullptr);
	EXPECT_EQ(StandInCalls(), (AChecksLog{ExpectCall("P_CheckSight", first, Self, 1), ExpectCall("P_CheckSight", third, Self, 1)}));
}

TEST_F(CheckTest, RangeMeasuresFromTheViewersMiddleToTheCallersExtent)
{
	AActor *viewer = MakePlayer(0, Pawn, "viewer");
	viewer->Height = 40;
	Self->Height = 20;
	Self->pos = DVector3(0., 0., 100.);
	struct Case
	{
		DVector3 ViewerPos;
		double Range;
		bool TwoD;
		int Expected;
	};
	const Case cases[] = {
	    {{30., 40., 80.}, 50., false, 0},  // middle 100: inside the extent
	    {{30., 40., 80.}, 49.9, false, 1},
	    {{30., 40., 120.}, 50., false, 1}, // middle 140, 20 above the top
	    {{0., 0., 120.}, 20., false, 0},
	    {{30., 40., 120.}, 50., true, 0},
	    {{0., 0., 20.}, 40., false, 1},    // middle 40, 60 below the bottom
	    {{0., 0., 20.}, 60., false, 0},
	};
	for (const Case &c : cases)
	{
		viewer->pos = c.ViewerPos;
		EXPECT_EQ(Bool("CheckRange", {VMValue(c.Range), VMValue(c.TwoD ? 1 : 0)}, 2), c.Expected)
		    << c.ViewerPos.Z << " " << c.Range;
	}
	// Far away, but seen, on a level: nine cells of 128 from x -64, and in
	// the middle one a two-sided line across the way that becomes a sight
	// blocker.
	GridLevelDesc desc;
	desc.columns = 9;
	desc.rows = 1;
	desc.originx = -64;
	desc.originy = -64;
	desc.diagonals.push_back({.column = 4, .row = 0, .x1 = 500, .y1 = -30, .x2 = 500, .y2 = 30});
	LoadLevel(desc);
	Grid->MarkTwoSided();
	line_t &screen = level.lines[Grid->FirstDiagonal()];
	Stand(Self, 0., 0., 100.);
	Stand(viewer, 1000., 0.);
	EXPECT_EQ(Bool("CheckSightOrRange", {VMValue(10.)}, 2), 0);
	screen.flags |= ML_BLOCKSIGHT;
	EXPECT_EQ(Bool("CheckSightOrRange", {VMValue(10.)}, 2), 1);
	EXPECT_EQ(Bool("CheckSightOrRange", {VMValue(1004.)}, 2), 0); // 80 below, 1000 across
}

TEST_F(CheckTest, DistanceAndAngleToTheSelectedActor)
{
	Self->pos = DVector3(0., 0., 0.);
	Self->Height = 20;
	Self->angle = DAngle(90.);
	Victim->pos = DVector3(30., 40., 100.);
	Victim->Height = 60;
	Victim->angle = DAngle(180.);
	EXPECT_DOUBLE_EQ(Number("GetDistance", {VMValue(0), VMValue(2)}), 50.);
	EXPECT_DOUBLE_EQ(Number("GetDistance", {VMValue(1), VMValue(2)}), std::sqrt(50. * 50. + 120. * 120.));
	EXPECT_EQ(Number("GetDistance", {VMValue(1), VMValue(0)}), 0.); // the caller itself
	EXPECT_EQ(Number("GetDistance", {VMValue(1), VMValue(4)}), 0.); // nobody

	const double toward = std::atan2(40., 30.) * 180 / M_PI;
	EXPECT_NEAR(Number("GetAngle", {VMValue(0), VMValue(2)}), toward, 1e-9);
	EXPECT_NEAR(Number("GetAngle", {VMValue(2), VMValue(2)}), toward - 180, 1e-9);
	EXPECT_NEAR(Number("GetAngle", {VMValue(1), VMValue(2)}), toward - 90, 1e-6);
	// From the victim back, relative to its facing of 180.
	EXPECT_NEAR(Number("GetAngle", {VMValue(3), VMValue(2)}), toward, 1e-6);
	EXPECT_EQ(Number("GetAngle", {VMValue(0), VMValue(0)}), 0.);
}

TEST_F(CheckTest, DistanceAndAngleGoTheShortWayThroughALinkedPortal)
{
	LoadLevel();
	// Cell (2, 0) is the space above cell (0, 0), 256 units east of it.
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 0), 256., 0., 100.);
	struct Restore
	{
		~Restore()
		{
			Displacements.Reset(1);
			level.sectorPortals.Clear();
		}
	} restore;
	Self->angle = DAngle(0.);
	Self->SetOrigin(DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
	Victim->SetOrigin(DVector3(Grid->CenterX(2), Grid->CenterY(0) + 30., 0.), false);
	ASSERT_EQ(Victim->Sector->PortalGroup, 1);
	// Seen through the portal the victim is 30 units north, not 256 east.
	EXPECT_NEAR(Number("GetDistance", {VMValue(0), VMValue(2)}), 30., 1e-9);
	EXPECT_NEAR(Number("GetAngle", {VMValue(0), VMValue(2)}), 90., 1e-9);
	// Outside the portal groups the plain difference counts.
	Victim->SetOrigin(DVector3(Grid->CenterX(1), Grid->CenterY(0) + 30., 0.), false);
	EXPECT_NEAR(Number("GetDistance", {VMValue(0), VMValue(2)}), std::sqrt(128. * 128. + 30. * 30.), 1e-9);
}

} // namespace

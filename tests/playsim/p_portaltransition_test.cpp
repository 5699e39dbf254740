// Passing through the linked portals of sector planes, and the sector
// actions of entering and leaving a sector.

#include <gtest/gtest.h>

#include "maploader/p_bsp.h"
#include "playsim/move_testing.h"
#include "support/sector_action_recorder.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"

namespace
{

// Tests plane portals on the shared grid level; LoadPortal must run before an actor is placed,
// because it builds the level the actor is linked into.
class PortalTransitionTest : public MoveTest
{
protected:
	// Cell (0, 0)'s ceiling at 100 leads into cell (2, 0), 256 units east,
	// whose floor leads back.
	void LoadPortal()
	{
		Load();
		Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 0), 256., 0., 100.);
	}
	// Walks the sector's thing list through snext, so it shows real linking into that sector and
	// not just the actor's Sector field.
	static bool Linked(const AActor *actor, const sector_t *sec)
	{
		for (AActor *it = sec->thinglist; it != nullptr; it = it->snext)
		{
			if (it == actor)
				return true;
		}
		return false;
	}
};

TEST_F(PortalTransitionTest, UpThroughACeilingPlaneFromItsHeightOn)
{
	struct Case
	{
		double z;
		bool up;
	};
	// From exactly 100 upward the actor crosses into cell (2, 0); 1/256 below the plane, or at the
	// floor, it stays.
	const Case cases[] = {{100., true}, {140., true}, {100. - 1 / 256., false}, {0., false}};
	for (const Case &c : cases)
	{
		LoadPortal();
		const double x = Grid->CenterX(0), y = Grid->CenterY(0);
		AActor *actor = Place(x, y, 8., c.z);
		// Prev is offset by (-3, -2) so the check can see it shift by the same 256 as the actor:
		// (x - 3) becomes (x + 253).
		actor->Prev = DVector3(x - 3, y - 2, c.z);
		// The portal group starts at 0; crossing into the linked area sets it to 1.
		actor->PrevPortalGroup = 0;
		actor->CheckPortalTransition();
		if (c.up)
		{
			EXPECT_EQ(actor->pos, DVector3(x + 256, y, c.z)) << c.z;
			EXPECT_EQ(actor->Sector, Grid->Cell(2, 0)) << c.z;
			EXPECT_EQ(actor->PrevPortalGroup, 1) << c.z;
			// The interpolation start moves with the actor.
			EXPECT_EQ(actor->Prev, DVector3(x + 253, y - 2, c.z)) << c.z;
			EXPECT_TRUE(Linked(actor, Grid->Cell(2, 0))) << c.z;
			EXPECT_FALSE(Linked(actor, Grid->Cell(0, 0))) << c.z;
		}
		else
		{
			EXPECT_EQ(actor->pos, DVector3(x, y, c.z)) << c.z;
			EXPECT_EQ(actor->Sector, Grid->Cell(0, 0)) << c.z;
			EXPECT_EQ(actor->Prev, DVector3(x - 3, y - 2, c.z)) << c.z;
		}
		// Each case needs a fresh level, so the fixture is torn down and set up again by hand.
		TearDown();
		SetUp();
	}
}

TEST_F(PortalTransitionTest, DownThroughAFloorPlaneOnlyBelowItAndNotOnSomethingAbove)
{
	struct Case
	{
		double z, floorz;
		bool down;
	};
	// The floor plane of the upper area lies at 100.
	const Case cases[] = {{99., 0., true}, {100., 0., false}, {99., 100., false}, {50., 120., false}};
	for (const Case &c : cases)
	{
		LoadPortal();
		const double x = Grid->CenterX(2), y = Grid->CenterY(0);
		AActor *actor = Place(x, y, 8., c.z);
		actor->floorz = c.floorz;
		// Prev starts equal to pos, so after a crossing Prev.X must have moved with pos.X, 256
		// west.
		actor->Prev = actor->pos;
		actor->CheckPortalTransition();
		const bool moved = actor->Sector == Grid->Cell(0, 0);
		EXPECT_EQ(moved, c.down) << c.z << " " << c.floorz;
		EXPECT_EQ(actor->pos.X, c.down ? x - 256 : x) << c.z << " " << c.floorz;
		EXPECT_EQ(actor->Prev.X, actor->pos.X) << c.z << " " << c.floorz;
		EXPECT_EQ(Linked(actor, Grid->Cell(0, 0)), c.down) << c.z << " " << c.floorz;
		TearDown();
		SetUp();
	}
}

TEST_F(PortalTransitionTest, AnUnlinkedActorIsMovedButNotLinked)
{
	LoadPortal();
	AActor *actor = Place(Grid->CenterX(0), Grid->CenterY(0), 8., 0.);
	FLinkContext ctx;
	// The context keeps what is needed to link again; CheckPortalTransition(false) then changes
	// Sector without linking, and LinkToWorld with the same context links into the new sector.
	actor->UnlinkFromWorld(&ctx);
	actor->pos.Z = 120;
	actor->CheckPortalTransition(false);
	EXPECT_EQ(actor->Sector, Grid->Cell(2, 0));
	EXPECT_FALSE(Linked(actor, Grid->Cell(2, 0)));
	actor->LinkToWorld(&ctx);
	EXPECT_TRUE(Linked(actor, Grid->Cell(2, 0)));
}

TEST_F(PortalTransitionTest, ThePortalTransitionOfAnOffsetLeavesTheActorAlone)
{
	LoadPortal();
	const double x = Grid->CenterX(0), y = Grid->CenterY(0);
	AActor *actor = Place(x, y, 8., 80.);
	sector_t *sec = nullptr;
	// 80 + 20 reaches the plane: the spot beyond, at the actor's own z.
	EXPECT_EQ(actor->GetPortalTransition(20., &sec), DVector3(x + 256, y, 80.));
	EXPECT_EQ(sec, Grid->Cell(2, 0));
	// An offset just short of the plane gives the actor's own spot and its own sector.
	EXPECT_EQ(actor->GetPortalTransition(20. - 1 / 256., &sec), DVector3(x, y, 80.));
	EXPECT_EQ(sec, Grid->Cell(0, 0));
	// The queries only compute a spot; the actor itself has not moved.
	EXPECT_EQ(actor->pos, DVector3(x, y, 80.));
	EXPECT_EQ(actor->Sector, Grid->Cell(0, 0));

	// From above, a negative offset below the floor plane leads down; no
	// sector place is needed.
	AActor *high = Place(Grid->CenterX(2), y, 8., 120.);
	// From 120, -30 reaches 90, below the floor plane at 100, so the spot is 256 west; -20 reaches
	// exactly 100 and stays above.
	EXPECT_EQ(high->GetPortalTransition(-30.), DVector3(Grid->CenterX(2) - 256, y, 120.));
	EXPECT_EQ(high->GetPortalTransition(-20., &sec), DVector3(Grid->CenterX(2), y, 120.));
	EXPECT_EQ(sec, Grid->Cell(2, 0));
}

TEST_F(PortalTransitionTest, EnteringASectorTriggersItsActionsWithTheTouchedPlanes)
{
	struct Case
	{
		double z, height;
		bool fakefloor;
		int activation;
	};
	// Cell (1, 0) spans 0 to 128; its height sector's floor lies at 40.
	const Case cases[] = {
	    {0., 128., false, 1 + 4 + 8},
	    {0., 56., false, 1 + 4},
	    {72., 56., false, 1 + 8},
	    {10., 56., false, 1},
	    {40., 56., true, 1 + 0x400},
	    {41., 56., true, 1},
	};
	for (const Case &c : cases)
	{
		// Each case tears down and reloads its level at the end, so setting heightsec here does
		// not carry over into the next case.
		Load();
		// The actor stands in cell (1, 0) and is told it came from cell (0, 0), which counts as
		// entering cell (1, 0).
		sector_t *oldsec = Grid->Cell(0, 0), *sec = Grid->Cell(1, 0);
		if (c.fakefloor)
		{
			sector_t *control = Grid->Cell(2, 1);
			control->floorplane.set(0, 0, 1, -40);
			sec->heightsec = control;
		}
		ActionTarget(sec);
		AActor *actor = Place(Grid->CenterX(1), Grid->CenterY(0), 8., c.z);
		actor->Height = c.height;
		HeardLog().Clear();
		// Going by the cases, the activation is 1 for entering, plus 4 with the feet on the floor
		// at 0, plus 8 with the top at the ceiling, 128; 0x400 appears only with the feet exactly
		// on the height sector's floor at 40.
		actor->CheckSectorTransition(oldsec);
		EXPECT_TRUE(Recorded(StandInCall("SectorAction.TriggerAction", sec->sectornum, actor, c.activation)))
		    << c.z << " " << c.height;
		// All the touched planes go into one trigger call, not one call each.
		EXPECT_EQ(CountCalls("SectorAction.TriggerAction"), 1) << c.z << " " << c.height;
		TearDown();
		SetUp();
	}
}

TEST_F(PortalTransitionTest, LeavingASectorTriggersItsExitThenTheNewSectorsEnter)
{
	Load();
	sector_t *oldsec = Grid->Cell(0, 0), *sec = Grid->Cell(1, 0);
	ActionTarget(oldsec);
	ActionTarget(sec);
	AActor *actor = Place(Grid->CenterX(1), Grid->CenterY(0), 8., 10.);
	HeardLog().Clear();
	actor->CheckSectorTransition(oldsec);
	// The exit of the old sector, 2, is logged before the enter of the new one, 1.
	ASSERT_EQ(HeardLog().Size(), 2u);
	EXPECT_EQ(HeardLog()[0].Compare(StandInCall("SectorAction.TriggerAction", oldsec->sectornum, actor, 2)), 0);
	EXPECT_EQ(HeardLog()[1].Compare(StandInCall("SectorAction.TriggerAction", sec->sectornum, actor, 1)), 0);

	// Staying in the same sector does nothing; a destroyed target is
	// cleared and triggers nothing.
	HeardLog().Clear();
	actor->CheckSectorTransition(sec);
	EXPECT_EQ(HeardLog().Size(), 0u);
	// Once the old sector's target is destroyed and the new one's cleared, moving back triggers
	// nothing, and the destroyed target reads as null.
	AActor *gone = oldsec->SecActTarget;
	gone->Destroy();
	sec->SecActTarget = nullptr;
	actor->CheckSectorTransition(oldsec);
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_EQ(oldsec->SecActTarget.ForceGet(), nullptr);
}

TEST_F(PortalTransitionTest, ThreeDimensionalFloorHitsAtExactlyTheFloorAndCeiling)
{
	struct Case
	{
		double z, floorz, ceilingz;
		bool floorhit, ceilinghit;
	};
	// A floor hit needs z to equal floorz exactly; a ceiling hit needs z + 56 to equal ceilingz
	// exactly, as 0 + 56 and 0.5 + 56 do and 1 + 56 against 100 does not.
	const Case cases[] = {
	    {0., 0., 56., true, true},
	    {0., 0., 56.5, true, false},
	    {0.5, 0., 56.5, false, true},
	    {1., 0., 100., false, false},
	};
	for (const Case &c : cases)
	{
		Load();
		{
			AActor *actor = Place(Grid->CenterX(1), Grid->CenterY(0), 8., c.z);
			actor->floorz = c.floorz;
			actor->ceilingz = c.ceilingz;
			// Solid 3D floors with a surface at the actor's feet and at its
			// head: a hit check runs the actions of the one it meets.
			sector_t *under = Grid->Cell(2, 1), *over = Grid->Cell(1, 1);
			// The ledge's top lies at the actor's feet, and the lintel's bottom lies 56 above
			// them.
			FSolid3DFloor ledge(Grid->Cell(1, 0), under, c.z - 16, c.z);
			FSolid3DFloor lintel(Grid->Cell(1, 0), over, c.z + 56., c.z + 72.);
			std::vector<AActor *> made;
			// The recording actions put the actors they create into made, which are destroyed
			// before the fixture is torn down.
			AddRecordingSectorAction(under, made);
			AddRecordingSectorAction(over, made);
			HeardLog().Clear();
			actor->CheckSectorTransition(Grid->Cell(0, 0));
			EXPECT_EQ(Recorded(StandInCall("SectorAction.TriggerAction", under->sectornum, actor, 4)), c.floorhit) << c.z;
			EXPECT_EQ(Recorded(StandInCall("SectorAction.TriggerAction", over->sectornum, actor, 8)), c.ceilinghit)
			    << c.z;
			// No other plane may trigger, so the call count equals the number of hits.
			EXPECT_EQ(CountCalls("SectorAction.TriggerAction"), int(c.floorhit) + int(c.ceilinghit));
			for (AActor *action : made)
				action->Destroy();
		}
		TearDown();
		SetUp();
	}
}

} // namespace

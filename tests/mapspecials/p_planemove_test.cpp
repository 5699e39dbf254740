// The sector movers' base classes and one step of a plane move, with what
// is attached to the plane and the actors it touches.

#include <gtest/gtest.h>

#include <string>

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "mapspecials/dsectoreffect.h"
#include "mapspecials/p_3dmidtex.h"
#include "playsim/p_map.h"
#include "saved_keys_testing.h"
#include "sector_level_testing.h"
#include "support/texture_builder.h"
#include "swrenderer/view/r_interpolate.h"

namespace
{

class PlaneMoveTest : public SectorLevelTest
{
protected:
	void SetUp() override
	{
		SectorLevelTest::SetUp();
		// Each test starts from a freshly loaded grid, with `lift` and its texture heights set by
		// Reload.
		Reload();
	}

	// A fresh level for each case of a table.
	void Reload()
	{
		// Actors placed by an earlier case are destroyed before the grid is reset, so none
		// outlives its level.
		for (AActor *actor : Made)
			actor->Destroy();
		Made.clear();
		Grid.reset();
		Load();
		// Cases set COMPATF2_FLOORMOVE themselves, so every reload clears it first.
		i_compatflags2 = 0;
		lift = Grid->Cell(1, 0);
		// Flat textures 3 units off their planes: every move keeps the gap.
		lift->SetPlaneTexZ(sector_t::floor, 3);
		lift->SetPlaneTexZ(sector_t::ceiling, 131);
	}

	AActor *Standing() { return Solid(Grid->CenterX(1), Grid->CenterY(0)); }
	// The floor's normal points up, so its height is -D; the ceiling's points down, so its height
	// is D. A floor D of -8 is a floor at 8.
	double FloorZ() const { return -lift->floorplane.D; }
	double CeilingZ() const { return lift->ceilingplane.D; }
	// Every move must keep the 3-unit gap Reload set between each plane and its flat texture.
	void ExpectTexturesAligned(const std::string &what) const
	{
		EXPECT_EQ(lift->GetPlaneTexZ(sector_t::floor) - FloorZ(), 3) << what;
		EXPECT_EQ(lift->GetPlaneTexZ(sector_t::ceiling) - CeilingZ(), 3) << what;
	}

	sector_t *lift = nullptr;
};

TEST_F(PlaneMoveTest, StepsArrivalsAndTheLimitOfTheOtherPlane)
{
	enum Setup
	{
		Plain,
		Compat,
		Sloped,
		Portal,
	};
	struct Case
	{
		const char *what;
		bool ceiling;
		double speed, destHeight;
		int direction;
		Setup setup;
		PlaneMoveResult result;
		double height;
	};
	using R = PlaneMoveResult;
	// Heights are absolute and start at floor 0, ceiling 128. A floor sent at 300 toward 200 stops
	// at the ceiling, 128, yet reports Arrived. Compat, a sloped ceiling or a linked ceiling
	// portal lifts that limit, so the floor reaches 200. A step of 8 toward 200 never meets the
	// limit and moves 8.
	const Case cases[] = {
	    {"direction 0 does nothing", false, 8, 64, 0, Plain, R::Stepped, 0},
	    {"a floor step up", false, 8, 64, 1, Plain, R::Stepped, 8},
	    {"a floor step down", false, 8, -64, -1, Plain, R::Stepped, -8},
	    {"a floor arrives exactly", false, 100, 64, 1, Plain, R::Arrived, 64},
	    {"a floor arrives down", false, 100, -64, -1, Plain, R::Arrived, -64},
	    {"a floor stops at the ceiling", false, 300, 200, 1, Plain, R::Arrived, 128},
	    {"unless compat_floormove", false, 300, 200, 1, Compat, R::Arrived, 200},
	    {"unless a plane is sloped", false, 300, 200, 1, Sloped, R::Arrived, 200},
	    {"unless the ceiling portal is linked", false, 300, 200, 1, Portal, R::Arrived, 200},
	    {"a floor step up to the ceiling limit", false, 8, 200, 1, Plain, R::Stepped, 8},
	    {"a ceiling step down", true, 8, 0, -1, Plain, R::Stepped, 120},
	    {"a ceiling step up", true, 8, 300, 1, Plain, R::Stepped, 136},
	    {"a ceiling arrives up", true, 300, 200, 1, Plain, R::Arrived, 200},
	    {"a ceiling stops at the floor", true, 300, -50, -1, Plain, R::Arrived, 0},
	    {"unless compat_floormove", true, 300, -50, -1, Compat, R::Arrived, -50},
	    {"a ceiling with direction 2 does nothing", true, 8, 0, 2, Plain, R::Stepped, 128},
	};
	for (const Case &c : cases)
	{
		Reload();
		// Reload cleared the flag, so it is set per case after the reload.
		i_compatflags2 = c.setup == Compat ? COMPATF2_FLOORMOVE : 0;
		if (c.setup == Sloped)
			lift->ceilingplane.set(0.001, 0, -1, 128);
		if (c.setup == Portal)
			Grid->LinkCeilingPortal(lift, Grid->Cell(1, 1), 0, 128, 128);
		const PlaneMoveResult result =
		    c.ceiling ? lift->MoveCeiling(c.speed, c.destHeight, -1, c.direction, false)
		              : lift->MoveFloor(c.speed, -c.destHeight, -1, c.direction, false);
		EXPECT_EQ(result, c.result) << c.what;
		EXPECT_EQ(c.ceiling ? CeilingZ() : FloorZ(), c.height) << c.what;
		// The plane that is not asked to move must stay put: the ceiling at 128 in floor cases,
		// the floor at 0 in ceiling cases.
		EXPECT_EQ(c.ceiling ? FloorZ() : CeilingZ(), c.ceiling ? 0 : 128) << c.what;
		// The texture check is skipped only for the sloped setup.
		if (c.setup != Sloped)
			ExpectTexturesAligned(c.what);
	}
}

TEST_F(PlaneMoveTest, ActorsInTheWay)
{
	struct Case
	{
		const char *what;
		bool ceiling;
		double speed, destHeight;
		int direction, crush;
		bool orsekcrush;
		PlaneMoveResult result;
		double height;
	};
	using R = PlaneMoveResult;
	// The actor is 56 tall, standing on the floor at 0 under a ceiling at
	// 128, and no plane moves it.
	const Case cases[] = {
	    {"a ceiling step onto the actor is undone", true, 80, 0, -1, -1, false, R::Crushed, 128},
	    {"a crusher moves on", true, 80, 0, -1, 0, false, R::Crushed, 48},
	    {"an orsek crusher stays", true, 80, 0, -1, 0, true, R::Crushed, 128},
	    {"a floor step into the ceiling is undone", false, 80, 120, 1, -1, false, R::Crushed, 0},
	    {"a crushing floor moves on", false, 80, 120, 1, 0, false, R::Crushed, 80},
	    {"a blocked last step is undone but arrives", true, 100, 40, -1, -1, false, R::Arrived, 128},
	    {"a blocked last floor step is undone but arrives", false, 100, 90, 1, 0, false, R::Arrived, 0},
	    {"a step that fits", true, 8, 0, -1, -1, false, R::Stepped, 120},
	};
	for (const Case &c : cases)
	{
		Reload();
		// The blocker is placed again after each Reload, at the lift's centre.
		Blocker(Grid->CenterX(1), Grid->CenterY(0));
		const PlaneMoveResult result =
		    c.ceiling ? lift->MoveCeiling(c.speed, c.destHeight, c.crush, c.direction, c.orsekcrush)
		              : lift->MoveFloor(c.speed, -c.destHeight, c.crush, c.direction, c.orsekcrush);
		EXPECT_EQ(result, c.result) << c.what;
		EXPECT_EQ(c.ceiling ? CeilingZ() : FloorZ(), c.height) << c.what;
		ExpectTexturesAligned(c.what);
	}
}

TEST_F(PlaneMoveTest, AFailedLinkedSectorStopsThePlaneAndIsMovedBack)
{
	// The room's ceiling follows the lift's floor mirrored; an actor in the
	// room keeps it from coming down 80.
	sector_t *room = Grid->Cell(2, 0);
	// Flags 2 | 8 make the room's ceiling mirror the lift's floor: the floor going up 80 would
	// bring that ceiling from 128 to 48, under the room's blocker, so the move fails and the room
	// is put back.
	lift->e->Linked.Floor.Sectors.Push({room, 2 | 8});
	Blocker(Grid->CenterX(2), Grid->CenterY(0));

	EXPECT_EQ(lift->MoveFloor(100, -80, -1, 1, false), PlaneMoveResult::Crushed);
	EXPECT_EQ(FloorZ(), 0);
	EXPECT_EQ(room->ceilingplane.D, 128) << "moved back";
	EXPECT_EQ(room->GetPlaneTexZ(sector_t::ceiling), 128);

	// A step of 40 brings the room's ceiling to 88, which still clears the 56-tall blocker, so the
	// link moves along.
	EXPECT_EQ(lift->MoveFloor(40, -80, -1, 1, false), PlaneMoveResult::Stepped);
	EXPECT_EQ(FloorZ(), 40);
	EXPECT_EQ(room->ceilingplane.D, 88) << "the link followed";

	// Without resetfailed nothing is undone and the answer is true.
	EXPECT_TRUE(lift->MoveAttached(-1, 60, sector_t::floor, false));
	EXPECT_EQ(room->ceilingplane.D, 28);
	// With resetfailed true, the further move of 1 fails, so the ceiling is returned to 28 and the
	// call gives false.
	EXPECT_FALSE(lift->MoveAttached(-1, 1, sector_t::floor, true));
	EXPECT_EQ(room->ceilingplane.D, 28);
}

// A solid middle texture that follows the lift's floor carries an actor
// standing on it; when that actor would be pushed into the ceiling, the
// plane stays and the texture is put back.
TEST_F(PlaneMoveTest, ABlockedMiddleTextureStopsThePlane)
{
	// The bridge texture is 8 wide and 64 tall.
	const FTextureID bridge = TexMan.AddTexture(new FTestTexture("BRIDGE", TEXUSE_Wall, 8, 64));
	line_t *line = Grid->Between(Grid->Cell(0, 1), Grid->Cell(1, 1));
	ASSERT_NE(line, nullptr);
	line->flags |= ML_3DMIDTEX | 0x10; // lower unpegged: the bridge spans 0 to 64
	for (side_t *side : line->sidedef)
		side->SetTexture(side_t::mid, bridge);
	// The line gets ID 6, and HashTags must run before P_Attach3dMidtexLinesToSector can find
	// lines by that ID.
	tagManager.AddLineID(int(line - &level.lines[0]), 6);
	tagManager.HashTags();
	P_Attach3dMidtexLinesToSector(lift, 6, 0, false);

	// Nobody on it: the bridge goes up with the floor.
	EXPECT_EQ(lift->MoveFloor(8, -64, -1, 1, false), PlaneMoveResult::Stepped);
	EXPECT_EQ(FloorZ(), 8);
	// The mid texture's y offset follows the floor, 8 for a step of 8.
	EXPECT_EQ(line->sidedef[0]->textures[side_t::mid].yOffset, 8);

	// A monster riding it, its head at the ceiling, would be pushed into
	// the ceiling: nothing moves.
	AActor *rider = Place(line->v1->x + 4, Grid->CenterY(1), 16., 72.);
	rider->flags |= MF_SOLID | MF_SHOOTABLE;
	rider->flags3 |= MF3_ISMONSTER;
	rider->health = 100;
	// The rider is set on the bridge top at 72 (the bridge spans 8 to 72 after the first step),
	// and P_FindFloorCeiling recomputes its floor and ceiling from that position.
	rider->pos.Z = 72;
	P_FindFloorCeiling(rider);
	EXPECT_EQ(lift->MoveFloor(16, -64, -1, 1, false), PlaneMoveResult::Crushed);
	EXPECT_EQ(FloorZ(), 8);
	// Both sides' offsets stay at 8, so the attached texture was moved back along with the plane.
	EXPECT_EQ(line->sidedef[0]->textures[side_t::mid].yOffset, 8);
	EXPECT_EQ(line->sidedef[1]->textures[side_t::mid].yOffset, 8);
	ExpectTexturesAligned("after the blocked step");
}

TEST_F(PlaneMoveTest, AFloorMoveReclipsTheActorsFeet)
{
	AActor *actor = Standing();
	actor->flags2 |= MF2_FLOORCLIP;
	actor->Floorclip = 10;
	EXPECT_EQ(lift->MoveFloor(8, -64, -1, 1, false), PlaneMoveResult::Stepped);
	// The floor move recomputes the floorclip; here it drops the hand-set 10 to 0.
	EXPECT_EQ(actor->Floorclip, 0) << "no deep terrain here";
	actor->Floorclip = 10;
	EXPECT_EQ(lift->MoveCeiling(8, 0, -1, -1, false), PlaneMoveResult::Stepped);
	EXPECT_EQ(actor->Floorclip, 10) << "a ceiling move leaves the feet alone";
}

// Constructing a DMovingFloor sets its sector, takes the floor's data slot, marks the floor as
// moving and makes an interpolation held once, in the sector's floor-height slot.
TEST_F(PlaneMoveTest, MoversMarkTheirPlaneAndHoldAnInterpolation)
{
	auto *floor = new DMovingFloor(lift);
	EXPECT_EQ(floor->sector, lift);
	EXPECT_EQ(lift->floordata.Get(), floor);
	EXPECT_TRUE(lift->PlaneMoving(sector_t::floor));
	DInterpolation *interp = floor->interpolation;
	ASSERT_NE(interp, nullptr);
	EXPECT_EQ(interp, lift->interpolations[SLOT_FloorHeight].Get());
	EXPECT_EQ(interp->refcount, 1);

	auto *ceiling = new DMovingCeiling(lift, false);
	EXPECT_EQ(lift->ceilingdata.Get(), ceiling);
	// Passing false builds a ceiling mover with no interpolation; the one-argument form below
	// builds one.
	EXPECT_EQ(ceiling->interpolation.Get(), nullptr) << "a ceiling moving in jumps";
	auto *smooth = new DMovingCeiling(Grid->Cell(2, 0));
	EXPECT_NE(smooth->interpolation.Get(), nullptr);

	int found = 0;
	// The two ceiling movers and the floor mover are counted on the STAT_SECTOREFFECT list as
	// DMovers, three in all.
	FThinkerIterator it(RUNTIME_CLASS(DMover), STAT_SECTOREFFECT);
	while (it.Next() != nullptr)
		found++;
	EXPECT_EQ(found, 3) << "all in the sector movers' list";

	// A stale pointer to some other effect that is gone is cleared too.
	auto *gone = new DSectorEffect;
	EXPECT_EQ(gone->sector, nullptr);
	// `lightingdata` is pointed at an effect that is then destroyed; destroying the floor mover
	// clears its own slot and that stale one, but leaves the live ceiling mover.
	lift->lightingdata = gone;
	gone->Destroy();
	floor->Destroy();
	EXPECT_EQ(lift->floordata.ForceGet(), nullptr);
	EXPECT_EQ(lift->lightingdata.ForceGet(), nullptr);
	EXPECT_EQ(lift->ceilingdata.Get(), ceiling) << "another mover's plane stays busy";
	// Destroy drops the floor mover's single reference to 0 without destroying the interpolation.
	EXPECT_EQ(interp->refcount, 0) << "released on destroy";
	EXPECT_FALSE(interp->ObjFlags & ObjDestroyed) << "released, not forced";

	smooth->StopInterpolation(true);
	EXPECT_EQ(smooth->interpolation.ForceGet(), nullptr);
	ceiling->Destroy();
	smooth->Destroy();
}

TEST_F(PlaneMoveTest, StoppingADestroyedInterpolationOnlyClearsIt)
{
	auto *floor = new DMovingFloor(lift);
	DInterpolation *interp = floor->interpolation;
	// The interpolation is destroyed by hand with an extra reference held;
	// StopInterpolation(false) then just clears the mover's pointer.
	interp->AddRef();
	interp->Destroy();
	floor->StopInterpolation(false);
	EXPECT_EQ(floor->interpolation.ForceGet(), nullptr);
	floor->Destroy();
	EXPECT_EQ(lift->floordata.ForceGet(), nullptr);
}

TEST_F(PlaneMoveTest, SavegameKeys)
{
	auto *effect = new DSectorEffect(lift);
	// A plain effect saves only its sector; a floor mover adds its interpolation after it.
	ExpectKeysInOrder(SavedText(effect), {"sector"});
	auto *floor = new DMovingFloor(lift);
	const std::string text = SavedText(floor);
	ExpectKeysInOrder(text, {"sector", "interpolation"});
	effect->Destroy();
	floor->Destroy();
}

} // namespace

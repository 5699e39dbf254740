// Teleport moves with telefragging, the stomp of a player start, the move
// test of monster planning and the test of where an actor stands.

#include <gtest/gtest.h>

#include "player/a_pickups.h"
#include "playsim/move_testing.h"
#include "support/sound_harness.h"
#include "swrenderer/scene/r_utility.h"
#include "support/solid_3dfloor.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

// Fixture for teleport moves, player-start stomps and move tests. A case often rebuilds the level
// with TearDown and SetUp, so each one starts fresh.
class TeleportMoveTest : public MoveTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	// Telefrag damage reaches the actors here, so the tests can check that a victim's health drops
	// to 0 or below.
	void SetUp() override
	{
		MoveTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
	}

	// Centre of cell (1, 1) at floor height 0, the destination of most moves.
	DVector3 Spot() const { return DVector3(Grid->CenterX(1), Grid->CenterY(1), 0.); }
	// A shootable monster of health 100 at the spot.
	AActor *Occupant(double dx = 0., double z = 0.)
	{
		// A solid of radius 20, set dx units east of the spot and at height z.
		AActor *occupant = Solid(Spot().X + dx, Spot().Y, 20., z);
		occupant->flags |= MF_SHOOTABLE;
		occupant->flags3 |= MF3_ISMONSTER;
		occupant->health = 100;
		// Its death reads its spawn health, which a bare actor's class lacks.
		occupant->StartHealth = 100;
		occupant->SetTag("occupant");
		return occupant;
	}
	// The damage call a telefrag is expected to record: the victim, with the stomper as both
	// inflictor and source, 1000000 damage of type Telefrag, the given flags and angle 0. Teleport
	// moves record flags 4 and player starts record 0.
	static FString Telefrag(AActor *victim, AActor *by, int flags)
	{
		return StandInCall("P_DamageMobj", victim, by, by, 1000000, FName("Telefrag"), flags, DAngle(0.));
	}
};

TEST_F(TeleportMoveTest, TheStompRulesDecideBetweenTelefragAndRefusal)
{
	struct Case
	{
		const char *what;
		bool telefrag;
		uint32_t moverflags2, moverflags7, levelflags;
		uint32_t occflags, occflags6, occflags7;
		bool moves, frags;
	};
	// Each row gives the mover, level and occupant flags, then whether the move happens and
	// whether the occupant is fragged; ALWAYSTELEFRAG overrides both NOTELESTOMP and NOTELEFRAG,
	// and a non-shootable occupant is passed through without a frag.
	const Case cases[] = {
	    {"telefrag", true, 0, 0, 0, 0, 0, 0, true, true},
	    {"no telefrag", false, 0, 0, 0, 0, 0, 0, false, false},
	    {"stomper", false, MF2_TELESTOMP, 0, 0, 0, 0, 0, true, true},
	    {"monsters telefrag", false, 0, 0, 0x400, 0, 0, 0, true, true},
	    {"never stomps", true, 0, MF7_NOTELESTOMP, 0, 0, 0, 0, false, false},
	    {"unfraggable", true, 0, 0, 0, 0, MF6_NOTELEFRAG, 0, false, false},
	    {"always fragged", false, 0, 0, 0, 0, 0, MF7_ALWAYSTELEFRAG, true, true},
	    {"always beats never", true, 0, MF7_NOTELESTOMP, 0, 0, MF6_NOTELEFRAG, MF7_ALWAYSTELEFRAG, true, true},
	    {"not shootable", false, 0, 0, 0, MF_SHOOTABLE, 0, 0, true, false},
	};
	for (const Case &c : cases)
	{
		Load();
		level.flags = c.levelflags;
		AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
		mover->flags2 |= c.moverflags2;
		mover->flags7 |= c.moverflags7;
		AActor *occupant = Occupant();
		// occflags are removed from the occupant, not added.
		occupant->flags &= ~c.occflags;
		occupant->flags6 |= c.occflags6;
		occupant->flags7 |= c.occflags7;
		HeardLog().Clear();
		EXPECT_EQ(P_TeleportMove(mover, Spot(), c.telefrag), c.moves) << c.what;
		// A refused move leaves the mover at its start in cell (0, 0).
		EXPECT_EQ(mover->pos, c.moves ? Spot() : DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.)) << c.what;
		EXPECT_EQ(Recorded(Telefrag(occupant, mover, 4)), c.frags) << c.what;
		EXPECT_EQ(occupant->health <= 0, c.frags) << c.what;
		// The level flags are reset before the rebuild, so the next case starts with none.
		level.flags = 0;
		TearDown();
		SetUp();
	}
}

TEST_F(TeleportMoveTest, OnlyOverlappingActorsInTheBoxAreStomped)
{
	struct Case
	{
		const char *what;
		double dx, z;
		bool frags;
	};
	// Boxes of radius 20 meet at a distance of 40.
	const Case cases[] = {
	    {"inside", 39.5, 0., true},
	    {"touching", 40., 0., false},
	    {"above the top, but no passing over", 0., 70., true},
	};
	for (const Case &c : cases)
	{
		Load();
		AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
		AActor *occupant = Occupant(c.dx, c.z);
		HeardLog().Clear();
		EXPECT_TRUE(P_TeleportMove(mover, Spot(), true)) << c.what;
		EXPECT_EQ(Recorded(Telefrag(occupant, mover, 4)), c.frags) << c.what;
		TearDown();
		SetUp();
	}
	// A mover that passes over actors stomps only what it overlaps.
	Load();
	AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
	mover->flags2 |= MF2_CANPASS;
	AActor *below = Occupant(0., 0.);
	// The 20-tall occupant ends at 20: landing at 30 clears it and landing at 10 overlaps it.
	below->Height = 20;
	HeardLog().Clear();
	EXPECT_TRUE(P_TeleportMove(mover, Spot() + DVector3(0, 0, 30.), true));
	EXPECT_FALSE(Recorded(Telefrag(below, mover, 4)));
	EXPECT_TRUE(P_TeleportMove(mover, Spot() + DVector3(0, 0, 10.), true));
	EXPECT_TRUE(Recorded(Telefrag(below, mover, 4)));
}

TEST_F(TeleportMoveTest, ItemsAndSoftStompersSpareMonstersAndPlayers)
{
	Load();
	AActor *item = PlaceOf(RUNTIME_CLASS(AInventory), Grid->CenterX(0), Grid->CenterY(0));
	// A non-solid item stomps nothing, even with telefrag allowed.
	item->flags &= ~MF_SOLID;
	AActor *occupant = Occupant();
	HeardLog().Clear();
	EXPECT_TRUE(P_TeleportMove(item, Spot(), true));
	EXPECT_FALSE(Recorded(Telefrag(occupant, item, 4)));

	// A solid item stomps.
	item->flags |= MF_SOLID;
	EXPECT_TRUE(P_TeleportMove(item, Spot() + DVector3(1, 0, 0), true));
	EXPECT_TRUE(Recorded(Telefrag(occupant, item, 4)));
	EXPECT_LE(occupant->health, 0);

	// So does a soft stomper on a shootable thing that is no monster: a new
	// one, as the stomped one lies dead.
	occupant = Occupant();
	AActor *stomper = Walker(Grid->CenterX(2), Grid->CenterY(0));
	stomper->flags &= ~MF_SOLID;
	stomper->flags2 |= MF2_TELESTOMP;
	occupant->flags3 &= ~MF3_ISMONSTER;
	HeardLog().Clear();
	EXPECT_TRUE(P_TeleportMove(stomper, Spot(), false));
	EXPECT_TRUE(Recorded(Telefrag(occupant, stomper, 4)));
	occupant->flags3 |= MF3_ISMONSTER;
	HeardLog().Clear();
	EXPECT_TRUE(P_TeleportMove(stomper, Spot() + DVector3(1, 0, 0), false));
	// With ISMONSTER back, the soft stomper spares the same occupant.
	EXPECT_FALSE(Recorded(Telefrag(occupant, stomper, 4)));
}

TEST_F(TeleportMoveTest, APredictingPlayerTelefragsNobody)
{
	Load();
	AActor *body = PlacePlayer(Grid->CenterX(0), Grid->CenterY(0));
	AActor *occupant = Occupant();
	// Predicting marks player 0, whose body moves; it is cleared again afterwards, since players
	// is global.
	players[0].cheats |= CHEAT_PREDICTING;
	HeardLog().Clear();
	EXPECT_TRUE(P_TeleportMove(body, Spot(), true));
	EXPECT_FALSE(Recorded(Telefrag(occupant, body, 4)));
	players[0].cheats = 0;
}

TEST_F(TeleportMoveTest, TheTeleportedActorTakesTheSpotsHeightsAndEntersItsSector)
{
	GridLevelDesc desc;
	// The fifth pair, floor 16 and ceiling 100, belongs to the spot's cell (1, 1), as the floorz
	// and ceilingz checks show.
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {16, 100}, {0, 128}};
	Load(desc);
	AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
	// Set only so the test can see that the teleport clears it.
	mover->BlockingLine = &level.lines[0];
	ActionTarget(Grid->Cell(1, 1));
	// A solid 3D floor whose top is the spot's floor: landing on it runs its
	// control sector's actions.
	sector_t *control = Grid->Cell(2, 0);
	ActionTarget(control);
	// A solid 3D floor from 0 to 16 in the spot's cell; its top lies at the spot's floor, so
	// landing at 16 also triggers the control sector.
	FSolid3DFloor ledge(Grid->Cell(1, 1), control, 0, 16);
	// With the mover as the console player's camera, its teleport resets the view interpolation,
	// and the stored path point shows whether that happened.
	players[consoleplayer].camera = mover;
	HeardLog().Clear();
	NoInterpolateView = false;
	R_AddInterpolationPoint({DVector3(1., 2., 0.), DAngle(0.)});

	// Only testing leaves the actor alone.
	EXPECT_TRUE(P_TeleportMove(mover, DVector3(Spot().X, Spot().Y, 16.), false, false));
	EXPECT_EQ(mover->Sector, Grid->Cell(0, 0));
	EXPECT_EQ(HeardLog().Size(), 0u);
	EXPECT_FALSE(R_GetViewInterpolationStatus());
	EXPECT_EQ(PortalPathPoints.Size(), 1u);

	EXPECT_TRUE(P_TeleportMove(mover, DVector3(Spot().X, Spot().Y, 16.), false));
	EXPECT_EQ(mover->pos, DVector3(Spot().X, Spot().Y, 16.));
	EXPECT_EQ(mover->Sector, Grid->Cell(1, 1));
	EXPECT_EQ(mover->floorz, 16);
	EXPECT_EQ(mover->dropoffz, 16);
	EXPECT_EQ(mover->ceilingz, 100);
	EXPECT_EQ(mover->floorsector, Grid->Cell(1, 1));
	EXPECT_EQ(mover->ceilingsector, Grid->Cell(1, 1));
	EXPECT_EQ(mover->BlockingLine, nullptr);
	// Two sounds are heard for the real move.
	EXPECT_EQ(HeardLog().Size(), 2u);
	// The camera's view starts afresh at the new spot.
	EXPECT_TRUE(R_GetViewInterpolationStatus());
	EXPECT_EQ(PortalPathPoints.Size(), 0u);
	NoInterpolateView = false;
	// The spot's sector is triggered with flags 1 + 4 and the 3D floor's control sector with 4
	// alone.
	EXPECT_TRUE(Recorded(StandInCall("SectorAction.TriggerAction", Grid->Cell(1, 1)->sectornum, mover, 1 + 4)));
	EXPECT_TRUE(Recorded(StandInCall("SectorAction.TriggerAction", control->sectornum, mover, 4)));

	// Inside a move, or under the old teleport rules, the sector is not
	// entered.
	struct Case
	{
		bool intrymove;
		int compat2;
	};
	for (const Case &c : {Case{true, 0}, Case{false, COMPATF2_TELEPORT}})
	{
		i_compatflags2 = c.compat2;
		if (c.intrymove)
			mover->flags6 |= MF6_INTRYMOVE;
		// Each case first moves back to cell (0, 0) and clears the log, so only the move into the
		// spot is counted.
		P_TeleportMove(mover, DVector3(Grid->CenterX(0), Grid->CenterY(0), 0.), false);
		HeardLog().Clear();
		EXPECT_TRUE(P_TeleportMove(mover, Spot(), false));
		EXPECT_EQ(CountCalls("SectorAction.TriggerAction"), 0);
		mover->flags6 &= ~MF6_INTRYMOVE;
	}
}

TEST_F(TeleportMoveTest, APlayerStartStompsMonstersAndOtherPlayersItOverlaps)
{
	struct Case
	{
		const char *what;
		bool mononly;
		// One entry per victim, in the order listed below.
		bool frags[6];
	};
	// Victims: a monster, another player's body, an unfraggable monster,
	// an always-fraggable one, a monster above the body, the player's own
	// other body.
	const Case cases[] = {
	    {"all", false, {true, true, false, true, false, false}},
	    {"monsters only", true, {true, false, false, true, false, false}},
	};
	for (const Case &c : cases)
	{
		Load();
		AActor *body = PlacePlayer(Spot().X, Spot().Y);
		AActor *victims[6];
		victims[0] = Occupant(5.);
		victims[1] = PlacePlayer(Spot().X - 5, Spot().Y, 1);
		victims[2] = Occupant(-10.);
		victims[2]->flags6 |= MF6_NOTELEFRAG;
		victims[3] = Occupant(10.);
		victims[3]->flags6 |= MF6_NOTELEFRAG;
		victims[3]->flags7 |= MF7_ALWAYSTELEFRAG;
		// 60 above the floor, beyond the body's height: the player-start stomp checks height, so
		// this one is spared.
		victims[4] = Occupant(0., 60.);
		// A second pawn of player 0 itself, which must not be stomped; its player pointer is
		// cleared again before the rebuild.
		victims[5] = PlaceOf(RUNTIME_CLASS(APlayerPawn), Spot().X + 3, Spot().Y, 16.);
		victims[5]->player = &players[0];
		const char *names[] = {"monster", "other player", "unfraggable", "always fraggable", "above", "own body"};
		for (int i = 0; i < 6; i++)
		{
			victims[i]->flags |= MF_SHOOTABLE;
			victims[i]->SetTag(names[i]);
		}
		body->SetTag("body");
		// A shootable thing that is neither is left alone.
		AActor *barrel = Occupant(-3.);
		barrel->flags3 &= ~MF3_ISMONSTER;
		barrel->SetTag("barrel");
		HeardLog().Clear();
		// The second argument, true, spares other players' bodies but still frags monsters.
		P_PlayerStartStomp(body, c.mononly);
		for (int i = 0; i < 6; i++)
			EXPECT_EQ(Recorded(Telefrag(victims[i], body, 0)), c.frags[i]) << c.what << " " << i;
		EXPECT_FALSE(Recorded(Telefrag(barrel, body, 0)));
		EXPECT_FALSE(Recorded(Telefrag(body, body, 0)));
		victims[5]->player = nullptr;
		TearDown();
		SetUp();
	}
}

TEST_F(TeleportMoveTest, TheMoveTestAnswersWithoutMoving)
{
	GridLevelDesc desc;
	// Cell (1, 0) has a 24 step, cell (2, 0) a 25 step, and cell (0, 1) a floor at -64, a ledge.
	desc.heights = {{0, 128}, {24, 128}, {25, 128}, {-64, 128}, {0, 128}, {0, 128}};
	Load(desc);
	struct Case
	{
		const char *what;
		int column, row;
		uint32_t flags;
		int checkflags;
		bool fits;
	};
	// The walker stands at the edge of cell (0, 0) to the east or north.
	const Case cases[] = {
	    {"open", 0, 0, 0, 0, true},
	    {"a step", 1, 0, 0, 0, true},
	    {"a missile at a step", 1, 0, MF_MISSILE, 0, false},
	    {"a ledge without the drop-off rule", 0, 1, 0, 0, true},
	    {"a ledge with it", 0, 1, 0, 1, false},
	    {"a floater at the ledge", 0, 1, MF_FLOAT, 1, true},
	    {"a teleporter at a ledge", 0, 1, MF_TELEPORT, 1, true},
	};
	for (const Case &c : cases)
	{
		const bool east = c.column == 1;
		// The mover starts 25 short of the boundary with the next cell and aims 10 past it.
		const DVector2 from = east ? DVector2(Left(1) - 25, Grid->CenterY(0)) : DVector2(Grid->CenterX(0), Bottom(1) - 25);
		const DVector2 to = east ? DVector2(Left(1) + 10, from.Y) : DVector2(from.X, Bottom(1) + 10);
		AActor *mover = Walker(from.X, from.Y);
		// PICKUP is added so the test can see that the move test leaves the actor's flags as they
		// were.
		mover->flags |= c.flags | MF_PICKUP;
		// A walker climbs the 24 step but a missile does not; the drop-off check, flag 1, refuses
		// the ledge except for floaters and teleporters.
		EXPECT_EQ(P_CheckMove(mover, to, c.checkflags), c.fits) << c.what;
		EXPECT_EQ(mover->pos.XY(), from) << c.what;
		EXPECT_TRUE(mover->flags & MF_PICKUP) << c.what;
		mover->Destroy();
	}
	// The movers were already destroyed in the loop, so they are dropped from the list.
	Made.clear();
}

TEST_F(TeleportMoveTest, TheMoveTestCanIgnoreWhatBlocks)
{
	Load();
	AActor *mover = Walker(Grid->CenterX(0), Grid->CenterY(0));
	AActor *other = Solid(Grid->CenterX(0) + 50, Grid->CenterY(0));
	const DVector2 intoactor(Grid->CenterX(0) + 20, Grid->CenterY(0));
	// Flag 2 lets the move through the actor and flag 4 does not; against the outer wall the two
	// flags swap roles.
	EXPECT_FALSE(P_CheckMove(mover, intoactor));
	EXPECT_FALSE(P_CheckMove(mover, intoactor, 4));
	EXPECT_TRUE(P_CheckMove(mover, intoactor, 2));
	other->Destroy();

	// Against the outer wall of the level.
	const DVector2 intowall(Left(0) + 10, Grid->CenterY(0));
	EXPECT_FALSE(P_CheckMove(mover, intowall));
	EXPECT_FALSE(P_CheckMove(mover, intowall, 2));
	EXPECT_TRUE(P_CheckMove(mover, intowall, 4));
}

TEST_F(TeleportMoveTest, TheLocationTestAsksForTheActorsOwnHeights)
{
	Load();
	AActor *actor = Walker(Grid->CenterX(0), Grid->CenterY(0));
	actor->flags |= MF_PICKUP;
	actor->floorz = 0;
	actor->ceilingz = 128;
	// The test uses the actor's own floorz and ceilingz: a floor of 1 above its feet at 0 fails,
	// and the ceiling must be at least 56, which a ceiling of 55.5 is not.
	EXPECT_TRUE(P_TestMobjLocation(actor));
	EXPECT_TRUE(actor->flags & MF_PICKUP);
	actor->floorz = 1;
	EXPECT_FALSE(P_TestMobjLocation(actor));
	actor->floorz = 0;
	actor->ceilingz = 55.5;
	EXPECT_FALSE(P_TestMobjLocation(actor));
	actor->ceilingz = 56;
	EXPECT_TRUE(P_TestMobjLocation(actor));
	AActor *other = Solid(Grid->CenterX(0) + 30, Grid->CenterY(0));
	// A solid 30 away overlaps the actor, fails the test, and is reported in BlockingMobj.
	EXPECT_FALSE(P_TestMobjLocation(actor));
	EXPECT_EQ(actor->BlockingMobj, other);
}

} // namespace

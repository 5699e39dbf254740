// The move of play: stepping, dropping off, ceilings and huggers, climbing
// onto actors, the specials of crossed and pushed lines in their order, the
// height-sector actions and the line portals crossed on the way.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/shifting_portal.h"
#include "mapspecials/p_spec.h"
#include "network/b_bot.h"
#include "playsim/move_testing.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "swrenderer/scene/r_utility.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

// The tests of this fixture build levels on the grid of three columns and two rows, place actors
// and run the move. Calls are recorded as strings in place of the level's real effects.
class TryMoveTest : public MoveTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		MoveTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
	}

	// Every line special records its run in place of acting.
	FSpecialRecorder SpecialRecording;

	// P_TryMove, checking that the actor is never left marked as inside it.
	bool Move(AActor *actor, double x, double y, int dropoff = 0, bool missilecheck = false,
	    const secplane_t *onfloor = nullptr)
	{
		// The wrapper takes missilecheck before onfloor, but P_TryMove takes them in the other
		// order. The check below runs whether the move succeeds or fails.
		const bool moved = P_TryMove(actor, DVector2(x, y), dropoff, onfloor, missilecheck);
		EXPECT_FALSE(actor->flags6 & MF6_INTRYMOVE) << "left inside the move";
		return moved;
	}

	// Loads the grid with cell (1, 0) at the given floor and ceiling.
	void LoadSecondCell(int16_t floor, int16_t ceiling = 128)
	{
		GridLevelDesc desc;
		// Floor and ceiling for each cell, row by row across the three columns, so the second
		// entry is cell (1, 0).
		desc.heights = {{0, 128}, {floor, ceiling}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
	}

	// A walker standing in cell (0, 0) just short of cell (1, 0), its floor
	// values as where it stands.
	AActor *AtFirstEdge(double z = 0.)
	{
		AActor *actor = Walker(Left(1) - 25, Grid->CenterY(0), z);
		// This sets the floor and ceiling values that the move starts from to cell (0, 0)'s own
		// values, rather than whatever the placement left.
		actor->floorz = actor->dropoffz = 0;
		actor->ceilingz = 128;
		actor->floorsector = actor->ceilingsector = Grid->Cell(0, 0);
		return actor;
	}

	// A point 10 units past the left edge of column 1, so a move from AtFirstEdge ends 35 units
	// on, inside cell (1, 0).
	double AcrossEdge() const { return Left(1) + 10; }

	// The line specials that ran, as line number, activator and side.
	static std::vector<FString> Activations()
	{
		// Only calls that carry a line are kept. They are turned into the same strings that Fire
		// builds, so they can be compared with the expected ones.
		std::vector<FString> calls;
		for (const FSpecialCall &call : SpecialCalls)
		{
			if (call.Line != nullptr)
				calls.push_back(Fire(call.Line, call.Activator, call.BackSide ? 1 : 0));
		}
		return calls;
	}
	static FString Fire(const line_t *line, AActor *mover, int side)
	{
		// The line's number is its offset from the first line of the level.
		return StandInCall("line special", int(line - &level.lines[0]), mover, side);
	}
	// Both logs are emptied, so a case sees only the calls made by its own move.
	static void ClearCalls()
	{
		HeardLog().Clear();
		SpecialCalls.clear();
	}
};

TEST_F(TryMoveTest, AnOpenMoveTakesTheActorAndTheHeightsOfItsSpot)
{
	// Cell (1, 0) has a floor of 8 and a ceiling of 120. The actor keeps z 0, but its floor and
	// ceiling values become those of the new cell.
	LoadSecondCell(8, 120);
	AActor *actor = Walker(Grid->CenterX(0), Grid->CenterY(0));
	FCheckPosition tm;
	ASSERT_TRUE(P_TryMove(actor, DVector2(Grid->CenterX(1), Grid->CenterY(0)), 0, nullptr, tm));
	EXPECT_TRUE(tm.floatok);
	EXPECT_EQ(actor->pos, DVector3(Grid->CenterX(1), Grid->CenterY(0), 0.));
	EXPECT_EQ(actor->Sector, Grid->Cell(1, 0));
	// The step up is left to the vertical movement.
	EXPECT_EQ(actor->floorz, 8);
	EXPECT_EQ(actor->dropoffz, 8);
	EXPECT_EQ(actor->ceilingz, 120);
	EXPECT_EQ(actor->floorsector, Grid->Cell(1, 0));
	EXPECT_EQ(actor->ceilingsector, Grid->Cell(1, 0));
	EXPECT_EQ(actor->floorpic, Grid->Cell(1, 0)->GetTexture(sector_t::floor));
	EXPECT_FALSE(actor->flags6 & MF6_INTRYMOVE);
	// The actor is linked at its new place.
	bool linked = false;
	// Walking the new sector's list of actors shows whether the actor was linked there.
	for (AActor *it = Grid->Cell(1, 0)->thinglist; it != nullptr; it = it->snext)
		linked |= it == actor;
	EXPECT_TRUE(linked);
}

// The step height is 24: a floor of 24 is climbed and a floor of 25 is not. A missile is stopped
// by even a 1 unit step unless it has MF6_STEPMISSILE. When it steps, it is raised to the new
// floor, so z ends at 1 or 24. On a flat floor a plain missile moves.
TEST_F(TryMoveTest, StepsUpToTheStepHeightAndMissilesOnlyWhenTheyStep)
{
	struct Case
	{
		int16_t floor;
		uint32_t flags, flags6;
		bool moves;
		double z; // after the move
	};
	const Case cases[] = {
	    {24, 0, 0, true, 0.},
	    {25, 0, 0, false, 0.},
	    {1, MF_MISSILE, 0, false, 0.},
	    {1, MF_MISSILE, MF6_STEPMISSILE, true, 1.},
	    {24, MF_MISSILE, MF6_STEPMISSILE, true, 24.},
	    {25, MF_MISSILE, MF6_STEPMISSILE, false, 0.},
	    {0, MF_MISSILE, 0, true, 0.},
	};
	for (const Case &c : cases)
	{
		LoadSecondCell(c.floor);
		AActor *actor = AtFirstEdge();
		actor->flags |= c.flags;
		actor->flags6 |= c.flags6;
		const DVector3 start = actor->pos;
		EXPECT_EQ(Move(actor, AcrossEdge(), start.Y), c.moves) << c.floor << " " << c.flags6;
		EXPECT_EQ(actor->pos.X, c.moves ? AcrossEdge() : start.X) << c.floor;
		EXPECT_EQ(actor->pos.Z, c.z) << c.floor << " " << c.flags6;
		TearDown();
		SetUp();
	}
}

// The missile moves at (4, 0, -3) with a bounce factor of 0.5. Bouncing off the step halves the x
// speed to 2 and turns the fall of 3 into a rise of 1.5. Without the bounce flag the fall is
// dropped to 0 and x keeps 4.
TEST_F(TryMoveTest, AFallingSteppingMissileBouncesOrLosesItsFall)
{
	for (bool bounces : {false, true})
	{
		LoadSecondCell(16);
		AActor *missile = AtFirstEdge();
		missile->flags |= MF_MISSILE;
		missile->flags6 |= MF6_STEPMISSILE;
		missile->Vel = DVector3(4, 0, -3);
		missile->bouncefactor = 0.5;
		if (bounces)
			missile->bounceflags |= BOUNCE_BOUNCEONFLOORS;
		HeardLog().Clear();
		EXPECT_TRUE(Move(missile, AcrossEdge(), missile->pos.Y));
		EXPECT_EQ(missile->pos.Z, 16);
		// A bounce off the step's floor reflects the fall and scales the
		// speed by the bounce factor.
		EXPECT_EQ(missile->Vel.X, bounces ? 2 : 4);
		EXPECT_EQ(missile->Vel.Z, bounces ? 1.5 : 0);
		TearDown();
		SetUp();
	}
}

TEST_F(TryMoveTest, AStepIsClimbedOnlyWhenNoActorIsInTheWayUpThere)
{
	struct Case
	{
		double otherz;
		bool moves;
	};
	// On the 24 step the walker would reach up to 80; exact contact does
	// not block.
	const Case cases[] = {{60., false}, {79.5, false}, {80., true}, {100., true}};
	// The blocking actor is 20 high and stands at otherz. Starting at 60 or 79.5, it lies below
	// the walker's top of 80 on the step; starting at 80 or higher, it clears it.
	for (const Case &c : cases)
	{
		LoadSecondCell(24);
		AActor *actor = AtFirstEdge();
		// Passing over and under actors, as only such an actor can.
		actor->flags2 |= MF2_CANPASS;
		// Over the old spot and the new: the step is tried where the actor
		// still stands.
		Solid(AcrossEdge() - 20, actor->pos.Y, 20., c.otherz)->Height = 20;
		EXPECT_EQ(Move(actor, AcrossEdge(), actor->pos.Y), c.moves) << c.otherz;
		TearDown();
		SetUp();
	}
}

// Cells (1, 0) and (0, 1) are the ledge. A drop of 24 is taken like any step, while a drop of 64
// is refused unless a flag, a missile check or the drop-off mode allows it. NODROPOFF overrides
// mode 1 even with MF_DROPOFF. Mode 2 allows the drop only toward a target lower than the start,
// and not more than 128 down. COMPATF_CROSSDROPOFF takes mode 1's allowance away, except from a
// mover with MF4_SCROLLMOVE.
TEST_F(TryMoveTest, TheDropOffRuleKeepsWalkersOnTheLedge)
{
	struct Case
	{
		const char *what;
		int16_t ledge;
		int dropoff;
		uint32_t flags, flags2, flags4, flags5;
		bool missilecheck;
		double targetz; // 1 for no target
		int compat;
		bool moves;
	};
	const Case cases[] = {
	    {"plain", -64, 0, 0, 0, 0, 0, false, 1, 0, false},
	    {"low ledge", -24, 0, 0, 0, 0, 0, false, 1, 0, true},
	    {"DROPOFF", -64, 0, MF_DROPOFF, 0, 0, 0, false, 1, 0, true},
	    {"FLOAT", -64, 0, MF_FLOAT, 0, 0, 0, false, 1, 0, true},
	    {"MISSILE", -64, 0, MF_MISSILE, 0, 0, 0, false, 1, 0, true},
	    {"BLASTED", -64, 0, 0, MF2_BLASTED, 0, 0, false, 1, 0, true},
	    {"missile check", -64, 0, 0, 0, 0, 0, true, 1, 0, true},
	    {"mode 1", -64, 1, 0, 0, 0, 0, false, 1, 0, true},
	    {"NODROPOFF", -64, 1, MF_DROPOFF, 0, 0, MF5_NODROPOFF, false, 1, 0, false},
	    {"mode 2 without target", -64, 2, 0, 0, 0, 0, false, 1, 0, false},
	    {"mode 2 toward a lower target", -64, 2, 0, 0, 0, 0, false, -64, 0, true},
	    {"mode 2 toward a higher target", -64, 2, 0, 0, 0, 0, false, 0, 0, false},
	    {"mode 2 over 128", -129, 2, 0, 0, 0, 0, false, -129, 0, false},
	    {"mode 2 at 128", -128, 2, 0, 0, 0, 0, false, -128, 0, true},
	    {"crossing drop-offs off", -64, 1, 0, 0, 0, 0, false, 1, COMPATF_CROSSDROPOFF, false},
	    {"crossing drop-offs off, scrolled", -64, 1, 0, 0, MF4_SCROLLMOVE, 0, false, 1, COMPATF_CROSSDROPOFF, true},
	};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {c.ledge, 128}, {0, 128}, {c.ledge, 128}, {0, 128}, {0, 128}};
		Load(desc);
		i_compatflags = c.compat;
		AActor *actor = AtFirstEdge();
		actor->flags |= c.flags;
		actor->flags2 |= c.flags2;
		actor->flags4 |= c.flags4;
		actor->flags5 |= c.flags5;
		// A target z of 1 means no target is placed.
		if (c.targetz != 1)
			actor->target = Place(Grid->CenterX(1), Grid->CenterY(1), 10., c.targetz);
		const double startx = actor->pos.X;
		EXPECT_EQ(Move(actor, AcrossEdge(), actor->pos.Y, c.dropoff, c.missilecheck), c.moves) << c.what;
		EXPECT_EQ(actor->pos.X, c.moves ? AcrossEdge() : startx) << c.what;
		TearDown();
		SetUp();
	}
}

// The 64 drop makes the move fail either way. Only an actor flagged as avoiding drop-offs keeps
// the z of 0 that the move set. The other actor gets its old 5 back.
TEST_F(TryMoveTest, AnActorAvoidingDropOffsKeepsTheHeightTheMoveGaveIt)
{
	for (bool avoiding : {false, true})
	{
		LoadSecondCell(-64);
		AActor *actor = AtFirstEdge(5.);
		if (avoiding)
			actor->flags5 |= MF5_AVOIDINGDROPOFF;
		HeardLog().Clear();
		// Kept to the floor of its own sector, the move starts at z 0.
		EXPECT_FALSE(Move(actor, AcrossEdge(), actor->pos.Y, 0, false, &Grid->Cell(0, 0)->floorplane));
		EXPECT_EQ(actor->pos.Z, avoiding ? 0. : 5.);
		EXPECT_EQ(actor->pos.X, Left(1) - 25);
		TearDown();
		SetUp();
	}
}

// A ceiling hugger is lowered to fit under the ceiling, to 60 - 56 = 4. A flyer without gravity is
// refused even when teleporting.
TEST_F(TryMoveTest, TheCeilingStopsAllButTeleportersHuggersAndNoClippers)
{
	struct Case
	{
		int16_t ceiling;
		uint32_t flags, flags2, flags3;
		bool moves;
		double z;
	};
	// The walker floats at 10 with its top at 66.
	const Case cases[] = {
	    {70, 0, 0, 0, true, 10.},
	    {60, 0, 0, 0, false, 10.},
	    {60, MF_TELEPORT, 0, 0, true, 10.},
	    {60, 0, 0, MF3_CEILINGHUGGER, true, 4.},
	    {60, MF_NOGRAVITY, MF2_FLY, 0, false, 10.},
	    {60, MF_NOGRAVITY | MF_TELEPORT, MF2_FLY, 0, false, 10.},
	    {60, MF_NOCLIP, 0, 0, true, 10.},
	    // Less room than the height fails even a teleporter.
	    {50, MF_TELEPORT, 0, 0, false, 10.},
	};
	for (const Case &c : cases)
	{
		LoadSecondCell(0, c.ceiling);
		AActor *actor = AtFirstEdge(10.);
		actor->flags |= c.flags | MF_FLOAT;
		actor->flags2 |= c.flags2;
		actor->flags3 |= c.flags3;
		EXPECT_EQ(Move(actor, AcrossEdge(), actor->pos.Y), c.moves) << c.ceiling << " " << c.flags;
		EXPECT_EQ(actor->pos.Z, c.z) << c.ceiling << " " << c.flags;
		TearDown();
		SetUp();
	}
}

TEST_F(TryMoveTest, HuggersKeepToTheirPlaneAndAMovingFloorCarries)
{
	// Cell (1, 0) has a floor of 40, above the step height, and a ceiling of 100. For the hanger,
	// which is 56 tall, that puts z at 100 - 56 = 44.
	LoadSecondCell(40, 100);
	AActor *crawler = AtFirstEdge();
	crawler->flags3 |= MF3_FLOORHUGGER;
	// A floor hugger takes the new floor, whatever the step.
	EXPECT_TRUE(Move(crawler, Grid->CenterX(1), crawler->pos.Y));
	EXPECT_EQ(crawler->pos.Z, 40);

	AActor *hanger = Walker(Grid->CenterX(0), Grid->CenterY(0) + 40, 50.);
	hanger->flags3 |= MF3_CEILINGHUGGER;
	hanger->flags |= MF_NOGRAVITY;
	EXPECT_TRUE(Move(hanger, Grid->CenterX(1), Grid->CenterY(0) + 40));
	EXPECT_EQ(hanger->pos.Z, 100 - 56);

	// On a plane whose sector stays the actor's floor sector, z is the
	// floor found.
	AActor *rider = Walker(Grid->CenterX(1), Grid->CenterY(0) - 40, 40.);
	rider->floorsector = Grid->Cell(1, 0);
	// The plane passed in is the floor of the sector the rider already stands on, so z is set to
	// that floor, 40.
	EXPECT_TRUE(Move(rider, Grid->CenterX(1) + 8, Grid->CenterY(0) - 40, 0, false, &Grid->Cell(1, 0)->floorplane));
	EXPECT_EQ(rider->pos.Z, 40);
}

// The player steps 20 units toward a crate whose box it would then overlap. It climbs a crate 20
// high only with MF2_CANPASS. It is refused when COMPATF_NOPASSOVER is on, when the crate is 30
// high, or when the crate is another player. On every refusal the crate is recorded as the
// blocking actor.
TEST_F(TryMoveTest, APlayerClimbsOntoAnActorOnlyWhenItCanPass)
{
	struct Case
	{
		const char *what;
		double crateheight;
		bool canpass, nopassover, crateisplayer;
		bool moves;
	};
	const Case cases[] = {
	    {"no pass", 20, false, false, false, false},
	    {"can pass", 20, true, false, false, true},
	    {"can pass, compatible", 20, true, true, false, false},
	    {"too high", 30, true, false, false, false},
	    {"another player", 20, true, false, true, false},
	};
	for (const Case &c : cases)
	{
		Load();
		i_compatflags = c.nopassover ? COMPATF_NOPASSOVER : 0;
		AActor *body = PlacePlayer(Grid->CenterX(0), Grid->CenterY(0));
		AActor *crate = c.crateisplayer ? PlacePlayer(Grid->CenterX(0) + 45, Grid->CenterY(0), 1)
		                                : Solid(Grid->CenterX(0) + 45, Grid->CenterY(0));
		crate->Height = c.crateheight;
		if (c.canpass)
			body->flags2 |= MF2_CANPASS;
		EXPECT_EQ(Move(body, Grid->CenterX(0) + 20, Grid->CenterY(0)), c.moves) << c.what;
		EXPECT_EQ(body->pos.X, c.moves ? Grid->CenterX(0) + 20 : Grid->CenterX(0)) << c.what;
		if (!c.moves)
		{
			EXPECT_EQ(body->BlockingMobj, crate) << c.what;
		}
		TearDown();
		SetUp();
	}
}

TEST_F(TryMoveTest, CrossingALineFiresItsSpecialWithTheKindOfTheMover)
{
	// A line open to monsters that answers only the expected kind runs its
	// special; one that answers every other crossing kind does not.
	// Prediction runs only teleport lines and never clears a special that
	// worked, where an activation does.
	constexpr uint32_t MonstersMayActivate = 0x2000;
	constexpr uint32_t EveryKind = 0x7FF;
	struct Case
	{
		const char *what;
		int special;
		bool player, predicting;
		uint32_t flags, flags2, flags6;
		bool fires, predicted;
		uint32_t kind;
	};
	const Case cases[] = {
	    {"plain monster", 80, false, false, 0, 0, 0, true, false, 0x80},
	    {"monster crosser", 80, false, false, 0, MF2_ACTIVATEMCROSS, 0, true, false, 0x04},
	    {"missile crosser", 80, false, false, 0, MF2_ACTIVATEPCROSS, 0, true, false, 0x20},
	    {"both crossers", 80, false, false, 0, MF2_ACTIVATEMCROSS | MF2_ACTIVATEPCROSS, 0, true, false, 0x04},
	    {"teleport", 70, false, false, 0, 0, 0, true, false, 0x04},
	    {"teleport without fog", 71, false, false, 0, 0, 0, true, false, 0x04},
	    {"line teleport", 215, false, false, 0, 0, 0, true, false, 0x04},
	    {"player at a teleport", 70, true, false, 0, 0, 0, true, false, 0x01},
	    {"player", 80, true, false, 0, 0, 0, true, false, 0x01},
	    {"predicting player at a teleport", 70, true, true, 0, 0, 0, true, true, 0x01},
	    {"predicting player", 80, true, true, 0, 0, 0, false, true, 0x01},
	    {"no trigger", 80, false, false, 0, 0, MF6_NOTRIGGER, false, false, 0},
	    {"teleporting", 80, false, false, MF_TELEPORT, 0, 0, false, false, 0},
	    {"no clipping", 80, false, false, MF_NOCLIP, 0, 0, false, false, 0},
	    {"no special", 0, false, false, 0, 0, 0, false, false, 0},
	};
	// Every recorded special reports success, so a real activation clears the line's special, as
	// the cases expect.
	SpecialResult = 1;
	for (const Case &c : cases)
	{
		for (bool answers : {true, false})
		{
			Load();
			line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
			line->special = c.special;
			line->flags |= MonstersMayActivate;
			// Any crossing implies the player's and the monster's: left out
			// of the other kinds, it would let them in again.
			line->activation = c.kind == 0 ? EveryKind : answers ? c.kind : EveryKind & ~(c.kind | 0x80);
			const DVector2 start(Left(1) - 25, Grid->CenterY(0));
			AActor *mover = c.player ? PlacePlayer(start.X, start.Y) : AtFirstEdge();
			mover->flags |= c.flags;
			mover->flags2 |= c.flags2;
			mover->flags6 |= c.flags6;
			if (c.predicting)
				players[0].cheats |= CHEAT_PREDICTING;
			ClearCalls();
			EXPECT_TRUE(Move(mover, AcrossEdge(), start.Y)) << c.what;
			// The expected side is the one the mover started on.
			const int oldside = P_PointOnLineSide(start, line);
			if (c.fires && (answers || c.kind == 0))
			{
				EXPECT_EQ(Activations(), std::vector<FString>{Fire(line, mover, oldside)}) << c.what;
				EXPECT_EQ(line->special, c.predicted ? c.special : 0) << c.what;
			}
			else
			{
				EXPECT_TRUE(Activations().empty()) << c.what << " " << answers;
			}
			// Prediction is switched off again before the level is rebuilt for the next case.
			players[0].cheats = 0;
			TearDown();
			SetUp();
		}
	}
}

// The two lines stand 45 and 55 units into column 1 and reach from 10 to 118 above the grid's
// origin. A move from 20 to 60 units into the column crosses both.
class TwoLinesTest : public TryMoveTest
{
protected:
	// Two two-sided lines inside cell (1, 0), 10 apart, each with a special;
	// a move of 40 crosses both.
	void LoadTwoLines()
	{
		GridLevelDesc desc;
		const int16_t x1 = int16_t(desc.originx + 128 + 45), x2 = int16_t(x1 + 10);
		const int16_t top = int16_t(desc.originy + 118), bottom = int16_t(desc.originy + 10);
		desc.diagonals = {{1, 0, x1, top, x1, bottom}, {1, 0, x2, top, x2, bottom}};
		Load(desc);
		First = &level.lines[unsigned(Grid->FirstDiagonal())];
		Second = First + 1;
		First->special = 80;
		Second->special = 81;
		First->activation = Second->activation = SPAC_AnyCross;
	}
	DVector2 Start() const { return DVector2(Left(1) + 20, Grid->CenterY(0)); }
	DVector2 End() const { return DVector2(Left(1) + 60, Grid->CenterY(0)); }
	// The lines in the order the position check finds them.
	std::vector<line_t *> FoundOrder(AActor *mover)
	{
		// The position check at the end of the move fills spechit. It is emptied afterwards, so
		// the real move starts without these entries.
		FCheckPosition tm;
		P_CheckPosition(mover, End(), tm);
		std::vector<line_t *> order;
		for (const spechit_t &hit : spechit)
			order.push_back(hit.line);
		spechit.Clear();
		return order;
	}
	FString Fired(line_t *line, AActor *mover) const { return Fire(line, mover, P_PointOnLineSide(Start(), line)); }

	// What the specials 80 and 81 do in a test of what their effect does
	// to the crossings after them; each run is recorded like the
	// recorder's.
	static int TeleportAway(line_t *line, AActor *mo, bool back, int, int, int, int, int)
	{
		// The crossing is recorded the same way the recorder records it, so Activations still sees
		// it. Then the mover is moved to TeleportTo.
		SpecialCalls.push_back({line->special, line, mo, back, {}});
		P_TeleportMove(mo, TeleportTo, false);
		return 1;
	}
	static int LightUp(line_t *line, AActor *mo, bool back, int, int, int, int, int)
	{
		SpecialCalls.push_back({line->special, line, mo, back, {}});
		line->frontsector->lightlevel = 200;
		Activated++;
		return 1;
	}

	line_t *First = nullptr, *Second = nullptr;
	// Static, because the line specials are plain function pointers that cannot reach the test
	// object.
	static inline DVector3 TeleportTo;
	static inline int Activated = 0;
};

TEST_F(TwoLinesTest, TheLastLineFoundFiresFirst)
{
	LoadTwoLines();
	AActor *mover = Walker(Start().X, Start().Y);
	const std::vector<line_t *> order = FoundOrder(mover);
	ASSERT_EQ(order.size(), 2u);
	ClearCalls();
	ASSERT_TRUE(Move(mover, End().X, End().Y));
	// The specials fire in the reverse of the order in which the check found the lines, and none
	// of the found lines is left in spechit.
	EXPECT_EQ(Activations(), (std::vector<FString>{Fired(order[1], mover), Fired(order[0], mover)}));
	EXPECT_EQ(spechit.Size(), 0u);
}

// When the line that fires first teleports the mover, the second crossing no longer fires, and the
// mover stays at TeleportTo. A special that only changes a light leaves both to fire.
TEST_F(TwoLinesTest, ATeleportByTheFirstLineEndsTheCrossingsButASectorChangeDoesNot)
{
	struct Case
	{
		bool teleports;
		int fired;
	};
	const Case cases[] = {{true, 1}, {false, 2}};
	for (const Case &c : cases)
	{
		LoadTwoLines();
		AActor *mover = Walker(Start().X, Start().Y);
		const std::vector<line_t *> order = FoundOrder(mover);
		ASSERT_EQ(order.size(), 2u);
		TeleportTo = DVector3(Grid->CenterX(2), Grid->CenterY(1), 0.);
		Activated = 0;
		const lnSpecFunc saved[2] = {LineSpecials[80], LineSpecials[81]};
		LineSpecials[80] = LineSpecials[81] = c.teleports ? TeleportAway : LightUp;
		ClearCalls();
		const bool moved = Move(mover, End().X, End().Y);
		// The specials are put back before any assertion, so a failing case does not leave them
		// replaced.
		LineSpecials[80] = saved[0];
		LineSpecials[81] = saved[1];
		ASSERT_TRUE(moved) << c.teleports;
		const std::vector<FString> fired = Activations();
		ASSERT_EQ(int(fired.size()), c.fired) << c.teleports;
		EXPECT_EQ(fired[0], Fired(order[1], mover));
		if (c.teleports)
		{
			EXPECT_EQ(mover->pos, TeleportTo);
		}
		else
		{
			EXPECT_EQ(Activated, 2);
		}
		TearDown();
		SetUp();
	}
}

class PushLineTest : public TryMoveTest
{
protected:
	// Cell (1, 1) is a window: its floor at 40 is above step height. The
	// mover stops where its box touches the line between cells (0, 0) and
	// (1, 0) and the window's sill.
	void LoadWindow()
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {40, 100}, {0, 128}};
		Load(desc);
		Open = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		Sill = Grid->Between(Grid->Cell(1, 0), Grid->Cell(1, 1));
	}
	AActor *Pusher()
	{
		AActor *mover = Walker(Left(1) + 10, Bottom(1) - 40);
		mover->flags2 |= MF2_CANPUSHWALLS;
		return mover;
	}
	DVector2 Target() const { return DVector2(Left(1) + 10, Bottom(1) - 10); }
	int PushedSide(const line_t *line) const { return P_PointOnLineSide(Target(), line); }

	line_t *Open = nullptr, *Sill = nullptr;
};

// A failed move pushes the sill, which blocks. The open line, whose sill does not block, is pushed
// only under COMPATF2_PUSHWINDOW, and not at all when the sill is also there with a special. Each
// case checks whether the special fired from the side of the target point.
TEST_F(PushLineTest, AFailedMovePushesTheLinesInTheWayButNotAnOpenWindow)
{
	struct Case
	{
		bool openspecial, sillspecial, pushwindow;
		bool openpushed, sillpushed;
	};
	const Case cases[] = {
	    {true, false, false, false, false},
	    {true, false, true, true, false},
	    {false, true, false, false, true},
	    {true, true, false, false, true},
	};
	for (const Case &c : cases)
	{
		LoadWindow();
		if (c.openspecial)
			Open->special = 80;
		if (c.sillspecial)
			Sill->special = 81;
		// Both answer only a push of a monster that pushes walls.
		Open->activation = Sill->activation = SPAC_MPush;
		i_compatflags2 = c.pushwindow ? COMPATF2_PUSHWINDOW : 0;
		AActor *mover = Pusher();
		ClearCalls();
		EXPECT_FALSE(Move(mover, Target().X, Target().Y));
		const std::vector<FString> fired = Activations();
		auto pushed = [&](line_t *line) {
			return std::find(fired.begin(), fired.end(), Fire(line, mover, PushedSide(line))) != fired.end();
		};
		EXPECT_EQ(pushed(Open), c.openpushed);
		EXPECT_EQ(pushed(Sill), c.sillpushed);
		// A failed move leaves the lines in place.
		EXPECT_EQ(spechit.Size(), unsigned(c.openspecial) + unsigned(c.sillspecial));
		TearDown();
		SetUp();
	}
}

// When a blasted actor runs into the sill, it first records a damage call of 10 with no inflictor,
// then one push.
TEST_F(PushLineTest, ABlastedActorIsHurtAndTeleportersAndPredictionsPushNothing)
{
	LoadWindow();
	Sill->special = 81;
	Sill->activation = SPAC_MPush | SPAC_Push;
	AActor *mover = Pusher();
	mover->flags2 |= MF2_BLASTED;
	mover->Mass = 320;
	ClearCalls();
	EXPECT_FALSE(Move(mover, Target().X, Target().Y));
	ASSERT_GE(HeardLog().Size(), 1u);
	EXPECT_EQ(HeardLog()[0].Compare(
	              StandInCall("P_DamageMobj", mover, nullptr, nullptr, 10, FName("Melee"), 0, DAngle(0.))),
	    0);
	EXPECT_EQ(int(Activations().size()), 1);

	mover->flags2 &= ~MF2_BLASTED;
	mover->flags |= MF_TELEPORT | MF_NOGRAVITY;
	ClearCalls();
	// A teleporter does not step but fails on the sill's ceiling height.
	mover->pos.Z = 50;
	// At z 50 the mover's top reaches above the window's ceiling of 100, so the move fails without
	// a step up and without pushing.
	EXPECT_FALSE(Move(mover, Target().X, Target().Y + 30));
	EXPECT_EQ(mover->pos.Z, 50);
	EXPECT_EQ(int(Activations().size()), 0);

	AActor *body = PlacePlayer(Left(1) + 10, Bottom(1) - 60);
	body->flags2 |= MF2_CANPUSHWALLS;
	// A predicting player fails the same move without pushing anything.
	players[0].cheats |= CHEAT_PREDICTING;
	ClearCalls();
	EXPECT_FALSE(Move(body, Target().X, Target().Y));
	EXPECT_EQ(int(Activations().size()), 0);
}

TEST_F(TryMoveTest, TheMoveRefusesForbiddenFloorsAndHighBouncerSteps)
{
	LoadSecondCell(20);
	AActor *grenade = AtFirstEdge();
	grenade->bounceflags |= BOUNCE_MBFBOUNCER;
	grenade->MaxStepHeight = 24;
	// An MBF bouncer with gravity that is allowed a step of 24 is still refused the 20 step here.
	EXPECT_FALSE(Move(grenade, AcrossEdge(), grenade->pos.Y));
	// A missile bouncer climbs as any missile would: not without stepping.
	grenade->flags |= MF_NOGRAVITY;
	EXPECT_TRUE(Move(grenade, AcrossEdge(), grenade->pos.Y));
	TearDown();
	SetUp();

	LoadSecondCell(16);
	AActor *low = AtFirstEdge();
	low->bounceflags |= BOUNCE_MBFBOUNCER;
	EXPECT_TRUE(Move(low, AcrossEdge(), low->pos.Y));
	TearDown();
	SetUp();

	// A floor-bound actor stays on its own floor texture and height.
	LoadSecondCell(0);
	AActor *bound = AtFirstEdge();
	bound->flags2 |= MF2_CANTLEAVEFLOORPIC;
	bound->floorpic = Grid->Cell(0, 0)->GetTexture(sector_t::floor);
	EXPECT_TRUE(Move(bound, AcrossEdge(), bound->pos.Y));
	// Cell (2, 0) gets a floor texture that differs from the one the actor is bound to, so only
	// that cell is refused.
	Grid->Cell(2, 0)->SetTexture(sector_t::floor, Grid->Cell(0, 0)->GetTexture(sector_t::ceiling));
	ASSERT_NE(Grid->Cell(2, 0)->GetTexture(sector_t::floor), bound->floorpic);
	EXPECT_FALSE(Move(bound, Left(2) + 10, bound->pos.Y));
	EXPECT_EQ(bound->pos.X, AcrossEdge());
}

// Each case names the condition under which a bot's body keeps out of a sector that hurts, and
// whether the move succeeds.
TEST_F(TryMoveTest, ABotsBodyKeepsOutOfSectorsThatHurt)
{
	enum Start
	{
		Outside, // cell (0, 0), moving into the hurting cell (1, 0)
		Inside,  // already in a hurting cell, moving within it
	};
	struct Case
	{
		const char *what;
		bool bot, botdestroyed, shootable;
		int damage;
		Start start;
		bool moves;
	} cases[] = {
	    {"a bot's shootable body stops", true, false, true, 5, Outside, false},
	    {"a sector that does not hurt", true, false, true, 0, Outside, true},
	    {"a body that cannot be shot", true, false, false, 5, Outside, true},
	    {"a player without a bot", false, false, true, 5, Outside, true},
	    {"a bot that is gone", true, true, true, 5, Outside, true},
	    {"a move inside the hurting sector", true, false, true, 5, Inside, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		LoadSecondCell(0);
		Grid->Cell(1, 0)->damageamount = c.damage;
		AActor *body = c.start == Outside ? AtFirstEdge() : Walker(Left(1) + 25, Grid->CenterY(0));
		if (c.start == Inside)
			body->floorsector = body->ceilingsector = Grid->Cell(1, 0);
		if (c.shootable)
			body->flags |= MF_SHOOTABLE;
		body->player = &players[1];
		AActor *goal = Place(Grid->CenterX(2), Grid->CenterY(1), 8.);
		AActor *before = Place(Grid->CenterX(2), Grid->CenterY(0), 8.);
		// The bot is always created, with a goal and a previous goal, but it is attached to the
		// player only when the case asks for a bot.
		auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
		bot->player = &players[1];
		bot->dest = goal;
		bot->prev = before;
		if (c.bot)
			players[1].Bot = bot;
		if (c.botdestroyed)
			bot->Destroy();
		// On a refusal, only the vertical part of this velocity may remain.
		body->Vel = DVector3(3, 4, -1);

		const DVector2 from = body->pos.XY();
		const double to = c.start == Outside ? AcrossEdge() : Left(1) + 40;
		EXPECT_EQ(Move(body, to, from.Y), c.moves);
		if (c.moves)
		{
			EXPECT_EQ(body->pos.X, to);
			EXPECT_EQ(body->Vel, DVector3(3, 4, -1));
			if (!c.botdestroyed)
			{
				EXPECT_EQ(bot->dest, goal);
				EXPECT_EQ(bot->prev, before);
			}
		}
		else
		{
			// The bot gives up where it was going and stands still.
			EXPECT_EQ(body->pos, DVector3(from, 0.));
			EXPECT_EQ(body->Vel, DVector3(0, 0, -1));
			EXPECT_EQ(bot->dest, nullptr);
			EXPECT_EQ(bot->prev, goal);
		}
		// Destroying the bot also covers the cases where it was never attached, where
		// players[1].Bot is already null.
		if (!c.botdestroyed)
			bot->Destroy();
		// A brain that goes away leaves its player without one.
		EXPECT_EQ(players[1].Bot, nullptr);
		players[1].Bot = nullptr;
		TearDown();
		SetUp();
	}
}

// A walker 56 tall on the floor has its eyes at 28. In the first case the eyes go from above both
// of the old control planes, 20 and 24, to below both of the new ones, 40 and 30. The second case
// goes the other way. With MoreFlags 0x2 one of the first case's actions is left out. In the last
// case the new planes, 27 and 26, are both still below the eyes, so only the actions common to
// every case are triggered.
TEST_F(TryMoveTest, TheEyesCrossingAHeightSectorsPlanesTriggerItsActions)
{
	struct Case
	{
		double oldfloor, oldceiling, newfloor, newceiling;
		uint16_t moreflags;
		std::vector<int> activations;
	};
	// The eyes of a walker of height 56 on the floor are at 28.
	const Case cases[] = {
	    {20, 24, 40, 30, 0, {64, 256, 1 + 4}},
	    {40, 30, 20, 24, 0, {128, 512, 1 + 4}},
	    {20, 24, 40, 30, 0x2, {64, 1 + 4}},
	    {20, 24, 27, 26, 0, {1 + 4}},
	};
	for (const Case &c : cases)
	{
		Load();
		sector_t *oldsec = Grid->Cell(0, 0), *sec = Grid->Cell(1, 0);
		sector_t *oldcontrol = Grid->Cell(2, 0), *control = Grid->Cell(2, 1);
		oldcontrol->floorplane.set(0, 0, 1, -c.oldfloor);
		oldcontrol->ceilingplane.set(0, 0, -1, c.oldceiling);
		control->floorplane.set(0, 0, 1, -c.newfloor);
		control->ceilingplane.set(0, 0, -1, c.newceiling);
		control->MoreFlags = c.moreflags;
		oldsec->heightsec = oldcontrol;
		sec->heightsec = control;
		ActionTarget(sec);
		AActor *mover = AtFirstEdge();
		HeardLog().Clear();
		EXPECT_TRUE(Move(mover, AcrossEdge(), mover->pos.Y));
		std::vector<FString> expected;
		for (int activation : c.activations)
			expected.push_back(StandInCall("SectorAction.TriggerAction", sec->sectornum, mover, activation));
		std::vector<FString> actual;
		for (const FString &call : HeardLog())
		{
			// The 27 characters are the length of the prefix "SectorAction.TriggerAction(", so
			// only calls to that action are compared.
			if (strncmp(call.GetChars(), "SectorAction.TriggerAction(", 27) == 0)
				actual.push_back(call);
		}
		EXPECT_EQ(actual, expected) << c.oldfloor << " " << c.newfloor;
		TearDown();
		SetUp();
	}
}

TEST_F(TryMoveTest, AStepOntoACeilingPortalCarriesTheActorIntoTheGroupAbove)
{
	Load();
	const DVector2 disp(Grid->CenterX(2) - Grid->CenterX(0), Grid->CenterY(1) - Grid->CenterY(0));
	// The ceiling of cell (0, 0) is joined at height 128 to cell (2, 1), which lies away from it
	// by disp.
	Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), disp.X, disp.Y, 128);
	AActor *mover = Walker(FirstEdge() - 40, Grid->CenterY(0), 110.);
	mover->Height = 16;
	mover->flags |= MF_NOGRAVITY;
	mover->Prev = mover->pos;
	FCheckPosition tm;
	ASSERT_TRUE(P_TryMove(mover, DVector2(FirstEdge() - 10, Grid->CenterY(0)), 0, nullptr, tm));
	// The move ends shifted by disp into cell (2, 1). Prev is shifted the same way, so
	// interpolation goes on inside the new group.
	EXPECT_EQ(mover->pos, DVector3(FirstEdge() - 10 + disp.X, Grid->CenterY(0) + disp.Y, 110.));
	EXPECT_EQ(mover->Sector, Grid->Cell(2, 1));
	EXPECT_EQ(mover->PrevPortalGroup, 1);
	EXPECT_EQ(mover->Prev, DVector3(FirstEdge() - 40 + disp.X, Grid->CenterY(0) + disp.Y, 110.));
}

// Each portal line is its own destination, and MakeShiftingPortal gives the displacement. Both are
// passable.
class LinePortalMoveTest : public TryMoveTest
{
protected:
	// Two portal lines inside cell (1, 0), 10 apart, each crossed from its
	// front by a move east of 40.
	void LoadPortalLines(int firsttype, DVector2 firstdisp, int secondtype, DVector2 seconddisp)
	{
		GridLevelDesc desc;
		const int16_t x1 = int16_t(desc.originx + 128 + 45), x2 = int16_t(x1 + 10);
		const int16_t top = int16_t(desc.originy + 118), bottom = int16_t(desc.originy + 10);
		desc.diagonals = {{1, 0, x1, top, x1, bottom}, {1, 0, x2, top, x2, bottom}};
		Load(desc);
		First = &level.lines[unsigned(Grid->FirstDiagonal())];
		Second = First + 1;
		linePortals.Resize(2);
		const int types[] = {firsttype, secondtype};
		const DVector2 disps[] = {firstdisp, seconddisp};
		line_t *lines[] = {First, Second};
		for (unsigned i = 0; i < 2; i++)
		{
			linePortals[i] = FLinePortal();
			linePortals[i].mOrigin = lines[i];
			linePortals[i].mDestination = lines[i];
			linePortals[i].mType = types[i];
			linePortals[i].mFlags = PortalFlagPassable;
			MakeShiftingPortal(linePortals[i], disps[i]);
			lines[i]->portalindex = i;
		}
	}
	DVector2 Start() const { return DVector2(Left(1) + 20, Grid->CenterY(0)); }
	DVector2 End() const { return DVector2(Left(1) + 60, Grid->CenterY(0)); }

	line_t *First = nullptr, *Second = nullptr;
};

// Crossing the first line shifts the mover up by 128 and the second shifts it east by 128, so the
// end lands at End + (128, 128), in cell (2, 1). Prev is shifted by both.
TEST_F(LinePortalMoveTest, TwoLinkedPortalsAreCrossedInOneMove)
{
	const DVector2 up(0., 128.), east(128., 0.);
	LoadPortalLines(LinePortalLinked, up, LinePortalLinked, east);
	AActor *mover = Walker(Start().X, Start().Y);
	ASSERT_EQ(P_PointOnLineSide(Start(), First), 0);
	mover->Prev = mover->pos;
	ASSERT_TRUE(Move(mover, End().X, End().Y));
	EXPECT_EQ(mover->pos, DVector3(End().X + 128, End().Y + 128, 0.));
	EXPECT_EQ(mover->Sector, Grid->Cell(2, 1));
	EXPECT_EQ(mover->Prev, DVector3(Start().X + 128, Start().Y + 128, 0.));
	EXPECT_EQ(mover->floorsector, Grid->Cell(2, 1));
}

// Only the first portal's shift of 128 up applies, so the mover ends in cell (1, 1) with its
// velocity unchanged. Its previous position and portal group are reset to the new ones.
TEST_F(LinePortalMoveTest, AfterATeleportingPortalTheOtherCrossingsAreIgnored)
{
	const DVector2 up(0., 128.), east(128., 0.);
	LoadPortalLines(LinePortalTeleport, up, LinePortalLinked, east);
	AActor *mover = Walker(Start().X, Start().Y);
	mover->Vel = DVector3(40, 0, 0);
	mover->angle = DAngle(0.);
	mover->Prev = DVector3(0, 0, 0);
	ASSERT_TRUE(Move(mover, End().X, End().Y));
	EXPECT_EQ(mover->pos, DVector3(End().X, End().Y + 128, 0.));
	EXPECT_EQ(mover->Sector, Grid->Cell(1, 1));
	// No interpolation across the jump.
	EXPECT_EQ(mover->Prev, mover->pos);
	EXPECT_EQ(mover->PrevPortalGroup, mover->Sector->PortalGroup);
	EXPECT_EQ(mover->Vel, DVector3(40, 0, 0));
}

// Beyond the first portal the end spot is taken by a solid actor, so the move is refused and the
// mover stays at its start in cell (1, 0).
TEST_F(LinePortalMoveTest, ATeleportingPortalRefusesASpotTakenBeyondIt)
{
	const DVector2 up(0., 128.);
	LoadPortalLines(LinePortalTeleport, up, LinePortalTeleport, up);
	AActor *mover = Walker(Start().X, Start().Y);
	Solid(End().X + 20, End().Y + 128);
	EXPECT_FALSE(Move(mover, End().X, End().Y));
	EXPECT_EQ(mover->pos, DVector3(Start().X, Start().Y, 0.));
	EXPECT_EQ(mover->Sector, Grid->Cell(1, 0));
}

// With the camera on the mover, crossing the first portal adds two interpolation points where the
// line is crossed: one before the shift of 128 and one after it. The second portal is visual only,
// with no flags, so it adds nothing and does not change viewz.
TEST_F(LinePortalMoveTest, TheCameraPassesThroughWithTwoInterpolationPoints)
{
	for (int type : {LinePortalLinked, LinePortalTeleport})
	{
		const DVector2 up(0., 128.);
		LoadPortalLines(type, up, LinePortalVisual, DVector2(0., 0.));
		linePortals[1].mFlags = 0;
		AActor *mover = Walker(Start().X, Start().Y);
		players[consoleplayer].camera = mover;
		players[consoleplayer].viewz = 41;
		// The path is cleared before the move, and again after it is read, so each case and each
		// later test starts with an empty path.
		R_ClearInterpolationPath();
		ASSERT_TRUE(Move(mover, End().X, End().Y));
		const double crossx = First->v1->x;
		std::vector<FString> points;
		for (const DVector3a &point : PortalPathPoints)
			points.push_back(StandInCall("R_AddInterpolationPoint", point.point, point.turn));
		R_ClearInterpolationPath();
		EXPECT_EQ(points, (std::vector<FString>{
		                      StandInCall("R_AddInterpolationPoint", DVector3(crossx, Start().Y, 0.), DAngle(0.)),
		                      StandInCall("R_AddInterpolationPoint", DVector3(crossx, Start().Y + 128, 0.), DAngle(0.)),
		                  }))
		    << type;
		// The least portal has no height change for the view.
		EXPECT_EQ(players[consoleplayer].viewz, 41);
		TearDown();
		SetUp();
	}
}

} // namespace

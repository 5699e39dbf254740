// The position check: the heights at a spot, the actor pass with its
// step-on candidates, and the line pass with its flags, openings, railings,
// steep floors, push specials and the special lines it records.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "console/c_dispatch.h"
#include "mapspecials/portal.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/checkposition_testing.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"
#include "scripting/vm/vm.h"
#include "support/native_lookup.h"

namespace
{

TEST_F(CheckPositionTest, AnOpenSpotFitsAndTakesItsSectorsPlanes)
{
	GridLevelDesc desc;
	// Cell (1,0) has floor 8 and ceiling 120; a check at its centre must report these planes and
	// that sector.
	desc.heights = {{0, 128}, {8, 120}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
	// Passing a record by reference keeps the heights and sectors the check found.
	FCheckPosition tm;
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(Grid->CenterX(1), Grid->CenterY(0)), tm));
	EXPECT_EQ(tm.thing, mover);
	EXPECT_EQ(tm.cursector, Grid->Cell(1, 0));
	EXPECT_EQ(tm.pos, DVector3(Grid->CenterX(1), Grid->CenterY(0), 0));
	EXPECT_EQ(tm.floorz, 8);
	EXPECT_EQ(tm.dropoffz, 8);
	EXPECT_EQ(tm.ceilingz, 120);
	EXPECT_EQ(tm.floorsector, Grid->Cell(1, 0));
	EXPECT_EQ(tm.ceilingsector, Grid->Cell(1, 0));
	EXPECT_EQ(tm.floorpic, Grid->Cell(1, 0)->GetTexture(sector_t::floor));
	EXPECT_EQ(mover->BlockingMobj, nullptr);
	EXPECT_EQ(mover->BlockingLine, nullptr);
	// The fresh-record form answers the same.
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(Grid->CenterX(1), Grid->CenterY(0))));
}

TEST_F(CheckPositionTest, AGapExactlyAsTallAsTheActorFits)
{
	struct Case
	{
		double ceiling;
		bool fits;
	};
	// The mover is 56 tall on a floor at 0. A ceiling of exactly 56 fits, 1/65536 lower fails, and
	// 1/65536 higher fits.
	const Case cases[] = {{56, true}, {56 - 1 / 65536., false}, {56 + 1 / 65536., true}};
	for (const Case &c : cases)
	{
		Load();
		// Only the ceiling of cell (1,0) is changed; cell (0,0), where the mover starts, keeps its
		// own.
		Grid->Cell(1, 0)->ceilingplane.D = c.ceiling;
		AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
		// Across the doorway's line, so that its opening is measured too.
		EXPECT_EQ(P_CheckPosition(mover, DVector2(FirstEdge() + 10, Grid->CenterY(0))), c.fits) << c.ceiling;
		// The mover is destroyed and the grid dropped so that the next Load starts from nothing.
		mover->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(CheckPositionTest, TheLineFlagsBlockWhomTheyName)
{
	enum Kind
	{
		Monster,
		Missile,
		Floater,
		NoBlockMonst,
		Friend,
	};
	struct Case
	{
		uint32_t lineflags;
		Kind kind;
		bool noblockfriends;
		bool fits;
	};
	// Each row names the line flag, the kind of mover, whether the compat flag is set, and whether
	// the check passes.
	const Case cases[] = {
	    {ML_BLOCKING, Monster, false, false},
	    {ML_BLOCKING, Missile, false, true},
	    {ML_BLOCKMONSTERS, Monster, false, false},
	    {ML_BLOCKMONSTERS, Missile, false, true},
	    {ML_BLOCKMONSTERS, NoBlockMonst, false, true},
	    {ML_BLOCKMONSTERS, Friend, false, false},
	    {ML_BLOCKMONSTERS, Friend, true, true},
	    {ML_BLOCKPROJECTILE, Missile, false, false},
	    {ML_BLOCKPROJECTILE, Monster, false, true},
	    {ML_BLOCKEVERYTHING, Missile, false, false},
	    {ML_BLOCK_FLOATERS, Floater, false, false},
	    {ML_BLOCK_FLOATERS, Monster, false, true},
	    {ML_BLOCK_PLAYERS, Monster, false, true},
	};
	for (const Case &c : cases)
	{
		Load();
		line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		line->flags |= c.lineflags;
		AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
		// Every mover starts as a monster; each kind then adds or swaps flags.
		mover->flags3 |= MF3_ISMONSTER;
		if (c.kind == Missile)
			mover->flags = (mover->flags & ~MF_SOLID) | MF_MISSILE | MF_NOGRAVITY;
		if (c.kind == Floater)
			mover->flags |= MF_FLOAT;
		if (c.kind == NoBlockMonst)
			mover->flags3 |= MF3_NOBLOCKMONST;
		if (c.kind == Friend)
			mover->flags |= MF_FRIENDLY;
		// The compat flag is set again for every case, so a previous case cannot leave it on.
		i_compatflags = c.noblockfriends ? COMPATF_NOBLOCKFRIENDS : 0;
		// The check spot is 10 west of the edge, close enough for the mover's box to reach across
		// the line between cells (0,0) and (1,0).
		EXPECT_EQ(P_CheckPosition(mover, DVector2(FirstEdge() - 10, Grid->CenterY(0))), c.fits)
		    << "flags " << c.lineflags << " kind " << c.kind;
		// BlockingLine is set only when the flagged line stopped the mover.
		EXPECT_EQ(mover->BlockingLine, c.fits ? nullptr : line);
		mover->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(CheckPositionTest, APlayerIsBlockedByPlayerLines)
{
	Load();
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line->flags |= ML_BLOCK_PLAYERS;
	AActor *body = PlacePlayer(Grid->CenterX(0), Grid->CenterY(0));
	// The height is saved here so the check can be shown to leave it unchanged.
	const double height = body->Height;
	EXPECT_FALSE(P_CheckPosition(body, DVector2(FirstEdge() - 5, Grid->CenterY(0))));
	EXPECT_EQ(body->BlockingLine, line);
	// The raised box of the actor pass is undone on the way out.
	EXPECT_EQ(body->Height, height);
}

TEST_F(CheckPositionTest, ARailingRaisesTheOpeningBy32)
{
	struct Case
	{
		bool highonly;
		bool fromlow;
		double floorz;
	};
	// Cell 0 at 0, cell 1 at 16: the bottom of the opening is 16.
	const Case cases[] = {
	    {false, true, 48},
	    {false, false, 48},
	    {true, true, 16},
	    {true, false, 48},
	};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {16, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_RAILING;
		level.flags2 = c.highonly ? 0x200000 : 0;
		const double x = c.fromlow ? FirstEdge() - 10 : FirstEdge() + 10;
		// A mover on the low side stands at z 0; one on the high side stands at 16 on cell (1,0)'s
		// floor.
		AActor *mover = Solid(x, Grid->CenterY(0), 20, c.fromlow ? 0 : 16);
		FCheckPosition tm;
		// The return value is ignored; only the floorz in the record is compared.
		P_CheckPosition(mover, DVector2(x, Grid->CenterY(0)), tm);
		EXPECT_EQ(tm.floorz, c.floorz) << c.highonly << c.fromlow;
		mover->Destroy();
		Made.clear();
		Grid.reset();
	}
}

TEST_F(CheckPositionTest, ASteepFloorOnOneSideBlocksWithoutSideEffects)
{
	Load();
	sector_t *steep = Grid->Cell(1, 0);
	const double edge = FirstEdge();
	// Normal z 0.7, the plane falling away from the line into cell 1.
	const double a = std::sqrt(1 - 0.49);
	// The plane a·x + 0.7·z − a·edge = 0 is at z 0 on the line and drops lower going into cell 1;
	// a ≈ 0.714 makes the normal unit length.
	steep->floorplane.set(a, 0, 0.7, -a * edge);
	line_t *line = Grid->Between(Grid->Cell(0, 0), steep);
	// The mover can push walls and the line has a special, yet the checks below show nothing is
	// recorded, heard or set as blocking.
	line->special = 80;
	AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
	mover->flags2 |= MF2_CANPUSHWALLS;
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(edge - 10, Grid->CenterY(0))));
	EXPECT_EQ(mover->BlockingLine, nullptr);
	EXPECT_EQ(spechit.Size(), 0u);
	EXPECT_EQ(HeardLog().Size(), 0u);
	// Actors that do not walk on floors pass.
	mover->flags |= MF_NOGRAVITY;
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(edge - 10, Grid->CenterY(0))));
}

TEST_F(CheckPositionTest, AfterABlockingLineLaterLinesAreStillRecordedAndPushed)
{
	Load();
	line_t *left = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *right = Grid->Between(Grid->Cell(1, 0), Grid->Cell(2, 0));
	line_t *up = Grid->Between(Grid->Cell(1, 0), Grid->Cell(1, 1));
	FSpecialRecorder recording;
	// The two side lines are passable with a special, so they go into spechit; only up blocks.
	left->special = right->special = 80;
	up->flags |= ML_BLOCKING;
	up->special = 81;
	// The line answers only a push of a monster that pushes walls.
	up->activation = SPAC_MPush;
	// A box that reaches the three inner lines of the middle cell and
	// none of its outer walls.
	const double y = Grid->CenterY(0) + 10;
	AActor *mover = Solid(Grid->CenterX(1), y, 70);
	mover->flags2 |= MF2_CANPUSHWALLS;
	// The check fails because of up, but the pass over the lines does not stop there.
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(Grid->CenterX(1), y)));
	EXPECT_EQ(mover->BlockingLine, up);
	std::vector<line_t *> hit;
	for (const spechit_t &entry : spechit)
		hit.push_back(entry.line);
	// Both passable lines were recorded, in either order, even though a blocking line was found.
	EXPECT_EQ(hit.size(), 2u);
	EXPECT_NE(std::find(hit.begin(), hit.end(), left), hit.end());
	EXPECT_NE(std::find(hit.begin(), hit.end(), right), hit.end());
	for (const spechit_t &entry : spechit)
	{
		// The check is at the mover's own spot, so both recorded positions equal its position.
		EXPECT_EQ(entry.moverpos, mover->pos.XY());
		EXPECT_EQ(entry.checkpos, mover->pos.XY());
	}
	// The blocking line fired its push special from the mover's side.
	const int side = up->frontsector == Grid->Cell(1, 0) ? 0 : 1;
	ASSERT_EQ(SpecialCalls.size(), 1u);
	EXPECT_EQ(SpecialCalls[0].Line, up);
	EXPECT_EQ(SpecialCalls[0].Activator, mover);
	EXPECT_EQ(SpecialCalls[0].BackSide, side == 1);
}

TEST_F(CheckPositionTest, ABlockingLineRunsItsPushOrImpactSpecial)
{
	enum Who
	{
		Pusher,
		ImpactMissile,
		ImpactMissileOwnName,
		ImpactMonster,
		NoTrigger,
	};
	struct Case
	{
		Who who;
		bool expected;
		int kind;
		bool byshooter;
	};
	// Only the impact missile without level.flags2 set credits its shooter; with 0x10 set, or for
	// a monster, the mover itself is the activator.
	const Case cases[] = {
	    {Pusher, true, SPAC_Push, false},
	    {ImpactMissile, true, SPAC_Impact, true},
	    {ImpactMissileOwnName, true, SPAC_Impact, false},
	    {ImpactMonster, true, SPAC_Impact, false},
	    {NoTrigger, false, 0, false},
	};
	for (const Case &c : cases)
	{
		FSpecialRecorder recording;
		Load();
		line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		// Open to monsters, the line answers only the kind the case
		// expects: a run shows that kind was passed.
		line->flags |= ML_BLOCKEVERYTHING | 0x2000;
		line->special = 80;
		// The NoTrigger case allows both push and impact, so a missing call can come only from
		// MF6_NOTRIGGER.
		line->activation = c.kind != 0 ? uint32_t(c.kind) : SPAC_Push | SPAC_Impact;
		// The shooter is placed in cell (2,1) and tagged so that it can be told apart in the
		// recorded call.
		AActor *shooter = Solid(Grid->CenterX(2), Grid->CenterY(1));
		shooter->SetTag("shooter");
		// From the back side of the line: cell 1 is its back.
		const double x = FirstEdge() + 10;
		AActor *mover = Solid(x, Grid->CenterY(0));
		mover->SetTag("mover");
		switch (c.who)
		{
		case Pusher:
		case NoTrigger:
			mover->flags2 |= MF2_CANPUSHWALLS;
			if (c.who == NoTrigger)
				mover->flags6 |= MF6_NOTRIGGER;
			break;
		case ImpactMissile:
		case ImpactMissileOwnName:
			mover->flags |= MF_MISSILE;
			mover->flags2 |= MF2_ACTIVATEIMPACT;
			mover->target = shooter;
			if (c.who == ImpactMissileOwnName)
				level.flags2 = 0x10;
			break;
		case ImpactMonster:
			mover->flags2 |= MF2_ACTIVATEIMPACT;
			break;
		}
		HeardLog().Clear();
		EXPECT_FALSE(P_CheckPosition(mover, DVector2(x, Grid->CenterY(0))));
		// The side is worked out from which sector the line faces, so the expectation does not
		// depend on how the grid orders its lines.
		const int side = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->frontsector == Grid->Cell(1, 0) ? 0 : 1;
		if (c.expected)
		{
			ASSERT_EQ(SpecialCalls.size(), 1u) << c.who;
			EXPECT_EQ(SpecialCalls[0].Line, line) << c.who;
			EXPECT_EQ(SpecialCalls[0].Activator, c.byshooter ? shooter : mover) << c.who;
			EXPECT_EQ(SpecialCalls[0].BackSide, side == 1) << c.who;
		}
		else
		{
			EXPECT_EQ(SpecialCalls.size(), 0u) << c.who;
		}
		// Every actor made in the case is destroyed, and level.flags2 is cleared for the next
		// case.
		for (AActor *actor : Made)
			actor->Destroy();
		Made.clear();
		level.flags2 = 0;
		Grid.reset();
	}
}

TEST_F(CheckPositionTest, NoclipPassesEverythingButASkullStillHitsActors)
{
	Load();
	Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
	// A solid actor 30 east of the edge stands on the far side of the blocking line.
	AActor *wall = Solid(FirstEdge() + 30, Grid->CenterY(0));
	AActor *mover = PlaceOf(RUNTIME_CLASS(ATestSlammer), Grid->CenterX(0), Grid->CenterY(0));
	mover->flags |= MF_NOCLIP;
	const DVector2 across(FirstEdge() - 5, Grid->CenterY(0));
	// Noclip alone passes both the line and the actor, and nothing is slammed.
	EXPECT_TRUE(P_CheckPosition(mover, across));
	EXPECT_TRUE(ATestSlammer::Slammed.empty());

	mover->flags |= MF_SKULLFLY;
	// With MF_SKULLFLY added, the actor stops the mover and is slammed, yet neither blocker field
	// is set.
	EXPECT_FALSE(P_CheckPosition(mover, across));
	ASSERT_EQ(ATestSlammer::Slammed.size(), 1u);
	EXPECT_EQ(ATestSlammer::Slammed[0], wall);
	EXPECT_EQ(mover->BlockingMobj, nullptr);
	EXPECT_EQ(mover->BlockingLine, nullptr);
	// Without the actor in the way the line does not stop it.
	wall->flags &= ~MF_SOLID;
	wall->flags2 |= MF2_THRUACTORS;
	EXPECT_TRUE(P_CheckPosition(mover, across));
}

TEST_F(CheckPositionTest, AnActorLowEnoughToStepOnIsACandidateNotABlock)
{
	Load();
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	// This actor is only 10 tall, so the mover could step onto it. The check still fails, but it
	// names this actor.
	AActor *low = Solid(x + 15, y);
	low->Height = 10;
	AActor *mover = Solid(x - 25, y);
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 10, y)));
	EXPECT_EQ(mover->BlockingMobj, low);
	EXPECT_EQ(mover->BlockingLine, nullptr);

	// Of two candidates the one with the higher bottom is reported.
	AActor *higher = Solid(x - 15, y + 25, 20, 4);
	higher->Height = 16;
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 10, y)));
	EXPECT_EQ(mover->BlockingMobj, higher);

	// Too tall to step onto: a plain block.
	AActor *tall = Solid(x - 15, y - 25);
	EXPECT_FALSE(P_CheckPosition(mover, DVector2(x - 10, y)));
	EXPECT_EQ(mover->BlockingMobj, tall);
}

TEST_F(CheckPositionTest, APlayerPassesUnderWhatHangsWithinItsStepHeight)
{
	Load();
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	// Hanging 60 up: above the player's 56, below its top raised by 24.
	AActor *hanging = Solid(x + 12, y, 20, 60);
	// The crate is not solid at first, so it does not stop the player.
	AActor *crate = Solid(x - 12, y);
	crate->Height = 10;
	crate->flags &= ~MF_SOLID;
	AActor *body = PlacePlayer(x, y + 60);
	// The player passes under the hanging actor, and the check leaves its height at 56.
	EXPECT_TRUE(P_CheckPosition(body, DVector2(x, y)));
	EXPECT_EQ(body->BlockingMobj, nullptr);
	EXPECT_EQ(body->Height, 56);

	// With a crate to step onto as well, the check fails.
	crate->flags |= MF_SOLID;
	EXPECT_FALSE(P_CheckPosition(body, DVector2(x, y)));
	EXPECT_NE(body->BlockingMobj, nullptr);
	EXPECT_EQ(body->Height, 56);
	hanging->flags &= ~MF_SOLID;
	// With the hanging actor no longer solid, the crate is what the check reports.
	EXPECT_FALSE(P_CheckPosition(body, DVector2(x, y)));
	EXPECT_EQ(body->BlockingMobj, crate);
}

TEST_F(CheckPositionTest, ASolid3DFloorIsTheFloorOrTheCeilingByTheActorsMiddle)
{
	Load();
	sector_t *sec = Grid->Cell(1, 0);
	secplane_t top, bottom;
	// The solid 3D floor runs from 48 to 64, so its middle is 56.
	top.set(0, 0, 1, -64);     // z = 64
	bottom.set(0, 0, -1, 48);  // z = 48
	FTextureID toptex, bottomtex;
	toptex.SetInvalid();
	bottomtex.SetInvalid();
	F3DFloor rover;
	rover.top = {&top, &toptex, sec, nullptr, 0};
	rover.bottom = {&bottom, &bottomtex, sec, nullptr, 1};
	rover.flags = 0x3;
	sec->e->XFloor.ffloors.Push(&rover);

	struct Case
	{
		double z;
		double floorz, ceilingz;
	};
	// The actor is 20 tall here: above the middle of the floor it stands
	// on it, below it the floor is its ceiling.
	const Case cases[] = {{64, 64, 128}, {0, 0, 48}, {60, 64, 128}, {36, 0, 48}};
	for (const Case &c : cases)
	{
		AActor *mover = Solid(Grid->CenterX(1), Grid->CenterY(0), 20, c.z);
		mover->Height = 20;
		FCheckPosition tm;
		P_CheckPosition(mover, DVector2(Grid->CenterX(1), Grid->CenterY(0)), tm);
		EXPECT_EQ(tm.floorz, c.floorz) << c.z;
		EXPECT_EQ(tm.dropoffz, c.floorz) << c.z;
		EXPECT_EQ(tm.ceilingz, c.ceilingz) << c.z;
		mover->Destroy();
		Made.clear();
	}
	// A floor that does not stop actors is not one.
	rover.flags = 0x1;
	AActor *mover = Solid(Grid->CenterX(1), Grid->CenterY(0), 20, 64);
	FCheckPosition tm;
	P_CheckPosition(mover, DVector2(Grid->CenterX(1), Grid->CenterY(0)), tm);
	EXPECT_EQ(tm.floorz, 0);
	// rover and its planes are locals, so the sector's list is cleared before they go out of
	// scope.
	sec->e->XFloor.ffloors.Clear();
}

TEST_F(CheckPositionTest, ActorsOnlyChecksNoLinesAndNoHeight)
{
	Load();
	// Both the low ceiling and the blocking line would make a full check fail.
	Grid->Cell(1, 0)->ceilingplane.D = 10;
	Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0))->flags |= ML_BLOCKING;
	AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
	const DVector2 inside(Grid->CenterX(1), Grid->CenterY(0));
	EXPECT_FALSE(P_CheckPosition(mover, inside));
	// With the third argument true, neither the line nor the height is checked.
	EXPECT_TRUE(P_CheckPosition(mover, inside, true));
}

TEST_F(CheckPositionTest, TheScriptNativeUsesTheGivenRecordOrAFreshOne)
{
	Load();
	AActor *mover = Solid(Grid->CenterX(0), Grid->CenterY(0));
	const AFuncDesc *desc = FindNativeRecord("AActor", "CheckPosition");
	ASSERT_NE(desc, nullptr);
	FCheckPosition tm;
	Grid->Cell(1, 0)->ceilingplane.D = 100;
	// The parameters are self, x, y, flags 0, and a pointer to the caller's record.
	VMValue params[] = {VMValue(static_cast<DObject *>(mover)), VMValue(Grid->CenterX(1)), VMValue(Grid->CenterY(0)),
	    VMValue(0), VMValue(static_cast<void *>(&tm))};
	TArray<VMValue> defaults;
	int result = -1;
	VMReturn ret;
	ret.IntAt(&result);
	// The native reports one return value; the check passes and fills tm with the ceiling of 100.
	EXPECT_EQ(desc->Function(params, defaults, 5, &ret, 1), 1);
	EXPECT_EQ(result, 1);
	EXPECT_EQ(tm.ceilingz, 100);
	// Without a record, and with the later parameters left to their
	// defaults.
	defaults.Resize(5);
	defaults[3] = VMValue(0);
	defaults[4] = VMValue(static_cast<void *>(nullptr));
	Grid->Cell(1, 0)->ceilingplane.D = 10;
	result = -1;
	EXPECT_EQ(desc->Function(params, defaults, 3, &ret, 1), 1);
	EXPECT_EQ(result, 0);
}

TEST_F(CheckPositionTest, FfcfTracesTheSearchOfTheFirstPlayer)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {24, 96}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	AActor *body = PlacePlayer(FirstEdge() - 10, Grid->CenterY(0));
	// A radius of 20 at 10 west of the edge puts the box across the line; SetOrigin places the
	// player again with that radius.
	body->radius = 20;
	body->SetOrigin(body->pos, false);
	body->MaxDropOffHeight = 24;
	const line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	const std::string out = RunCommand("ffcf");
	char expected[512];
	// The trace first shows cell (0,0)'s heights, then the crossed line bringing them to cell
	// (1,0)'s 96 and 24.
	snprintf(expected, sizeof(expected),
	    "Starting with ceilingz = 128.000000, floorz = 0.000000\n"
	    "Hit line %d at position %f,%f, group 0\n"
	    "    Adjust ceilingz to 96.000000\n"
	    "    Adjust floorz to 24.000000\n",
	    LineNumber(line), body->pos.X, body->pos.Y);
	EXPECT_EQ(out, expected);
	// The command leaves the verbose flag off after it runs.
	EXPECT_FALSE(ffcf_verbose);
	// The command also applies what it found: the player's floor is now 24.
	EXPECT_EQ(body->floorz, 24);
	// Without a first player the command does nothing.
	players[0].mo = nullptr;
	EXPECT_EQ(RunCommand("ffcf"), "");
}

TEST_F(CheckPositionTest, AnActorBelowItsCeilingPortalStepsUpIntoIt)
{
	struct Case
	{
		double z;
		bool steps;
	};
	// The plane is at 128 and the step height 24.
	const Case cases[] = {{110, true}, {104, true}, {104 - 1 / 256., false}, {128, false}};
	for (const Case &c : cases)
	{
		Load();
		// Cell (0,0)'s ceiling at 128 is linked to cell (2,1), shifted by the distance between the
		// two cells' centres.
		Grid->LinkCeilingPortal(Grid->Cell(0, 0), Grid->Cell(2, 1), Grid->CenterX(2) - Grid->CenterX(0),
		    Grid->CenterY(1) - Grid->CenterY(0), 128);
		AActor *mover = Solid(FirstEdge() - 10, Grid->CenterY(0), 20, c.z);
		mover->Height = 16;
		FCheckPosition tm;
		P_CheckPosition(mover, DVector2(FirstEdge() - 10, Grid->CenterY(0)), tm);
		EXPECT_EQ(tm.portalstep, c.steps) << c.z;
		if (c.steps)
		{
			EXPECT_EQ(tm.portalgroup, 1);
		}
		mover->Destroy();
		Made.clear();
		Grid.reset();
		// The portal displacements and sector portals are reset after each case, so each case
		// starts with no portal left over.
		Displacements.Reset(1);
		level.sectorPortals.Clear();
	}
}

TEST_F(CheckPositionTest, TheFarSideOfALinePortalNarrowsTheHeights)
{
	GridLevelDesc desc;
	// On the far side of the portal, cell (1,1) has a ceiling of 100 and cell (2,1) a floor of 20.
	desc.heights = {{0, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 100}, {20, 128}};
	Load(desc);
	// The line between cells 0 and 1 of row 0 shows the line between cells
	// 1 and 2 of row 1, one row up and one column right.
	line_t *portalLine = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	line_t *dest = Grid->Between(Grid->Cell(1, 1), Grid->Cell(2, 1));
	linePortals.Resize(1);
	linePortals[0] = FLinePortal();
	linePortals[0].mOrigin = portalLine;
	linePortals[0].mDestination = dest;
	linePortals[0].mType = LinePortalTeleport;
	linePortals[0].mFlags = PortalFlagPassable;
	// The portal's offset is the distance between the first vertices of the two lines.
	linePortals[0].mDisplacement = DVector2(dest->v1->x - portalLine->v1->x, dest->v1->y - portalLine->v1->y);
	portalLine->portalindex = 0;

	AActor *mover = Solid(FirstEdge() - 10, Grid->CenterY(0));
	mover->Height = 16;
	FCheckPosition tm;
	// The check passes with the far side's floor 20 and ceiling 100, while dropoffz stays at this
	// side's 0. The portal line is still named in BlockingLine.
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(FirstEdge() - 10, Grid->CenterY(0)), tm));
	EXPECT_EQ(tm.floorz, 20);
	EXPECT_EQ(tm.ceilingz, 100);
	EXPECT_EQ(tm.dropoffz, 0);
	EXPECT_EQ(mover->BlockingLine, portalLine);
	ASSERT_EQ(portalhit.Size(), 1u);
	EXPECT_EQ(portalhit[0].line, portalLine);
	// Only the one crossed line was looked through.
	EXPECT_EQ(dest->backsector, Grid->Cell(1, 1) == dest->frontsector ? Grid->Cell(2, 1) : Grid->Cell(1, 1));

	// A portal that does not let actors pass is not looked through.
	linePortals[0].mFlags = 0;
	EXPECT_TRUE(P_CheckPosition(mover, DVector2(FirstEdge() - 10, Grid->CenterY(0)), tm));
	EXPECT_EQ(tm.floorz, 0);
	EXPECT_EQ(tm.ceilingz, 128);
	EXPECT_EQ(portalhit.Size(), 0u);
	// The portal list is cleared so that no portal is left for later tests.
	linePortals.Clear();
}

} // namespace

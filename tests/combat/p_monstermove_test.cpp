// A monster's step in its compass direction and the choice of the next
// direction, on generated grid levels: the step rules, the sub-steps that
// keep a fast monster out of walls, the door rule with its generator, the
// flight from frightening targets, the escape from ledges, backing away
// from melee attackers and the fallbacks when nothing is chased.

#include <gtest/gtest.h>

#include <cmath>

#include "combat/p_enemy.h"
#include "combat/p_sight.h"
#include "combat/rng_draws.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/move_testing.h"
#include "support/print_capture.h"
#include "support/special_recorder.h"
#include "support/world_standins.h"

EXTERN_CVAR(Bool, nomonsterinterpolation)

namespace
{

class MonsterMoveTest : public MoveTest
{
protected:
	void TearDown() override
	{
		SpecialResult = 0;
		multiplayer = false;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].mo = nullptr;
			players[i].cheats = 0;
		}
		MoveTest::TearDown();
	}

	// A walking monster of radius 20 and speed 8 in the middle of a cell.
	AActor *Monster(double x, double y, double z = 0.)
	{
		AActor *actor = Walker(x, y, z);
		actor->Speed = 8;
		actor->flags3 |= MF3_ISMONSTER;
		return actor;
	}

	// An open arena of 5 x 5 cells of 128.
	void LoadArena()
	{
		GridLevelDesc desc;
		desc.columns = desc.rows = 5;
		Load(desc);
		Grid->MarkTwoSided();
	}

	FSpecialRecorder SpecialRecording;
};

TEST_F(MonsterMoveTest, AStepFollowsItsDirectionAndTheWalkingRules)
{
	constexpr double D = 0.7071075439453125;
	struct Case
	{
		const char *name;
		int movedir;
		double speed = 8, z = 0;
		uint32_t flags = 0, flags2 = 0;
		bool moved;
		double dx, dy;
		int movedirafter;
	};
	const Case cases[] = {
	    {"east", DI_EAST, 8, 0, 0, 0, true, 8, 0, DI_EAST},
	    {"north-east", DI_NORTHEAST, 8, 0, 0, 0, true, 8 * D, 8 * D, DI_NORTHEAST},
	    {"south-west", DI_SOUTHWEST, 8, 0, 0, 0, true, -8 * D, -8 * D, DI_SOUTHWEST},
	    {"south", DI_SOUTH, 8, 0, 0, 0, true, 0, -8, DI_SOUTH},
	    {"none", DI_NODIR, 8, 0, 0, 0, false, 0, 0, DI_NODIR},
	    {"out of range", 200, 8, 0, 0, 0, false, 0, 0, DI_NODIR},
	    {"thrown", DI_EAST, 8, 0, 0, MF2_BLASTED, true, 0, 0, DI_EAST},
	    {"walker in mid-air", DI_EAST, 8, 10, 0, 0, false, 0, 0, DI_EAST},
	    {"flier in mid-air", DI_EAST, 8, 10, MF_NOGRAVITY, 0, true, 8, 0, DI_EAST},
	    {"walker on an actor", DI_EAST, 8, 10, 0, MF2_ONMOBJ, true, 8, 0, DI_EAST},
	    {"speed 0", DI_NORTH, 0, 0, 0, 0, true, 0, 0, DI_NORTH},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadArena();
		AActor *actor = Monster(Grid->CenterX(2), Grid->CenterY(2), c.z);
		actor->floorz = 0;
		actor->Speed = c.speed;
		actor->flags |= c.flags;
		actor->flags2 |= c.flags2;
		actor->movedir = uint8_t(c.movedir);
		const DVector3 start = actor->pos;
		EXPECT_EQ(P_Move(actor), c.moved);
		EXPECT_DOUBLE_EQ(actor->pos.X - start.X, c.dx);
		EXPECT_DOUBLE_EQ(actor->pos.Y - start.Y, c.dy);
		EXPECT_EQ(actor->movedir, c.movedirafter);
		TearDown();
		SetUp();
	}
}

TEST_F(MonsterMoveTest, AFastMonsterStopsAtAThinWallInSubSteps)
{
	GridLevelDesc desc;
	desc.columns = 3;
	desc.rows = 1;
	desc.walledColumns = true;
	Load(desc);
	// One step of 200 would land in the next column, past the wall.
	AActor *actor = Monster(Grid->CenterX(0), Grid->CenterY(0));
	actor->Speed = 200;
	actor->movedir = DI_EAST;
	const double startx = actor->pos.X;
	EXPECT_FALSE(P_Move(actor));
	EXPECT_GT(actor->pos.X, startx);
	EXPECT_LE(actor->pos.X + actor->radius, Left(1));
	EXPECT_EQ(actor->Sector, Grid->Cell(0, 0));
}

TEST_F(MonsterMoveTest, TryWalkCountsStepsOnlyAfterAStep)
{
	LoadArena();
	AActor *actor = Monster(Grid->CenterX(2), Grid->CenterY(2));
	actor->movedir = DI_WEST;
	actor->movecount = 99;
	ASSERT_TRUE(P_TryWalk(actor));
	EXPECT_GE(actor->movecount, 0);
	EXPECT_LE(actor->movecount, 15);
	actor->movedir = DI_NODIR;
	actor->movecount = 99;
	FDrawCounter trywalk("TryWalk");
	EXPECT_FALSE(P_TryWalk(actor));
	EXPECT_EQ(actor->movecount, 99);
	EXPECT_EQ(trywalk.Draws(), 0);
}

TEST_F(MonsterMoveTest, AMonsterOpeningTheDoorInItsWayUsuallyCountsItAsAStep)
{
	// Cell (1, 0) is a closed door; the monster walks into it from the west.
	struct Case
	{
		bool canuse;
		int answer;       // what the door special answers
		bool opendoordraw; // whether "OpenDoor" is drawn
	};
	const Case cases[] = {
	    {true, 1, true},
	    {true, 0, true},   // a special that did nothing still ran
	    {false, 1, false}, // a monster that cannot use walls opens nothing
	};
	for (const Case &c : cases)
	{
		for (int attempt = 0; attempt < 8; attempt++)
		{
			GridLevelDesc desc;
			desc.heights = {{0, 128}, {0, 0}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
			Load(desc);
			Grid->MarkTwoSided();
			line_t *door = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
			door->special = 12;
			door->activation = SPAC_Use | SPAC_MUse;
			SpecialResult = c.answer;
			AActor *actor = Monster(Left(1) - 22, Grid->CenterY(0));
			if (c.canuse)
				actor->flags4 |= MF4_CANUSEWALLS;
			actor->movedir = DI_EAST;
			const int next = FDrawCounter::PeekByte("OpenDoor");
			FDrawCounter opendoor("OpenDoor");
			const int before = SpecialCallCount;
			const bool moved = P_Move(actor);
			EXPECT_EQ(opendoor.Draws(), c.opendoordraw ? 1 : 0);
			EXPECT_EQ(SpecialCallCount - before, c.canuse ? 1 : 0);
			if (c.opendoordraw)
			{
				EXPECT_EQ(actor->BlockingLine, door);
				EXPECT_EQ(moved, next <= 202) << "draw " << next;
			}
			else
			{
				EXPECT_FALSE(moved);
			}
			// Either way the monster stayed and gave up its direction.
			EXPECT_EQ(actor->movedir, DI_NODIR);
			TearDown();
			SetUp();
		}
	}
}

TEST_F(MonsterMoveTest, TheDoorInTheWayCountsAsAStepUpToDraw202)
{
	struct Case
	{
		int draw;
		bool moved;
	};
	const Case cases[] = {{0, true}, {202, true}, {203, false}, {255, false}};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.heights = {{0, 128}, {0, 0}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
		Load(desc);
		Grid->MarkTwoSided();
		line_t *door = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
		door->special = 12;
		door->activation = SPAC_Use | SPAC_MUse;
		SpecialResult = 1;
		AActor *actor = Monster(Left(1) - 22, Grid->CenterY(0));
		actor->flags4 |= MF4_CANUSEWALLS;
		actor->movedir = DI_EAST;
		ASSERT_TRUE(FDrawCounter::DrawUntilNextByte("OpenDoor", c.draw));
		FDrawCounter opendoor("OpenDoor");
		EXPECT_EQ(P_Move(actor), c.moved) << "draw " << c.draw;
		EXPECT_EQ(opendoor.Draws(), 1);
		TearDown();
		SetUp();
	}
}

// A jumper follows a hostile target down a ledge only when it is nearer than
// 144 units; otherwise the 64-unit drop stops it.
TEST_F(MonsterMoveTest, AJumperTakesTheDropOffOnlyNearerThan144ToItsTarget)
{
	struct Case
	{
		double distance;
		bool moved;
	};
	const Case cases[] = {{100, true}, {143, true}, {144, false}, {200, false}};
	for (const Case &c : cases)
	{
		GridLevelDesc desc;
		desc.rows = 1;
		desc.heights = {{64, 192}, {0, 192}, {0, 192}};
		Load(desc);
		Grid->MarkTwoSided();
		AActor *actor = Monster(Left(1) - 21, Grid->CenterY(0), 64);
		actor->flags6 |= MF6_JUMPDOWN;
		actor->movedir = DI_EAST;
		actor->target = Monster(actor->pos.X + c.distance, actor->pos.Y);
		ASSERT_EQ(actor->floorz, 64);
		ASSERT_TRUE(FDrawCounter::DrawUntilNextByte("Dropoff", 0));
		FDrawCounter dropoff("Dropoff");
		const double startx = actor->pos.X;
		EXPECT_EQ(P_Move(actor), c.moved) << c.distance;
		EXPECT_EQ(actor->pos.X - startx, c.moved ? 8. : 0.) << c.distance;
		EXPECT_EQ(dropoff.Draws(), c.distance < 144 ? 1 : 0) << c.distance;
		TearDown();
		SetUp();
	}
}

TEST_F(MonsterMoveTest, ANonTriggeringMonsterForgetsTheLinesItTouched)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {0, 0}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	Grid->MarkTwoSided();
	line_t *door = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	door->special = 12;
	door->activation = SPAC_Use | SPAC_MUse;
	AActor *actor = Monster(Left(1) - 22, Grid->CenterY(0));
	actor->flags4 |= MF4_CANUSEWALLS;
	actor->flags6 |= MF6_NOTRIGGER;
	actor->movedir = DI_EAST;
	const int before = SpecialCallCount;
	EXPECT_FALSE(P_Move(actor));
	EXPECT_EQ(SpecialCallCount, before);
	EXPECT_EQ(spechit.Size(), 0u);
}

TEST_F(MonsterMoveTest, AFloaterRisesTowardTheStepThatStoppedIt)
{
	GridLevelDesc desc;
	desc.heights = {{0, 128}, {48, 128}, {0, 128}, {0, 128}, {0, 128}, {0, 128}};
	Load(desc);
	Grid->MarkTwoSided();
	AActor *actor = Monster(Left(1) - 22, Grid->CenterY(0));
	actor->Height = 40;
	actor->flags |= MF_FLOAT | MF_NOGRAVITY;
	actor->FloatSpeed = 4;
	actor->movedir = DI_EAST;
	EXPECT_TRUE(P_Move(actor));
	EXPECT_DOUBLE_EQ(actor->pos.Z, 4.);
	EXPECT_NE(actor->flags & MF_INFLOAT, 0u);
	// A walker blocked the same way does not rise.
	AActor *walker = Monster(Left(1) - 22, Grid->CenterY(0) + 42);
	walker->movedir = DI_EAST;
	EXPECT_FALSE(P_Move(walker));
	EXPECT_DOUBLE_EQ(walker->pos.Z, 0.);
}

TEST_F(MonsterMoveTest, TheOldFrictionRuleSlidesOnIceAndSlowsInSludge)
{
	struct Case
	{
		const char *name;
		bool mbfmove;
		double friction; // the actor's own friction factor
		bool stays;      // put back, with the step as velocity
		double minstep, maxstep;
	};
	const Case cases[] = {
	    {"ice without the option", false, 1.05, false, 8, 8},
	    {"sludge without the option", false, 0.5, false, 8, 8},
	    {"ice", true, 1.05, true, 0, 0},
	    {"sludge", true, 0.5, false, 0.01, 7.99},
	    {"normal floor", true, 1, false, 8, 8},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		LoadArena();
		SetServerVar(compatflags, c.mbfmove ? int(COMPATF_MBFMONSTERMOVE) : 0);
		AActor *actor = Monster(Grid->CenterX(2), Grid->CenterY(2));
		actor->Friction = c.friction;
		actor->movedir = DI_EAST;
		const double startx = actor->pos.X;
		EXPECT_TRUE(P_Move(actor));
		const double step = actor->pos.X - startx;
		EXPECT_GE(step, c.minstep);
		EXPECT_LE(step, c.maxstep);
		if (c.stays)
		{
			EXPECT_GT(actor->Vel.X, 0.);
		}
		else
		{
			EXPECT_EQ(actor->Vel.X, 0.);
		}
		EXPECT_EQ(actor->Vel.Y, 0.);
		SetServerVar(compatflags, 0);
		TearDown();
		SetUp();
	}
}

TEST_F(MonsterMoveTest, WithoutMonsterInterpolationAStepIsNotSmoothed)
{
	for (bool off : {false, true})
	{
		SCOPED_TRACE(off ? "nomonsterinterpolation" : "interpolated");
		LoadArena();
		nomonsterinterpolation = off;
		AActor *actor = Monster(Grid->CenterX(2), Grid->CenterY(2));
		actor->Prev = actor->pos;
		actor->movedir = DI_NORTH;
		const DVector3 start = actor->pos;
		EXPECT_TRUE(P_Move(actor));
		EXPECT_EQ(actor->Prev, off ? actor->pos : start);
		nomonsterinterpolation = false;
		TearDown();
		SetUp();
	}
}

// The direction a chase picks toward a target 200 units east of the chaser,
// in an open arena.
class ChaseDirTest : public MonsterMoveTest
{
protected:
	AActor *Chaser()
	{
		LoadArena();
		return Monster(Grid->CenterX(1), Grid->CenterY(2));
	}
	AActor *TargetEast(AActor *chaser, double distance = 200)
	{
		AActor *target = Monster(chaser->pos.X + distance, chaser->pos.Y);
		target->health = 100;
		chaser->target = target;
		return target;
	}
};

TEST_F(ChaseDirTest, AMonsterRunsFromWhatFrightensItUnlessFearless)
{
	struct Case
	{
		const char *name;
		uint32_t flags4 = 0, flags6 = 0, targetflags8 = 0;
		int targetcheats = -1; // -1: the target is no player
		int movedir;
	};
	const Case cases[] = {
	    {"plain", 0, 0, 0, -1, DI_EAST},
	    {"frightened", MF4_FRIGHTENED, 0, 0, -1, DI_WEST},
	    {"frightening target", 0, 0, MF8_FRIGHTENING, -1, DI_WEST},
	    {"frightening cheat", 0, 0, 0, CHEAT_FRIGHTENING, DI_WEST},
	    {"player without the cheat", 0, 0, 0, CHEAT_NOTARGET, DI_EAST},
	    {"fearless", MF4_FRIGHTENED, MF6_NOFEAR, MF8_FRIGHTENING, CHEAT_FRIGHTENING, DI_EAST},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *chaser = Chaser();
		AActor *target = TargetEast(chaser);
		chaser->flags4 |= c.flags4;
		chaser->flags6 |= c.flags6;
		target->flags8 |= c.targetflags8;
		if (c.targetcheats >= 0)
		{
			target->player = &players[1];
			players[1].cheats = c.targetcheats;
		}
		chaser->movedir = DI_NODIR;
		P_NewChaseDir(chaser);
		EXPECT_EQ(chaser->movedir, c.movedir);
		target->player = nullptr;
		TearDown();
		SetUp();
	}
}

TEST_F(ChaseDirTest, AMonsterBacksAwayFromAMeleeAttackerThatIsNotItsGoal)
{
	// Only whether a missile state exists matters.
	static FState ShootState;
	struct Case
	{
		const char *name;
		bool avoidmelee;
		int targethealth;
		bool targetshoots;
		bool targetisgoal;
		double distance;
		int movedir;
	};
	// The target's reach is 2 * (meleerange 44 + radius 20) = 128.
	const Case cases[] = {
	    {"melee attacker", true, 100, false, false, 100, DI_WEST},
	    {"does not avoid melee", false, 100, false, false, 100, DI_EAST},
	    {"dead attacker", true, 0, false, false, 100, DI_EAST},
	    {"shooter", true, 100, true, false, 100, DI_EAST},
	    {"out of reach", true, 100, false, false, 140, DI_EAST},
	    {"the goal", true, 100, false, true, 100, DI_EAST},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *chaser = Chaser();
		AActor *target = TargetEast(chaser, c.distance);
		target->meleerange = 44;
		target->health = c.targethealth;
		if (c.targetshoots)
			target->MissileState = &ShootState;
		if (c.targetisgoal)
			chaser->goal = target;
		if (c.avoidmelee)
			chaser->flags3 |= MF3_AVOIDMELEE;
		chaser->movedir = DI_NODIR;
		FDrawCounter strafe("EnemyStrafe");
		P_NewChaseDir(chaser);
		EXPECT_EQ(chaser->movedir, c.movedir);
		const bool backs = c.movedir == DI_WEST;
		EXPECT_EQ(strafe.Draws(), backs ? 1 : 0);
		if (backs && chaser->strafecount != 0)
		{
			EXPECT_EQ(chaser->movecount, chaser->strafecount);
		}
		if (!backs)
		{
			EXPECT_EQ(chaser->strafecount, 0);
		}
		target->MissileState = nullptr;
		TearDown();
		SetUp();
	}
}

TEST_F(ChaseDirTest, AMonsterOnALedgeStepsBackFromTheEdgeOneStepAtATime)
{
	// Cell (2, 2) lies 64 below the others; the chaser stands on the edge
	// of cell (1, 2) with its box over the drop, its target beyond it.
	for (bool compat : {false, true})
	{
		SCOPED_TRACE(compat ? "compat_dropoff" : "default");
		GridLevelDesc desc;
		desc.columns = desc.rows = 5;
		desc.heights.assign(25, {0, 128});
		desc.heights[2 * 5 + 2] = {-64, 128};
		Load(desc);
		Grid->MarkTwoSided();
		i_compatflags = compat ? COMPATF_DROPOFF : 0;
		AActor *chaser = Monster(Left(2) - 10, Grid->CenterY(2));
		chaser->floorz = 0;
		chaser->dropoffz = -64;
		TargetEast(chaser, 300);
		chaser->movedir = DI_NODIR;
		FDrawCounter choice("NewChaseDir");
		P_NewChaseDir(chaser);
		if (!compat)
		{
			EXPECT_EQ(chaser->movedir, DI_WEST);
			EXPECT_EQ(chaser->movecount, 1);
			EXPECT_EQ(chaser->flags5 & MF5_AVOIDINGDROPOFF, 0u);
			// Avoiding a drop-off keeps the order of choices: no draw.
			EXPECT_EQ(choice.Draws(), 0);
		}
		else
		{
			// The old rule chases as usual, drawing the order of choices.
			EXPECT_GE(choice.Draws(), 1);
			EXPECT_EQ(chaser->flags5 & MF5_AVOIDINGDROPOFF, 0u);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(ChaseDirTest, NoDirectionIsTriedTwiceAndNoneIsLeftWhenAllFail)
{
	for (bool avoiding : {false, true})
	{
		SCOPED_TRACE(avoiding ? "avoiding a drop-off" : "chasing");
		AActor *chaser = Chaser();
		// A walker in mid-air cannot step in any direction.
		chaser->SetOrigin(chaser->pos.X, chaser->pos.Y, 30, false);
		chaser->floorz = 0;
		chaser->movedir = DI_NORTH;
		if (avoiding)
			chaser->flags5 |= MF5_AVOIDINGDROPOFF;
		FDrawCounter choice("NewChaseDir");
		FDrawCounter trywalk("TryWalk");
		P_DoNewChaseDir(chaser, 200, 50);
		EXPECT_EQ(chaser->movedir, DI_NODIR);
		EXPECT_EQ(trywalk.Draws(), 0);
		// The order draw of step 3 (not while avoiding) and the draw of
		// the sweep.
		EXPECT_EQ(choice.Draws(), avoiding ? 1 : 2);
		TearDown();
		SetUp();
	}
}

TEST_F(ChaseDirTest, WithoutAnythingToChaseTheMonsterSaysSoAndWandersAtRandom)
{
	AActor *chaser = Chaser();
	chaser->movedir = DI_NODIR;
	FPrintCapture capture;
	P_NewChaseDir(chaser);
	EXPECT_NE(capture.Text().find("P_NewChaseDir: called with no target\n"), std::string::npos);
	EXPECT_LT(chaser->movedir, DI_NODIR);
	EXPECT_NE(chaser->pos.XY(), DVector2(Grid->CenterX(1), Grid->CenterY(2)));
}

TEST_F(ChaseDirTest, AGoalIsChasedBeforeTheTarget)
{
	AActor *chaser = Chaser();
	TargetEast(chaser);
	AActor *goal = Monster(chaser->pos.X, chaser->pos.Y + 200);
	chaser->goal = goal;
	chaser->flags5 |= MF5_CHASEGOAL;
	chaser->movedir = DI_NODIR;
	P_NewChaseDir(chaser);
	EXPECT_EQ(chaser->movedir, DI_NORTH);
}

TEST_F(ChaseDirTest, AFriendWithoutATargetHeadsForAPlayerItCannotSee)
{
	// The player's pawn far to the south-east, out of the friend's sight
	// behind a screen across the middle cell that only sight stops.
	GridLevelDesc desc;
	desc.columns = desc.rows = 5;
	desc.diagonals = {{2, 2, -20, 80, 60, 160}};
	Load(desc);
	Grid->MarkTwoSided();
	line_t &screen = level.lines[Grid->FirstDiagonal()];
	screen.flags |= ML_BLOCKSIGHT;
	AActor *friendly = Monster(Grid->CenterX(1), Grid->CenterY(3));
	friendly->flags |= MF_FRIENDLY;
	AActor *pawn = PlacePlayer(Grid->CenterX(4), Grid->CenterY(0));
	// Drawn, so that sight finds it (a bare actor has no style at all).
	pawn->RenderStyle = FRenderStyle(STYLE_Normal);
	pawn->Alpha = 1;
	playeringame[0] = true;
	ASSERT_FALSE(P_CheckSight(friendly, pawn, 0));
	friendly->movedir = DI_NODIR;
	P_RandomChaseDir(friendly);
	EXPECT_EQ(friendly->movedir, DI_SOUTHEAST);
	// In sight, it heads there only on an odd draw.
	screen.flags &= ~ML_BLOCKSIGHT;
	ASSERT_TRUE(P_CheckSight(friendly, pawn, 0));
	friendly->movedir = DI_NODIR;
	const bool odd = FDrawCounter::PeekByte("NewChaseDir") & 1;
	FDrawCounter choice("NewChaseDir");
	P_RandomChaseDir(friendly);
	if (odd)
	{
		EXPECT_EQ(friendly->movedir, DI_SOUTHEAST);
	}
	// Odd: the walk toward the pawn; even: the sight check, then the draw
	// to keep going, the turn and the start of the sweep.
	EXPECT_EQ(choice.Draws(), odd ? 1 : 4);
}

TEST_F(ChaseDirTest, AnOutOfRangeFriendPlayerIsNoPlayer)
{
	AActor *friendly = Chaser();
	friendly->flags |= MF_FRIENDLY;
	friendly->FriendPlayer = 200;
	friendly->movedir = 77;
	P_RandomChaseDir(friendly);
	EXPECT_LT(friendly->movedir, DI_NODIR);
}

} // namespace

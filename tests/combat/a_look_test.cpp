// The waiting actions on generated arenas: a sleeping monster woken by
// sight or by what it heard, ambushes, the notarget cheat, the patrol set
// up by Thing_SetGoal, the extended look's flags and limits, the idle
// fidgets of A_Look2 and the aimless walk.

#include "combat/monster_ai_testing.h"
#include "gameflow/g_level.h"
#include "support/sound_harness.h"

namespace
{

// Every test starts on a fresh 8 by 8 arena; the tests that loop over cases get a new one between
// cases by calling TearDown and then SetUp.
class LookTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		LoadArena(8, 8);
	}

	// Compares state pointers, so this is true only when the actor sits on the exact state the
	// label names; a later frame of the same sequence counts as outside it.
	bool InState(AActor *actor, const char *label)
	{
		return actor->curstate == actor->FindState(FName(label), true);
	}

	static PClassActor *PatrolPointClass() { return NamedClass("PatrolPoint"); }
};

// Each case puts the pawn ahead of or behind the monster, or on the far side of a walled column,
// then checks the target, the state and the sight sound after one A_Look.
TEST_F(LookTest, ASleepingMonsterWakesOnWhatItSeesOrHears)
{
	struct Case
	{
		const char *name;
		double pawndx;     // the pawn east (ahead) or west (behind) of the monster
		bool heard;        // LastHeard is the pawn
		bool lookallaround, ambush, wall;
		bool wakes;
	};
	// In "behind, heard" the pawn is 300 units west and out of view, yet LastHeard alone wakes the
	// monster; in the walled case the ambusher takes the heard pawn as its target but stays
	// asleep.
	const Case cases[] = {
	    {"seen ahead", 300, false, false, false, false, true},
	    {"behind, unseen", -300, false, false, false, false, false},
	    {"behind, looking all around", -300, false, true, false, false, true},
	    {"behind, heard", -300, true, false, false, false, true},
	    {"heard by an ambusher that sees it", -300, true, false, true, false, true},
	    {"heard by an ambusher behind a wall", 0, true, false, true, true, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// A grid of two walled-apart columns and one row puts the monster in column 0 and the pawn
		// in column 1, with no line of sight between them.
		if (c.wall)
		{
			GridLevelDesc desc;
			desc.columns = 2;
			desc.rows = 1;
			desc.walledColumns = true;
			Reload(desc);
		}
		else
			LoadArena(8, 8);
		AActor *monster = Monster(X(c.wall ? 0 : 4), Y(c.wall ? 0 : 4));
		AActor *pawn = c.wall ? Player(X(1), Y(0)) : Player(X(4) + c.pawndx, Y(4));
		if (c.lookallaround)
			monster->flags4 |= MF4_LOOKALLAROUND;
		if (c.ambush)
			monster->flags |= MF_AMBUSH;
		if (c.heard)
			monster->LastHeard = pawn;
		// The sight sound must be playable and the log empty, so that CountCalls sees only the
		// S_Sound from this one look.
		HeardSounds.Playable({"brute/sight"});
		monster->SeeSound = FSoundID("brute/sight");
		HeardLog().Clear();
		A_Look(monster);
		// A heard enemy becomes the target even when the ambush holds.
		EXPECT_EQ(monster->target == pawn, c.wakes || c.heard);
		EXPECT_EQ(InState(monster, "See"), c.wakes);
		EXPECT_EQ(CountCalls("S_Sound"), c.wakes ? 1 : 0);
		EXPECT_EQ(monster->threshold, 0);
		// SetUp loads the 8 by 8 arena again, so the next case starts with no leftover actors and
		// no walled map.
		TearDown();
		SetUp();
	}
}

TEST_F(LookTest, WhatItHeardCountsOnlyWhenAliveAndTargetable)
{
	// The pawn at column 1 is behind the monster, so only LastHeard can name it.
	AActor *monster = Monster(X(4), Y(4));
	AActor *pawn = Player(X(1), Y(4)); // behind
	monster->LastHeard = pawn;
	// The cheat is on slot 0, the heard pawn's slot, while the slot 1 player placed next stands in
	// plain view at column 6.
	players[0].cheats = CHEAT_NOTARGET;
	// A notarget player heard ends the look, though another one is in view.
	Player(X(6), Y(4), 1);
	A_Look(monster);
	EXPECT_EQ(monster->target, nullptr);
	players[0].cheats = 0;

	// A dead one counts as nothing heard; the look goes on by sight.
	pawn->health = 0;
	A_Look(monster);
	EXPECT_EQ(monster->target, players[1].mo);
}

TEST_F(LookTest, ThingSetGoalOnASleeperStartsAPatrol)
{
	// With maptime at 100, a delay of args[2] = 2 seconds becomes the absolute time 2 * 35 + 100 =
	// 170 in reactiontime.
	level.maptime = 100;
	AActor *point = Spawn(PatrolPointClass(), X(6), Y(6));
	point->tid = 9;
	point->AddToHash();
	AActor *monster = Monster(X(1), Y(1));
	monster->special = 229;
	monster->args[0] = 0;
	// args[1] names the patrol point's tid, 9.
	monster->args[1] = 9;
	monster->args[2] = 2;
	monster->args[3] = 1;
	A_Look(monster);
	EXPECT_EQ(monster->special, 0);
	EXPECT_EQ(monster->goal, point);
	EXPECT_EQ(monster->reactiontime, 2 * 35 + 100);
	EXPECT_TRUE(monster->flags5 & MF5_CHASEGOAL);
	// The goal is the target only once the delay is over.
	EXPECT_EQ(monster->target, nullptr);
	// At maptime 170 the delay is over, so this look makes the goal its target and enters See.
	level.maptime = 2 * 35 + 100;
	A_Look(monster);
	EXPECT_EQ(monster->target, point);
	EXPECT_TRUE(InState(monster, "See"));

	// A script's Thing_SetGoal (first argument set) is no patrol.
	AActor *other = Monster(X(1), Y(5));
	other->special = 229;
	// With args[0] = 3 the look leaves both the special and the goal untouched.
	other->args[0] = 3;
	A_Look(other);
	EXPECT_EQ(other->special, 229);
	EXPECT_EQ(other->goal, nullptr);
	// Takes the point back out of the tid hash it joined at the start of the test.
	point->RemoveFromHash();
}

// A_LookEx takes the flags, then 0, maxsee, maxheard and fov; a case with maxsee 0 still sees at
// 300 units, so a zero limit acts as no limit.
TEST_F(LookTest, TheExtendedLookFollowsItsFlagsAndLimits)
{
	struct Case
	{
		const char *name;
		int flags;
		double pawndx, maxheard, fov, maxsee;
		bool heard;
		bool target, see;
		int sounds;
		double attenuation;
	};
	// In "heard too far" the heard pawn is 300 units behind and maxheard is 200, so there is no
	// target and LastHeard is cleared. Fov 0 and fov 360 both see a pawn 300 units behind, and
	// limits of 1e30 still see at 300.
	const Case cases[] = {
	    {"plain", 0, 300, 0, 180, 0, false, true, true, 1, 1},
	    {"no see sound", LOOK_NOSEESOUND, 300, 0, 180, 0, false, true, true, 0, 0},
	    {"loud see sound", LOOK_LOUDSEESOUND, 300, 0, 180, 0, false, true, true, 1, 0},
	    {"no state jump", LOOK_NOSTATEJUMP, 300, 0, 180, 0, false, true, false, 1, 1},
	    {"no sight", LOOK_NOSIGHT, 300, 0, 180, 0, false, false, false, 0, 0},
	    {"no sight, heard", LOOK_NOSIGHT, -300, 0, 180, 0, true, true, true, 1, 1},
	    {"no sound, heard behind", LOOK_NOSOUND, -300, 0, 180, 0, true, false, false, 0, 0},
	    {"heard too far", 0, -300, 200, 180, 0, true, false, false, 0, 0},
	    {"fov 0 sees behind", 0, -300, 0, 0, 0, false, true, true, 1, 1},
	    {"fov 360 sees behind", 0, -300, 0, 360, 0, false, true, true, 1, 1},
	    {"too far to see", 0, 300, 0, 180, 200, false, false, false, 0, 0},
	    {"huge sight", 0, 300, 1e30, 180, 1e30, false, true, true, 1, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(4), Y(4));
		AActor *pawn = Player(X(4) + c.pawndx, Y(4));
		if (c.heard)
			monster->LastHeard = pawn;
		HeardSounds.Playable({"brute/sight"});
		monster->SeeSound = FSoundID("brute/sight");
		HeardLog().Clear();
		A_LookEx(monster, c.flags, 0, c.maxsee, c.maxheard, c.fov, nullptr);
		EXPECT_EQ(monster->target == pawn, c.target);
		EXPECT_EQ(InState(monster, "See"), c.see);
		EXPECT_EQ(CountCalls("S_Sound"), c.sounds);
		// The attenuation is read from the logged S_Sound text: its last argument is 0 for the
		// loud see sound and 1 otherwise.
		if (c.sounds == 1)
		{
			for (const FString &call : HeardLog())
			{
				if (call.IndexOf("S_Sound(") == 0)
				{
					EXPECT_TRUE(call.IndexOf(c.attenuation == 0 ? ", 0)" : ", 1)") >= 0) << call.GetChars();
				}
			}
		}
		if (c.maxheard != 0 && c.heard && !c.target)
		{
			EXPECT_EQ(monster->LastHeard, nullptr);
		}
		// Each case spawns its own monster and pawn, so both are destroyed and slot 0 gives up its
		// body before the next case.
		monster->Destroy();
		pawn->Destroy();
		players[0].mo = nullptr;
	}
}

// A monster that heard only itself, with sight turned off, takes no target and stays in Spawn.
TEST_F(LookTest, TheExtendedLookNeverTargetsItself)
{
	AActor *monster = Monster(X(4), Y(4));
	monster->LastHeard = monster;
	A_LookEx(monster, LOOK_NOSIGHT, 0, 0, 0, 180, nullptr);
	EXPECT_EQ(monster->target, nullptr);
	EXPECT_TRUE(InState(monster, "Spawn"));
}

TEST_F(LookTest, TheExtendedLookEntersTheGivenState)
{
	AActor *monster = Monster(X(4), Y(4));
	Player(X(6), Y(4));
	FState *melee = monster->FindState(NAME_Melee);
	// The last argument takes the place of See as the state entered on waking; here it is the
	// Melee state.
	A_LookEx(monster, 0, 0, 0, 0, 180, melee);
	EXPECT_EQ(monster->curstate, melee);
}

TEST_F(LookTest, TheOtherLookFidgetsInTheStatesAfterItsSpawnState)
{
	// Fidgeter has a Spawn state followed by three more, the last of which loops; the offset is
	// how far curstate lies past the spawn state, from 0 to 3.
	PClassActor *fidgeter = Class("Fidgeter", {{.Label = "Spawn", .Frames = "THNG A 10"},
	                                          {.Frames = "THNG B 10"},
	                                          {.Frames = "THNG C 10"},
	                                          {.Frames = "THNG D 10", .Loop = true}});
	// Draw the generator until each branch was taken at least once.
	bool fidgeted = false, walked = false;
	// Spawns up to 200 monsters, each given one A_Look2, until both branches have shown up.
	for (int i = 0; i < 200 && !(fidgeted && walked); i++)
	{
		AActor *monster = Monster(X(2), Y(2), fidgeter);
		FState *spawn = monster->SpawnState;
		// first is the LookyLooky byte that the look will draw first, read before the counter
		// starts.
		const int first = FDrawCounter::PeekByte("LookyLooky");
		FDrawCounter draws("LookyLooky");
		A_Look2(monster);
		const int offset = int(monster->curstate - spawn);
		// A first byte under 30 takes the fidget branch, which draws at least one more byte.
		if (first < 30)
		{
			EXPECT_GE(draws.Draws(), 2);
			fidgeted = true;
		}
		// Offset 3 is taken as the walk.
		if (offset == 3)
			walked = true;
		EXPECT_TRUE(draws.Draws() == 2 || draws.Draws() == 3);
		EXPECT_GE(offset, 0);
		EXPECT_LE(offset, 3);
		monster->Destroy();
	}
	EXPECT_TRUE(fidgeted);
	EXPECT_TRUE(walked);

	// A class without the states after its spawn state stays put.
	PClassActor *still = Class("Still", {{.Label = "Spawn", .Frames = "THNG A 10", .Loop = true}});
	for (int i = 0; i < 50; i++)
	{
		AActor *monster = Monster(X(2), Y(2), still);
		FState *spawn = monster->curstate;
		A_Look2(monster);
		EXPECT_EQ(monster->curstate, spawn);
		EXPECT_FALSE(monster->ObjFlags & ObjDestroyed);
		monster->Destroy();
	}
}

// A heard friendly monster counts as an enemy: it becomes the target with threshold 10, and the
// monster enters See.
TEST_F(LookTest, TheOtherLookTurnsOnAnEnemyItHeard)
{
	AActor *monster = Monster(X(4), Y(4));
	AActor *ally = Monster(X(1), Y(4));
	ally->flags |= MF_FRIENDLY;
	monster->LastHeard = ally;
	A_Look2(monster);
	EXPECT_EQ(monster->target, ally);
	EXPECT_EQ(monster->threshold, 10);
	EXPECT_TRUE(InState(monster, "See"));

	// One of its own side heard makes it look around for players.
	AActor *other = Monster(X(4), Y(6));
	other->LastHeard = monster;
	AActor *pawn = Player(X(7), Y(6));
	A_Look2(other);
	EXPECT_EQ(other->target, pawn);
	EXPECT_TRUE(InState(other, "See"));
	EXPECT_TRUE(other->flags4 & MF4_INCOMBAT);
}

TEST_F(LookTest, WanderingCountsDownTurnsByEighthsAndPicksDirections)
{
	AActor *monster = Monster(X(4), Y(4));
	monster->flags4 |= MF4_INCOMBAT;
	// While reactiontime is above zero, A_Wander only counts it down from 2 to 1 and clears
	// MF4_INCOMBAT, without moving.
	monster->reactiontime = 2;
	A_Wander(monster);
	EXPECT_EQ(monster->reactiontime, 1);
	EXPECT_FALSE(monster->flags4 & MF4_INCOMBAT);
	EXPECT_EQ(monster->pos.XY(), DVector2(X(4), Y(4)));

	monster->reactiontime = 0;
	monster->angle = DAngle(100.);
	monster->movedir = DI_EAST;
	// A movecount of 3 heading east walks one step: the count drops to 2 and X grows by 8.
	monster->movecount = 3;
	A_Wander(monster);
	// Snapped to 90, then one eighth toward 0.
	EXPECT_DOUBLE_EQ(monster->angle.Normalized360().Degrees, 45.);
	EXPECT_EQ(monster->movecount, 2);
	EXPECT_DOUBLE_EQ(monster->pos.X, X(4) + 8);

	// An expired count picks a random direction and walks it longer.
	monster->movecount = 0;
	// With movecount 0, a single TryWalk draw picks a direction below DI_NODIR, and movecount
	// restarts at 5 or more.
	FDrawCounter walks("TryWalk");
	A_Wander(monster);
	EXPECT_LT(monster->movedir, DI_NODIR);
	EXPECT_EQ(walks.Draws(), 1);
	EXPECT_GE(monster->movecount, 5);

	// Standing still wanders nowhere.
	monster->flags4 |= MF4_STANDSTILL;
	const DVector3 at = monster->pos;
	A_Wander(monster);
	EXPECT_EQ(monster->pos, at);
}

} // namespace

// One chase step on generated arenas with real sight, step by step: the
// entry guards, nightmare speed, turning, losing and regaining targets,
// the pause after an attack, patrol routes with their specials and waits,
// fast strafing, the attack decision with its draws, the target switch and
// the active sound.

#include <algorithm>

#include "combat/monster_ai_testing.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"

namespace
{

// Fixture for single chase steps: SetUp loads the arena. The helpers below place monsters and
// pawns on it by grid cell and run A_DoChase with the actor's own attack states.
class ChaseTest : public MonsterAITest
{
protected:
	// Every test starts on an 8 by 8 arena, loaded only after the base fixture is set up. A test
	// that needs more room loads again, as the strafing test does with 12 by 8.
	void SetUp() override
	{
		MonsterAITest::SetUp();
		LoadArena(8, 8);
	}

	// Compares state pointers, so a monster already on a later frame of the labelled sequence does
	// not count. The Shooter class keeps each label to one frame, so there the check holds for the
	// whole sequence.
	bool InState(AActor *actor, const char *label)
	{
		return actor->curstate == actor->FindState(FName(label), true);
	}

	// A monster at the arena's middle, awake, facing east, with a pawn
	// to chase dist to the east.
	AActor *Chaser(double dist, AActor **prey, PClassActor *cls = nullptr)
	{
		AActor *monster = Monster(X(3), Y(3), cls);
		// Put into its See sequence, as a monster that has already noticed its prey.
		monster->SetState(monster->SeeState);
		// With reactiontime 0 nothing holds back an attack; the first test shows each run counts
		// this down by one.
		monster->reactiontime = 0;
		// A running walk of 3 holds back missile attacks for a monster that is not fast, as the
		// missile test shows; tests that want a shot set it to 0.
		monster->movecount = 3;
		// Set explicitly so every step starts from a known heading toward the prey.
		monster->movedir = DI_EAST;
		*prey = Player(X(3) + dist, Y(3));
		monster->target = *prey;
		return monster;
	}

	// A missile monster: no melee state, so it fires more readily.
	PClassActor *ShooterClass()
	{
		// The class has no Melee label, so Chase hands A_DoChase a null melee state and only the
		// missile branch can start an attack.
		PClassActor *cls = Class("Shooter", {{.Label = "Spawn", .Frames = "THNG A 10", .Loop = true},
		                                     {.Label = "See", .Frames = "THNG A 3", .Loop = true},
		                                     {.Label = "Missile", .Frames = "THNG A 6", .Goto = "See"}});
		AActor *defaults = Defaults(cls);
		// Marked solid, shootable and a monster, with 100 health, so the chase handles it as a
		// fighting monster.
		defaults->flags |= MF_SOLID | MF_SHOOTABLE;
		defaults->flags3 |= MF3_ISMONSTER;
		defaults->health = 100;
		defaults->radius = 20;
		defaults->Height = 56;
		defaults->Speed = 8;
		defaults->meleerange = 44;
		// Raised so that a prey 150 units away is near enough for the odds to always say fire,
		// which the missile and fright tests rely on.
		defaults->MinMissileChance = 200;
		return cls;
	}

	// Runs one step with no active sound and no nightmare speed. fast selects the fast-chase path,
	// dontmove forbids walking and flags carries the CHASE_ options.
	static void Chase(AActor *actor, int flags = 0, bool dontmove = false, bool fast = false)
	{
		A_DoChase(actor, fast, actor->MeleeState, actor->MissileState, false, false, dontmove, flags);
	}
};

TEST_F(ChaseTest, AChaseInsideAChaseOrAConversationDoesNothing)
{
	struct Case
	{
		const char *name;
		uint32_t flags, flags5;
		bool runs;
	};
	const Case cases[] = {
	    {"plain", 0, 0, true},
	    {"stealthy", MF_STEALTH, 0, true},
	    {"already chasing", MF_INCHASE, 0, false},
	    {"talking", 0, MF5_INCONVERSATION, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *prey;
		AActor *monster = Chaser(600, &prey);
		monster->flags |= c.flags;
		monster->flags5 |= c.flags5;
		// A nonzero wait makes a run visible: each step that runs counts it down from 5 to 4, and
		// a step refused at the entry keeps 5.
		monster->reactiontime = 5;
		const DVector3 start = monster->pos;
		Chase(monster);
		EXPECT_EQ(monster->reactiontime, c.runs ? 4 : 5);
		// Only a step that runs walks the monster, since the prey 600 east leaves it nothing to
		// attack.
		EXPECT_EQ(monster->pos != start, c.runs);
		// MF_INCHASE ends as the case set it: cleared again after a run, and left set by a refused
		// step.
		EXPECT_EQ((monster->flags & MF_INCHASE) != 0, (c.flags & MF_INCHASE) != 0);
		// A stealthy monster comes out with visdir -1; every other case keeps 0.
		EXPECT_EQ(monster->visdir, (c.flags & MF_STEALTH) ? -1 : 0);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, NightmareSpeedShortensFramesOnFastSkills)
{
	struct Case
	{
		int tics;
		bool fastskill, nightmarefast;
		int after;
	};
	// Expected tics follow halving with rounding up and a floor of 3. So 10 gives 5, 7 gives 4 and
	// 5 gives 3, while 4 would give 2 and is raised to 3, and 3 stays. Halving needs both the
	// skill's FastMonsters and the nightmarefast argument; either one alone leaves 10.
	const Case cases[] = {
	    {10, true, true, 5}, {7, true, true, 4}, {5, true, true, 3}, {4, true, true, 3},
	    {3, true, true, 3},  {10, false, true, 10}, {10, true, false, 10},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.tics);
		// The skill list is rebuilt with one entry and gameskill 0 selects it, so only this case's
		// FastMonsters is in effect.
		AllSkills.Clear();
		FSkillInfo skill;
		skill.FastMonsters = c.fastskill;
		AllSkills.Push(skill);
		SetServerVar(gameskill, 0);
		AActor *prey;
		AActor *monster = Chaser(600, &prey);
		monster->tics = c.tics;
		// Null attack states and dontmove keep the step from attacking or walking, so the tic
		// count is the only thing checked.
		A_DoChase(monster, false, nullptr, nullptr, false, c.nightmarefast, true, 0);
		EXPECT_EQ(monster->tics, c.after);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, TheYawTurnsAnEighthTowardTheWalkOrFacesAStrafedTarget)
{
	struct Case
	{
		const char *name;
		double angle;
		int movedir, flags, strafecount;
		double after;
	};
	// The yaw is first brought to a multiple of 45 (100 to 90, 10 to 0), then moved one eighth
	// toward movedir. So 90 toward east gives 45, 90 already north stays 90, and 0 toward
	// north-west gives 45. CHASE_NODIRTURN, DI_NODIR and an out-of-range movedir leave 100, while
	// a running strafe faces the target instead.
	const Case cases[] = {
	    {"toward east", 100, DI_EAST, 0, 0, 45},
	    {"already north", 100, DI_NORTH, 0, 0, 90},
	    {"toward north-west", 10, DI_NORTHWEST, 0, 0, 45},
	    {"no turn asked", 100, DI_EAST, CHASE_NODIRTURN, 0, 100},
	    {"no direction", 100, DI_NODIR, 0, 0, 100},
	    {"out of range", 100, 77, 0, 0, 100},
	    {"strafing faces the target", 100, DI_EAST, 0, 2, 90},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(3), Y(3));
		// The prey stands three cells north, so facing it means 90 degrees.
		AActor *prey = Player(X(3), Y(6));
		monster->target = prey;
		monster->angle = DAngle(c.angle);
		monster->movedir = uint8_t(c.movedir);
		monster->strafecount = int16_t(c.strafecount);
		// dontmove with no attack states isolates the turn from walking and attacking.
		A_DoChase(monster, false, nullptr, nullptr, false, false, true, c.flags);
		EXPECT_NEAR(monster->angle.Normalized360().Degrees, c.after, 1e-6);
		// A running strafe count drops by one each step; zero stays zero.
		EXPECT_EQ(monster->strafecount, c.strafecount != 0 ? c.strafecount - 1 : 0);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, WithoutATargetAFriendWandersAndAFoeGoesIdle)
{
	struct Case
	{
		const char *name;
		bool friendly, dontmove, deadtarget;
		bool moved, idle;
	};
	// A foe without a live target drops to its spawn state. A friend wanders instead, and walks
	// only when dontmove is off.
	const Case cases[] = {
	    {"foe", false, false, false, false, true},
	    {"foe with a dead target", false, false, true, false, true},
	    {"friend", true, false, false, true, false},
	    {"friend that may not move", true, true, false, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *monster = Monster(X(3), Y(3));
		monster->SetState(monster->SeeState);
		monster->reactiontime = 0;
		monster->movedir = DI_EAST;
		monster->movecount = 3;
		if (c.friendly)
			monster->flags |= MF_FRIENDLY;
		AActor *corpse = nullptr;
		if (c.deadtarget)
		{
			// The corpse stands two cells east with health 0, a target the step must throw away.
			corpse = Monster(X(5), Y(3), Class("Corpse"));
			corpse->health = 0;
			monster->target = corpse;
		}
		const DVector3 start = monster->pos;
		Chase(monster, 0, c.dontmove);
		EXPECT_EQ(monster->pos != start, c.moved);
		EXPECT_EQ(monster->curstate == monster->SpawnState, c.idle);
		// In every case the step leaves no target, whether it had none or a dead one.
		EXPECT_EQ(monster->target, nullptr);
		// MF_INCHASE never outlives the step.
		EXPECT_FALSE(monster->flags & MF_INCHASE);
		monster->Destroy();
		if (corpse != nullptr)
			corpse->Destroy();
	}
}

TEST_F(ChaseTest, NoTwoAttacksInARow)
{
	struct Case
	{
		const char *name;
		int flags;
		bool dontmove, alwaysfast;
		bool newdir;
		bool newcount;
	};
	// After an attack the step only walks. The plain case picks a fresh direction out of DI_NODIR,
	// while CHASE_NOPOSTATTACKTURN, a fast monster and dontmove keep DI_NODIR. CHASE_STOPIFBLOCKED
	// keeps it too but sets a new walk count from one TryWalk draw.
	const Case cases[] = {
	    {"plain", 0, false, false, true, false},
	    {"no turn after attacks", CHASE_NOPOSTATTACKTURN, false, false, false, false},
	    {"stop if blocked", CHASE_STOPIFBLOCKED, false, false, false, true},
	    {"fast", 0, false, true, false, false},
	    {"may not move", 0, true, false, false, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *prey;
		// Within melee reach: only the pause keeps it from attacking.
		AActor *monster = Chaser(50, &prey);
		monster->flags |= MF_JUSTATTACKED;
		if (c.alwaysfast)
			monster->flags5 |= MF5_ALWAYSFAST;
		// DI_NODIR makes a freshly chosen direction visible as any other value.
		monster->movedir = DI_NODIR;
		// The next TryWalk byte is read before the step so the stop-if-blocked case can check its
		// one draw. movecount is the byte's low four bits, so a byte of 37 gives 5.
		const int walkbyte = FDrawCounter::PeekByte("TryWalk");
		FDrawCounter walks("TryWalk");
		Chase(monster, c.flags, c.dontmove);
		// The pause lasts a single step: the flag is always cleared, and the monster stays in See
		// without striking.
		EXPECT_FALSE(monster->flags & MF_JUSTATTACKED);
		EXPECT_TRUE(InState(monster, "See"));
		EXPECT_EQ(monster->movedir != DI_NODIR, c.newdir);
		if (c.newcount)
		{
			EXPECT_EQ(walks.Draws(), 1);
			EXPECT_EQ(monster->movecount, walkbyte & 15);
		}
		monster->Destroy();
		prey->Destroy();
	}
}

// Adds patrol points and the spots that carry their specials, both filed in the thing-ID hash by
// tid.
class PatrolTest : public ChaseTest
{
protected:
	// args[0] names the tid of the next point and args[1] its wait. The point is made non-solid so
	// it does not block the monster that walks onto it.
	AActor *Point(int tid, double x, double y, int next, int delay)
	{
		AActor *point = Spawn(NamedClass("PatrolPoint"), x, y);
		point->flags &= ~MF_SOLID;
		point->tid = tid;
		point->args[0] = next;
		point->args[1] = delay;
		point->AddToHash();
		return point;
	}
	// Every spot stands in the arena's corner, so only its tid ties it to the point of the same
	// ID. Its special and first argument are what the recorder sees when it runs.
	AActor *SpecialAt(int tid, int special, int arg0)
	{
		AActor *spot = Spawn(NamedClass("PatrolSpecial"), X(0), Y(0));
		spot->tid = tid;
		spot->special = special;
		spot->args[0] = arg0;
		spot->AddToHash();
		return spot;
	}
	// Every actor not yet destroyed leaves the thing-ID hash before the base teardown; destroyed
	// ones are skipped.
	void TearDown() override
	{
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->RemoveFromHash();
		}
		ChaseTest::TearDown();
	}
};

TEST_F(PatrolTest, AReachedPointRunsItsSpecialsAndWaitsForTheNext)
{
	FSpecialRecorder recorder;
	// A nonzero map time shows that the wait is counted from the current time: 2 seconds at 35
	// tics plus 50 makes 120.
	level.maptime = 50;
	// The first point is 30 units east, close enough to count as reached on this step, and names
	// tid 6 as next with a wait of 2.
	AActor *first = Point(5, X(3) + 30, Y(3), 6, 2);
	AActor *second = Point(6, X(6), Y(6), 0, 2);
	SpecialAt(5, 80, 1);
	SpecialAt(5, 81, 2);
	// Tid 7 belongs to no point on the route, so special 82 must not run.
	SpecialAt(7, 82, 3);
	AActor *monster = Monster(X(3), Y(3));
	monster->SetState(monster->SeeState);
	monster->goal = first;
	monster->target = first;
	Chase(monster);

	// The chain of thing ID 5 holds the last one filed first.
	ASSERT_EQ(SpecialCalls.size(), 2u);
	EXPECT_EQ(SpecialCalls[0].Special, 81);
	EXPECT_EQ(SpecialCalls[1].Special, 80);
	EXPECT_EQ(SpecialCalls[0].Activator, monster);
	EXPECT_EQ(SpecialCalls[0].Line, nullptr);
	EXPECT_EQ(SpecialCalls[0].Args[0], 2);
	// Reaching a point moves the goal to the point its args[0] names and drops the reached point
	// as target.
	EXPECT_EQ(monster->goal, second);
	EXPECT_EQ(monster->target, nullptr);
	// The next point's second argument, in seconds, from now.
	EXPECT_EQ(monster->reactiontime, 2 * 35 + 50);
	// The monster also ends marked as just having attacked and in combat, back in its spawn state
	// to wait.
	EXPECT_TRUE(monster->flags & MF_JUSTATTACKED);
	EXPECT_TRUE(monster->flags4 & MF4_INCOMBAT);
	EXPECT_EQ(monster->curstate, monster->SpawnState);
}

TEST_F(PatrolTest, AGoalChasedBesideATargetTakesTheGoalsFacingAndNoWait)
{
	FSpecialRecorder recorder;
	AActor *first = Point(5, X(3) + 30, Y(3), 6, 2);
	// An angle off the eight move directions shows that the final facing was copied from the
	// point.
	first->angle = DAngle(33.);
	Point(6, X(6), Y(6), 0, 2);
	AActor *prey;
	AActor *monster = Chaser(300, &prey);
	// With MF5_CHASEGOAL the monster heads for its goal while keeping the pawn as target.
	monster->flags5 |= MF5_CHASEGOAL;
	monster->goal = first;
	Chase(monster);
	// Reaching the goal here keeps the pawn as target and leaves the monster in See, out of
	// combat.
	EXPECT_EQ(monster->target, prey);
	EXPECT_EQ(monster->reactiontime, 8);
	EXPECT_DOUBLE_EQ(monster->angle.Degrees, 33.);
	EXPECT_FALSE(monster->flags4 & MF4_INCOMBAT);
	EXPECT_TRUE(InState(monster, "See"));
}

TEST_F(PatrolTest, AGoalOutOfReachIsWalkedToWithoutAttacking)
{
	// The point is three cells east, with no next point and no wait.
	AActor *first = Point(5, X(6), Y(3), 0, 0);
	AActor *monster = Monster(X(3), Y(3), ShooterClass());
	monster->SetState(monster->SeeState);
	monster->reactiontime = 0;
	monster->movecount = 0;
	monster->goal = first;
	// The target is the point itself and movecount is 0, so a Shooter could fire. Staying in See
	// while moving shows the goal is walked to instead.
	monster->target = first;
	const DVector3 start = monster->pos;
	Chase(monster);
	EXPECT_TRUE(InState(monster, "See"));
	EXPECT_NE(monster->pos, start);
	EXPECT_EQ(monster->goal, first);
}

TEST_F(ChaseTest, MissilesWaitForTheWalkToEndUnlessTheMonsterIsFast)
{
	struct Case
	{
		const char *name;
		int movecount;
		bool alwaysfast;
		bool fired;
	};
	// Only a walk that is over, or MF5_ALWAYSFAST, lets the shot through; in the still-walking
	// case all three checks are false.
	const Case cases[] = {
	    {"walk over", 0, false, true},
	    {"still walking", 3, false, false},
	    {"fast", 3, true, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *prey;
		// Near enough that the odds always say fire.
		AActor *monster = Chaser(150, &prey, ShooterClass());
		monster->movecount = int16_t(c.movecount);
		if (c.alwaysfast)
			monster->flags5 |= MF5_ALWAYSFAST;
		Chase(monster);
		EXPECT_EQ(InState(monster, "Missile"), c.fired);
		// A shot leaves both the pause flag and MF4_INCOMBAT set; no shot leaves neither.
		EXPECT_EQ((monster->flags & MF_JUSTATTACKED) != 0, c.fired);
		EXPECT_EQ((monster->flags4 & MF4_INCOMBAT) != 0, c.fired);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, AFrightenedMonsterAttacksOnlyOnALowDraw)
{
	struct Case
	{
		const char *name;
		bool frightened, cheat, frightening;
		int anubis;
	};
	// Brave monsters fire without drawing. A frightened monster, the frightening cheat on player
	// 0, or an MF8_FRIGHTENING prey each costs one Anubis draw.
	const Case cases[] = {
	    {"brave", false, false, false, 0},
	    {"frightened", true, false, false, 1},
	    {"frightening cheat", false, true, false, 1},
	    {"frightening pawn", false, false, true, 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Twelve rounds, each drawing from further along the Anubis stream, test the rule over
		// several bytes.
		for (int round = 0; round < 12; round++)
		{
			AActor *prey;
			AActor *monster = Chaser(150, &prey, ShooterClass());
			// No running walk holds the shot back.
			monster->movecount = 0;
			if (c.frightened)
				monster->flags4 |= MF4_FRIGHTENED;
			if (c.cheat)
				players[0].cheats = CHEAT_FRIGHTENING;
			if (c.frightening)
				prey->flags8 |= MF8_FRIGHTENING;
			// The byte the draw will take is read first. A frightened case fires only when that
			// byte is below 43, so 42 fires and 43 does not.
			const int byte = FDrawCounter::PeekByte("Anubis");
			FDrawCounter anubis("Anubis");
			Chase(monster);
			EXPECT_EQ(anubis.Draws(), c.anubis);
			EXPECT_EQ(InState(monster, "Missile"), c.anubis == 0 || byte < 43);
			// The cheat lives in the global player array and would otherwise carry into the next
			// round.
			players[0].cheats = 0;
			monster->Destroy();
			prey->Destroy();
		}
	}
}

TEST_F(ChaseTest, AMonsterInMeleeReachStrikesWithItsAttackSound)
{
	AActor *prey;
	AActor *monster = Chaser(50, &prey);
	// A nonzero attack sound, so the strike is expected to play it through exactly one S_Sound
	// call.
	monster->AttackSound = FSoundID(3);
	HeardLog().Clear();
	Chase(monster);
	EXPECT_TRUE(InState(monster, "Melee"));
	EXPECT_EQ(CountCalls("S_Sound"), 1);
	// Unlike a missile shot, the melee strike leaves MF_JUSTATTACKED clear.
	EXPECT_FALSE(monster->flags & MF_JUSTATTACKED);
}

TEST_F(ChaseTest, AFastChaserStrafesNearItsTarget)
{
	struct Case
	{
		const char *name;
		double dist;
		int count;
	};
	// The near prey is inside 640 units and the far one beyond. The strafing case starts with two
	// steps of a strafe already running.
	const Case cases[] = {{"near", 300, 0}, {"far", 700, 0}, {"strafing", 300, 2}};
	// A wider arena gives the far prey, 700 units east, room to stand.
	LoadArena(12, 8);
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *prey;
		AActor *monster = Chaser(c.dist, &prey);
		monster->FastChaseStrafeCount = c.count;
		// A small velocity that a step beyond 640 units must zero.
		monster->Vel.X = 1;
		// The first Chase byte decides whether a near monster starts a strafe.
		const int first = FDrawCounter::PeekByte("Chase");
		FDrawCounter chase("Chase");
		const DVector3 start = monster->pos;
		// Fast path, walking allowed and no attack states.
		A_DoChase(monster, true, nullptr, nullptr, false, false, false, 0);
		if (c.count != 0)
		{
			EXPECT_EQ(chase.Draws(), 0);
			EXPECT_EQ(monster->FastChaseStrafeCount, c.count - 1);
			// No step while a strafe runs.
			EXPECT_EQ(monster->pos, start);
		}
		else if (c.dist > 640)
		{
			// Too far to strafe: nothing is drawn and the leftover velocity is stopped.
			EXPECT_EQ(chase.Draws(), 0);
			EXPECT_EQ(monster->Vel.X, 0);
		}
		else
		{
			// A first byte below 100 starts a strafe, which takes a second draw and sets three
			// steps; 99 strafes and 100 does not.
			const bool strafes = first < 100;
			EXPECT_EQ(chase.Draws(), strafes ? 2 : 1);
			EXPECT_EQ(monster->FastChaseStrafeCount, strafes ? 3 : 0);
			if (strafes)
			{
				// The strafe sets a sideways velocity of length 13.
				EXPECT_NEAR(monster->Vel.XY().Length(), 13, 1e-9);
				EXPECT_NEAR(monster->Vel.X, 0, 1e-9); // across the line to the target
			}
		}
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, InMultiplayerALostTargetIsTradedForOneInSight)
{
	GridLevelDesc desc;
	// Walls between the columns hide the pawn in column 0 from the monster in column 1, while the
	// pawn 40 units away shares its cell.
	desc.columns = 3;
	desc.rows = 1;
	desc.walledColumns = true;
	Reload(desc);
	// The trade for a seen target is tested in multiplayer.
	multiplayer = true;
	AActor *monster = Monster(X(1), Y(0));
	monster->SetState(monster->SeeState);
	monster->reactiontime = 0;
	monster->movecount = 3;
	// MF3_NOSIGHTCHECK is set here and must still be set after the trade.
	monster->flags3 |= MF3_NOSIGHTCHECK;
	AActor *hidden = Player(X(0), Y(0), 0);
	AActor *near = Player(X(1) + 40, Y(0), 1);
	monster->target = hidden;
	// A threshold still running after its countdown keeps the target.
	monster->threshold = 2;
	// dontmove keeps the monster in its cell, so only the threshold changes between the two steps.
	Chase(monster, 0, true);
	EXPECT_EQ(monster->target, hidden);
	// With the threshold run down, the second step trades the hidden pawn for the one in sight.
	Chase(monster, 0, true);
	EXPECT_EQ(monster->target, near);
	EXPECT_TRUE(monster->flags3 & MF3_NOSIGHTCHECK);
}

TEST_F(ChaseTest, AFriendTakesOverItsPlayersAttackerOnALowDraw)
{
	struct Case
	{
		const char *name;
		bool attacker, friendlyattacker, multi;
		int draws;
	};
	// In single play, a friend's take-over of players[0].attacker costs one NewChaseDir draw. A
	// friendly attacker is never taken, and multiplayer draws at least twice.
	const Case cases[] = {
	    {"no attacker", false, false, false, 0},
	    {"attacker", true, false, false, 1},
	    {"friendly attacker", true, true, false, 1},
	    {"multiplayer", true, false, true, 2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		multiplayer = c.multi;
		AActor *monster = Monster(X(3), Y(3));
		monster->flags |= MF_FRIENDLY;
		monster->reactiontime = 0;
		AActor *pawn = Player(X(0), Y(0));
		pawn->flags |= MF_FRIENDLY;
		AActor *attacker = Monster(X(6), Y(6));
		if (c.friendlyattacker)
			attacker->flags |= MF_FRIENDLY;
		// Only cases with an attacker fill players[0].attacker; the others leave it null.
		if (c.attacker)
			players[0].attacker = attacker;
		// The first byte decides the take-over: below 80 the attacker becomes the target, so 79
		// takes it and 80 does not.
		const int first = FDrawCounter::PeekByte("NewChaseDir");
		FDrawCounter draws("NewChaseDir");
		A_DoChase(monster, false, nullptr, nullptr, false, false, true, 0);
		if (c.multi)
		{
			// Multiplayer draws more than once, so only the lower bound is checked.
			EXPECT_GE(draws.Draws(), c.draws);
		}
		else if (c.attacker && !c.friendlyattacker && first < 80)
		{
			EXPECT_EQ(draws.Draws(), c.draws);
			EXPECT_EQ(monster->target, attacker);
		}
		else if (!c.attacker)
		{
			EXPECT_EQ(draws.Draws(), 0);
		}
		if (c.friendlyattacker)
		{
			EXPECT_NE(monster->target, attacker);
		}
		// The player array and multiplayer are globals, so each case restores them before the
		// next.
		players[0].attacker = nullptr;
		monster->Destroy();
		pawn->Destroy();
		attacker->Destroy();
		multiplayer = false;
	}
}

TEST_F(ChaseTest, TheActiveSoundComesOnOneDrawWhenAsked)
{
	// The active sound costs exactly one Chase draw when playactive is set, and none otherwise.
	for (bool playactive : {false, true})
	{
		SCOPED_TRACE(playactive);
		AActor *prey;
		AActor *monster = Chaser(600, &prey);
		FDrawCounter chase("Chase");
		A_DoChase(monster, false, nullptr, nullptr, playactive, false, true, 0);
		EXPECT_EQ(chase.Draws(), playactive ? 1 : 0);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, AMonsterBoundToItsFloorNeverStepsOffIt)
{
	// The cells east of column 3 have another floor texture.
	for (int column = 4; column < 8; column++)
	{
		for (int row = 0; row < 8; row++)
			Grid->Cell(column, row)->SetTexture(sector_t::floor, Grid->Cell(0, 0)->GetTexture(sector_t::ceiling));
	}
	// The west edge of column 4 in the arena's 128-unit cells.
	const double edge = Grid->Desc.originx + 4 * 128.;
	for (bool bound : {false, true})
	{
		SCOPED_TRACE(bound);
		AActor *prey;
		AActor *monster = Chaser(300, &prey);
		if (bound)
			monster->flags2 |= MF2_CANTLEAVEFLOORPIC;
		// Tracks the easternmost x the monster reaches over 40 steps toward the prey 300 east.
		double farthest = monster->pos.X;
		for (int i = 0; i < 40; i++)
		{
			Chase(monster);
			farthest = std::max(farthest, monster->pos.X);
		}
		// Only an unbound monster crosses onto the other floor.
		EXPECT_EQ(farthest > edge, !bound);
		monster->Destroy();
		prey->Destroy();
	}
}

TEST_F(ChaseTest, HostileSpeedsAndTargetsDoNotBreakTheChase)
{
	struct Case
	{
		const char *name;
		double speed;
		bool selftarget;
	};
	// Speeds of 0, one million and -8, and a monster targeting itself, must all survive twenty
	// steps.
	const Case cases[] = {
	    {"speed 0", 0, false},
	    {"huge speed", 1e6, false},
	    {"negative speed", -8, false},
	    {"itself as target", 8, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *prey;
		AActor *monster = Chaser(300, &prey);
		monster->Speed = c.speed;
		// The walk count starts at 0, as after a finished walk.
		monster->movecount = 0;
		if (c.selftarget)
			monster->target = monster;
		for (int i = 0; i < 20; i++)
			Chase(monster);
		EXPECT_FALSE(monster->ObjFlags & ObjDestroyed);
		// movedir stays one of the eight directions or DI_NODIR.
		EXPECT_LE(monster->movedir, DI_NODIR);
		// Never out of the arena.
		EXPECT_GT(monster->pos.X, Grid->Desc.originx);
		EXPECT_LT(monster->pos.X, Grid->Desc.originx + 8 * 128);
		monster->Destroy();
		prey->Destroy();
	}
}

} // namespace

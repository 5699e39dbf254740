// The actor tick: its steps in their order, the freeze, trails, pulses,
// carrying, the state countdown and nightmare respawning.

#include <cmath>
#include <string>

#include "combat/p_effects.h"
#include "console/c_console.h"
#include "console/g_state.h"
#include "mapspecials/p_lnspec.h"
#include "objects/dthinker.h"
#include "playsim/actor_random.h"
#include "playsim/p_thingspecial.h"
#include "playsim/tick_testing.h"
#include "support/net_command_runner.h"
#include "support/special_recorder.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

// Fixture of the tick tests: each case gets a loaded grid level whose hits go through the level's
// damage handling, and Thing spawns the plain "TickThing" class at a point.
class ActorTickTest : public TickTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	// The base fixture is prepared first. The damage pipeline is chosen before the level is
	// loaded.
	void SetUp() override
	{
		TickTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		LoadLevel();
	}

	// Spawns a TickThing at (x, y, z), with z defaulting to 0.
	AActor *Thing(double x, double y, double z = 0.)
	{
		return Spawn(NamedClass("TickThing"), x, y, z);
	}
};

// With curstate null, Tick prints a report and destroys the actor. The captured text must hold the
// message and the x of the actor's position.
TEST_F(ActorTickTest, AnActorWithoutAStateIsReportedAndDestroyed)
{
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	actor->curstate = nullptr;
	// Capture has to start before Tick, because the report is printed during it.
	testing::internal::CaptureStdout();
	actor->Tick();
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(Gone(actor));
	EXPECT_NE(printed.find("left without a state\n"), std::string::npos) << printed;
	EXPECT_NE(printed.find("at (" + std::to_string(Grid->CenterX(0))), std::string::npos) << printed;
}

// Prev and PrevAngles keep the values from before this tic's move. With Vel.X 2, pos.X advances by
// 2 while Prev stays at the start.
TEST_F(ActorTickTest, TheSnapshotKeepsTheLastPositionAndAngles)
{
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	actor->angle = DAngle(30.);
	actor->pitch = DAngle(5.);
	actor->Vel = DVector3(2., 0., 0.);
	const DVector3 start = actor->pos;
	actor->Tick();
	EXPECT_EQ(actor->Prev, start);
	EXPECT_EQ(actor->PrevAngles.Yaw, DAngle(30.));
	EXPECT_EQ(actor->PrevAngles.Pitch, DAngle(5.));
	EXPECT_EQ(actor->pos.X, start.X + 2);
}

TEST_F(ActorTickTest, ARestingNonInteractingActorIsNotRelinkedButCountsDown)
{
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	// The actor is unlinked, then relinked after the flags are set, so its links are made under
	// NOINTERACTION and NOBLOCKMAP.
	actor->UnlinkFromWorld();
	actor->flags5 |= MF5_NOINTERACTION;
	actor->flags |= MF_NOBLOCKMAP;
	actor->LinkToWorld();
	actor->flags8 |= MF8_CARRYPENDING;
	actor->tics = 5;
	msecnode_t *nodes = actor->touchingSectors;
	actor->Tick();
	// The unchanged touchingSectors pointer shows the actor was not relinked. The tic countdown
	// still ran (5 to 4), and the pending carry was cleared.
	EXPECT_EQ(actor->touchingSectors, nodes);
	EXPECT_EQ(actor->tics, 4);
	EXPECT_FALSE(actor->flags8 & MF8_CARRYPENDING);

	// With a velocity it moves without any collision and leaves the
	// blockmap.
	actor->Vel = DVector3(3., 1., 2.);
	const DVector3 start = actor->pos;
	actor->Tick();
	EXPECT_EQ(actor->pos, start + DVector3(3., 1., 2.));
	EXPECT_TRUE(actor->flags & MF_NOBLOCKMAP);
	// The countdown goes on each tic: 5, 4, 3.
	EXPECT_EQ(actor->tics, 3);
}

// With the level frozen, the monster's velocity of 2 moves it nowhere. The boss cube still counts
// special2 up from 10 to 11, and the body of a player holding timefreezer moves its full 2.
TEST_F(ActorTickTest, AFrozenLevelStopsAllButTimeFreezingPlayers)
{
	level.flags2 |= LEVEL2_FROZEN;
	AActor *monster = Thing(Grid->CenterX(0), Grid->CenterY(0));
	monster->flags3 |= MF3_ISMONSTER;
	monster->Vel = DVector3(2., 0., 0.);
	AActor *cube = Thing(Grid->CenterX(1), Grid->CenterY(1));
	cube->flags6 |= MF6_BOSSCUBE;
	cube->special2 = 10;
	AActor *body = PlayerBody(Grid->CenterX(2), Grid->CenterY(0));
	body->Vel = DVector3(2., 0., 0.);
	players[0].timefreezer = 1;

	const DVector3 monsterstart = monster->pos, bodystart = body->pos;
	monster->Tick();
	cube->Tick();
	body->Tick();
	EXPECT_EQ(monster->pos, monsterstart);
	EXPECT_EQ(cube->special2, 11);
	EXPECT_EQ(body->pos.X, bodystart.X + 2);

	// The bot freeze holds players too, unless they are human.
	level.flags2 = 0;
	// Under the bot freeze alone, the human body moves again (2 more, 4 in all). The monster stays
	// put. The cube's counter moves only on its own Tick: 11 after the monster's tic, then 12.
	bglobal.Freeze = true;
	body->Vel = DVector3(2., 0., 0.);
	body->Tick();
	EXPECT_EQ(body->pos.X, bodystart.X + 4);
	monster->Tick();
	EXPECT_EQ(monster->pos, monsterstart);
	EXPECT_EQ(cube->special2, 11);
	cube->Tick();
	EXPECT_EQ(cube->special2, 12);
}

// Each missile ticks 16 times. A tic counts as a spawn when the number of thinkers of the trail
// class grows during it. Rockets are expected at 4, 8, 12 and 16, grenades at 8 and 16.
TEST_F(ActorTickTest, RocketTrailsComeEveryFourthTicAndGrenadeTrailsEveryEighth)
{
	PClassActor *rocketsmoke = RocketSmokeClass();
	PClassActor *grenadesmoke = NamedClass("GrenadeSmokeTrail");
	struct Case
	{
		uint8_t effect;
		PClassActor *trail;
		std::vector<int> tics;
	};
	const Case cases[] = {
	    {FX_ROCKETTRAIL, rocketsmoke, {4, 8, 12}},
	    {FX_GRENADETRAIL, grenadesmoke, {8, 16}},
	};
	for (const Case &c : cases)
	{
		// NOGRAVITY keeps the missile at height 40 for all 16 tics.
		AActor *missile = Thing(Grid->CenterX(1), Grid->CenterY(0), 40.);
		missile->flags |= MF_NOGRAVITY;
		missile->effects = c.effect;
		std::vector<int> spawned;
		for (int tic = 1; tic <= 16; tic++)
		{
			int before = 0;
			FThinkerIterator it(c.trail);
			while (it.Next() != nullptr)
				before++;
			missile->Tick();
			int after = 0;
			FThinkerIterator it2(c.trail);
			while (DThinker *t = it2.Next())
			{
				after++;
				// Every trail found is added to Made, along with the fixture's other actors.
				Made.push_back(static_cast<AActor *>(t));
			}
			if (after > before)
				spawned.push_back(tic);
		}
		// The rocket row lists three tics. Tic 16 is appended here, so the expectation becomes {4,
		// 8, 12, 16}.
		std::vector<int> expected = c.tics;
		if (c.effect == FX_ROCKETTRAIL)
			expected.push_back(16);
		EXPECT_EQ(spawned, expected) << int(c.effect);
	}
}

// With smokecounter at 7, the next tic is the eighth, and the grenade drops a trail on it.
TEST_F(ActorTickTest, AGrenadeTrailSitsBehindTheMoveWithTwoDrawsThenTheTicDraw)
{
	PClassActor *grenadesmoke = NamedClass("GrenadeSmokeTrail");
	AActor *grenade = Thing(Grid->CenterX(1), Grid->CenterY(0), 40.);
	grenade->flags |= MF_NOGRAVITY | MF_NOCLIP;
	grenade->effects = FX_GRENADETRAIL;
	grenade->smokecounter = 7;
	grenade->Vel = DVector3(0., 0., 0.);
	cl_rockettrails = 1;

	// The generator is seeded with 0 and three values are drawn to build the expectations. It is
	// then reseeded, so Tick draws the same three in the same order.
	pr_rockettrail.Init(0);
	const int r1 = pr_rockettrail(), r2 = pr_rockettrail(), r3 = pr_rockettrail();
	pr_rockettrail.Init(0);
	const DVector3 at = grenade->pos;
	grenade->Tick();

	FThinkerIterator it(grenadesmoke);
	AActor *trail = nullptr;
	while (DThinker *t = it.Next())
	{
		Made.push_back(static_cast<AActor *>(t));
		trail = static_cast<AActor *>(t);
	}
	ASSERT_NE(trail, nullptr);
	// No velocity: the angle is 0, so the trail sits two radii behind on X.
	EXPECT_EQ(trail->pos.X, at.X + (-1. * 16 * 2 + r1 / 64.));
	EXPECT_EQ(trail->pos.Y, at.Y + (-0. * 16 * 2 + r2 / 64.));
	// The trail sits at two thirds of 32 above the grenade.
	EXPECT_EQ(trail->pos.Z, at.Z + 32. * 2 / 3);
	// The lifetime is 100 less the low two bits of the third draw, at least 1. For example, r3
	// ending in binary 10 gives 98.
	EXPECT_EQ(trail->tics, std::max(1, 100 - (r3 & 3)));
	EXPECT_TRUE(trail->renderflags & RF_INVISIBLE);
}

// One tic of vertical friction scales Vel.Z from 1 to 0.90625, and the flag stays set. A small
// speed such as 0.2 is zeroed instead, and the flag is then cleared.
TEST_F(ActorTickTest, VerticalFrictionSlowsThenStops)
{
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0), 50.);
	actor->flags |= MF_NOGRAVITY;
	actor->flags4 |= MF4_VFRICTION;
	actor->health = 10;
	actor->Vel.Z = 1;
	actor->Tick();
	EXPECT_EQ(actor->Vel.Z, 0.90625);
	EXPECT_TRUE(actor->flags4 & MF4_VFRICTION);
	actor->Vel.Z = 0.2;
	actor->Tick();
	EXPECT_EQ(actor->Vel.Z, 0);
	EXPECT_FALSE(actor->flags4 & MF4_VFRICTION);
}

// A pulse moves alpha by 1/32 per tic between 0.25 and 1.0, turning at each bound. For example,
// 0.99 + 1/32 clips to 1.0 with visdir -1, and 0.26 - 1/32 clips to 0.25 with visdir 1. Stealth
// rises by 2/35 and falls by 1.5/35. It stops at 1.0 or at StealthAlpha with visdir 0: 0.42 -
// 1.5/35 clips to 0.4. A visdir of 0 leaves alpha alone.
TEST_F(ActorTickTest, AlphaPulsesAndStealthFades)
{
	struct Case
	{
		bool pulse;
		double alpha;
		int visdir;
		double expectalpha;
		int expectdir;
	};
	const Case cases[] = {
	    {true, 0.5, 1, 0.5 + 1 / 32., 1},
	    {true, 0.99, 1, 1.0, -1},
	    {true, 0.26, -1, 0.25, 1},
	    {false, 0.5, 1, 0.5 + 2. / 35, 1},
	    {false, 0.98, 1, 1.0, 0},
	    {false, 0.5, -1, 0.5 - 1.5 / 35, -1},
	    {false, 0.42, -1, 0.4, 0},
	    {false, 0.7, 0, 0.7, 0},
	};
	for (const Case &c : cases)
	{
		AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
		if (c.pulse)
			actor->effects |= FX_VISIBILITYPULSE;
		else
			actor->flags |= MF_STEALTH;
		actor->StealthAlpha = 0.4;
		// The style bit set here is expected to survive only in the pulse cases.
		actor->RenderStyle.Flags |= 0x02;
		actor->Alpha = c.alpha;
		actor->visdir = int8_t(c.visdir);
		actor->Tick();
		EXPECT_EQ(actor->Alpha, c.expectalpha) << c.pulse << " " << c.alpha;
		EXPECT_EQ(actor->visdir, c.expectdir) << c.pulse << " " << c.alpha;
		EXPECT_EQ((actor->RenderStyle.Flags & 0x02) != 0, c.pulse);
	}
}

// BotWTG grows only when BotCount is nonzero, the ticked actor carries MF_SPECIAL, and no demo is
// playing back. The item under a running demo and the plain prop add nothing.
TEST_F(ActorTickTest, BotsSeeItemsMissilesAndMonstersOnlyWithBotsAndNoDemo)
{
	// A brain in slot 1 weighs every item that BotTick hands it.
	DBot *bot = new DBot();
	bot->player = &players[1];
	players[1].Bot = bot;
	playeringame[1] = true;

	AActor *item = Thing(Grid->CenterX(0), Grid->CenterY(0));
	item->flags |= MF_SPECIAL;
	AActor *prop = Thing(Grid->CenterX(1), Grid->CenterY(0));
	const int weighed = BotWTG;
	item->Tick();
	EXPECT_EQ(BotWTG, weighed) << "no bot is counted in the game";
	bglobal.BotCount = 1;
	item->Tick();
	prop->Tick();
	EXPECT_EQ(BotWTG, weighed + 1) << "the item once, the prop never";
	demoplayback = true;
	item->Tick();
	demoplayback = false;
	EXPECT_EQ(BotWTG, weighed + 1);

	// Slot 1 is emptied again before the brain is destroyed, so later cases see no bot.
	playeringame[1] = false;
	players[1].Bot = nullptr;
	bot->Destroy();
}

// Players and plain monsters get the average of the two cells, 4, which moves them 4 × 0.09375 =
// 0.375. Only a monster under BOOMSCROLL gets the sum, 8, which moves it 0.75.
TEST_F(ActorTickTest, CarryingSectorsAverageForPlayersAndForMonstersUnlessBoomScroll)
{
	// The actor straddles the line between cells 0 and 1, both pushing east
	// by 4 (speeds below the carry threshold would not be scaled; 4 is).
	struct Case
	{
		bool player;
		bool boomscroll;
		double carried;
	};
	const Case cases[] = {
	    {true, false, 4},
	    {true, true, 4},
	    {false, false, 4},
	    {false, true, 8},
	};
	for (const Case &c : cases)
	{
		// Each case starts from its own compat flags and a fresh scroll table holding entries for
		// cells 0 and 1.
		i_compatflags = c.boomscroll ? COMPATF_BOOMSCROLL : 0;
		level.sectorScrolls.Clear();
		level.AddScroller(0);
		level.sectorScrolls[0] = DVector2(4., 0.);
		level.sectorScrolls[1] = DVector2(4., 0.);
		const double x = FirstEdge();
		AActor *actor = c.player ? PlayerBody(x, Grid->CenterY(0)) : Thing(x, Grid->CenterY(0));
		actor->flags8 |= MF8_CARRYPENDING;
		const double start = actor->pos.X;
		actor->Tick();
		// The carry adds 3/32 of itself to the speed and moves by that.
		EXPECT_EQ(actor->pos.X - start, c.carried * 0.09375) << c.player << c.boomscroll;
		EXPECT_FALSE(actor->flags8 & MF8_CARRYPENDING);
		// The actor is destroyed and players[0].mo cleared, so the next case's body starts alone.
		actor->Destroy();
		players[0].mo = nullptr;
	}
}

// The floater at height 10 with NOGRAVITY is not carried. The walker on the floor of the same cell
// moves 4 × 0.09375 = 0.375.
TEST_F(ActorTickTest, AFloatingMonsterIsNotCarried)
{
	level.AddScroller(0);
	level.sectorScrolls[0] = DVector2(4., 0.);
	AActor *floater = Thing(Grid->CenterX(0), Grid->CenterY(0), 10.);
	floater->flags |= MF_NOGRAVITY;
	AActor *walker = Thing(Grid->CenterX(0), Grid->CenterY(0) + 40);
	floater->flags8 |= MF8_CARRYPENDING;
	walker->flags8 |= MF8_CARRYPENDING;
	const double fx = floater->pos.X, wx = walker->pos.X;
	floater->Tick();
	walker->Tick();
	EXPECT_EQ(floater->pos.X, fx);
	EXPECT_EQ(walker->pos.X, wx + 4 * 0.09375);
}

// Each case sets cell 0's special and the compat flag, then measures one tic's displacement of a
// player body. For example, the first row moves it 0.5 on Y without adding speed. With SORLESCROLL
// the same special instead moves it 5/3 × 0.09375 = 0.15625.
TEST_F(ActorTickTest, PlayersAreCarriedByCurrents)
{
	struct Case
	{
		int special;
		bool sorle;
		DVector2 carry;
	};
	// Currents at or below the carry threshold move without adding speed;
	// faster ones add 3/32 of themselves.
	const Case cases[] = {
	    {201, false, DVector2(0., 0.5)},
	    {212, false, DVector2(-2. * 0.09375, 0.)},
	    {201, true, DVector2(0., 5. / 3 * 0.09375)},
	    {225, false, DVector2(0.5, 0.)},
	    {229, false, DVector2(8. * 0.09375, 0.)},
	    {230, true, DVector2(0., 5. / 3 * 0.09375)},
	    {84, false, DVector2(4. * 0.09375, 0.)},
	};
	for (const Case &c : cases)
	{
		i_compatflags = c.sorle ? COMPATF_SORLESCROLL : 0;
		Grid->Cell(0, 0)->special = int16_t(c.special);
		AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
		const DVector3 start = body->pos;
		body->Tick();
		EXPECT_EQ(body->pos.X - start.X, c.carry.X) << c.special;
		EXPECT_EQ(body->pos.Y - start.Y, c.carry.Y) << c.special;
		body->Destroy();
		// The body is destroyed and the player's pointer cleared, so the next special starts from
		// a new body.
		players[0].mo = nullptr;
	}
}

// A missile moving only vertically keeps zero horizontal speed when it has no damage. With damage
// 3, it gains 1/65536 along its angle, which is all on X at angle 0.
TEST_F(ActorTickTest, AVerticalMissileGetsATinySpeedOnlyWithDamage)
{
	AActor *harmless = Thing(Grid->CenterX(0), Grid->CenterY(0), 40.);
	harmless->flags |= MF_MISSILE | MF_NOGRAVITY;
	harmless->Vel = DVector3(0., 0., 5.);
	harmless->Damage = 0;
	harmless->DamageFunction = nullptr;
	harmless->Tick();
	EXPECT_EQ(harmless->Vel.X, 0.);
	EXPECT_EQ(harmless->Vel.Y, 0.);

	AActor *harmful = Thing(Grid->CenterX(1), Grid->CenterY(0), 40.);
	harmful->flags |= MF_MISSILE | MF_NOGRAVITY;
	harmful->Vel = DVector3(0., 0., 5.);
	harmful->Damage = 3;
	harmful->angle = DAngle(0.);
	harmful->Tick();
	EXPECT_EQ(harmful->Vel.X, 1 / 65536.);
	EXPECT_EQ(harmful->Vel.Y, 0.);
}

// A dead actor at rest loses MF2_BLASTED, and a TOUCHY one is armed in the same tic.
TEST_F(ActorTickTest, AtRestBlastingEndsAndTouchyThingsArm)
{
	AActor *mine = Thing(Grid->CenterX(0), Grid->CenterY(0));
	mine->flags2 |= MF2_BLASTED;
	mine->flags6 |= MF6_TOUCHY;
	mine->health = 0;
	mine->Tick();
	EXPECT_FALSE(mine->flags2 & MF2_BLASTED);
	EXPECT_TRUE(mine->flags6 & MF6_ARMED);
}

// With period 0, the poison hurts on multiples of 35 of level.time: nothing at 34, one call at 35
// and another at 70. Each hit deals 3 from the poisoner with no inflictor and counts the duration
// down. When the duration reaches 0, the damage is reset to 0.
TEST_F(ActorTickTest, PoisonHurtsOncePerPeriodAndRunsOut)
{
	AActor *victim = Thing(Grid->CenterX(0), Grid->CenterY(0));
	AActor *poisoner = Thing(Grid->CenterX(1), Grid->CenterY(0));
	victim->Poisoner = poisoner;
	victim->PoisonDamageReceived = 3;
	victim->PoisonDurationReceived = 2;
	victim->PoisonPeriodReceived = 0;
	level.time = 34;
	victim->Tick();
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
	level.time = 35;
	victim->Tick();
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", victim, nullptr, poisoner, 3, FName(NAME_Poison), 0, DAngle(0.))));
	EXPECT_EQ(victim->PoisonDurationReceived, 1);
	level.time = 70;
	victim->Tick();
	EXPECT_EQ(CountCalls("P_DamageMobj"), 2);
	EXPECT_EQ(victim->PoisonDurationReceived, 0);
	EXPECT_EQ(victim->PoisonDamageReceived, 0);
}

// One skill with RespawnTime 12 is selected as skill 0, so movecount must reach 12 before any
// respawn draw.
class ActorTickRespawnTest : public ActorTickTest
{
protected:
	void SetUp() override
	{
		ActorTickTest::SetUp();
		AllSkills.Clear();
		FSkillInfo skill;
		skill.RespawnTime = 12;
		AllSkills.Push(skill);
		SetServerVar(gameskill, 0);
	}
};

// The class spends 1 tic in its first frame, then moves to an endless one. In that same tic the
// monster's tics become -1 and its movecount goes from 3 to 4.
TEST_F(ActorTickRespawnTest, AMonsterEnteringAnEndlessStateIsConsideredAtOnce)
{
	PClassActor *cls = Class("TickCorpse", {{.Label = "Spawn", .Frames = "THNG A 1"}, {.Frames = "THNG A -1"}});
	AActor *monster = Spawn(cls, Grid->CenterX(0), Grid->CenterY(0));
	monster->flags3 |= MF3_ISMONSTER;
	monster->movecount = 3;
	monster->Tick();

	EXPECT_EQ(monster->tics, -1);
	EXPECT_EQ(monster->movecount, 4);

	// Without MF3_ISMONSTER, 64 endless tics leave movecount at 100 and the prop in place.
	AActor *prop = Spawn(cls, Grid->CenterX(1), Grid->CenterY(0));
	prop->tics = -1;
	prop->movecount = 100;
	for (int i = 0; i < 64; i++)
	{
		level.time = i;
		prop->Tick();
	}
	EXPECT_EQ(prop->movecount, 100);
	EXPECT_FALSE(Gone(prop));
}

TEST_F(ActorTickRespawnTest, TheRespawnDrawComesOnlyEvery32TicsAfterTheWait)
{
	PClassActor *cls = Class("TickDead", {{.Label = "Spawn", .Frames = "THNG A -1"}});
	AActor *monster = Spawn(cls, Grid->CenterX(0), Grid->CenterY(0));
	monster->flags3 |= MF3_ISMONSTER;
	monster->movecount = 10;
	pr_nightmarerespawn.Init(7);
	// The two draws are taken ahead, and the generator is reseeded to 7 so Tick's draws repeat
	// them.
	const int first = pr_nightmarerespawn(), second = pr_nightmarerespawn();
	pr_nightmarerespawn.Init(7);
	level.time = 32;
	monster->Tick(); // movecount 11 < 12: no draw
	level.time = 33;
	monster->Tick(); // 12, but the time is not a multiple of 32
	level.time = 64;
	monster->Tick(); // 13: one draw
	// After the ticks, the next draw matching the second value proves Tick drew exactly once. The
	// monster is gone only when that one draw was at most 4.
	EXPECT_EQ(pr_nightmarerespawn(), second);
	EXPECT_EQ(Gone(monster), first <= 4);
	EXPECT_EQ(monster->movecount, 13);
}

// A RespawnTime of 1000 rules out a respawn. movecount then wraps from 32767 to -32768 on one tic.
TEST_F(ActorTickTest, MovecountWrapsAtSixteenBits)
{
	AllSkills.Clear();
	FSkillInfo skill;
	skill.RespawnTime = 1000;
	AllSkills.Push(skill);
	SetServerVar(gameskill, 0);
	PClassActor *cls = Class("TickWrap", {{.Label = "Spawn", .Frames = "THNG A -1"}});
	AActor *monster = Spawn(cls, Grid->CenterX(0), Grid->CenterY(0));
	monster->flags3 |= MF3_ISMONSTER;
	monster->movecount = 32767;
	level.time = 1;
	monster->Tick();
	EXPECT_EQ(monster->movecount, -32768);
}

} // namespace

namespace
{

// The rider falls at 10 per tic onto the box. The test expects it to stop at 32 on the box with
// zero vertical speed and ONMOBJ set. The landing runs the box's special once with the rider as
// activator and sets lastbump to maptime + 35 = 40.
TEST_F(ActorTickTest, AnActorLandsOnAnotherAndBumpsItsSpecial)
{
	AActor *box = Thing(Grid->CenterX(0), Grid->CenterY(0));
	FSpecialRecorder recording{80};
	box->special = 80;
	// A result of 1 makes the recorded special report success. It is put back to 0 at the end of
	// the case.
	SpecialResult = 1;
	const int calls = SpecialCallCount;
	box->flags |= MF_SOLID;
	box->flags6 |= MF6_BUMPSPECIAL;
	box->activationtype = 8; // monsters set it off
	box->lastbump = 0;
	AActor *rider = Thing(Grid->CenterX(0), Grid->CenterY(0), 40.);
	rider->flags |= MF_SOLID;
	rider->flags2 |= MF2_CANPASS;
	rider->flags3 |= MF3_ISMONSTER;
	rider->Vel.Z = -10;
	level.maptime = 5;
	rider->Tick();
	EXPECT_EQ(rider->pos.Z, 32.);
	EXPECT_EQ(rider->Vel.Z, 0.);
	EXPECT_TRUE(rider->flags2 & MF2_ONMOBJ);
	EXPECT_EQ(SpecialCallCount - calls, 1);
	EXPECT_EQ(LastSpecialCall.Activator, rider);
	EXPECT_EQ(box->lastbump, 5 + 35);

	// Until the delay has passed, standing there bumps nothing more.
	rider->Vel.Z = -1;
	level.maptime = 40;
	rider->Tick();
	// At maptime 40, lastbump is still 40, so the second landing sets off nothing.
	EXPECT_EQ(box->lastbump, 40);
	SpecialResult = 0;
}

TEST_F(ActorTickTest, SteepSlopesPushUnlessFlatGroundIsInReach)
{
	struct Case
	{
		double normalz;
		bool straddles; // also touches the flat cell right of it
		bool pushed;
	};
	// The actor counts as pushed when Vel.X exceeds 0.3 after one tic. Slopes with normal z 0.6
	// and 0.4 push; 0.75 does not. A 0.6 slope with a flat cell in reach does not push either.
	const Case cases[] = {
	    {0.6, false, true},
	    {0.6, true, false},
	    {0.4, false, true},
	    {0.75, false, false},
	};
	for (const Case &c : cases)
	{
		// A straddling actor stands 8 units left of the edge between cells 0 and 1.
		const double x = c.straddles ? FirstEdge() - 8 : Grid->CenterX(0);
		AActor *actor = Thing(x, Grid->CenterY(0));
		actor->flags |= MF_SOLID;
		sector_t *sec = Grid->Cell(0, 0);
		const secplane_t flat = sec->floorplane;
		// Through height 0 at the actor, falling towards +x.
		const double nx = std::sqrt(1 - c.normalz * c.normalz);
		// With normal z 0.6, nx is 0.8 and the plane's last term is -0.8 × x, which gives height 0
		// at the actor.
		sec->floorplane.set(nx, 0, c.normalz, -nx * x);
		actor->floorsector = sec;
		actor->Tick();
		EXPECT_EQ(actor->Vel.X > 0.3, c.pushed) << c.normalz << c.straddles << " " << actor->Vel.X;
		// The flat floor is restored so the next case starts on level ground.
		sec->floorplane = flat;
		actor->Destroy();
	}
}

// With MF_UNMORPHED set, a velocity of 3 moves nothing and tics stay at 9.
TEST_F(ActorTickTest, AnUnmorphedBodyDoesNotThink)
{
	AActor *actor = Thing(Grid->CenterX(0), Grid->CenterY(0));
	actor->flags |= MF_UNMORPHED;
	actor->Vel = DVector3(3., 0., 0.);
	actor->tics = 9;
	const DVector3 start = actor->pos;
	actor->Tick();
	EXPECT_EQ(actor->pos, start);
	EXPECT_EQ(actor->tics, 9);
}

} // namespace

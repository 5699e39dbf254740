// Sectors that hurt, heal and hide secrets while a player stands in them,
// floors whose terrain hurts, and scripted damage of tagged sectors.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "console/c_console.h"
#include "core/stringtable.h"
#include "statusbar/sbar.h"
#include "support/console_state.h"
#include "support/sound_harness.h"
#include "support/test_framebuffer.h"
#include "video/v_font.h"
#include "video/v_video.h"
#include "console/c_cvars.h"
#include "core/m_random.h"
#include "mapspecials/p_sectordamage.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/p_tags.h"
#include "mapspecials/sector_damage_testing.h"
#include "sound/s_sound.h"
#include "support/native_lookup.h"
#include "support/solid_3dfloor.h"

// Both settings are defined elsewhere and shared by every test: the secret tests switch
// cl_showsecretmessage and set it back to true, and the message fixture's TearDown puts
// showsecretsector back to false.
EXTERN_CVAR(Bool, cl_showsecretmessage)
EXTERN_CVAR(Bool, showsecretsector)

namespace
{

// Each case sets the pawn's height and water level and runs one tic. The heights show that "on the
// floor" is judged in fixed-point units: 1/65536 is a whole unit up and counts as off the floor,
// while 1/131072 is under one unit and still counts as on it.
TEST_F(SectorDamageTest, TheSectorHurtsOnItsIntervalOnlyWhileThePawnIsOnTheFloorOrInWater)
{
	struct Case
	{
		const char *what;
		double z;
		int waterlevel;
		bool counts;
	} cases[] = {
	    {"on the floor", 0, 0, true},
	    {"just off it", 1. / 65536, 0, false},
	    {"a hair above, within a fixed-point unit", 1. / 131072, 0, true},
	    {"high in the air", 40, 0, false},
	    {"in the air but in water", 40, 1, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Hurting runs again for each case, so the secret bit and the zero interval start fresh. A
		// case that is skipped therefore still shows its interval as 0 at the last check.
		Hurting(10, 0, SECF_SECRET);
		Pawn->pos.Z = c.z;
		Pawn->waterlevel = c.waterlevel;
		Pawn->health = 100;
		players[0].secretcount = 0;
		level.found_secrets = 0;
		HeardLog().Clear();
		// Tic 64 is a multiple of 32, so once the zero interval is rewritten to 32, the damage
		// falls due on this tic.
		level.time = 64;
		P_PlayerInSpecialSector(&players[0]);
		EXPECT_EQ(DamageCalls(Pawn), c.counts ? 1 : 0);
		EXPECT_EQ(Pawn->health, c.counts ? 90 : 100);
		// The secret is found with the damage, and not from the air.
		EXPECT_EQ(players[0].secretcount, c.counts ? 1 : 0);
		EXPECT_EQ(level.found_secrets, c.counts ? 1 : 0);
		EXPECT_EQ((Room->Flags & SECF_SECRET) == 0, c.counts);
		// An interval of 0 or less stays written as 32.
		EXPECT_EQ(Room->damageinterval, c.counts ? 32 : 0);
	}
}

TEST_F(SectorDamageTest, AnIntervalOfZeroBecomes32AndOnlyItsMultiplesHurt)
{
	for (int interval : {0, -5})
	{
		Hurting(10, interval);
		int hurts = 0;
		// Over tics 0 to 99 with an interval of 32, only 0, 32, 64 and 96 divide evenly, which
		// gives four hurts for each interval value.
		for (level.time = 0; level.time < 100; level.time++)
		{
			HeardLog().Clear();
			P_PlayerInSpecialSector(&players[0]);
			hurts += DamageCalls(Pawn);
		}
		EXPECT_EQ(Room->damageinterval, 32) << interval;
		EXPECT_EQ(hurts, 4) << "tics 0, 32, 64, 96; interval " << interval;
	}
	// Health is not reset between the two runs: 2 interval values × 4 hurts × 10 damage = 80,
	// which leaves 20.
	EXPECT_EQ(Pawn->health, 100 - 8 * 10);
	// The damage names no inflictor or source, the sector's type and no flags.
	Hurting(7, 5);
	HeardLog().Clear();
	level.time = 10;
	// Tic 10 is a multiple of 5, so exactly one damage call is due. The log must hold that call
	// and nothing else, so no other call may come with the damage.
	P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(StandInCalls(), (std::vector<std::string>{ExpectCall("P_DamageMobj", Pawn, (AActor *)nullptr,
	                              (AActor *)nullptr, 7, FName("Slime"), 0, DAngle(0.))}));
}

TEST_F(SectorDamageTest, NegativeDamageHealsUpTo100OnIntervalTics)
{
	// With interval 6, tics 0 and 6 heal by 10 (50 to 60) and tic 3 does not. 95 stops at 100
	// instead of reaching 105, and 100 stays 100. Healing never goes through the damage call.
	struct Case
	{
		int health;
		int time;
		int after;
	} cases[] = {
	    {50, 0, 60},
	    {95, 0, 100},
	    {100, 0, 100},
	    {50, 3, 50},
	    {50, 6, 60},
	};
	for (const Case &c : cases)
	{
		Hurting(-10, 6);
		Pawn->health = c.health;
		players[0].health = c.health;
		level.time = c.time;
		HeardLog().Clear();
		P_PlayerInSpecialSector(&players[0]);
		EXPECT_EQ(Pawn->health, c.after) << c.health << " at " << c.time;
		EXPECT_EQ(DamageCalls(Pawn), 0);
	}
}

TEST_F(SectorDamageTest, IronFeetKeepDamageOutUnlessItLeaks)
{
	// Each case runs 200 tics of 1 damage at interval 1, so an unprotected pawn is hurt on every
	// tic. The bounds read leak as a chance scaled to 256: 256 always gets through, 128 about half
	// the time (70 to 130), and 5 rarely (at most 12).
	struct Case
	{
		const char *what;
		int worn; // 0 nothing, 1 iron feet, 2 their subclass
		int leak;
		int minHurts, maxHurts;
	} cases[] = {
	    {"no protection", 0, 0, 200, 200},
	    {"iron feet, leak 0", 1, 0, 0, 0},
	    {"iron feet, leak 256", 1, 256, 200, 200},
	    {"a subclass, leak 0", 2, 0, 0, 0},
	    {"iron feet, leak 5", 1, 5, 0, 12},
	    {"iron feet, leak 128", 1, 128, 70, 130},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.worn != 0)
			Wear(c.worn == 1 ? IronFeet : BetterFeet);
		Hurting(1, 1, 0, c.leak);
		// Clearing the random state makes each case's draws the same from run to run, so the
		// bounds for leaks 5 and 128 do not depend on earlier tests.
		FRandom::StaticClearRandom();
		int hurts = 0;
		for (int i = 0; i < 200; i++)
		{
			HeardLog().Clear();
			// Health is reset on every tic, so 200 hurts of 1 cannot kill the pawn partway through
			// the count.
			Pawn->health = 100;
			P_PlayerInSpecialSector(&players[0]);
			hurts += DamageCalls(Pawn);
		}
		EXPECT_GE(hurts, c.minHurts);
		EXPECT_LE(hurts, c.maxHurts);
		// Items worn for one case are taken off before the next, so each case starts with only
		// what it wears.
		TearDownItems();
	}
}

TEST_F(SectorDamageTest, GodModeEndsInSectorsThatSaySoProtectedOrNot)
{
	// Flag 0x100 ends CHEAT_GODMODE but leaves CHEAT_GODMODE2 alone. Other cheat bits such as
	// noclip stay set. Once god mode is ended, the 5 damage lands unless iron feet keep it out.
	struct Case
	{
		const char *what;
		bool feet;
		uint32_t flags;
		int cheats;
		int cheatsAfter;
		int hurts;
	} cases[] = {
	    {"god mode, no end", false, 0, CHEAT_GODMODE, CHEAT_GODMODE, 0},
	    {"second god mode, no end", false, 0, CHEAT_GODMODE2, CHEAT_GODMODE2, 0},
	    {"god mode ended", false, 0x100, CHEAT_GODMODE, 0, 1},
	    {"second god mode not ended", false, 0x100, CHEAT_GODMODE2, CHEAT_GODMODE2, 0},
	    {"god mode ended under iron feet", true, 0x100, CHEAT_GODMODE | CHEAT_NOCLIP, CHEAT_NOCLIP, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		if (c.feet)
			Wear(IronFeet);
		Hurting(5, 1, c.flags, 0);
		players[0].cheats = c.cheats;
		HeardLog().Clear();
		P_PlayerInSpecialSector(&players[0]);
		EXPECT_EQ(players[0].cheats, c.cheatsAfter);
		EXPECT_EQ(DamageCalls(Pawn), c.hurts);
		TearDownItems();
	}
}

TEST_F(SectorDamageTest, AHazardOnlyFillsThePlayersCountersEveryTic)
{
	// With flag 0x400, five tics of amount 3 add up to 15 and make no damage call. The count grows
	// on every tic even though the interval is 20 and none of tics 1 to 5 is a multiple of it.
	Hurting(3, 20, 0x400);
	for (level.time = 1; level.time <= 5; level.time++)
		P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(players[0].hazardcount, 15);
	EXPECT_EQ(players[0].hazardtype, FName("Slime"));
	EXPECT_EQ(players[0].hazardinterval, 20);
	EXPECT_EQ(DamageCalls(Pawn), 0);
	EXPECT_EQ(Pawn->health, 100);
}

// Scripts set the damage as any int through the sector's SetSpecial: the
// ends of the range heal by the most an int holds and wrap the hazard
// count as a 32-bit number, with no overflow for the sanitizers to find.
TEST_F(SectorDamageTest, ScriptedAmountsAtTheEndsOfTheIntRangeNeitherOverflowNorBreakTheRules)
{
	// The native is called directly with a sector and a record pointer, so any int amount reaches
	// the sector without a script in between.
	const AFuncDesc *setSpecial = FindNativeRecord("_Sector", "SetSpecial");
	ASSERT_NE(setSpecial, nullptr);
	struct Case
	{
		const char *what;
		int amount;
		uint32_t flags;
		int hazardBefore;
		int healthAfter, hazardAfter;
	};
	// Worked values: INT_MIN heals 50 up to the cap of 100 and leaves the hazard count as it was.
	// INT_MAX with the hazard flag leaves health at 50 and adds to the count, so 0 + INT_MAX =
	// INT_MAX, and 2 + INT_MAX wraps to INT_MIN + 1.
	const Case cases[] = {
	    {"the lowest int heals to 100", INT_MIN, 0, 0, 100, 0},
	    {"and heals, hazard or not", INT_MIN, 0x400, 7, 100, 7},
	    {"the highest int fills the hazard count", INT_MAX, 0x400, 0, 50, INT_MAX},
	    {"and wraps it past the top", INT_MAX, 0x400, 2, 50, INT_MIN + 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		secspecial_t spec;
		spec.damageamount = c.amount;
		spec.damageinterval = 1;
		spec.Flags = int(c.flags);
		spec.damagetype = FName("Slime");
		TArray<VMValue> params, defaults;
		params.Push(VMValue(Room));
		params.Push(VMValue(static_cast<void *>(&spec)));
		setSpecial->Function(params.Data(), defaults, int(params.Size()), nullptr, 0);
		ASSERT_EQ(Room->damageamount, c.amount);
		Pawn->health = players[0].health = 50;
		players[0].hazardcount = c.hazardBefore;
		// Tic 0 is a multiple of the interval 1, so the sector acts on this tic.
		level.time = 0;
		P_PlayerInSpecialSector(&players[0]);
		EXPECT_EQ(players[0].health, c.healthAfter);
		EXPECT_EQ(players[0].hazardcount, c.hazardAfter);
	}
}

TEST_F(SectorDamageTest, AnEndLevelSectorExitsOnlyOnceHealthIsTenOrLess)
{
	// Flag 0x200 makes the sector end the level. Health 11 minus the 1 damage leaves 10, which
	// still exits. DF_NO_EXIT blocks the exit only in deathmatch.
	struct Case
	{
		const char *what;
		int health;
		int dm;
		int flags;
		bool exits;
	} cases[] = {
	    {"healthy", 50, 0, 0, false},
	    {"at ten", 11, 0, 0, true},
	    {"low", 5, 0, 0, true},
	    {"low in deathmatch", 5, 1, 0, true},
	    {"low in deathmatch without exits", 5, 1, DF_NO_EXIT, false},
	    {"low without exits but not in deathmatch", 5, 0, DF_NO_EXIT, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		SetDeathmatch(c.dm);
		SetServerVar(dmflags, c.flags);
		Hurting(1, 1, 0x200);
		Pawn->health = c.health;
		// The player's own count follows the damage in the real pipeline;
		// here it is set to what the damage leaves.
		players[0].health = c.health - 1;
		// flags3 is cleared before each tic, so the exit bit shows this case's result alone.
		level.flags3 = 0;
		P_PlayerInSpecialSector(&players[0]);
		EXPECT_EQ((level.flags3 & LEVEL3_EXITNORMALUSED) != 0, c.exits);
	}
	// dmflags is a server setting that later tests share, so it goes back to 0. SetDeathmatch is
	// left at the last case's value.
	SetServerVar(dmflags, 0);
}

TEST_F(SectorDamageTest, ASplashingSectorSplashesAtThePawn)
{
	// The pool of the first cell hurts and splashes.
	Pawn->SetOrigin(Grid->CenterX(0), Grid->CenterY(0), 0, false);
	// Room is switched to the fixture's pool, and the pawn is moved into that first cell. Bit 0x80
	// spawns one ripple at the pawn's x and y.
	Room = Pool;
	Hurting(1, 1, 0x80);
	P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(Count(Ripple), 1u);
	EXPECT_EQ(Only(Ripple)->pos.XY(), Pawn->pos.XY());
	// Without the bit, no splash.
	Clear();
	Hurting(1, 1, 0);
	P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(Count(Ripple), 0u);
	EXPECT_EQ(DamageCalls(Pawn), 1);
}

// A sector passed as the second argument replaces the one under the pawn, and the height check is
// skipped. At z 60 the pawn still takes 4 damage (100 to 96), finds the secret, and the secret bit
// is cleared from that given sector.
TEST_F(SectorDamageTest, AGivenSectorIsUsedEvenWhenThePawnIsInTheAir)
{
	sector_t *control = Grid->Cell(2, 1);
	control->damageamount = 4;
	control->damageinterval = 1;
	control->Flags = SECF_SECRET;
	Pawn->pos.Z = 60;
	P_PlayerInSpecialSector(&players[0], control);
	EXPECT_EQ(Pawn->health, 96);
	EXPECT_EQ(players[0].secretcount, 1);
	EXPECT_EQ(control->Flags & SECF_SECRET, 0u);
}

TEST_F(SectorDamageTest, TerrainDamageFollowsItsTimeMaskAndProtection)
{
	// The pool terrain, now hurting.
	struct Case
	{
		int mask;
		int time;
		bool hurts;
	} cases[] = {
	    {0, 7, true},
	    {31, 31, false},
	    {31, 32, true},
	    {31, 64, true},
	    // A mask of -1 would divide by zero: such a floor never hurts.
	    {-1, 0, false},
	    {-1, 5, false},
	    // The largest mask makes the period 2^31, reached only at 0.
	    {2147483647, 0, true},
	    {2147483647, 2147483647, false},
	    {-2, 9, true},
	};
	// An amount of 6 takes health from 100 to 94 in each hurting case. Health is set back at the
	// end of every pass.
	Terrains[WATER].DamageAmount = 6;
	Terrains[WATER].DamageMOD = FName("Lava");
	for (const Case &c : cases)
	{
		Terrains[WATER].DamageTimeMask = c.mask;
		level.time = c.time;
		HeardLog().Clear();
		P_PlayerOnSpecialFlat(&players[0], WATER);
		EXPECT_EQ(DamageCalls(Pawn), c.hurts ? 1 : 0) << c.mask << " at " << c.time;
		EXPECT_EQ(Pawn->health, c.hurts ? 94 : 100) << c.mask << " at " << c.time;
		Pawn->health = players[0].health = 100;
	}
	// The damage, then the splash's normal sound on the pawn.
	Terrains[WATER].DamageTimeMask = 0;
	HeardLog().Clear();
	FSoundHarness::ClearChannels();
	P_PlayerOnSpecialFlat(&players[0], WATER);
	// The damage must come before the sound, and both need exact arguments. The last sound
	// argument is the float 1.001 widened to double, so that it compares equal to a float value
	// passed through.
	EXPECT_EQ(StandInCalls(),
	    (std::vector<std::string>{ExpectCall("P_DamageMobj", Pawn, (AActor *)nullptr, (AActor *)nullptr, 6,
	                                  FName("Lava"), 0, DAngle(0.)),
	        ExpectCall("S_Sound", Pawn, 0, BigSound, 1., double(1.001f))}));
	// No damage done (a pawn that takes none of it): no sound. A terrain
	// without a splash: no sound.
	Pawn->DamageFactor = 0;
	HeardLog().Clear();
	P_PlayerOnSpecialFlat(&players[0], WATER);
	EXPECT_EQ(DamageCalls(Pawn), 1);
	EXPECT_EQ(Sounds().size(), 0u);
	Pawn->DamageFactor = 1;
	// STILL now gets an amount too, so its missing sound comes from the lack of a splash, not from
	// a lack of damage.
	Terrains[STILL].DamageAmount = 6;
	HeardLog().Clear();
	P_PlayerOnSpecialFlat(&players[0], STILL);
	EXPECT_EQ(DamageCalls(Pawn), 1);
	EXPECT_EQ(Sounds().size(), 0u);
	// Protection counts only where the terrain allows it.
	Wear(BetterFeet);
	HeardLog().Clear();
	P_PlayerOnSpecialFlat(&players[0], WATER);
	EXPECT_EQ(DamageCalls(Pawn), 1);
	// Only with AllowProtection set does the worn BetterFeet keep the WATER damage out. Without
	// it, the same item gives no protection.
	Terrains[WATER].AllowProtection = true;
	HeardLog().Clear();
	P_PlayerOnSpecialFlat(&players[0], WATER);
	EXPECT_EQ(DamageCalls(Pawn), 0);
	// A terrain of no damage, or out of the table, does nothing.
	HeardLog().Clear();
	// SOLID has no damage amount, and -1 and 1000 lie outside the terrain table, so none of these
	// three calls may log anything.
	P_PlayerOnSpecialFlat(&players[0], SOLID);
	P_PlayerOnSpecialFlat(&players[0], -1);
	P_PlayerOnSpecialFlat(&players[0], 1000);
	EXPECT_EQ(StandInCalls().size(), 0u);
}

TEST_F(SectorDamageTest, ScriptedSectorDamageSelectsByPlayerFloorAndProtection)
{
	tagManager.AddSectorTag(Room->sectornum, 9);
	tagManager.HashTags();
	PClassActor *monsterClass = Class("SectorTestMonster", Rows());
	Defaults(monsterClass)->flags |= MF_SHOOTABLE;
	Defaults(monsterClass)->health = 100;
	AActor *monster = Spawn(monsterClass, DVector3(Grid->CenterX(1) + 40, Grid->CenterY(0), 0));
	AActor *flier = Spawn(monsterClass, DVector3(Grid->CenterX(1) - 40, Grid->CenterY(0), 30));
	AActor *wader = Spawn(monsterClass, DVector3(Grid->CenterX(1), Grid->CenterY(0) + 40, 30));
	wader->waterlevel = 1;
	AActor *scenery = Spawn(Class("SectorTestScenery", Rows()), DVector3(Grid->CenterX(1), Grid->CenterY(0) - 40, 0));
	monster->SetTag("monster");
	flier->SetTag("flier");
	wader->SetTag("wader");
	scenery->SetTag("scenery");
	const std::vector<AActor *> all = {Pawn, monster, flier, wader, scenery};
	// The wants show how selection works: players and non-players are chosen separately, and the
	// scenery, whose class is not made shootable here, is never hurt. An actor 30 units up is
	// skipped unless DAMAGE_IN_AIR is set, but one at that height in water counts as on the floor.
	struct Want
	{
		const char *what;
		int flags;
		std::vector<AActor *> hurt;
	} wants[] = {
	    {"nobody", 0, {}},
	    {"players", DAMAGE_PLAYERS, {Pawn}},
	    {"others", DAMAGE_NONPLAYERS, {monster, wader}},
	    {"both", DAMAGE_PLAYERS | DAMAGE_NONPLAYERS, {Pawn, monster, wader}},
	    {"others, in the air too", DAMAGE_NONPLAYERS | DAMAGE_IN_AIR, {monster, flier, wader}},
	};
	for (const Want &w : wants)
	{
		SCOPED_TRACE(w.what);
		HeardLog().Clear();
		P_SectorDamage(9, 5, FName("Fire"), nullptr, w.flags);
		for (AActor *actor : all)
		{
			const bool want = std::find(w.hurt.begin(), w.hurt.end(), actor) != w.hurt.end();
			EXPECT_EQ(DamageCalls(actor), want ? 1 : 0);
		}
	}
	// Armour is skipped with 16; protection by exact class, or subclasses
	// with 8.
	HeardLog().Clear();
	// DAMAGE_NO_ARMOR turns the call's flags argument into 1, where plain damage passes 0.
	P_SectorDamage(9, 5, FName("Fire"), nullptr, DAMAGE_PLAYERS | DAMAGE_NO_ARMOR);
	EXPECT_EQ(StandInCalls(), (std::vector<std::string>{ExpectCall("P_DamageMobj", Pawn, (AActor *)nullptr,
	                              (AActor *)nullptr, 5, FName("Fire"), 1, DAngle(0.))}));
	Wear(BetterFeet);
	struct Protect
	{
		int flags;
		int hurts;
	} protects[] = {{DAMAGE_PLAYERS, 1}, {DAMAGE_PLAYERS | DAMAGE_SUBCLASSES_PROTECT, 0}};
	// With BetterFeet worn and IronFeet named as the protection, the worn subclass protects only
	// when DAMAGE_SUBCLASSES_PROTECT is set. Naming BetterFeet itself protects without the flag.
	for (const Protect &p : protects)
	{
		HeardLog().Clear();
		P_SectorDamage(9, 5, FName("Fire"), IronFeet, p.flags);
		EXPECT_EQ(DamageCalls(Pawn), p.hurts) << p.flags;
	}
	HeardLog().Clear();
	P_SectorDamage(9, 5, FName("Fire"), BetterFeet, DAMAGE_PLAYERS);
	EXPECT_EQ(DamageCalls(Pawn), 0);
	// A tag no sector has hurts nobody.
	HeardLog().Clear();
	P_SectorDamage(77, 5, FName("Fire"), nullptr, DAMAGE_PLAYERS | DAMAGE_NONPLAYERS | DAMAGE_IN_AIR);
	EXPECT_EQ(StandInCalls().size(), 0u);
	// The tag table is shared level state, so it is reset before the next test.
	tagManager.Reset();
}

TEST_F(SectorDamageTest, ScriptedDamageReachesTheActorsOnTheThreeDFloorsOfATaggedControlSector)
{
	sector_t *control = Grid->Cell(2, 1);
	tagManager.AddSectorTag(control->sectornum, 12);
	tagManager.HashTags();
	// The tag is on the control sector, not on Room. The wants split the actors by height: the
	// ones at 48 and 30 count as standing, the one at 70 counts only with DAMAGE_IN_AIR, and the
	// one at 0 on Room's own floor never counts.
	FSolid3DFloor ledge(Room, control, 40, 48);
	PClassActor *monsterClass = Class("SectorTestLedgeMonster", Rows());
	Defaults(monsterClass)->flags |= MF_SHOOTABLE;
	Defaults(monsterClass)->health = 100;
	const double x = Grid->CenterX(1), y = Grid->CenterY(0);
	AActor *onLedge = Spawn(monsterClass, DVector3(x + 40, y, 48));
	AActor *under = Spawn(monsterClass, DVector3(x - 40, y, 0));
	AActor *above = Spawn(monsterClass, DVector3(x, y + 40, 70));
	AActor *inside = Spawn(monsterClass, DVector3(x, y - 40, 30));
	onLedge->SetTag("onledge");
	under->SetTag("under");
	above->SetTag("above");
	inside->SetTag("inside");
	// The pawn is raised to 48, level with the monster on the ledge, so the players case finds it
	// there.
	Pawn->pos.Z = 48;
	struct Want
	{
		const char *what;
		int flags;
		std::vector<AActor *> hurt;
	} wants[] = {
	    {"others", DAMAGE_NONPLAYERS, {onLedge, inside}},
	    {"others, in the air too", DAMAGE_NONPLAYERS | DAMAGE_IN_AIR, {onLedge, above, inside}},
	    {"players", DAMAGE_PLAYERS, {Pawn}},
	    {"both", DAMAGE_PLAYERS | DAMAGE_NONPLAYERS, {Pawn, onLedge, inside}},
	};
	const std::vector<AActor *> all = {Pawn, onLedge, under, above, inside};
	for (const Want &w : wants)
	{
		SCOPED_TRACE(w.what);
		HeardLog().Clear();
		P_SectorDamage(12, 5, FName("Fire"), nullptr, w.flags);
		for (AActor *actor : all)
		{
			const bool want = std::find(w.hurt.begin(), w.hurt.end(), actor) != w.hurt.end();
			EXPECT_EQ(DamageCalls(actor), want ? 1 : 0) << actor->GetTag();
		}
	}
	tagManager.Reset();
}

TEST_F(SectorDamageTest, AFoundSecretCountsAndTellsTheViewer)
{
	FSoundHarness sound;
	sound.Playable({"misc/secret"});
	cl_showsecretmessage = true;
	// The level counts a secret found by nobody.
	P_GiveSecret(nullptr, true, true, 3);
	EXPECT_EQ(level.found_secrets, 1);
	EXPECT_EQ(sound.CountSounds(), 0u);

	// With a finder, the player's own count rises as well as the level's, and misc/secret plays
	// once.
	P_GiveSecret(Pawn, true, true, 3);
	EXPECT_EQ(level.found_secrets, 2);
	EXPECT_EQ(players[0].secretcount, 1);
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(32, FSoundID("misc/secret"), 1., 1.)});

	// No sound when asked for none, or when the setting is off; the counts
	// go on.
	P_GiveSecret(Pawn, false, false, 3);
	cl_showsecretmessage = false;
	P_GiveSecret(Pawn, true, true, 3);
	// Of the pawn's three finds, only the first played a sound, yet the player's count reached 3.
	EXPECT_EQ(sound.CountSounds(), 1u);
	EXPECT_EQ(players[0].secretcount, 3);
	cl_showsecretmessage = true;

	// Someone the console player does not watch is not announced.
	AActor *other = Spawn(Class("SectorTestFinder", Rows()), DVector3(Grid->CenterX(2), Grid->CenterY(1), 0));
	P_GiveSecret(other, true, true, 3);
	EXPECT_EQ(sound.CountSounds(), 1u);
	// A finder the console player does not watch is still counted: five finds so far, so five
	// level secrets.
	EXPECT_EQ(level.found_secrets, 5);
}

} // namespace

namespace
{

// The status bar files the middle message under this id, which is built from four characters, and
// Shown detaches the message by it.
const uint32_t SecretMessageId = MakeMessageId('C', 'N', 'T', 'R');

// The console and a status bar to show the middle message on.
class SecretMessageTest : public SectorDamageTest
{
	FConsoleStateScope SavedConsoleState;

protected:
	// The frame buffer lives in the fixture: the collector of the set-up
	// must leave it alone.
	SecretMessageTest() { Framebuffer.ObjFlags |= ObjFixed; }

	void SetUp() override
	{
		// SetUp builds the console, points screen, StatusBar and SmallFont at objects the fixture
		// owns, and gives SECRETMESSAGE a known text. TearDown undoes these steps in reverse.
		SectorDamageTest::SetUp();
		C_InitConsole(640, 200, false);
		screen = &Framebuffer;
		Bar = new DBaseStatusBar(0, 320, 200);
		StatusBar = Bar;
		SavedSmallFont = SmallFont;
		SmallFont = &Font;
		GStrings.SetString("SECRETMESSAGE", "A hidden room!");
	}
	void TearDown() override
	{
		Bar->Destroy();
		StatusBar = nullptr;
		screen = nullptr;
		// SmallFont goes back to the saved pointer, so that later tests do not keep a pointer to
		// this fixture's destroyed Font.
		SmallFont = SavedSmallFont;
		C_DeinitConsole();
		showsecretsector = false;
		SectorDamageTest::TearDown();
	}

	// The middle message shown since the last call, or "" for none.
	std::string Shown()
	{
		// Detaching takes the message off the bar, so a second call without a new secret returns
		// empty. The last check of the test relies on this.
		DHUDMessage *msg = Bar->DetachMessage(SecretMessageId);
		if (msg == nullptr)
			return "";
		std::string text = msg->SourceText;
		msg->Destroy();
		return text;
	}

	TestFrameBuffer Framebuffer;
	DBaseStatusBar *Bar = nullptr;
	FFont Font;
	FFont *SavedSmallFont = nullptr;
};

TEST_F(SecretMessageTest, TheMessageNamesTheSectorWhenAsked)
{
	// The sector suffix appears only when showsecretsector is on and the number is 0 or more. -1
	// drops the suffix, and with print off no message is shown at all.
	struct Case
	{
		bool showsector;
		int sectornum;
		bool print;
		const char *shown;
	} cases[] = {
	    {false, 4, true, "A hidden room!"},
	    {true, 4, true, "A hidden room! (Sector 4)"},
	    {true, 0, true, "A hidden room! (Sector 0)"},
	    {true, -1, true, "A hidden room!"},
	    {true, 4, false, ""},
	};
	for (const Case &c : cases)
	{
		showsecretsector = c.showsector;
		// Only the message is asked for here; with the sound flag off, the sound harness is not
		// involved.
		P_GiveSecret(Pawn, c.print, false, c.sectornum);
		EXPECT_EQ(Shown(), c.shown) << c.showsector << " " << c.sectornum;
	}
	// Standing in a secret sector tells its number.
	showsecretsector = true;
	Room->Flags = SECF_SECRET;
	// The first tic in the secret sector shows Room's number and clears the secret, so the second
	// tic shows nothing.
	P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(Shown(), "A hidden room! (Sector " + std::to_string(Room->sectornum) + ")");
	P_PlayerInSpecialSector(&players[0]);
	EXPECT_EQ(Shown(), "");
}

} // namespace

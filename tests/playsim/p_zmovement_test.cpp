// Vertical movement: gravity, sinking in water, flying, landing and the
// missile impacts on floors and ceilings; and the landing helpers.

#include "combat/p_interaction.h"
#include "gameflow/d_dmflags.h"
#include "maploader/p_terrain.h"
#include "playsim/p_zmovement.h"
#include "playsim/tick_testing.h"
#include "support/native_lookup.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_skymap.h"
#include "textures/r_sky.h"

namespace
{

class ZMovementTest : public TickTest
{
	// The level's answers end with the case.
	FStandInsRestorer RestoreStandIns;

protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// Hits run the whole damage pipeline.
		UseLevelDamage();
		LoadLevel();
		// Saved only after the level is loaded, so TearDown restores the value the tests found.
		savedSky = skyflatnum;
	}
	void TearDown() override
	{
		// Restored before the base teardown runs, since the missile tests set it to their own
		// texture ids.
		skyflatnum = savedSky;
		TickTest::TearDown();
	}

	AActor *Thing(double z = 0., int column = 0)
	{
		// Column 1 puts a second thing in the neighbouring cell of the same row, as the floater
		// test does for its target.
		return Spawn(NamedClass("ZThing"), Grid->CenterX(column), Grid->CenterY(0), z);
	}

	// A missile class with a death state, and one for deaths in the sky.
	static PClassActor *ZRocket()
	{
		return NamedClass("ZRocket", {{.Label = "Spawn", .Frames = "THNG A 100"},
		                                 {.Label = "Death", .Frames = "THNG A 50"},
		                                 {.Label = "Death.Sky", .Frames = "THNG A 60"}});
	}
	static bool Exploded(AActor *missile, const char *state = "Death")
	{
		// A missile that explodes stays alive in the named state, with its missile flag cleared
		// and its velocity zeroed; one destroyed outright fails the first check.
		return !(missile->ObjFlags & ObjDestroyed) && missile->curstate == ZRocket()->FindStateByString(state, true) &&
		       !(missile->flags & MF_MISSILE) && missile->Vel == DVector3(0., 0., 0.);
	}

	FTextureID savedSky;
};

TEST_F(ZMovementTest, WalkingOffALedgeFallsWithTwiceTheGravityOnTheFirstTicOnly)
{
	AActor *actor = Thing(64.);
	actor->floorz = 0;
	// The second argument is the floor height the actor stood on before the move. Because it
	// equals pos.Z, the actor has just walked off, so this tic adds gravity twice (0 to -2) and
	// does not move it yet.
	P_ZMovement(actor, 64.);
	EXPECT_EQ(actor->pos.Z, 64.);
	EXPECT_EQ(actor->Vel.Z, -2.);
	// With the old floor at 0, the actor moves by -2 to 62, and only one unit of gravity is added,
	// giving -3.
	P_ZMovement(actor, 0.);
	EXPECT_EQ(actor->pos.Z, 62.);
	EXPECT_EQ(actor->Vel.Z, -3.);
}

TEST_F(ZMovementTest, GravityIsLevelTimesSectorTimesActor)
{
	AActor *actor = Thing(64.);
	Grid->Cell(0, 0)->gravity = 0.5;
	actor->Gravity = 0.25;
	level.gravity = 400;
	P_ZMovement(actor, actor->floorz);
	// 400 × 0.5 × 0.25 × 0.00125 = 0.0625, so one tic leaves Vel.Z at -0.0625.
	EXPECT_EQ(actor->Vel.Z, -(400 * 0.5 * 0.25 * 0.00125));
}

TEST_F(ZMovementTest, ThingsSinkInWaterTowardsTheirOwnSpeed)
{
	struct Case
	{
		const char *what;
		uint32_t flags;
		uint32_t flags3;
		int mass;
		double vz;
		double expected;
	};
	// From rest, a sinking thing gains a third of its own sinking speed. That speed is -0.0625 for
	// a dropped bonus, -20 for a mass of 10000 and -0.005 for a mass of 0. A dropped bonus already
	// at its speed keeps it, and a placed bonus does not sink at all.
	const Case cases[] = {
	    {"placed bonus", MF_SPECIAL, 0, 100, 0, 0},
	    {"dropped bonus", MF_SPECIAL | MF_DROPPED, 0, 100, 0, -0.0625 / 3},
	    {"dropped bonus, second tic", MF_SPECIAL | MF_DROPPED, 0, 100, -0.0625, -0.0625},
	    {"heavy monster from rest", 0, MF3_ISMONSTER, 10000, 0, -20. / 3},
	    {"heavy monster too fast", 0, MF3_ISMONSTER, 10000, -30, -22},
	    {"heavy monster just too fast", 0, MF3_ISMONSTER, 10000, -21, -20},
	    {"light monster", 0, MF3_ISMONSTER, 0, 0, -0.005 / 3},
	};
	Grid->Cell(0, 0)->Flags |= 0x10; // the sector's own friction
	// A friction of 1 leaves the expected values unscaled. With the default friction, as in the
	// next test, they are multiplied by it.
	Grid->Cell(0, 0)->friction = 1;
	for (const Case &c : cases)
	{
		AActor *actor = Thing(50.);
		actor->flags |= c.flags;
		actor->flags3 |= c.flags3;
		actor->Mass = c.mass;
		actor->waterlevel = 1;
		actor->Vel.Z = c.vz;
		P_ZMovement(actor, actor->floorz);
		EXPECT_EQ(actor->Vel.Z, c.expected) << c.what;
	}
}

TEST_F(ZMovementTest, WaterFrictionSlowsTheFall)
{
	AActor *actor = Thing(50.);
	actor->flags |= MF_SPECIAL | MF_DROPPED;
	actor->waterlevel = 1;
	const double friction = Grid->Cell(0, 0)->GetFriction(sector_t::floor);
	P_ZMovement(actor, actor->floorz);
	EXPECT_EQ(actor->Vel.Z, -0.0625 / 3 * friction);
}

TEST_F(ZMovementTest, AFlyingPlayerBobsAndIsDamped)
{
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), 0, 32.);
	body->flags |= MF_NOGRAVITY;
	body->Vel.Z = 1;
	level.maptime = 20; // 90 degrees: the highest bob
	P_ZMovement(body, body->floorz);
	// The first call moves from 32 by the velocity of 1 and adds the peak bob of 1/8, and the
	// damping shrinks the velocity below 1.
	EXPECT_EQ(body->pos.Z, 33. + 1. / 8);
	EXPECT_EQ(body->Vel.Z, 0.91796875);
	level.maptime = 60; // 270 degrees
	body->Vel.Z = 0;
	P_ZMovement(body, body->floorz);
	// At 270 degrees the bob is -1/8, and with no velocity it takes the 33.125 back down to 33.
	EXPECT_EQ(body->pos.Z, 33.);
}

TEST_F(ZMovementTest, FrozenCorpsesStopDeadOnAHardLanding)
{
	struct Case
	{
		double vz;
		bool stopsdead;
	};
	// Only the landing at -9 sets the tics to 1 and zeroes the sideways velocity. At -7 both stay
	// as they were, so the threshold lies between the two speeds.
	for (const Case c : {Case{-9, true}, Case{-7, false}})
	{
		AActor *corpse = Thing(2.);
		corpse->DamageType = NAME_Ice;
		corpse->tics = 50;
		corpse->Vel = DVector3(1., 0., c.vz);
		P_ZMovement(corpse, 0.);
		EXPECT_EQ(corpse->pos.Z, 0.);
		EXPECT_EQ(corpse->tics, c.stopsdead ? 1 : 50) << c.vz;
		EXPECT_EQ(corpse->Vel.X, c.stopsdead ? 0. : 1.) << c.vz;
		EXPECT_EQ(corpse->Vel.Z, 0.) << c.vz;
	}
}

TEST_F(ZMovementTest, MissilesMeetingTheFloor)
{
	const FTextureID sky(77);
	skyflatnum = sky;
	enum Outcome
	{
		Flies,
		Explodes,
		Bounces,
		Vanishes,
	};
	struct Case
	{
		const char *what;
		uint32_t flags3;
		uint32_t flags5;
		uint16_t bounce;
		bool skyfloor;
		Outcome outcome;
	};
	const Case cases[] = {
	    {"rocket", 0, 0, 0, false, Explodes},
	    {"rocket into sky", 0, 0, 0, true, Vanishes},
	    {"sky exploder", MF3_SKYEXPLODE, 0, 0, true, Explodes},
	    {"grenade", 0, 0, BOUNCE_BOUNCEONFLOORS, true, Bounces},
	    {"floor hugger", MF3_FLOORHUGGER, 0, 0, false, Flies},
	    {"floor hugger without drop-offs", MF3_FLOORHUGGER, MF5_NODROPOFF, 0, false, Explodes},
	    {"floor hugger without drop-offs into sky", MF3_FLOORHUGGER, MF5_NODROPOFF, 0, true, Vanishes},
	    {"no floor explosion", MF3_NOEXPLODEFLOOR, 0, 0, false, Flies},
	};
	for (const Case &c : cases)
	{
		AActor *missile = Spawn(ZRocket(), Grid->CenterX(0), Grid->CenterY(0), 3.);
		missile->flags |= MF_MISSILE | MF_NOGRAVITY;
		missile->flags3 |= c.flags3;
		missile->flags5 |= c.flags5;
		missile->bounceflags = c.bounce;
		missile->bouncefactor = 0.5;
		// An invalid texture id stands for an ordinary floor, since only the id stored in
		// skyflatnum counts as sky.
		missile->floorpic = c.skyfloor ? sky : FTextureID();
		missile->Vel.Z = -5;
		P_ZMovement(missile, missile->floorz);
		EXPECT_EQ(Gone(missile), c.outcome == Vanishes) << c.what;
		// A missile that vanished was destroyed, so none of its fields are checked.
		if (c.outcome == Vanishes)
			continue;
		EXPECT_EQ(missile->pos.Z, 0.) << c.what;
		EXPECT_EQ(Exploded(missile, c.skyfloor ? "Death.Sky" : "Death"), c.outcome == Explodes) << c.what;
		if (c.outcome == Bounces)
		{
			// Reflected off the floor at the bounce factor.
			EXPECT_EQ(missile->Vel.Z, 2.5) << c.what;
		}
		if (c.outcome == Flies)
		{
			EXPECT_TRUE(missile->flags & MF_MISSILE) << c.what;
		}
	}
}

TEST_F(ZMovementTest, MissilesMeetingTheCeiling)
{
	const FTextureID sky(78);
	skyflatnum = sky;
	AActor *rocket = Spawn(ZRocket(), Grid->CenterX(0), Grid->CenterY(0), 90.);
	rocket->flags |= MF_MISSILE | MF_NOGRAVITY;
	rocket->Vel.Z = 10;
	P_ZMovement(rocket, rocket->floorz);
	EXPECT_TRUE(Exploded(rocket));
	// The rocket is stopped at the ceiling of 128, less the 32 units of its height.
	EXPECT_EQ(rocket->pos.Z, 128. - 32.);

	AActor *skyward = Thing(90.);
	skyward->flags |= MF_MISSILE | MF_NOGRAVITY;
	skyward->ceilingpic = sky;
	skyward->Vel.Z = 10;
	P_ZMovement(skyward, skyward->floorz);
	// A plain thing that flies as a missile into a sky ceiling is removed, with no death state.
	EXPECT_TRUE(Gone(skyward));

	AActor *hugger = Spawn(ZRocket(), Grid->CenterX(0), Grid->CenterY(0), 90.);
	hugger->flags |= MF_MISSILE | MF_NOGRAVITY;
	hugger->flags3 |= MF3_CEILINGHUGGER;
	hugger->Vel.Z = 10;
	P_ZMovement(hugger, hugger->floorz);
	EXPECT_TRUE(hugger->flags & MF_MISSILE);
	EXPECT_EQ(hugger->Vel.Z, 0.);
}

TEST_F(ZMovementTest, LandingPlayersWaitToJumpAndLandHard)
{
	// The old falling damage hurts from a speed of 20, and hurts once.
	const int savedDmflags = *dmflags;
	SetServerVar(dmflags, DF_OLD_FALLDAMAGE);
	AActor *body = PlayerBody(Grid->CenterX(0), Grid->CenterY(0), 0, 25.);
	players[0].jumpTics = 0;
	body->Vel.Z = -25;
	P_ZMovement(body, body->floorz);
	// Landing at -25 starts a jump delay of 7 tics and brings one falling-damage call, because
	// under the old rule 25 exceeds 20.
	EXPECT_EQ(players[0].jumpTics, 7);
	EXPECT_EQ(CountCalls("P_DamageMobj"), 1);
	EXPECT_EQ(body->Vel.Z, 0.);

	body->pos.Z = 1;
	players[0].jumpTics = 3;
	body->Vel.Z = -2;
	P_ZMovement(body, body->floorz);
	// A gentle landing at -2 leaves the jump delay and the damage count untouched.
	EXPECT_EQ(players[0].jumpTics, 3);
	EXPECT_EQ(CountCalls("P_DamageMobj"), 1);
	SetServerVar(dmflags, savedDmflags);
}

TEST_F(ZMovementTest, MonstersFallingFastDieWhereTheLevelAsks)
{
	struct Case
	{
		bool levelflag;
		bool nofallingsector;
		double vz;
		bool hurt;
	};
	const Case cases[] = {
	    {true, false, -24, true},
	    {true, false, -23, false},
	    {false, false, -30, false},
	    {true, true, -30, false},
	};
	for (const Case &c : cases)
	{
		// Cleared for each case, so a damage call recorded in an earlier case cannot satisfy a
		// later one.
		HeardLog().Clear();
		level.flags2 = c.levelflag ? uint32_t(LEVEL2_MONSTERFALLINGDAMAGE) : 0u;
		Grid->Cell(0, 0)->Flags = c.nofallingsector ? 0x2u : 0u;
		AActor *monster = Thing(10.);
		monster->flags3 |= MF3_ISMONSTER;
		monster->Vel.Z = c.vz;
		P_ZMovement(monster, monster->floorz);
		// Falling damage here is the huge fixed amount of the Falling type. It comes only when the
		// level flag is set, the landing is at -24 or faster, and the sector flag set in the last
		// case is absent.
		EXPECT_EQ(Recorded(StandInCall("P_DamageMobj", monster, nullptr, nullptr, 1000000, FName(NAME_Falling), 0,
		              DAngle(0.))),
		    c.hurt)
		    << c.vz << c.levelflag << c.nofallingsector;
	}
}

TEST_F(ZMovementTest, SmashableThingsBreakAndSkullsBounceOnLanding)
{
	AActor *pot = Thing(1.);
	pot->flags7 |= MF7_SMASHABLE;
	pot->health = 15;
	pot->Vel.Z = -3;
	P_ZMovement(pot, pot->floorz);
	// A smashable thing is damaged by exactly its health, 15, with the Smash type.
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", pot, nullptr, nullptr, 15, FName(NAME_Smash), 0, DAngle(0.))));

	AActor *skull = Thing(90.);
	skull->flags |= MF_SKULLFLY | MF_NOGRAVITY;
	skull->Vel.Z = 10;
	P_ZMovement(skull, skull->floorz);
	EXPECT_EQ(skull->Vel.Z, -10.);
	// A flying skull stops at 96, the ceiling less its height, and its upward speed is reversed.
	EXPECT_EQ(skull->pos.Z, 96.);
}

TEST_F(ZMovementTest, FloatersMoveTowardsTheirTargetsHeight)
{
	AActor *target = Thing(80., 1);
	AActor *floater = Thing(20.);
	floater->flags |= MF_FLOAT | MF_NOGRAVITY;
	// The float speed is the step taken each tic, so 20 becomes 24.
	floater->FloatSpeed = 4;
	floater->target = target;
	// 128 units away and 76 below the target's middle: 128 < 3 x 76.
	P_ZMovement(floater, floater->floorz);
	EXPECT_EQ(floater->pos.Z, 24.);
	floater->pos.Z = 70;
	// 26 below: 128 is not within 3 x 26.
	P_ZMovement(floater, floater->floorz);
	EXPECT_EQ(floater->pos.Z, 70.);
}

TEST_F(ZMovementTest, HitFloorSplashesOnlyOnTheSectorsOwnLiquidFloor)
{
	const unsigned saved = Terrains.Size();
	const int savedDefault = DefaultTerrainType;
	FTerrainDef water;
	water.IsLiquid = true;
	Terrains.Push(water);
	// A floor without a terrain of its own takes its texture's, here a dry
	// one.
	Terrains.Push(FTerrainDef());
	// The dry terrain becomes the default, which the last check falls back to.
	DefaultTerrainType = int(saved) + 1;
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = int(saved);

	AActor *actor = Thing(0.);
	// Splashes only at rest on the floor, on the sector's own liquid terrain, and not when the
	// sector has a height sector.
	EXPECT_TRUE(P_HitFloor(actor));
	actor->pos.Z = 8;
	EXPECT_FALSE(P_HitFloor(actor));
	actor->pos.Z = 0;
	Grid->Cell(0, 0)->heightsec = Grid->Cell(1, 0);
	EXPECT_FALSE(P_HitFloor(actor));
	Grid->Cell(0, 0)->heightsec = nullptr;
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = -1;
	EXPECT_FALSE(P_HitFloor(actor));
	// The terrain table and default are put back so other tests see them unchanged.
	Terrains.Resize(saved);
	DefaultTerrainType = savedDefault;
}

TEST_F(ZMovementTest, TouchyThingsGoOffOnAHardLanding)
{
	AActor *mine = Thing(0.);
	mine->flags6 |= MF6_TOUCHY | MF6_ARMED;
	mine->health = 20;
	mine->Vel.Z = -5;
	// At -5 nothing happens. At -6 the armed mine is damaged by its whole health with the Crush
	// type and disarmed. P_HitFloor returns false both times because this floor has no liquid
	// terrain.
	EXPECT_FALSE(P_HitFloor(mine));
	EXPECT_EQ(CountCalls("P_DamageMobj"), 0);
	mine->Vel.Z = -6;
	EXPECT_FALSE(P_HitFloor(mine));
	EXPECT_TRUE(Recorded(StandInCall("P_DamageMobj", mine, nullptr, nullptr, 20, FName(NAME_Crush), 8, DAngle(0.))));
	EXPECT_FALSE(mine->flags6 & MF6_ARMED);
}

TEST_F(ZMovementTest, TheFloorTypeIsTheActorsOwnOrTheSectors)
{
	AActor *actor = Thing(0.);
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = 3;
	// -1 makes the thing take the sector's floor terrain, and any other value is its own.
	actor->floorterrain = -1;
	EXPECT_EQ(P_GetThingFloorType(actor), 3);
	actor->floorterrain = 5;
	EXPECT_EQ(P_GetThingFloorType(actor), 5);
}

TEST_F(ZMovementTest, HittingFloorAndCeilingTriggersTheSectorsActions)
{
	AActor *watcher = ActionTarget(Grid->Cell(0, 0));
	(void)watcher;
	// Solid 3D floors with a surface exactly at the floor and at the
	// ceiling: their control sectors' actions run as well.
	sector_t *under = Grid->Cell(2, 1), *over = Grid->Cell(1, 1);
	ActionTarget(under);
	ActionTarget(over);
	AActor *faller = Thing(2.);
	// The 3D floor's top lies exactly at the faller's floor, so landing triggers both the sector's
	// action and the control sector's, making 2 calls.
	FSolid3DFloor ledge(Grid->Cell(0, 0), under, faller->floorz - 16, faller->floorz);
	faller->Vel.Z = -4;
	P_ZMovement(faller, faller->floorz);
	EXPECT_EQ(CountCalls("SectorAction.TriggerAction"), 2);
	EXPECT_TRUE(Recorded(StandInCall("SectorAction.TriggerAction", under->sectornum, faller, 4)));
	AActor *riser = Thing(94.);
	// The lintel's bottom lies at the riser's ceiling, so hitting it adds two more calls, 4 in
	// all.
	FSolid3DFloor lintel(Grid->Cell(0, 0), over, riser->ceilingz, riser->ceilingz + 16);
	riser->flags |= MF_NOGRAVITY;
	riser->Vel.Z = 4;
	P_ZMovement(riser, riser->floorz);
	EXPECT_EQ(CountCalls("SectorAction.TriggerAction"), 4);
	EXPECT_TRUE(Recorded(StandInCall("SectorAction.TriggerAction", over->sectornum, riser, 8)));
}

TEST_F(ZMovementTest, TheHitFloorNativeAnswersAsTheEngine)
{
	const unsigned saved = Terrains.Size();
	FTerrainDef water;
	water.IsLiquid = true;
	Terrains.Push(water);
	Grid->Cell(0, 0)->terrainnum[sector_t::floor] = int(saved);
	AActor *actor = Thing(0.);
	const AFuncDesc *desc = FindNativeRecord("AActor", "HitFloor");
	ASSERT_NE(desc, nullptr);
	for (double z : {0., 4.})
	{
		actor->pos.Z = z;
		// The actor goes in as the native's only argument and doubles as its default.
		VMValue params[] = {VMValue(static_cast<DObject *>(actor))};
		TArray<VMValue> defaults;
		defaults.Push(params[0]);
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		// The native reports one return value, which is 1 on the liquid floor at z 0 and 0 at z 4.
		EXPECT_EQ(desc->Function(params, defaults, 1, &ret, 1), 1);
		EXPECT_EQ(result, z == 0 ? 1 : 0);
	}
	Terrains.Resize(saved);
}

} // namespace

// The explosion of a missile: the impacts it survives, the death state for
// what it hit, the sky, the wall decal, the death sound and the look of the
// explosion.

#include "actors/dehacked/dehinfo.h"
#include "console/c_cvars.h"
#include "playsim/actor_random.h"
#include "playsim/missile_testing.h"
#include "support/decal_probe.h"
#include "support/sound_harness.h"

// Both cvars are set by individual tests, and TearDown resets them to true and false, so every
// test starts from those values.
EXTERN_CVAR(Bool, cl_missiledecals)
EXTERN_CVAR(Bool, addrocketexplosion)

namespace
{

// Fixture for P_ExplodeMissile. SetUp looks up the Rocket class and copies the global deh record.
// TearDown puts back deh and both cvars and destroys the test decals before the base teardown
// runs.
class ExplodeMissileTest : public MissileTest
{
protected:
	void SetUp() override
	{
		MissileTest::SetUp();
		Rocket = MissileClass("Rocket");
		// The whole deh record is copied because the explosion-style test writes ExplosionStyle
		// and ExplosionAlpha into the global.
		SavedDeh = deh;
	}
	void TearDown() override
	{
		deh = SavedDeh;
		cl_missiledecals = true;
		addrocketexplosion = false;
		DestroyTestDecals();
		MissileTest::TearDown();
	}
	// Spawns a missile of cls, or Rocket when cls is null. It is given a velocity of (3, 4, 5),
	// MF_SHOOTABLE and the rocket trail effect, so a test can check that an explosion clears each
	// of them.
	AActor *Flying(PClassActor *cls = nullptr, double x = 0., double y = 0., double z = 32.)
	{
		AActor *missile = Spawn(cls != nullptr ? cls : Rocket, x, y, z);
		missile->Vel = DVector3(3., 4., 5.);
		missile->flags |= MF_SHOOTABLE;
		missile->effects = FX_ROCKETTRAIL;
		return missile;
	}
	// The room's wall along x = originx, seen from inside.
	line_t *WestWall() const
	{
		// Returns the first level line whose two vertices both lie at x = originx, or null if
		// there is none. Callers assert that the result is non-null before using it.
		for (line_t &line : level.lines)
		{
			if (line.v1->x == Grid->Desc.originx && line.v2->x == Grid->Desc.originx)
				return &line;
		}
		return nullptr;
	}

	PClassActor *Rocket = nullptr;
	DehInfo SavedDeh;
};

TEST_F(ExplodeMissileTest, AnExplosionStopsTheMissileAndEndsItsFlight)
{
	AActor *missile = Flying();
	P_ExplodeMissile(missile, nullptr, nullptr);
	EXPECT_EQ(missile->Vel, DVector3(0., 0., 0.));
	EXPECT_EQ(missile->effects, 0);
	EXPECT_FALSE(missile->flags & MF_SHOOTABLE);
	EXPECT_FALSE(missile->flags & MF_MISSILE);
	EXPECT_EQ(missile->curstate, StateOf(Rocket, "Death"));
	// No MF4_RANDOMIZE is set, so the tic count is the Death state's own, unshortened by a random
	// draw.
	EXPECT_EQ(missile->tics, 50);
}

TEST_F(ExplodeMissileTest, ACountingMissileSurvivesTwoImpactsAndExplodesOnTheThird)
{
	AActor *missile = Flying();
	// With MF3_EXPLOCOUNT and DefThreshold 3, each impact raises threshold by one. Impacts 1 and 2
	// leave flight, velocity and state as they were, and the third makes the missile explode.
	missile->flags3 |= MF3_EXPLOCOUNT;
	missile->DefThreshold = 3;
	for (int impact = 1; impact <= 2; impact++)
	{
		P_ExplodeMissile(missile, nullptr, nullptr);
		EXPECT_EQ(missile->threshold, impact);
		EXPECT_TRUE(missile->flags & MF_MISSILE) << impact;
		EXPECT_EQ(missile->Vel, DVector3(3., 4., 5.)) << impact;
		EXPECT_EQ(missile->curstate, StateOf(Rocket, "Spawn")) << impact;
	}
	P_ExplodeMissile(missile, nullptr, nullptr);
	EXPECT_FALSE(missile->flags & MF_MISSILE);
	EXPECT_EQ(missile->curstate, StateOf(Rocket, "Death"));
}

TEST_F(ExplodeMissileTest, TheStateFitsWhatWasHit)
{
	// PlainMissile has only Spawn and Death states, so the rows that use it check that a missing
	// Crash or Death.Extreme state falls back to Death.
	PClassActor *plain = Class("PlainMissile", {{.Label = "Spawn", .Frames = "THNG A 100"},
	                                               {.Label = "Death", .Frames = "THNG A 50"}});
	Defaults(plain)->flags |= MF_MISSILE;
	struct Case
	{
		const char *what;
		bool target;
		uint32_t flags;   // of the target
		uint32_t flags6;
		bool plainclass;
		const char *state;
	};
	// A target that is shootable, a corpse or already killed gives Death.Extreme, or Crash when it
	// also has MF_NOBLOOD. A target with none of those flags gives Death even when it is
	// bloodless, as does hitting nothing.
	const Case cases[] = {
	    {"nothing", false, 0, 0, false, "Death"},
	    {"a monster", true, MF_SHOOTABLE, 0, false, "Death.Extreme"},
	    {"a bloodless monster", true, MF_SHOOTABLE | MF_NOBLOOD, 0, false, "Crash"},
	    {"a bloodless monster, no crash state", true, MF_SHOOTABLE | MF_NOBLOOD, 0, true, "Death"},
	    {"a monster, no extreme state", true, MF_SHOOTABLE, 0, true, "Death"},
	    {"a corpse", true, MF_CORPSE, 0, false, "Death.Extreme"},
	    {"a killed monster", true, 0, MF6_KILLED, false, "Death.Extreme"},
	    {"a bloodless corpse", true, MF_CORPSE | MF_NOBLOOD, 0, false, "Crash"},
	    {"a wall of a thing", true, 0, 0, false, "Death"},
	    {"a bloodless wall of a thing", true, MF_NOBLOOD, 0, false, "Death"},
	};
	for (const Case &c : cases)
	{
		PClassActor *cls = c.plainclass ? plain : Rocket;
		AActor *missile = Flying(cls);
		AActor *target = nullptr;
		if (c.target)
		{
			target = Shooter(200., 0.);
			// MF_SOLID is cleared and the case's flags are ORed in, so the chosen state depends on
			// the row's flags and not on the shooter's solidity.
			target->flags = (target->flags & ~MF_SOLID) | c.flags;
			target->flags6 |= c.flags6;
		}
		P_ExplodeMissile(missile, nullptr, target);
		EXPECT_EQ(missile->curstate, cls->FindStateByString(c.state, true)) << c.what;
	}
}

TEST_F(ExplodeMissileTest, WhatWasHitBecomesTheMissilesPointersByFlag)
{
	struct Case
	{
		uint32_t flags7;
		bool target, master, tracer;
	};
	// Each MF7_HIT flag copies the victim into its own pointer. Without the flag, target keeps the
	// shooter, and master and tracer stay null.
	const Case cases[] = {
	    {0, false, false, false},
	    {MF7_HITTARGET, true, false, false},
	    {MF7_HITMASTER, false, true, false},
	    {MF7_HITTRACER, false, false, true},
	    {MF7_HITTARGET | MF7_HITMASTER | MF7_HITTRACER, true, true, true},
	};
	for (const Case &c : cases)
	{
		AActor *shooter = Shooter(-100., 0.);
		AActor *victim = Target(100., 0.);
		AActor *missile = Flying();
		missile->target = shooter;
		missile->flags7 |= c.flags7;
		P_ExplodeMissile(missile, nullptr, victim);
		EXPECT_EQ(missile->target.Get(), c.target ? victim : shooter) << c.flags7;
		EXPECT_EQ(missile->master.Get(), c.master ? victim : nullptr) << c.flags7;
		EXPECT_EQ(missile->tracer.Get(), c.tracer ? victim : nullptr) << c.flags7;
		// Without a victim nothing changes.
		AActor *other = Flying();
		other->target = shooter;
		other->flags7 |= c.flags7;
		P_ExplodeMissile(other, nullptr, nullptr);
		EXPECT_EQ(other->target.Get(), shooter);
	}
}

TEST_F(ExplodeMissileTest, TheSkySwallowsMissilesUnlessTheyExplodeThere)
{
	PClassActor *plain = Class("PlainMissile", {{.Label = "Spawn", .Frames = "THNG A 100"},
	                                               {.Label = "Death", .Frames = "THNG A 50"}});
	line_t *horizon = WestWall();
	ASSERT_NE(horizon, nullptr);
	// The line gets special 9 and is passed as the hit line in the rows marked horizonline.
	horizon->special = 9;
	struct Case
	{
		const char *what;
		bool onsky;
		bool horizonline;
		bool skyexplode;
		PClassActor *cls;
		const char *state; // null: gone
	};
	// Without MF3_SKYEXPLODE, both the sky row and the horizon row remove the missile. With the
	// flag, the missile enters Death.Sky, or Death when its class has no such state.
	const Case cases[] = {
	    {"sky", true, false, false, Rocket, nullptr},
	    {"horizon", false, true, false, Rocket, nullptr},
	    {"sky exploder in the sky", true, false, true, Rocket, "Death.Sky"},
	    {"sky exploder at the horizon", false, true, true, Rocket, "Death.Sky"},
	    {"sky exploder without a sky state", true, false, true, plain, "Death"},
	};
	for (const Case &c : cases)
	{
		// The missile starts 10 units east of the west wall, inside the room.
		AActor *missile = Flying(c.cls, Grid->Desc.originx + 10., 0.);
		// PlainMissile in this test gets no MF_MISSILE in its defaults, so the flag is set on each
		// missile directly.
		missile->flags |= MF_MISSILE;
		if (c.skyexplode)
			missile->flags3 |= MF3_SKYEXPLODE;
		// The fourth argument says that the missile hit the sky. The horizon rows pass it as false
		// and give the line instead.
		P_ExplodeMissile(missile, c.horizonline ? horizon : nullptr, nullptr, c.onsky);
		EXPECT_EQ(Gone(missile), c.state == nullptr) << c.what;
		if (c.state != nullptr)
		{
			EXPECT_EQ(missile->curstate, c.cls->FindStateByString(c.state, true)) << c.what;
		}
	}
}

TEST_F(ExplodeMissileTest, AWallHitLeavesTheDecalAtTheNearestPointOfTheWall)
{
	line_t *wall = WestWall();
	ASSERT_NE(wall, nullptr);
	const int side = wall->sidedef[0]->Index;
	const double x = Grid->Desc.originx;
	const double low = std::min(wall->v1->y, wall->v2->y), high = std::max(wall->v1->y, wall->v2->y);
	FDecalTemplate decal7 = NumberedDecal(7, TexMan.CheckForTexture("WALL", TEXUSE_Wall));
	FDecalBase *const generator = &decal7;
	struct Case
	{
		const char *what;
		double y;
		bool decals;
		bool generator;
		double decaly; // of the decal
	};
	// The decal goes at the wall's x, the missile's z, and the missile's y clamped to the wall's
	// extent. For example, y = low - 50 puts the decal at y = low.
	const Case cases[] = {
	    {"in front", 100., true, true, 100.},
	    {"off the south end", low - 50., true, true, low},
	    {"off the north end", high + 50., true, true, high},
	    {"decals off", 100., false, true, 0.},
	    {"no decal generator", 100., true, false, 0.},
	};
	for (const Case &c : cases)
	{
		cl_missiledecals = c.decals;
		AActor *missile = Flying(nullptr, x + 5., 0., 40.);
		// Placed without a position check, as a missile that flew there.
		missile->pos = DVector3(x + 5., c.y, 40.);
		missile->DecalGenerator = c.generator ? generator : nullptr;
		// Decals are cleared before each explosion, so the counts below see only this explosion's
		// decal.
		DestroyTestDecals();
		P_ExplodeMissile(missile, wall, nullptr);
		// A decal is made only when cl_missiledecals is on and the missile has a decal generator.
		// Dropping either one leaves no decal at all.
		const bool made = c.decals && c.generator;
		EXPECT_EQ(ImpactDecals().size(), made ? 1u : 0u) << c.what;
		if (made)
		{
			EXPECT_EQ(DecalsOnSide(wall->sidedef[0]),
			    std::vector<std::string>{ExpectDecal(7, DVector3(x, c.decaly, 40.), side, false, 0)})
			    << c.what;
		}
	}
}

TEST_F(ExplodeMissileTest, TheDecalGoesOnTheSideTheMissileIsOn)
{
	// The line between the first two cells of the default grid, the
	// floors raised so that the explosions below them mark the line's
	// lower parts from either side.
	Grid.reset();
	GridLevelDesc raised;
	raised.heights.assign(size_t(raised.columns * raised.rows), {int16_t(24), int16_t(128)});
	LoadLevel(raised);
	line_t *line = Grid->Between(Grid->Cell(0, 0), Grid->Cell(1, 0));
	ASSERT_NE(line, nullptr);
	ASSERT_NE(line->sidedef[1], nullptr);
	const FTextureID pic = TexMan.CheckForTexture("WALL", TEXUSE_Wall);
	for (side_t *side : line->sidedef)
		side->SetTexture(side_t::bottom, pic);
	const double x = line->v1->x;
	FDecalTemplate decal3 = NumberedDecal(3, pic);
	FDecalBase *const generator = &decal3;
	// Which side of the line the front is.
	const bool frontIsEast = line->frontsector == Grid->Cell(1, 0);
	struct Case
	{
		const char *what;
		double dx;
		bool front;
	};
	const Case cases[] = {
	    {"front side", frontIsEast ? 5. : -5., true},
	    {"back side", frontIsEast ? -5. : 5., false},
	    {"exactly on the line", 0., true},
	};
	for (const Case &c : cases)
	{
		AActor *missile = Flying(nullptr, Grid->CenterX(0), Grid->CenterY(0), 20.);
		// After spawning at the cell centre, the missile is moved without a check to x + dx. A dx
		// of 0 puts it exactly on the line, which the table expects to mark the front side.
		missile->pos = DVector3(x + c.dx, Grid->CenterY(0), 20.);
		missile->DecalGenerator = generator;
		DestroyTestDecals();
		P_ExplodeMissile(missile, line, nullptr);
		side_t *hit = line->sidedef[c.front ? 0 : 1];
		EXPECT_EQ(DecalsOnSide(hit),
		    std::vector<std::string>{ExpectDecal(3, DVector3(x, Grid->CenterY(0), 20.), hit->Index, false, 0)})
		    << c.what;
		// Exactly one impact decal overall, so the other side got none.
		EXPECT_EQ(ImpactDecals().size(), 1u) << c.what;
	}
}

TEST_F(ExplodeMissileTest, TheDeathSoundPlaysOnTheVoiceChannel)
{
	AActor *missile = Flying();
	missile->DeathSound = FSoundID(12);
	HeardLog().Clear();
	P_ExplodeMissile(missile, nullptr, nullptr);
	// The recorded arguments are the missile, 2, the death sound, 1 and 1. With MF3_FULLVOLDEATH
	// the last argument becomes 0.
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", missile, 2, FSoundID(12), 1., 1.)));

	AActor *loud = Flying();
	loud->DeathSound = FSoundID(12);
	loud->flags3 |= MF3_FULLVOLDEATH;
	HeardLog().Clear();
	P_ExplodeMissile(loud, nullptr, nullptr);
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", loud, 2, FSoundID(12), 1., 0.)));

	// This missile never gets a DeathSound, so no sound call is made.
	AActor *silent = Flying();
	HeardLog().Clear();
	P_ExplodeMissile(silent, nullptr, nullptr);
	EXPECT_EQ(CountCalls("S_Sound"), 0);
}

TEST_F(ExplodeMissileTest, PatchedExplosionsTakeThePatchStyleOrATranslucentOne)
{
	struct Case
	{
		const char *what;
		bool dehexplosion;
		uint8_t style;
		double alpha;
		bool addrocket;
		int expectedstyle; // -1: left as it was
		double expectedalpha;
	};
	// Without MF5_DEHEXPLOSION, style and alpha stay as they were. With it, a deh style other than
	// 255 is copied with the deh alpha. With 255, addrocketexplosion chooses additive at alpha 1,
	// and otherwise translucent at 0.6666.
	const Case cases[] = {
	    {"not patched", false, STYLE_Subtract, 0.25, true, -1, 1.},
	    {"patch style", true, STYLE_Subtract, 0.25, true, STYLE_Subtract, 0.25},
	    {"no patch style", true, 255, 0.25, false, STYLE_Translucent, 0.6666},
	    {"no patch style, additive", true, 255, 0.25, true, STYLE_Add, 1.},
	};
	for (const Case &c : cases)
	{
		deh.ExplosionStyle = c.style;
		deh.ExplosionAlpha = c.alpha;
		addrocketexplosion = c.addrocket;
		AActor *missile = Flying();
		// Starting every missile at normal style and alpha 1 is what lets the unpatched row check
		// that nothing changed.
		missile->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		missile->Alpha = 1.;
		if (c.dehexplosion)
			missile->flags5 |= MF5_DEHEXPLOSION;
		P_ExplodeMissile(missile, nullptr, nullptr);
		const int style = c.expectedstyle < 0 ? STYLE_Normal : c.expectedstyle;
		EXPECT_TRUE(missile->RenderStyle == LegacyRenderStyles[style]) << c.what;
		EXPECT_EQ(missile->Alpha, c.expectedalpha) << c.what;
	}
}

TEST_F(ExplodeMissileTest, ARandomizedExplosionIsShortenedByADraw)
{
	for (int seed = 1; seed <= 4; seed++)
	{
		AActor *missile = Flying();
		missile->flags4 |= MF4_RANDOMIZE;
		// The generator is seeded twice with the same seed, so the draw taken here equals the one
		// P_ExplodeMissile makes. The tics then drop by its low two bits; for example, a draw of 6
		// gives 50 - 2 = 48.
		pr_explodemissile.Init(seed);
		const int draw = pr_explodemissile();
		pr_explodemissile.Init(seed);
		P_ExplodeMissile(missile, nullptr, nullptr);
		EXPECT_EQ(missile->tics, 50 - (draw & 3)) << seed;
	}
}

TEST_F(ExplodeMissileTest, TheScriptNativeExplodes)
{
	AActor *missile = Flying();
	AActor *victim = Target(100., 0.);
	// The script arguments are the missile, a null line, the victim and 0 for the sky argument.
	// With a victim, the state is Death.Extreme, as in the state table.
	CallNative("ExplodeMissile", {Obj(missile), Ptr(nullptr), Obj(victim), VMValue(0)}, 0);
	EXPECT_EQ(missile->curstate, StateOf(Rocket, "Death.Extreme"));
	AActor *skyward = Flying();
	// Passing 1 as the last argument acts like a sky hit, and without MF3_SKYEXPLODE the missile
	// is removed.
	CallNative("ExplodeMissile", {Obj(skyward), Ptr(nullptr), Obj(nullptr), VMValue(1)}, 0);
	EXPECT_TRUE(Gone(skyward));
}

} // namespace

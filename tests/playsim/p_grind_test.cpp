// Crushing: corpses turn into gibs, a crush state or a flat body; touchy
// things go off; the rest say whether they take crush damage. And the crash
// state of corpses reaching the floor.

#include "gameflow/d_dmflags.h"
#include "playsim/tick_testing.h"
#include "support/sound_harness.h"
#include "support/standins_restorer.h"
#include "support/world_standins.h"

namespace
{

// Fixture that loads a level with the whole damage pipeline. Every RealGibs actor it collects goes
// onto Made, so teardown removes the gibs with the other spawned actors.
class GrindTest : public TickTest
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
		// Compat flags are cleared after loading so each case starts on modern behaviour; the
		// generic-crush test sets COMPATF_CORPSEGIBS itself.
		i_compatflags = 0;
	}
	void TearDown() override
	{
		Gibs(); // the gibs go before the level
		TickTest::TearDown();
	}

	// A bleeding corpse of a class with the rows' states.
	AActor *Corpse(PClassActor *cls, int column = 0)
	{
		// The column picks the grid cell, so several corpses in one test stand apart.
		AActor *corpse = Spawn(cls, Grid->CenterX(column), Grid->CenterY(0));
		corpse->flags |= MF_CORPSE | MF_SOLID;
		// Negative health marks the actor as dead. The blood translation and alpha are
		// recognisable values that the gib test expects to find copied onto the gibs.
		corpse->health = -10;
		corpse->BloodTranslation = 0x77;
		corpse->Alpha = 0.5;
		return corpse;
	}

	// Walks every live RealGibs thinker and returns them. Each one is also handed to Made, so gibs
	// spawned by Grind are cleaned up even when a test never looks at them.
	std::vector<AActor *> Gibs()
	{
		std::vector<AActor *> gibs;
		FThinkerIterator it(NamedClass("RealGibs"));
		while (DThinker *t = it.Next())
		{
			gibs.push_back(static_cast<AActor *>(t));
			Made.push_back(static_cast<AActor *>(t));
		}
		return gibs;
	}
};

TEST_F(GrindTest, ACorpseWithACrushStateEntersItAndLiesFlat)
{
	PClassActor *cls = Class("GrindCrush", {{.Label = "Spawn", .Frames = "THNG A -1"}, {.Label = "Crush", .Frames = "THNG A 5"}});
	AActor *corpse = Corpse(cls);
	// Grind answers false for a corpse, because the crush hurts nothing.
	EXPECT_FALSE(corpse->Grind(false));
	EXPECT_EQ(corpse->curstate, corpse->FindState(NAME_Crush));
	EXPECT_FALSE(corpse->flags & MF_SOLID);
	EXPECT_TRUE(corpse->flags3 & MF3_DONTGIB);
	EXPECT_EQ(corpse->Height, 0.);
	EXPECT_EQ(corpse->radius, 0.);
	// Entering the crush state makes no sound; only the gib path plays one.
	EXPECT_EQ(CountCalls("S_Sound"), 0);
	EXPECT_TRUE(Gibs().empty());
}

TEST_F(GrindTest, ACorpseWithoutACrushStateTurnsIntoGibs)
{
	NamedClass("RealGibs");
	PClassActor *cls = Class("GrindPlain");
	AActor *corpse = Corpse(cls);
	const DVector3 at = corpse->pos;
	EXPECT_FALSE(corpse->Grind(false));
	EXPECT_TRUE(Gone(corpse));
	std::vector<AActor *> gibs = Gibs();
	ASSERT_EQ(gibs.size(), 1u);
	EXPECT_EQ(gibs[0]->pos, at);
	// The gibs take the corpse's BloodTranslation as their Translation.
	EXPECT_EQ(gibs[0]->Translation, 0x77u);
	EXPECT_EQ(gibs[0]->Alpha, 0.5);
	EXPECT_EQ(gibs[0]->Height, 0.);
	EXPECT_EQ(gibs[0]->radius, 0.);
	EXPECT_EQ(CountCalls("S_Sound"), 1);
}

TEST_F(GrindTest, CorpsesThatCannotGibLieFlat)
{
	struct Case
	{
		const char *what;
		bool dontcrunch;
		bool noblood;
		bool gibsshown;
	};
	// Two ways to fall back to a flat body: the game info forbids crunching, or the gib sprite has
	// no frames to show.
	const Case cases[] = {
	    {"game says do not crunch", true, false, true},
	    {"no gib sprite", false, false, false},
	};
	PClassActor *gibs = NamedClass("RealGibs");
	const int gibsprite = Defaults(gibs)->SpawnState->sprite;
	for (const Case &c : cases)
	{
		gameinfo.dontcrunchcorpses = c.dontcrunch;
		// The frame count is restored right after Grind, so later cases and tests see the real
		// sprite.
		const uint8_t frames = sprites[gibsprite].numFrames;
		if (!c.gibsshown)
			sprites[gibsprite].numFrames = 0;
		AActor *corpse = Corpse(Class("GrindFlat"));
		EXPECT_FALSE(corpse->Grind(false)) << c.what;
		sprites[gibsprite].numFrames = frames;
		EXPECT_FALSE(Gone(corpse)) << c.what;
		EXPECT_FALSE(corpse->flags & MF_SOLID) << c.what;
		EXPECT_TRUE(corpse->flags3 & MF3_DONTGIB) << c.what;
		EXPECT_EQ(corpse->Height, 0.) << c.what;
		EXPECT_TRUE(Gibs().empty()) << c.what;
		// Reset here so the next case decides crunching only by its own setting.
		gameinfo.dontcrunchcorpses = false;
	}
}

TEST_F(GrindTest, TheGenericCrushServesOldMapsOnly)
{
	PClassActor *cls = Class("GrindGeneric", {{.Label = "Spawn", .Frames = "THNG A -1"}, {.Label = "GenericCrush", .Frames = "THNG A -1"}});
	NamedClass("RealGibs");
	AActor *modern = Corpse(cls, 0);
	// Without the compat flag, the GenericCrush state is ignored and the corpse still turns into
	// gibs.
	modern->Grind(false);
	EXPECT_TRUE(Gone(modern));

	i_compatflags = COMPATF_CORPSEGIBS;
	AActor *old = Corpse(cls, 1);
	old->Grind(false);
	EXPECT_FALSE(Gone(old));
	EXPECT_EQ(old->curstate, old->FindState(NAME_GenericCrush));
	EXPECT_EQ(old->Translation, 0x77u);
	// Under the old-map flag, the corpse enters GenericCrush and plays the falling-splat sound on
	// channel 4.
	EXPECT_TRUE(Recorded(StandInCall("S_Sound", old, 4, FSoundID("misc/fallingsplat"), 1., double(1.001f))));

	AActor *body = Corpse(cls, 2);
	// Player bodies never take the generic crush state. The borrowed player slot is cleared
	// afterwards so teardown does not see it.
	body->player = &players[1];
	body->Grind(false);
	EXPECT_NE(body->curstate, body->FindState(NAME_GenericCrush));
	body->player = nullptr;
}

TEST_F(GrindTest, CrushedPlayerCorpsesStayInvisibleAndIceCorpsesShatter)
{
	NamedClass("RealGibs");
	PClassActor *cls = Class("GrindBody");
	AActor *body = Corpse(cls, 0);
	// A player's corpse is not removed: it becomes noclipping, ungibbable and invisible.
	body->player = &players[2];
	body->Grind(false);
	EXPECT_FALSE(Gone(body));
	EXPECT_TRUE(body->flags & MF_NOCLIP);
	EXPECT_TRUE(body->flags3 & MF3_DONTGIB);
	EXPECT_TRUE(body->renderflags & RF_INVISIBLE);
	body->player = nullptr;

	AActor *statue = Corpse(cls, 1);
	// An ice corpse is not gibbed. Its state time drops to one tic and its motion stops, so it
	// shatters on the next tic.
	statue->flags |= MF_ICECORPSE | MF_NOBLOOD;
	statue->Vel = DVector3(1., 2., 3.);
	statue->tics = 40;
	statue->Grind(false);
	EXPECT_FALSE(Gone(statue));
	EXPECT_EQ(statue->tics, 1);
	EXPECT_EQ(statue->Vel, DVector3(0., 0., 0.));
}

TEST_F(GrindTest, LivingThingsTellWhetherTheyAreHurt)
{
	struct Case
	{
		const char *what;
		uint32_t flags;
		uint32_t flags6;
		int health;
		bool hurt;
		bool detonates;
	};
	// Only a shootable, solid, non-noclipping thing reports hurt. A touchy thing reports hurt and
	// detonates only when armed and alive, through P_DamageMobj with its whole health as crush
	// damage.
	const Case cases[] = {
	    {"monster", MF_SOLID | MF_SHOOTABLE, 0, 50, true, false},
	    {"ghost", MF_SOLID | MF_SHOOTABLE | MF_NOCLIP, 0, 50, false, false},
	    {"prop", MF_SOLID, 0, 50, false, false},
	    {"armed mine", 0, MF6_TOUCHY | MF6_ARMED, 20, true, true},
	    {"dead unarmed mine", 0, MF6_TOUCHY, 0, false, false},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		AActor *actor = Spawn(Class("GrindLive"), Grid->CenterX(1), Grid->CenterY(1));
		actor->flags = c.flags;
		actor->flags6 = c.flags6;
		actor->health = c.health;
		EXPECT_EQ(actor->Grind(false), c.hurt) << c.what;
		EXPECT_EQ(Recorded(StandInCall("P_DamageMobj", actor, nullptr, nullptr, c.health, FName(NAME_Crush), 8,
		              DAngle(0.))),
		    c.detonates)
		    << c.what;
		// Destroyed so the next case's actor in the same cell stands alone.
		actor->Destroy();
	}
}

TEST_F(GrindTest, CrashStatesAreChosenByDamageAndGibHealth)
{
	PClassActor *cls = Class("CrashAll", {
	                                         {.Label = "Spawn", .Frames = "THNG A -1"},
	                                         {.Label = "Crash", .Frames = "THNG A -1"},
	                                         {.Label = "Crash.Extreme", .Frames = "THNG A -1"},
	                                         {.Label = "Crash.Fire", .Frames = "THNG A -1"},
	                                         {.Label = "Crash.Extreme.Fire", .Frames = "THNG A -1"},
	                                     });
	Defaults(cls)->health = 100; // the gib health is minus that
	struct Case
	{
		FName damagetype;
		int health;
		const char *label;
	};
	// The gib health is -100. At -10 the plain Crash is chosen; at -200 (at or below -100) the
	// Extreme variant is. A damage type selects the matching sublabel, and Ice, which has no
	// Crash.Ice, falls back to Crash.
	const Case cases[] = {
	    {NAME_None, -10, "Crash"},
	    {NAME_None, -200, "Crash.Extreme"},
	    {FName("Fire"), -10, "Crash.Fire"},
	    {FName("Fire"), -200, "Crash.Extreme.Fire"},
	    {FName("Ice"), -10, "Crash"},
	};
	for (const Case &c : cases)
	{
		AActor *corpse = Spawn(cls, Grid->CenterX(0), Grid->CenterY(0));
		corpse->flags |= MF_CORPSE;
		corpse->DamageType = c.damagetype;
		corpse->health = c.health;
		corpse->Crash();
		EXPECT_EQ(corpse->curstate, cls->FindStateByString(c.label, true)) << c.label;
		EXPECT_TRUE(corpse->flags3 & MF3_CRASHED);
		corpse->Destroy();
	}
}

TEST_F(GrindTest, CrashRunsOnceAndOnlyForCorpses)
{
	PClassActor *plain = Class("CrashNone");
	AActor *corpse = Spawn(plain, Grid->CenterX(0), Grid->CenterY(0));
	FState *spawn = corpse->curstate;
	// A killed thing with no Crash state keeps its state but is still marked as crashed.
	corpse->flags6 |= MF6_KILLED;
	corpse->Crash();
	EXPECT_EQ(corpse->curstate, spawn);
	EXPECT_TRUE(corpse->flags3 & MF3_CRASHED);

	PClassActor *cls = Class("CrashOnce", {{.Label = "Spawn", .Frames = "THNG A -1"}, {.Label = "Crash", .Frames = "THNG A -1"}});
	// A thing that is not a corpse, and an ice corpse, neither enter Crash nor get marked.
	for (uint32_t flag : {0u, uint32_t(MF_ICECORPSE)})
	{
		AActor *live = Spawn(cls, Grid->CenterX(1), Grid->CenterY(0));
		live->flags |= flag;
		if (flag != 0)
			live->flags |= MF_CORPSE;
		live->Crash();
		EXPECT_EQ(live->curstate, live->SpawnState) << flag;
		EXPECT_FALSE(live->flags3 & MF3_CRASHED) << flag;
		live->Destroy();
	}
	AActor *keeper = Spawn(cls, Grid->CenterX(2), Grid->CenterY(0));
	keeper->flags |= MF_CORPSE;
	// MF6_DONTCORPSE keeps a corpse from crashing at all.
	keeper->flags6 |= MF6_DONTCORPSE;
	keeper->Crash();
	EXPECT_FALSE(keeper->flags3 & MF3_CRASHED);
}

} // namespace

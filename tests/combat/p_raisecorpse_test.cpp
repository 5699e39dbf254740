// Corpse raising on a generated arena: the corpse just ahead of a raiser
// comes back on its side, with its height, health and raise state; corpses
// out of reach, without a raise state or without room stay down; the heal
// state falls back to the stock raiser's; crushed corpses come back as
// ghosts under the old rule.

#include "combat/monster_ai_testing.h"
#include "maploader/compatibility.h"
#include "support/solid_3dfloor.h"
#include "support/sound_harness.h"
#include "video/r_renderstyle.h"
#include "video/r_translate.h"

namespace
{

class RaiseCorpseTest : public MonsterAITest
{
protected:
	void SetUp() override
	{
		MonsterAITest::SetUp();
		// The arena has to exist before Raiser or Corpse can place monsters in it.
		LoadArena(6, 6);
	}

	// A raiser facing and walking east.
	AActor *Raiser(PClassActor *cls = nullptr)
	{
		AActor *raiser = Monster(X(2), Y(2), cls);
		raiser->SetState(raiser->SeeState);
		raiser->movedir = DI_EAST;
		// Angle 90 rather than east's 0, so the first test can tell that the raiser turned to face
		// the corpse when its angle comes back as 0.
		raiser->angle = DAngle(90.);
		raiser->Speed = 8;
		return raiser;
	}

	// A dead monster lying dx east of the raiser, flattened to height.
	AActor *Corpse(double dx, double height = 16, PClassActor *cls = nullptr)
	{
		AActor *corpse = Monster(X(2) + dx, Y(2), cls);
		corpse->SetState(corpse->FindState(NAME_Death));
		// Clearing these flags and setting MF_CORPSE mimics a death. The first test expects
		// MF_SHOOTABLE back after a raise, and the stay-down cases expect MF_SOLID still clear.
		corpse->flags &= ~(MF_SOLID | MF_SHOOTABLE);
		corpse->flags |= MF_CORPSE;
		corpse->health = 0;
		// A flattened corpse is 16 high by default. A successful raise restores the class height
		// of 56.
		corpse->Height = height;
		return corpse;
	}

	bool InState(AActor *actor, const char *label)
	{
		// Compares state pointers, so this is true only while the actor sits exactly on the
		// label's state, not on a later frame.
		return actor->curstate == actor->FindState(FName(label), true);
	}
};

TEST_F(RaiseCorpseTest, ACorpseAheadComesBackOnTheRaisersSide)
{
	AActor *raiser = Raiser();
	raiser->flags |= MF_FRIENDLY;
	AActor *old = Monster(X(5), Y(5));
	raiser->target = old;
	AActor *corpse = Corpse(44);
	// The raised corpse must drop out of lastenemy, while target keeps the enemy the raiser
	// already had.
	raiser->lastenemy = corpse;
	corpse->Translation = TRANSLATION(TRANSLATION_Blood, 3);
	corpse->Vel.X = 3;
	// Clearing the log means only sounds made by the raise itself are counted below.
	HeardLog().Clear();
	ASSERT_TRUE(P_FindCorpseToRaise(raiser, false));

	EXPECT_TRUE(InState(raiser, "Heal"));
	EXPECT_DOUBLE_EQ(raiser->angle.Normalized360().Degrees, 0.);
	EXPECT_EQ(raiser->target, old);
	EXPECT_EQ(raiser->lastenemy, nullptr);
	EXPECT_TRUE(InState(corpse, "Raise"));
	EXPECT_EQ(corpse->health, 100);
	EXPECT_DOUBLE_EQ(corpse->Height, 56.);
	EXPECT_EQ(corpse->Translation, Defaults(MonsterClass())->Translation);
	EXPECT_TRUE(corpse->flags & MF_FRIENDLY);
	EXPECT_TRUE(corpse->flags & MF_SHOOTABLE);
	EXPECT_EQ(corpse->Vel.X, 0);
	EXPECT_EQ(CountCalls("S_Sound"), 1);
}

TEST_F(RaiseCorpseTest, CorpsesThatCannotRiseStayDown)
{
	struct Case
	{
		const char *name;
		double dx;
		bool noraise, blocked, nodir;
	};
	// Reach: 44 east is close enough and 120 is not; -60 is west, behind a raiser facing east. The
	// blocker stands 30 past the corpse, inside the space the risen monster would fill.
	const Case cases[] = {
	    {"beyond reach", 120, false, false, false},
	    {"behind", -60, false, false, false},
	    {"no raise state", 44, true, false, false},
	    {"no room", 44, false, true, false},
	    {"no direction", 44, false, false, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		AActor *raiser = Raiser();
		PClassActor *cls = c.noraise ? Class("Unraisable", {{.Label = "Spawn", .Frames = "THNG A 10"},
		                                                  {.Label = "Death", .Frames = "THNG A -1"}})
		                             : nullptr;
		AActor *corpse = Corpse(c.dx, 16, cls);
		AActor *blocker = nullptr;
		if (c.blocked)
			blocker = Monster(X(2) + c.dx + 30, Y(2));
		if (c.nodir)
			raiser->movedir = DI_NODIR;
		FState *before = raiser->curstate;
		// Even with the heal fallback asked for, a raise that finds nothing leaves the raiser's
		// state alone.
		EXPECT_FALSE(P_FindCorpseToRaise(raiser, true));
		EXPECT_EQ(raiser->curstate, before);
		EXPECT_EQ(corpse->health, 0);
		// The room test leaves the corpse as it was.
		EXPECT_DOUBLE_EQ(corpse->Height, 16.);
		EXPECT_FALSE(corpse->flags & MF_SOLID);
		// Each case's actors are destroyed so that no leftover corpse is found by the next case.
		raiser->Destroy();
		corpse->Destroy();
		if (blocker != nullptr)
			blocker->Destroy();
	}
	// No corpse at all.
	AActor *raiser = Raiser();
	EXPECT_FALSE(P_FindCorpseToRaise(raiser, true));
}

TEST_F(RaiseCorpseTest, ARaiserWithoutAHealStateBorrowsTheStockOneWhenAsked)
{
	PClassActor *plain = Class("PlainRaiser", {{.Label = "Spawn", .Frames = "THNG A 10", .Loop = true},
	                                           {.Label = "See", .Frames = "THNG A 3", .Loop = true}});
	PClassActor *stock = NamedClass("Dodadoza", {{.Label = "Spawn", .Frames = "THNG A 10"},
	                                            {.Label = "Heal", .Frames = "THNG B 7"}});
	FState *stockheal = Defaults(stock)->FindState(FName("Heal"));
	ASSERT_NE(stockheal, nullptr);

	AActor *raiser = Raiser(plain);
	AActor *corpse = Corpse(44);
	EXPECT_TRUE(P_FindCorpseToRaise(raiser, false));
	EXPECT_TRUE(InState(raiser, "See"));
	EXPECT_TRUE(InState(corpse, "Raise"));
	// Moves the risen monster off the spot, so the second corpse at 44 has room to rise.
	corpse->SetOrigin(X(5), Y(5), 0, false);

	AActor *second = Corpse(44);
	// Passing true makes a raiser without a Heal state take the named stock class's Heal state.
	EXPECT_TRUE(P_FindCorpseToRaise(raiser, true));
	EXPECT_EQ(raiser->curstate, stockheal);
	EXPECT_TRUE(InState(second, "Raise"));
}

TEST_F(RaiseCorpseTest, ACorpseOnAnother3DFloorOfTheSectorStaysDown)
{
	GridLevelDesc desc;
	desc.columns = desc.rows = 6;
	desc.extraSectors = 1;
	Reload(desc);
	// A thin platform from 60 to 64 over the raiser's cell.
	FSolid3DFloor platform(Grid->Cell(2, 2), &level.sectors[36], 60, 64);
	for (bool above : {false, true})
	{
		SCOPED_TRACE(above);
		AActor *raiser = Raiser();
		// Raised, the raiser stands on the platform's top at 64 while the corpse lies on the floor
		// below. Only the raiser on the floor can raise it.
		raiser->SetOrigin(X(2) - 40, Y(2), above ? 64. : 0., false);
		AActor *corpse = Corpse(4);
		EXPECT_EQ(P_FindCorpseToRaise(raiser, false), !above);
		EXPECT_EQ(corpse->health > 0, !above);
		raiser->Destroy();
		corpse->Destroy();
	}
}

TEST_F(RaiseCorpseTest, UnderTheOldRuleACrushedCorpseRisesAsAGhost)
{
	struct Case
	{
		const char *name;
		double height;
		bool ghosts;
		double heightafter, alpha;
		bool translucent;
	};
	const Case cases[] = {
	    {"new rule", 0, false, 56, 1, false},
	    {"old rule, flattened", 14, true, 56, 1, false},
	    {"old rule, crushed", 0, true, 0, 0.5, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Assigned in every case, so a rule set by one case cannot leak into the next.
		ib_compatflags = c.ghosts ? BCOMPATF_VILEGHOSTS : 0;
		AActor *raiser = Raiser();
		AActor *corpse = Corpse(44, c.height);
		corpse->Alpha = 1;
		// Full alpha and normal style at the start, so that the half alpha and translucency of a
		// ghost show as changes.
		corpse->RenderStyle = LegacyRenderStyles[STYLE_Normal];
		ASSERT_TRUE(P_FindCorpseToRaise(raiser, false));
		// Under the old rule, a height of 0 stays 0 and makes a ghost, while 14 is restored to 56
		// as under the new rule.
		EXPECT_DOUBLE_EQ(corpse->Height, c.heightafter);
		EXPECT_DOUBLE_EQ(corpse->Alpha, c.alpha);
		EXPECT_EQ(corpse->RenderStyle == LegacyRenderStyles[STYLE_Translucent], c.translucent);
		raiser->Destroy();
		corpse->Destroy();
	}
}

} // namespace

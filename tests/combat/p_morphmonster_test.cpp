// Monster morphing on a grid level, with a morphed monster's class written
// in YScript on the engine archive: who may be morphed, what the body takes
// over, the return when its time comes (or later when blocked), the death
// of a morphed monster or player, a morphed boss, and the body's savegame
// keys.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "combat/a_morphedmonster.h"
#include "combat/p_interaction.h"
#include "combat/p_morph.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "video/gi.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "scripting/vm/vm.h"
#include "spawned_actors.h"
#include "support/compressed_text.h"
#include "support/native_records.h"
#include "support/player_names.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

// SetUp compiles this. BeastPig is the morphed-monster class, with health 10 and its own death
// states; BeastPawn and BeastChick are the pawn classes for the player cases.
constexpr const char *BeastScript = "version \"2.4\"\n"
                                    "class TeleportFog : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A 20; stop; }\n"
                                    "}\n"
                                    "class BeastFlash : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A 20; stop; }\n"
                                    "}\n"
                                    "class BeastPig : MorphedMonster\n"
                                    "{\n"
                                    "\tdefault { +ISMONSTER; +SHOOTABLE; +SOLID; Health 10; Radius 12; Height 24; }\n"
                                    "\tstates { Spawn: THNG A -1; stop; Death: THNG B 5; THNG C -1; stop; }\n"
                                    "}\n"
                                    "class BeastOgre : Actor\n"
                                    "{\n"
                                    "\tdefault { +ISMONSTER; +SHOOTABLE; +SOLID; +COUNTKILL; Health 80; Radius 16; Height 56; }\n"
                                    "\tstates { Spawn: THNG A -1; stop; Death: THNG B 5; THNG C -1; stop; }\n"
                                    "}\n"
                                    "class BeastRock : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: THNG A -1; stop; }\n"
                                    "}\n"
                                    "class BeastPawn : PlayerPawn\n"
                                    "{\n"
                                    "\tdefault { +SOLID; +SHOOTABLE; Health 100; Radius 16; Height 56; }\n"
                                    "\tstates { Spawn: THNG A -1; stop; Death: THNG B 5; THNG C -1; stop; }\n"
                                    "}\n"
                                    "class BeastChick : PlayerPawn\n"
                                    "{\n"
                                    "\tdefault { +SOLID; +SHOOTABLE; Health 30; Radius 8; Height 24; }\n"
                                    "\tstates { Spawn: THNG A -1; stop; Death: THNG B 5; THNG C -1; stop; }\n"
                                    "}\n"
                                    // Morphs itself, or what it is told to, from script code.
                                    "class BeastWand : Actor\n"
                                    "{\n"
                                    "\tbool Hex(Actor victim, class<Actor> cls) { return victim.A_Morph(cls, 0, 0); }\n"
                                    "\tbool Curse(Actor victim, class<Actor> cls) { return victim.MorphMonster(cls, 50, 0, null, null); }\n"
                                    "\tint Left(MorphedMonster body) { return body.UnmorphTime; }\n"
                                    "}\n";

// Each test runs on a 3 by 1 grid with two-sided lines and maptime fixed at 1000. TearDown clears
// the level flags, game action and compat flags that the boss test sets.
class MonsterMorphTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ScriptedClasses.Compile(Dir, "beasts.wad", BeastScript, Error, Printed);
		GridLevelDesc desc;
		desc.columns = 3;
		desc.rows = 1;
		LoadLevel(desc);
		Grid->MarkTwoSided();
		gameinfo.telefogheight = 4;
		// Unmorph times are absolute map times, so with 1000 here UnmorphTime - 1000 is the delay.
		level.maptime = 1000;
		level.killed_monsters = 0;
		AllSkills.Push(FSkillInfo());
		SetServerVar(gameskill, 0);
		UseLevelDamage();
	}
	void TearDown() override
	{
		gameinfo.telefogheight = 0;
		level.flags = 0;
		level.flags3 = 0;
		level.killed_monsters = 0;
		gameaction = EGameAction::Nothing;
		i_compatflags = 0;
		players[0] = player_t();
		playeringame[0] = false;
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	static PClassActor *Named(const char *name)
	{
		PClassActor *cls = PClass::FindActor(name);
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	// Spawns at a column's centre; the default, column 1, is the middle of three.
	AActor *Make(const char *cls, int column = 1)
	{
		return Spawn(Named(cls), Grid->CenterX(column), Grid->CenterY(0));
	}

	static std::vector<AActor *> Present(PClassActor *cls)
	{
		std::vector<AActor *> found;
		FThinkerIterator it(cls);
		while (DThinker *thinker = it.Next(true))
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}

	// The morphed body that took the actor's place.
	static AMorphedMonster *BodyOf(AActor *actor)
	{
		// Walks every morphed-monster thinker for the one whose UnmorphedMe is this actor; null
		// means the actor is not hidden behind a body.
		FThinkerIterator it(RUNTIME_CLASS(AMorphedMonster));
		while (DThinker *thinker = it.Next())
		{
			auto *body = static_cast<AMorphedMonster *>(thinker);
			if (body->UnmorphedMe == actor)
				return body;
		}
		return nullptr;
	}

	// Predicts the value from 0 to 255 that the MorphMonster generator gives next, so a test can
	// compute the exact unmorph time; it must be read just before the morph.
	static int NextMorphDraw()
	{
		FRandom &rng = *FRandom::StaticFindRNG("MorphMonster");
		// When the index is at or past the array size, one draw is taken first, and the index is
		// then read afresh.
		if (rng.GetIndex() >= FRandom::GetMinArraySize32())
			rng();
		return int(rng.GetStateWord(rng.GetIndex()) & 255);
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
};

TEST_F(MonsterMorphTest, OnlyMonstersBecomeMorphedMonsters)
{
	ASSERT_EQ(Error, "") << Printed;
	struct Case
	{
		const char *what;
		const char *victim;
		const char *cls; // null: none
		uint32_t flags3; // added to the victim
		bool player;
		bool morphs;
	} const cases[] = {
	    {"a monster", "BeastOgre", "BeastPig", 0, false, true},
	    {"no class", "BeastOgre", nullptr, 0, false, false},
	    {"not a morphed monster class", "BeastOgre", "BeastRock", 0, false, false},
	    {"the base class itself", "BeastOgre", "MorphedMonster", 0, false, true},
	    {"not a monster", "BeastRock", "BeastPig", 0, false, false},
	    {"a monster that does not morph", "BeastOgre", "BeastPig", MF3_DONTMORPH, false, false},
	    {"a player", "BeastOgre", "BeastPig", 0, true, false},
	};
	for (const Case &c : cases)
	{
		AActor *victim = Make(c.victim);
		victim->flags3 |= c.flags3;
		// A monster that has a player set counts as a player and is refused.
		if (c.player)
			victim->player = &players[0];
		PClassActor *cls = c.cls != nullptr ? Named(c.cls) : nullptr;
		EXPECT_EQ(P_MorphMonster(victim, cls, 0, 0, nullptr, nullptr), c.morphs) << c.what;
		EXPECT_EQ(BodyOf(victim) != nullptr, c.morphs) << c.what;
		// The player link is cleared before cleanup so the victim is handled as a plain monster.
		victim->player = nullptr;
		// Destroying the body destroys the hidden victim too, which the next check relies on.
		if (AMorphedMonster *body = BodyOf(victim))
			body->Destroy();
		EXPECT_TRUE(Gone(victim) || !c.morphs) << c.what;
	}
	// A null victim is refused.
	EXPECT_FALSE(P_MorphMonster(nullptr, Named("BeastPig"), 0, 0, nullptr, nullptr));
}

TEST_F(MonsterMorphTest, TheBodyTakesTheMonstersPlaceForARandomTime)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	AActor *hunter = Make("BeastRock", 0);
	hunter->target = ogre;
	ogre->tid = 33;
	ogre->AddToHash();
	ogre->angle = DAngle(45.);
	ogre->Alpha = 0.5;
	ogre->Score = 9;
	ogre->special = 80;
	for (int i = 0; i < 5; i++)
		ogre->args[i] = i + 1;
	// The ogre is invisible and given JUSTHIT up front, so the flags captured below already hold
	// the bit the body saves for invisibility.
	ogre->flags |= MF_SHADOW | MF_JUSTHIT | MF_FRIENDLY;
	ogre->flags3 |= MF3_GHOST;
	ogre->renderflags |= RF_INVISIBLE;
	const uint32_t ogreflags = ogre->flags;

	// Read before the morph, because the morph consumes this draw.
	const int draw = NextMorphDraw();
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, MRF_UNDOBYDEATH, nullptr, Named("BeastFlash")));
	AMorphedMonster *pig = BodyOf(ogre);
	ASSERT_NE(pig, nullptr);
	// With maptime 1000 and a draw of 0 to 255, UnmorphTime is 1000 plus MORPHTICS plus the draw;
	// the bounds below place MORPHTICS plus the draw between 1400 and 1655.
	EXPECT_EQ(pig->UnmorphTime, 1000 + MORPHTICS + draw);
	EXPECT_GE(pig->UnmorphTime - 1000, 1400);
	EXPECT_LE(pig->UnmorphTime - 1000, 1655);
	EXPECT_EQ(pig->MorphStyle, MRF_UNDOBYDEATH);
	EXPECT_EQ(pig->MorphExitFlash, Named("BeastFlash"));
	// JUSTHIT stands for the invisible monster.
	EXPECT_EQ(pig->SavedFlags, ogreflags);
	EXPECT_EQ(pig->pos, ogre->pos);
	EXPECT_EQ(pig->tid, 33);
	EXPECT_EQ(pig->angle, DAngle(45.));
	EXPECT_EQ(pig->Alpha, 0.5);
	EXPECT_EQ(pig->Score, 9);
	EXPECT_EQ(pig->special, 80);
	EXPECT_EQ(pig->args[4], 5);
	EXPECT_TRUE(pig->flags & MF_SHADOW);
	EXPECT_TRUE(pig->flags & MF_FRIENDLY);
	EXPECT_TRUE(pig->flags3 & MF3_GHOST);
	// Pointers to the ogre now point at the pig.
	EXPECT_EQ(hunter->target.Get(), pig);
	// The tid and the special moved to the pig; the hidden ogre keeps neither.
	EXPECT_EQ(ogre->tid, 0);
	EXPECT_EQ(ogre->special, 0);
	EXPECT_TRUE(ogre->renderflags & RF_INVISIBLE);
	EXPECT_FALSE(ogre->flags & (MF_SOLID | MF_SHOOTABLE));
	EXPECT_TRUE(ogre->flags & MF_UNMORPHED);
	// The enter flash is the default, raised, aimed at the body.
	const std::vector<AActor *> fogs = Present(Named("TeleportFog"));
	ASSERT_EQ(fogs.size(), 1u);
	// The fog is 4 above, the telefogheight that SetUp set.
	EXPECT_EQ(fogs[0]->pos, ogre->pos + DVector3(0, 0, 4));
	EXPECT_EQ(fogs[0]->target.Get(), pig);

	// Destroying the body takes the hidden monster with it.
	pig->Destroy();
	EXPECT_TRUE(Gone(ogre));
}

TEST_F(MonsterMorphTest, TheMonsterReturnsWhenItsTimeComesAndThereIsRoom)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	// 20 of 80 health before the morph; the return below gives back 80, not 20.
	ogre->health = 20;
	ogre->renderflags |= RF_INVISIBLE;
	// Duration 10 instead of 0; the due time is read back from the body rather than computed.
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 10, 0, nullptr, nullptr));
	AMorphedMonster *pig = BodyOf(ogre);
	ASSERT_NE(pig, nullptr);
	const int due = pig->UnmorphTime;
	AActor *hunter = Make("BeastRock", 0);
	hunter->target = pig;
	// The tid, special and flags set on the pig after the morph are expected on the ogre after the
	// return.
	pig->tid = 4;
	pig->AddToHash();
	pig->special = 12;
	pig->flags |= MF_FRIENDLY;
	pig->flags3 |= MF3_HUNTPLAYERS;

	// One tic early, the body's Tick leaves it in place.
	level.maptime = due - 1;
	pig->Tick();
	EXPECT_FALSE(Gone(pig));
	pig->Vel = DVector3(1, 2, 3);

	// Something stands where the monster would: it waits 175 more tics.
	AActor *rock = Make("BeastRock");
	// The rock is 20 from the pig and each radius is 16, so it overlaps where the 16-radius ogre
	// would return.
	rock->SetOrigin(pig->pos + DVector3(20, 0, 0), false);
	rock->flags |= MF_SOLID;
	rock->radius = 16;
	rock->Height = 56;
	level.maptime = due;
	// Due but blocked: the update fails and pushes UnmorphTime 175 tics further, and the ogre
	// stays non-solid.
	EXPECT_FALSE(P_UpdateMorphedMonster(pig));
	EXPECT_EQ(pig->UnmorphTime, due + 175);
	EXPECT_FALSE(ogre->flags & MF_SOLID);
	EXPECT_TRUE(pig->flags & MF_SOLID);

	rock->Destroy();
	// At the new time, with room, the body's own Tick performs the return.
	level.maptime = due + 175;
	pig->Tick();
	EXPECT_TRUE(Gone(pig));
	EXPECT_FALSE(Gone(ogre));
	// 80 is BeastOgre's default health.
	EXPECT_EQ(ogre->health, 80);
	EXPECT_EQ(ogre->tid, 4);
	EXPECT_EQ(ogre->special, 12);
	EXPECT_EQ(ogre->Vel, DVector3(1, 2, 3));
	EXPECT_TRUE(ogre->flags & MF_FRIENDLY);
	EXPECT_TRUE(ogre->flags & MF_SOLID);
	EXPECT_TRUE(ogre->flags3 & MF3_HUNTPLAYERS);
	// The invisibility from before the morph comes back.
	EXPECT_TRUE(ogre->renderflags & RF_INVISIBLE);
	EXPECT_EQ(hunter->target.Get(), ogre);
	const std::vector<AActor *> fogs = Present(Named("TeleportFog"));
	// One fog from the morph and one from the return, with the later one aimed at the ogre.
	ASSERT_EQ(fogs.size(), 2u);
	EXPECT_EQ(fogs[1]->target.Get(), ogre);
}

TEST_F(MonsterMorphTest, StayingMorphedOrNoTimeKeepsTheBody)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, 0, nullptr, nullptr));
	AMorphedMonster *pig = BodyOf(ogre);
	// MF3_STAYMORPHED on either the body or the hidden monster blocks even a forced undo.
	pig->flags3 |= MF3_STAYMORPHED;
	EXPECT_FALSE(P_UndoMonsterMorph(pig, true));
	pig->flags3 &= ~MF3_STAYMORPHED;
	ogre->flags3 |= MF3_STAYMORPHED;
	EXPECT_FALSE(P_UndoMonsterMorph(pig, true));
	ogre->flags3 &= ~MF3_STAYMORPHED;
	const int due = pig->UnmorphTime;
	// An UnmorphTime of 0 means no timed return: a late update does nothing, and a forced undo
	// fails as well.
	pig->UnmorphTime = 0;
	level.maptime = due + 5000;
	EXPECT_FALSE(P_UpdateMorphedMonster(pig));
	EXPECT_FALSE(P_UndoMonsterMorph(pig, true));
	// With its time restored, the same forced undo succeeds.
	pig->UnmorphTime = due;
	EXPECT_TRUE(P_UndoMonsterMorph(pig, true));
	EXPECT_TRUE(Gone(pig));
}

TEST_F(MonsterMorphTest, AMorphedMonsterMorphedAgainReturnsStepByStep)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, 0, nullptr, nullptr));
	AMorphedMonster *pig = BodyOf(ogre);
	// The pig is itself a monster and can be morphed, which hides it the same way the ogre is
	// hidden.
	ASSERT_TRUE(P_MorphMonster(pig, Named("BeastPig"), 0, 0, nullptr, nullptr));
	AMorphedMonster *second = BodyOf(pig);
	ASSERT_NE(second, nullptr);
	EXPECT_TRUE(pig->flags & MF_UNMORPHED);
	EXPECT_TRUE(pig->renderflags & RF_INVISIBLE);
	// Each undo peels one layer: the second body gives back the pig, and only the pig's own undo
	// gives back the ogre.
	EXPECT_TRUE(P_UndoMonsterMorph(second, true));
	EXPECT_FALSE(Gone(pig));
	EXPECT_FALSE(pig->renderflags & RF_INVISIBLE);
	EXPECT_TRUE(P_UndoMonsterMorph(pig, true));
	EXPECT_FALSE(Gone(ogre));
	EXPECT_FALSE(ogre->flags & MF_UNMORPHED);
}

TEST_F(MonsterMorphTest, AKilledMorphedMonsterStaysDeadWithItsHiddenMonster)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, 0, nullptr, nullptr));
	AMorphedMonster *pig = BodyOf(ogre);
	// 100 damage against the pig's 10 health kills it, and no MRF_UNDOBYDEATH style was given.
	P_DamageMobj(pig, nullptr, nullptr, 100, NAME_None);
	EXPECT_LE(pig->health, 0);
	// The dead body is marked to stay morphed and remains as the corpse.
	EXPECT_TRUE(pig->flags3 & MF3_STAYMORPHED);
	EXPECT_FALSE(Gone(pig));
	// The hidden monster's kill counts, and it is gone.
	EXPECT_EQ(level.killed_monsters, 1);
	EXPECT_TRUE(Gone(ogre));
}

TEST_F(MonsterMorphTest, UndoByDeathBringsTheMonsterBackToDieInItsOwnForm)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, MRF_UNDOBYDEATH, nullptr, nullptr));
	AMorphedMonster *pig = BodyOf(ogre);
	// With MRF_UNDOBYDEATH, the lethal damage brings the ogre back, which then dies in its own
	// class while the pig goes.
	P_DamageMobj(pig, nullptr, nullptr, 100, NAME_None);
	EXPECT_TRUE(Gone(pig));
	EXPECT_FALSE(Gone(ogre));
	EXPECT_LE(ogre->health, 0);
	EXPECT_EQ(ogre->GetClass(), Named("BeastOgre"));
	// The kill is counted once, for the ogre.
	EXPECT_EQ(level.killed_monsters, 1);
}

TEST_F(MonsterMorphTest, AMorphedBossStillEndsTheLevel)
{
	ASSERT_EQ(Error, "") << Printed;
	// A living player in the game is set up alongside the boss.
	AActor *hero = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
	(void)hero;
	playeringame[0] = true;
	players[0].health = 100;
	// With LEVEL_BARONSPECIAL, COMPATF_ANYBOSSDEATH and MF4_BOSSDEATH on the hidden ogre, killing
	// its pig body must still end the level.
	level.flags = LEVEL_BARONSPECIAL;
	i_compatflags = COMPATF_ANYBOSSDEATH;
	gameaction = EGameAction::Nothing;
	AActor *ogre = Make("BeastOgre");
	ogre->flags4 |= MF4_BOSSDEATH;
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, 0, nullptr, nullptr));
	P_DamageMobj(BodyOf(ogre), nullptr, nullptr, 100, NAME_None);
	EXPECT_EQ(gameaction, EGameAction::Completed);
	EXPECT_TRUE(level.flags3 & LEVEL3_EXITNORMALUSED);
}

TEST_F(MonsterMorphTest, AMorphedPlayerDyingWithUndoByDeathDiesOrLivesInItsOwnBody)
{
	ASSERT_EQ(Error, "") << Printed;
	// Three styles: none, MRF_UNDOBYDEATH, and MRF_UNDOBYDEATH with MRF_UNDOBYDEATHSAVES.
	for (int style : {0, int(MRF_UNDOBYDEATH), int(MRF_UNDOBYDEATH | MRF_UNDOBYDEATHSAVES)})
	{
		// A dying player is named in the death messages.
		std::optional<FPlayerNames> names(std::in_place, std::initializer_list<std::pair<const char *, int>>{{"Hero", 0}});
		auto *pawn = static_cast<APlayerPawn *>(Make("BeastPawn"));
		pawn->player = &players[0];
		players[0].mo = pawn;
		players[0].health = 100;
		playeringame[0] = true;
		ASSERT_TRUE(P_MorphPlayer(&players[0], &players[0], Named("BeastChick"), 0, style, nullptr, nullptr));
		AActor *chick = players[0].mo;
		// 1000 damage is far above the health of either body.
		P_DamageMobj(chick, nullptr, nullptr, 1000, NAME_None);
		if (!(style & MRF_UNDOBYDEATH))
		{
			// The morphed body dies.
			EXPECT_EQ(players[0].mo.Get(), chick) << style;
			EXPECT_LE(chick->health, 0) << style;
		}
		else
		{
			EXPECT_EQ(players[0].mo.Get(), pawn) << style;
			EXPECT_TRUE(Gone(chick)) << style;
			// MRF_UNDOBYDEATHSAVES brings the player back at 100; otherwise the restored pawn
			// dies.
			if (style & MRF_UNDOBYDEATHSAVES)
				EXPECT_EQ(pawn->health, 100) << style;
			else
				EXPECT_LE(pawn->health, 0) << style;
		}
		// A body the return already destroyed is skipped.
		for (AActor *body : {static_cast<AActor *>(pawn), chick})
			if (!Gone(body))
				body->Destroy();
		// The names are dropped before the record is emptied.
		names.reset();
		players[0] = player_t();
	}
}

TEST_F(MonsterMorphTest, ScriptsMorphThroughTheNativesAndReadTheBodysFields)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *wand = Make("BeastWand", 0);
	// Calls a BeastWand method with the wand as self; a null second argument makes it a
	// two-parameter call, as Left needs.
	auto call = [&](const char *name, AActor *arg, const void *second) {
		PFunction *func = dyn_cast<PFunction>(wand->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(func, nullptr) << name;
		VMValue params[] = {VMValue(static_cast<DObject *>(wand)), VMValue(static_cast<DObject *>(arg)),
		    VMValue(const_cast<void *>(second))};
		int result = -1;
		VMReturn ret;
		ret.IntAt(&result);
		GlobalVMStack.Call(func->VariantList[0].Impl, params, second != nullptr ? 3 : 2, &ret, 1);
		return result;
	};
	AActor *ogre = Make("BeastOgre");
	// A_Morph with a class that is not a morphed monster does nothing.
	EXPECT_EQ(call("Hex", ogre, Named("BeastRock")), 0);
	// BeastChick is a pawn class, not a morphed monster, so a monster is not morphed into it
	// either.
	EXPECT_EQ(call("Hex", ogre, Named("BeastChick")), 0);
	EXPECT_EQ(call("Hex", ogre, Named("BeastPig")), 1);
	AMorphedMonster *pig = BodyOf(ogre);
	ASSERT_NE(pig, nullptr);
	// Left reads UnmorphTime from script code and matches the native field.
	EXPECT_EQ(call("Left", pig, nullptr), pig->UnmorphTime);

	AActor *other = Make("BeastOgre", 2);
	EXPECT_EQ(call("Curse", other, Named("BeastPig")), 1);
	ASSERT_NE(BodyOf(other), nullptr);
	// Curse gives duration 50, so the time is at most 50 plus the largest draw, 255, past the map
	// time.
	EXPECT_LE(BodyOf(other)->UnmorphTime, level.maptime + 50 + 255);

	// A player is morphed into a pawn class only.
	auto *pawn = static_cast<APlayerPawn *>(Make("BeastPawn", 2));
	pawn->player = &players[0];
	players[0].mo = pawn;
	players[0].health = 100;
	EXPECT_EQ(call("Hex", pawn, Named("BeastPig")), 0);
	EXPECT_EQ(call("Hex", pawn, Named("BeastChick")), 1);
	EXPECT_EQ(players[0].mo->GetClass(), Named("BeastChick"));
	ASSERT_TRUE(P_UndoPlayerMorph(&players[0], &players[0], 0, true));
}

TEST_F(MonsterMorphTest, TheBodyWritesItsFieldsAfterTheActors)
{
	ASSERT_EQ(Error, "") << Printed;
	AActor *ogre = Make("BeastOgre");
	ogre->renderflags |= RF_INVISIBLE;
	ASSERT_TRUE(P_MorphMonster(ogre, Named("BeastPig"), 0, MRF_UNDOBYDEATH, nullptr, Named("BeastFlash")));
	AMorphedMonster *pig = BodyOf(ogre);

	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	DObject *obj = pig;
	::Serialize(arc, "body", obj, static_cast<DObject **>(nullptr));
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	// The compressed output is unpacked to text before the payload is freed.
	const std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	arc.Close();

	// The class key marks where the body starts. Each key below must then appear after the one
	// before it, in this order.
	size_t last = text.find("\"classtype\":\"BeastPig\"");
	ASSERT_NE(last, std::string::npos) << text;
	// 512 is MRF_UNDOBYDEATH, the style passed above, as it is written out; the time and flags are
	// compared with the body's own values.
	for (const std::string &key : std::vector<std::string>{"\"unmorphedme\":", "\"unmorphtime\":" + std::to_string(pig->UnmorphTime), "\"morphstyle\":512",
	        "\"morphexitflash\":\"BeastFlash\"", "\"flagsave\":" + std::to_string(pig->SavedFlags)})
	{
		const size_t at = text.find(key);
		ASSERT_NE(at, std::string::npos) << key << "\n" << text;
		EXPECT_GT(at, last) << key;
		last = at;
	}
	// The ogre was invisible, so the saved flags carry JUSTHIT.
	EXPECT_TRUE(pig->SavedFlags & MF_JUSTHIT);
}

} // namespace

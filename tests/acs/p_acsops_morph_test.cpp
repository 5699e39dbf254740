// The morph and unmorph opcodes on a grid level, with the forms written as
// script classes on the engine archive: every actor of an ID is taken
// before the first one changes, monsters and players alike.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acs.h"
#include "combat/a_morphedmonster.h"
#include "combat/p_morph.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/acs_run_harness.h"
#include "support/grid_level.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "video/gi.h"

namespace
{

// The forms are compiled into classes in SetUp: FormBrute is a counted monster, FormBeast its
// morphed form, FormHero the player pawn and FormChick the pawn the player is morphed into.
constexpr const char *FormsScript = "version \"2.4\"\n"
                                    "class TeleportFog : Actor\n"
                                    "{\n"
                                    "\tstates { Spawn: TNT1 A 20; stop; }\n"
                                    "}\n"
                                    "class FormBeast : MorphedMonster\n"
                                    "{\n"
                                    "\tdefault { +ISMONSTER; +SHOOTABLE; +SOLID; Health 10; Radius 12; Height 24; }\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n"
                                    "class FormBrute : Actor\n"
                                    "{\n"
                                    "\tdefault { +ISMONSTER; +SHOOTABLE; +SOLID; +COUNTKILL; Health 80; Radius 16; Height 56; }\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n"
                                    "class FormHero : PlayerPawn\n"
                                    "{\n"
                                    "\tdefault { +SOLID; +SHOOTABLE; Health 100; Radius 16; Height 56; }\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n"
                                    "class FormChick : PlayerPawn\n"
                                    "{\n"
                                    "\tdefault { +SOLID; +SHOOTABLE; Health 30; Radius 8; Height 24; }\n"
                                    "\tstates { Spawn: TNT1 A -1; stop; }\n"
                                    "}\n";

class ACSMorphOpsTest : public ACSTest
{
protected:
	void SetUp() override
	{
		// Compiles the forms first, since every spawn in these tests looks its class up by name.
		ScriptedClasses.Compile(Dir, "forms.wad", FormsScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		ResetWorldStandIns();
		GridLevelDesc desc;
		desc.columns = 4;
		desc.rows = 1;
		Grid = std::make_unique<GridLevel>(desc);
		Grid->MarkTwoSided();
		// Spawning counted monsters changes the level's total, so the total is saved here and
		// restored in TearDown.
		SavedMonsters = level.total_monsters;
	}
	void TearDown() override
	{
		// The script thinker is destroyed before all other thinkers go, so no running script is
		// left with destroyed actors.
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		DThinker::DestroyAllThinkers();
		Grid.reset();
		level.total_monsters = SavedMonsters;
		// Hero wires player 0 to a pawn, so the slot is cleared for the next test.
		players[0] = player_t();
		ResetWorldStandIns();
		ACSTest::TearDown();
	}

	static PClassActor *Named(const char *name)
	{
		PClassActor *cls = PClass::FindActor(name);
		// A missing class fails the test but still returns null to the caller.
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}
	AActor *Place(const char *cls, int column, int tid)
	{
		// Placed at the centre of a grid column in row 0; adding to the hash lets an ID lookup
		// find the actor.
		AActor *actor = AActor::StaticSpawn(Named(cls), DVector3(Grid->CenterX(column), Grid->CenterY(0), 0), NO_REPLACE);
		actor->tid = tid;
		actor->AddToHash();
		return actor;
	}
	// The player of slot 0 in the game, in a pawn of the class.
	AActor *Hero(int column, int tid)
	{
		AActor *pawn = Place("FormHero", column, tid);
		playeringame[0] = true;
		players[0].mo = static_cast<APlayerPawn *>(pawn);
		// The player and the pawn are linked both ways, and the player's health is taken from the
		// pawn.
		players[0].health = pawn->health;
		players[0].playerstate = EPlayerState::Live;
		pawn->player = &players[0];
		return pawn;
	}
	// The string's index in the global table is what a script receives as a class name.
	static int Handle(const char *text) { return GlobalACSStrings.AddString(text); }

	// Script 1 pushes the values, runs the opcode and keeps its answer in
	// world variable 0.
	int32_t Answer(int opcode, std::initializer_list<int32_t> values, AActor *activator = nullptr)
	{
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
		// Unloading the modules lets each call load a fresh script 1.
		FBehavior::StaticUnloadModules();
		// A sentinel, returned as well when the script fails to start, so a missing store cannot
		// pass for a real answer.
		ACS_WorldVars[0] = -12345;
		AcsAssembler acs(AcsAssembler::Header::Enhanced);
		acs.Label("one");
		for (int32_t value : values)
			acs.Op(3).Int(value);
		acs.Op(opcode).Op(27).Index(0).Op(1);
		acs.Script(1, 0, 0, "one");
		EXPECT_NE(LoadBehavior(acs.Build()), nullptr);
		int none = 0;
		if (P_StartScript(activator, nullptr, 1, nullptr, &none, 0, 0) == 0)
			return -12345;
		DLevelScript **found = DACSThinker::Active()->RunningScripts.CheckKey(1);
		// The script is run once here rather than left to the thinker.
		if (found != nullptr)
			RunOnce(*found);
		return ACS_WorldVars[0];
	}

	// The class system is up before the scope restarts it.
	struct FClassesUp
	{
		// Members are built in declaration order, so the actor classes exist before the
		// scripted-classes scope is constructed.
		FClassesUp() { EnsureActorClasses(); }
	} ClassesUp;
	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	std::unique_ptr<GridLevel> Grid;
	int SavedMonsters = 0;
};

TEST_F(ACSMorphOpsTest, EveryActorOfTheIDMorphsAndComesBack)
{
	Place("FormBrute", 0, 120);
	Place("FormBrute", 1, 120);
	AActor *pawn = Hero(3, 120);
	const int chick = Handle("FormChick"), beast = Handle("FormBeast"), none = Handle("");

	// 345: ID, player class, monster class, duration, style, flashes. The
	// new pawn takes the ID over, as the style asks.
	EXPECT_EQ(Answer(345, {120, chick, beast, 0, MRF_NEWTIDBEHAVIOUR, none, none}), 3);
	EXPECT_NE(players[0].mo.Get(), pawn);
	EXPECT_EQ(players[0].mo->GetClass(), Named("FormChick"));
	int bodies = 0;
	// Tag 120 hashes to bucket 120 & 127; the bucket may hold other tags, so each actor's tag is
	// checked too.
	for (AActor *actor = AActor::TIDHash[120 & 127]; actor != nullptr; actor = actor->tidnext)
		bodies += actor->tid == 120 && actor->IsKindOf(RUNTIME_CLASS(AMorphedMonster));
	EXPECT_EQ(bodies, 2);

	// 346 without an activator: the monsters return, the player cannot be
	// asked for.
	EXPECT_EQ(Answer(346, {120, 1}), 2);
	EXPECT_EQ(players[0].mo->GetClass(), Named("FormChick"));
	// The player's own pawn asks for itself.
	EXPECT_EQ(Answer(346, {0, 1}, players[0].mo), 1);
	// Undoing the morph puts the player back in the pawn it had before.
	EXPECT_EQ(players[0].mo.Get(), pawn);
	bodies = 0;
	for (AActor *actor = AActor::TIDHash[120 & 127]; actor != nullptr; actor = actor->tidnext)
		bodies += actor->tid == 120 && actor->GetClass() == Named("FormBrute");
	EXPECT_EQ(bodies, 2);
	// Nothing left to undo, and IDs that name nothing.
	EXPECT_EQ(Answer(346, {120, 1}), 0);
	EXPECT_EQ(Answer(346, {999, 1}), 0);
	EXPECT_EQ(Answer(346, {0, 1}), 0);
	EXPECT_EQ(Answer(345, {999, chick, beast, 0, 0, none, none}), 0);
	EXPECT_EQ(Answer(345, {0, chick, beast, 0, 0, none, none}), 0);
	// Classes that name nothing morph nobody.
	EXPECT_EQ(Answer(345, {120, Handle("NoSuchForm"), 0x7FFFFFF0, 0, 0, none, none}), 0);
	EXPECT_EQ(players[0].mo.Get(), pawn);
}

} // namespace

namespace
{

std::vector<AActor *> Actors()
{
	// Collects every actor thinker, including ones that carry no ID.
	std::vector<AActor *> all;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
		all.push_back(static_cast<AActor *>(thinker));
	return all;
}

TEST_F(ACSMorphOpsTest, IDZeroMorphsTheMonsterThatRunsTheScript)
{
	AActor *brute = Place("FormBrute", 0, 0);
	const int chick = Handle("FormChick"), beast = Handle("FormBeast"), none = Handle("");
	// ID 0 picks the activator, so only the brute that runs the script changes.
	EXPECT_EQ(Answer(345, {0, chick, beast, 0, 0, none, none}, brute), 1);
	AActor *form = nullptr;
	for (AActor *actor : Actors())
		if (actor->IsKindOf(RUNTIME_CLASS(AMorphedMonster)))
			form = actor;
	ASSERT_NE(form, nullptr);
	EXPECT_EQ(form->GetClass(), Named("FormBeast"));
	// The form asks to be undone for itself.
	EXPECT_EQ(Answer(346, {0, 1}, form), 1);
	int brutes = 0;
	for (AActor *actor : Actors())
		brutes += actor->GetClass() == Named("FormBrute") && !(actor->ObjFlags & ObjDestroyed);
	EXPECT_EQ(brutes, 1);
}

} // namespace

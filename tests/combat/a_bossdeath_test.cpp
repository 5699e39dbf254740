// Boss deaths on a row of four sectors: the floor in the middle stands
// above its neighbours, the last sector is a closed door. The map's special
// actions for the boss's class, the classic reactions of the level flags,
// the massacre, and the exit, each once the last boss of its class is dead.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/a_bossdeath.h"
#include "combat/p_enemy.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/p_doors.h"
#include "mapspecials/p_floor.h"
#include "mapspecials/p_tags.h"
#include "player/d_player.h"
#include "playsim/tick_testing.h"
#include "spawned_actors.h"
#include "support/world_standins.h"

namespace
{

// The fixture builds a row of four sectors and points level.info at its own Info, so tests can
// push SpecialActions. Player 0 is in the game and alive, because a boss death counts only then.
// Level flags, compatibility flags and dmflags are reset in both SetUp and TearDown so cases do
// not leak into each other.
class BossDeathTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		GridLevelDesc desc;
		desc.columns = 4;
		desc.rows = 1;
		// Lowest neighbour 0, highest 32; the door is shut.
		desc.heights = {{0, 128}, {64, 128}, {32, 128}, {0, 0}};
		LoadLevel(desc);
		Grid->MarkTwoSided();
		Info = level_info_t();
		// level.info points into the fixture; TearDown nulls it before Info goes away.
		level.info = &Info;
		level.flags = 0;
		level.flags3 = 0;
		level.NextMap = "MAP02";
		gameaction = EGameAction::Nothing;
		i_compatflags = 0;
		SetServerVar(deathmatch, 0);
		SetServerVar(dmflags, 0);
		// This clears all sector tags left by an earlier test.
		Tag({});
		UseLevelDamage();
		Hero = PlayerBody(Grid->CenterX(0), Grid->CenterY(0));
		// Both flags are needed: CheckBossDeath fails with the player out of the game or at zero
		// health.
		playeringame[0] = true;
		players[0].health = 100;
	}
	void TearDown() override
	{
		playeringame[0] = false;
		players[0].health = 0;
		level.info = nullptr;
		level.flags = 0;
		level.flags3 = 0;
		gameaction = EGameAction::Nothing;
		i_compatflags = 0;
		SetServerVar(dmflags, 0);
		tagManager.Reset();
		DestroySpawnedActors();
		TickTest::TearDown();
	}

	// Sectors (by column) under their tags.
	void Tag(const std::vector<std::pair<int, int>> &tags)
	{
		tagManager.Reset();
		// A sector's index is its pointer's offset from level.sectors.Data().
		for (auto [column, tag] : tags)
			tagManager.AddSectorTag(int(Grid->Cell(column, 0) - level.sectors.Data()), tag);
		// This runs once, after all tags are added.
		tagManager.HashTags();
	}

	// A boss of the class, alive, standing in the first sector.
	AActor *Boss(PClassActor *cls, int health = 100)
	{
		// The x offset cycles 0, 20, 40, 60 with Made.size() modulo 4, so neighbouring bosses do
		// not share a spot.
		AActor *boss = Spawn(cls, Grid->CenterX(0) + 20 * double(Made.size() % 4), Grid->CenterY(0));
		boss->flags |= MF_SHOOTABLE;
		// Without MF3_ISMONSTER the massacre passes the actor over, as the scenery actor in the
		// last test shows.
		boss->flags3 |= MF3_ISMONSTER;
		boss->health = health;
		return boss;
	}
	static PClassActor *Named(const char *name) { return NamedClass(name); }

	// dyn_cast yields null when the sector has no mover or a mover of another type.
	DFloor *FloorMover(int column) { return dyn_cast<DFloor>(Grid->Cell(column, 0)->floordata.Get()); }
	DDoor *DoorMover(int column) { return dyn_cast<DDoor>(Grid->Cell(column, 0)->ceilingdata.Get()); }
	// An exit needs both the completed game action and the normal-exit flag in flags3.
	static bool Exited() { return gameaction == EGameAction::Completed && (level.flags3 & LEVEL3_EXITNORMALUSED); }

	level_info_t Info;
	AActor *Hero = nullptr;
};

// Only a living actor of exactly the boss's class holds the death back. A subclass does not. An
// ice corpse counts as standing until it is destroyed.
TEST_F(BossDeathTest, TheDeathCountsOnlyWithAPlayerAliveAndNoOtherBossOfTheClassStanding)
{
	PClassActor *baron = Named("BaronOfHell");
	AActor *first = Boss(baron, 0);
	EXPECT_TRUE(CheckBossDeath(first));

	// Another class, even a subclass, does not hold it back.
	PClassActor *kin = NewActorClass(baron, "BossTestKin");
	// The class gets a Spawn state so it can be spawned.
	SetUpClass(kin, {{.Label = "Spawn", .Frames = "THNG A 100"}});
	Boss(kin, 100);
	EXPECT_TRUE(CheckBossDeath(first));

	AActor *second = Boss(baron, 100);
	EXPECT_FALSE(CheckBossDeath(first));
	second->health = 0;
	EXPECT_TRUE(CheckBossDeath(first));
	// A frozen boss is not dead until it shatters.
	second->flags |= MF_ICECORPSE;
	EXPECT_FALSE(CheckBossDeath(first));
	second->Destroy();
	EXPECT_TRUE(CheckBossDeath(first));

	// Dead players, or players not in the game, see nothing.
	players[0].health = 0;
	EXPECT_FALSE(CheckBossDeath(first));
	players[0].health = 100;
	playeringame[0] = false;
	EXPECT_FALSE(CheckBossDeath(first));
}

TEST_F(BossDeathTest, TheLevelFlagsChooseTheReaction)
{
	struct Case
	{
		const char *what;
		const char *boss;
		uint32_t flags;
		bool anyboss;     // compat_anybossdeath
		int floortype;    // the floor started in column 1 (tag 666), -1 none
		int raisedtype;   // the floor started in column 2 (tag 667), -1 none
		bool door;        // the door of column 3 (tag 666) opens
		bool exits;
	} const cases[] = {
	    {"no flags", "BaronOfHell", 0, false, -1, -1, false, false},
	    {"the baron's flag exits", "BaronOfHell", LEVEL_BARONSPECIAL, false, -1, -1, false, true},
	    {"another boss's flag", "Cyberdemon", LEVEL_BARONSPECIAL, false, -1, -1, false, false},
	    {"any boss with the compatibility option", "Cyberdemon", LEVEL_BARONSPECIAL, true, -1, -1, false, true},
	    {"not a boss at all, any boss", "BossTestNobody", LEVEL_BARONSPECIAL, true, -1, -1, false, true},
	    {"lower floor", "Cyberdemon", LEVEL_CYBERDEMONSPECIAL | LEVEL_SPECLOWERFLOOR, false, DFloor::floorLowerToLowest, -1, false, false},
	    {"lower floor to highest", "SpiderMastermind", LEVEL_SPIDERSPECIAL | LEVEL_SPECLOWERFLOORTOHIGHEST, false, DFloor::floorLowerToHighest, -1, false, false},
	    {"open door", "Ironlich", LEVEL_IRONLICHSPECIAL | LEVEL_SPECOPENDOOR, false, -1, -1, true, false},
	    {"exit level", "Minotaur", LEVEL_MINOTAURSPECIAL | LEVEL_SPECEXITLEVEL, false, -1, -1, false, true},
	    {"the last boss", "Sorcerer2", LEVEL_DSPARILSPECIAL, false, -1, -1, false, true},
	    {"map07 fatso lowers 666", "Fatso", LEVEL_MAP07SPECIAL, false, DFloor::floorLowerToLowest, -1, false, false},
	    {"map07 arachnotron raises 667", "Arachnotron", LEVEL_MAP07SPECIAL, false, -1, DFloor::floorRaiseByTexture, false, false},
	    {"map07 ignores the door bits", "Fatso", LEVEL_MAP07SPECIAL | LEVEL_SPECOPENDOOR, false, DFloor::floorLowerToLowest, -1, false, false},
	    {"map07 with another boss exits", "BaronOfHell", LEVEL_MAP07SPECIAL | LEVEL_BARONSPECIAL, false, -1, -1, false, true},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.what);
		// Columns 1 and 3 get tag 666 and column 2 gets tag 667, re-applied for every case.
		Tag({{1, 666}, {3, 666}, {2, 667}});
		level.flags = c.flags;
		level.flags3 = 0;
		gameaction = EGameAction::Nothing;
		// With COMPATF_ANYBOSSDEATH any class answers to the baron's flag, even one that is no
		// boss.
		i_compatflags = c.anyboss ? int(COMPATF_ANYBOSSDEATH) : 0;
		// At zero health and alone of its class, the boss's death always counts.
		AActor *boss = Boss(Named(c.boss), 0);
		A_BossDeath(boss);

		DFloor *lowered = FloorMover(1);
		EXPECT_EQ(lowered != nullptr ? lowered->type : -1, c.floortype);
		if (lowered != nullptr)
		{
			// Speed 1, no crushing (-1) and moving down (-1) hold for both lowering types.
			EXPECT_EQ(lowered->speed, 1.);
			EXPECT_EQ(lowered->crush, -1);
			EXPECT_EQ(lowered->direction, -1);
		}
		DFloor *raised = FloorMover(2);
		EXPECT_EQ(raised != nullptr ? raised->type : -1, c.raisedtype);
		if (raised != nullptr)
		{
			EXPECT_EQ(raised->speed, 1.);
		}
		DDoor *door = DoorMover(3);
		EXPECT_EQ(door != nullptr, c.door);
		if (door != nullptr)
		{
			EXPECT_EQ(door->type, DDoor::doorOpen);
			EXPECT_EQ(door->speed, 8.);
			EXPECT_EQ(door->direction, 1);
		}
		EXPECT_EQ(Exited(), c.exits);

		// The boss and every mover are destroyed so the next case starts with bare sectors and
		// FloorMover returns null.
		boss->Destroy();
		for (int column = 0; column < 4; column++)
		{
			sector_t *sec = Grid->Cell(column, 0);
			if (sec->floordata != nullptr)
				sec->floordata->Destroy();
			if (sec->ceilingdata != nullptr)
				sec->ceilingdata->Destroy();
		}
	}
}

// The dead baron is held back first by a living baron, then by a frozen one.
TEST_F(BossDeathTest, NothingHappensWhileAnotherBossLivesOrIsFrozenOrAllPlayersAreDead)
{
	level.flags = LEVEL_BARONSPECIAL;
	PClassActor *baron = Named("BaronOfHell");
	AActor *dead = Boss(baron, 0);
	AActor *other = Boss(baron, 50);
	A_BossDeath(dead);
	EXPECT_FALSE(Exited());

	other->health = 0;
	other->flags |= MF_ICECORPSE;
	A_BossDeath(dead);
	EXPECT_FALSE(Exited());

	// When the frozen one shatters, its own death acts.
	other->flags &= ~MF_ICECORPSE;
	players[0].health = 0;
	A_BossDeath(other);
	EXPECT_FALSE(Exited());
	players[0].health = 100;
	A_BossDeath(other);
	EXPECT_TRUE(Exited());
}

// A class that replaces the Cyberdemon triggers the Cyberdemon's level flag.
TEST_F(BossDeathTest, AReplacementActsAsTheBossItReplaces)
{
	level.flags = LEVEL_CYBERDEMONSPECIAL | LEVEL_SPECLOWERFLOOR;
	Tag({{1, 666}});
	PClassActor *cyber = Named("Cyberdemon");
	PClassActor *stand = NewActorClass(RootActorClass(), "BossTestNewCyber");
	SetUpClass(stand, {{.Label = "Spawn", .Frames = "THNG A 100"}});
	ASSERT_TRUE(stand->SetReplacement(cyber->TypeIdent));
	AActor *boss = Boss(stand, 0);
	A_BossDeath(boss);
	// The replacement links are undone so later tests see an unreplaced Cyberdemon.
	cyber->Replacement = nullptr;
	stand->Replacee = nullptr;
	ASSERT_NE(FloorMover(1), nullptr);
	EXPECT_EQ(FloorMover(1)->type, DFloor::floorLowerToLowest);
}

TEST_F(BossDeathTest, TheMapsSpecialActionsRunInOrderForTheClassOrWhatItReplaces)
{
	// Column 1 gets tag 5, which every action below targets.
	Tag({{1, 5}});
	// Floor_LowerByValue (tag, speed, height): the first one to start the
	// floor sets its speed; the second finds the floor busy.
	Info.SpecialActions.Push({FName("BossTestOther"), 20, {5, 64, 8, 0, 0}});
	// The BossTestOther entry (speed 64) is skipped for a Cyberdemon. Of the two Cyberdemon
	// entries, the first (speed 8) is the one that starts the floor.
	Info.SpecialActions.Push({FName("Cyberdemon"), 20, {5, 8, 16, 0, 0}});
	Info.SpecialActions.Push({FName("Cyberdemon"), 20, {5, 16, 32, 0, 0}});
	PClassActor *cyber = Named("Cyberdemon");

	// Held back by a living boss of the class: no action runs.
	AActor *dead = Boss(cyber, 0);
	AActor *alive = Boss(cyber, 10);
	A_BossDeath(dead);
	EXPECT_EQ(FloorMover(1), nullptr);

	alive->health = 0;
	// The other Cyberdemon is now dead, so the same death acts this time.
	A_BossDeath(dead);
	ASSERT_NE(FloorMover(1), nullptr);
	// A speed argument of 8 shows up as mover speed 1. This proves the first Cyberdemon entry ran
	// rather than the second, whose speed is 16.
	EXPECT_EQ(FloorMover(1)->speed, 1.);
	// No level flags: the actions alone, and no exit.
	EXPECT_FALSE(Exited());
}

TEST_F(BossDeathTest, KillMonstersMassacresAllButDormantMonstersBeforeTheAction)
{
	// KILLMONSTERS massacres first, and the door still opens afterwards.
	level.flags = LEVEL_BARONSPECIAL | LEVEL_SPECKILLMONSTERS | LEVEL_SPECOPENDOOR;
	Tag({{3, 666}});
	AActor *boss = Boss(Named("BaronOfHell"), 0);
	PClassActor *imp = Class("BossTestImp");
	AActor *awake = Boss(imp, 30);
	AActor *dormant = Boss(imp, 30);
	dormant->flags2 |= MF2_DORMANT;
	AActor *friendly = Boss(imp, 30);
	friendly->flags |= MF_FRIENDLY;
	A_BossDeath(boss);
	// Friendly monsters die too; only MF2_DORMANT spares one.
	EXPECT_LE(awake->health, 0);
	EXPECT_LE(friendly->health, 0);
	EXPECT_EQ(dormant->health, 30);
	EXPECT_NE(DoorMover(3), nullptr);
}

TEST_F(BossDeathTest, TheExitIsHeldInDeathmatchWithNoExit)
{
	// The exit is held only when DF_NO_EXIT is set and dmflags apply, either through deathmatch or
	// through alwaysapplydmflags.
	struct Case
	{
		int deathmatch;
		bool always;
		int dmflags;
		bool exits;
	} const cases[] = {
	    {0, false, DF_NO_EXIT, true},
	    {1, false, 0, true},
	    {1, false, DF_NO_EXIT, false},
	    {0, true, DF_NO_EXIT, false},
	};
	level.flags = LEVEL_BARONSPECIAL;
	AActor *boss = Boss(Named("BaronOfHell"), 0);
	for (const Case &c : cases)
	{
		// The exit flag and game action are cleared per case, since Exited reads them.
		level.flags3 = 0;
		gameaction = EGameAction::Nothing;
		SetServerVar(deathmatch, c.deathmatch);
		SetServerVar(alwaysapplydmflags, c.always);
		SetServerVar(dmflags, c.dmflags);
		A_BossDeath(boss);
		EXPECT_EQ(Exited(), c.exits) << c.deathmatch << c.always << c.dmflags;
	}
	// alwaysapplydmflags is reset only here, not in TearDown.
	SetServerVar(deathmatch, 0);
	SetServerVar(alwaysapplydmflags, false);
}

// P_Massacre returns the number it killed. Dead, dormant and non-monster actors are never counted.
TEST_F(BossDeathTest, AMassacreKillsEveryMonsterOrTheHostileOnesAndCountsThem)
{
	PClassActor *imp = Class("BossTestVictim");
	AActor *hostile = Boss(imp, 20);
	AActor *friendly = Boss(imp, 20);
	friendly->flags |= MF_FRIENDLY;
	AActor *dormant = Boss(imp, 20);
	dormant->flags2 |= MF2_DORMANT;
	AActor *corpse = Boss(imp, 0);
	// Spawned directly rather than through Boss, this actor lacks MF3_ISMONSTER although it is
	// shootable.
	AActor *scenery = Spawn(imp, Grid->CenterX(2), Grid->CenterY(0));
	scenery->health = 20;
	scenery->flags |= MF_SHOOTABLE;

	// With true, only the hostile imp dies. The friendly one falls to the plain call below.
	EXPECT_EQ(P_Massacre(true), 1);
	EXPECT_LE(hostile->health, 0);
	EXPECT_EQ(friendly->health, 20);
	EXPECT_EQ(P_Massacre(), 1);
	EXPECT_LE(friendly->health, 0);
	EXPECT_EQ(dormant->health, 20);
	EXPECT_EQ(corpse->health, 0);
	EXPECT_EQ(scenery->health, 20);
	// Everything killable is already dead, so this call counts nothing.
	EXPECT_EQ(P_Massacre(), 0);
}

} // namespace

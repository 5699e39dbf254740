// Player starts, respawning, the corpse queue, the reset of a player's
// record and the removal of a player who left, on the generated two-room
// map with starts placed by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/worldimports.h"
#include "combat/p_effects.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_bodyque.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "maploader/mapthing.h"
#include "newgame_testing.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_spawnmapthing.h"
#include "support/fixed_class.h"
#include "support/item_scripts.h"
#include "support/native_lookup.h"
#include "support/particle_redraw.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "textures/r_sprites.h"
#include "video/r_translate.h"

namespace
{

class PlayerStartsTest : public NewGameTest
{
protected:
	void SetUp() override
	{
		NewGameTest::SetUp();
		LoadFirstRoom();
		// Player starts 1, 2 and 4 (no 3) in the right room, four deathmatch
		// starts in the corners of the left one.
		for (FPlayerStart &start : playerstarts)
			start = FPlayerStart();
		AllPlayerStarts.Clear();
		deathmatchstarts.Clear();
		StartsPlace(0, 160, 32);
		StartsPlace(1, 224, 32);
		StartsPlace(3, 224, 96);
		for (DVector2 corner : {DVector2(32, 32), DVector2(96, 32), DVector2(32, 96), DVector2(96, 96)})
		{
			FPlayerStart start;
			start.pos = DVector3(corner.X, corner.Y, 0);
			start.type = 11;
			start.angle = 90;
			deathmatchstarts.Push(start);
		}
		for (auto &entry : bodyque)
			entry = nullptr;
		bodyqueslot = 0;
		HeardLog().Clear();
	}

	void TearDown() override
	{
		for (auto &entry : bodyque)
			entry = nullptr;
		bodyqueslot = 0;
		BackupSaveName = "";
		savename = "";
		players[1].userinfo = userinfo_t();
		for (int i = 1; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		NewGameTest::TearDown();
	}

	static void StartsPlace(int playernum, double x, double y)
	{
		FPlayerStart start;
		start.pos = DVector3(x, y, 0);
		start.type = int16_t(playernum + 1);
		start.angle = 45;
		playerstarts[playernum] = start;
		AllPlayerStarts.Push(start);
	}

	// A player in the game with a pawn at the start.
	AActor *StartsEnter(int playernum, FPlayerStart *start)
	{
		Join(playernum);
		players[playernum].playerstate = EPlayerState::Enter;
		// The level's actors go with the level.
		return P_SpawnPlayer(start, playernum);
	}

	// A blocking thing standing on the spot.
	AActor *StartsBlock(const DVector3 &pos)
	{
		PClassActor *cls = Shown("StartsBlocker");
		Defaults(cls)->flags |= MF_SOLID;
		return AActor::StaticSpawn(cls, pos, NO_REPLACE);
	}
};

TEST_F(PlayerStartsTest, CheckSpotTellsWhetherAPlayerFitsThere)
{
	FPlayerStart empty;
	empty.pos = playerstarts[0].pos;
	EXPECT_FALSE(G_CheckSpot(0, &empty)) << "a start of type 0";

	// Without a pawn only a lower-numbered player's pawn right there blocks.
	for (player_t &player : players)
		player.mo = nullptr;
	AActor *first = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(first, nullptr);
	Join(1);
	players[1].mo = nullptr;
	EXPECT_FALSE(G_CheckSpot(1, &playerstarts[0]));
	EXPECT_TRUE(G_CheckSpot(1, &playerstarts[1]));
	players[1].mo = nullptr;

	// A corpse is tried at the spot and put back as it was.
	AActor *second = StartsEnter(1, &playerstarts[1]);
	ASSERT_NE(second, nullptr);
	second->flags &= ~MF_SOLID;
	second->pos.Z = 40;
	EXPECT_TRUE(G_CheckSpot(1, &playerstarts[3]));
	StartsBlock(playerstarts[3].pos);
	EXPECT_FALSE(G_CheckSpot(1, &playerstarts[3]));
	EXPECT_EQ(second->pos.Z, 40.);
	EXPECT_EQ(second->flags & MF_SOLID, 0u);
}

TEST_F(PlayerStartsTest, PickPlayerStartTakesTheOwnStartOrARandomOne)
{
	Join(2);
	EXPECT_EQ(G_PickPlayerStart(0, 0), &playerstarts[0]);
	EXPECT_EQ(G_PickPlayerStart(3, 0), &playerstarts[3]);
	// Player 3 has no start: always one of the starts, each free.
	for (int i = 0; i < 20; i++)
	{
		FPlayerStart *start = G_PickPlayerStart(2, 0);
		ASSERT_NE(start, nullptr);
		EXPECT_GE(start, &AllPlayerStarts[0]);
		EXPECT_LE(start, &AllPlayerStarts[AllPlayerStarts.Size() - 1]);
	}
	// Forced random, and random without the blocking test.
	for (int flags : {int(PPS_FORCERANDOM), PPS_FORCERANDOM | PPS_NOBLOCKINGCHECK})
	{
		FPlayerStart *start = G_PickPlayerStart(0, flags);
		ASSERT_NE(start, nullptr) << flags;
		EXPECT_TRUE(start >= &AllPlayerStarts[0] && start <= &AllPlayerStarts[2]) << flags;
	}
	// Flag 2 alone still takes the own start.
	EXPECT_EQ(G_PickPlayerStart(0, PPS_NOBLOCKINGCHECK), &playerstarts[0]);
	// Starts where lower-numbered players stand are passed over while a
	// free one remains; with none free any start is taken.
	StartsEnter(0, &AllPlayerStarts[0]);
	StartsEnter(1, &AllPlayerStarts[1]);
	players[2].mo = nullptr;
	for (int i = 0; i < 10; i++)
		EXPECT_EQ(G_PickPlayerStart(2, 0), &AllPlayerStarts[2]);
	StartsEnter(2, &AllPlayerStarts[2]);
	Join(3);
	for (int i = 0; i < 10; i++)
	{
		FPlayerStart *start = G_PickPlayerStart(3, PPS_FORCERANDOM);
		EXPECT_TRUE(start >= &AllPlayerStarts[0] && start <= &AllPlayerStarts[2]);
	}
	AllPlayerStarts.Clear();
	EXPECT_EQ(G_PickPlayerStart(0, 0), nullptr);
}

TEST_F(PlayerStartsTest, DeathmatchSpawningNeedsStartsAndPicksTheFarthest)
{
	const TArray<FPlayerStart> starts = deathmatchstarts;
	deathmatchstarts.Clear();
	EXPECT_EQ(ErrorOf([] { G_DeathMatchSpawnPlayer(0); }), "No deathmatch starts");
	deathmatchstarts = starts;

	// Without another living player every start is equally far: the first.
	InStartup([] { dmflags = DF_SPAWN_FARTHEST; });
	StartsEnter(0, &playerstarts[0]);
	players[0].mo->health = 0;
	players[0].playerstate = EPlayerState::Reborn;
	G_DeathMatchSpawnPlayer(0);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_EQ(players[0].mo->pos.XY(), deathmatchstarts[0].pos.XY());

	// A living player in the first corner: the opposite corner is farthest.
	AActor *other = StartsEnter(1, &deathmatchstarts[0]);
	ASSERT_NE(other, nullptr);
	players[0].mo->health = 0;
	players[0].playerstate = EPlayerState::Reborn;
	G_DeathMatchSpawnPlayer(0);
	EXPECT_EQ(players[0].mo->pos.XY(), deathmatchstarts[3].pos.XY());
}

TEST_F(PlayerStartsTest, RandomDeathmatchSpawnIsOneOfTheStarts)
{
	Join(0);
	players[0].playerstate = EPlayerState::Enter;
	G_DeathMatchSpawnPlayer(0);
	ASSERT_NE(players[0].mo, nullptr);
	bool found = false;
	for (const FPlayerStart &start : deathmatchstarts)
		found |= start.pos.XY() == players[0].mo->pos.XY();
	EXPECT_TRUE(found);
}

// Every deathmatch start under a living player and every player start
// blocked: the farthest spawn finds nothing, the own start and the 20
// random tries fail, and the first player start is taken when it has a
// type, else the first deathmatch start.
TEST_F(PlayerStartsTest, WhenEveryStartIsTakenTheFirstStartIsUsed)
{
	for (FPlayerStart &start : deathmatchstarts)
		start.pos = DVector3(64, 64, 0);
	InStartup([] { dmflags = DF_SPAWN_FARTHEST; });
	AActor *standing = StartsEnter(1, &deathmatchstarts[0]);
	ASSERT_NE(standing, nullptr);
	FPlayerStart aside = playerstarts[0];
	aside.pos = DVector3(176, 96, 0);
	const struct
	{
		const char *name;
		int16_t firsttype;
		DVector2 expected;
	} cases[] = {
	    {"the first player start", 1, playerstarts[0].pos.XY()},
	    {"no first player start: the first deathmatch start", 0, deathmatchstarts[0].pos.XY()},
	};
	for (const auto &c : cases)
	{
		// Blocks anew for each case: the spawn telefrags what stood there.
		for (const FPlayerStart &start : AllPlayerStarts)
			StartsBlock(start.pos);
		StartsBlock(deathmatchstarts[0].pos);
		standing->health = 100;
		playerstarts[0].type = c.firsttype;
		// The corpse lies on no start: standing inside a block would let
		// the test of that spot pass.
		AActor *corpse = StartsEnter(0, &aside);
		ASSERT_NE(corpse, nullptr);
		corpse->health = 0;
		players[0].playerstate = EPlayerState::Reborn;
		G_DeathMatchSpawnPlayer(0);
		ASSERT_NE(players[0].mo, nullptr) << c.name;
		EXPECT_NE(players[0].mo.Get(), corpse) << c.name;
		EXPECT_EQ(players[0].mo->pos.XY(), c.expected) << c.name;
	}
}

// Without the farthest spawn, 20 blocked random tries still end on a
// deathmatch start, never on a player start.
TEST_F(PlayerStartsTest, TwentyBlockedRandomTriesTakeTheLastStartTried)
{
	for (int i = 0; i < 5; i++)
	{
		for (const FPlayerStart &start : deathmatchstarts)
			StartsBlock(start.pos);
		AActor *corpse = StartsEnter(0, &playerstarts[0]);
		ASSERT_NE(corpse, nullptr);
		corpse->health = 0;
		players[0].playerstate = EPlayerState::Reborn;
		G_DeathMatchSpawnPlayer(0);
		ASSERT_NE(players[0].mo, nullptr);
		bool found = false;
		for (const FPlayerStart &start : deathmatchstarts)
			found |= start.pos.XY() == players[0].mo->pos.XY();
		EXPECT_TRUE(found) << i;
	}
}

TEST_F(PlayerStartsTest, CooperativeRebirthQueuesTheCorpseAndSpawnsANewPawn)
{
	multiplayer = true;
	AActor *corpse = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(corpse, nullptr);
	corpse->Translation = uint32_t(TRANSLATION(TRANSLATION_Standard, 1));
	corpse->health = 0;
	players[0].playerstate = EPlayerState::Reborn;
	// The 33rd corpse takes the place of the first, which goes.
	AActor *oldest = StartsBlock(DVector3(16, 16, 0));
	bodyqueslot = BODYQUESIZE;
	bodyque[0] = oldest;

	G_DoReborn(0, false);
	EXPECT_TRUE(oldest->ObjFlags & ObjDestroyed);
	EXPECT_EQ(bodyque[0].Get(), corpse);
	EXPECT_EQ(bodyqueslot, BODYQUESIZE + 1);
	EXPECT_EQ(corpse->player, nullptr);
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_NE(players[0].mo.Get(), corpse);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
}

TEST_F(PlayerStartsTest, AQueuedCorpseKeepsItsColoursInATableOfItsOwn)
{
	// The player's table, and the corpse tables of the queue.
	const unsigned savedplayers = translationtables[TRANSLATION_Players].Size();
	const unsigned savedcorpses = translationtables[TRANSLATION_PlayerCorpses].Size();
	// The tables are made here, in a program that has none of its own.
	ASSERT_EQ(savedcorpses, 0u);
	auto *living = new FRemapTable;
	living->MakeIdentity();
	living->Remap[5] = 77;
	translationtables[TRANSLATION_Players].Push(living);
	for (int i = 0; i < BODYQUESIZE; i++)
	{
		auto *corpse = new FRemapTable;
		corpse->MakeIdentity();
		translationtables[TRANSLATION_PlayerCorpses].Push(corpse);
	}
	const int playerindex = int(savedplayers);

	multiplayer = true;
	AActor *corpse = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(corpse, nullptr);
	corpse->Translation = uint32_t(TRANSLATION(TRANSLATION_Players, playerindex));
	corpse->health = 0;
	players[0].playerstate = EPlayerState::Reborn;
	bodyqueslot = 33;
	G_DoReborn(0, false);
	EXPECT_EQ(corpse->Translation, uint32_t(TRANSLATION(TRANSLATION_PlayerCorpses, 1)));
	EXPECT_EQ(translationtables[TRANSLATION_PlayerCorpses][1]->Remap[5], 77);
	// The living player's colours may change now; the corpse's stay.
	living->Remap[5] = 5;
	EXPECT_NE(translationtables[TRANSLATION_PlayerCorpses][1]->Remap[5], living->Remap[5]);

	while (translationtables[TRANSLATION_PlayerCorpses].Size() > savedcorpses)
	{
		delete translationtables[TRANSLATION_PlayerCorpses].Last();
		translationtables[TRANSLATION_PlayerCorpses].Pop();
	}
	translationtables[TRANSLATION_Players].Pop();
	delete living;
}

// A corpse drawn with a skin keeps the skin's size: its scale is
// multiplied by the skin's over its class default's. The default skin, a
// body that takes no skins and a skin the table lacks change nothing.
TEST_F(PlayerStartsTest, AQueuedCorpseKeepsItsSkinsSize)
{
	ASSERT_NE(WorldImports.PlayerFlow.SkinScale, nullptr);
	const TArray<FPlayerSkin> savedskins = Skins;
	Skins.Clear();
	Skins.Resize(2);
	Skins[0].Scale = DVector2(1, 1);
	Skins[1].Scale = DVector2(2, 0.5);
	const struct
	{
		const char *name;
		int skin;
		bool noskin;
		DVector2 scale;
	} cases[] = {
	    {"the default skin", 0, false, DVector2(0.5, 2)},
	    {"skin 1", 1, false, DVector2(2, 0.5)},
	    {"a body without skins", 1, true, DVector2(0.5, 2)},
	    {"a skin the table lacks", 7, false, DVector2(0.5, 2)},
	};
	multiplayer = true;
	players[0].userinfo.Reset();
	for (const auto &c : cases)
	{
		AActor *corpse = StartsEnter(0, &playerstarts[0]);
		ASSERT_NE(corpse, nullptr);
		// The class's default scale is half wide and twice high.
		AActor *defaults = Defaults(static_cast<PClassActor *>(corpse->GetClass()));
		const DVector2 savedscale = defaults->Scale;
		defaults->Scale = DVector2(0.5, 2);
		corpse->Scale = DVector2(0.5, 2);
		if (c.noskin)
			corpse->flags4 |= MF4_NOSKIN;
		corpse->health = 0;
		players[0].userinfo.SkinNumChanged(c.skin);
		players[0].playerstate = EPlayerState::Reborn;
		G_DoReborn(0, false);
		defaults->Scale = savedscale;
		EXPECT_EQ(corpse->Scale, c.scale) << c.name;
		EXPECT_EQ(corpse->player, nullptr) << c.name;
	}
	players[0].userinfo = userinfo_t();
	Skins = savedskins;
}

TEST_F(PlayerStartsTest, SinglePlayerDeathLoadsTheAutosaveOrRestartsTheMap)
{
	TempDir dir;
	dir.Write("auto.sav", "x");
	AActor *pawn = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(pawn, nullptr);
	BackupSaveName = FString(dir.File("auto.sav").c_str());
	G_DoReborn(0, false);
	EXPECT_EQ(gameaction, EGameAction::AutoLoadGame);
	EXPECT_EQ(savename, BackupSaveName);
	EXPECT_EQ(bodyqueslot, 0) << "nothing else happens";
	EXPECT_EQ(players[0].mo.Get(), pawn);
}

TEST_F(PlayerStartsTest, SinglePlayerDeathWithoutAnAutosaveStartsTheMapAnew)
{
	G_InitNew("MAP01", false);
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	pawn->health = 0;
	players[0].playerstate = EPlayerState::Reborn;
	BackupSaveName = "no such autosave";
	demoplayback = true;
	G_DoReborn(0, false);
	EXPECT_EQ(BackupSaveName, "");
	EXPECT_TRUE(demoplayback);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(level.MapName, "MAP01");
	ASSERT_NE(players[0].mo, nullptr);
	EXPECT_NE(players[0].mo.Get(), pawn);
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
	EXPECT_EQ(bodyqueslot, 0);
	demoplayback = false;
}

TEST_F(PlayerStartsTest, PlayerRebornKeepsTheScoresAndResetsTheRest)
{
	AActor *pawn = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(pawn, nullptr);
	player_t &player = players[0];
	player.frags[3] = 4;
	player.fragcount = 5;
	player.killcount = 6;
	player.itemcount = 7;
	player.secretcount = 8;
	player.LogText = "log";
	player.cheats = CHEAT_CHASECAM | CHEAT_GODMODE;
	player.damagecount = 9;
	player.extralight = 3;
	pawn->health = 77;
	player.playerstate = EPlayerState::Dead;

	G_PlayerReborn(0);
	EXPECT_EQ(player.frags[3], 4);
	EXPECT_EQ(player.fragcount, 5);
	EXPECT_EQ(player.killcount, 6);
	EXPECT_EQ(player.itemcount, 7);
	EXPECT_EQ(player.secretcount, 8);
	EXPECT_EQ(player.LogText, "log");
	EXPECT_EQ(player.cheats, CHEAT_CHASECAM);
	EXPECT_EQ(player.mo.Get(), pawn);
	EXPECT_EQ(player.damagecount, 0);
	EXPECT_EQ(player.extralight, 0);
	EXPECT_EQ(player.health, 77);
	EXPECT_EQ(player.oldbuttons, ~0u);
	EXPECT_EQ(player.original_oldbuttons, ~0u);
	EXPECT_TRUE(player.attackdown);
	EXPECT_TRUE(player.usedown);
	EXPECT_EQ(player.playerstate, EPlayerState::Live);
}

TEST_F(PlayerStartsTest, FinishLevelClearsTheCountersAndResetsHealth)
{
	AActor *pawn = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(pawn, nullptr);
	player_t &player = players[0];
	for (int mode : {FINISH_SameHub, FINISH_NextHub, FINISH_NoHub})
	{
		player.fixedcolormap = 3;
		player.fixedlightlevel = 4;
		player.extralight = player.damagecount = player.bonuscount = player.poisoncount = 5;
		player.inventorytics = 6;
		pawn->flags |= MF_SHADOW;
		pawn->Alpha = 0.25;
		pawn->health = player.health = 12;
		G_PlayerFinishLevel(0, EFinishLevelType(mode), CHANGELEVEL_RESETHEALTH);
		EXPECT_EQ(player.fixedcolormap, -1) << mode;
		EXPECT_EQ(player.fixedlightlevel, -1) << mode;
		EXPECT_EQ(player.extralight + player.damagecount + player.bonuscount + player.poisoncount, 0) << mode;
		EXPECT_EQ(player.inventorytics, 0) << mode;
		EXPECT_EQ(pawn->flags & MF_SHADOW, 0u) << mode;
		EXPECT_EQ(pawn->Alpha, GetDefaultByType(pawn->GetClass())->Alpha) << mode;
		EXPECT_EQ(pawn->health, 100) << mode;
		EXPECT_EQ(player.health, 100) << mode;
	}
	// A dead player's health stays.
	pawn->health = player.health = 0;
	player.playerstate = EPlayerState::Dead;
	G_PlayerFinishLevel(0, FINISH_NoHub, CHANGELEVEL_RESETHEALTH);
	EXPECT_EQ(player.health, 0);
}

struct StartsTravelCase
{
	const char *name;
	EFinishLevelType mode;
	uint32_t flags2, flags3;
	// Of the items: one that does not travel, a bar item above what
	// travels, a plain item above it, an undroppable bar item.
	bool stayKept;
	int barAmount, plainAmount, fixedAmount;
};

TEST_F(PlayerStartsTest, FinishLevelStripsTheItemsThatDoNotTravel)
{
	const StartsTravelCase cases[] = {
	    {"same hub keeps everything", FINISH_SameHub, 0, 0, true, 5, 5, 5},
	    {"next hub drops what does not travel", FINISH_NextHub, 0, 0, false, 5, 5, 5},
	    {"no hub lowers the bar items", FINISH_NoHub, 0, 0, false, 2, 5, 2},
	    {"keepfullinventory keeps the amounts", FINISH_NoHub, LEVEL2_KEEPFULLINVENTORY, 0, false, 5, 5, 5},
	    {"resetitems depletes all but the undroppable", FINISH_NoHub, 0, LEVEL3_REMOVEITEMS, false, 0, 0, 2},
	};
	// Depleting an item leaves it at 0.
	InstallItemScripts();
	for (const StartsTravelCase &c : cases)
	{
		AActor *pawn = StartsEnter(0, &playerstarts[0]);
		ASSERT_NE(pawn, nullptr);
		auto make = [pawn](uint32_t flags, int interhub) {
			auto *item = static_cast<AInventory *>(
			    MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "item"));
			item->ItemFlags = flags;
			item->Amount = 5;
			item->InterHubAmount = interhub;
			pawn->AddInventory(item);
			return item;
		};
		AInventory *stay = make(0, 0);
		AInventory *bar = make(IF_INVBAR, 2);
		AInventory *plain = make(0, 2);
		AInventory *fixed = make(IF_INVBAR | IF_UNDROPPABLE, 2);
		level.flags2 = c.flags2;
		level.flags3 = c.flags3;
		G_PlayerFinishLevel(0, c.mode, 0);
		EXPECT_EQ(!(stay->ObjFlags & ObjDestroyed), c.stayKept) << c.name;
		EXPECT_EQ(bar->Amount, c.barAmount) << c.name;
		EXPECT_EQ(plain->Amount, c.plainAmount) << c.name;
		EXPECT_EQ(fixed->Amount, c.fixedAmount) << c.name;
		level.flags2 = level.flags3 = 0;
		pawn->player = nullptr;
		players[0].mo = nullptr;
	}
}

struct StartsPowerCase
{
	EFinishLevelType mode;
	bool deathmatch;
	// Kept of: a plain power, a hub power, a persistent power, a hub and
	// persistent power, a power of a class below "Powerup", and an item
	// that is no power but carries the hub-power flag.
	std::array<bool, 6> kept;
};

TEST_F(PlayerStartsTest, HubPowersLastInTheHubAndPersistentOnesOutsideDeathmatch)
{
	PClassActor *power = FixedClass("Powerup", RUNTIME_CLASS(AInventory));
	PClassActor *below = FixedClass("StartsStrength", power);
	PClassActor *item = static_cast<PClassActor *>(RUNTIME_CLASS(AInventory));
	const struct
	{
		PClassActor *cls;
		uint32_t flags;
	} kinds[] = {
	    {power, 0}, {power, IF_HUBPOWER}, {power, IF_PERSISTENTPOWER}, {power, IF_HUBPOWER | IF_PERSISTENTPOWER},
	    {below, 0}, {item, IF_HUBPOWER},
	};
	const StartsPowerCase cases[] = {
	    {FINISH_SameHub, false, {false, true, true, true, false, true}},
	    {FINISH_NextHub, false, {false, false, true, true, false, true}},
	    {FINISH_NoHub, false, {false, false, true, true, false, true}},
	    {FINISH_SameHub, true, {false, false, false, false, false, true}},
	    {FINISH_NextHub, true, {false, false, false, false, false, true}},
	    {FINISH_NoHub, true, {false, false, false, false, false, true}},
	};
	for (const StartsPowerCase &c : cases)
	{
		InStartup([&c] { deathmatch = c.deathmatch ? 1 : 0; });
		AActor *pawn = StartsEnter(0, &playerstarts[0]);
		ASSERT_NE(pawn, nullptr);
		std::vector<AInventory *> items;
		for (const auto &kind : kinds)
		{
			auto *made = static_cast<AInventory *>(MakeActor(kind.cls, "power"));
			made->ItemFlags = kind.flags;
			// Everything travels as far as the amounts go.
			made->Amount = made->InterHubAmount = 1;
			pawn->AddInventory(made);
			items.push_back(made);
		}
		G_PlayerFinishLevel(0, c.mode, 0);
		for (size_t i = 0; i < items.size(); i++)
		{
			EXPECT_EQ(!(items[i]->ObjFlags & ObjDestroyed), c.kept[i])
			    << "mode " << c.mode << (c.deathmatch ? " deathmatch" : "") << ", item " << i;
		}
		pawn->player = nullptr;
		players[0].mo = nullptr;
	}
	InStartup([] { deathmatch = 0; });
}

TEST_F(PlayerStartsTest, ThePoweredWeaponGivesWayToItsPendingSister)
{
	AActor *pawn = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(pawn, nullptr);
	player_t &player = players[0];
	auto weapon = [](uint32_t flags) {
		auto *made = static_cast<AWeapon *>(MakeActor(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "weapon"));
		made->WeaponFlags = flags;
		return made;
	};
	AWeapon *powered = weapon(WIF_POWERED_UP);
	AWeapon *plain = weapon(0);
	AWeapon *other = weapon(0);
	powered->SisterWeapon = plain;
	plain->SisterWeapon = powered;
	const struct
	{
		const char *name;
		AWeapon *ready, *pending, *expected;
	} cases[] = {
	    {"powered, its sister pending", powered, plain, plain},
	    {"powered, another weapon pending", powered, other, powered},
	    {"plain, its sister pending", plain, powered, plain},
	};
	for (const auto &c : cases)
	{
		player.ReadyWeapon = c.ready;
		player.PendingWeapon = c.pending;
		G_PlayerFinishLevel(0, FINISH_SameHub, 0);
		EXPECT_EQ(player.ReadyWeapon.Get(), c.expected) << c.name;
	}
	player.ReadyWeapon = nullptr;
	player.PendingWeapon = nullptr;
}

TEST_F(PlayerStartsTest, APlayerWhoLeavesIsTakenOutAndSpectatorsSeeThemselves)
{
	AActor *leaving = StartsEnter(1, &playerstarts[1]);
	AActor *own = StartsEnter(0, &playerstarts[0]);
	ASSERT_NE(leaving, nullptr);
	ASSERT_NE(own, nullptr);
	players[0].camera = leaving;
	players[1].fragcount = 3;
	players[1].userinfo.Reset();
	HeardLog().Clear();
	// The disconnect scripts run before the burst where the body stood: the
	// pool is noted as they end.
	FParticleRedraw pool;
	static void (*scripts)(uint16_t, AActor *, bool, int, bool);
	scripts = WorldImports.PlayerFlow.StartTypedScripts;
	WorldImports.PlayerFlow.StartTypedScripts = [](uint16_t type, AActor *activator, bool always, int arg1,
	                                                bool runNow) {
		if (scripts != nullptr)
			scripts(type, activator, always, arg1, runNow);
		StandInLog.Record("LiveParticles", int(FParticleRedraw::Made().size()));
	};

	for (int dm : {1, 0})
	{
		InStartup([dm] { deathmatch = dm; });
		playeringame[1] = true;
		FPrintCapture capture;
		G_DoPlayerPop(1);
		const std::string expected = dm ? " left the game with 3 frags\n" : " left the game\n";
		EXPECT_NE(capture.Text().find(expected), std::string::npos) << capture.Text();
		EXPECT_FALSE(playeringame[1]);
	}
	EXPECT_EQ(players[0].camera.Get(), own);
	EXPECT_TRUE(leaving->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[1].mo, nullptr);
	EXPECT_EQ(players[1].camera, nullptr);
	WorldImports.PlayerFlow.StartTypedScripts = scripts;
	const std::vector<std::string> calls = Only({"FBehavior::StaticStopMyScripts", "FBehavior::StaticStartTypedScripts",
	    "LiveParticles"});
	ASSERT_GE(calls.size(), 3u);
	EXPECT_EQ(calls[0].rfind("FBehavior::StaticStopMyScripts", 0), 0u) << calls[0];
	// The disconnect scripts run at once, always, with the player's number.
	EXPECT_EQ(calls[1].rfind("FBehavior::StaticStartTypedScripts(14", 0), 0u) << calls[1];
	EXPECT_NE(calls[1].find(", true, 1, true)"), std::string::npos) << calls[1];
	EXPECT_EQ(calls[2], "LiveParticles(0)");
	// One burst, of the first leave (the second has no body), around the
	// body as it stood (destroyed, but not yet collected).
	const std::vector<std::string> made = FParticleRedraw::Made();
	EXPECT_EQ(made.size(), 64u);
	EXPECT_EQ(made, pool.Redrawn([&] { P_DisconnectEffect(leaving); }));
}

// Calls one of the two natives; the position and the angle it returns.
struct StartsNativeResult
{
	double pos[3] = {-1, -1, -1};
	int angle = -1;
	int count = 0;
};

StartsNativeResult StartsCallNative(const char *name, std::vector<int> args)
{
	const AFuncDesc *native = FindNativeRecord("DObject", name);
	StartsNativeResult result;
	if (native == nullptr)
	{
		ADD_FAILURE() << name;
		return result;
	}
	TArray<VMValue> defaults;
	std::vector<VMValue> params;
	for (int arg : args)
		params.emplace_back(arg);
	VMReturn rets[2];
	rets[0].Target = result.pos;
	rets[0].RegType = REGT_FLOAT;
	rets[1].Target = &result.angle;
	rets[1].RegType = REGT_INT;
	result.count = native->Function(params.data(), defaults, int(params.size()), rets, 2);
	return result;
}

TEST_F(PlayerStartsTest, OnlyTheFirst256DeathmatchStartsComeFromTheRandomByte)
{
	deathmatchstarts.Clear();
	for (int i = 0; i < 300; i++)
	{
		FPlayerStart start;
		start.pos = DVector3(i, 0, 0);
		start.type = 11;
		start.angle = int16_t(i);
		deathmatchstarts.Push(start);
	}
	int highest = 0;
	for (int i = 0; i < 2000; i++)
	{
		TArray<VMValue> defaults;
		double pos[3];
		int angle = -1;
		VMReturn rets[2];
		rets[0].Target = pos;
		rets[0].RegType = REGT_FLOAT;
		rets[1].Target = &angle;
		rets[1].RegType = REGT_INT;
		FindNativeRecord("DObject", "G_PickDeathmatchStart")->Function(nullptr, defaults, 0, rets, 2);
		highest = std::max(highest, angle);
	}
	EXPECT_LT(highest, 256);
	EXPECT_GT(highest, 200);
}

TEST_F(PlayerStartsTest, TheScriptNativesGiveAStartsPositionAndAngle)
{
	StartsNativeResult own = StartsCallNative("G_PickPlayerStart", {1, 0});
	EXPECT_EQ(own.count, 2);
	EXPECT_EQ(own.pos[0], 224.);
	EXPECT_EQ(own.pos[1], 32.);
	EXPECT_EQ(own.angle, 45);

	StartsNativeResult dm = StartsCallNative("G_PickDeathmatchStart", {});
	EXPECT_EQ(dm.count, 2);
	EXPECT_EQ(dm.angle, 90);
	bool found = false;
	for (const FPlayerStart &start : deathmatchstarts)
		found |= start.pos.X == dm.pos[0] && start.pos.Y == dm.pos[1];
	EXPECT_TRUE(found);

	AllPlayerStarts.Clear();
	deathmatchstarts.Clear();
	StartsNativeResult none = StartsCallNative("G_PickPlayerStart", {1, 0});
	EXPECT_EQ(none.pos[0], 0.);
	EXPECT_EQ(none.pos[1], 0.);
	EXPECT_EQ(none.pos[2], 0.);
	EXPECT_EQ(none.angle, 0);
	StartsNativeResult nodm = StartsCallNative("G_PickDeathmatchStart", {});
	EXPECT_EQ(nodm.pos[0], 0.);
	EXPECT_EQ(nodm.angle, 0x7FFFFFFF);
}

} // namespace

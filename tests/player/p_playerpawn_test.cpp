// The player pawn: its speeds, health limit, air and sound class, its
// water-level sounds and its death, with the weapon a dying player drops.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "actors/info.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "screens/intermission.h"
#include "maploader/r_defs.h"
#include "objects/dthinker.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/p_playdefs.h"
#include "resourcefiles/w_wad.h"
#include "sound/s_playersounds.h"
#include "sound/s_sound.h"
#include "support/archive_builder.h"
#include "support/grid_level.h"
#include "support/pawn_virtuals.h"
#include "support/sound_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

using PawnLog = std::vector<std::string>;

// Fixture that saves the level time, air supply, level flags, level info, compatibility flags, the
// game's default health, the multiplayer flag, dmflags2 and the console player, and restores them
// in TearDown. Body is the pawn of players[0], whose morph, air, weapon and state fields the tests
// read directly.
class PlayerPawnTest : public ::testing::Test
{
protected:
	// Every sound the game starts is heard, and noted in StandInLog.
	FSoundHarness HeardSounds{FSoundHarness::HearGame};
	void SetUp() override
	{
		ResetWorldStandIns();
		SavedTime = level.time;
		SavedAir = level.airsupply;
		SavedFlags2 = level.flags2;
		SavedInfo = level.info;
		SavedCompat = i_compatflags;
		SavedDehHealth = deh.MaxHealth;
		SavedMultiplayer = multiplayer;
		SavedDmflags2 = *dmflags2;
		SavedConsole = consoleplayer;
		// With player 0 as the console player, Body's sounds are the console player's.
		consoleplayer = 0;
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "PawnTestBody");
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnTestItem");
		Gun = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnTestGun");
		Body = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "body"));
	}
	void TearDown() override
	{
		level.time = SavedTime;
		level.airsupply = SavedAir;
		level.flags2 = SavedFlags2;
		level.info = SavedInfo;
		i_compatflags = SavedCompat;
		deh.MaxHealth = SavedDehHealth;
		multiplayer = SavedMultiplayer;
		dmflags2 = SavedDmflags2;
		consoleplayer = SavedConsole;
		// These player fields are set directly by tests and belong to the player slot, not to an
		// actor, so they are reset here.
		players[0].morphTics = 0;
		players[0].bonuscount = 0;
		players[0].air_finished = 0;
		players[0].timefreezer = 0;
		players[0].playerstate = EPlayerState::Live;
		ResetWorldStandIns();
	}

	FActorClassesScope Scope;
	PClassActor *Pawn = nullptr, *Item = nullptr, *Gun = nullptr;
	APlayerPawn *Body = nullptr;
	int SavedTime = 0, SavedAir = 0, SavedCompat = 0, SavedDehHealth = 0, SavedDmflags2 = 0, SavedConsole = 0;
	uint32_t SavedFlags2 = 0;
	level_info_t *SavedInfo = nullptr;
	bool SavedMultiplayer = false;
};

TEST_F(PlayerPawnTest, TweakSpeedsWalksBelowTheThresholdsRunsAboveAndTheWoundedCannotRun)
{
	Body->ForwardMove1 = 2;
	Body->ForwardMove2 = 3;
	Body->SideMove1 = 5;
	Body->SideMove2 = 7;
	Body->RunHealth = 10;
	// The walk factors are 2 forward and 5 sideways, and the run factors are 3 and 7. Commands
	// below 12800 forward or 10240 sideways walk, for example 6400 becomes 12800 and 6144 becomes
	// 30720. Commands at or above those values run, for example 12800 becomes 38400. At health 10
	// or below, a running command is clamped to the walking commands 6400 and 6144 before scaling:
	// -25600 becomes -6400 * 2 = -12800.
	struct Case
	{
		int health;
		double forward, side;
		double expectforward, expectside;
	} cases[] = {
	    {100, 6400, 6144, 12800, 30720},
	    {100, 12799, 10239, 25598, 51195},
	    {100, 12800, 10240, 38400, 71680},
	    {100, -12800, -10240, -38400, -71680},
	    {100, 0, 0, 0, 0},
	    // At the run health a running command is a walking one.
	    {10, 12800, 10240, 12800, 30720},
	    {10, -25600, -20480, -12800, -30720},
	    {11, 12800, 10240, 38400, 71680},
	};
	for (const Case &c : cases)
	{
		Body->health = c.health;
		double forward = c.forward, side = c.side;
		Body->TweakSpeeds(forward, side);
		EXPECT_EQ(forward, c.expectforward) << c.health << " " << c.forward;
		EXPECT_EQ(side, c.expectside) << c.health << " " << c.side;
	}

	// Carried items scale an unmorphed player's speed (by 1 until items
	// change it); a morphed one skips them.
	Body->health = 100;
	Body->AddInventory(static_cast<AInventory *>(MakeActor(Item, "item")));
	for (int morph : {0, 35})
	{
		players[0].morphTics = morph;
		double forward = 100, side = 100;
		Body->TweakSpeeds(forward, side);
		// The forward result is 100 * 2 with or without a morph, because the carried item leaves
		// the factor at 1.
		EXPECT_EQ(forward, 200.) << morph;
		EXPECT_EQ(side, 500.) << morph;
	}
}

TEST_F(PlayerPawnTest, TheHealthLimitFallsBackToTheGameDefaultAndUpgradesAddToIt)
{
	deh.MaxHealth = 150;
	Body->stamina = 7;
	Body->BonusHealth = 20;
	// A positive MaxHealth is used as it stands. Zero or a negative value falls back to the game
	// default of 150, or to 100 when COMPATF_DEHHEALTH is set. Upgrades add stamina and bonus: 80
	// + 7 + 20 = 107 and 100 + 7 + 20 = 127.
	struct Case
	{
		int maxhealth;
		bool dehhealth;
		bool upgrades;
		int expected;
	} cases[] = {
	    {80, false, false, 80},
	    {80, true, false, 80},
	    {0, false, false, 150},
	    {-5, false, false, 150},
	    {0, true, false, 100},
	    {80, false, true, 107},
	    {0, true, true, 127},
	};
	for (const Case &c : cases)
	{
		Body->MaxHealth = c.maxhealth;
		i_compatflags = c.dehhealth ? COMPATF_DEHHEALTH : 0;
		EXPECT_EQ(Body->GetMaxHealth(c.upgrades), c.expected) << c.maxhealth << c.dehhealth << c.upgrades;
	}
}

TEST_F(PlayerPawnTest, ResetAirSupplyReportsDrowningGaspsAndRefillsWithoutOverflow)
{
	// Drowning means air_finished < level.time, so 0 against time 0 is not drowning. The new limit
	// is time + airsupply * capacity: 100 + 700 * 0.5 = 450, and 0 + 3 * 0.9 = 2.7 gives 2. A zero
	// supply or capacity gives INT_MAX, and a sum past INT_MAX is capped there.
	struct Case
	{
		int time, airsupply;
		double capacity;
		int finished;
		bool gasp;
		bool drowning;
		int expected;
	} cases[] = {
	    {100, 700, 1, 500, true, false, 800},
	    {100, 700, 0.5, 99, true, true, 450},
	    {100, 700, 0.5, 99, false, true, 450},
	    // Truncated, not rounded.
	    {0, 3, 0.9, 0, true, false, 2},
	    {100, 0, 1, 99, true, true, INT_MAX},
	    {100, 700, 0, 0, false, true, INT_MAX},
	    // Far beyond the largest tic count: the largest.
	    {INT_MAX - 10, 700, 1, 0, false, true, INT_MAX},
	    {1000, 2000000000, 4, 2000, false, false, INT_MAX},
	};
	for (const Case &c : cases)
	{
		level.time = c.time;
		level.airsupply = c.airsupply;
		Body->AirCapacity = c.capacity;
		players[0].air_finished = c.finished;
		HeardLog().Clear();
		EXPECT_EQ(Body->ResetAirSupply(c.gasp), c.drowning) << c.time << " " << c.finished;
		EXPECT_EQ(players[0].air_finished, c.expected) << c.time << " " << c.airsupply << " " << c.capacity;
		// The gasp is heard only when a gasp was asked for and the player was drowning.
		const PawnLog gasp = {ExpectCall("S_Sound", static_cast<AActor *>(Body), 2, FSoundID("*gasp"), 1., 1.)};
		EXPECT_EQ(StandInCalls(), c.gasp && c.drowning ? gasp : PawnLog()) << c.time << " " << c.finished;
	}
}

TEST_F(PlayerPawnTest, DivingAndSurfacingPlayTheirSoundsOnlyForAPlayer)
{
	sector_t water{};
	water.MoreFlags = SECMF_UNDERWATER;
	// Reaching level 3 plays *dive, and leaving level 3 plays *surface. Surfacing is silent unless
	// air_finished is later than level.time, so 50 at time 50 counts as out of air.
	struct Case
	{
		int before;
		bool underwater;
		int airfinished;
		const char *sound; // null: none
	} cases[] = {
	    {0, true, 100, "*dive"},
	    {2, true, 100, "*dive"},
	    {3, true, 100, nullptr},
	    {3, false, 100, "*surface"},
	    // Out of air already: the air reset gasps instead.
	    {3, false, 40, nullptr},
	    {3, false, 50, nullptr},
	    {0, false, 100, nullptr},
	};
	// Time 50 puts the air limits 100, 40 and 50 after, before and at the current tic.
	level.time = 50;
	for (const Case &c : cases)
	{
		// A null sector is taken as dry land here, so the level drops to 0.
		Body->Sector = c.underwater ? &water : nullptr;
		Body->waterlevel = c.before;
		players[0].air_finished = c.airfinished;
		HeardLog().Clear();
		Body->UpdateWaterLevel(false);
		EXPECT_EQ(Body->waterlevel, c.underwater ? 3 : 0);
		PawnLog expected;
		if (c.sound != nullptr)
			expected.push_back(ExpectCall("S_Sound", static_cast<AActor *>(Body), 2, FSoundID(c.sound), 1., 1.));
		EXPECT_EQ(StandInCalls(), expected) << c.before << " " << c.underwater << " " << c.airfinished;
	}

	// A body without a player only changes its level.
	auto *loner = static_cast<APlayerPawn *>(MakeActor(Pawn, "loner"));
	loner->Sector = &water;
	HeardLog().Clear();
	loner->UpdateWaterLevel(false);
	EXPECT_EQ(loner->waterlevel, 3);
	EXPECT_EQ(StandInCalls(), PawnLog());
	// The sector is a local, so both pointers are cleared before it goes out of scope.
	Body->Sector = loner->Sector = nullptr;
}

TEST_F(PlayerPawnTest, TheSoundClassIsTheClassesOwnOrPlayer)
{
	// Without a class of its own, the pawn uses the "player" sound class.
	EXPECT_EQ(Body->GetSoundClass(), FName("player"));
	Body->SoundClass = FName("PawnTestVoice");
	EXPECT_EQ(Body->GetSoundClass(), FName("PawnTestVoice"));
	// The precache marks the sounds of the pawn's own sound class.
	TArray<sfxinfo_t> savedsounds = S_sfx;
	S_sfx.Clear();
	S_ClearPlayerSounds();
	S_AddSoundLump("{ no sound }", -1);
	int pain = S_AddSoundLump("*pain", -1);
	S_sfx[pain].IsPlayerReserved = true;
	S_sfx[pain].Link = 0;
	// One *pain entry is added for the pawn's own sound class and one for "player", both for
	// gender 0. Only the own entry should be marked by the precache.
	int own = S_AddPlayerSound("PawnTestVoice", 0, pain, -1);
	int others = S_AddPlayerSound("player", 0, pain, -1);
	S_ShrinkPlayerSoundLists();
	Body->MarkPrecacheSounds();
	EXPECT_TRUE(S_sfx[own].IsUsed);
	EXPECT_FALSE(S_sfx[others].IsUsed);

	// Its sounds are those of its class and its player's gender.
	int female = S_AddPlayerSound("PawnTestVoice", 1, pain, -1);
	S_sfx[female].IsPlayerSilent = true;
	// Rehashed after the female entry is added, before the lookups use the table.
	S_HashSounds();
	EXPECT_EQ(S_FindSkinnedSound(Body, FSoundID(pain)), FSoundID(own));
	players[0].userinfo.Reset();
	players[0].userinfo.GenderChanged("female");
	EXPECT_EQ(S_FindSkinnedSound(Body, FSoundID(pain)), FSoundID(female));
	players[0].userinfo.GenderChanged("male");
	Body->player = nullptr;
	// With no player there is no gender to read, and the lookup falls back to the gender-0 entry.
	EXPECT_EQ(S_FindSkinnedSound(Body, FSoundID(pain)), FSoundID(own));
	Body->player = &players[0];
	players[0].userinfo = userinfo_t();
	S_ClearPlayerSounds();
	S_sfx = savedsounds;
}

TEST_F(PlayerPawnTest, AVoodooDollsDeathKillsItsPlayer)
{
	Body->health = 100;
	players[0].bonuscount = 6;
	auto *doll = static_cast<APlayerPawn *>(MakeActor(Pawn, "doll"));
	doll->player = &players[0];
	doll->health = 100;
	// The doll's death also kills the real body and clears the player's bonus count.
	doll->Die(nullptr, nullptr, 0);
	EXPECT_TRUE(doll->flags & MF_CORPSE);
	EXPECT_TRUE(Body->flags & MF_CORPSE);
	EXPECT_TRUE(Body->flags6 & MF6_KILLED);
	EXPECT_EQ(players[0].bonuscount, 0);
}

TEST_F(PlayerPawnTest, ADeathSequenceOfTheMapRunsOutsideMultiplayer)
{
	level_info_t info;
	info.DeathSequence = FName("PawnTestEnding");
	level.info = &info;
	// The descriptor is registered under the map's death-sequence name, and DeinitIntermissions
	// clears the registrations at the end.
	auto *ending = new FIntermissionDescriptor;
	ending->mActionList.Push(new FIntermissionAction);
	SetIntermissionDescriptor(FName("PawnTestEnding"), ending);
	const int savedState = gamestate;
	for (bool multi : {false, true})
	{
		multiplayer = multi;
		HeardLog().Clear();
		auto *pawn = static_cast<APlayerPawn *>(MakeActor(Pawn, "victim"));
		pawn->Die(nullptr, nullptr, 0);
		// Starting the sequence silences the level's sounds.
		EXPECT_EQ(StandInCalls(), multi ? PawnLog() : PawnLog{ExpectCall("SN_StopAllSequences")});
		// The sequence runs to the end of the game (state 0).
		DIntermissionController *running = DIntermissionController::CurrentIntermission;
		if (multi)
		{
			EXPECT_EQ(running, nullptr);
			continue;
		}
		ASSERT_NE(running, nullptr);
		EXPECT_EQ(running->mDescriptor, ending);
		EXPECT_EQ(running->mEndState, 0);
		EXPECT_EQ(gamestate, Finale);
		// Ended here so that the next loop case starts with no intermission running.
		F_EndFinale();
	}
	gamestate = savedState;
	DeinitIntermissions();
}

// The items of the class lying in the world, newest last.
std::vector<AInventory *> Lying(PClassActor *cls)
{
	// Only items without an owner count, so held items are skipped.
	std::vector<AInventory *> found;
	FThinkerIterator it(cls);
	while (DThinker *thinker = it.Next(true))
	{
		auto *item = static_cast<AInventory *>(thinker);
		if (item->Owner == nullptr)
			found.push_back(item);
	}
	return found;
}

// Moves the "DropItem" generator on until its next draw is at most chance.
void NextDropWithin(int chance)
{
	FRandom &rng = *FRandom::StaticFindRNG("DropItem");
	for (;;)
	{
		// The check peeks at the next state word's low byte without drawing. When the index is
		// past the buffered words, there is no word to peek, so the loop draws once and checks
		// again.
		if (rng.GetIndex() < FRandom::GetMinArraySize32() && int(rng.GetStateWord(rng.GetIndex()) & 255) <= chance)
			return;
		rng();
	}
}

TEST_F(PlayerPawnTest, ADyingPlayerDropsTheWeaponInHandItsDropListOrItsAmmo)
{
	// The drops land in a level around the body.
	GridLevel grid;
	PClassActor *ammo = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnTestShells");
	// The default Amount of 4 is what the dropped ammunition keeps when the weapon holds no
	// ammunition.
	reinterpret_cast<AInventory *>(ammo->DefaultInstance)->Amount = 4;
	PClassActor *listed = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnTestListed");
	PClassActor *lying = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "PawnTestLying");
	DefineStates(lying, {{.Label = "Spawn", .Frames = "TNT1 A -1", .Stop = true}});
	FDropItem third = {nullptr, ammo->TypeIdent, 200, 7};
	FDropItem second = {&third, FName("PawnTestNoSuchClass"), 255, -1};
	// The drop list starts with a NAME_None entry and an entry naming an unknown class, and
	// neither yields an item. Only the third entry, ammunition at chance 200 with amount 7, drops
	// anything.
	FDropItem first = {&second, NAME_None, 255, 3};
	listed->SetDropItems(&first);

	auto *shells = static_cast<AInventory *>(MakeActor(ammo, "shells"));
	shells->Amount = 12;
	// Held, so that it is not taken for a drop.
	shells->Owner = Body;
	struct Case
	{
		const char *what;
		PClassActor *held;
		bool weapondrop;
		AInventory *heldammo;
		PClassActor *dropped; // the class of the one item dropped; null none
		int amount;           // the dropped item's Amount
	} cases[] = {
	    {"drop list", listed, true, shells, ammo, 7},
	    {"no weapon drop", listed, false, shells, nullptr, 0},
	    {"lying weapon", lying, true, shells, lying, 0},
	    {"ammo", Gun, true, shells, ammo, 12},
	    {"ammo type without ammo", Gun, true, nullptr, ammo, 4},
	};
	for (const Case &c : cases)
	{
		// Unowned items left from the previous case are destroyed first, including that case's
		// weapon, whose owner was cleared, so the count is per case.
		for (PClassActor *cls : {ammo, lying, listed, Gun})
			for (AInventory *item : Lying(cls))
				item->Destroy();
		auto *weapon = static_cast<AWeapon *>(MakeActor(c.held, "held"));
		weapon->AmmoType1 = ammo;
		weapon->AmmoType2 = nullptr;
		weapon->Ammo1 = c.heldammo;
		// Set to 1 so that the dropped lying weapon's 12 visibly comes from the held ammunition.
		weapon->AmmoGive1 = 1;
		// The owner keeps the held weapon itself out of Lying's results.
		weapon->Owner = Body;
		Body->health = 100;
		players[0].ReadyWeapon = weapon;
		dmflags2 = c.weapondrop ? DF2_WEAPON_DROP : 0;
		// The drop list's chance of 200 is met.
		NextDropWithin(200);
		Body->Die(nullptr, nullptr, 0);
		size_t count = 0;
		for (PClassActor *cls : {ammo, lying, listed, Gun})
			count += Lying(cls).size();
		EXPECT_EQ(count, c.dropped != nullptr ? 1u : 0u) << c.what;
		if (c.dropped != nullptr)
		{
			const std::vector<AInventory *> items = Lying(c.dropped);
			ASSERT_EQ(items.size(), 1u) << c.what;
			AInventory *item = items[0];
			EXPECT_TRUE(item->flags & MF_DROPPED) << c.what;
			if (c.dropped == lying)
			{
				// The weapon that lies down carries the held weapon's
				// ammunition.
				EXPECT_EQ(static_cast<AWeapon *>(item)->AmmoGive1, 12) << c.what;
				EXPECT_TRUE(item->ItemFlags & IF_IGNORESKILL) << c.what;
			}
			else
			{
				// Dropped ammunition carries the amount held, or keeps its own.
				EXPECT_EQ(item->Amount, c.amount) << c.what;
			}
			if (c.held == Gun)
			{
				EXPECT_TRUE(item->ItemFlags & IF_IGNORESKILL) << c.what;
			}
		}
		weapon->Owner = nullptr;
		players[0].ReadyWeapon = nullptr;
	}
	for (PClassActor *cls : {ammo, lying, listed, Gun})
		for (AInventory *item : Lying(cls))
			item->Destroy();
}

TEST_F(PlayerPawnTest, DroppedAmmoTakesTheAmountHeld)
{
	GridLevel grid;
	PClassActor *ammo = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)), "PawnTestCells");
	reinterpret_cast<AInventory *>(ammo->DefaultInstance)->Amount = 1;
	// The held cells have no owner, so they appear in Lying and are filtered out below.
	auto *cells = static_cast<AInventory *>(MakeActor(ammo, "cells"));
	cells->Amount = 33;
	auto *weapon = static_cast<AWeapon *>(MakeActor(Gun, "held"));
	weapon->AmmoType1 = ammo;
	weapon->Ammo1 = cells;
	players[0].ReadyWeapon = weapon;
	dmflags2 = DF2_WEAPON_DROP;
	Body->Die(nullptr, nullptr, 0);
	std::vector<AInventory *> dropped;
	for (AInventory *item : Lying(ammo))
		if (item != cells)
			dropped.push_back(item);
	ASSERT_EQ(dropped.size(), 1u);
	EXPECT_EQ(dropped[0]->Amount, 33);
	EXPECT_TRUE(dropped[0]->ItemFlags & IF_IGNORESKILL);
	players[0].ReadyWeapon = nullptr;
	for (AInventory *item : dropped)
		item->Destroy();
}

// A body whose own frames come from a file added after the base game keeps
// no crouch frames of the base game.
TEST_F(PlayerPawnTest, BeginPlayDropsACrouchSpriteThatIsMissingOrOlderThanTheBody)
{
	TempDir dir;
	auto write = [&](const char *name, const Bytes &bytes) {
		dir.Write(name, std::string(bytes.begin(), bytes.end()));
		return FString(dir.File(name).c_str());
	};
	TArray<FString> files;
	// The files load as indices 0, 1 and 2. A crouch sprite is kept only if it exists and comes
	// from the same file as the body's sprite or a later one. TMOD in file 2 with TCRH in file 1
	// drops the crouch sprite, and TPAW in file 1 with TCR2 in file 2 keeps it.
	files.Push(write("engine.wad", WadBuilder().Lump("PAWNNOTE", 64).Build()));
	files.Push(write("base.wad",
	    WadBuilder().Marker("S_START").Lump("TPAWA1", 64).Lump("TCRHA0", 64).Marker("S_END").Build()));
	files.Push(write("added.wad",
	    WadBuilder().Marker("S_START").Lump("TMODA1", 64).Lump("TCR2A1", 64).Marker("S_END").Build()));
	Wads.InitMultipleFiles(files);
	// Checks that the added file is index 2, since the cases depend on file order.
	ASSERT_EQ(Wads.GetLumpFile(Wads.CheckNumForName("TMODA1", NAMESPACE_SPRITES)), 2);

	struct Case
	{
		const char *body, *crouch;
		bool kept;
	} cases[] = {
	    {"TPAW", "TCRH", true},
	    {"TMOD", "TCRH", false},
	    {"TMOD", "TCR2", true},
	    {"TPAW", "TCR2", true},
	    {"TPAW", "TNON", false},
	    {"TNON", "TCRH", false},
	};
	for (const Case &c : cases)
	{
		// The spawn state is a local, so SpawnState is cleared again before the pawn is destroyed.
		FState spawn{};
		spawn.sprite = TestSpriteIndex(c.body);
		auto *pawn = static_cast<APlayerPawn *>(MakeActor(Pawn, "crouching"));
		pawn->SpawnState = &spawn;
		pawn->Height = 56;
		const int crouch = TestSpriteIndex(c.crouch);
		pawn->crouchsprite = crouch;
		pawn->BeginPlay();
		EXPECT_EQ(pawn->crouchsprite, c.kept ? crouch : 0) << c.body << " " << c.crouch;
		// BeginPlay also copies the height into FullHeight.
		EXPECT_EQ(pawn->FullHeight, 56.);
		// The new pawn is looked for in the thinker list of stat number 33.
		FThinkerIterator players33(Pawn, 33);
		bool listed = false;
		while (DThinker *thinker = players33.Next())
			listed = listed || thinker == pawn;
		EXPECT_TRUE(listed);
		pawn->SpawnState = nullptr;
		pawn->Destroy();
	}
	// Unloads the test files so that later tests see no trace of them.
	Wads.DeleteAll();
}

// The animations are the pawn class's script functions, called with the
// pawn; a class without them animates nothing.
TEST_F(PlayerPawnTest, TheAnimationsCallTheClassesScriptFunctions)
{
	PClassActor *animated = NewActorClass(Pawn, "PawnTestAnimated");
	// Gives the derived class recording script functions, so each call is logged with the pawn it
	// received.
	SetRecordingPawnVirtuals(animated);
	auto *pawn = static_cast<APlayerPawn *>(MakeActor(animated, "animated"));
	HeardLog().Clear();
	pawn->PlayIdle();
	pawn->PlayRunning();
	pawn->PlayAttacking();
	pawn->PlayAttacking2();
	pawn->MorphPlayerThink();
	const AActor *self = pawn;
	EXPECT_EQ(StandInCalls(), (PawnLog{ExpectCall("APlayerPawn::PlayIdle", self),
	                              ExpectCall("APlayerPawn::PlayRunning", self),
	                              ExpectCall("APlayerPawn::PlayAttacking", self),
	                              ExpectCall("APlayerPawn::PlayAttacking2", self),
	                              ExpectCall("APlayerPawn::MorphPlayerThink", self)}));

	HeardLog().Clear();
	Body->PlayIdle();
	Body->PlayRunning();
	Body->PlayAttacking();
	Body->PlayAttacking2();
	Body->MorphPlayerThink();
	// Body's class has no such functions, so the same calls log nothing.
	EXPECT_EQ(StandInCalls(), PawnLog());
}

} // namespace

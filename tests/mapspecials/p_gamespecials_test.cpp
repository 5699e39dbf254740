// The player and game specials through the special table: player
// properties and cameras, autosave, skill change, quakes, noise alerts, the
// communicator and the refusals of the exits.

#include <climits>

#include "combat/a_quake.h"
#include "console/c_console.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_gamespecials.h"
#include "mapspecials/thing_specials_testing.h"
#include "network/d_net.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "sound/s_sound.h"
#include "support/fixed_class.h"
#include "support/sound_harness.h"
#include "support/item_scripts.h"
#include "support/print_capture.h"

namespace
{

// Fixture on top of the thing-special table; it keeps gameaction clear for the exit and save
// specials and undoes what the tests change in the level, skill and player slots.
class GameSpecialTable : public ThingSpecialTest
{
protected:
	void SetUp() override
	{
		ThingSpecialTest::SetUp();
		// gameaction is saved and cleared so a test sees only actions its special queued; TearDown
		// puts the old value back.
		SavedAction = gameaction;
		gameaction = EGameAction::Nothing;
	}
	void TearDown() override
	{
		gameaction = SavedAction;
		// Clears the pending skill, the level flags and every player slot but the first, all of
		// which tests here set.
		NextSkill = -1;
		level.flags2 = 0;
		for (int i = 1; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		ThingSpecialTest::TearDown();
	}

	// A second player in the game with its own pawn.
	AActor *SecondPlayer()
	{
		// The pawn is a monster thing given player 1; mo and camera point at it so the camera and
		// property specials treat it as a player.
		AActor *pawn = Thing(Monster(), 0, 2, 1);
		pawn->player = &players[1];
		players[1].mo = reinterpret_cast<APlayerPawn *>(pawn);
		players[1].camera = pawn;
		playeringame[1] = true;
		return pawn;
	}

	EGameAction SavedAction = EGameAction::Nothing;
};

TEST_F(GameSpecialTable, EverySlotHoldsItsHandler)
{
	// Every slot's number must map to the same handler in LineSpecials.
	for (const FSpecialSlot &slot : GameSpecialSlots)
		EXPECT_EQ(LineSpecials[slot.number], slot.handler) << slot.number;
}

TEST_F(GameSpecialTable, CheatPropertiesForOneOrAllPlayers)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *other = SecondPlayer();
	struct Case
	{
		int property;
		int bits;
	};
	// Property to cheat bit; 17, -1 and the extremes set nothing and return false. The arguments
	// are who (0 the activator's player, 1 all), on or off, and the property.
	const Case cases[] = {{0, 0x40}, {1, 0x8}, {2, 0x800}, {4, 0x1000}, {16, 0x8000000}, {17, 0}, {-1, 0},
	    {INT_MAX, 0}, {INT_MIN, 0}};
	for (const Case &c : cases)
	{
		// Bit 0x2 is preset in both players to show that the special adds or removes only its own
		// bit.
		players[0].cheats = players[1].cheats = 0x2;
		EXPECT_EQ(Run(191, mo, 0, 1, c.property), c.bits != 0) << c.property;
		EXPECT_EQ(players[0].cheats, 0x2 | c.bits) << c.property;
		EXPECT_EQ(players[1].cheats, 0x2) << c.property;
		EXPECT_EQ(Run(191, nullptr, 1, 1, c.property), c.bits != 0) << c.property;
		EXPECT_EQ(players[1].cheats, 0x2 | c.bits) << c.property;
		EXPECT_EQ(Run(191, nullptr, 1, 0, c.property), c.bits != 0) << c.property;
		EXPECT_EQ(players[0].cheats, 0x2) << c.property;
		EXPECT_EQ(players[1].cheats, 0x2) << c.property;
	}
	// Nobody to change.
	EXPECT_FALSE(Run(191, nullptr, 0, 1, 0));
	// other is never mo, so this runs with a monster that has no player.
	EXPECT_FALSE(Run(191, other == mo ? nullptr : Thing(Monster(), 0, 1, 1), 0, 1, 0));

	// Linked freezing: for all players both kinds go together.
	ib_compatflags = BCOMPATF_LINKFROZENPROPS;
	players[0].cheats = players[1].cheats = 0;
	EXPECT_TRUE(Run(191, nullptr, 1, 1, 0));
	// Linked: property 0 for all players sets both its own 0x40 and the 0x1000 of property 4.
	EXPECT_EQ(players[0].cheats, 0x1040);
	EXPECT_EQ(players[1].cheats, 0x1040);
	// Turning off property 4 for the activator alone clears 0x1000 and keeps 0x40.
	EXPECT_TRUE(Run(191, mo, 0, 0, 4));
	EXPECT_EQ(players[0].cheats, 0x40) << "the activator's own form is not linked";
	ib_compatflags = 0;
}

TEST_F(GameSpecialTable, FlyingSetsThePawnFlags)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *other = SecondPlayer();
	// No cheat bit: the result is false, but the pawns fly.
	EXPECT_FALSE(Run(191, mo, 1, 1, 3));
	for (AActor *pawn : {mo, other})
	{
		EXPECT_TRUE(pawn->flags2 & MF2_FLY);
		EXPECT_TRUE(pawn->flags & MF_NOGRAVITY);
	}
	EXPECT_TRUE(mo->flags7 & MF7_FLYCHEAT) << "the activator's own player";
	EXPECT_FALSE(other->flags7 & MF7_FLYCHEAT);
	// Off for the activator only: the other pawn keeps flying.
	EXPECT_FALSE(Run(191, mo, 0, 0, 3));
	EXPECT_FALSE(mo->flags2 & MF2_FLY);
	EXPECT_FALSE(mo->flags & MF_NOGRAVITY);
	EXPECT_FALSE(mo->flags7 & MF7_FLYCHEAT);
	EXPECT_TRUE(other->flags2 & MF2_FLY);
}

TEST_F(GameSpecialTable, PowerUpsAndTheRevealedMap)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	const char *powers[] = {"PowerInvulnerable", "PowerStrength", "PowerInvisibility", "PowerIronFeet",
	    "PowerLightAmp", "PowerWeaponLevel2", "PowerFlight", "PowerSpeed"};
	// Each property gives the power at the same place in the list, through one try-pickup on the
	// activator; 9, 13 and 14 are not in it.
	const int properties[] = {5, 6, 7, 8, 10, 11, 12, 15};
	FixedClass("PowerInvulnerable", RUNTIME_CLASS(AInventory), {{"BlendColor", TypeColor}});
	for (const char *power : powers)
		FixedClass(power, RUNTIME_CLASS(AInventory));
	InstallItemScripts();
	for (size_t i = 0; i < std::size(powers); i++)
	{
		HeardLog().Clear();
		EXPECT_TRUE(Run(191, mo, 0, 1, properties[i])) << powers[i];
		ASSERT_EQ(CallsOf("AInventory::CallTryPickup").size(), 1u) << powers[i];
		EXPECT_EQ(CallsOf("AInventory::CallTryPickup")[0],
		    std::string("AInventory::CallTryPickup(") + powers[i] + ", " + StandInText(mo).GetChars() + ")");
	}
	// 13 and 14 return false for one or all players and give nothing.
	for (int property : {13, 14})
	{
		HeardLog().Clear();
		EXPECT_FALSE(Run(191, mo, 0, 1, property)) << property;
		EXPECT_FALSE(Run(191, nullptr, 1, 1, property)) << property;
		EXPECT_TRUE(CallsOf("AInventory::CallTryPickup").empty());
	}

	// The given invulnerability of on-value 1 is tinted.
	for (AActor *offered : All(PClass::FindActor("PowerInvulnerable")))
		offered->Destroy();
	auto *held = static_cast<AInventory *>(PClass::FindActor("PowerInvulnerable")->CreateNew());
	held->Amount = 1;
	mo->AddInventory(held);
	HeardLog().Clear();
	// Off takes the held invulnerability away.
	EXPECT_TRUE(Run(191, mo, 0, 0, 5));
	EXPECT_TRUE(held->ObjFlags & ObjDestroyed) << "taken away and destroyed";
	EXPECT_TRUE(Run(191, mo, 0, 1, 5));
	std::vector<AActor *> given = All(PClass::FindActor("PowerInvulnerable"));
	ASSERT_EQ(given.size(), 1u);
	// On-value 1 sets the given power's BlendColor; on-value 2 below leaves it 0.
	EXPECT_EQ(*static_cast<uint32_t *>(given[0]->ScriptVar(FName("BlendColor"), TypeColor)), 0xB60000u);
	given[0]->Destroy();
	EXPECT_TRUE(Run(191, mo, 0, 2, 5));
	given = All(PClass::FindActor("PowerInvulnerable"));
	ASSERT_EQ(given.size(), 1u);
	EXPECT_EQ(*static_cast<uint32_t *>(given[0]->ScriptVar(FName("BlendColor"), TypeColor)), 0u);

	// 9 reveals the map, only for the console player.
	AActor *other = SecondPlayer();
	// Only the console player's activation reveals the map; off for all clears the flag again.
	EXPECT_TRUE(Run(191, other, 0, 1, 9));
	EXPECT_FALSE(level.flags2 & LEVEL2_ALLMAP);
	EXPECT_TRUE(Run(191, mo, 0, 1, 9));
	EXPECT_TRUE(level.flags2 & LEVEL2_ALLMAP);
	EXPECT_TRUE(Run(191, nullptr, 1, 0, 9));
	EXPECT_FALSE(level.flags2 & LEVEL2_ALLMAP);
}

TEST_F(GameSpecialTable, CamerasForOneOrAllPlayers)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *other = SecondPlayer();
	AActor *camera = Thing(Monster(), 90, 1, 0);
	// Thing 90 becomes the activator's camera, and the third argument 1 sets the revert bit; the
	// other player keeps its pawn.
	EXPECT_TRUE(Run(237, mo, 90, 0, 1));
	EXPECT_EQ(players[0].camera.Get(), camera);
	EXPECT_EQ(players[0].cheats & CHEAT_REVERTCAMERA, CHEAT_REVERTCAMERA);
	EXPECT_EQ(players[1].camera.Get(), other) << "only the activator's player";
	// Back to the pawn: the revert bit goes.
	EXPECT_TRUE(Run(237, mo, 0));
	EXPECT_EQ(players[0].camera.Get(), mo);
	EXPECT_EQ(players[0].cheats & CHEAT_REVERTCAMERA, 0);
	// Without a player activator, or with argument 1, everybody.
	EXPECT_TRUE(Run(237, nullptr, 90));
	EXPECT_EQ(players[0].camera.Get(), camera);
	EXPECT_EQ(players[1].camera.Get(), camera);
	EXPECT_EQ(players[0].cheats & CHEAT_REVERTCAMERA, 0);
	// No thing has tid INT_MIN, so with argument 1 both players fall back to their own pawns.
	EXPECT_TRUE(Run(237, mo, INT_MIN, 1));
	EXPECT_EQ(players[0].camera.Get(), mo);
	EXPECT_EQ(players[1].camera.Get(), other);
}

TEST_F(GameSpecialTable, AutosaveAndSkill)
{
	Net_ResetLocalStream();
	level.flags2 = LEVEL2_NOAUTOSAVEHINT | LEVEL2_ALLMAP;
	// With a save already pending the autosave is refused: nothing is queued and the hint flag
	// stays.
	gameaction = EGameAction::SaveGame;
	EXPECT_TRUE(Run(15, nullptr));
	EXPECT_EQ(Net_LocalStream().Size(), 0u) << "a save is already pending";
	EXPECT_EQ(level.flags2, uint32_t(LEVEL2_NOAUTOSAVEHINT | LEVEL2_ALLMAP));
	gameaction = EGameAction::Nothing;
	// Otherwise one byte 41 goes on the local stream and only the no-autosave hint flag is
	// cleared.
	EXPECT_TRUE(Run(15, nullptr));
	ASSERT_EQ(Net_LocalStream().Size(), 1u);
	EXPECT_EQ(Net_LocalStream()[0], 41);
	EXPECT_EQ(level.flags2, uint32_t(LEVEL2_ALLMAP));
	Net_ResetLocalStream();

	// Three skills: 0 to 2 become the next skill, anything else sets -1, and every case returns
	// true.
	AllSkills.Resize(3);
	struct Case
	{
		int arg, next;
	};
	for (const Case &c : {Case{0, 0}, Case{2, 2}, Case{3, -1}, Case{-1, -1}, Case{INT_MIN, -1}, Case{INT_MAX, -1}})
	{
		NextSkill = 7;
		EXPECT_TRUE(Run(179, nullptr, c.arg)) << c.arg;
		EXPECT_EQ(NextSkill, c.next) << c.arg;
	}
}

TEST_F(GameSpecialTable, QuakesAndNoiseAlerts)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *spot = Thing(Monster(), 44, 1, 0);
	// The third and fourth arguments become radii times 64, so 1 gives 64 and 2 gives 128; tid 99
	// matches no spot and is refused.
	EXPECT_FALSE(Run(120, mo, 3, 20, 1, 2, 99)) << "no quake spot";
	ASSERT_TRUE(Run(120, mo, 3, 20, 1, 2, 44));
	FThinkerIterator it(RUNTIME_CLASS(DEarthquake));
	auto *quake = static_cast<DEarthquake *>(it.Next());
	ASSERT_NE(quake, nullptr);
	EXPECT_EQ(quake->Spot.Get(), spot);
	EXPECT_EQ(quake->DamageRadius, 64);
	EXPECT_EQ(quake->TremorRadius, 128);
	EXPECT_EQ(quake->QuakeSfx, FSoundID("world/quake"));
	// Huge radii wrap as 32-bit products do, and nothing breaks.
	EXPECT_TRUE(Run(120, mo, INT_MAX, INT_MAX, INT_MAX, INT_MIN, 44));

	AActor *target = Thing(Monster(), 45, 2, 0);
	AActor *emitter = Thing(Monster(), 46, 2, 1);
	HeardLog().Clear();
	// The arguments are target and emitter tids; 0 uses the activator for both, and unmatched tids
	// with no activator give nulls.
	EXPECT_TRUE(Run(173, mo, 45, 46));
	EXPECT_TRUE(Run(173, mo, 45, 45));
	EXPECT_TRUE(Run(173, mo, 0, 0));
	EXPECT_TRUE(Run(173, nullptr, 99, 98));
	const std::vector<std::string> want = {
	    ExpectCall("P_NoiseAlert", target, emitter, false, 0.),
	    ExpectCall("P_NoiseAlert", target, target, false, 0.),
	    ExpectCall("P_NoiseAlert", mo, mo, false, 0.),
	    ExpectCall("P_NoiseAlert", nullptr, nullptr, false, 0.),
	};
	EXPECT_EQ(CallsOf("P_NoiseAlert"), want);
}

TEST_F(GameSpecialTable, TheCommunicatorSpeaksToTheLocalPlayer)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	AActor *other = SecondPlayer();
	PClassActor *communicator = FixedClass("Communicator", RUNTIME_CLASS(AInventory));
	// Without the item nobody hears.
	EXPECT_FALSE(Run(174, mo, 5, 0, 7));
	for (AActor *pawn : {mo, other})
	{
		auto *item = static_cast<AInventory *>(communicator->CreateNew());
		item->Amount = 1;
		pawn->AddInventory(item);
	}
	GStrings.SetString("TXT_COMM7", "Come to the gate.");
	FSoundHarness sound;
	// Only these two sound names are playable, matching the voice numbers used below.
	sound.Playable({"svox/voc5", "svox/voc-2147483648"});
	{
		FPrintCapture printed;
		HeardLog().Clear();
		// Voice 5 and text 7 become svox/voc5 and TXT_COMM7; channel 2 is stopped before the voice
		// starts there at full volume.
		EXPECT_TRUE(Run(174, mo, 5, 0, 7));
		EXPECT_EQ(CallsOf("S_StopSound"), std::vector<std::string>{ExpectCall("S_StopSound", 2)});
		EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(2, FSoundID("svox/voc5"), 1., 1.)});
		EXPECT_NE(printed.Text().find("Come to the gate.\n"), std::string::npos);
	}
	// Another player's pawn is not the local view: nothing is heard here.
	HeardLog().Clear();
	// Returns true, but the pawn is not the local view, so no stop and no new sound.
	EXPECT_TRUE(Run(174, other, 5, 0, 1));
	EXPECT_TRUE(CallsOf("S_StopSound").empty());
	EXPECT_EQ(sound.CountSounds(), 1u);
	// Refused from a back side with argument 1; a monster has no player.
	EXPECT_FALSE(Run(174, mo, 5, 1, 7, 0, 0, nullptr, true));
	// With the second argument 0 the back side is allowed.
	EXPECT_TRUE(Run(174, mo, 5, 0, 7, 0, 0, nullptr, true));
	EXPECT_FALSE(Run(174, Thing(Monster(), 0, 1, 1), 5));
	EXPECT_FALSE(Run(174, nullptr, 5));
	// Huge numbers fit the sound name; a missing text prints nothing.
	FPrintCapture printed;
	sound.ForgetSounds();
	// INT_MIN gives the name svox/voc-2147483648; no string is set for text INT_MAX, so nothing
	// prints.
	EXPECT_TRUE(Run(174, mo, INT_MIN, 0, INT_MAX, 1));
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(2, FSoundID("svox/voc-2147483648"), 1., 1.)});
	EXPECT_EQ(printed.Text(), "");
}

TEST_F(GameSpecialTable, RefusedExitsLeaveTheLevelRunning)
{
	AActor *mo = Player(Grid->CenterX(0), Grid->CenterY(0));
	// Every monster must be dead first.
	SetServerVar(dmflags2, DF2_KILL_ALL_MONSTERS);
	// One of two monsters killed under kill-all-monsters refuses 243, 244 and 75 and queues no
	// action.
	level.total_monsters = 2;
	level.killed_monsters = 1;
	EXPECT_FALSE(Run(243, mo, 0));
	EXPECT_FALSE(Run(244, mo, 0));
	EXPECT_FALSE(Run(75, mo));
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	SetServerVar(dmflags2, 0);
	level.total_monsters = level.killed_monsters = 0;
	// The back side, in a game other than the Calvur game, and unknown levels.
	EXPECT_FALSE(Run(74, mo, 1, 0, 0, 0, 0, nullptr, true));
	EXPECT_FALSE(Run(75, mo, 0, 0, 0, 0, 0, nullptr, true));
	// Level numbers 0, 31999, -1 and the extremes name no level and are refused.
	for (int num : {0, 31999, -1, INT_MIN, INT_MAX})
		EXPECT_FALSE(Run(74, mo, num)) << num;
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

} // namespace

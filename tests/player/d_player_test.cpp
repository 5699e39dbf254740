// The player record: its fields and defaults, copy, pointer substitution,
// collector marking, savegame form, log text, field-of-view request, pain
// flashes, pitch limits and crouch helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "objects/serializer.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/compressed_text.h"
#include "support/print_capture.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "swrenderer/scene/r_swrenderer.h"
#include "swrenderer/view/r_renderer.h"

namespace
{

// The widths the savegame form and the scripts rely on.
static_assert(sizeof(player_t::playerstate) == 1);
// Each check compares the exact type, so a change of signedness fails the build as well as a
// change of width; the signed int8_t of MUSINFOtics is what lets it hold the -1 that a new record
// starts with.
static_assert(std::is_same_v<decltype(player_t::turnticks), uint8_t>);
static_assert(std::is_same_v<decltype(player_t::CurrentPlayerClass), uint8_t>);
static_assert(std::is_same_v<decltype(player_t::fixedcolormap), int16_t>);
static_assert(std::is_same_v<decltype(player_t::inconsistent), int16_t>);
static_assert(std::is_same_v<decltype(player_t::WeaponState), uint16_t>);
static_assert(std::is_same_v<decltype(player_t::MUSINFOtics), int8_t>);
static_assert(std::is_same_v<decltype(player_t::crouchdir), int8_t>);
static_assert(std::is_same_v<decltype(player_t::oldbuttons), uint32_t>);
static_assert(std::is_same_v<decltype(player_t::MinPitch), double>);

// Splits a colour into its four channels as ints, so EXPECT_EQ compares every channel, alpha
// included, and prints readable numbers when a comparison fails.
std::vector<int> PainBytes(const PalEntry &color)
{
	return {color.r, color.g, color.b, color.a};
}

class PlayerRecordTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The actor classes are set up before any class is derived from them below.
		EnsureActorClasses();
		ResetWorldStandIns();
		Net_ResetLocalStream();
		// Pawn derives from the player pawn class, so MakePlayer and the field-of-view requests
		// see a real pawn; Thing derives from the root actor class and serves as a plain pointer
		// target.
		Pawn = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "RecordPawn");
		Thing = NewActorClass(RootActorClass(), "RecordThing");
		savedConsole = consoleplayer;
		savedDmflags = dmflags;
		savedArbitrator = Net_Arbitrator;
	}
	void TearDown() override
	{
		consoleplayer = savedConsole;
		dmflags = savedDmflags;
		Net_Arbitrator = savedArbitrator;
		Net_ResetLocalStream();
		ResetWorldStandIns();
		// The cvars made by Copy belong to the fixture; tests that insert them empty the userinfo
		// maps before this deletes them.
		for (FBaseCVar *copy : copies)
			delete copy;
		// Archives loaded by a test, such as the log lump's, are unloaded so the next test does
		// not find them.
		Wads.DeleteAll();
	}

	// Copies the queued bytes without clearing the stream, so two calls with no reset between them
	// see the bytes build up.
	std::vector<uint8_t> Written()
	{
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.begin(), stream.end());
	}

	// Makes a standalone cvar of the given type holding value, inserts it into the player's
	// userinfo under key and records it for deletion; the value is always passed as a string and
	// converted by ForceSet.
	FBaseCVar *Copy(player_t &p, const char *key, ECVarType type, const char *value)
	{
		FBaseCVar *copy = C_CreateCVar(nullptr, type, 0);
		copy->ForceSet(FBaseCVar::FromString(value, CVT_String), CVT_String);
		p.userinfo.Insert(FName(key), copy);
		copies.push_back(copy);
		return copy;
	}

	PClassActor *Pawn = nullptr;
	PClassActor *Thing = nullptr;
	std::vector<FBaseCVar *> copies;
	// The globals as SetUp found them, written back in TearDown.
	int savedConsole = 0;
	int savedDmflags = 0;
	int savedArbitrator = 0;
};

TEST_F(PlayerRecordTest, ANewRecordIsZeroButForItsOwnContainersAndTheMusicCountdown)
{
	auto p = std::make_unique<player_t>();
	EXPECT_EQ(p->mo, nullptr);
	EXPECT_EQ(p->playerstate, EPlayerState::Live);
	EXPECT_EQ(p->FOV, 0.f);
	EXPECT_EQ(p->DesiredFOV, 0.f);
	// The music countdown starts at -1, the one scalar checked here that is not zero.
	EXPECT_EQ(p->MUSINFOtics, -1);
	EXPECT_EQ(p->fixedcolormap, 0);
	EXPECT_EQ(p->fixedlightlevel, 0);
	EXPECT_EQ(p->crouchfactor, 0.);
	EXPECT_EQ(p->MinPitch, 0.);
	EXPECT_EQ(p->MaxPitch, 0.);
	EXPECT_EQ(p->PendingWeapon, nullptr);
	EXPECT_EQ(p->psprites, nullptr);
	EXPECT_EQ(p->Bot, nullptr);
	EXPECT_TRUE(p->LogText.IsEmpty());
	EXPECT_EQ(p->userinfo.CountUsed(), 0u);
	// The weapon slots exist but hold no entries.
	for (const FWeaponSlot &slot : p->weapons.Slots)
		EXPECT_EQ(slot.Entries.Size(), 0u);
	for (int frag : p->frags)
		EXPECT_EQ(frag, 0);
	EXPECT_EQ(p->cmd.ucmd.buttons, 0u);

	// The player states and cheat bits keep their numbers.
	EXPECT_EQ(int(EPlayerState::Gone), 4);
	EXPECT_EQ(CHEAT_GODMODE2, 0x2000000);
	EXPECT_EQ(CHEAT_NOCLIP2, 0x40000000);
	EXPECT_EQ(BT_ALTATTACK, 0x20);
}

TEST_F(PlayerRecordTest, CopyAssignmentKeepsTheTargetsUserInfoAndCopiesTheContainers)
{
	auto source = std::make_unique<player_t>();
	auto target = std::make_unique<player_t>();
	Copy(*source, "Name", CVT_String, "source");
	Copy(*target, "Name", CVT_String, "target");
	source->weapons.Slots[3].Entries.Push({Pawn, 2});
	source->LogText = "before";
	source->health = 77;
	source->frags[5] = 9;
	source->MUSINFOtics = 4;
	source->ConversationFaceTalker = true;

	*target = *source;
	// Changing the source after the copy shows that the slot entries and the log text were copied
	// into the target and are not shared with the source.
	source->weapons.Slots[3].Entries.Clear();
	source->LogText = "after";

	EXPECT_STREQ(target->userinfo.GetName(), "target");
	ASSERT_EQ(target->weapons.Slots[3].Entries.Size(), 1u);
	EXPECT_EQ(target->weapons.Slots[3].Entries[0].WeaponClass, Pawn);
	EXPECT_EQ(target->weapons.Slots[3].Entries[0].Position, 2);
	EXPECT_STREQ(target->LogText.GetChars(), "before");
	EXPECT_EQ(target->health, 77);
	EXPECT_EQ(target->frags[5], 9);
	EXPECT_EQ(target->MUSINFOtics, 4);
	EXPECT_TRUE(target->ConversationFaceTalker);
	// Both maps point at cvars the fixture deletes in TearDown, so they are emptied first.
	source->userinfo.Clear();
	target->userinfo.Clear();
}

TEST_F(PlayerRecordTest, FixPointersReplacesEveryFieldThatHeldTheOldObject)
{
	auto p = std::make_unique<player_t>();
	AActor *old = MakeActor(Thing, "old");
	AActor *other = MakeActor(Thing, "other");
	AActor *replacement = MakeActor(Thing, "new");
	p->attacker = old;
	p->camera = old;
	p->ConversationPC = old;
	p->poisoner = other;
	// Three of the four pointer fields held old, so the count is 3; poisoner held a different
	// actor and is left alone.
	EXPECT_EQ(p->FixPointers(old, replacement), 3);
	EXPECT_EQ(p->attacker, replacement);
	EXPECT_EQ(p->camera, replacement);
	EXPECT_EQ(p->ConversationPC, replacement);
	EXPECT_EQ(p->poisoner, other);
	// A second pass finds nothing left to replace.
	EXPECT_EQ(p->FixPointers(old, replacement), 0);
	// A null replacement clears.
	EXPECT_EQ(p->FixPointers(replacement, nullptr), 3);
	EXPECT_EQ(p->camera, nullptr);
}

TEST_F(PlayerRecordTest, ThePendingWeaponMarkerIsAValueNoObject)
{
	auto p = std::make_unique<player_t>();
	p->PendingWeapon = WP_NOCHANGE;
	// Marking returns the record's size and leaves the WP_NOCHANGE marker in place instead of
	// treating it as an object.
	EXPECT_EQ(p->PropagateMark(), sizeof(player_t));
	EXPECT_EQ(p->PendingWeapon, WP_NOCHANGE);
	// FixPointers still matches the marker by value, so passing it as the old object counts one
	// field.
	EXPECT_EQ(p->FixPointers(reinterpret_cast<DObject *>(WP_NOCHANGE), nullptr), 1);

	// A real weapon destroyed reads as null.
	PClassActor *weaponclass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "RecordGun");
	auto *gun = static_cast<AWeapon *>(MakeActor(weaponclass, "gun"));
	p->PendingWeapon = gun;
	EXPECT_EQ(p->PendingWeapon, gun);
	gun->Destroy();
	// Once the weapon is destroyed, the field reads back as null without being assigned.
	EXPECT_EQ(p->PendingWeapon, nullptr);
}

TEST_F(PlayerRecordTest, ALogLumpBecomesTheLogTextAndItsEcho)
{
	TempDir dir;
	// Clears any loaded archives so that only the built log.wad is searched.
	Wads.DeleteAll();
	TArray<FString> names;
	names.Push(FString(
	    WriteArchive(dir, "log.wad", WadBuilder().Lump("LOG7", TextBytes("Find the key.")).Build()).c_str()));
	Wads.InitMultipleFiles(names);

	AActor *pawn = MakePlayer(0, Pawn, "pawn");
	consoleplayer = 0;
	// The camera being the local pawn puts player 0 in the local view, which decides the echo.
	players[0].camera = pawn;
	players[0].LogText = "old";
	{
		FPrintCapture prints;
		// There is no LOG8 lump, so nothing changes: the old text stays and nothing prints.
		players[0].SetLogNumber(8);
		EXPECT_EQ(prints.Text(), "");
		EXPECT_STREQ(players[0].LogText.GetChars(), "old");
	}
	{
		FPrintCapture prints;
		players[0].SetLogNumber(7);
		EXPECT_STREQ(players[0].LogText.GetChars(), "Find the key.");
		// The echo is the lump text with a two-character prefix and a trailing newline.
		EXPECT_EQ(prints.Text(), "\034FFind the key.\n");
	}
	// The global slot is reset so that later tests do not see this camera or text.
	players[0].camera = nullptr;
	players[0].LogText = "";
}

TEST_F(PlayerRecordTest, LogTextIsEchoedOnlyForTheLocalView)
{
	AActor *local = MakePlayer(0, Pawn, "local");
	// Player 1 has a pawn too, but it is neither the console player nor the local camera.
	MakePlayer(1, Pawn, "remote");
	consoleplayer = 0;
	players[0].camera = local;
	{
		FPrintCapture prints;
		// For a player outside the local view, the text is stored but not printed.
		players[1].SetLogText("quiet");
		EXPECT_EQ(prints.Text(), "");
	}
	EXPECT_STREQ(players[1].LogText.GetChars(), "quiet");
	{
		FPrintCapture prints;
		players[0].SetLogText("loud");
		EXPECT_EQ(prints.Text(), "\034Floud\n");
	}
	players[0].camera = nullptr;
	players[0].LogText = players[1].LogText = "";
}

TEST_F(PlayerRecordTest, SpawnClassComesFromTheCurrentClassAndIsZeroOutsideTheList)
{
	// PlayerClasses is a global list; it is saved here and restored at the end.
	TArray<FPlayerClass> saved = PlayerClasses;
	PClassActor *masked = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn)), "MaskedPawn");
	// Defaults are built before they are read, so the masked class has a default instance to edit.
	GiveNativeActorClassesDefaults();
	auto *defaults = static_cast<APlayerPawn *>(GetDefaultByType(masked));
	ASSERT_NE(defaults, nullptr);
	defaults->SpawnMask = 6;

	auto p = std::make_unique<player_t>();
	PlayerClasses.Clear();
	// With the list empty, every index is outside it and the result is 0.
	EXPECT_EQ(p->GetSpawnClass(), 0);
	PlayerClasses.Push({Pawn});
	PlayerClasses.Push({masked});
	p->CurrentPlayerClass = 1;
	// Index 1 selects the masked class, whose default SpawnMask of 6 is returned.
	EXPECT_EQ(p->GetSpawnClass(), 6);
	p->CurrentPlayerClass = 3;
	// Index 3 is past the two entries, so the result is 0.
	EXPECT_EQ(p->GetSpawnClass(), 0);
	PlayerClasses = saved;
}

TEST_F(PlayerRecordTest, FieldOfViewRequestsAreClampedAndTruncated)
{
	MakePlayer(0, Pawn, "pawn");
	consoleplayer = 0;
	dmflags = 0;
	struct Case
	{
		float fov;
		uint8_t sent;
	} cases[] = {{3.f, 5}, {200.f, 179}, {90.7f, 90}, {5.f, 5}, {179.f, 179}};
	for (const Case &c : cases)
	{
		// Each case starts from an empty stream, so the bytes written are exactly this request.
		Net_ResetLocalStream();
		// Whatever record it is called on, it asks for the console player.
		players[4].SetFOV(c.fov);
		// The request is a one-byte command code followed by the angle as one byte.
		EXPECT_EQ(Written(), (std::vector<uint8_t>{28, c.sent})) << c.fov;
	}
}

TEST_F(PlayerRecordTest, FieldOfViewRequestsNeedAPawnAndMayBeRefused)
{
	consoleplayer = 0;
	dmflags = 0;
	// Player 0 has no pawn yet, so the request is dropped and nothing is written.
	players[0].SetFOV(100.f);
	EXPECT_TRUE(Written().empty());

	MakePlayer(0, Pawn, "pawn");
	// DF_NO_FOV refuses players other than the arbitrator; with the arbitrator set to 1, console
	// player 0 is refused with a message.
	dmflags = DF_NO_FOV;
	Net_Arbitrator = 1;
	{
		FPrintCapture prints;
		players[0].SetFOV(100.f);
		EXPECT_EQ(prints.Text(), "A setting controller has disabled FOV changes.\n");
	}
	EXPECT_TRUE(Written().empty());
	// The arbitrator may.
	Net_Arbitrator = 0;
	players[0].SetFOV(100.f);
	EXPECT_EQ(Written(), (std::vector<uint8_t>{28, 100}));
}

TEST_F(PlayerRecordTest, TheFieldOfViewSettingAsksThroughTheNetwork)
{
	MakePlayer(0, Pawn, "pawn");
	consoleplayer = 0;
	dmflags = 0;
	// fov is the global cvar; its default is checked here and restored at the end.
	const float saved = fov;
	EXPECT_EQ(saved, 90.f);
	EXPECT_EQ(fov.GetFlags() & (CVF_ARCHIVE | CVF_USERINFO | CVF_NOSTARTCALL), 0x203u);
	const bool callbacks = FBaseCVar::m_UseCallback;
	// Callbacks are switched on so that assigning the cvar runs its change handler, which queues
	// the request.
	FBaseCVar::m_UseCallback = true;
	fov = 110.f;
	// The user-information announcement, then the request.
	std::vector<uint8_t> written = Written();
	ASSERT_GE(written.size(), 2u);
	// Only the last two bytes are checked; the userinfo announcement written before them is not.
	EXPECT_EQ(std::vector<uint8_t>(written.end() - 2, written.end()), (std::vector<uint8_t>{28, 110}));
	Net_ResetLocalStream();
	// Callbacks are off while the old value is put back, so restoring writes nothing more.
	FBaseCVar::m_UseCallback = false;
	fov = saved;
	FBaseCVar::m_UseCallback = callbacks;
}

TEST_F(PlayerRecordTest, PitchLimitsAreSentForTheConsolePlayerOnly)
{
	FRenderer *saved = Renderer;
	// A software renderer replaces the global one for the length of the test, and the saved one is
	// put back at the end.
	Renderer = new FSoftwareRenderer;
	consoleplayer = 2;
	// Player 1 is not the console player, so nothing is written.
	players[1].SendPitchLimits();
	EXPECT_TRUE(Written().empty());
	players[2].SendPitchLimits();
	// For the console player: a command byte followed by the two limits this renderer gives.
	EXPECT_EQ(Written(), (std::vector<uint8_t>{63, 32, 56}));
	delete Renderer;
	Renderer = saved;
}

TEST_F(PlayerRecordTest, PainFlashesSearchFromTheLatestEntry)
{
	TArray<FPainFlash> saved = PainFlashes;
	PClassActor *derived = NewActorClass(Pawn, "DerivedPawn");
	PainFlashes.Clear();
	// Two entries share the damage name: the base pawn class first, then the class derived from
	// it.
	PainFlashes.Push({Pawn, FName("Fire"), PalEntry(255, 1, 2, 3)});
	PainFlashes.Push({derived, FName("Fire"), PalEntry(255, 4, 5, 6)});

	AActor *base = MakePlayer(0, Pawn, "base");
	MakePlayer(1, derived, "derived");
	PalEntry color(0, 9, 9, 9);
	// The search runs from the last entry back, so the derived player matches the derived entry
	// before it reaches the base one.
	EXPECT_TRUE(players[1].GetPainFlash(FName("Fire"), &color));
	EXPECT_EQ(PainBytes(color), PainBytes(PalEntry(255, 4, 5, 6)));
	EXPECT_TRUE(players[0].GetPainFlash(FName("Fire"), &color));
	// The base pawn does not match the derived entry, so the search goes back to the first entry.
	EXPECT_EQ(PainBytes(color), PainBytes(PalEntry(255, 1, 2, 3)));
	color = PalEntry(0, 9, 9, 9);
	// There is no entry for Ice: the result is false and the colour passed in is left as it was.
	EXPECT_FALSE(players[0].GetPainFlash(FName("Ice"), &color));
	EXPECT_EQ(PainBytes(color), PainBytes(PalEntry(0, 9, 9, 9)));
	(void)base;
	PainFlashes = saved;
}

TEST_F(PlayerRecordTest, CrouchingNeedsAnUnmorphedOrCrouchableBodyAndUncrouchStandsUp)
{
	auto *pawn = static_cast<APlayerPawn *>(MakePlayer(0, Pawn, "pawn"));
	pawn->ViewHeight = 41;
	player_t &p = players[0];
	p.morphTics = 0;
	// Unmorphed, the player can crouch.
	EXPECT_TRUE(p.CanCrouch());
	p.morphTics = 10;
	pawn->PlayerFlags = 0;
	// Morphed with no pawn flags set, crouching is refused.
	EXPECT_FALSE(p.CanCrouch());
	pawn->PlayerFlags = 0x4;
	// Pawn flag 0x4 allows crouching while morphed.
	EXPECT_TRUE(p.CanCrouch());
	p.morphTics = 0;

	p.crouching = -1;
	p.crouchdir = -1;
	p.crouchfactor = 0.5;
	p.crouchviewdelta = -8;
	// Uncrouch puts all four crouch fields back to standing and copies the pawn's ViewHeight, 41
	// here, into viewheight.
	p.Uncrouch();
	EXPECT_EQ(p.crouching, 0);
	EXPECT_EQ(p.crouchdir, 0);
	EXPECT_EQ(p.crouchfactor, 1.);
	EXPECT_EQ(p.crouchviewdelta, 0.);
	EXPECT_EQ(p.viewheight, 41.);
	auto lone = std::make_unique<player_t>();
	lone->viewheight = 9;
	// With no pawn there is no ViewHeight to copy, and viewheight becomes 0.
	lone->Uncrouch();
	EXPECT_EQ(lone->viewheight, 0.);
}

} // namespace

// Building, changing, sending and picking from a player's weapon slots,
// with weapon classes compiled against the engine archive: the class and
// game defaults, the configuration sections, the slot commands (recorded
// while the key-configuration lumps run, replayed on a pawn's start, sent
// as net commands otherwise), the slot keys and the next/previous steps,
// and the script's LocateWeapon.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_dispatch.h"
#include "console/configfile.h"
#include "console/g_state.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "playsim/actor_virtual.h"
#include "playsim/checkposition_testing.h"
#include "playsim/tick_testing.h"
#include "support/native_records.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"
#include "video/gi.h"

namespace
{

// Rifle and Cannon share slot 3 with SlotPriority 2 and 1, and Spare asks for slot 12, outside
// slots 0 to 9. Shells is Ammo and stands for a class that is no weapon. SetupPawn's own slot 5
// lists Spare, then Pistol. The probe packs LocateWeapon's answer into one int: slot 7 at index 1
// gives 100 + 70 + 1 = 171. A miss with slot and index both zero reads -1.
constexpr const char *SlotSetupScript = "version \"2.4\"\n"
                                        "class SetupPistol : Weapon { Default { Weapon.SlotNumber 2; } }\n"
                                        "class SetupRifle : Weapon { Default { Weapon.SlotNumber 3; Weapon.SlotPriority 2; } }\n"
                                        "class SetupCannon : Weapon { Default { Weapon.SlotNumber 3; Weapon.SlotPriority 1; } }\n"
                                        "class SetupSpare : Weapon { Default { Weapon.SlotNumber 12; } }\n"
                                        "class SetupShells : Ammo {}\n"
                                        "class SetupPawn : PlayerPawn { Default { Player.WeaponSlot 5, \"SetupSpare\", \"SetupPistol\"; } }\n"
                                        "class SetupProbe : Inventory\n"
                                        "{\n"
                                        "	class<Weapon> seek;\n"
                                        "	int seen;\n"
                                        "	override void DoEffect()\n"
                                        "	{\n"
                                        "		bool found; int s, i;\n"
                                        "		[found, s, i] = players[0].weapons.LocateWeapon(seek);\n"
                                        "		seen = found ? 100 + s * 10 + i : -1 - s * 10 - i;\n"
                                        "	}\n"
                                        "}\n";

// Reaches a field that only the script declares, such as the probe's seek and seen. It finds the
// field's symbol in the object's class and adds its FieldOffset to the object's address. T has to
// match the field's script type, because the bytes are reinterpreted as T.
template<class T> T &SlotSetupField(DObject *obj, const char *name)
{
	auto *field = dyn_cast<PField>(obj->GetClass()->TypeSymbols.FindSymbol(FName(name), true));
	EXPECT_NE(field, nullptr) << name;
	return *reinterpret_cast<T *>(reinterpret_cast<char *>(obj) + field->FieldOffset);
}

// Names the virtual that FindScriptOverride looks up, so the probe class's script DoEffect can be
// called directly.
FVirtualSlot SlotSetupDoEffect = {"DoEffect"};

// Compiles the slot script before each test and points the console at player 0. TearDown writes
// back the values SetUp saved and empties the slot, key-configuration and net state that the tests
// fill.
class WeaponSlotSetupTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// The defaults of ATestSlammer are built only the first time; later tests in the same
		// process find them already present.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		// On success Error comes back empty; Printed holds the compiler output and is shown if the
		// assertion fails, which ends SetUp before any class is looked up.
		ScriptedClasses.Compile(Dir, "slotsetup.wad", SlotSetupScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		Pistol = Class("SetupPistol");
		Rifle = Class("SetupRifle");
		Cannon = Class("SetupCannon");
		Spare = Class("SetupSpare");
		PawnClass = Class("SetupPawn");
		SavedGameType = gameinfo.gametype;
		SavedConsole = consoleplayer;
		consoleplayer = 0;
		// Commands run at once only once the game runs.
		SavedGameState = gamestate;
		gamestate = InLevel;
		// Done after the compile, so the script's weapons are in Weapons_hton when Index reads
		// them; TearDown clears both tables.
		P_SetupWeapons_ntohton();
		// Each test starts with an empty outgoing stream, so Sent returns only what that test
		// queued.
		Net_ResetLocalStream();
		// No key-configuration lines left by another test are replayed by LocalSetup.
		KeyConfWeapons.Clear();
		WeaponSection = "";
	}
	void TearDown() override
	{
		// The actors are destroyed first, and the player's pointers into them are cleared after,
		// so no player field is left aimed at a destroyed actor.
		for (AActor *actor : Made)
			actor->Destroy();
		players[0].ReadyWeapon = players[0].PendingWeapon = nullptr;
		players[0].weapons.Clear();
		players[0].mo = nullptr;
		consoleplayer = SavedConsole;
		gamestate = SavedGameState;
		gameinfo.gametype = SavedGameType;
		KeyConfWeapons.Clear();
		ParsingKeyConf = false;
		WeaponSection = "";
		Weapons_ntoh.Clear();
		Weapons_hton.Clear();
		Net_ResetLocalStream();
		TickTest::TearDown();
	}

	static PClassActor *Class(const char *name) { return dyn_cast<PClassActor>(PClass::FindClass(FName(name))); }

	std::vector<uint8_t> Sent() const
	{
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.begin(), stream.end());
	}
	// Gives the class's one-byte net index. The class must be in Weapons_hton, because the result
	// of CheckKey is dereferenced.
	static uint8_t Index(PClassActor *cls) { return uint8_t(*Weapons_hton.CheckKey(cls)); }

	APlayerPawn *Pawn()
	{
		// Makes a SetupPawn for player 0 and records it in Made, so TearDown destroys it.
		auto *pawn = static_cast<APlayerPawn *>(MakePlayer(0, PawnClass, "pawn"));
		Made.push_back(pawn);
		return pawn;
	}
	// A held weapon that can fire (loaded) or cannot.
	AWeapon *Give(APlayerPawn *pawn, PClassActor *cls, bool loaded)
	{
		auto *weapon = static_cast<AWeapon *>(MakeActor(cls, cls->TypeIdent.GetChars()));
		// With AmmoUse 0 the weapon needs no ammunition. With 1 and no ammunition given, it cannot
		// fire.
		weapon->AmmoUse1 = loaded ? 0 : 1;
		weapon->AmmoUse2 = loaded ? 0 : 1;
		weapon->WeaponFlags &= ~(WIF_AMMO_OPTIONAL | WIF_ALT_AMMO_OPTIONAL);
		pawn->AddInventory(weapon);
		return weapon;
	}
	static std::vector<PClassActor *> Contents(const FWeaponSlot &slot)
	{
		std::vector<PClassActor *> classes;
		for (const FWeaponSlotEntry &entry : slot.Entries)
			classes.push_back(entry.WeaponClass);
		return classes;
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	PClassActor *Pistol = nullptr, *Rifle = nullptr, *Cannon = nullptr, *Spare = nullptr, *PawnClass = nullptr;
	std::vector<AActor *> Made;
	int SavedGameType = 0;
	int SavedConsole = 0;
	int SavedGameState = 0;
};

TEST_F(WeaponSlotSetupTest, AddingToASlotChecksTheClassAndTheNumber)
{
	// The rows share one FWeaponSlots, so earlier rows shape later ones. Feedback decides whether
	// the "Could not add" line is printed, while AddSlot prints the non-weapon line either way.
	// With Default set, AddSlotDefault refuses Rifle without a word, because Rifle has been in
	// slot 4 since the first row. It also returns false silently for SetupShells.
	struct Case
	{
		int Slot;
		const char *Class;
		bool Feedback;
		bool Default;
		bool Added;
		const char *Printed;
	} cases[] = {
	    {4, "SetupRifle", true, false, true, ""},
	    {4, "SetupRifle", true, false, true, ""}, // already there: unchanged
	    {-1, "SetupRifle", true, false, false, "Could not add SetupRifle to slot -1\n"},
	    {10, "SetupPistol", true, false, false, "Could not add SetupPistol to slot 10\n"},
	    {int(0x80000000u), "SetupPistol", true, false, false, "Could not add SetupPistol to slot -2147483648\n"},
	    {10, "SetupPistol", false, false, false, ""},
	    {4, "SetupShells", true, false, false,
	        "Can't add non-weapon SetupShells to weapon slots\nCould not add SetupShells to slot 4\n"},
	    {4, "SetupShells", false, false, false, "Can't add non-weapon SetupShells to weapon slots\n"},
	    {7, "SetupRifle", true, true, false, ""}, // the default form: in a slot already
	    {7, "SetupShells", true, true, false, ""},
	    {12, "SetupPistol", true, true, false, "Could not add SetupPistol to slot 12\n"},
	    {7, "SetupPistol", true, true, true, ""},
	};
	FWeaponSlots slots;
	// int(0x80000000u) is the smallest int, -2147483648. Its negation does not fit in an int, so
	// it checks that the range test still refuses the value.
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		PClassActor *cls = Class(c.Class);
		const bool added = c.Default ? slots.AddSlotDefault(c.Slot, cls, c.Feedback) : slots.AddSlot(c.Slot, cls, c.Feedback);
		EXPECT_EQ(added, c.Added) << c.Slot << " " << c.Class;
		EXPECT_EQ(capture.Text(), c.Printed) << c.Slot << " " << c.Class;
	}
	EXPECT_EQ(Contents(slots.Slots[4]), std::vector<PClassActor *>{Rifle});
	EXPECT_EQ(Contents(slots.Slots[7]), std::vector<PClassActor *>{Pistol});
	EXPECT_FALSE(slots.AddSlot(1, nullptr, true));
}

TEST_F(WeaponSlotSetupTest, StandardSetupTakesTheClassThenTheWeaponsThenTheGame)
{
	FWeaponSlots slots;
	slots.StandardSetup(PawnClass);
	// The class's slot 5; the weapons' own slots, by priority; the spare
	// (slot 12) and the pistol (already in slot 5) nowhere else.
	EXPECT_EQ(Contents(slots.Slots[5]), (std::vector<PClassActor *>{Spare, Pistol}));
	// Cannon (priority 1) comes before Rifle (priority 2). Slot 2 stays empty because Pistol,
	// whose SlotNumber is 2, was already placed in slot 5 from the pawn class.
	EXPECT_EQ(Contents(slots.Slots[3]), (std::vector<PClassActor *>{Cannon, Rifle}));
	EXPECT_EQ(slots.Slots[2].Entries.Size(), 0u);
	EXPECT_EQ(slots.Slots[3].Entries[0].Position, 0x10000);

	// The game's defaults only fill slots that are all empty.
	TArray<FName> saved[10];
	// The game's lists are saved because the test empties them all but slot 1; they are written
	// back at the end.
	for (int i = 0; i < 10; i++)
		saved[i] = gameinfo.DefaultWeaponSlots[i];
	for (TArray<FName> &list : gameinfo.DefaultWeaponSlots)
		list.Clear();
	gameinfo.DefaultWeaponSlots[1].Push(FName("SetupRifle"));
	gameinfo.DefaultWeaponSlots[1].Push(FName("NoSuchGunAnywhere"));
	{
		// The slots still hold StandardSetup's entries, so SetFromGameInfo changes nothing and
		// does not even warn about the unknown name.
		FPrintCapture quiet;
		slots.SetFromGameInfo();
		EXPECT_EQ(quiet.Text(), "");
	}
	FPrintCapture capture;
	slots.Clear();
	// Once cleared, the slots take the list: the unknown name is reported once and skipped, and
	// Rifle goes to slot 1.
	slots.SetFromGameInfo();
	EXPECT_EQ(capture.Text(), "Unknown weapon class 'NoSuchGunAnywhere' found in default weapon slot assignments\n");
	EXPECT_EQ(Contents(slots.Slots[1]), std::vector<PClassActor *>{Rifle});
	for (int i = 0; i < 10; i++)
		gameinfo.DefaultWeaponSlots[i] = saved[i];
}

TEST_F(WeaponSlotSetupTest, OnlyWellFormedSlotKeysOfTheSectionAreRead)
{
	const std::string path = Dir.Path() + "/slots.ini";
	// Only Slot[1] and slot[2] are taken, so the key matches whatever the case of its letters. A
	// trailing colon, slot 12, an empty index and any other key are ignored. The second section is
	// read only when its prefixed name is asked for.
	std::ofstream(path) << "[SetupPawn.Weapons]\n"
	                       "Slot[1]=SetupRifle SetupPistol\n"
	                       "slot[2]=SetupCannon\n"
	                       "Slot[3:]=SetupRifle\n"
	                       "Slot[12]=SetupRifle\n"
	                       "Slot[]=SetupRifle\n"
	                       "Other=SetupRifle\n"
	                       "[Mine.SetupPawn.Weapons]\n"
	                       "Slot[4]=SetupSpare\n";
	FConfigFile config(path.c_str());
	FWeaponSlots slots;
	slots.Slots[2].AddWeapon(Rifle);
	EXPECT_EQ(slots.RestoreSlots(config, "SetupPawn"), 2);
	EXPECT_EQ(Contents(slots.Slots[1]), (std::vector<PClassActor *>{Rifle, Pistol}));
	// A slot named in the section is replaced rather than extended, so the Rifle put in slot 2
	// gives way to Cannon.
	EXPECT_EQ(Contents(slots.Slots[2]), std::vector<PClassActor *>{Cannon}); // replaced
	EXPECT_EQ(slots.Slots[3].Entries.Size(), 0u);
	EXPECT_EQ(slots.RestoreSlots(config, "Nobody"), 0);
	EXPECT_EQ(slots.RestoreSlots(config, "Mine.SetupPawn"), 1);
	EXPECT_EQ(Contents(slots.Slots[4]), std::vector<PClassActor *>{Spare});
}

TEST_F(WeaponSlotSetupTest, DifferencesAreSentAsCommandsWithAtMost255Classes)
{
	FWeaponSlots mine, theirs;
	mine.Slots[1].AddWeapon(Rifle);
	theirs.Slots[1].AddWeapon(Rifle);
	mine.Slots[2].AddWeapon(Rifle);
	mine.Slots[2].AddWeapon(Pistol);
	theirs.Slots[2].AddWeapon(Pistol);
	theirs.Slots[2].AddWeapon(Rifle);
	theirs.Slots[6].AddWeapon(Cannon);
	// Slot 1 matches and is not sent. Slot 2 holds the same classes in another order, which still
	// counts as a difference, and it goes out in this side's order. Slot 6 is empty on this side,
	// so it is sent as a clear with count 0.
	mine.SendDifferences(0, theirs);
	EXPECT_EQ(Sent(), (std::vector<uint8_t>{DEM_SETSLOT, 2, 2, Index(Rifle), Index(Pistol), DEM_SETSLOT, 6, 0}));

	// Another player's (a bot's) slots name the player.
	Net_ResetLocalStream();
	theirs.SendDifferences(3, mine);
	EXPECT_EQ(Sent(), (std::vector<uint8_t>{DEM_SETSLOTPNUM, 3, 2, 2, Index(Pistol), Index(Rifle), DEM_SETSLOTPNUM, 3,
	                       6, 1, Index(Cannon)}));

	// A slot longer than a count byte sends only what the count says.
	Net_ResetLocalStream();
	FWeaponSlots crowded;
	for (int i = 0; i < 300; i++)
		crowded.Slots[8].Entries.Push(FWeaponSlotEntry{Rifle, -1});
	crowded.SendDifferences(0, FWeaponSlots());
	const std::vector<uint8_t> sent = Sent();
	// The three header bytes are command, slot and count; the count stops at 255 and exactly that
	// many indices follow.
	ASSERT_EQ(sent.size(), 3u + 255u);
	EXPECT_EQ(sent[2], 255);
}

TEST_F(WeaponSlotSetupTest, SlotCommandsRecordReplayOrSend)
{
	// Each row runs one console line on a fresh stream and checks both the printed text and the
	// queued bytes. Because ParsingKeyConf is false here, the commands are sent rather than
	// recorded.
	struct Case
	{
		const char *Line;
		const char *Printed;
		std::vector<uint8_t> Bytes;
	} cases[] = {
	    {"setslot 3", "Slot 3 cleared\n", {DEM_SETSLOT, 3, 0}},
	    {"setslot 4 SetupRifle NoSuchGun SetupShells", "", {DEM_SETSLOT, 4, 3, Index(Rifle), 0, 0}},
	    {"setslot -1", "Usage: setslot [slot] [weapons]\nCurrent slot assignments:\n", {}},
	    {"setslot 10 SetupRifle", "Usage: setslot [slot] [weapons]\nCurrent slot assignments:\n", {}},
	    {"setslot 2147483648 SetupRifle", "Usage: setslot [slot] [weapons]\nCurrent slot assignments:\n", {}},
	    {"addslot 1 SetupRifle", "", {DEM_ADDSLOT, 1, Index(Rifle)}},
	    {"addslot 1", "Usage: addslot <slot> <weapon>\n", {}},
	    {"addslot 10 SetupRifle", "Usage: addslot <slot> <weapon>\n", {}},
	    {"addslot 1 SetupRifle extra", "Usage: addslot <slot> <weapon>\n", {}},
	    {"addslot 1 NoSuchGun", "NoSuchGun is not a weapon\n", {}},
	    {"addslotdefault 2 SetupCannon", "", {DEM_ADDSLOTDEFAULT, 2, Index(Cannon)}},
	    {"addslotdefault -1 SetupCannon", "Usage: addslotdefault <slot> <weapon>\n", {}},
	};
	// In the setslot 4 row the count is 3, one for each name given; NoSuchGun and SetupShells are
	// sent as index 0 beside Rifle's index. Slots -1 and 10, and 2147483648, which does not fit in
	// an int, print the usage and an empty list of assignments and send nothing.
	for (const Case &c : cases)
	{
		Net_ResetLocalStream();
		FPrintCapture capture;
		C_DoCommand(c.Line);
		EXPECT_EQ(capture.Text(), c.Printed) << c.Line;
		EXPECT_EQ(Sent(), c.Bytes) << c.Line;
	}

	// More names than a count byte holds: only that many are sent, so that
	// no index is read as a further command.
	std::string crowded = "setslot 5";
	for (int i = 0; i < 300; i++)
		crowded += " SetupRifle";
	Net_ResetLocalStream();
	C_DoCommand(crowded.c_str());
	const std::vector<uint8_t> sent = Sent();
	ASSERT_EQ(sent.size(), 3u + 255u);
	EXPECT_EQ(sent[2], 255);

	// With a pawn the usage tells where to keep the slots.
	APlayerPawn *pawn = Pawn();
	players[0].weapons.Clear();
	players[0].weapons.Slots[1].AddWeapon(Rifle);
	// The prefix set here becomes part of the printed section name, joined to the pawn class name
	// and .Weapons.
	C_DoCommand("weaponsection Mine");
	FPrintCapture capture;
	C_DoCommand("setslot");
	const std::string text = capture.Text();
	EXPECT_NE(text.find("\034HAdd the following to \034I"), std::string::npos) << text;
	EXPECT_NE(text.find("\034H to retain these bindings:\n\034-[Mine.SetupPawn.Weapons]\nSlot[1]=SetupRifle \n"),
	    std::string::npos)
	    << text;
	EXPECT_EQ(WeaponSection, "Mine");
	C_DoCommand("weaponsection");
	EXPECT_EQ(WeaponSection, "Mine");
	(void)pawn;
}

TEST_F(WeaponSlotSetupTest, KeyConfSlotCommandsAreRecordedAndReplayedOnTheTarget)
{
	// While ParsingKeyConf is set, each slot command is stored as text in KeyConfWeapons instead
	// of being run or sent. This includes the line naming NoSuchGun.
	ParsingKeyConf = true;
	C_DoCommand("setslot 4 SetupRifle SetupCannon");
	C_DoCommand("addslotdefault 6 SetupPistol");
	C_DoCommand("setslot 6 NoSuchGun SetupPistol");
	C_DoCommand("addslotdefault 7 SetupPistol");
	ParsingKeyConf = false;
	ASSERT_EQ(KeyConfWeapons.Size(), 4u);
	EXPECT_STREQ(KeyConfWeapons[0].GetChars(), "setslot 4 SetupRifle SetupCannon");
	EXPECT_TRUE(Sent().empty());

	FWeaponSlots slots;
	slots.Slots[4].AddWeapon(Pistol);
	// The replay order decides the result. setslot 4 replaces the Pistol placed there.
	// addslotdefault 6 then finds Pistol in no slot and adds it. setslot 6 skips NoSuchGun and
	// sets Pistol again. addslotdefault 7 finds Pistol already in slot 6 and does nothing. Slots
	// are changed directly and nothing is queued.
	P_PlaybackKeyConfWeapons(&slots);
	EXPECT_EQ(PlayingKeyConf, nullptr);
	EXPECT_EQ(Contents(slots.Slots[4]), (std::vector<PClassActor *>{Rifle, Cannon}));
	EXPECT_EQ(Contents(slots.Slots[6]), std::vector<PClassActor *>{Pistol});
	EXPECT_EQ(slots.Slots[7].Entries.Size(), 0u); // the default form: already in slot 6
	EXPECT_TRUE(Sent().empty());

	// The local setup replays them, then reads the configuration over them.
	FWeaponSlots local;
	// KeyConfWeapons still holds the four lines, so LocalSetup replays them onto this fresh
	// FWeaponSlots as well.
	local.LocalSetup(PawnClass);
	EXPECT_EQ(Contents(local.Slots[4]), (std::vector<PClassActor *>{Rifle, Cannon}));
}

TEST_F(WeaponSlotSetupTest, TheSlotKeyPicksTheHeldWeaponBeforeTheReadyOne)
{
	APlayerPawn *pawn = Pawn();
	AWeapon *pistol = Give(pawn, Pistol, true);
	AWeapon *rifle = Give(pawn, Rifle, true);
	AWeapon *cannon = Give(pawn, Cannon, true);
	FWeaponSlot &slot = players[0].weapons.Slots[1];
	slot.AddWeaponList("SetupPistol SetupRifle SetupCannon", true);
	struct Case
	{
		AWeapon *Ready;
		AWeapon *Picked;
	} cases[] = {{rifle, pistol}, {pistol, cannon}, {cannon, rifle}, {nullptr, cannon}};
	// PickWeapon steps back from the ready weapon's index and wraps around. Ready Rifle (index 1)
	// gives Pistol (0); ready Pistol (0) wraps to Cannon (2); ready Cannon (2) gives Rifle (1).
	// With nothing ready, the last entry, Cannon, comes first.
	for (const Case &c : cases)
	{
		players[0].ReadyWeapon = c.Ready;
		EXPECT_EQ(slot.PickWeapon(&players[0], true), c.Picked);
	}

	// An empty weapon is passed over only when ammunition is checked.
	pistol->AmmoUse1 = pistol->AmmoUse2 = 1;
	players[0].ReadyWeapon = rifle;
	EXPECT_EQ(slot.PickWeapon(&players[0], true), cannon);
	EXPECT_EQ(slot.PickWeapon(&players[0], false), pistol);
	// An empty slot, or a player without a pawn.
	EXPECT_EQ(players[0].weapons.Slots[2].PickWeapon(&players[0], true), rifle);
	players[0].mo = nullptr;
	EXPECT_EQ(slot.PickWeapon(&players[0], true), nullptr);
	players[0].mo = pawn;
}

TEST_F(WeaponSlotSetupTest, NextAndPreviousStepAcrossTheSlots)
{
	APlayerPawn *pawn = Pawn();
	AWeapon *pistol = Give(pawn, Pistol, true);
	AWeapon *rifle = Give(pawn, Rifle, true);
	AWeapon *cannon = Give(pawn, Cannon, false);
	FWeaponSlots &slots = players[0].weapons;
	slots.Clear();
	slots.Slots[0].AddWeapon(Pistol);
	slots.Slots[4].AddWeapon(Cannon);
	slots.Slots[9].AddWeapon(Rifle);
	player_t *player = &players[0];
	struct Case
	{
		AWeapon *Ready;
		AWeapon *Pending;
		AWeapon *Next;
		AWeapon *Prev;
	} cases[] = {
	    {rifle, WP_NOCHANGE, pistol, pistol}, // slot 9 continues in slot 0; the empty cannon passed
	    {pistol, WP_NOCHANGE, rifle, rifle},
	    {pistol, nullptr, rifle, rifle},      // a null pending weapon starts from the ready one
	    {pistol, rifle, pistol, pistol},      // from the pending weapon
	    {nullptr, WP_NOCHANGE, pistol, rifle},
	};
	// Next searches upward and wraps from slot 9 to slot 0; previous searches downward and wraps
	// from 0 to 9. Both skip Cannon, which cannot fire. The search starts from the pending weapon,
	// or from the ready one when pending is WP_NOCHANGE or null. With neither set, next gives the
	// first usable entry and previous the last.
	for (const Case &c : cases)
	{
		player->ReadyWeapon = c.Ready;
		player->PendingWeapon = c.Pending;
		EXPECT_EQ(slots.PickNextWeapon(player), c.Next);
		EXPECT_EQ(slots.PickPrevWeapon(player), c.Prev);
	}

	// Nothing else usable: the ready weapon. A ready weapon in no slot
	// stays.
	slots.Slots[9].Entries.Clear();
	player->ReadyWeapon = pistol;
	player->PendingWeapon = WP_NOCHANGE;
	EXPECT_EQ(slots.PickNextWeapon(player), pistol);
	EXPECT_EQ(slots.PickPrevWeapon(player), pistol);
	player->ReadyWeapon = rifle;
	// Rifle is held but sits in no slot, so it is returned unchanged.
	EXPECT_EQ(slots.PickNextWeapon(player), rifle);
	// All slots empty and nothing ready.
	slots.Clear();
	player->ReadyWeapon = nullptr;
	EXPECT_EQ(slots.PickNextWeapon(player), nullptr);
	EXPECT_EQ(slots.PickPrevWeapon(player), nullptr);
	(void)cannon;
}

TEST_F(WeaponSlotSetupTest, TenThousandEntriesInOneSlotStillEndTheSearch)
{
	APlayerPawn *pawn = Pawn();
	AWeapon *rifle = Give(pawn, Rifle, true);
	FWeaponSlots &slots = players[0].weapons;
	slots.Clear();
	for (int i = 0; i < 10000; i++)
		slots.Slots[5].Entries.Push(FWeaponSlotEntry{Cannon, -1});
	slots.Slots[5].Entries.Push(FWeaponSlotEntry{Rifle, -1});
	players[0].ReadyWeapon = rifle;
	players[0].PendingWeapon = WP_NOCHANGE;
	EXPECT_EQ(slots.PickNextWeapon(&players[0]), rifle);
	EXPECT_EQ(slots.PickPrevWeapon(&players[0]), rifle);
	EXPECT_EQ(slots.Slots[5].PickWeapon(&players[0], true), rifle);
}

TEST_F(WeaponSlotSetupTest, ScriptsLocateAWeaponInThePlayersSlots)
{
	players[0].weapons.Clear();
	players[0].weapons.Slots[7].AddWeapon(Pistol);
	players[0].weapons.Slots[7].AddWeapon(Rifle);
	// The probe is made with CreateNew and never spawned; only its DoEffect override runs.
	auto *probe = static_cast<AInventory *>(Class("SetupProbe")->CreateNew());
	VMFunction *effect = FindScriptOverride(probe, RUNTIME_CLASS(AInventory), SlotSetupDoEffect);
	ASSERT_NE(effect, nullptr);
	struct Case
	{
		PClassActor *Class;
		int Seen;
	} cases[] = {{Rifle, 171}, {Pistol, 170}, {Cannon, -1}, {nullptr, -1}};
	// Rifle packs to 100 + 7 * 10 + 1 = 171 and Pistol to 170. Cannon, which is in no slot, and a
	// null class both give -1. seen is reset before each call so a row cannot pass on the previous
	// row's value.
	for (const Case &c : cases)
	{
		SlotSetupField<PClass *>(probe, "seek") = c.Class;
		SlotSetupField<int>(probe, "seen") = 0;
		CallOverride(effect, probe);
		EXPECT_EQ(SlotSetupField<int>(probe, "seen"), c.Seen);
	}
	probe->Destroy();
}

} // namespace

// Raising, lowering and firing the ready weapon, the weapon pass, the ready
// state's permissions, refiring, the bob and the safe flash, with weapon
// classes compiled against the engine archive.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/vectors.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/b_bot.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"
#include "playsim/checkposition_testing.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "sound/s_sound.h"
#include "support/native_records.h"
#include "support/scripted_classes.h"
#include "support/sound_harness.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

// PassGun gives each label its own frame, so each state that GunState finds by label is a separate
// state the tests can compare. Fire's second state calls A_ReFire, and User2 runs a script action
// that calls SetSafeFlash with index 1. PowerWeaponLevel2 is declared here as a plain Inventory so
// that PassTome can be a subclass of it. PassPowered and PassChild inherit PassGun's states.
// PassPlain puts Select, Deselect, Ready and Fire on one shared state and has no AltFire label.
constexpr const char *PassScript = "class PassShells : Ammo {}\n"
                                   "class PassBody : PlayerPawn {}\n"
                                   "class PowerWeaponLevel2 : Inventory {}\n"
                                   "class PassTome : PowerWeaponLevel2 {}\n"
                                   "class PassGun : Weapon\n"
                                   "{\n"
                                   "\taction void A_FlashFromScript()\n"
                                   "\t{\n"
                                   "\t\tplayer.SetSafeFlash(invoker, invoker.FindState(\"Flash\"), 1);\n"
                                   "\t}\n"
                                   "\tstates\n"
                                   "\t{\n"
                                   "\tSelect: TNT1 A 1; loop;\n"
                                   "\tDeselect: TNT1 B 1; loop;\n"
                                   "\tReady: TNT1 C 1 A_WeaponReady(WRDY_ALLOWZOOM | WRDY_ALLOWUSER2); loop;\n"
                                   "\tFire: TNT1 D 1; TNT1 D 1 A_ReFire; goto Ready;\n"
                                   "\tHold: TNT1 E 1; goto Ready;\n"
                                   "\tAltFire: TNT1 F 1; goto Ready;\n"
                                   "\tZoom: TNT1 G 1; goto Ready;\n"
                                   "\tUser2: TNT1 H 1 A_FlashFromScript; goto Ready;\n"
                                   "\tFlash: TNT1 I 1; TNT1 J 1; stop;\n"
                                   "\t}\n"
                                   "}\n"
                                   "class PassPowered : PassGun {}\n"
                                   "class PassChild : PassGun {}\n"
                                   // No alternate attack.
                                   "class PassPlain : Weapon\n"
                                   "{\n"
                                   "\tstates\n"
                                   "\t{\n"
                                   "\tSelect: Deselect: Ready: Fire: TNT1 A 1; loop;\n"
                                   "\t}\n"
                                   "}\n";

// Each test starts with player 0 owning a PassBody pawn at 100 health, with no pending change and
// an empty command, and holding PassGun plus ten PassShells. players[0] and bot_observer are
// globals, so TearDown puts back every field the tests touch.
class WeaponPassTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// A native class of the test program that the class check visits.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ResetWorldStandIns();
		// The compile must come before MakePlayer and Armed, which look the scripted classes up by
		// name. The ASSERT_EQ stops the test and shows the compiler's printed text if anything
		// failed.
		ScriptedClasses.Compile(Dir, "pass.wad", PassScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		Body = static_cast<APlayerPawn *>(MakePlayer(0, Class("PassBody"), "body"));
		// Health is set on both the pawn and the player record. The death cases below change only
		// players[0].health.
		Body->health = players[0].health = 100;
		// WP_NOCHANGE means no switch is waiting, so a test's first weapon pass does not start a
		// change by itself.
		players[0].PendingWeapon = WP_NOCHANGE;
		players[0].WeaponState = 0;
		players[0].cmd = {};
		players[0].attackdown = false;
		players[0].refire = 0;
		players[0].cheats = 0;
		Gun = Armed("PassGun");
	}
	void TearDown() override
	{
		// bot_observer blocks firing and the extra buttons. A failed expectation inside a case
		// loop could leave it set, so it is cleared here as well.
		bot_observer = false;
		// Layers go first, then each field the tests set, so the next test's P_BringUpWeapon
		// starts from empty hands.
		players[0].DestroyPSprites();
		players[0].ReadyWeapon = nullptr;
		players[0].PendingWeapon = nullptr;
		players[0].WeaponState = 0;
		players[0].cmd = {};
		players[0].attackdown = false;
		players[0].refire = 0;
		players[0].morphTics = 0;
		players[0].cheats = 0;
		players[0].mo = nullptr;
		playeringame[0] = false;
		ResetWorldStandIns();
		TickTest::TearDown();
	}

	// A missing class is reported as a failed expectation, but null is still returned to the
	// caller.
	static PClassActor *Class(const char *name)
	{
		auto *cls = dyn_cast<PClassActor>(PClass::FindClass(FName(name)));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	// A weapon the body holds, spending one of its shells a shot.
	AWeapon *Armed(const char *classname, int shells = 10)
	{
		// Each call makes a fresh weapon and a fresh PassShells item and links both into the
		// body's inventory, so every armed weapon has its own ammo count. AmmoUse1 of 1, with
		// Ammo1 pointing at those shells, is what the zero-shell case fires against.
		auto *weapon = static_cast<AWeapon *>(Class(classname)->CreateNew());
		Give(weapon);
		weapon->AmmoUse1 = 1;
		weapon->AmmoUse2 = 0;
		auto *ammo = static_cast<AInventory *>(Class("PassShells")->CreateNew());
		Give(ammo);
		ammo->Amount = shells;
		weapon->Ammo1 = ammo;
		return weapon;
	}
	void Give(AInventory *item)
	{
		// The item is prepended to the body's singly linked Inv chain, so items given later come
		// first in it.
		item->Owner = Body;
		item->Inv = Body->Inv;
		Body->Inv = item;
	}

	// The weapon in hand, raised and resting on its ready state.
	void Ready(AWeapon *weapon)
	{
		players[0].ReadyWeapon = weapon;
		players[0].PendingWeapon = WP_NOCHANGE;
		// With no change pending, P_BringUpWeapon puts the layer straight on Ready at RAISED_Y, as
		// the first test checks. That state's A_WeaponReady is also what fills WeaponState.
		P_BringUpWeapon(&players[0]);
	}

	FState *LayerState(int id = LAYER_WEAPON)
	{
		DPSprite *layer = players[0].FindPSprite(id);
		// Returns null when the player has no layer of that id, so tests can compare even after a
		// layer was removed.
		return layer != nullptr ? layer->CurState : nullptr;
	}
	// Looks states up on the PassGun instance only. Tests that arm other weapons look up states on
	// that weapon instead.
	FState *GunState(const char *label) { return Gun->FindState(FName(label)); }

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	APlayerPawn *Body = nullptr;
	AWeapon *Gun = nullptr;
};

TEST_F(WeaponPassTest, BringingUpStartsTheUpStateLowOrAtOnceWithInstantSwitch)
{
	// UpSound 5 is the one sound expected on each pass. The raise plays it once through S_Sound,
	// whether or not the instant-switch cheat is on.
	Gun->UpSound = FSoundID(5);
	for (bool instant : {false, true})
	{
		players[0].DestroyPSprites();
		HeardLog().Clear();
		players[0].cheats = instant ? CHEAT_INSTANTSWITCH : 0;
		players[0].ReadyWeapon = nullptr;
		players[0].PendingWeapon = Gun;
		players[0].refire = 4;
		Body->weaponspecial = 3;
		// A leftover flash layer, refire count and weaponspecial are set before the pass, so the
		// expectations below show that raising Gun clears all three.
		new DPSprite(&players[0], Gun, LAYER_FLASH);
		// No weapon in hand: the pass raises the pending one itself.
		P_TickWeapon(&players[0]);
		EXPECT_EQ(players[0].ReadyWeapon, Gun);
		EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
		EXPECT_EQ(players[0].refire, 0);
		EXPECT_EQ(Body->weaponspecial, 0);
		EXPECT_EQ(LayerState(), GunState("Select"));
		// Both passes start on Select. With CHEAT_INSTANTSWITCH the layer starts at RAISED_Y;
		// otherwise it starts at LOWERED_Y and rises from below.
		EXPECT_EQ(players[0].FindPSprite(LAYER_WEAPON)->y, instant ? RAISED_Y : LOWERED_Y);
		EXPECT_EQ(players[0].FindPSprite(LAYER_FLASH), nullptr);
		EXPECT_EQ(StandInCalls(), std::vector<std::string>{ExpectCall("S_Sound", Body, 1, FSoundID(5), 1., 1.)});
	}

	// No change: the weapon in hand goes back to its ready state, raised.
	players[0].FindPSprite(LAYER_WEAPON)->y = 90;
	// The layer was just moved to y 90, so reaching RAISED_Y shows that this call snaps it back
	// up.
	P_BringUpWeapon(&players[0]);
	EXPECT_EQ(LayerState(), GunState("Ready"));
	EXPECT_EQ(players[0].FindPSprite(LAYER_WEAPON)->y, RAISED_Y);

	// A change to nothing empties the hands.
	players[0].PendingWeapon = nullptr;
	P_BringUpWeapon(&players[0]);
	EXPECT_EQ(players[0].ReadyWeapon, nullptr);
	// The pending slot is also set back to WP_NOCHANGE after the change to nothing.
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
}

TEST_F(WeaponPassTest, APoweredSisterReplacesTheWeaponWhileThePowerIsHeld)
{
	AWeapon *powered = Armed("PassPowered");
	// Gun points at a sister carrying WIF_POWERED_UP. Until a power item is given, the raise still
	// yields Gun itself.
	powered->WeaponFlags |= WIF_POWERED_UP;
	Gun->SisterWeapon = powered;
	// Each raise starts from empty hands with Gun pending, so its result shows which weapon
	// P_BringUpWeapon settles on.
	auto raise = [&] {
		players[0].ReadyWeapon = nullptr;
		players[0].PendingWeapon = Gun;
		P_BringUpWeapon(&players[0]);
		return players[0].ReadyWeapon.Get();
	};
	EXPECT_EQ(raise(), Gun);
	// A subclass of the power counts.
	Give(static_cast<AInventory *>(Class("PassTome")->CreateNew()));
	EXPECT_EQ(raise(), powered);
	// The sister went away meanwhile: nothing comes up.
	powered->Destroy();
	EXPECT_EQ(raise(), nullptr);
	// Even when nothing comes up, the change counts as done.
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), WP_NOCHANGE);
}

TEST_F(WeaponPassTest, TheReadyStateGrantsItsPermissionsByFlag)
{
	Ready(Gun);
	// The archive's script state reached A_WeaponReady with its flags.
	EXPECT_EQ(players[0].WeaponState, WSF_FIRE_OK | WSF_BOBBING | WSF_ALTFIRE_OK | WSF_SWITCH_OK |
	                                      WSF_REFIRE_SWITCH_OK | WSF_ZOOM_OK | WSF_USER2_OK);
	// Each case sets WeaponState to Before, calls A_WeaponReady with Flags and expects exactly
	// After. In both cases with a non-zero Before, the result keeps none of the earlier bits, so
	// the call rebuilds the state rather than adding to it.
	struct Case
	{
		int Before;
		int Flags;
		int After;
	} cases[] = {
	    {0, 0, 0x8F},
	    {0, WRDY_NOBOB, 0x8D},
	    {0, WRDY_NOSWITCH, 0x07},
	    {0x80, WRDY_NOSWITCH, 0x07}, // the refire switch permission is withdrawn
	    {0, WRDY_NOPRIMARY, 0x8E},
	    {0, WRDY_NOSECONDARY, 0x8B},
	    {0, WRDY_NOPRIMARY | WRDY_NOSECONDARY, 0x8A},
	    {0, WRDY_ALLOWRELOAD | WRDY_ALLOWZOOM, 0xEF},
	    {0, WRDY_DISABLESWITCH, 0x1F},
	    {WSF_SWITCH_DISABLED, 0, 0x8F},
	    {0, WRDY_ALLOWUSER1 | WRDY_ALLOWUSER2 | WRDY_ALLOWUSER3 | WRDY_ALLOWUSER4, 0xF8F},
	};
	for (const Case &c : cases)
	{
		players[0].WeaponState = uint16_t(c.Before);
		// x is moved to 7 before each call, so the expectation below can tell whether the call
		// reset it.
		players[0].FindPSprite(LAYER_WEAPON)->x = 7;
		A_WeaponReady(Body, c.Flags);
		EXPECT_EQ(players[0].WeaponState, c.After) << std::hex << c.Flags;
		// Bobbing puts the layer back to its resting place.
		EXPECT_EQ(players[0].FindPSprite(LAYER_WEAPON)->x, (c.Flags & WRDY_NOBOB) ? 7. : 0.) << std::hex << c.Flags;
	}

	// An actor without a player is left alone.
	AActor *other = static_cast<AActor *>(Class("PassShells")->CreateNew());
	// PassShells is an Ammo, an actor with no player, so player 0's state must stay at zero.
	players[0].WeaponState = 0;
	A_WeaponReady(other, 0);
	EXPECT_EQ(players[0].WeaponState, 0);
}

TEST_F(WeaponPassTest, TheReadySoundPlaysOnlyOnTheReadyStateAndNotWithoutFirePermissions)
{
	Gun->ReadySound = FSoundID(6);
	Ready(Gun);
	const std::vector<std::string> sound = {ExpectCall("S_Sound", Body, 1, FSoundID(6), 1., 1.)};
	// The sound needs the layer to be on the Ready label itself, since the Zoom state stays quiet.
	// It also needs at least one fire permission: dropping only the primary still plays it.
	struct Case
	{
		const char *Label;
		int Flags;
		bool Plays;
	} cases[] = {
	    {"Ready", 0, true},
	    {"Ready", WRDY_NOPRIMARY, true},
	    {"Ready", WRDY_NOPRIMARY | WRDY_NOSECONDARY, false},
	    {"Zoom", 0, false},
	};
	for (const Case &c : cases)
	{
		// The layer is moved to the labelled state by hand, without running that state's action.
		players[0].FindPSprite(LAYER_WEAPON)->CurState = GunState(c.Label);
		HeardLog().Clear();
		A_WeaponReady(Body, c.Flags);
		EXPECT_EQ(StandInCalls(), c.Plays ? sound : std::vector<std::string>()) << c.Label << " " << c.Flags;
	}

	// Half of the time: over many tries some play and some do not.
	Gun->WeaponFlags |= WIF_READYSNDHALF;
	players[0].FindPSprite(LAYER_WEAPON)->CurState = GunState("Ready");
	HeardLog().Clear();
	// At even odds, 64 calls would play about 32 times. The window of 8 to 56 leaves wide room for
	// chance.
	for (int i = 0; i < 64; i++)
		A_WeaponReady(Body, 0);
	const size_t played = StandInCalls().size();
	EXPECT_GT(played, 8u);
	EXPECT_LT(played, 56u);
}

TEST_F(WeaponPassTest, TheAttackButtonFiresThroughTheWeaponPass)
{
	Ready(Gun);
	HeardLog().Clear();
	players[0].cmd.ucmd.buttons = BT_ATTACK;
	// One pass with the attack held moves the layer to Fire, marks the button as down, clears
	// bAltFire and the bobbing bit, and makes one P_NoiseAlert call.
	P_TickWeapon(&players[0]);
	EXPECT_EQ(LayerState(), GunState("Fire"));
	EXPECT_TRUE(players[0].attackdown);
	EXPECT_FALSE(Gun->bAltFire);
	EXPECT_EQ(players[0].WeaponState & WSF_BOBBING, 0);
	EXPECT_EQ(StandInCalls(), std::vector<std::string>{ExpectCall("P_NoiseAlert", Body, Body, false, 0.)});

	// The second state of the attack refires while the button is held: the
	// hold state, one refire counted.
	DPSprite::NewTick();
	// NewTick and TickPSprites run one tic. Fire's first state lasts one tic, so the layer enters
	// the state that calls A_ReFire, which jumps to Hold because the button is still held.
	players[0].TickPSprites();
	EXPECT_EQ(LayerState(), GunState("Hold"));
	EXPECT_EQ(players[0].refire, 1);

	// Let go: the refire ends and the button is up again.
	players[0].cmd.ucmd.buttons = 0;
	// With no button held, A_ReFire puts refire back to 0. Ready then resets the layer so the next
	// pass reads the released button.
	A_ReFire(Body);
	EXPECT_EQ(players[0].refire, 0);
	Ready(Gun);
	P_TickWeapon(&players[0]);
	EXPECT_FALSE(players[0].attackdown);
	EXPECT_EQ(LayerState(), GunState("Ready"));

	// The alternate attack, and a quiet weapon alerts nobody.
	Gun->WeaponFlags |= WIF_NOALERT;
	HeardLog().Clear();
	players[0].cmd.ucmd.buttons = BT_ALTATTACK;
	// bAltFire now records that the alternate attack started the state. WIF_NOALERT keeps
	// P_NoiseAlert from being called, so no call is logged.
	P_TickWeapon(&players[0]);
	EXPECT_EQ(LayerState(), GunState("AltFire"));
	EXPECT_TRUE(Gun->bAltFire);
	EXPECT_EQ(StandInCalls(), std::vector<std::string>());
}

TEST_F(WeaponPassTest, FiringNeedsAmmunitionAnAlternateAttackAndNoObserver)
{
	// Each case arms a fresh weapon with its own shell count and grants both fire permissions
	// directly. That leaves only the ammo, the observer flag and the attack label to decide
	// whether it fires.
	struct Case
	{
		const char *What;
		const char *Class;
		int Shells;
		uint32_t Buttons;
		bool Observer;
		bool Fires;
	} cases[] = {
	    {"loaded", "PassGun", 3, BT_ATTACK, false, true},
	    {"empty", "PassGun", 0, BT_ATTACK, false, false},
	    {"observer", "PassGun", 3, BT_ATTACK, true, false},
	    {"alternate", "PassGun", 3, BT_ALTATTACK, false, true},
	    {"no alternate attack", "PassPlain", 3, BT_ALTATTACK, false, false},
	};
	for (const Case &c : cases)
	{
		AWeapon *weapon = Armed(c.Class, c.Shells);
		Ready(weapon);
		FState *ready = LayerState();
		bot_observer = c.Observer;
		players[0].WeaponState = WSF_FIRE_OK | WSF_ALTFIRE_OK;
		players[0].cmd.ucmd.buttons = c.Buttons;
		P_CheckWeaponFire(&players[0]);
		FState *attack = weapon->FindState(FName(c.Buttons == BT_ATTACK ? "Fire" : "AltFire"), true);
		// The attack != ready part guards weapons like PassPlain, whose Fire label is its Ready
		// state, where staying put would look like firing.
		EXPECT_EQ(LayerState() == attack && attack != ready, c.Fires) << c.What;
		// Observer and attackdown are reset so the next case's press counts as a new one.
		bot_observer = false;
		players[0].attackdown = false;
	}
}

TEST_F(WeaponPassTest, ANoAutofireWeaponFiresOncePerPress)
{
	for (bool noautofire : {false, true})
	{
		// Flags are replaced outright, so the second pass carries only WIF_NOAUTOFIRE.
		Gun->WeaponFlags = noautofire ? uint32_t(WIF_NOAUTOFIRE) : 0u;
		Ready(Gun);
		players[0].attackdown = true; // held since the last shot
		players[0].cmd.ucmd.buttons = BT_ATTACK;
		P_CheckWeaponFire(&players[0]);
		// With the button held since the last shot, an autofire weapon fires again but a
		// NOAUTOFIRE one stays on Ready. attackdown stays true either way.
		EXPECT_EQ(LayerState(), noautofire ? GunState("Ready") : GunState("Fire")) << noautofire;
		EXPECT_TRUE(players[0].attackdown);
	}
	// Pressed anew, it fires.
	Ready(Gun);
	// The held button and NOAUTOFIRE carry over from the second pass. Clearing attackdown alone
	// makes this a new press.
	players[0].attackdown = false;
	P_CheckWeaponFire(&players[0]);
	EXPECT_EQ(LayerState(), GunState("Fire"));
}

TEST_F(WeaponPassTest, TheExtraButtonsTakeTheFirstPermittedLabel)
{
	// Zoom wins over User2 when both are allowed and pressed. A permitted Reload yields to User2
	// because PassGun has no Reload label. A User1 press finds no User1 label, and an observer
	// gets nothing at all.
	struct Case
	{
		int Bits;
		uint32_t Buttons;
		const char *Label; // null: the layer stays on its ready state
		bool Observer;
	} cases[] = {
	    {WSF_ZOOM_OK, BT_ZOOM, "Zoom", false},
	    {WSF_ZOOM_OK, BT_RELOAD, nullptr, false},
	    {WSF_RELOAD_OK, BT_RELOAD, nullptr, false}, // no "Reload" label
	    {WSF_RELOAD_OK | WSF_USER2_OK, BT_RELOAD | BT_USER2, "User2", false},
	    {WSF_ZOOM_OK | WSF_USER2_OK, BT_ZOOM | BT_USER2, "Zoom", false},
	    {WSF_USER1_OK | WSF_USER2_OK, BT_USER1, nullptr, false},
	    {WSF_ZOOM_OK, BT_ZOOM, nullptr, true},
	};
	for (const Case &c : cases)
	{
		Ready(Gun);
		players[0].WeaponState = uint16_t(c.Bits);
		players[0].cmd.ucmd.buttons = c.Buttons;
		bot_observer = c.Observer;
		// This runs the full weapon pass, so the chosen state's action runs too. The User2 case's
		// script action is what sets the flash checked below.
		P_TickWeapon(&players[0]);
		EXPECT_EQ(LayerState(), GunState(c.Label != nullptr ? c.Label : "Ready")) << std::hex << c.Bits;
		bot_observer = false;
	}
	// The user state's script action set the flash one state on, through
	// the safe flash.
	EXPECT_EQ(LayerState(LAYER_FLASH), GunState("Flash") + 1);
}

TEST_F(WeaponPassTest, ChangesAndDeathLowerTheWeaponWhenTheStateAllowsIt)
{
	AWeapon *spare = Armed("PassPlain");
	// Each case readies Gun afresh, then sets its flags, health, morph time, permission bits and a
	// pending spare. One pass then shows whether the layer went to Deselect and whether the spare
	// is still pending. WSF_SWITCH_DISABLED throws a change away, and so does a morph. While dead,
	// WIF_NODEATHINPUT keeps even a disabled change pending and the gun unlowered.
	struct Case
	{
		const char *What;
		int Health;
		int Bits;
		uint32_t Flags;
		int MorphTics;
		bool Pending;
		bool Lowered;
		bool StillPending;
	} cases[] = {
	    {"a change", 100, WSF_SWITCH_OK, 0, 0, true, true, true},
	    {"a change not allowed yet", 100, 0, 0, 0, true, false, true},
	    {"a change thrown away", 100, WSF_SWITCH_OK | WSF_SWITCH_DISABLED, 0, 0, true, false, false},
	    {"a change while morphed", 100, WSF_SWITCH_OK, 0, 10, true, false, false},
	    {"death", 0, WSF_SWITCH_OK, 0, 0, false, true, false},
	    {"death without deselecting", 0, WSF_SWITCH_OK, WIF_NODEATHDESELECT, 0, false, false, false},
	    {"death without input", 0, WSF_SWITCH_OK | WSF_SWITCH_DISABLED, WIF_NODEATHINPUT, 0, true, false, true},
	    {"no change", 100, WSF_SWITCH_OK, 0, 0, false, false, false},
	};
	for (const Case &c : cases)
	{
		Gun->WeaponFlags = c.Flags;
		Ready(Gun);
		players[0].health = c.Health;
		players[0].morphTics = c.MorphTics;
		players[0].WeaponState = uint16_t(c.Bits);
		players[0].PendingWeapon = c.Pending ? spare : WP_NOCHANGE;
		P_TickWeapon(&players[0]);
		EXPECT_EQ(LayerState(), c.Lowered ? GunState("Deselect") : GunState("Ready")) << c.What;
		EXPECT_EQ(players[0].PendingWeapon.ForceGet() == spare, c.StillPending) << c.What;
	}
	// These restore the values SetUp gave, whatever case ran last.
	players[0].morphTics = 0;
	players[0].health = 100;
}

TEST_F(WeaponPassTest, ReFireStopsForAPendingChangeAndWithoutAWeapon)
{
	AWeapon *spare = Armed("PassPlain");
	Ready(Gun);
	players[0].cmd.ucmd.buttons = BT_ATTACK;
	players[0].refire = 2;
	// With the attack held and shells in hand, refire goes from 2 to 3 and the layer jumps to
	// Hold.
	A_ReFire(Body);
	EXPECT_EQ(players[0].refire, 3);
	EXPECT_EQ(LayerState(), GunState("Hold"));

	// A change waits for the end of the attack only where the state says so.
	players[0].PendingWeapon = spare;
	players[0].WeaponState = WSF_REFIRE_SWITCH_OK;
	// With WSF_REFIRE_SWITCH_OK, a pending change stops the refire and refire drops to 0. Without
	// that bit the refire goes on, counting from 0 to 1.
	A_ReFire(Body);
	EXPECT_EQ(players[0].refire, 0);
	players[0].WeaponState = 0;
	A_ReFire(Body);
	EXPECT_EQ(players[0].refire, 1);

	// An empty weapon is switched away once the button is let go.
	players[0].PendingWeapon = WP_NOCHANGE;
	players[0].cmd.ucmd.buttons = 0;
	Gun->Ammo1->Amount = 0;
	// With the button released and no shells left, A_ReFire picks another weapon. spare, a
	// PassPlain with its own ten shells, is the only other weapon in this test.
	A_ReFire(Body);
	EXPECT_EQ(players[0].PendingWeapon.ForceGet(), spare);

	// The weapon was taken in the same tic: nothing to refire.
	players[0].ReadyWeapon = nullptr;
	players[0].refire = 5;
	players[0].cmd.ucmd.buttons = BT_ATTACK;
	// A null ReadyWeapon resets refire from 5 to 0 even with the button held.
	A_ReFire(Body);
	EXPECT_EQ(players[0].refire, 0);
}

TEST_F(WeaponPassTest, TheSafeFlashStaysInsideTheOwningClassesStates)
{
	Ready(Gun);
	AWeapon *child = Armed("PassChild");
	PClassActor *gunclass = Class("PassGun");
	FState *flash = GunState("Flash");
	// last is the largest offset from Flash that still lies inside PassGun's state array. So flash
	// + last is that class's final state, and last + 1 is one past it.
	const int last = int(gunclass->StateArray + gunclass->StateCount - flash) - 1;
	struct Case
	{
		AWeapon *Weapon;
		int Index;
		FState *Expected;
	} cases[] = {
	    {Gun, 0, flash},
	    {Gun, 1, flash + 1},
	    {Gun, last, flash + last},
	    {Gun, last + 1, flash}, // beyond the class's states
	    {Gun, 2000000000, flash},
	    {Gun, -2, flash - 2}, // the zoom state, which runs no action
	    {Gun, -2000000000, flash},
	    {child, 1, flash + 1}, // an ancestor owns it
	    {Armed("PassPlain"), 1, flash + 1}, // not of the weapon's classes
	    {Armed("PassPlain"), 1000, flash},
	};
	for (const Case &c : cases)
	{
		// An out-of-range index, whether large or negative, falls back to Flash itself. An
		// in-range one is kept, including the negative offset to Zoom. For the child and both
		// PassPlain weapons, the expected results still follow PassGun's state array.
		P_SetSafeFlash(c.Weapon, &players[0], flash, c.Index);
		EXPECT_EQ(LayerState(LAYER_FLASH), c.Expected) << c.Index;
	}
	// A null flash state removes the flash layer instead of setting one.
	P_SetSafeFlash(Gun, &players[0], nullptr, 1);
	EXPECT_EQ(players[0].FindPSprite(LAYER_FLASH), nullptr);
}

TEST_F(WeaponPassTest, SetupPspritesRaisesTheWeaponInHandAtOnceOrFromBelow)
{
	for (bool up : {false, true})
	{
		players[0].ReadyWeapon = Gun;
		// A layer on id 7 stands for a leftover sprite, which P_SetupPsprites must remove before
		// raising ReadyWeapon.
		new DPSprite(&players[0], Gun, 7);
		P_SetupPsprites(&players[0], up);
		EXPECT_EQ(players[0].FindPSprite(7), nullptr);
		EXPECT_EQ(LayerState(), up ? GunState("Ready") : GunState("Select")) << up;
		EXPECT_EQ(players[0].FindPSprite(LAYER_WEAPON)->y, up ? RAISED_Y : LOWERED_Y);
	}
}

TEST_F(WeaponPassTest, TheBobFollowsTheStyleAndFadesWhenBobbingStops)
{
	Ready(Gun);
	Gun->BobSpeed = 1;
	Gun->BobRangeX = 1;
	Gun->BobRangeY = 2;
	Body->ViewBob = 1;
	players[0].bob = 16;
	// At level.time 30, the bob angle is 128 × 30 × 360 / 8192 = 168.75 degrees for this tic and
	// 163.125 for the previous one. The fraction passed to P_BobWeapon blends the two; 0.25 gives
	// three parts previous to one part current.
	level.time = 30;
	const double a0 = 128. * 29 * 360 / 8192, a1 = 128. * 30 * 360 / 8192;
	// x and y start at 9, so the DONTBOB call visibly writes zeros.
	float x = 9, y = 9;
	// Without a weapon or with DONTBOB: nothing.
	Gun->WeaponFlags = WIF_DONTBOB;
	P_BobWeapon(&players[0], &x, &y, 0.5);
	EXPECT_EQ(x, 0.f);
	EXPECT_EQ(y, 0.f);
	Gun->WeaponFlags = 0;

	// Settle the shared amplitude at the player's bob.
	players[0].WeaponState = WSF_BOBBING;
	// Forty calls with bobbing allowed and a fraction of 0 let the shared amplitude reach the
	// player's bob of 16 before the styles are compared.
	for (int i = 0; i < 40; i++)
		P_BobWeapon(&players[0], &x, &y, 0.);
	struct Case
	{
		int Style;
		double X, Y; // per unit of range at angle a
	};
	// For each style, x takes the cosine or sine of the angle, and y a rectified or shifted wave,
	// all per unit of range. Styles outside 1 to 5, such as 9 and -1, take the default branch, the
	// same as style 0.
	auto expect = [](int style, double deg, double &x, double &y) {
		const DAngle a(deg);
		switch (style)
		{
		case 1: x = a.Cos(); y = 1 - std::fabs(a.Sin()); break;
		case 2: x = a.Sin(); y = std::fabs(a.Sin()); break;
		case 3: x = a.Sin(); y = 1 - std::fabs(a.Sin()); break;
		case 4: x = a.Cos(); y = 0.5 * (1 - DAngle(deg * 2).Cos()); break;
		case 5: x = a.Cos(); y = 0.5 * (1 + DAngle(deg * 2).Cos()); break;
		default: x = a.Cos(); y = std::fabs(a.Sin()); break;
		}
	};
	for (int style : {0, 1, 2, 3, 4, 5, 9, -1})
	{
		Gun->BobStyle = style;
		double ex0, ey0, ex1, ey1;
		expect(style, a0, ex0, ey0);
		expect(style, a1, ex1, ey1);
		P_BobWeapon(&players[0], &x, &y, 0.25);
		// The scales 16 and 32 are the bob of 16 times BobRangeX 1 and BobRangeY 2.
		EXPECT_NEAR(x, 16 * (ex0 * 0.75 + ex1 * 0.25), 1e-3) << style;
		EXPECT_NEAR(y, 32 * (ey0 * 0.75 + ey1 * 0.25), 1e-3) << style;
	}

	// Bobbing stops: the amplitude steps down by one a tic, not at once.
	Gun->BobStyle = 0;
	players[0].WeaponState = 0;
	// With the bobbing bit cleared and a fraction of 1, only the current angle counts. The
	// expected x amplitude goes from 16 to 14, then 12, and the ten calls after are enough to
	// reach zero at that rate.
	P_BobWeapon(&players[0], &x, &y, 1.);
	EXPECT_NEAR(x, 14 * DAngle(a1).Cos(), 1e-3);
	P_BobWeapon(&players[0], &x, &y, 1.);
	EXPECT_NEAR(x, 12 * DAngle(a1).Cos(), 1e-3);
	for (int i = 0; i < 10; i++)
		P_BobWeapon(&players[0], &x, &y, 1.);
	EXPECT_EQ(x, 0.f);
	EXPECT_EQ(y, 0.f);
	// level is global, so its time goes back to 0 for later tests.
	level.time = 0;
}

} // namespace

// The numbered cheats, giving and taking through the pawn's script, the
// instant kill and the delayed suicide, on a generated room with classes
// compiled against the engine archive.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "combat/p_enemy.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "support/sound_harness.h"
#include "video/gi.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "objects/symbols.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/m_cheat.h"
#include "player/p_pspr.h"
#include "core/standinlog.h"
#include "playsim/tick_testing.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "support/compressed_text.h"
#include "support/native_records.h"
#include "support/player_names.h"
#include "support/print_capture.h"
#include "support/scripted_classes.h"
#include "support/temp_dir.h"
#include "support/world_standins.h"

namespace
{

// A game's pickup, in place of item scripts the engine archive does not
// have: the item joins the toucher's inventory, or adds its amount to the
// one held, up to that one's maximum.
int CheatTestPickup(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	// params[0] is the item being picked up and params[1] is the actor touching it.
	auto *item = static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
	auto *toucher = static_cast<AActor *>(static_cast<DObject *>(params[1].a));
	// Looks for a held item of the same class: if one is found, the new item is merged into it and
	// destroyed; otherwise the new item itself joins the inventory.
	if (AInventory *held = toucher->FindInventory(static_cast<PClassActor *>(item->GetClass())))
	{
		// The sum is taken in 64 bits, so a large amount cannot overflow before the clamp: 40 held
		// with a maximum of 50, plus 20, gives 60, which is clamped to 50.
		held->Amount = int(std::min<int64_t>(int64_t(held->Amount) + item->Amount, held->MaxAmount));
		item->Destroy();
	}
	else
	{
		toucher->AddInventory(item);
	}
	// Success goes in the first return and the toucher in the second; only as many returns as the
	// caller asked for are written, and that count, capped at 2, is returned.
	if (numrets > 0)
		rets[0].SetInt(1);
	if (numrets > 1)
		rets[1].SetPointer(toucher);
	return numrets < 2 ? numrets : 2;
}

// Registers CallTryPickup on the inventory class; if a symbol of that name already exists, the
// function returns without adding another.
void InstallCheatTestPickup()
{
	PClass *inventory = RUNTIME_CLASS(AInventory);
	if (inventory->TypeSymbols.FindSymbol(FName("CallTryPickup"), false) != nullptr)
		return;
	auto *impl = new VMNativeFunction(CheatTestPickup, FName("CallTryPickup"));
	auto *symbol = new PFunction(inventory, FName("CallTryPickup"));
	TArray<uint32_t> flags;
	TArray<FName> argnames;
	symbol->AddVariant(nullptr, flags, argnames, impl, 0, 0);
	inventory->TypeSymbols.AddSymbol(symbol);
}

// The body classes keep a Spawn state of endless duration so they stay put; the plain inventory
// classes carry names that the cheats look up.
constexpr const char *CheatScript =
    "class CheatBody : PlayerPawn { states { Spawn: TNT1 A -1; stop; Death: TNT1 B -1; stop; } }\n"
    // A game's pawn that names what it is given; "suicide" reaches the
    // native through the script.
    "class CheatLogBody : PlayerPawn\n"
    "{\n"
    "\tstates { Spawn: TNT1 A -1; stop; }\n"
    "\toverride void CheatGive(String name, int amount)\n"
    "\t{\n"
    "\t\tif (name == \"suicide\")\n"
    "\t\t\tCheatSuicide();\n"
    "\t\tConsole.Printf(\"give %s %d\", name, amount);\n"
    "\t}\n"
    "\toverride void CheatTake(String name, int amount) { Console.Printf(\"take %s %d\", name, amount); }\n"
    "}\n"
    "class PlayerChunk : CheatBody {}\n"
    "class CheatSack : Inventory { override void DepleteOrDestroy() { Destroy(); } }\n"
    "class PowerStrength : Inventory {}\n"
    "class PowerInvulnerable : Inventory {}\n"
    "class InvulnerabilitySphere : Inventory {}\n"
    "class PowerWeaponLevel2 : Inventory {}\n"
    "class CheatTome : PowerWeaponLevel2 {}\n"
    "class CheatShells : Ammo {}\n"
    "class CheatGun : Weapon { states { Select: Deselect: Ready: Fire: TNT1 A 1; loop; } }\n"
    "class Chainsaw : CheatGun {}\n";

// Each test gets a one-cell room, the compiled script classes and the pickup native; TearDown
// resets the player slots and globals and removes actors spawned after the room was built.
class CheatTest : public TickTest
{
protected:
	void SetUp() override
	{
		TickTest::SetUp();
		// A native class of the test program that the class check visits.
		if (RUNTIME_CLASS(ATestSlammer)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestSlammer)->InitializeDefaults();
		ResetWorldStandIns();
		// The compiler's error text goes into Error and its output into Printed; any error stops
		// the test at the next line.
		ScriptedClasses.Compile(Dir, "cheat.wad", CheatScript, Error, Printed);
		ASSERT_EQ(Error, "") << Printed;
		InstallCheatTestPickup();
		// One 1024-unit cell running from -300 to 724 on each axis, so the origin, where bodies
		// are placed, lies inside it.
		GridLevelDesc desc;
		desc.columns = desc.rows = 1;
		desc.cellsize = 1024;
		desc.originx = desc.originy = -300;
		desc.ceiling = 512;
		LoadLevel(desc);
		UseLevelDamage();
		consoleplayer = 0;
		SavedState = gamestate;
		// Console commands run at once only once the game runs.
		gamestate = InLevel;
		// The heard log is emptied so that counts in a test start at zero.
		HeardLog().Clear();
	}
	void TearDown() override
	{
		// Every player slot is reset, weapons and psprites included, so no test leaves a pawn or a
		// cheat bit for the next one.
		for (player_t &player : players)
		{
			player.DestroyPSprites();
			player.ReadyWeapon = nullptr;
			player.PendingWeapon = nullptr;
			player.cheats = 0;
			player.morphTics = 0;
			player.playerstate = EPlayerState::Live;
			player.mo = nullptr;
			player.health = 0;
		}
		playeringame[1] = false;
		bglobal.FreezePending = false;
		bglobal.Freeze = false;
		level.flags2 = 0;
		gameinfo.gametype = 0;
		netgame = false;
		gamestate = SavedState;
		SetDeathmatch(0);
		Net_ResetLocalStream();
		ResetWorldStandIns();
		// The puffs and items spawned by the cases go before their level.
		std::vector<DThinker *> spawned;
		// Actors not in Made are collected first and destroyed in a second loop, so nothing is
		// destroyed while the iterator walks the list.
		FThinkerIterator it(RUNTIME_CLASS(AActor));
		while (DThinker *thinker = it.Next())
		{
			if (std::find(Made.begin(), Made.end(), thinker) == Made.end())
				spawned.push_back(thinker);
		}
		for (DThinker *thinker : spawned)
			thinker->Destroy();
		TickTest::TearDown();
	}

	static PClassActor *Named(const char *name)
	{
		// A missing name is reported as a test failure and nullptr is returned; the test goes on.
		auto *cls = dyn_cast<PClassActor>(PClass::FindClass(FName(name)));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}

	APlayerPawn *Body(const char *classname = "CheatBody", int num = 0)
	{
		// Places the body at the origin and links it with slot num both ways, through the pawn's
		// player pointer and the slot's mo; both healths start at 100, and MF_SHOOTABLE lets it be
		// damaged.
		auto *body = static_cast<APlayerPawn *>(PlaceOf(Named(classname), 0., 0.));
		body->player = &players[num];
		body->flags |= MF_SHOOTABLE;
		body->health = players[num].health = 100;
		// Standing still in its spawn state, so that it outlives a tick.
		body->SetState(body->FindState(FName("Spawn")));
		players[num].mo = body;
		return body;
	}

	template<class T = AInventory>
	T *Hold(APlayerPawn *body, const char *classname)
	{
		// Pushes a new item onto the front of the inventory by hand, without a pickup, so the
		// newest item held comes first; T lets callers get a weapon pointer.
		auto *item = static_cast<T *>(Named(classname)->CreateNew());
		item->Owner = body;
		item->Inv = body->Inv;
		body->Inv = item;
		return item;
	}

	static std::string Cheat(int number, int num = 0)
	{
		// Runs one numbered cheat for player num directly, without the network, and returns what
		// it printed.
		FPrintCapture capture;
		cht_DoCheat(&players[num], number);
		return capture.Text();
	}

	static int Suiciders()
	{
		int n = 0;
		// Counts the DSuicider thinkers in the default list; a suicide waiting for its tick counts
		// as 1.
		FThinkerIterator it(RUNTIME_CLASS(DSuicider), STAT_DEFAULT);
		while (it.Next() != nullptr)
			n++;
		return n;
	}

	// The game type is latched while a game runs: it is set as at start-up.
	static void SetDeathmatch(int value)
	{
		const int state = gamestate;
		// Startup is set only for the write and then put back, so the value takes effect at once.
		gamestate = Startup;
		SetServerVar(deathmatch, value);
		gamestate = state;
	}

	static std::vector<uint8_t> Written()
	{
		// Reads the queued bytes without clearing them; callers reset the stream when they need a
		// clean start.
		const TArray<uint8_t> &stream = Net_LocalStream();
		return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
	}

	FScriptedClassesScope ScriptedClasses;
	FScopedFunctions Natives;
	TempDir Dir;
	std::string Error;
	std::string Printed;
	int SavedState = 0;
};

TEST_F(CheatTest, TogglesFlipTheirBitAndSayWhichWay)
{
	Body();
	// The string table entry makes the god2 message print as this text; the unset ones print their
	// own key.
	GStrings.SetString("STSTR_DQD2ON", "Invincible now");
	struct Case
	{
		int Cheat, Bit;
		const char *On, *Off;
	} cases[] = {
	    {CHT_GOD, CHEAT_GODMODE, "STSTR_DQDON", "STSTR_DQDOFF"},
	    {CHT_GOD2, CHEAT_GODMODE2, "Invincible now", "STSTR_DQD2OFF"},
	    {CHT_NOCLIP, CHEAT_NOCLIP, "STSTR_NCON", "STSTR_NCOFF"},
	    {CHT_NOTARGET, CHEAT_NOTARGET, "notarget ON", "notarget OFF"},
	    {CHT_CHASECAM, CHEAT_CHASECAM, "chasecam ON", "chasecam OFF"},
	    {CHT_ANUBIS, CHEAT_FRIGHTENING, "\"Quake with fear!\"", "No more ogre armor"},
	    {CHT_NOMOMENTUM, CHEAT_NOMOMENTUM, "TXT_LEADBOOTSON", "TXT_LEADBOOTSOFF"},
	    {CHT_BUDDHA, CHEAT_BUDDHA, "TXT_BUDDHAON", "TXT_BUDDHAOFF"},
	    {CHT_BUDDHA2, CHEAT_BUDDHA2, "TXT_BUDDHA2ON", "TXT_BUDDHA2OFF"},
	    {CHT_NOCLIP2, CHEAT_NOCLIP2 | CHEAT_NOCLIP, "STSTR_NC2ON", "STSTR_NCOFF"},
	};
	for (const Case &c : cases)
	{
		// Each case starts with only the instant-switch bit set, which shows that a toggle changes
		// its own bits and leaves the others alone.
		players[0].cheats = CHEAT_INSTANTSWITCH;
		EXPECT_EQ(Cheat(c.Cheat), std::string(c.On) + "\n") << c.Cheat;
		// For CHT_NOCLIP2 both noclip bits are set together and cleared together, and its off
		// message is the ordinary noclip one.
		EXPECT_EQ(players[0].cheats, c.Bit | CHEAT_INSTANTSWITCH) << c.Cheat;
		EXPECT_EQ(Cheat(c.Cheat), std::string(c.Off) + "\n") << c.Cheat;
		EXPECT_EQ(players[0].cheats, CHEAT_INSTANTSWITCH) << c.Cheat;
	}
	// Numbers past the table do nothing.
	for (int number : {54, 255, -1})
	{
		EXPECT_EQ(Cheat(number), "") << number;
		EXPECT_EQ(players[0].cheats, CHEAT_INSTANTSWITCH) << number;
	}
}

TEST_F(CheatTest, NoClip2NudgesAPawnAtRest)
{
	APlayerPawn *body = Body();
	Cheat(CHT_NOCLIP2);
	// A pawn at rest is given an X velocity of 1/65536; a moving pawn's velocity is left as it is.
	EXPECT_EQ(body->Vel.X, 1. / 65536);
	body->Vel.X = 3.;
	Cheat(CHT_NOCLIP2);
	EXPECT_EQ(body->Vel.X, 3.);
}

TEST_F(CheatTest, AnotherPlayersCheatIsNamedExceptTheChaseCamera)
{
	FPlayerNames names({{"Local", 0}, {"Visitor", 0}});
	playeringame[1] = true;
	Body("CheatBody", 1);
	// A cheat by a player other than the console player is prefixed with that player's name.
	EXPECT_EQ(Cheat(CHT_NOTARGET, 1), "Visitor cheats: notarget ON\n");
	EXPECT_EQ(players[1].cheats, CHEAT_NOTARGET);
	// For another player the chase camera toggles silently, though its bit still flips.
	EXPECT_EQ(Cheat(CHT_CHASECAM, 1), "");
	EXPECT_EQ(players[1].cheats, CHEAT_NOTARGET | CHEAT_CHASECAM);
	EXPECT_EQ(players[0].cheats, 0);
}

TEST_F(CheatTest, GodModeHealthOnlyForTheLivingWithoutGodMode)
{
	APlayerPawn *body = Body();
	const int saved = deh.GodHealth;
	// GodHealth sets the health that god mode gives: 30 becomes 250 on both the pawn and the
	// player.
	deh.GodHealth = 250;
	body->health = players[0].health = 30;
	Cheat(CHT_IDDQD);
	EXPECT_EQ(body->health, 250);
	EXPECT_EQ(players[0].health, 250);
	EXPECT_TRUE(players[0].cheats & CHEAT_GODMODE);

	// Switching it off again leaves the health.
	body->health = players[0].health = 40;
	Cheat(CHT_IDDQD);
	EXPECT_EQ(body->health, 40);
	EXPECT_FALSE(players[0].cheats & CHEAT_GODMODE);

	// A dead player only gets god mode.
	body->health = players[0].health = 0;
	players[0].playerstate = EPlayerState::Dead;
	EXPECT_EQ(Cheat(CHT_IDDQD), "STSTR_DQDON\n");
	EXPECT_EQ(body->health, 0);
	EXPECT_EQ(players[0].health, 0);
	EXPECT_TRUE(players[0].cheats & CHEAT_GODMODE);
	deh.GodHealth = saved;
}

TEST_F(CheatTest, TheMassacreCountsItsKillsInTheMessage)
{
	Body();
	// No monster in the room: none killed, in the plural.
	EXPECT_EQ(Cheat(CHT_MASSACRE), "0 Monsters Killed\n");
	// The second massacre uses a different noun in its message.
	EXPECT_EQ(Cheat(CHT_MASSACRE2), "0 Baddies Killed\n");
}

TEST_F(CheatTest, FlyingNeedsAPawn)
{
	APlayerPawn *body = Body();
	// Turning flight on sets three flags together, and turning it off clears all three.
	EXPECT_EQ(Cheat(CHT_FLY), "TXT_LIGHTER\n");
	EXPECT_TRUE(body->flags7 & MF7_FLYCHEAT);
	EXPECT_TRUE(body->flags & MF_NOGRAVITY);
	EXPECT_TRUE(body->flags2 & MF2_FLY);
	EXPECT_EQ(Cheat(CHT_FLY), "TXT_GRAVITY\n");
	EXPECT_FALSE(body->flags7 & MF7_FLYCHEAT);
	EXPECT_FALSE(body->flags & MF_NOGRAVITY);
	EXPECT_FALSE(body->flags2 & MF2_FLY);
	players[0].mo = nullptr;
	// With no pawn there is nothing to change, and nothing prints.
	EXPECT_EQ(Cheat(CHT_FLY), "");
}

TEST_F(CheatTest, PowersAreGivenOrTakenAway)
{
	APlayerPawn *body = Body();
	struct Case
	{
		int Cheat;
		const char *Held, *Given;
	} cases[] = {
	    {CHT_POWERSTRENGTH, "PowerStrength", "PowerStrength"},
	    {CHT_POWERINVULNERABLE, "PowerInvulnerable", "InvulnerabilitySphere"},
	};
	for (const Case &c : cases)
	{
		// The first use gives the Given class; for invulnerability that is the sphere, not the
		// power class that the second use takes.
		EXPECT_EQ(Cheat(c.Cheat), "STSTR_BEHOLDX\n") << c.Cheat;
		EXPECT_NE(body->FindInventory(FName(c.Given)), nullptr) << c.Cheat;
		AInventory *held = body->FindInventory(FName(c.Held));
		// If the power is not in the inventory, it is placed there by hand so that the second use
		// has something to take.
		if (held == nullptr)
			held = Hold(body, c.Held);
		EXPECT_EQ(Cheat(c.Cheat), "STSTR_BEHOLDX\n") << c.Cheat;
		EXPECT_EQ(body->FindInventory(FName(c.Held)), nullptr) << c.Cheat;
	}
	// Without a live pawn only the message.
	players[0].health = -1;
	// A player health of -1 counts as not alive: the message prints but no power is given.
	EXPECT_EQ(Cheat(CHT_POWERSTRENGTH), "STSTR_BEHOLDX\n");
	EXPECT_EQ(body->FindInventory(FName("PowerStrength")), nullptr);
}

TEST_F(CheatTest, TheWeaponPowerCountsItsSubclasses)
{
	APlayerPawn *body = Body();
	// CheatTome derives from PowerWeaponLevel2, so holding it counts as holding the power.
	Hold(body, "CheatTome");
	EXPECT_EQ(Cheat(CHT_POWER), "TXT_CHEATPOWEROFF\n");
	// The subclass search finds nothing, so the tome itself was taken.
	EXPECT_EQ(body->FindInventory(Named("PowerWeaponLevel2"), true), nullptr);
	EXPECT_EQ(Cheat(CHT_POWER), "TXT_CHEATPOWERON\n");
	EXPECT_NE(body->FindInventory(Named("PowerWeaponLevel2")), nullptr);
	players[0].mo = nullptr;
	EXPECT_EQ(Cheat(CHT_POWER), "");
}

TEST_F(CheatTest, TheChainsawIsGivenOnce)
{
	APlayerPawn *body = Body();
	EXPECT_EQ(Cheat(CHT_CHAINSAW), "STSTR_CHOPPERS\n");
	AInventory *saw = body->FindInventory(FName("Chainsaw"));
	ASSERT_NE(saw, nullptr);
	// A second use prints the same message but adds no second chainsaw; the loop counts items of
	// the exact class.
	EXPECT_EQ(Cheat(CHT_CHAINSAW), "STSTR_CHOPPERS\n");
	int saws = 0;
	for (AInventory *item = body->Inv; item != nullptr; item = item->Inv)
		saws += item->GetClass() == saw->GetClass() ? 1 : 0;
	EXPECT_EQ(saws, 1);
	players[0].health = -1;
	// When the player is not alive, nothing prints.
	EXPECT_EQ(Cheat(CHT_CHAINSAW), "");
}

TEST_F(CheatTest, HealthAndTheMapAndTheFrozenProperties)
{
	APlayerPawn *body = Body();
	// The class default's health, 90, is what the health cheat restores.
	GetDefaultByType(body->GetClass())->health = 90;
	body->health = players[0].health = 5;
	EXPECT_EQ(Cheat(CHT_HEALTH), "TXT_CHEATHEALTH\n");
	EXPECT_EQ(body->health, 90);
	EXPECT_EQ(players[0].health, 90);
	players[0].playerstate = EPlayerState::Dead;
	body->health = 0;
	// For a dead player nothing prints and nothing changes.
	EXPECT_EQ(Cheat(CHT_HEALTH), "");
	EXPECT_EQ(body->health, 0);

	EXPECT_EQ(Cheat(CHT_ALLMAP), "STSTR_BEHOLDX\n");
	EXPECT_TRUE(level.flags2 & LEVEL2_ALLMAP);
	Cheat(CHT_ALLMAP);
	EXPECT_FALSE(level.flags2 & LEVEL2_ALLMAP);

	players[0].cheats = CHEAT_FROZEN | CHEAT_TOTALLYFROZEN | CHEAT_GODMODE;
	// Only the two frozen bits are cleared; god mode stays.
	EXPECT_EQ(Cheat(CHT_CLEARFROZENPROPS), "Frozen player properties turned off\n");
	EXPECT_EQ(players[0].cheats, CHEAT_GODMODE);
}

TEST_F(CheatTest, TheFreezeRequestSaysWhatTheGameWillBe)
{
	Body();
	struct Case
	{
		bool Frozen, RequestBefore, RequestAfter;
		const char *Message;
	} cases[] = {
	    {false, false, true, "TXT_FREEZEON\n"},
	    {false, true, false, "TXT_FREEZEOFF\n"},
	    {true, false, true, "TXT_FREEZEOFF\n"},
	    {true, true, false, "TXT_FREEZEON\n"},
	};
	for (const Case &c : cases)
	{
		bglobal.Freeze = c.Frozen;
		bglobal.FreezePending = c.RequestBefore;
		// The message is ON exactly when Freeze differs from the request after the toggle: a
		// frozen game whose request is now pending will thaw, so it says OFF.
		EXPECT_EQ(Cheat(CHT_FREEZE), c.Message) << c.Frozen << c.RequestBefore;
		EXPECT_EQ(bglobal.FreezePending, c.RequestAfter);
		EXPECT_EQ(bglobal.Freeze, c.Frozen);
	}
}

TEST_F(CheatTest, TakingWeaponsKeepsOnlyAWimpyOneWithoutAmmo)
{
	APlayerPawn *body = Body();
	auto *sack = Hold(body, "CheatSack");
	auto *armed = Hold<AWeapon>(body, "CheatGun");
	armed->WeaponFlags |= WIF_WIMPY_WEAPON;
	armed->AmmoType1 = Named("CheatShells");
	// A wimpy weapon with no ammo type, the only kind of weapon that is kept.
	auto *fists = Hold<AWeapon>(body, "CheatGun");
	fists->WeaponFlags |= WIF_WIMPY_WEAPON;
	auto *ready = Hold<AWeapon>(body, "Chainsaw");
	auto *plain = Hold<AWeapon>(body, "CheatGun");
	// Even the ready weapon is taken.
	players[0].ReadyWeapon = ready;

	// Morphed, or dead: nothing at all.
	players[0].morphTics = 5;
	EXPECT_EQ(Cheat(CHT_TAKEWEAPONS), "");
	players[0].morphTics = 0;
	body->health = 0;
	EXPECT_EQ(Cheat(CHT_TAKEWEAPONS), "");
	EXPECT_FALSE(plain->ObjFlags & ObjDestroyed);
	body->health = 100;

	EXPECT_EQ(Cheat(CHT_TAKEWEAPONS), "TXT_CHEATSUMVO\n");
	std::vector<AInventory *> left;
	for (AInventory *item = body->Inv; item != nullptr; item = item->Inv)
		left.push_back(item);
	// The list was plain, ready, fists, armed, sack; only the ammo-less wimpy weapon and the sack,
	// which is not a weapon, are left, in that order.
	EXPECT_EQ(left, (std::vector<AInventory *>{fists, sack}));
}

TEST_F(CheatTest, ResurrectionRevivesTheBodyInOrder)
{
	APlayerPawn *body = Body();
	auto *defaults = static_cast<APlayerPawn *>(GetDefaultByType(body->GetClass()));
	// The class defaults that revival should restore: health, view height and size.
	defaults->health = 70;
	defaults->ViewHeight = 41;
	defaults->radius = 16;
	defaults->Height = 56;
	// A living player is not resurrected.
	EXPECT_EQ(Cheat(CHT_RESURRECT), "");
	EXPECT_EQ(HeardLog().Size(), 0u);

	auto *gun = Hold<AWeapon>(body, "CheatGun");
	players[0].ReadyWeapon = gun;
	// The body is put in its Death state, shrunk, made invisible and given a special1 value, so
	// each restored field can be checked.
	body->SetState(body->FindState(FName("Death")));
	body->health = players[0].health = 0;
	body->Height = 10;
	body->radius = 5;
	body->special1 = 9;
	body->renderflags |= RF_INVISIBLE;
	players[0].playerstate = EPlayerState::Dead;
	HeardLog().Clear();
	// Resurrection prints nothing.
	EXPECT_EQ(Cheat(CHT_RESURRECT), "");
	EXPECT_EQ(players[0].playerstate, EPlayerState::Live);
	EXPECT_EQ(body->health, 70);
	EXPECT_EQ(players[0].health, 70);
	EXPECT_EQ(players[0].viewheight, 41);
	EXPECT_EQ(body->Height, 56);
	EXPECT_EQ(body->radius, 16);
	EXPECT_EQ(body->special1, 0);
	EXPECT_FALSE(body->renderflags & RF_INVISIBLE);
	// The body goes back to its class's Spawn state.
	EXPECT_EQ(body->curstate, body->SpawnState);
	EXPECT_EQ(body->Translation, uint32_t(0x10000));
	// The ready weapon is raised again: its Select state is on the weapon layer.
	EXPECT_EQ(players[0].FindPSprite(LAYER_WEAPON)->CurState, gun->FindState(FName("Select")));
	EXPECT_EQ(StandInCalls(), std::vector<std::string>{ExpectCall("FBehavior::StaticStartTypedScripts", 2,
	                              static_cast<AActor *>(body), true, 0, false)});

	// A player who became a chunk stays dead.
	APlayerPawn *chunk = Body("PlayerChunk");
	players[0].playerstate = EPlayerState::Dead;
	chunk->health = players[0].health = 0;
	EXPECT_EQ(Cheat(CHT_RESURRECT), "Unable to resurrect. Player is no longer connected to its body.\n");
	EXPECT_EQ(players[0].playerstate, EPlayerState::Dead);
	EXPECT_EQ(chunk->health, 0);
}

// The engine archive's pawn reads a name as an item class; an amount of 0
// gives the item's own amount and takes all of it.
TEST_F(CheatTest, GivingAndTakingByClassNameThroughTheArchive)
{
	APlayerPawn *body = Body();
	auto *sackDefaults = static_cast<AInventory *>(GetDefaultByType(Named("CheatSack")));
	// A maximum of 50 and an own amount of 3 produce the numbers in the table.
	sackDefaults->MaxAmount = 50;
	sackDefaults->Amount = 3;
	// The held sack's amount, or -1 when none is held.
	auto sacks = [&] {
		AInventory *sack = body->FindInventory(FName("CheatSack"));
		return sack != nullptr ? sack->Amount : -1;
	};
	struct Case
	{
		bool Give;
		const char *Name;
		int Amount, After;
	} cases[] = {
	    {true, "CheatSack", 5, 5},
	    {true, "cheatsack", 2, 7},          // names without case
	    {true, "CheatSack", 0, 10},         // the item's own amount
	    {true, "CheatSack", -4, 13},        // also the item's own amount
	    {true, "CheatSack", INT_MAX, 50},   // up to the maximum
	    {false, "CheatSack", 8, 42},
	    {false, "CheatSack", -2, 40},       // the size of a negative amount
	    {false, "CheatSack", 0, -1},        // everything
	    {true, "NoSuchItemAnywhere", 4, -1},
	    {true, "Actor", 4, -1},             // no item class
	    {true, "", 4, -1},
	    {false, "NoSuchItemAnywhere", 4, -1},
	    {true, "CheatSack", INT_MIN, 3},
	    {false, "CheatSack", INT_MIN, -1},
	};
	// From none held: give 5 gives 5, 2 more gives 7, 0 and -4 each add the own 3 for 10 and 13,
	// INT_MAX clamps at 50; take 8 leaves 42, -2 takes 2 for 40, 0 takes all; giving INT_MIN adds
	// 3, taking INT_MIN removes all.
	for (const Case &c : cases)
	{
		if (c.Give)
			cht_Give(&players[0], c.Name, c.Amount);
		else
			cht_Take(&players[0], c.Name, c.Amount);
		EXPECT_EQ(sacks(), c.After) << c.Give << " " << c.Name << " " << c.Amount;
	}
	// Without a pawn the script is not asked.
	players[0].mo = nullptr;
	cht_Give(&players[0], "CheatSack", 1);
	EXPECT_EQ(sacks(), -1);
}

// The group words of the cheats go to the pawn's own script, in order.
TEST_F(CheatTest, GroupCheatsAskThePawnsScriptByName)
{
	// CheatLogBody prints each give as name and amount, so the output lists every call a cheat
	// makes, in order, before the cheat's own message.
	Body("CheatLogBody");
	struct Case
	{
		int Cheat;
		std::string Printed;
	} cases[] = {
	    {CHT_WEAPONSKEYS, "give backpack 1\ngive weapons 1\ngive ammo 1\ngive keys 1\ngive armor 1\nSTSTR_KFAADDED\n"},
	    {CHT_WEAPONS, "give backpack 1\ngive weapons 1\ngive ammo 1\ngive armor 1\nSTSTR_FAADDED\n"},
	    {CHT_KEYS, "give keys 1\nTXT_CHEATKEYS\n"},
	    {CHT_PUZZLEPIECES, "give puzzlepieces 1\nTXT_CHEATARTIFACTS3\n"},
	    {CHT_MEDICALSUPPLIES, "give MedPatch 1\ngive MedicalKit 1\ngive SurgeryKit 1\nTXT_GOTSTUFF\n"},
	    {CHT_AMMOSATCHEL, "give AmmoSatchel 1\nTXT_GOTSTUFF\n"},
	    {CHT_UPGRADES, "give UpgradeStamina 10\ngive UpgradeAccuracy 1\nTXT_GOTSTUFF\n"},
	    {CHT_TRAINING, "give HealthTraining 1\nTXT_MIDASTOUCH\n"},
	    {38, "give ArtiInvulnerability 1\nArtiInvulnerability given\n"},
	    {47, "give ArtiTeleport 1\nArtiTeleport given\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Cheat(c.Cheat), c.Printed) << c.Cheat;

	std::string many;
	// The artifacts cheat asks for artifacts 25 times and the all-artifacts cheat 16 times, each
	// time with amount 1.
	for (int i = 0; i < 25; i++)
		many += "give artifacts 1\n";
	EXPECT_EQ(Cheat(CHT_ARTIFACTS), many + "TXT_CHEATARTIFACTS3\n");
	many.clear();
	for (int i = 0; i < 16; i++)
		many += "give artifacts 1\n";
	EXPECT_EQ(Cheat(CHT_ALLARTIFACTS), many + "All artifacts!\n");

	FPrintCapture capture;
	// A take with amount 0 reaches the script unchanged.
	cht_Take(&players[0], "keys", 0);
	EXPECT_EQ(capture.Text(), "take keys 0\n");
}

// "give" and "take" travel as net commands 11 and 47 and act when read;
// in a network game without sv_cheats they are refused before anything
// is written.
TEST_F(CheatTest, GiveAndTakeCommandsTravelAsNetCommands)
{
	APlayerPawn *body = Body();
	auto *sackDefaults = static_cast<AInventory *>(GetDefaultByType(Named("CheatSack")));
	sackDefaults->MaxAmount = 500;
	Net_ResetLocalStream();
	C_DoCommand("give CheatSack 300");
	// The command code, the class name with its terminating zero, then the amount as four
	// big-endian bytes: 300 is 0x012C, giving 0, 0, 1, 44.
	const std::vector<uint8_t> expected = {DEM_GIVECHEAT, 'C', 'h', 'e', 'a', 't', 'S', 'a', 'c', 'k', 0, 0, 0, 1, 44};
	EXPECT_EQ(Written(), expected);
	// Nothing changes until the queued commands are read; then the sack holds 300, under the
	// raised maximum of 500.
	RunLocalNetCommands();
	ASSERT_NE(body->FindInventory(FName("CheatSack")), nullptr);
	EXPECT_EQ(body->FindInventory(FName("CheatSack"))->Amount, 300);

	// An amount past 32 bits is the largest one.
	C_DoCommand("take CheatSack 2147483648");
	const std::vector<uint8_t> taken = Written();
	ASSERT_GE(taken.size(), 4u);
	// 2147483648 is one past INT_MAX and is sent as INT_MAX, 7F FF FF FF.
	EXPECT_EQ(std::vector<uint8_t>(taken.end() - 4, taken.end()), (std::vector<uint8_t>{0x7F, 0xFF, 0xFF, 0xFF}));
	RunLocalNetCommands();
	// Taking that much removes the sack entirely.
	EXPECT_EQ(body->FindInventory(FName("CheatSack")), nullptr);

	// A numbered cheat is its number after the code.
	C_DoCommand("god");
	EXPECT_EQ(Written(), (std::vector<uint8_t>{DEM_GENERICCHEAT, CHT_GOD}));
	{
		FPrintCapture said;
		RunLocalNetCommands();
		EXPECT_EQ(said.Text(), "STSTR_DQDON\n");
	}
	EXPECT_EQ(players[0].cheats, CHEAT_GODMODE);

	// Refused in a network game.
	netgame = true;
	FPrintCapture capture;
	C_DoCommand("give CheatSack 3");
	C_DoCommand("take CheatSack");
	C_DoCommand("mdk");
	// Each refused command prints the same message and writes nothing.
	EXPECT_EQ(capture.Text(), "sv_cheats must be true to enable this command.\n"
	                              "sv_cheats must be true to enable this command.\n"
	                              "sv_cheats must be true to enable this command.\n");
	EXPECT_EQ(Written(), std::vector<uint8_t>{});
	netgame = false;
	// An mdk with a damage name writes the name and its zero; without one, only the zero.
	C_DoCommand("mdk Fire");
	EXPECT_EQ(Written(), (std::vector<uint8_t>{DEM_MDK, 'F', 'i', 'r', 'e', 0}));
	Net_ResetLocalStream();
	C_DoCommand("mdk");
	EXPECT_EQ(Written(), (std::vector<uint8_t>{DEM_MDK, 0}));
}

TEST_F(CheatTest, TheInstantKillShootsWhatThePawnAimsAt)
{
	APlayerPawn *body = Body();
	body->Height = 56;
	AActor *target = Place(200., 0., 20.);
	target->flags |= MF_SHOOTABLE | MF_SOLID;
	target->flags3 |= MF3_ISMONSTER;
	// Health of 5000 shows that the kill does not depend on the amount of health left.
	target->health = 5000;

	// In deathmatch nothing happens.
	SetDeathmatch(1);
	cht_DoMDK(&players[0], "MDK");
	EXPECT_EQ(target->health, 5000);
	SetDeathmatch(0);

	cht_DoMDK(&players[0], "MDK");
	EXPECT_LE(target->health, 0);
	// The damage type received is the name passed in.
	EXPECT_EQ(target->DamageTypeReceived, FName("MDK"));

	// Without a pawn there is nobody to shoot from.
	players[0].mo = nullptr;
	FPrintCapture capture;
	cht_DoMDK(&players[0], "MDK");
	// The direct call and the numbered cheat print the same refusal when there is no pawn.
	cht_DoCheat(&players[0], CHT_MDK);
	EXPECT_EQ(capture.Text(), "What do you want to kill outside of a game?\n"
	                          "What do you want to kill outside of a game?\n");
}

TEST_F(CheatTest, TheSuicideWaitsForTheNextTickAndKillsThroughInvulnerability)
{
	APlayerPawn *body = Body();
	// The body is made unshootable, invulnerable and immune to damage, and the suicide still kills
	// it.
	body->flags &= ~MF_SHOOTABLE;
	body->flags2 |= MF2_INVULNERABLE;
	body->DamageFactor = 0.;
	EXPECT_EQ(Cheat(CHT_SUICIDE), "TXT_CHEATPALKE\n");
	// The cheat only schedules the suicide: one DSuicider exists and health is still 100.
	EXPECT_EQ(Suiciders(), 1);
	EXPECT_EQ(body->health, 100);

	// On the next thinker run the suicider kills the body and removes itself; the protective flags
	// and the damage factor are left as they were.
	DThinker::RunThinkers();
	EXPECT_LE(body->health, 0);
	EXPECT_FALSE(body->flags & MF_SHOOTABLE);
	EXPECT_FALSE(body->flags2 & MF2_INVULNERABLE);
	EXPECT_EQ(body->DamageFactor, 0.);
	EXPECT_EQ(Suiciders(), 0);
}

TEST_F(CheatTest, TheSuicideOfAGoneBodyEndsQuietly)
{
	APlayerPawn *body = Body();
	cht_Suicide(&players[0]);
	ASSERT_EQ(Suiciders(), 1);
	// The pawn is destroyed before the thinker runs; the suicider then removes itself with no body
	// to kill.
	body->Destroy();
	players[0].mo = nullptr;
	DThinker::RunThinkers();
	EXPECT_EQ(Suiciders(), 0);

	// Without a pawn, no thinker at all; the message still comes.
	EXPECT_EQ(Cheat(CHT_SUICIDE), "TXT_CHEATPALKE\n");
	cht_Suicide(&players[0]);
	EXPECT_EQ(Suiciders(), 0);
}

TEST_F(CheatTest, AWaitingSuicideIsSavedWithItsPawn)
{
	Body();
	cht_Suicide(&players[0]);
	FThinkerIterator it(RUNTIME_CLASS(DSuicider), STAT_DEFAULT);
	auto *suicider = static_cast<DSuicider *>(it.Next());
	ASSERT_NE(suicider, nullptr);
	// The waiting suicider is written on its own, and its text must contain a pawn key.
	FSerializer arc;
	ASSERT_TRUE(arc.OpenWriter(false));
	arc.BeginObject("suicider");
	suicider->Serialize(arc);
	arc.EndObject();
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	// The compressed payload belongs to the caller and is freed here after unpacking.
	delete[] buffer.Payload;
	arc.Close();
	EXPECT_NE(text.find("\"pawn\""), std::string::npos) << text;
}

TEST_F(CheatTest, TheScriptNativeStartsTheSuicide)
{
	APlayerPawn *body = Body("CheatLogBody");
	// The script pawn's CheatGive calls CheatSuicide for the name suicide, which queues the same
	// thinker as the cheat.
	cht_Give(&players[0], "suicide", 1);
	EXPECT_EQ(Suiciders(), 1);
	DThinker::RunThinkers();
	EXPECT_LE(body->health, 0);
}

TEST_F(CheatTest, MorphingNeedsAPawnAndAClass)
{
	// With no pawn yet, the morph returns an empty message.
	EXPECT_EQ(cht_Morph(&players[0], Named("CheatBody"), false), FString());
	Body();
	// No class to turn into: nothing changes and nothing is said.
	EXPECT_EQ(Cheat(CHT_MORPH), "");
	EXPECT_EQ(players[0].morphTics, 0);
	// Counted as morphed with no body to go back to: the undo fails, and
	// nothing is said.
	players[0].morphTics = 10;
	EXPECT_EQ(cht_Morph(&players[0], Named("CheatBody"), false), FString());
	EXPECT_EQ(Cheat(CHT_MORPH), "");
}

} // namespace

// Legacy scripts reading and changing players: the actor and name, frags,
// keys, ammunition, weapons and inventory. The items are test classes
// named after the legacy weapon, ammunition and key table, under the real
// item bases; picking up is answered by the test item scripts. Hostile
// cases: numbers out of range, classes of the wrong kind, players not in
// the game, scripts not started by a player, too few arguments.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "mapspecials/sector_level_testing.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "quilletscript/qs_run_testing.h"
#include "support/player_names.h"
#include "support/fixed_class.h"
#include "support/item_scripts.h"
#include "support/item_virtuals.h"

namespace
{

class QsPlayerTest : public QsRunTestOn<SectorLevelTest>
{
protected:
	void SetUp() override
	{
		QsRunTestOn<SectorLevelTest>::SetUp();
		if (TypeSInt32 == nullptr)
			PType::StaticInit();
		DeclareItemVirtuals();
		GridLevelDesc desc;
		desc.columns = 2;
		desc.rows = 1;
		Load(desc);
		PClass *inventory = RUNTIME_CLASS(AInventory);
		PClassActor *ammo = FixedClass("Ammo", inventory, {{"BackpackMaxAmount", TypeSInt32}});
		Clip = FixedClass("Clip", ammo);
		Shell = FixedClass("Shell", ammo);
		reinterpret_cast<AInventory *>(Shell->DefaultInstance)->MaxAmount = 50;
		Pistol = FixedClass("Pistol", RUNTIME_CLASS(AWeapon));
		Shotgun = FixedClass("Shotgun", RUNTIME_CLASS(AWeapon));
		RedCard = FixedClass("RedCard", inventory);
		Backpack = FixedClass("BackpackItem", inventory);
		ArmorPickup = FixedClass("BasicArmorPickup", inventory, {{"SaveAmount", TypeSInt32}});
		Armor = FixedClass("BasicArmor", inventory);
		Plain = FixedClass("QsPlayerPlainItem", inventory);
		InstallItemScripts();
		ItemScripts.KeepDepleted = false;
		HeardLog().Clear();

		for (int i = 0; i < MAXPLAYERS; i++)
			SavedInGame[i] = playeringame[i];
		for (int i = 0; i < 2; i++)
		{
			playeringame[i] = true;
			auto *pawn = static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
			pawn->player = &players[i];
			pawn->health = 80 + i;
			players[i].mo = pawn;
			players[i].fragcount = 0;
			players[i].frags[0] = players[i].frags[1] = 0;
			Made.push_back(pawn);
		}
		playeringame[2] = false;
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = SavedInGame[i];
			players[i].mo = nullptr;
			players[i].ReadyWeapon = nullptr;
			players[i].PendingWeapon = nullptr;
		}
		for (AActor *actor : Made)
		{
			if (!(actor->ObjFlags & ObjDestroyed))
				actor->Destroy();
		}
		Made.clear();
		DThinker::DestroyAllThinkers();
		QsRunTestOn<SectorLevelTest>::TearDown();
	}

	std::string RunWith(const char *text, AActor *trigger = nullptr)
	{
		if (DQuilletThinker::ActiveThinker != nullptr)
			DQuilletThinker::ActiveThinker->Destroy();
		Thinker = new DQuilletThinker;
		std::string printed = Start(text);
		EXPECT_TRUE(T_RunScript(1, trigger));
		return printed + Ticks(1);
	}

	// An item of the class in player 0's inventory.
	AInventory *Hold(PClassActor *cls, int amount, int player = 0)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		players[player].mo->AddInventory(item);
		return item;
	}

	// The classes the pick-up script was offered, in order.
	static std::string Offered()
	{
		std::string out;
		for (const FString &line : HeardLog())
		{
			if (strncmp(line.GetChars(), "AInventory::CallTryPickup(", 26) != 0)
				continue;
			out += out.empty() ? "" : " ";
			out += line.GetChars();
		}
		return out;
	}

	static int PickUps()
	{
		int n = 0;
		for (const FString &line : HeardLog())
			n += strncmp(line.GetChars(), "AInventory::CallTryPickup(", 26) == 0;
		return n;
	}

	// The newest object of exactly that class.
	static AInventory *Newest(PClass *cls)
	{
		for (DObject *obj = GC::Root; obj != nullptr; obj = obj->NextObject)
		{
			if (obj->GetClass() == cls)
				return static_cast<AInventory *>(obj);
		}
		return nullptr;
	}

	bool SavedInGame[MAXPLAYERS] = {};
	PClassActor *Clip = nullptr, *Shell = nullptr, *Pistol = nullptr, *Shotgun = nullptr, *RedCard = nullptr,
	            *Backpack = nullptr, *ArmorPickup = nullptr, *Armor = nullptr, *Plain = nullptr;
};

} // namespace

TEST_F(QsPlayerTest, BadNumbersAndClassesAreScriptErrors)
{
	const struct
	{
		const char *text;
		const char *printed;
	} cases[] = {
	    {"script 1 { playerkeys(0, 6); }", "Script 1, line 0: key number out of range: 6\n\n"},
	    {"script 1 { playerkeys(0, -1, 1); }", "Script 1, line 0: key number out of range: -1\n\n"},
	    {"script 1 { playerammo(0, 4); }", "Script 1, line 0: ammo number out of range: 4\n"},
	    {"script 1 { maxplayerammo(0, -2, 10); }", "Script 1, line 0: ammo number out of range: -2\n"},
	    {"script 1 { playerammo(0, \"Pistol\"); }", "Script 1, line 0: unknown ammo type : Pistol\n"},
	    {"script 1 { playerammo(0, \"QsNoSuchAmmo\", 3); }", "Script 1, line 0: unknown ammo type : QsNoSuchAmmo\n"},
	    {"script 1 { maxplayerammo(0, \"Pistol\"); }", "Script 1, line 0: unknown ammo type : Pistol\n"},
	    {"script 1 { playerammo(0); }", "Script 1, line 0: Insufficient parameters for 'playerammo'\n\n"},
	    {"script 1 { maxplayerammo(0); }", "Script 1, line 0: Insufficient parameters for 'maxplayerammo'\n\n"},
	    {"script 1 { playerweapon(0, 10); }", "Script 1, line 0: weaponnum out of range! 10\n\n"},
	    // Number 9 of the table is ammunition, not a weapon.
	    {"script 1 { playerweapon(0, 9); }", "Script 1, line 0: incompatibility in playerweapon 9\n\n"},
	    // A weapon the game does not define.
	    {"script 1 { playerweapon(0, 0, 1); }", "Script 1, line 0: incompatibility in playerweapon 0\n\n"},
	    {"script 1 { playerselwep(0, 9); }", "Script 1, line 0: weaponnum out of range! 9\n\n"},
	    {"script 1 { playerweapon(0); }", "Script 1, line 0: Insufficient parameters for 'playerweapon'\n\n"},
	    {"script 1 { giveinventory(0); }", "Script 1, line 0: Insufficient parameters for 'giveinventory'\n\n"},
	    {"script 1 { playeraddfrag(); }", "Script 1, line 0: Insufficient parameters for 'playeraddfrag'\n\n"},
	    {"script 1 { setweapon(0); }", "Script 1, line 0: Insufficient parameters for 'setweapon'\n\n"},
	    // Not started by a player.
	    {"script 1 { playerobj(); }", "Script 1, line 0: script not started by player\n\n"},
	    {"script 1 { playername(); }", "Script 1, line 0: script not started by player\n\n"},
	    {"script 1 { playerobj(2); }", "Script 1, line 0: script not started by player\n\n"},
	    {"script 1 { playerobj(8); }", "Script 1, line 0: script not started by player\n\n"},
	};
	for (const auto &c : cases)
		EXPECT_EQ(RunWith(c.text), c.printed) << c.text;
	// A monster's script is no player's either.
	AActor *monster = Place(Grid->CenterX(0), Grid->CenterY(0));
	EXPECT_EQ(RunWith("script 1 { playerobj(); }", monster), "Script 1, line 0: script not started by player\n\n");
	EXPECT_EQ(PickUps(), 0);
}

TEST_F(QsPlayerTest, PlayerActorNameAndFrags)
{
	EXPECT_EQ(RunWith("mobj a, b, c; int f, g, h; script 1 { a = playerobj(); b = playerobj(1);"
	                  " c = playerobj(a); f = playeraddfrag(0); f = playeraddfrag(trigger);"
	                  " g = playeraddfrag(0, 1); h = playeraddfrag(0, 5); }",
	              players[0].mo),
	    "");
	EXPECT_EQ(Var("f"), "2");
	EXPECT_EQ(players[0].fragcount, 2);
	EXPECT_EQ(Var("g"), "1");
	EXPECT_EQ(players[0].frags[1], 1);
	// A victim that is no player in the game: nothing.
	EXPECT_EQ(Var("h"), "0");
	DQsVariable *b = DQsScript::FindVariable(Level(), "b");
	svalue_t v;
	b->GetValue(v);
	EXPECT_EQ(actorvalue(v), players[1].mo.Get());
	// A player not in the game is left alone.
	EXPECT_EQ(RunWith("int f; script 1 { f = playeraddfrag(2); }"), "");
	EXPECT_EQ(Var("f"), "0");
	EXPECT_EQ(RunWith("string n; script 1 { n = playername(); }", players[1].mo), "");
	EXPECT_EQ(Var("n").substr(0, 1), "'");
}

TEST_F(QsPlayerTest, KeysAndInventoryAreCountedGivenAndTaken)
{
	AInventory *key = Hold(RedCard, 1);
	AInventory *plain = Hold(Plain, 7);
	EXPECT_EQ(RunWith("int k, n, h, a, x; script 1 { k = playerkeys(0, 2); n = playerkeys(1, 2);"
	                  " h = checkinventory(0, \"Health\"); a = checkinventory(0, \"QsPlayerPlainItem\");"
	                  " x = checkinventory(0, \"QsNoSuchItem\"); }"),
	    "");
	EXPECT_EQ(Var("k"), "1");
	EXPECT_EQ(Var("n"), "0");
	EXPECT_EQ(Var("h"), "80");
	EXPECT_EQ(Var("a"), "7");
	EXPECT_EQ(Var("x"), "0");

	// Taking: a key goes one at a time, the default takes everything, an
	// amount below 1 takes nothing.
	EXPECT_EQ(RunWith("script 1 { takeinventory(0, \"QsPlayerPlainItem\", 0); takeinventory(0,"
	                  " \"QsPlayerPlainItem\", 2); }"),
	    "");
	EXPECT_EQ(plain->Amount, 5);
	EXPECT_EQ(RunWith("script 1 { playerkeys(0, 2, 0); takeinventory(0, \"QsPlayerPlainItem\"); }"), "");
	EXPECT_TRUE(key->ObjFlags & ObjDestroyed);
	EXPECT_TRUE(plain->ObjFlags & ObjDestroyed);

	// Giving goes through the item's pick-up; "Armor" names the armour
	// pickup, and an unknown name is only reported.
	HeardLog().Clear();
	EXPECT_EQ(RunWith("script 1 { playerkeys(0, 2, 1); giveinventory(0, \"armor\", 3);"
	                  " giveinventory(0, \"QsPlayerPlainItem\", 0); giveinventory(0, \"QsNoSuchItem\"); }"),
	    "Unknown inventory item: QsNoSuchItem\n");
	EXPECT_EQ(PickUps(), 2);
	AInventory *givenkey = Newest(RedCard);
	AInventory *givenarmor = Newest(ArmorPickup);
	ASSERT_NE(givenkey, nullptr);
	ASSERT_NE(givenarmor, nullptr);
	EXPECT_NE(Offered().find(StandInCall("AInventory::CallTryPickup", givenkey, players[0].mo.Get()).GetChars()),
	    std::string::npos);
	EXPECT_NE(Offered().find(StandInCall("AInventory::CallTryPickup", givenarmor, players[0].mo.Get()).GetChars()),
	    std::string::npos);
	// A non-item class is unknown too.
	EXPECT_EQ(RunWith("script 1 { giveinventory(1, \"Pistol\"); giveinventory(1, \"Actor\"); }"),
	    "Unknown inventory item: Actor\n");

	// "Armor" reads the worn armour.
	Hold(Armor, 45);
	EXPECT_EQ(RunWith("int a; script 1 { a = checkinventory(0, \"Armor\"); }"), "");
	EXPECT_EQ(Var("a"), "45");
}

TEST_F(QsPlayerTest, AmmunitionAmountsAndMaximums)
{
	AInventory *clip = Hold(Clip, 20);
	clip->MaxAmount = 200;
	EXPECT_EQ(RunWith("int a, b, c, m, s; script 1 { a = playerammo(0, 0); b = playerammo(0, \"Clip\", 35);"
	                  " c = playerammo(0, 0, -4); m = maxplayerammo(0, 0); s = maxplayerammo(0, \"Shell\"); }"),
	    "");
	EXPECT_EQ(Var("a"), "20");
	EXPECT_EQ(Var("b"), "35");
	// A negative amount counts as 0.
	EXPECT_EQ(Var("c"), "0");
	EXPECT_EQ(clip->Amount, 0);
	EXPECT_EQ(Var("m"), "200");
	// Not held: the class's own maximum.
	EXPECT_EQ(Var("s"), "50");

	auto backpackmax = [](AInventory *item) {
		return *static_cast<int *>(item->ScriptVar(FName("BackpackMaxAmount"), TypeSInt32));
	};
	EXPECT_EQ(RunWith("int m; script 1 { m = maxplayerammo(0, 0, 300); }"), "");
	EXPECT_EQ(Var("m"), "300");
	EXPECT_EQ(clip->MaxAmount, 300);
	EXPECT_EQ(backpackmax(clip), 300);
	// With a backpack: twice the maximum, or the fourth argument.
	Hold(Backpack, 1);
	EXPECT_EQ(RunWith("script 1 { maxplayerammo(0, 0, 100); }"), "");
	EXPECT_EQ(backpackmax(clip), 200);
	EXPECT_EQ(RunWith("script 1 { maxplayerammo(0, 0, 100, 150); }"), "");
	EXPECT_EQ(backpackmax(clip), 150);

	// Not held: given through the pick-up, one unit offered.
	HeardLog().Clear();
	EXPECT_EQ(RunWith("script 1 { playerammo(1, 1, 12); maxplayerammo(1, \"Shell\", 80); }"), "");
	EXPECT_EQ(PickUps(), 2);
}

TEST_F(QsPlayerTest, AmmunitionOfAPlayerNotInTheGameOrWithoutAnActor)
{
	// A player not in the game: nothing is done, the ammunition not even
	// looked up.
	EXPECT_EQ(RunWith("int a, m; script 1 { a = playerammo(2, 9, 5); m = maxplayerammo(2, \"QsNoSuchAmmo\", 5); }"),
	    "");
	EXPECT_EQ(Var("a"), "0");
	EXPECT_EQ(Var("m"), "0");
	// A player in the game without an actor: the ammunition is checked,
	// then nothing is given and both answer 0.
	players[1].mo = nullptr;
	HeardLog().Clear();
	EXPECT_EQ(RunWith("int a, m; script 1 { a = playerammo(1, 0, 5); m = maxplayerammo(1, \"Shell\", 80); }"), "");
	EXPECT_EQ(Var("a"), "0");
	EXPECT_EQ(Var("m"), "0");
	EXPECT_EQ(PickUps(), 0);
	EXPECT_EQ(RunWith("script 1 { playerammo(1, 7); }"), "Script 1, line 0: ammo number out of range: 7\n");
	EXPECT_EQ(RunWith("script 1 { maxplayerammo(1, \"QsNoSuchAmmo\"); }"),
	    "Script 1, line 0: unknown ammo type : QsNoSuchAmmo\n");
}

TEST_F(QsPlayerTest, WeaponsHeldSelectedAndDropped)
{
	auto *pistol = static_cast<AWeapon *>(Hold(Pistol, 1));
	auto *shotgun = static_cast<AWeapon *>(Hold(Shotgun, 1));
	players[0].ReadyWeapon = shotgun;
	players[0].PendingWeapon = pistol;
	EXPECT_EQ(RunWith("int p, s, c, w; script 1 { p = playerweapon(0, 1); s = playerweapon(0, 2);"
	                  " c = playerweapon(1, 2); w = playerselwep(0); }"),
	    "");
	EXPECT_EQ(Var("p"), "1");
	EXPECT_EQ(Var("s"), "1");
	EXPECT_EQ(Var("c"), "0");
	EXPECT_EQ(Var("w"), "2");

	// Dropping the pending weapon: no change pending any more.
	EXPECT_EQ(RunWith("int r; script 1 { r = playerweapon(0, 1, 0); }"), "");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_TRUE(pistol->ObjFlags & ObjDestroyed);
	EXPECT_EQ(players[0].PendingWeapon.Get(), WP_NOCHANGE);
	EXPECT_EQ(players[0].ReadyWeapon.Get(), shotgun);

	// Selecting one not held leaves nothing pending.
	EXPECT_EQ(RunWith("int w; script 1 { w = playerselwep(0, 1); }"), "");
	EXPECT_EQ(players[0].PendingWeapon.Get(), nullptr);
	EXPECT_EQ(Var("w"), "2");
	EXPECT_EQ(RunWith("script 1 { playerselwep(0, 2); }"), "");
	EXPECT_EQ(players[0].PendingWeapon.Get(), shotgun);

	// Giving keeps the pending weapon as it was.
	players[0].PendingWeapon = WP_NOCHANGE;
	HeardLog().Clear();
	EXPECT_EQ(RunWith("int r; script 1 { r = playerweapon(0, 1, 1); }"), "");
	EXPECT_EQ(Var("r"), "1");
	EXPECT_EQ(PickUps(), 1);
	EXPECT_EQ(players[0].PendingWeapon.Get(), WP_NOCHANGE);

	// setweapon: the ready weapon asks for no change; a class not held
	// or no weapon does nothing.
	players[0].PendingWeapon = nullptr;
	EXPECT_EQ(RunWith("script 1 { setweapon(0, \"Shotgun\"); }"), "");
	EXPECT_EQ(players[0].PendingWeapon.Get(), WP_NOCHANGE);
	players[0].PendingWeapon = nullptr;
	Hold(Plain, 1);
	EXPECT_EQ(RunWith("script 1 { setweapon(0, \"Pistol\"); setweapon(0, \"QsPlayerPlainItem\");"
	                  " setweapon(0, \"QsNoSuchWeapon\"); setweapon(2, \"Shotgun\"); }"),
	    "");
	EXPECT_EQ(players[0].PendingWeapon.Get(), nullptr);
}

TEST_F(QsPlayerTest, PlayerNameReadsTheNameTheUserGave)
{
	FPlayerNames names({{"Ashfield", 0}, {"Brin", 1}});
	struct Case
	{
		const char *Call;
		AActor *Trigger;
		const char *Result;
	};
	const Case cases[] = {
	    {"playername()", players[1].mo, "'Brin'"},
	    {"playername()", players[0].mo, "'Ashfield'"},
	    {"playername(1)", players[0].mo, "'Brin'"},
	    {"playername(0)", nullptr, "'Ashfield'"},
	    {"playername(trigger)", players[1].mo, "'Brin'"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(RunWith(("string n; script 1 { n = " + std::string(c.Call) + "; }").c_str(), c.Trigger), "")
		    << c.Call;
		EXPECT_EQ(Var("n"), c.Result) << c.Call;
	}
	// A script that no player started has no player to name.
	EXPECT_EQ(RunWith("string n; script 1 { n = playername(); }"),
	    "Script 1, line 0: script not started by player\n\n");
}

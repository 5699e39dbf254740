// The game, player and inventory opcodes run from scripts: what they answer
// of the game and the activator's player, the weapon and ammunition
// opcodes, and inventory given, taken, used and cleared by class name.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "acs/acs_opcode_level.h"
#include "console/c_cvars.h"
#include "gameflow/g_game.h"
#include "gameflow/g_skill.h"
#include "network/b_bot.h"
#include "network/d_netinfo.h"
#include "player/a_weapons.h"

namespace
{

// The owner's cheat flags as each use of an item saw them.
std::vector<int> CheatsSeenByUse;

int UseSeeingCheats(VMValue *params, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	auto *item = static_cast<AInventory *>(static_cast<DObject *>(params[0].a));
	AActor *owner = item->Owner;
	CheatsSeenByUse.push_back(owner != nullptr && owner->player != nullptr ? int(owner->player->cheats) : -1);
	return ReturnInt(rets, numrets, 1);
}

class ACSGameOpsTest : public ACSOpcodeLevelTest
{
protected:
	void SetUp() override
	{
		ACSOpcodeLevelTest::SetUp();
		CheatsSeenByUse.clear();
	}
	void TearDown() override
	{
		for (auto &[player, saved] : UserInfoOf)
			players[player].userinfo = std::move(saved);
		UserInfoOf.clear();
		ACSOpcodeLevelTest::TearDown();
	}

	// An inventory class with exactly this name (the names the engine looks
	// for), under the parent.
	static PClassActor *Named(PClassActor *parent, const char *name)
	{
		// The native ones (the armour the players wear) are there already.
		if (PClassActor *native = PClass::FindActor(name))
			return native;
		auto *cls = static_cast<PClassActor *>(parent->CreateDerivedClass(FName(name), parent->Size));
		EXPECT_NE(cls, nullptr) << name;
		return cls;
	}
	static PClassActor *InventoryClass() { return static_cast<PClassActor *>(RUNTIME_CLASS(AInventory)); }

	// The player's copies of every user variable, at their defaults.
	void GiveUserInfo(int player)
	{
		UserInfoOf.emplace_back(player, std::move(players[player].userinfo));
		players[player].userinfo.Reset();
	}
	FBaseCVar *UserCopy(int player, const char *name)
	{
		FBaseCVar **copy = players[player].userinfo.CheckKey(FName(name));
		return copy != nullptr ? *copy : nullptr;
	}

	// Each player given copies here, with the record it had before.
	std::vector<std::pair<int, userinfo_t>> UserInfoOf;
};

TEST_F(ACSGameOpsTest, TheGameAndTheLevel)
{
	struct Case
	{
		const char *Name;
		int GameState;
		bool Multiplayer, Netgame;
		int Deathmatch;
		int32_t Expected;
	};
	const Case types[] = {
	    {"single player", InLevel, false, false, 0, 0},
	    {"cooperative", InLevel, true, true, 0, 1},
	    {"deathmatch", InLevel, true, true, 1, 2},
	    {"title level", TitleLevel, false, false, 0, 3},
	    {"title level in a network game", TitleLevel, true, true, 1, 3},
	};
	for (const Case &c : types)
	{
		gamestate = c.GameState;
		multiplayer = c.Multiplayer;
		netgame = c.Netgame;
		SetLatched(deathmatch, c.Deathmatch);
		EXPECT_EQ(Answer(Call(91, {})), c.Expected) << c.Name;
		EXPECT_EQ(Answer(Call(118, {})), c.Netgame) << c.Name;
		EXPECT_EQ(Answer(Call(135, {})), !c.Multiplayer) << c.Name;
	}
	gamestate = InLevel;
	SetLatched(deathmatch, 0);

	level.time = 4321;
	EXPECT_EQ(Answer(Call(93, {})), 4321);

	// 92: the skill number scripts see, 0 without a current skill.
	AllSkills.Clear();
	EXPECT_EQ(Answer(Call(92, {})), 0);
	FSkillInfo skill;
	skill.ACSReturn = 3;
	UseOneSkill(skill);
	EXPECT_EQ(Answer(Call(92, {})), 3);

	// 255: a console variable game data defined, by name.
	std::unique_ptr<FBaseCVar> number(C_CreateCVar("acsgame_number", CVT_Int, CVF_MODDEFINED));
	std::unique_ptr<FBaseCVar> fraction(C_CreateCVar("acsgame_fraction", CVT_Float, CVF_MODDEFINED));
	UCVarValue value;
	value.AsInt = 17;
	number->SetGenericRep(value, CVT_Int);
	value.AsFloat = 2.5f;
	fraction->SetGenericRep(value, CVT_Float);
	EXPECT_EQ(Answer(Call(255, {Handle("acsgame_number")})), 17);
	EXPECT_EQ(Answer(Call(255, {Handle("acsgame_fraction")})), 2 * 65536 + 32768);
	EXPECT_EQ(Answer(Call(255, {Handle("acsgame_missing")})), 0);
	EXPECT_EQ(Answer(Call(255, {0x7FFFFFF0})), 0);
}

TEST_F(ACSGameOpsTest, TheActivatorsPlayer)
{
	AActor *pawn = MakePlayer(2, Pawn, "two");
	pawn->health = 77;
	pawn->tid = 12;
	pawn->AddToHash();
	players[2].fragcount = 5;
	GiveUserInfo(2);
	UCVarValue team;
	team.AsInt = 3;
	ASSERT_NE(UserCopy(2, "team"), nullptr);
	UserCopy(2, "team")->SetGenericRep(team, CVT_Int);
	PClassActor *armor = Named(InventoryClass(), "BasicArmor");
	PClassActor *sigil = Named(InventoryClass(), "Sigil");
	Hold(pawn, armor, 40);
	Hold(pawn, sigil, 1)->health = 4;

	struct Case
	{
		int Opcode;
		int32_t WithPlayer, WithoutActivator;
	};
	const Case cases[] = {
	    {119, 3, 0},  // team
	    {120, 77, 0}, // health
	    {121, 40, 0}, // armour
	    {122, 5, 0},  // frags
	    {247, 2, -1}, // player number
	    {248, 12, 0}, // thing ID
	    {264, 4, 0},  // the sigil's pieces
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Answer(Call(c.Opcode, {}), pawn), c.WithPlayer) << c.Opcode;
		EXPECT_EQ(Answer(Call(c.Opcode, {})), c.WithoutActivator) << c.Opcode;
	}
	// An activator that is no player's: its own health and ID, no player.
	AActor *thing = At(Thing, 0, 0, 13);
	thing->health = 9;
	EXPECT_EQ(Answer(Call(120, {}), thing), 9);
	EXPECT_EQ(Answer(Call(248, {}), thing), 13);
	EXPECT_EQ(Answer(Call(247, {}), thing), -1);
	EXPECT_EQ(Answer(Call(119, {}), thing), 0);
	EXPECT_EQ(Answer(Call(122, {}), thing), 0);
}

TEST_F(ACSGameOpsTest, PlayersByNumber)
{
	MakePlayer(1, Pawn, "one");
	GiveUserInfo(1);
	UCVarValue aim;
	aim.AsFloat = 50.f;
	ASSERT_NE(UserCopy(1, "autoaim"), nullptr);
	UserCopy(1, "autoaim")->SetGenericRep(aim, CVT_Float);
	players[1].FOV = 90.75f;
	players[1].DesiredFOV = 110.5f;
	players[1].CurrentPlayerClass = 2;
	// Player 3 is in the game without any user information.
	AActor *three = MakePlayer(3, Pawn, "three");

	struct Case
	{
		const char *Name;
		int Player, Selector;
		int32_t Expected;
	};
	const Case cases[] = {
	    {"aim above 35 is 35", 1, 1, 417566264},
	    {"field of view, truncated", 1, 8, 90},
	    {"desired field of view", 1, 9, 110},
	    {"selector 10", 1, 10, 0},
	    {"selector -1", 1, -1, 0},
	    {"a player without user information", 3, 0, 0},
	    {"... and no aim", 3, 1, 0},
	    {"absent player", 0, 0, -1},
	    {"player 8", 8, 0, -1},
	    {"player -1", -1, 1, -1},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Answer(Call(326, {c.Player, c.Selector})), c.Expected) << c.Name;
	aim.AsFloat = 20.f;
	UserCopy(1, "autoaim")->SetGenericRep(aim, CVT_Float);
	EXPECT_EQ(Answer(Call(326, {1, 1})), TruncToInt32(20 * (4294967296. / 360)));
	aim.AsFloat = -3.f;
	UserCopy(1, "autoaim")->SetGenericRep(aim, CVT_Float);
	EXPECT_EQ(Answer(Call(326, {1, 1})), 417566264);
	SetServerVar(dmflags2, DF2_NO_AUTOAIM);
	EXPECT_EQ(Answer(Call(326, {1, 1})), 0);

	// 290: the player's class; 344: the camera's ID, -1 for a player's eyes.
	EXPECT_EQ(Answer(Call(290, {1})), 2);
	EXPECT_EQ(Answer(Call(290, {0})), -1);
	AActor *camera = At(Thing, 1, 1, 33);
	players[1].camera = camera;
	EXPECT_EQ(Answer(Call(344, {1})), 33);
	players[1].camera = three;
	EXPECT_EQ(Answer(Call(344, {1})), -1);
	players[1].camera = nullptr;
	EXPECT_EQ(Answer(Call(344, {1})), -1);
	EXPECT_EQ(Answer(Call(344, {-7})), -1);

	// 268: a bot's player.
	auto *bot = static_cast<DBot *>(RUNTIME_CLASS(DBot)->CreateNew());
	players[1].Bot = bot;
	EXPECT_EQ(Answer(Call(268, {1})), 1);
	EXPECT_EQ(Answer(Call(268, {3})), 0);
	EXPECT_EQ(Answer(Call(268, {9})), 0);
	players[1].Bot = nullptr;
	bot->Destroy();

	// 347: player (-1 for the activator's) and input, through the player's
	// command.
	const int yawInput = 11;
	players[1].cmd.ucmd.yaw = 1234;
	players[3].cmd.ucmd.yaw = -99;
	const int one = P_Thing_CheckInputNum(&players[1], yawInput);
	const int mine = P_Thing_CheckInputNum(&players[3], yawInput);
	ASSERT_NE(one, mine);
	EXPECT_EQ(Answer(Call(347, {1, yawInput})), one);
	EXPECT_EQ(Answer(Call(347, {-1, yawInput}), three), mine);
	EXPECT_EQ(Answer(Call(347, {-1, yawInput})), 0);
	EXPECT_EQ(Answer(Call(347, {-1, yawInput}), At(Thing, 0, 0)), 0);
	EXPECT_EQ(Answer(Call(347, {5, yawInput})), 0);
	EXPECT_EQ(Answer(Call(347, {8, yawInput})), 0);
	players[1].cmd = players[3].cmd = ticcmd_t{};
}

TEST_F(ACSGameOpsTest, MugShotWithoutAStatusBarDropsItsOperand)
{
	AActor *pawn = MakePlayer(0, Pawn, "zero");
	EXPECT_EQ(Answer([this](AcsAssembler &acs) {
		acs.Op(3).Int(2468);
		acs.Op(3).Int(Handle("Grin")).Op(341);
		acs.Op(3).Int(0x7FFFFFF0).Op(341);
	}, pawn),
	    2468);
}

TEST_F(ACSGameOpsTest, ReadyAndSelectedWeapons)
{
	UseJoiningPickups();
	PClassActor *weaponClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Blaster");
	PClassActor *otherClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Lance");
	PClassActor *hungryClass = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Cannon");
	PClassActor *ammoClass = Named(InventoryClass(), "Ammo");
	AActor *pawn = MakePlayer(0, Pawn, "zero");
	auto *blaster = static_cast<AWeapon *>(Hold(pawn, weaponClass, 1));
	auto *lance = static_cast<AWeapon *>(Hold(pawn, otherClass, 1));
	auto *cannon = static_cast<AWeapon *>(Hold(pawn, hungryClass, 1));
	AInventory *shells = Hold(pawn, ammoClass, 0);
	cannon->Ammo1 = shells;
	cannon->AmmoUse1 = 2;
	Hold(pawn, Item, 1);
	players[0].ReadyWeapon = blaster;

	// 223: the ready weapon's class by name.
	EXPECT_EQ(Answer(Call(223, {Handle(weaponClass)}), pawn), 1);
	EXPECT_EQ(Answer(Call(223, {Handle(otherClass)}), pawn), 0);
	EXPECT_EQ(Answer(Call(223, {Handle("NoSuchWeapon")}), pawn), 0);
	EXPECT_EQ(Answer(Call(223, {0x7FFFFFF0}), pawn), 0);
	EXPECT_EQ(Answer(Call(223, {Handle(weaponClass)})), 0);

	// 224: the ready one stays, another one is made pending when it has
	// the ammunition it needs.
	EXPECT_EQ(Answer(Call(224, {Handle(weaponClass)}), pawn), 1);
	EXPECT_EQ(players[0].PendingWeapon, WP_NOCHANGE);
	EXPECT_EQ(Answer(Call(224, {Handle(otherClass)}), pawn), 1);
	EXPECT_EQ(players[0].PendingWeapon, lance);
	players[0].PendingWeapon = nullptr;
	EXPECT_EQ(Answer(Call(224, {Handle(hungryClass)}), pawn), 0);
	EXPECT_EQ(players[0].PendingWeapon, nullptr);
	shells->Amount = 2;
	EXPECT_EQ(Answer(Call(224, {Handle(hungryClass)}), pawn), 1);
	EXPECT_EQ(players[0].PendingWeapon, cannon);
	// Not held, not a weapon, no such class, no text, no player.
	players[0].PendingWeapon = nullptr;
	PClassActor *unheld = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Sling");
	for (int handle : {Handle(unheld), Handle(Item), Handle("NoSuchWeapon"), 0x7FFFFFF0})
		EXPECT_EQ(Answer(Call(224, {handle}), pawn), 0) << handle;
	EXPECT_EQ(Answer(Call(224, {Handle(otherClass)})), 0);
	EXPECT_EQ(Answer(Call(224, {Handle(otherClass)}), At(Thing, 0, 0)), 0);
	EXPECT_EQ(players[0].PendingWeapon, nullptr);
}

TEST_F(ACSGameOpsTest, AmmunitionCapacities)
{
	UseJoiningPickups();
	PClassActor *ammo = Named(InventoryClass(), "Ammo");
	PClassActor *shells = NewActorClass(ammo, "Shells");
	static_cast<AInventory *>(GetDefaultByType(shells))->MaxAmount = 50;
	PClassActor *bigShells = NewActorClass(shells, "BigShells");
	AActor *self = At(Thing, 0, 0);

	// 271: the default's capacity until one is held, then the held one's.
	EXPECT_EQ(Answer(Call(271, {Handle(shells)}), self), 50);
	EXPECT_EQ(Answer(Call(271, {Handle(bigShells)}), self), 0); // not a direct child
	EXPECT_EQ(Answer(Call(271, {Handle(Item)}), self), 0);
	EXPECT_EQ(Answer(Call(271, {Handle("NoSuchAmmo")}), self), 0);
	EXPECT_EQ(Answer(Call(271, {Handle(shells)})), 0); // no activator

	// 272 gives an empty one with the new capacity.
	Run(Call(272, {Handle(shells), 120}), self);
	AInventory *held = self->FindInventory(shells);
	ASSERT_NE(held, nullptr);
	EXPECT_EQ(held->Amount, 0);
	EXPECT_EQ(held->MaxAmount, 120);
	EXPECT_EQ(Answer(Call(271, {Handle(shells)}), self), 120);
	held->Amount = 7;
	Run(Call(272, {Handle(shells), 200}), self);
	EXPECT_EQ(held->Amount, 7);
	EXPECT_EQ(held->MaxAmount, 200);
	Run(Call(272, {Handle(bigShells), 200}), self);
	Run(Call(272, {Handle(shells), 200}));
	EXPECT_EQ(self->FindInventory(bigShells), nullptr);
}

TEST_F(ACSGameOpsTest, GivingAndTaking)
{
	UseJoiningPickups();
	AActor *self = At(Thing, 0, 0);
	const int gem = Handle(Item);
	// 143: class and amount; 144 the same from the code stream.
	Run(Call(143, {gem, 3}), self);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, Name(Item), false), 3);
	Run([](AcsAssembler &acs) { acs.Op(144).Int(0).Int(2); }, self, {Name(Item)});
	EXPECT_EQ(Answer(Call(147, {gem}), self), 5);
	EXPECT_EQ(Answer([](AcsAssembler &acs) { acs.Op(148).Int(0); }, self, {Name(Item)}), 5);
	// Counts of 0 or less and texts that are none give nothing.
	StandInLog.Calls.Clear();
	Run(Call(143, {gem, 0}), self);
	Run(Call(143, {gem, -2}), self);
	Run(Call(143, {0x7FFFFFF0, 2}), self);
	Run(Call(285, {0, gem, 0}));
	Run(Call(285, {0, 0x7FFFFFF0, 1}));
	for (const std::string &call : StandInCalls())
		EXPECT_EQ(call.find("CallTryPickup"), std::string::npos) << call;
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, Name(Item), false), 5);

	// 145 and 146 take.
	Run(Call(145, {gem, 1}), self);
	Run([](AcsAssembler &acs) { acs.Op(146).Int(0).Int(1); }, self, {Name(Item)});
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, Name(Item), false), 3);

	// 285 with ID 0 gives to every player in the game, in player order.
	AActor *p4 = MakePlayer(4, Pawn, "four");
	AActor *p1 = MakePlayer(1, Pawn, "one");
	StandInLog.Calls.Clear();
	Run(Call(285, {0, gem, 2}));
	std::vector<std::string> touchers;
	for (const std::string &call : StandInCalls())
	{
		if (call.rfind("AInventory::CallTryPickup(", 0) == 0)
			touchers.push_back(call.substr(call.rfind(", ") + 2));
	}
	EXPECT_EQ(touchers, (std::vector<std::string>{"one)", "four)"}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(p1, Name(Item), false), 2);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p4, Name(Item), false), 2);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, Name(Item), false), 3);
	// 285 and 286 with an ID: every actor of it.
	AActor *a = At(Thing, 1, 0, 20);
	AActor *b = At(Thing, 2, 0, 20);
	Run(Call(285, {20, gem, 4}));
	Run(Call(286, {20, gem, 1}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(a, Name(Item), false), 3);
	EXPECT_EQ(DLevelScript::DoCheckInventory(b, Name(Item), false), 3);
	EXPECT_EQ(Answer(Call(287, {20, gem})), 3);
	EXPECT_EQ(Answer(Call(287, {999, gem})), 0);
	// 286 with ID 0 takes from every player.
	Run(Call(286, {0, gem, 1}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(p1, Name(Item), false), 1);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p4, Name(Item), false), 1);
	EXPECT_EQ(DLevelScript::DoCheckInventory(a, Name(Item), false), 3);
}

TEST_F(ACSGameOpsTest, ArmourByItsShortName)
{
	UseJoiningPickups();
	PClassActor *armor = Named(InventoryClass(), "BasicArmor");
	PClassActor *pickup = Named(InventoryClass(), "BasicArmorPickup");
	pickup->AddField("SaveAmount", TypeSInt32);
	pickup->InitializeDefaults();
	*static_cast<int *>(GetDefaultByType(pickup)->ScriptVar(FName("SaveAmount"), TypeSInt32)) = 50;
	AActor *self = At(Thing, 0, 0);
	// Given as "armor" in any case: the pickup, its save amount times the
	// count.
	DLevelScript::DoGiveInventory(self, "aRmOr", 2);
	AInventory *given = self->FindInventory(pickup);
	ASSERT_NE(given, nullptr);
	EXPECT_EQ(*static_cast<int *>(given->ScriptVar(FName("SaveAmount"), TypeSInt32)), 100);
	// Counted as "armor" in any case; taken only as "Armor".
	Hold(self, armor, 30);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, "ARMOR", false), 30);
	DLevelScript::DoTakeInventory(self, "armor", 5);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, "Armor", false), 30);
	DLevelScript::DoTakeInventory(self, "Armor", 5);
	EXPECT_EQ(DLevelScript::DoCheckInventory(self, "Armor", false), 25);
	EXPECT_EQ(Answer(Call(121, {}), self), 25);
}

TEST_F(ACSGameOpsTest, UsingAndClearing)
{
	UseJoiningPickups();
	SetItemVirtual(Item, "Use", UseSeeingCheats);
	ItemScripts.KeepDepleted = false;
	AActor *p0 = MakePlayer(0, Pawn, "zero");
	AActor *p2 = MakePlayer(2, Pawn, "two");
	p0->health = p2->health = 100;
	Hold(p0, Item, 2);
	Hold(p2, Item, 1);
	const int gem = Handle(Item);

	// A totally frozen player still uses items; the freeze is back after.
	players[0].cheats = CHEAT_TOTALLYFROZEN | CHEAT_NOCLIP;
	EXPECT_EQ(Answer(Call(336, {gem}), p0), 1);
	ASSERT_EQ(CheatsSeenByUse.size(), 1u);
	EXPECT_EQ(CheatsSeenByUse[0], int(CHEAT_NOCLIP));
	EXPECT_EQ(players[0].cheats, CHEAT_TOTALLYFROZEN | CHEAT_NOCLIP);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p0, Name(Item), false), 1);
	// With ID 0 every player uses one: the answer is how many did.
	EXPECT_EQ(Answer(Call(337, {0, gem})), 2);
	EXPECT_EQ(Answer(Call(337, {0, gem})), 0);
	// With an ID, the sum over its actors.
	AActor *a = At(Thing, 1, 0, 30);
	AActor *b = At(Thing, 2, 0, 30);
	At(Thing, 1, 1, 30);
	Hold(a, Item, 1);
	Hold(b, Item, 1);
	EXPECT_EQ(Answer(Call(337, {30, gem})), 2);
	// Without an activator 336 uses one for every player too.
	Hold(p0, Item, 1);
	Hold(p2, Item, 1);
	EXPECT_EQ(Answer(Call(336, {gem})), 2);
	EXPECT_EQ(Answer(Call(336, {gem})), 0);
	EXPECT_EQ(Answer(Call(336, {Handle("NoSuchItem")}), p0), 0);
	EXPECT_EQ(Answer(Call(337, {30, 0x7FFFFFF0})), 0);

	// 142 clears the activator's inventory, or every player's.
	Hold(p0, Item, 3);
	Hold(p2, Item, 3);
	Hold(a, Item, 3);
	Run(Call(142, {}), a);
	EXPECT_EQ(DLevelScript::DoCheckInventory(a, Name(Item), false), 0);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p0, Name(Item), false), 3);
	Run(Call(142, {}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(p0, Name(Item), false), 0);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p2, Name(Item), false), 0);
	// 284: every actor of the ID, or with 0 every player.
	Hold(b, Item, 3);
	Hold(p2, Item, 3);
	Run(Call(284, {30}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(b, Name(Item), false), 0);
	EXPECT_EQ(DLevelScript::DoCheckInventory(p2, Name(Item), false), 3);
	Run(Call(284, {0}));
	EXPECT_EQ(DLevelScript::DoCheckInventory(p2, Name(Item), false), 0);
	Run(Call(284, {999}));
}

} // namespace

// The SBARINFO conditions: their arguments and messages, the branch each
// chooses for the shown player, game mode, screen and console variables,
// and the tick order that lets a switched branch start at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/dehacked/dehinfo.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "objects/dobjgc.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_conditions.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "video/v_scale.h"

// Tests the SBARINFO condition commands by parsing a one-condition script whose true branch draws
// "TRUEIMG" and whose else branch draws "ELSEIMG", building a bar for a test player and reading
// which texture one frame draws. The fixture owns the player and its pawn, keeps the bar as a soft
// collector root, and on destruction puts back the session globals it saved when it was built.
// Tests set the player's class, weapon, inventory, health, the session mode, screen size or
// console variables before calling Shows or Frame. Bar->Tick between two frames re-evaluates the
// conditions. Some tests tick one command directly or only read parse messages.
CVAR(Int, sbartest_cond_int, 3, 0)
CVAR(Bool, sbartest_cond_bool, true, 0)
CVAR(Float, sbartest_cond_float, 1.5f, 0)

namespace
{

// Makes a fixed class under the named parent, first creating that parent under AInventory when
// FindClass does not know it, so "Ammo" resolves whether or not the class table already holds it.
PClassActor *CondTestClass(const char *name, const char *parent)
{
	PClass *base = PClass::FindClass(parent);
	if (base == nullptr)
		base = FixedClass(parent, RUNTIME_CLASS(AInventory));
	return FixedClass(name, base);
}

// The bar of one script on a screen of the given size; "TRUEIMG" is drawn
// by the branch taken when the condition holds, "ELSEIMG" by the other.
class SBarInfoConditionTest : public ::testing::Test
{
protected:
	SBarInfoConditionTest() : Harness(320, 200)
	{
		EnsureActorClasses();
		// Clears the state conditions keep across parses, such as the once-only unknown gamemode
		// warning, so no earlier test changes what this one sees.
		SBarInfoResetConditionStatics();
		True = SBarInfoTestImage("TRUEIMG", 4, 4);
		Else = SBarInfoTestImage("ELSEIMG", 4, 4);
		// Health 100 is the baseline the ifhealth cases compare against.
		Pawn = new APlayerPawn;
		Pawn->health = 100;
		Player.mo = Pawn;
		Player.cheats = 0;
		Player.inventorytics = 0;
	}
	~SBarInfoConditionTest() override
	{
		// The soft root is dropped before the player the bar points at is cleared.
		KeepBar(nullptr);
		Player.mo = nullptr;
		Player.ReadyWeapon = nullptr;
		SBarInfoResetConditionStatics();
		// The saved values were read when the members were initialised, before any test changed
		// them.
		multiplayer = SavedMultiplayer;
		deathmatch = SavedDeathmatch;
		teamplay = SavedTeamplay;
		level.flags = SavedLevelFlags;
	}

	// Parses "condition { TRUEIMG } else { ELSEIMG }" and makes its bar.
	void Parse(const std::string &condition)
	{
		// Both branches draw at 0, 0, so the frame shows exactly one of the two images or neither.
		Parsed = ParseSBarInfoText("statusbar normal { " + condition +
		                           " { drawimage \"TRUEIMG\", 0, 0; } else { drawimage \"ELSEIMG\", 0, 0; } }\n");
		// A failed ASSERT only leaves this helper, so Shows reports "(error)" when Script is null
		// rather than drawing.
		ASSERT_EQ(Parsed.Error, "");
		KeepBar(MakeSBarInfoBar(Parsed.Script.get(), &Player));
		// Unscaled drawing keeps the frame's draw calls independent of the screen's scale.
		hud_scale = false;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
	}
	// Nothing else holds the bar: a collector step while a frame is drawn
	// would free it under the drawing.
	void KeepBar(DSBarInfoWrapper *bar)
	{
		// The previous bar loses its root before the new one gains it, so a replaced bar can be
		// collected.
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		Bar = bar;
		if (Bar != nullptr)
			GC::AddSoftRoot(Bar);
	}
	// "T", "E" or "" by what the next frame draws.
	std::string Frame()
	{
		// Only this frame's draw calls are read; a frame that draws nothing gives "".
		Harness.ClearScreen();
		Bar->Draw(HUD_StatusBar);
		std::string shown;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			// Non-texture draw calls are skipped; an unexpected texture reads as "?" so it fails
			// the comparison.
			if (call.Kind == DRAWCALL_Texture)
				shown += call.Texture == True ? "T" : call.Texture == Else ? "E" : "?";
		}
		return shown;
	}
	std::string Shows(const std::string &condition)
	{
		Parse(condition);
		return Parsed.Script == nullptr ? "(error)" : Frame();
	}
	AInventory *Give(PClass *cls, int amount)
	{
		// The item goes in at the front of the pawn's inventory chain, so the newest item is the
		// first one found.
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		item->Inv = Pawn->Inv;
		Pawn->Inv = item;
		return item;
	}
	// Sets the ready weapon with the given ammo types; the weapon is not given to the pawn's
	// inventory.
	AWeapon *Ready(PClassActor *ammo1, PClassActor *ammo2, PClass *cls = RUNTIME_CLASS(AWeapon))
	{
		auto *weapon = static_cast<AWeapon *>(cls->CreateNew());
		weapon->AmmoType1 = ammo1;
		weapon->AmmoType2 = ammo2;
		Player.ReadyWeapon = weapon;
		return weapon;
	}

	FHudHarness Harness;
	player_t Player;
	APlayerPawn *Pawn;
	FTexture *True;
	FTexture *Else;
	SBarInfoParseResult Parsed;
	DSBarInfoWrapper *Bar = nullptr;
	bool SavedMultiplayer = multiplayer;
	int SavedDeathmatch = deathmatch;
	bool SavedTeamplay = teamplay;
	uint32_t SavedLevelFlags = level.flags;
};

// Example: "cooperative" alone fails in single player, while "singleplayer, cooperative" holds
// both alone and in a cooperative session; deathmatch needs a nonzero deathmatch and teamgame also
// needs teamplay.
TEST_F(SBarInfoConditionTest, GameModesByTheSessionsRules)
{
	struct Case
	{
		const char *modes;
		bool multi;
		int dm;
		bool team;
		const char *shown;
	};
	const Case cases[] = {
	    {"cooperative", false, 0, false, "E"},
	    {"singleplayer, cooperative", false, 0, false, "T"},
	    {"singleplayer, cooperative", true, 0, false, "T"},
	    {"cooperative", true, 1, false, "E"},
	    {"deathmatch", true, 1, false, "T"},
	    {"DeathMatch", true, 0, false, "E"},
	    {"teamgame", true, 1, true, "T"},
	    {"teamgame", true, 1, false, "E"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.modes);
		multiplayer = c.multi;
		deathmatch = c.dm;
		teamplay = c.team;
		EXPECT_EQ(Shows(std::string("gamemode ") + c.modes), c.shown);
	}
}

TEST_F(SBarInfoConditionTest, AnUnknownGameModeWarnsOncePerRun)
{
	std::string first, second;
	{
		FPrintCapture capture;
		Parse("gamemode singleplayer, racing");
		first = capture.Text();
	}
	EXPECT_NE(first.find("Ignoring unknown gamemode racing (future cases will be silently ignored)."),
	          std::string::npos)
	    << first;
	// The unknown name adds nothing to the mode set, so only what singleplayer contributed
	// remains.
	EXPECT_EQ(static_cast<CommandGameMode *>(Parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1][0])->Modes, 1);
	{
		FPrintCapture capture;
		Parse("gamemode racing");
		second = capture.Text();
	}
	// The warning is printed once per run, so the second unknown mode is silent.
	EXPECT_EQ(second.find("Ignoring unknown gamemode"), std::string::npos) << second;
}

TEST_F(SBarInfoConditionTest, PlayerClassAndTypeFollowThePlayersClass)
{
	PClassActor *pawnClass = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
	PClassActor *runner = FixedClass("SBarTestRunner", pawnClass);
	TArray<FPlayerClass> saved = PlayerClasses;
	PlayerClasses.Clear();
	PlayerClasses.Push(FPlayerClass(runner));
	runner->DisplayName = "Runner";
	const std::string runnerName = "runner"; // any case

	// Without a class the branch stays where it was.
	Player.cls = nullptr;
	// A condition starts false, so without a player class the else branch is drawn.
	EXPECT_EQ(Shows("playerclass " + runnerName), "E");
	EXPECT_EQ(Shows("playertype SBarTestRunner"), "E");

	Player.cls = runner;
	// Any name in the list may match, and the display name matches in any case.
	EXPECT_EQ(Shows("playerclass NoSuchClass, " + runnerName), "T");
	EXPECT_EQ(Shows("playerclass NoSuchClass"), "E");
	EXPECT_EQ(Shows("playertype \"SBarTestRunner\""), "T");
	// The PlayerPawn entry matches because the runner is its subclass.
	EXPECT_EQ(Shows("playertype NoSuchClass, PlayerPawn"), "T"); // a subclass counts
	Player.cls = pawnClass;
	EXPECT_EQ(Shows("playertype SBarTestRunner"), "E");
	// The game's class list is put back so later tests see it unchanged.
	PlayerClasses = saved;
}

// Each case builds its own screen; 2350x1000 is 2.35 and still counts as 16:9, its nearest shape.
// The 17:10 cases depend on order: statics are not reset inside the loop, so the earlier 17:10
// parse makes 1360x800 (1.7) stop counting as 16:10.
TEST(SBarInfoConditionRatio, AspectRatiosFindTheNearestShape)
{
	SBarInfoResetConditionStatics();
	struct Case
	{
		int width, height;
		const char *ratio;
		bool truth;
	};
	const Case cases[] = {
	    {640, 480, "4:3", true},     {1280, 800, "16:10", true}, {1920, 1080, "16:9", true},
	    {2350, 1000, "16:9", true},  {1280, 1024, "5:4", true},  {1920, 1080, "4:3", false},
	    {1360, 800, "16:10", true}, // 1.7 counts as 16:10 until a script tests 17:10
	    {1360, 800, "17:10", true},  {1360, 800, "16:10", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.ratio);
		FHudHarness harness(c.width, c.height);
		const SBarInfoParseResult parsed =
		    ParseSBarInfoText(std::string("statusbar normal { aspectratio \"") + c.ratio + "\" { } }\n");
		ASSERT_EQ(parsed.Error, "");
		auto *command =
		    static_cast<CommandAspectRatio *>(parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1][0]);
		// Empty bodies: the tick needs no bar.
		command->Tick(nullptr, nullptr, false);
		EXPECT_EQ(command->Truth, c.truth);
	}
	EXPECT_EQ(CommandAspectRatio::FindRatio(1.0f), 4);
	EXPECT_EQ(CommandAspectRatio::FindRatio(3.5f), 1);
	FPrintCapture capture;
	EXPECT_EQ(ParseSBarInfoText("statusbar normal { aspectratio \"3:2\" { } }\n").Error, "");
	// An unknown ratio only prints a message; the script still parses.
	EXPECT_NE(capture.Text().find("Unkown aspect ratio: 3:2"), std::string::npos);
	// Reset so the 17:10 shape does not carry into later tests.
	SBarInfoResetConditionStatics();
}

// Example: usessecondaryammo needs a second ammo type that differs from the first, and weaponammo
// matches either of the weapon's two types.
TEST_F(SBarInfoConditionTest, WeaponsAndTheirAmmunition)
{
	PClassActor *shells = CondTestClass("SBarTestShells", "Ammo");
	PClassActor *cells = CondTestClass("SBarTestCells", "Ammo");
	PClassActor *rifle = FixedClass("SBarTestRifle", RUNTIME_CLASS(AWeapon));
	struct Case
	{
		const char *condition;
		PClassActor *ammo1, *ammo2;
		const char *shown;
	};
	const Case cases[] = {
	    {"usesammo", shells, nullptr, "T"},
	    {"usesammo", nullptr, nullptr, "E"},
	    {"usesammo not", nullptr, cells, "E"},
	    {"usessecondaryammo", shells, cells, "T"},
	    {"usessecondaryammo", shells, shells, "E"},
	    {"weaponammo SBarTestShells", shells, nullptr, "T"},
	    {"weaponammo SBarTestShells", nullptr, nullptr, "E"},
	    {"weaponammo SBarTestCells", shells, cells, "T"},
	    {"weaponammo SBarTestShells && SBarTestCells", shells, nullptr, "T"},
	    {"weaponammo SBarTestShells && SBarTestCells", nullptr, nullptr, "T"},
	    {"weaponammo SBarTestCells && SBarTestCells", shells, nullptr, "E"},
	    {"weaponammo SBarTestCells || \"SBarTestCells\"", shells, nullptr, "T"},
	    {"weaponammo not SBarTestShells", shells, nullptr, "E"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.condition);
		// Each case readies a fresh weapon of the rifle class with its own ammo types.
		Ready(c.ammo1, c.ammo2, rifle);
		EXPECT_EQ(Shows(c.condition), c.shown);
	}
	Player.ReadyWeapon = nullptr;
	// Without a weapon, "usesammo not" draws the true branch and weaponammo the else branch.
	EXPECT_EQ(Shows("usesammo not"), "T");
	EXPECT_EQ(Shows("weaponammo SBarTestShells"), "E");
}

TEST_F(SBarInfoConditionTest, IsSelectedComparesTheReadyWeapon)
{
	PClassActor *rifle = FixedClass("SBarTestRifle", RUNTIME_CLASS(AWeapon));
	PClassActor *sword = FixedClass("SBarTestSword", RUNTIME_CLASS(AWeapon));
	Player.ReadyWeapon = nullptr;
	EXPECT_EQ(Shows("isselected SBarTestRifle"), "E"); // unchanged without a weapon
	EXPECT_EQ(Shows("isselected not SBarTestRifle"), "T");
	Ready(nullptr, nullptr, rifle);
	EXPECT_EQ(Shows("isselected SBarTestRifle"), "T");
	EXPECT_EQ(Shows("isselected SBarTestSword, SBarTestRifle"), "T");
	// A quoted class name is accepted like a bare one.
	EXPECT_EQ(Shows("isselected \"SBarTestSword\""), "E");
	EXPECT_EQ(Shows("isselected not SBarTestRifle"), "E");
	Ready(nullptr, nullptr, sword);
	EXPECT_EQ(Shows("isselected not SBarTestRifle"), "T");

	FPrintCapture capture;
	Parse("isselected SBarTestShield");
	// An unknown class only warns, and the command keeps the base Weapon class in its place.
	EXPECT_NE(capture.Text().find("'SBarTestShield' is not a type of weapon."), std::string::npos);
	auto *command = static_cast<CommandIsSelected *>(Parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1][0]);
	EXPECT_EQ(command->Weapons[0], PClass::FindClass(NAME_Weapon));
}

// Example: "ininventory SBarTestGem, 5" fails with 4 and holds with 5, so the amount is a minimum;
// "ifhealth 30%" of MaxHealth 200 is 60, which health 60 meets, while 50% asks 100.
TEST_F(SBarInfoConditionTest, InventoryHealthInvulnerabilityAndWater)
{
	PClassActor *gem = FixedClass("SBarTestGem", RUNTIME_CLASS(AInventory));
	PClassActor *shard = FixedClass("SBarTestShard", RUNTIME_CLASS(AInventory));
	PClassActor *bigGem = FixedClass("SBarTestBigGem", gem);
	struct Case
	{
		const char *condition;
		std::function<void()> setup;
		const char *shown;
	};
	const Case cases[] = {
	    {"ininventory SBarTestGem, 5", [&] { Give(gem, 4); }, "E"},
	    {"ininventory SBarTestGem, 5", [&] { Give(gem, 5); }, "T"},
	    {"ininventory SBarTestGem, 0", [&] { Give(gem, 1); }, "T"},
	    {"ininventory SBarTestGem", [&] { Give(bigGem, 1); }, "E"}, // the exact class
	    {"ininventory SBarTestGem && SBarTestShard", [&] { Give(gem, 1); }, "E"},
	    {"ininventory SBarTestGem, 2 || SBarTestShard", [&] { Give(gem, 1); Give(shard, 1); }, "T"},
	    {"ininventory not SBarTestGem", [&] {}, "T"},
	    {"ifhealth 60", [&] { Pawn->health = 60; }, "T"},
	    {"ifhealth 61", [&] { Pawn->health = 60; }, "E"},
	    {"ifhealth not 61", [&] { Pawn->health = 60; }, "T"},
	    {"ifhealth 50%", [&] { Pawn->health = 60; Pawn->MaxHealth = 200; }, "E"},
	    {"ifhealth 30%", [&] { Pawn->health = 60; Pawn->MaxHealth = 200; }, "T"},
	    {"ifinvulnerable", [&] { Player.cheats = CHEAT_GODMODE; }, "T"},
	    {"ifinvulnerable", [&] { Player.cheats = CHEAT_GODMODE2; }, "T"},
	    {"ifinvulnerable", [&] { Pawn->flags2 |= MF2_INVULNERABLE; }, "T"},
	    {"ifinvulnerable", [&] {}, "E"},
	    {"ifwaterlevel 2", [&] { Pawn->waterlevel = 2; }, "T"},
	    {"ifwaterlevel 3", [&] { Pawn->waterlevel = 2; }, "E"},
	    {"inventorybarnotvisible", [&] { Player.inventorytics = 0; }, "T"},
	    {"inventorybarnotvisible", [&] { Player.inventorytics = 5; }, "E"},
	    {"inventorybarnotvisible", [&] { Player.inventorytics = 5; level.flags |= LEVEL_NOINVENTORYBAR; }, "T"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.condition);
		// The setups change the pawn, player and level, so each case starts from the same state.
		Pawn->Inv = nullptr;
		Pawn->health = 100;
		Pawn->MaxHealth = 100;
		Pawn->flags2 &= ~MF2_INVULNERABLE;
		Pawn->waterlevel = 0;
		Player.cheats = 0;
		level.flags = SavedLevelFlags & ~LEVEL_NOINVENTORYBAR;
		c.setup();
		// The fixed amount of inventorytics is taken down by the bar's
		// own tick only, which these frames do not run.
		EXPECT_EQ(Shows(c.condition), c.shown);
	}
	Pawn->Inv = nullptr;
}

// With no maximum from either the pawn or the dehacked table, even 0% is false and the negated
// form true.
TEST_F(SBarInfoConditionTest, APercentageOfNoMaximumIsFalse)
{
	const int savedDeh = deh.MaxHealth;
	deh.MaxHealth = 0;
	Pawn->MaxHealth = 0;
	Pawn->health = 60;
	EXPECT_EQ(Shows("ifhealth 0%"), "E");
	EXPECT_EQ(Shows("ifhealth not 0%"), "T");
	// Restored only after both checks, so a failed expectation still leaves the table as found.
	deh.MaxHealth = savedDeh;
}

// Weapon pieces are read from a holder item whose PieceWeapon names the weapon and whose PieceMask
// has bit n-1 set for piece n.
TEST_F(SBarInfoConditionTest, WeaponPiecesReadTheHoldersMask)
{
	PClassActor *rifle = FixedClass("SBarTestRifle", RUNTIME_CLASS(AWeapon));
	PClassActor *sword = FixedClass("SBarTestSword", RUNTIME_CLASS(AWeapon));
	PClassActor *holder = FixedClass("WeaponHolder", RUNTIME_CLASS(AInventory),
	    {{"PieceMask", TypeSInt32}, {"PieceWeapon", NewClassPointer(RUNTIME_CLASS(AWeapon))}});
	auto hold = [&](PClassActor *weapon, int mask) {
		AInventory *item = Give(holder, 1);
		*static_cast<PClassActor **>(item->ScriptVar(FName("PieceWeapon"), nullptr)) = weapon;
		*static_cast<int *>(item->ScriptVar(FName("PieceMask"), nullptr)) = mask;
	};
	Pawn->Inv = nullptr;
	// With no holder at all the condition stays false.
	EXPECT_EQ(Shows("hasweaponpiece SBarTestRifle, 1"), "E");
	hold(sword, 0x7);
	hold(rifle, 0x5);
	// Example: rifle piece 1 is bit 0, clear in the front holder's 0x2, so it is false although
	// the older 0x5 holder has it; piece 2 is bit 1, set.
	hold(rifle, 0x2); // items go in at the front: this holder answers
	struct Case
	{
		const char *condition;
		const char *shown;
	};
	const Case cases[] = {
	    {"hasweaponpiece SBarTestRifle, 1", "E"}, {"hasweaponpiece SBarTestRifle, 2", "T"},
	    {"hasweaponpiece SBarTestSword, 3", "T"}, {"hasweaponpiece SBarTestSword, 4", "E"},
	    {"hasweaponpiece SBarTestRifle, 34", "E"}, // no bit 33, not bit 1
	    {"hasweaponpiece SBarTestRifle, 40", "E"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.condition);
		EXPECT_EQ(Shows(c.condition), c.shown);
	}
	Pawn->Inv = nullptr;

	FPrintCapture capture;
	Parse("hasweaponpiece SBarTestGem, 1");
	// A non-weapon class only warns, and the script still loads.
	EXPECT_NE(capture.Text().find("SBarTestGem is not a kind of weapon."), std::string::npos);
}

// Example: with the variable at 3, "3" holds and "4" fails, so the default comparison is at least;
// "equal" with 2 fails, while an unrecognised word with 2 holds as the default does.
TEST_F(SBarInfoConditionTest, ConsoleVariablesAreLookedUpEveryTic)
{
	sbartest_cond_int = 3;
	sbartest_cond_bool = true;
	struct Case
	{
		const char *condition;
		const char *shown;
	};
	const Case cases[] = {
	    {"ifcvarint sbartest_cond_int, 3", "T"},        {"ifcvarint sbartest_cond_int, 4", "E"},
	    {"ifcvarint sbartest_cond_int, 2, equal", "E"}, {"ifcvarint \"sbartest_cond_int\", 3, equal", "T"},
	    {"ifcvarint sbartest_cond_int, 2, other", "T"}, {"ifcvarint sbartest_cond_bool, 1", "T"},
	    {"ifcvarint not sbartest_cond_bool, 1", "E"},   {"ifcvarint sbartest_no_such_var, 0", "E"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.condition);
		EXPECT_EQ(Shows(c.condition), c.shown);
	}
	// The variable is read on each tick, so a change between frames switches the branch after the
	// next Tick.
	Parse("ifcvarint sbartest_cond_int, 5");
	EXPECT_EQ(Frame(), "E");
	sbartest_cond_int = 5;
	Bar->Tick();
	EXPECT_EQ(Frame(), "T");
	sbartest_cond_int = 3;

	struct Message
	{
		const char *condition;
		const char *text;
	};
	const Message messages[] = {
	    {"ifcvarint sbartest_no_such_var, 0", "Unknown console variable 'sbartest_no_such_var'."},
	    {"ifcvarint sbartest_cond_float, 0",
	     "Type mismatch: console variable 'sbartest_cond_float' is not of type 'bool' or 'int'."},
	};
	for (const Message &m : messages)
	{
		FPrintCapture capture;
		Parse(m.condition); // a message only: the script loads
		EXPECT_NE(capture.Text().find(m.text), std::string::npos) << m.condition;
	}
}

// Health 10 is below 50, so the first frame takes the else branch; the nested waterlevel condition
// has not yet been ticked.
TEST_F(SBarInfoConditionTest, ASwitchedBranchIsTickedAgainAtOnce)
{
	// The number in the new branch is the probe: a nested condition only
	// takes its truth when ticked, so a branch that was not re-ticked would
	// still show its old choice.
	Pawn->health = 10;
	Pawn->waterlevel = 1;
	Parsed = ParseSBarInfoText("statusbar normal { ifhealth 50 { ifwaterlevel 1 { drawimage \"TRUEIMG\", 0, 0; } } "
	                           "else { drawimage \"ELSEIMG\", 0, 0; } }\n");
	ASSERT_EQ(Parsed.Error, "");
	KeepBar(MakeSBarInfoBar(Parsed.Script.get(), &Player));
	hud_scale = false;
	Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
	EXPECT_EQ(Frame(), "E");
	Pawn->health = 100;
	// One tick must both switch the outer branch and tick the newly chosen branch, or the nested
	// condition would still be false.
	Bar->Tick();
	EXPECT_EQ(Frame(), "T");
}

// Each bad argument makes the parse fail with an error whose text is matched by substring.
TEST(SBarInfoConditionParsing, BadArgumentsStopTheScript)
{
	SBarInfoResetConditionStatics();
	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
	    {"hasweaponpiece Weapon, 0 {}", "Weapon piece number can not be less than 1."},
	    {"hasweaponpiece Weapon, -3 {}", "Weapon piece number can not be less than 1."},
	    {"hasweaponpiece Weapon {}", "Expected ','"},
	    {"ifhealth {}", "Bad numeric constant \"{\""},
	    {"ifwaterlevel {}", "Bad numeric constant \"{\""},
	    {"ifcvarint sbartest_cond_int {}", "Expected ','"},
	    {"aspectratio 4 {}", "Expected string constant"},
	    {"gamemode {}", "Expected identifier"},
	    {"ininventory Inventory, {}", "Bad numeric constant \"{\""},
	    {"weaponammo Ammo && {}", "Expected identifier"},
	    {"isselected", "Expected identifier"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string error;
		{
			FPrintCapture capture;
			error = ParseSBarInfoText(std::string("statusbar normal { ") + c.text + " }\n").Error;
		}
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
}

// Every prefix, from empty to whole, must either give a script or an error and never neither.
TEST(SBarInfoConditionParsing, EveryPrefixOfAConditionScriptParsesOrStops)
{
	const std::string script =
	    "statusbar normal {\n"
	    " gamemode singleplayer, cooperative { drawimage \"X\", 0, 0; } else { ifhealth not 25% { } }\n"
	    " playerclass Someone, Other { } playertype PlayerPawn, \"Actor\" { }\n"
	    " aspectratio \"16:9\" { } isselected not Weapon, Weapon { } usesammo { } usessecondaryammo not { }\n"
	    " hasweaponpiece Weapon, 2 { } inventorybarnotvisible { } weaponammo Ammo || \"Ammo\" { }\n"
	    " ininventory not Inventory, 3 && Inventory { } ifinvulnerable { } ifwaterlevel 2 { }\n"
	    " ifcvarint sbartest_cond_int, 1, equal { } else { }\n"
	    "}\n";
	for (size_t length = 0; length <= script.size(); length++)
	{
		// Statics are reset per prefix so the once-only warnings and ratios read the same on every
		// parse.
		SBarInfoResetConditionStatics();
		FPrintCapture capture;
		const SBarInfoParseResult parsed = ParseSBarInfoText(script.substr(0, length));
		EXPECT_TRUE(parsed.Script != nullptr || !parsed.Error.empty()) << length;
	}
	SBarInfoResetConditionStatics();
	// The whole script parses with no error after a final reset.
	EXPECT_EQ(ParseSBarInfoText(script).Error, "");
}

} // namespace

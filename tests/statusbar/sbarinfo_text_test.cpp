// "drawstring" and "drawnumber": their syntax and messages, the value each
// source reads, the interpolation, caps and zero fill of numbers, the
// alignment of texts, and what a frame draws of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acs/p_acs.h"
#include "console/c_cvars.h"
#include "gameflow/g_level.h"
#include "objects/dobjgc.h"
#include "gameflow/g_players.h"
#include "objects/types.h"
#include "player/a_armor.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"
#include "objects/symbols.h"
#include "video/v_scale.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_conditions.h"
#include "statusbar/sbarinfo_text.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "writers/acs_assembler.h"

// Sources for "intcvar". The int reads 42 and the bool reads 1. The float is refused with "not an
// int or bool" and reads 0.
CVAR(Int, sbartest_text_int, 42, 0)
CVAR(Bool, sbartest_text_bool, true, 0)
CVAR(Float, sbartest_text_float, 2.5f, 0)

namespace
{

// Gives a class under the named parent. If the program has no such parent, one is first made under
// AInventory. This lets tests ask for "Ammo", "Key" or "PowerupGiver" children without the engine
// archive.
PClassActor *TextTestClass(const char *name, const char *parent)
{
	PClass *base = PClass::FindClass(parent);
	if (base == nullptr)
		base = FixedClass(parent, RUNTIME_CLASS(AInventory));
	return FixedClass(name, base);
}

// The results the test's "GetEffectTicsForItem" gives.
int EffectTicsFirst = 0;
int EffectTicsSecond = 0;

// Native body of "GetEffectTicsForItem". It fills as many of the two returns as the caller asks
// for and reports that count, capped at 2. With numrets 1, only rets[0] gets EffectTicsFirst and
// the function returns 1.
int SBarTestEffectTics(VMValue * /*params*/, TArray<VMValue> & /*defaults*/, int /*numparams*/, VMReturn *rets,
    int numrets)
{
	if (numrets > 0)
		rets[0].SetInt(EffectTicsFirst);
	if (numrets > 1)
		rets[1].SetInt(EffectTicsSecond);
	return numrets < 2 ? numrets : 2;
}

// Declares the script function on the pawn class once for the program, as
// the engine archive's pawn would.
void DeclareEffectTics()
{
	// The pawn class and its symbol table outlive every fixture, so the function is added to them
	// at most once per program run.
	static bool declared = false;
	if (declared)
		return;
	declared = true;
	PClass *pawn = RUNTIME_CLASS(APlayerPawn);
	auto *impl = new VMNativeFunction(SBarTestEffectTics, "GetEffectTicsForItem");
	auto *func = new PFunction(pawn, "GetEffectTicsForItem");
	TArray<uint32_t> flags;
	TArray<FName> names;
	TArray<PType *> rets;
	rets.Push(TypeSInt32);
	rets.Push(TypeSInt32);
	TArray<PType *> args;
	// One variant with two int returns and no arguments. The flags and argument names stay empty
	// to match.
	func->AddVariant(NewPrototype(rets, args), flags, names, impl, 0, 0);
	pawn->TypeSymbols.AddSymbol(func);
}

// Each test gets a 320 by 200 drawing harness and a player whose pawn has 100 health. The test
// parses a script into a bar, then ticks single commands or draws whole frames and reads the text
// they produced.
class SBarInfoTextTest : public ::testing::Test
{
protected:
	SBarInfoTextTest() : Harness(320, 200)
	{
		EnsureActorClasses();
		Pawn = new APlayerPawn;
		// Held for the test: a collection step would otherwise take it.
		GC::AddSoftRoot(Pawn);
		Pawn->health = 100;
		Player.mo = Pawn;
		Player.cheats = 0;
		// The level fields recorded here are the ones the tests overwrite. The destructor writes
		// them back so a test's level name, time or monster counts never reach the next test.
		Saved = {level.time, level.levelnum, level.killed_monsters, level.total_monsters, level.airsupply,
		    level.LevelName, level.MapName};
	}
	~SBarInfoTextTest() override
	{
		// Teardown detaches the pawn and drops the roots so a collection may take the pawn and
		// bar. It then unloads any ACS module a test loaded and clears the ACS variables and
		// arrays the tests wrote.
		Player.mo = nullptr;
		GC::DelSoftRoot(Pawn);
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		Player.ReadyWeapon = nullptr;
		level.time = Saved.time;
		level.levelnum = Saved.levelnum;
		level.LevelName = Saved.LevelName;
		level.MapName = Saved.MapName;
		level.killed_monsters = Saved.killed_monsters;
		level.total_monsters = Saved.total_monsters;
		level.airsupply = Saved.airsupply;
		FBehavior::StaticUnloadModules();
		P_ClearACSVars(true);
	}

	// Parses the commands as the normal block and makes the bar.
	std::string Parse(const std::string &commands, const std::string &head = "")
	{
		// The commands are wrapped in a "statusbar normal" block. "head" goes before the block so
		// top-level directives such as "lowerhealthcap" apply. The result is the parser's error
		// text, or empty on success.
		Parsed = ParseSBarInfoText(head + "statusbar normal { " + commands + " }\n");
		if (Parsed.Script == nullptr)
			return Parsed.Error;
		// Only the newest bar stays rooted. The previous one is released before it is replaced.
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		// Held like the pawn while the test ticks and draws it.
		Bar = MakeSBarInfoBar(Parsed.Script.get(), &Player);
		GC::AddSoftRoot(Bar);
		// Scaling is turned off and the clean scale set to 1, so the positions in a frame match
		// the script's own coordinates. The pixel sums in the alignment tests depend on this.
		hud_scale = false;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
		return "";
	}
	template<class T = CommandDrawNumber>
	T *Command(unsigned i = 0)
	{
		// The block's parsed commands are read from its list at index 1. The dynamic_cast gives
		// null when command i is not a T.
		return dynamic_cast<T *>(Parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL]->Commands[1][i]);
	}
	void Tick(bool hudChanged = false, unsigned i = 0)
	{
		// Ticks one command with the normal block and the bar's inner status bar. A true
		// "hudChanged" makes an interpolating number jump straight to its value.
		Command<SBarInfoCommand>(i)->Tick(Parsed.Script->StatusBlocks[SBarInfo::STBAR_NORMAL], Bar->Bar, hudChanged);
	}
	// The number of one "drawnumber" with the given value and flags after
	// one tic.
	std::string Number(const std::string &value, const std::string &flags = "", int length = 3)
	{
		// For example, Number("health") parses "drawnumber 3, HudTestFont, Gold, health, 100,
		// 10;". Any flags must carry their own trailing ", ", as in "dontcap, ". A parse failure
		// comes back prefixed with "(error) ".
		const std::string error = Parse("drawnumber " + std::to_string(length) + ", HudTestFont, Gold, " + value +
		                                ", " + flags + "100, 10;");
		if (!error.empty())
			return "(error) " + error;
		// A changed-HUD tick, so the text shows the source's current value and not a step of
		// interpolation.
		Tick(true);
		return Command()->Text.GetChars();
	}
	AInventory *Give(PClass *cls, int amount)
	{
		// The new item is pushed onto the head of the pawn's inventory chain. No pickup logic
		// runs, so Amount is exactly what was asked.
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		item->Inv = Pawn->Inv;
		Pawn->Inv = item;
		return item;
	}
	struct Glyphs
	{
		std::string Text;
		double FirstX = -1;
		std::vector<double> Ys;
	};
	// Clears the screen and draws the bar once. It keeps only character draw calls: their
	// characters joined in order, the X of the first one, and every Y. Spaces that draw no glyph
	// are therefore absent from Text.
	Glyphs Frame()
	{
		Harness.ClearScreen();
		Bar->Draw(HUD_StatusBar);
		Glyphs glyphs;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			if (call.Kind != DRAWCALL_Char)
				continue;
			if (glyphs.Text.empty())
				glyphs.FirstX = call.X;
			glyphs.Text += char(call.Character);
			glyphs.Ys.push_back(call.Y);
		}
		return glyphs;
	}

	FHudHarness Harness;
	player_t Player;
	APlayerPawn *Pawn;
	SBarInfoParseResult Parsed;
	DSBarInfoWrapper *Bar = nullptr;
	// The level's fields the tests change.
	struct SavedLevel
	{
		int time, levelnum, killed_monsters, total_monsters, airsupply;
		FString LevelName, MapName;
	} Saved;
};

// --- Parsing -----------------------------------------------------------------

TEST_F(SBarInfoTextTest, ParseErrorsStopTheScript)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	// Each expected message only has to appear somewhere in the returned error.
	const Case cases[] = {
	    {"drawstring HudTestFont, Gold, nosuchsource, 0, 0;", "Unknown string 'nosuchsource'."},
	    {"drawstring HudTestFont, Gold, \"a\", 0, 0, 0, alignment(middle);", "Unknown alignment 'middle'."},
	    {"drawstring HudTestFont, Gold, \"a\", 0, 0, 0, sparkle;", "Unknown flag 'sparkle'."},
	    {"drawnumber 3, HudTestFont, Gold, health, sparkle, 0, 0;", "Unknown flag 'sparkle'."},
	    // Any number outside the 64 variables, negative ones included.
	    {"drawstring HudTestFont, Gold, globalvar 64, 0, 0;", "Global variable number out of range: 64"},
	    {"drawstring HudTestFont, Gold, globalarray(-1), 0, 0;", "Global variable number out of range: -1"},
	    {"drawnumber 3, HudTestFont, Gold, globalvar -1, 0, 0;", "Global variable number out of range: -1"},
	    {"drawnumber 3, HudTestFont, Gold, globalarray(64), 0, 0;", "Global variable number out of range: 64"},
	    {"drawnumber 3, HudTestFont, Gold, ammo(Ammo, 0, 0;", "Expected ')'"},
	    {"drawnumber 3, HudTestFont, Gold, health, interpolate 4, 0, 0;", "Expected '('"},
	    {"drawnumber 3, HudTestFont, Gold, health, prefix(levelname), 0, 0;", "Expected ','"},
	    {"drawstring HudTestFont, Gold, \"a\", 0, 0, 0, linebreaks();", "Expected integer constant"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string error;
		{
			// The capture is scoped so that anything the parser prints stays out of the test log.
			FPrintCapture capture;
			error = Parse(c.text);
		}
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
}

TEST_F(SBarInfoTextTest, FallbacksWarnAndParsingGoesOn)
{
	TextTestClass("SBarTextAmmo", "Ammo");
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
	    {"drawstring NoSuchFont, Gold, \"a\", 0, 0;", "Unknown font 'NoSuchFont'."},
	    {"drawnumber 3, \"NoSuchFont\", Gold, health, 0, 0;", "Unknown font 'NoSuchFont'."},
	    {"drawnumber 3, HudTestFont, Gold, ammo NoSuchAmmo, 0, 0;", "'NoSuchAmmo' is not a type of ammo."},
	    {"drawnumber 3, HudTestFont, Gold, ammocapacity(Inventory), 0, 0;", "'Inventory' is not a type of ammo."},
	    {"drawnumber 3, HudTestFont, Gold, poweruptime(\"Ammo\"), 0, 0;", "'Ammo' is not a type of PowerupGiver."},
	    {"drawnumber 3, HudTestFont, Gold, \"SBarTextAmmoX\", 0, 0;", "'SBarTextAmmoX' is not a type of inventory item."},
	    {"drawnumber 3, HudTestFont, Gold, Actor, 0, 0;", "'Actor' is not a type of inventory item."},
	    {"drawnumber 3, HudTestFont, Gold, intcvar(sbartest_text_none), 0, 0;", "CVar 'sbartest_text_none' does not exist"},
	    {"drawnumber 3, HudTestFont, Gold, intcvar \"sbartest_text_float\", 0, 0;", "Expected identifier"},
	    {"drawnumber 3, HudTestFont, Gold, intcvar(\"sbartest_text_float\"), 0, 0;",
	        "CVar 'sbartest_text_float' is not an int or bool"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string printed, error;
		{
			FPrintCapture capture;
			error = Parse(c.text);
			printed = capture.Text();
		}
		// A fallback may be reported as a printed warning or in the error text, so the two are
		// searched together.
		EXPECT_NE((printed + error).find(c.message), std::string::npos) << printed << error;
	}
	// Each warning names what is used instead.
	FPrintCapture capture;
	// An unknown font falls back to SmallFont. An unknown ammo type falls back to the class "Ammo"
	// and still reads as an AMMO source.
	ASSERT_EQ(Parse("drawnumber 3, NoSuchFont, Gold, ammo(NoSuchAmmo), 0, 0;"), "");
	EXPECT_EQ(Command()->Font, SmallFont);
	EXPECT_EQ(Command()->InventoryItem, PClass::FindClass("Ammo"));
	EXPECT_EQ(Command()->NumberValue, CommandDrawNumber::AMMO);
	// A bare class name that is an inventory item becomes an INVENTORY source for that class.
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, \"SBarTextAmmo\", 0, 0;"), "");
	EXPECT_EQ(Command()->NumberValue, CommandDrawNumber::INVENTORY);
	EXPECT_EQ(Command()->InventoryItem, PClass::FindClass("SBarTextAmmo"));
}

TEST_F(SBarInfoTextTest, NumberArgumentsFillTheirFields)
{
	// Every option in one command. Two flags are joined with "|", and the spacing 2 comes after
	// the coordinates. Red 25 sets the low bound and Green 100 the high bound.
	ASSERT_EQ(Parse("drawnumber 4, HudTestFont, Gold, health, fillzeros | whennotzero, dontcap, drawshadow(3, -1), "
	                "interpolate(6), alignment(center), 10, 20, 2, Red, 25, Green, 100;"),
	    "");
	CommandDrawNumber *n = Command();
	EXPECT_EQ(n->Length, 4);
	EXPECT_TRUE(n->FillZeros && n->WhenNotZero && n->DontCap && n->Shadow);
	EXPECT_EQ(n->ShadowX, 3);
	EXPECT_EQ(n->ShadowY, -1);
	EXPECT_EQ(n->InterpolationSpeed, 6);
	EXPECT_EQ(n->Alignment, CommandDrawString::ALIGN_CENTER);
	EXPECT_EQ(n->StartX.Value(), 10);
	EXPECT_EQ(n->Y.Value(), 20);
	EXPECT_EQ(n->Spacing, 2);
	EXPECT_EQ(n->LowValue, 25);
	EXPECT_EQ(n->HighValue, 100);

	// The colours may follow the coordinates without a spacing.
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, 5, 0, 0, Red, 25;"), "");
	EXPECT_EQ(Command()->Spacing, 0);
	EXPECT_EQ(Command()->LowValue, 25);
	EXPECT_EQ(Command()->ValueArgument, 5);

	// "health" and "armor" take the script's speeds.
	Parsed = ParseSBarInfoText("interpolatehealth true, 9; interpolatearmor true, 3;\n"
	                           "statusbar normal { drawnumber 3, HudTestFont, Gold, health, 0, 0; "
	                           "drawnumber 3, HudTestFont, Gold, armor, 0, 0; drawnumber 3, HudTestFont, Gold, kills, 0, 0; }\n");
	ASSERT_EQ(Parsed.Error, "");
	EXPECT_EQ(Command(0)->InterpolationSpeed, 9);
	EXPECT_EQ(Command(1)->InterpolationSpeed, 3);
	EXPECT_EQ(Command(2)->InterpolationSpeed, 0);
}

TEST_F(SBarInfoTextTest, AConstantPrefixFoldsIntoTheSeparator)
{
	// Both prefix parts are constants, so they are joined once into the separator "HP ". No live
	// prefix is kept.
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, 42, prefix(\"HP\", \" \"), 100, 10;"), "");
	EXPECT_FALSE(Command()->UsePrefix);
	EXPECT_EQ(Command()->PrefixSeparator, "HP ");
	Tick();
	EXPECT_EQ(Command()->Text, "HP 42");
	// Right-aligned as one text: it ends at x = 100.
	const Glyphs shown = Frame();
	EXPECT_EQ(shown.Text, "HP42");
	// The text "HP 42" has five characters, six pixels each, and ends at 100. The first glyph
	// therefore lands at 100 - 30 + 1 = 71. The space takes width but draws no glyph.
	EXPECT_EQ(shown.FirstX, 100 - 6 * 5 + 1);

	// A live prefix is rebuilt every tic in front of the separator.
	level.LevelName = "Keep";
	level.levelnum = 3;
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, 7, prefix(levelname, \": \"), 100, 10;"), "");
	EXPECT_TRUE(Command()->UsePrefix);
	Tick();
	EXPECT_EQ(Command()->Text, "Keep: 7");
	Tick();
	EXPECT_EQ(Command()->Text, "Keep: 7");
}

// --- Values ------------------------------------------------------------------

TEST_F(SBarInfoTextTest, EachSourceReadsItsValue)
{
	PClassActor *ammo = TextTestClass("SBarTextShells", "Ammo");
	PClassActor *missing = TextTestClass("SBarTextCells", "Ammo");
	PClassActor *keyA = TextTestClass("SBarTextKeyA", "Key");
	PClassActor *keyB = TextTestClass("SBarTextKeyB", "Key");
	// The player never receives SBarTextCells. Its capacity of 300 therefore comes from the class
	// default.
	static_cast<AInventory *>(GetDefaultByType(missing))->MaxAmount = 300;
	AInventory *shells = Give(ammo, 17);
	shells->MaxAmount = 50;
	Give(keyA, 1);
	Give(keyB, 1);
	Player.fragcount = 6;
	level.killed_monsters = 12;
	level.total_monsters = 40;
	Pawn->Score = 1234;
	Pawn->accuracy = 7;
	Pawn->stamina = 9;
	ACS_GlobalVars[5] = 77;
	// A global array is keyed by player number, so the element is stored under consoleplayer.
	ACS_GlobalArrays[2][consoleplayer] = 31;

	struct Case
	{
		const char *value;
		const char *text;
	};
	// Score 1234 shows as "999" because the default length of 3 caps it. The literal "-12" is not
	// accepted as a value, so it fails to parse. The float and missing cvars both read 0.
	const Case cases[] = {
	    {"health", "100"},
	    {"armor", "0"},
	    {"ammo1", ""}, // no primary ammunition: an empty text
	    {"ammo2capacity", ""},
	    {"ammo SBarTextShells", "17"},
	    {"ammo(\"SBarTextCells\")", "0"},
	    {"ammocapacity(SBarTextShells)", "50"},
	    {"ammocapacity SBarTextCells", "300"}, // the class default's maximum
	    {"frags", "6"},
	    {"SBarTextShells", "17"},
	    {"\"SBarTextCells\"", "0"},
	    {"kills", "12"},
	    {"monsters", "40"},
	    {"score", "999"},
	    {"accuracy", "7"},
	    {"stamina", "9"},
	    {"keys", "2"},
	    {"globalvar 5", "77"},
	    {"globalarray(2)", "31"},
	    {"intcvar sbartest_text_int", "42"},
	    {"intcvar(sbartest_text_bool)", "1"},
	    {"intcvar(sbartest_text_float)", "0"},
	    {"intcvar(sbartest_text_gone)", "0"},
	    {"-12", "(error) "},
	    {"12", "12"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		FPrintCapture capture;
		const std::string text = Number(c.value);
		// For the "(error) " case only the prefix is compared, since the rest is the parser's
		// message.
		if (std::string(c.text) == "(error) ")
			EXPECT_EQ(text.rfind("(error) ", 0), 0u) << text;
		else
			EXPECT_EQ(text, c.text);
	}
}

TEST_F(SBarInfoTextTest, HealthBelowZeroIsCappedOnlyWhenTheScriptAsks)
{
	// Without "lowerhealthcap false", negative health shows as 0.
	Pawn->health = -20;
	EXPECT_EQ(Number("health"), "0"); // capped by default
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, health, 0, 0;", "lowerhealthcap false;\n"), "");
	Tick(true);
	EXPECT_EQ(Command()->Text, "-20");
}

TEST_F(SBarInfoTextTest, AMissingArrayElementIsCreatedWithZero)
{
	// Reading the element creates it with the value 0.
	ASSERT_EQ(ACS_GlobalArrays[7].CheckKey(consoleplayer), nullptr);
	EXPECT_EQ(Number("globalarray 7"), "0");
	ASSERT_NE(ACS_GlobalArrays[7].CheckKey(consoleplayer), nullptr);
	EXPECT_EQ(*ACS_GlobalArrays[7].CheckKey(consoleplayer), 0);
}

TEST_F(SBarInfoTextTest, PowerupTimeCallsThePawnsScriptFunction)
{
	DeclareEffectTics();
	TextTestClass("SBarTextPower", "PowerupGiver");
	struct Case
	{
		int tics;
		const char *text;
	};
	// Each expected text fits tics / 35 + 1, with -1 tics shown as 0. For example, 34 tics gives
	// 1, 35 gives 2, and 700 gives 21.
	const Case cases[] = {{-1, "0"}, {0, "1"}, {34, "1"}, {35, "2"}, {700, "21"}};
	for (const Case &c : cases)
	{
		EffectTicsFirst = c.tics;
		EXPECT_EQ(Number("poweruptime(SBarTextPower)"), c.text) << c.tics;
	}
}

TEST_F(SBarInfoTextTest, AirTimeUnderAndOutOfWater)
{
	// The level grants 700 tics of air, and 350 tics remain (air_finished 450 at level.time 100).
	// At waterlevel 2 the full 700 shows as 20. At waterlevel 3 the remaining 350 shows as 10.
	// Once air_finished is behind level.time, the value is 0.
	level.airsupply = 700;
	level.time = 100;
	Player.air_finished = 100 + 350;
	Pawn->waterlevel = 2;
	EXPECT_EQ(Number("airtime"), "20");
	Pawn->waterlevel = 3;
	EXPECT_EQ(Number("airtime"), "10");
	Player.air_finished = 50;
	EXPECT_EQ(Number("airtime"), "0");
}

TEST_F(SBarInfoTextTest, SavePercentAndArmorClassSumTheArmour)
{
	// The armour class carries the two script arrays the source reads. Slots 10 and 5.5 add to
	// 15.5, which shows as "15".
	PClassActor *orsek = FixedClass("OrsekArmor", RUNTIME_CLASS(AInventory),
	    {{"Slots", NewArray(TypeFloat64, 5)}, {"SlotsIncrement", NewArray(TypeFloat64, 4)}});
	AInventory *slotted = Give(orsek, 1);
	double *slots = static_cast<double *>(slotted->ScriptVar(FName("Slots"), NewArray(TypeFloat64, 5)));
	slots[0] = 10;
	slots[4] = 5.5;
	EXPECT_EQ(Number("savepercent"), "15");
	EXPECT_EQ(Number("armorclass"), "3");
	// A basic armour whose class declares no save fraction adds nothing
	// instead of stopping the game.
	Give(PClass::FindClass("BasicArmor"), 50);
	EXPECT_EQ(Number("savepercent"), "15");
}

// A level change destroys the old pawn's items between two draws; the next
// tic reads the armour the player holds then, not the one the last draw saw.
TEST_F(SBarInfoTextTest, ATicAfterTheArmourWentReadsTheArmourHeldNow)
{
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, armor, 100, 10;"), "");
	AInventory *armour = Give(RUNTIME_CLASS(ABasicArmor), 40);
	Frame();
	EXPECT_EQ(Command()->Text, "40");
	// The armour is unlinked from the pawn's chain before it is destroyed and collected. This
	// mirrors a level change that removes the old pawn's items between two draws.
	Pawn->Inv = armour->Inv;
	armour->Destroy();
	GC::FullGC();
	Bar->Tick();
	EXPECT_EQ(Command()->Text, "0");
	Give(RUNTIME_CLASS(ABasicArmor), 25);
	Bar->Tick();
	EXPECT_EQ(Command()->Text, "25");
	// The fixture's pawn is left with an empty inventory chain.
	Pawn->Inv = nullptr;
}

// --- Tick --------------------------------------------------------------------

TEST_F(SBarInfoTextTest, InterpolationMovesAQuarterAtMostTheSpeed)
{
	// The expected steps fit a move of a quarter of the remaining gap, truncated and kept between
	// 1 and 8. From 100 to 50 the gap is 50, its quarter 12 is capped to 8, giving 92. From 76 the
	// gap is 26, giving a step of 6 to 70. From 56 the gap is 6, giving a step of 1 to 55.
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, health, interpolate(8), 100, 10;"), "");
	Tick(true);
	EXPECT_EQ(Command()->Text, "100");
	Pawn->health = 50;
	std::vector<std::string> shown;
	for (int i = 0; i < 15; i++)
	{
		Tick();
		shown.push_back(Command()->Text.GetChars());
	}
	const std::vector<std::string> expected = {"92", "84", "76", "70", "65", "62", "59", "57", "56", "55", "54",
	    "53", "52", "51", "50"};
	EXPECT_EQ(shown, expected);

	// A changed HUD jumps, except on the level's first tic.
	Pawn->health = 10;
	level.time = 5;
	Tick(true);
	EXPECT_EQ(Command()->Text, "10");
	Pawn->health = 90;
	level.time = 1;
	Tick(true);
	EXPECT_EQ(Command()->Text, "18");
}

TEST_F(SBarInfoTextTest, ANumberInASwitchedBranchJumpsToItsValue)
{
	// The number lives inside the "ifhealth 50" branch, so it is ticked only while that branch is
	// true.
	ASSERT_EQ(Parse("ifhealth 50 { drawnumber 3, HudTestFont, Gold, health, interpolate(4), 100, 10; }"), "");
	auto *condition = Command<SBarInfoCommandFlowControl>();
	Pawn->health = 10;
	level.time = 5;
	Tick();
	ASSERT_FALSE(condition->Truth);
	// The branch shows: its number is ticked again at once as a changed HUD.
	Pawn->health = 90;
	Tick();
	ASSERT_TRUE(condition->Truth);
	// The branch is shown again and its number is ticked as a changed HUD. It therefore reads 90
	// at once instead of stepping by at most 4.
	EXPECT_EQ(dynamic_cast<CommandDrawNumber *>(condition->Commands[1][0])->Text, "90");
}

TEST_F(SBarInfoTextTest, CapsZeroFillAndColours)
{
	struct Case
	{
		int health;
		int length;
		const char *flags;
		const char *text;
	};
	// Length 3 caps 1234 to 999. With "dontcap" the last three digits show, and 1005 keeps its
	// zero as "005". A negative number gives one place to the minus, so length 3 holds -99 with
	// "fillzeros". Length 0 caps at 10^0 - 1 = 0, and a negative length counts as 0.
	const Case cases[] = {
	    {1234, 3, "", "999"},
	    {1234, 3, "dontcap, ", "234"},
	    {1005, 3, "dontcap, ", "005"}, // the overflow forces zero fill
	    {-5, 3, "fillzeros, ", "-5"},  // bound -99, width 2
	    {-500, 3, "fillzeros, ", "-99"},
	    {-5000, 3, "", "-999"},
	    {7, 3, "fillzeros, ", "007"},
	    {-7, 1, "fillzeros, ", "-7"},
	    {-1234, 3, "dontcap, ", "-34"},
	    {0, 3, "whennotzero, ", ""},
	    {2147483647, 10, "", "2147483647"},
	    {-2147483647 - 1, 12, "", "-2147483647"},
	    {-2147483647 - 1, 12, "fillzeros, ", "-2147483648"},
	    {5, 0, "", "0"},  // 10^0 - 1
	    {5, -4, "", "0"}, // a length below 1 counts as 0
	    {5, 12, "fillzeros, ", "000000000005"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.health) + " " + c.flags + std::to_string(c.length));
		ACS_GlobalVars[0] = c.health;
		EXPECT_EQ(Number("globalvar 0", c.flags, c.length), c.text);
	}

	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, health, 0, 0, 0, Red, 25, Green, 100;"), "");
	CommandDrawNumber *n = Command();
	// The test program knows no colour names: give the three ranges apart.
	n->LowTranslation = EColorRange(1);
	n->NormalTranslation = EColorRange(2);
	n->HighTranslation = EColorRange(3);
	// Both bounds are inclusive. Exactly 25 picks the low colour and exactly 100 the high one,
	// while 26 and 99 stay normal.
	const int values[] = {25, 26, 99, 100};
	const EColorRange colours[] = {n->LowTranslation, n->NormalTranslation, n->NormalTranslation, n->HighTranslation};
	for (int i = 0; i < 4; i++)
	{
		Pawn->health = values[i];
		Tick();
		EXPECT_EQ(n->Translation, colours[i]) << values[i];
	}
}

TEST_F(SBarInfoTextTest, AHugeLengthIsHeldToTheWidestField)
{
	ACS_GlobalVars[0] = 5;
	// A length of 2000000000 is cut down to MaxFieldWidth. The zero fill still ends with the
	// digit, and a negative value still starts with the minus.
	const std::string text = Number("globalvar 0", "fillzeros, ", 2000000000);
	EXPECT_EQ(text.size(), size_t(CommandDrawNumber::MaxFieldWidth));
	EXPECT_EQ(text.back(), '5');
	ACS_GlobalVars[0] = -5;
	const std::string negative = Number("globalvar 0", "fillzeros, ", 2000000000);
	EXPECT_EQ(negative.size(), size_t(CommandDrawNumber::MaxFieldWidth));
	EXPECT_EQ(negative.front(), '-');
	// Every length up to the limit formats as asked.
	ACS_GlobalVars[0] = 5;
	EXPECT_EQ(Number("globalvar 0", "fillzeros, ", 200).size(), 200u);
}

TEST_F(SBarInfoTextTest, ResetClearsTheShownValue)
{
	ASSERT_EQ(Parse("drawnumber 3, HudTestFont, Gold, health, interpolate(8), 100, 10;"), "");
	Tick(true);
	// After Reset the interpolated value starts again from 0.
	Command()->Reset();
	EXPECT_EQ(Command()->DrawValue, 0);
}

// --- Strings -----------------------------------------------------------------

TEST_F(SBarInfoTextTest, AlignmentMovesTheTextByItsWidth)
{
	struct Case
	{
		const char *flags;
		double firstX;
	};
	// "abcd" is 24 pixels wide; each glyph starts one pixel in.
	const Case cases[] = {
	    {"", 100 - 24 + 1},
	    {", 0, alignment(left)", 100 + 1},
	    {", 0, alignment(center)", 100 - 12 + 1},
	    {", 2, alignment(right)", 100 - 32 + 2 + 1},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.flags);
		ASSERT_EQ(Parse(std::string("drawstring HudTestFont, Gold, \"abcd\", 100, 10") + c.flags + ";"), "");
		const Glyphs shown = Frame();
		EXPECT_EQ(shown.Text, "abcd");
		EXPECT_EQ(shown.FirstX, c.firstX);
	}
	// A monospaced script counts that character's width for each one.
	Parsed = ParseSBarInfoText("monospacefonts true, \"0\";\n"
	                           "statusbar normal { drawstring HudTestFont, Gold, \"ab\", 100, 10, 1; }\n");
	ASSERT_EQ(Parsed.Error, "");
	EXPECT_EQ(Command<CommandDrawString>()->X.Value(), 100 - 2 * (6 + 1));
}

TEST_F(SBarInfoTextTest, LevelTextsAreRebuiltWhenTheLevelChanges)
{
	// The level name is cached by level number. Renaming the level without changing levelnum keeps
	// "Harbour" until levelnum changes. The lump name is shown in upper case.
	level.levelnum = 4;
	level.LevelName = "Harbour";
	level.MapName = "map04";
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, levelname, 0, 0; drawstring HudTestFont, Gold, levellump, 0, 0;"),
	    "");
	Tick(false, 0);
	Tick(false, 1);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "Harbour");
	EXPECT_EQ(Command<CommandDrawString>(1)->Text, "MAP04");
	level.LevelName = "Renamed";
	Tick(false, 0);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "Harbour");
	level.levelnum = 5;
	Tick(false, 0);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "Renamed");
	// "Renamed" is seven 6-pixel glyphs right-aligned at 0, so its X is -42.
	EXPECT_EQ(Command<CommandDrawString>(0)->X.Value(), -6 * 7);
}

TEST_F(SBarInfoTextTest, GlobalStringsByNumberWhenTheValueChanges)
{
	// The map's module holds the strings.
	const AcsAssembler::Bytes bytes =
	    AcsAssembler(AcsAssembler::Header::Enhanced).String("zero").String("one").String("two").Build();
	MemoryReader reader(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
	ASSERT_NE(FBehavior::StaticLoadModule(-1, &reader, int(bytes.size())), nullptr);
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, globalvar(3), 0, 0; drawstring HudTestFont, Gold, globalarray 4, 0, 0;"),
	    "");
	ACS_GlobalVars[3] = 2;
	Tick(false, 0);
	Tick(false, 1);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "two");
	EXPECT_EQ(Command<CommandDrawString>(1)->Text, "zero"); // the element is made with 0
	// A number with no string behind it gives an empty text.
	ACS_GlobalVars[3] = 99;                                  // no such string
	Tick(false, 0);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "");
	// A string added at run time is found by the number AddString returned.
	ACS_GlobalVars[3] = GlobalACSStrings.AddString("made by a script");
	Tick(false, 0);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "made by a script");
}

TEST_F(SBarInfoTextTest, TagsFollowTheItemsClass)
{
	PClassActor *shells = TextTestClass("SBarTextTagged", "Ammo");
	// With no ammo, the tag text is empty and Cache stays -1. Once a tag is read, Cache holds the
	// item's class, so the text is rebuilt only when the class changes.
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, ammo1tag, 0, 0; drawstring HudTestFont, Gold, inventorytag, 0, 0;"), "");
	Tick(false, 0);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "");
	EXPECT_EQ(Command<CommandDrawString>(0)->Cache, -1);
	AInventory *item = Give(shells, 3);
	Bar->Bar->Ammo1 = item;
	Pawn->InvSel = item;
	Tick(false, 0);
	Tick(false, 1);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, item->GetTag());
	EXPECT_EQ(Command<CommandDrawString>(0)->Cache, reinterpret_cast<intptr_t>(shells));
	EXPECT_EQ(Command<CommandDrawString>(1)->Text, item->GetTag());
	// The bar and pawn are cleared of the item before the fixture tears down.
	Bar->Bar->Ammo1 = nullptr;
	Pawn->InvSel = nullptr;
}

TEST_F(SBarInfoTextTest, TimeAndLogTextStartAtXWhateverTheirAlignment)
{
	level.time = 3600;
	Player.LogText = "found it";
	// A "time" text and a centred "logtext" both keep the X they were given. Their alignment is
	// not applied.
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, time, 100, 10; drawstring HudTestFont, Gold, logtext, 100, 30, 0, "
	                "alignment(center);"),
	    "");
	Tick(false, 0);
	Tick(false, 1);
	EXPECT_EQ(Command<CommandDrawString>(0)->Text, "00:01:40");
	EXPECT_EQ(Command<CommandDrawString>(0)->X.Value(), 100);
	EXPECT_EQ(Command<CommandDrawString>(1)->Text, "found it");
	EXPECT_EQ(Command<CommandDrawString>(1)->X.Value(), 100);
	Player.LogText = "";
}

TEST_F(SBarInfoTextTest, LineBreaksStackLinesByTheFontHeightPlusFour)
{
	// A break width of 30 splits "aaa bbb ccc" into three lines of three glyphs each. Glyphs 3 and
	// 6 are therefore the first glyphs of the second and third lines.
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, \"aaa bbb ccc\", 0, 10, 0, linebreaks(30) | alignment(left);"), "");
	const Glyphs shown = Frame();
	EXPECT_EQ(shown.Text, "aaabbbccc");
	ASSERT_EQ(shown.Ys.size(), 9u);
	EXPECT_EQ(shown.Ys[3] - shown.Ys[0], SmallFont->GetHeight() + 4);
	EXPECT_EQ(shown.Ys[6] - shown.Ys[0], 2 * (SmallFont->GetHeight() + 4));
}

TEST_F(SBarInfoTextTest, ResetForgetsOnlySkillAndClassTexts)
{
	ASSERT_EQ(Parse("drawstring HudTestFont, Gold, skillname, 0, 0; drawstring HudTestFont, Gold, levelname, 0, 0;"), "");
	Tick(false, 0);
	Tick(false, 1);
	EXPECT_NE(Command<CommandDrawString>(0)->Cache, -1);
	// Reset sets the skill name's cache back to -1, while the level name keeps its cache.
	Command<CommandDrawString>(0)->Reset();
	Command<CommandDrawString>(1)->Reset();
	EXPECT_EQ(Command<CommandDrawString>(0)->Cache, -1);
	EXPECT_NE(Command<CommandDrawString>(1)->Cache, -1);
}

TEST_F(SBarInfoTextTest, BrokenColourEscapesDrawWithoutFault)
{
	// A colour escape at the very end, an unclosed bracket and an unknown
	// colour name.
	const char *texts[] = {"ab\x1c", "a\x1c[unclosed", "\x1c[NoSuchColour]x", "\x1c"};
	for (const char *text : texts)
	{
		SCOPED_TRACE(text);
		ASSERT_EQ(Parse(std::string("drawstring HudTestFont, Gold, \"") + text + "\", 100, 10;"), "");
		Tick();
		Frame();
	}
}

// This is a plain test with no fixture or bar. The condition statics are reset first, and every
// cut of the script is only parsed.
TEST(SBarInfoTextParsing, EveryPrefixOfATextScriptParsesOrStops)
{
	SBarInfoResetConditionStatics();
	const std::string script =
	    "statusbar normal {\n"
	    " drawstring HudTestFont, Gold, \"$NOSUCHID\", 10, 20, 1, alignment(center) | drawshadow(1, 2), linebreaks(40);\n"
	    " drawstring \"HudTestFont\", Red, globalarray(3), -10, 20 + center;\n"
	    " drawnumber 3, HudTestFont, Gold, health, fillzeros | dontcap, interpolate(4), drawshadow, 5, 6, 1, Red, 25, "
	    "Green, 100;\n"
	    " drawnumber 2, HudTestFont, Gold, ammo(\"Ammo\"), prefix(levelname, \":\"), alignment(left), 5, 6;\n"
	    " drawnumber 2, HudTestFont, Gold, intcvar sbartest_text_int, whennotzero, 5, 6, Blue, 3;\n"
	    "}\n";
	for (size_t length = 0; length <= script.size(); length++)
	{
		FPrintCapture capture;
		const SBarInfoParseResult parsed = ParseSBarInfoText(script.substr(0, length));
		// Every cut must give either a script or an error message, never neither. The whole script
		// must parse with no error.
		EXPECT_TRUE(parsed.Script != nullptr || !parsed.Error.empty()) << length;
	}
	EXPECT_EQ(ParseSBarInfoText(script).Error, "");
}

} // namespace

// "drawbar" and "drawgem": their syntax and messages, the fraction each
// value gives, the interpolation, and the pixels a frame draws of them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gameflow/g_level.h"
#include "objects/dobjgc.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_bars.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// These are the palette indices the test images are filled with, so counting a colour in a region
// tells which image drew those pixels.
constexpr uint8_t BarFill = 1;
constexpr uint8_t BackFill = 2;

// Finds the parent class, or makes a fixed one under AInventory if none exists, and then makes the
// named class under that parent.
PClassActor *BarTestClass(const char *name, const char *parent)
{
	PClass *base = PClass::FindClass(parent);
	if (base == nullptr)
		base = FixedClass(parent, RUNTIME_CLASS(AInventory));
	return FixedClass(name, base);
}

// Each test parses its own full-screen block, then ticks and draws it through the harness's 320 x
// 200 screen. The player's pawn starts with health 100.
class SBarInfoBarsTest : public ::testing::Test
{
protected:
	SBarInfoBarsTest() : Harness(320, 200)
	{
		EnsureActorClasses();
		// BARFG is 100 x 4, so half a bar is 50 x 4 = 200 pixels.
		SBarInfoTestImage("BARFG", 100, 4, TEXUSE_MiscPatch, BarFill);
		SBarInfoTestImage("BARBG", 100, 4, TEXUSE_MiscPatch, BackFill);
		// BARBIG is 120 pixels wide, so its size differs from BARFG's and it is not used as a
		// background.
		SBarInfoTestImage("BARBIG", 120, 4, TEXUSE_MiscPatch, BackFill);
		SBarInfoTestImage("BARVERT", 4, 100, TEXUSE_MiscPatch, BarFill);
		SBarInfoTestImage("BARTALL", 100, 10, TEXUSE_MiscPatch, BarFill);
		// GEMCHAIN is 116 pixels wide, so margins of 8 and 8 leave 100 pixels of travel for the
		// gem.
		SBarInfoTestImage("GEMCHAIN", 116, 4, TEXUSE_MiscPatch, BarFill);
		SBarInfoTestImage("GEMSTONE", 4, 4, TEXUSE_MiscPatch, BackFill);
		Pawn = new APlayerPawn;
		// Held for the test: a collection step would otherwise take it.
		GC::AddSoftRoot(Pawn);
		Pawn->health = 100;
		Player.mo = Pawn;
		// level.time is saved because the interpolation and wiggle tests set it, and the
		// destructor restores it.
		SavedTime = level.time;
	}
	~SBarInfoBarsTest() override
	{
		Player.mo = nullptr;
		GC::DelSoftRoot(Pawn);
		// Bar stays null if no Parse call reached MakeSBarInfoBar.
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		level.time = SavedTime;
	}

	// The commands in a full-screen block, so (x, y) is the screen's pixel.
	std::string Parse(const std::string &commands, const std::string &head = "")
	{
		// Full-screen offsets keep the block from being moved, so each command's coordinates are
		// screen pixels.
		Parsed = ParseSBarInfoText(head + "statusbar fullscreen, fullscreenoffsets { " + commands + " }\n");
		if (Parsed.Script == nullptr)
			return Parsed.Error;
		// The previous bar's soft root is released before a new bar replaces it, so that each
		// parse holds just one.
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		// Held like the pawn while the test ticks and draws it.
		Bar = MakeSBarInfoBar(Parsed.Script.get(), &Player);
		GC::AddSoftRoot(Bar);
		// Unscaled drawing at a clean scale of 1 keeps one script unit per screen pixel, which the
		// pixel counts rely on.
		hud_scale = false;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
		return "";
	}
	SBarInfoMainBlock *Block() { return Parsed.Script->StatusBlocks[SBarInfo::STBAR_FULLSCREEN]; }
	template<class T>
	T *Command(unsigned i = 0)
	{
		// Returns null if the command at that index is of another type.
		return dynamic_cast<T *>(Block()->Commands[1][i]);
	}
	// Passing hudChanged as true makes the command take its new value at once. The interpolation
	// tests rely on this to start from a known value.
	void Tick(bool hudChanged = false) { Block()->Tick(nullptr, Bar->Bar, hudChanged); }
	void Draw()
	{
		Harness.ClearScreen();
		// The screen is cleared first so that Count only sees what this draw put there.
		Block()->Draw(Block(), Bar->Bar, 0, 0, 1.0);
	}
	int Count(uint8_t index, int left, int top, int right, int bottom) const
	{
		return Harness.CountIndex(index, left, top, right, bottom);
	}
	// Puts the item at the head of the pawn's inventory chain. A max of 0 is kept as given.
	AInventory *Give(PClass *cls, int amount, int max = 0)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->MaxAmount = max;
		item->Owner = Pawn;
		item->Inv = Pawn->Inv;
		Pawn->Inv = item;
		return item;
	}

	FHudHarness Harness;
	player_t Player;
	APlayerPawn *Pawn;
	SBarInfoParseResult Parsed;
	DSBarInfoWrapper *Bar = nullptr;
	int SavedTime;
};

// --- drawbar -----------------------------------------------------------------

TEST_F(SBarInfoBarsTest, BarParseErrorsAndWarnings)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	// Some messages are printed as warnings and others end the parse, so each is looked for in
	// both texts.
	const Case cases[] = {
	    {"drawbar \"BARFG\", \"\", health, diagonal, 0, 0;", "Unknown direction 'diagonal'."},
	    {"drawbar \"BARFG\", \"\", health, horizontal, sideways, 0, 0;", "Unkown flag 'sideways'."},
	    {"drawbar \"BARFG\", \"\", health, horizontal, reverse | sideways, 0, 0;", "Unkown flag 'sideways'."},
	    {"drawbar \"BARFG\", \"\", health(Actor), horizontal, 0, 0;", "'Actor' is not a type of inventory item."},
	    {"drawbar \"BARFG\", \"\", ammo(Inventory), horizontal, 0, 0;", "'Inventory' is not a type of ammo."},
	    {"drawbar \"BARFG\", \"\", poweruptime Inventory, horizontal, 0, 0;",
	        "'Inventory' is not a type of PowerupGiver."},
	    {"drawbar \"BARFG\", \"\", NoSuchItem, horizontal, 0, 0;", "'NoSuchItem' is not a type of inventory item."},
	    {"drawbar \"BARFG\", \"\", health(100, horizontal, 0, 0;", "Expected ')'"},
	    {"drawbar BARFG, \"\", health, horizontal, 0, 0;", "Expected string constant"},
	    {"drawbar \"BARFG\", \"\", health, horizontal, interpolate 3, 0, 0;", "Expected '('"},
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
		EXPECT_NE((printed + error).find(c.message), std::string::npos) << printed << error;
	}
}

TEST_F(SBarInfoBarsTest, BarArgumentsFillTheirFields)
{
	// The background name nullimage leaves no background (-1), and armor(200) takes 200 as a fixed
	// maximum.
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"nullimage\", armor(200), horizontal, reverse | interpolate(10), 5, 6, 2;"), "");
	CommandDrawBar *bar = Command<CommandDrawBar>();
	EXPECT_GE(bar->Foreground, 0);
	EXPECT_EQ(bar->Background, -1);
	EXPECT_EQ(bar->BarValue, CommandDrawBar::ARMOR);
	EXPECT_TRUE(bar->UseMaximumConstant);
	EXPECT_EQ(bar->ArgumentValue, 200);
	EXPECT_TRUE(bar->Horizontal);
	EXPECT_FALSE(bar->Reverse); // the border toggles it back
	EXPECT_EQ(bar->InterpolationSpeed, 10);
	EXPECT_EQ(bar->Border, 2);

	// The class can follow the value without parentheses. The header's interpolatehealth speed of
	// 7 is used because the bar gives none of its own.
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"\", health Inventory, vertical, 0, 0;",
	              "interpolatehealth true, 7;\n"),
	    "");
	EXPECT_EQ(Command<CommandDrawBar>()->ArgumentClass, PClass::FindClass("Inventory"));
	EXPECT_FALSE(Command<CommandDrawBar>()->Horizontal);
	EXPECT_EQ(Command<CommandDrawBar>()->InterpolationSpeed, 7);
}

TEST_F(SBarInfoBarsTest, EachValueGivesItsFraction)
{
	PClassActor *ammo = BarTestClass("SBarBarShells", "Ammo");
	PClassActor *cap = BarTestClass("SBarBarCap", "Inventory");
	Give(ammo, 30, 120);
	// Kills give 3 / 12 = 0.25, and items, with a total of 0, give 0.
	level.killed_monsters = 3;
	level.total_monsters = 12;
	level.found_items = 0;
	level.total_items = 0;
	struct Case
	{
		const char *value;
		double fraction;
	};
	// Health 100 against 200 gives 0.5, and against 50 it is clamped to 1.0. Shells give 30 / 120
	// = 0.25.
	const Case cases[] = {
	    {"health(200)", 0.5},
	    {"health(50)", 1.0}, // at most the whole bar
	    {"health(SBarBarCap)", 0.0}, // the maximum's item is missing
	    {"armor(200)", 0.0},
	    {"ammo1", 0.0},
	    {"ammo(SBarBarShells)", 0.25},
	    {"SBarBarShells", 0.25},
	    {"kills", 0.25},
	    {"items", 0.0}, // no total
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		FPrintCapture capture;
		ASSERT_EQ(Parse(std::string("drawbar \"BARFG\", \"\", ") + c.value + ", horizontal, 0, 0;"), "");
		EXPECT_DOUBLE_EQ(Command<CommandDrawBar>()->GetFraction(Bar->Bar), c.fraction);
	}
	// The maximum from an item the player holds.
	Give(cap, 400);
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"\", health(SBarBarCap), horizontal, 0, 0;"), "");
	EXPECT_DOUBLE_EQ(Command<CommandDrawBar>()->GetFraction(Bar->Bar), 0.25);

	// "armor" of 150 out of a maximum of 200.
	AInventory *armor = Give(BarTestClass("SBarBarArmor", "Inventory"), 150);
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"\", armor(200), horizontal, 0, 0;"), "");
	// The armor is set on the bar state directly, 150 / 200 gives 0.75, and it is cleared again
	// before the next case.
	Bar->Bar->Armor = armor;
	EXPECT_DOUBLE_EQ(Command<CommandDrawBar>()->GetFraction(Bar->Bar), 0.75);
	Bar->Bar->Armor = nullptr;
	// Health below 0 is an empty bar.
	Pawn->health = -30;
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"\", health(100), horizontal, 0, 0;"), "");
	EXPECT_DOUBLE_EQ(Command<CommandDrawBar>()->GetFraction(Bar->Bar), 0.0);
}

TEST_F(SBarInfoBarsTest, HalfABarClipsTheOtherHalf)
{
	// Health 50 of 100 keeps half of each 100-pixel bar, which is 200 pixels.
	Pawn->health = 50;
	struct Case
	{
		const char *direction;
		const char *flags;
		int fillLeft, fillTop, fillRight, fillBottom; // where the foreground stays
	};
	// A horizontal bar keeps its left half, and reversed it keeps its right half.
	const Case cases[] = {
	    {"horizontal", "", 0, 0, 50, 4},
	    {"horizontal", "reverse, ", 50, 0, 100, 4},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(std::string(c.direction) + " " + c.flags);
		ASSERT_EQ(Parse(std::string("drawbar \"BARFG\", \"\", health(100), ") + c.direction + ", " + c.flags + "0, 0;"),
		    "");
		Tick(true);
		Draw();
		EXPECT_EQ(Count(BarFill, 0, 0, 100, 4), 200);
		EXPECT_EQ(Count(BarFill, c.fillLeft, c.fillTop, c.fillRight, c.fillBottom), 200);
		// The empty half was cleared, not left as the background.
		EXPECT_EQ(Count(Harness.Background, 0, 0, 100, 4), 0);
	}
	// A vertical bar keeps its bottom half (rows 50 to 100), and reversed it keeps its top half.
	const Case vertical[] = {
	    {"vertical", "", 0, 50, 4, 100},
	    {"vertical", "reverse, ", 0, 0, 4, 50},
	};
	for (const Case &c : vertical)
	{
		SCOPED_TRACE(std::string(c.direction) + " " + c.flags);
		ASSERT_EQ(Parse(std::string("drawbar \"BARVERT\", \"\", health(100), ") + c.direction + ", " + c.flags + "0, 0;"),
		    "");
		Tick(true);
		Draw();
		EXPECT_EQ(Count(BarFill, 0, 0, 4, 100), 200);
		EXPECT_EQ(Count(BarFill, c.fillLeft, c.fillTop, c.fillRight, c.fillBottom), 200);
	}
}

TEST_F(SBarInfoBarsTest, BackgroundsAndBorders)
{
	Pawn->health = 50;
	// A background of the same size shows in the empty part.
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"BARBG\", health(100), horizontal, 0, 0;"), "");
	Tick(true);
	Draw();
	EXPECT_EQ(Count(BarFill, 0, 0, 50, 4), 200);
	EXPECT_EQ(Count(BackFill, 50, 0, 100, 4), 200);

	// One of another size is ignored, without a message.
	std::string printed;
	{
		FPrintCapture capture;
		// BARBIG is accepted by the parser, so the parse succeeds, but the bar draws no background
		// pixels.
		ASSERT_EQ(Parse("drawbar \"BARFG\", \"BARBIG\", health(100), horizontal, 0, 0;"), "");
		printed = capture.Text();
	}
	EXPECT_EQ(printed.find("Script error"), std::string::npos) << printed;
	Tick(true);
	Draw();
	EXPECT_EQ(Count(BackFill, 0, 0, 120, 4), 0);
	EXPECT_EQ(Count(BarFill, 0, 0, 50, 4), 200);

	// Border 2 without a background: the border keeps the foreground and the
	// empty inside is cleared.
	ASSERT_EQ(Parse("drawbar \"BARTALL\", \"\", health(100), horizontal, 0, 0, 2;"), "");
	Tick(true);
	Draw();
	// The inside is 96 x 6 pixels; its right half is empty.
	EXPECT_EQ(Count(BarFill, 0, 0, 100, 10), 1000 - 48 * 6);
	EXPECT_EQ(Count(BarFill, 2, 2, 50, 8), 48 * 6);
	EXPECT_EQ(Count(BarFill, 50, 2, 98, 8), 0);
	EXPECT_EQ(Count(BarFill, 98, 0, 100, 10), 20); // the right border stays
	EXPECT_EQ(Count(Harness.Background, 0, 0, 100, 10), 0);
}

TEST_F(SBarInfoBarsTest, AMissingForegroundDrawsNothing)
{
	// Both an empty name and an unknown name count as missing.
	for (const char *fg : {"", "NOSUCHBAR"})
	{
		SCOPED_TRACE(fg);
		// Even with a valid background and a border, nothing at all is drawn.
		ASSERT_EQ(Parse(std::string("drawbar \"") + fg + "\", \"BARBG\", health(100), horizontal, 0, 0, 3;"), "");
		Tick(true);
		Draw();
		EXPECT_EQ(Count(BackFill, 0, 0, 320, 200), 0);
	}
}

TEST_F(SBarInfoBarsTest, BarInterpolationSettlesWithinATexel)
{
	// interpolate(10) on a 100-pixel image is 10 pixels a tic. At a PixelStep of 1 / 100, that is
	// at most 0.1 of the bar per tic, as the loop checks.
	ASSERT_EQ(Parse("drawbar \"BARFG\", \"\", health(100), horizontal, interpolate(10), 0, 0;"), "");
	CommandDrawBar *bar = Command<CommandDrawBar>();
	Pawn->health = 100;
	Tick(true);
	EXPECT_DOUBLE_EQ(bar->DrawValue, 1.0);
	Pawn->health = 0;
	double previous = bar->DrawValue;
	int tics = 0;
	// The 200-tic cap ends the loop if the value never reaches 0 exactly.
	while (bar->DrawValue != 0.0 && tics < 200)
	{
		Tick();
		tics++;
		EXPECT_LE(previous - bar->DrawValue, 0.1 + 1e-12);
		previous = bar->DrawValue;
	}
	EXPECT_EQ(bar->DrawValue, 0.0);
	EXPECT_DOUBLE_EQ(bar->PixelStep, 1.0 / 100);
	EXPECT_LT(tics, 200);
	// hudChanged jumps.
	Pawn->health = 100;
	level.time = 10;
	Tick(true);
	EXPECT_DOUBLE_EQ(bar->DrawValue, 1.0);
}

// --- drawgem -----------------------------------------------------------------

TEST_F(SBarInfoBarsTest, GemParsing)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	// Each error is looked for in the parse result only, since these messages end the parse.
	const Case cases[] = {
	    {"drawgem sparkle, \"GEMCHAIN\", \"GEMSTONE\", 0, 0, 15, 0, 0;", "Unknown drawgem flag 'sparkle'."},
	    {"drawgem \"GEMCHAIN\", \"GEMSTONE\", 0, 0, -1, 0, 0;", "Chain size must be a positive number."},
	    {"drawgem \"GEMCHAIN\", \"GEMSTONE\", 0, 0, 0, 0;", "Expected ','"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string error;
		{
			FPrintCapture capture;
			error = Parse(c.text);
		}
		EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
	// The flags before the first comma can be combined with "|". The chain size 15 is expected to
	// be stored as 16, and the margins may be negative.
	ASSERT_EQ(Parse("drawgem wiggle | translatable, armor, reverse, interpolate(4), \"GEMCHAIN\", \"GEMSTONE\", -3, 5, "
	                "15, 1, 2;"),
	    "");
	CommandDrawGem *gem = Command<CommandDrawGem>();
	EXPECT_TRUE(gem->Wiggle && gem->Translatable && gem->Armor && gem->Reverse);
	EXPECT_EQ(gem->InterpolationSpeed, 4);
	EXPECT_EQ(gem->LeftMargin, -3);
	EXPECT_EQ(gem->RightMargin, 5);
	EXPECT_EQ(gem->ChainSize, 16);
	// The largest size still parses; the chain's shift takes it unsigned.
	ASSERT_EQ(Parse("drawgem \"GEMCHAIN\", \"GEMSTONE\", 0, 0, 2147483647, 0, 0;"), "");
	Tick(true);
	Draw();
}

TEST_F(SBarInfoBarsTest, GemPositionAndChainShift)
{
	// 116 - 8 - 8 = 100 pixels of travel: one per percent.
	ASSERT_EQ(Parse("drawgem \"GEMCHAIN\", \"GEMSTONE\", 8, 8, 15, 0, 50;"), "");
	struct Case
	{
		int health;
		int gemX;
		int chainX;
	};
	// The gem sits at the left margin plus the health, and the chain is shifted by health modulo
	// 16. So 37 gives a gem at 45 and a chain at 5, and health below 0 is treated like 0.
	const Case cases[] = {
	    {100, 8 + 100, 100 % 16},
	    {37, 8 + 37, 37 % 16},
	    {0, 8, 0},
	    {-5, 8, 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.health);
		Pawn->health = c.health;
		Tick(true);
		Draw();
		std::vector<double> xs;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Texture)
				xs.push_back(call.X);
		}
		// The chain is drawn first and the gem second, each as one texture draw.
		ASSERT_EQ(xs.size(), 2u);
		EXPECT_EQ(xs[0], c.chainX);
		EXPECT_EQ(xs[1], c.gemX);
	}
	// Reversed, the gem runs from the other end.
	ASSERT_EQ(Parse("drawgem reverse, \"GEMCHAIN\", \"GEMSTONE\", 8, 8, 15, 0, 50;"), "");
	// Reversed, a health of 30 gives a draw value of 100 - 30 = 70.
	Pawn->health = 30;
	Tick(true);
	EXPECT_EQ(Command<CommandDrawGem>()->DrawValue, 70);
}

TEST_F(SBarInfoBarsTest, GemInterpolationAndWiggle)
{
	ASSERT_EQ(Parse("drawgem wiggle, interpolate(8), \"GEMCHAIN\", \"GEMSTONE\", 8, 8, 15, 0, 50;"), "");
	CommandDrawGem *gem = Command<CommandDrawGem>();
	Pawn->health = 100;
	// The jump to 100 sets the start, then the four plain tics move the shown value toward the
	// goal of 50.
	Tick(true);
	Pawn->health = 50;
	std::vector<int> shown;
	for (int i = 0; i < 4; i++)
	{
		Tick();
		shown.push_back(gem->DrawValue);
	}
	EXPECT_EQ(shown, (std::vector<int>{92, 84, 76, 70}));
	EXPECT_EQ(gem->GoalValue, 50);

	// While it moves, the chain jitters by the wiggle bit; at rest it
	// does not.
	gem->ChainWiggle = 1;
	Draw();
	double movingY = -1;
	for (const FDrawCall &call : Harness.Screen->DrawCalls)
		if (call.Kind == DRAWCALL_Texture)
			movingY = call.Y;
	EXPECT_EQ(movingY, 51);
	// Setting the draw value to the goal stops the movement, so the wiggle is no longer applied.
	gem->DrawValue = gem->GoalValue;
	Draw();
	double restY = -1;
	for (const FDrawCall &call : Harness.Screen->DrawCalls)
		if (call.Kind == DRAWCALL_Texture)
			restY = call.Y;
	EXPECT_EQ(restY, 50);

	// The wiggle is drawn again only on odd level times.
	gem->ChainWiggle = 7;
	// At an even level time the wiggle value is left as it is. At an odd time it is drawn again as
	// 0 or 1.
	level.time = 2;
	Tick();
	EXPECT_EQ(gem->ChainWiggle, 7);
	level.time = 3;
	Tick();
	EXPECT_TRUE(gem->ChainWiggle == 0 || gem->ChainWiggle == 1);
}

TEST_F(SBarInfoBarsTest, HugeHealthDoesNotFault)
{
	ASSERT_EQ(Parse("drawgem \"GEMCHAIN\", \"GEMSTONE\", 8, 8, 15, 0, 50; "
	                "drawbar \"BARFG\", \"\", health, horizontal, 0, 0;"),
	    "");
	// Extreme health values, including the smallest int, are ticked and drawn through both the gem
	// and the bar. The test only needs this to complete.
	for (int health : {2147483647, 21474837, -2147483647 - 1})
	{
		Pawn->health = health;
		Tick(true);
		Draw();
	}
}

TEST(SBarInfoBarsParsing, EveryPrefixOfABarScriptParsesOrStops)
{
	const std::string script =
	    "statusbar normal {\n"
	    " drawbar \"BARFG\", \"BARBG\", health(200), horizontal, reverse | interpolate(4), 0, 0, 2;\n"
	    " drawbar \"BARFG\", \"\", ammo(\"Ammo\"), vertical, reverse, interpolate(4), -5, 6;\n"
	    " drawbar \"BARFG\", \"\", armor Inventory, vertical, 1, 1;\n"
	    " drawgem wiggle | translatable, interpolate(3), \"GEMCHAIN\", \"GEMSTONE\", -2, 2, 15, 10, 20;\n"
	    "}\n";
	// Every prefix, from the empty text to the whole script, must either give a script or give an
	// error message.
	for (size_t length = 0; length <= script.size(); length++)
	{
		FPrintCapture capture;
		const SBarInfoParseResult parsed = ParseSBarInfoText(script.substr(0, length));
		EXPECT_TRUE(parsed.Script != nullptr || !parsed.Error.empty()) << length;
	}
	EXPECT_EQ(ParseSBarInfoText(script).Error, "");
}

} // namespace

// "drawselectedinventory", "drawinventorybar" and "drawkeybar": their
// syntax and messages, the shared flash timers, and the boxes, icons,
// arrows and keys a frame draws.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "objects/dobjgc.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "statusbar/sbarinfo_bar.h"
#include "statusbar/sbarinfo_commands.h"
#include "statusbar/sbarinfo_inventory.h"
#include "support/fixed_class.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "video/v_scale.h"
#include "video/v_video.h"

namespace
{

// Looks up the parent by name and, if it is not registered, creates it with FixedClass directly
// under AInventory, then derives the named class from that parent. A test that asks for "Key"
// therefore works whether or not a real key class exists.
PClassActor *InventoryTestClass(const char *name, const char *parent)
{
	PClass *base = PClass::FindClass(parent);
	if (base == nullptr)
		base = FixedClass(parent, RUNTIME_CLASS(AInventory));
	return FixedClass(name, base);
}

// Sets up a 320x200 screen, the ten bar images, an 8x8 icon for bar items, a 10x6 icon for keys,
// and a pawn for the player. The tests index Images by position: 0 is the box, 1 the selection
// box, 2 the cursor, 3 and 4 the left arrow's frames, 5 and 6 the right arrow's frames, and 7 to 9
// the use-flash frames.
class SBarInfoInventoryTest : public ::testing::Test
{
protected:
	SBarInfoInventoryTest() : Harness(320, 200)
	{
		EnsureActorClasses();
		// The inventory bar's images: boxes 31 wide, so the step is 32.
		const char *names[] = {"ARTIBOX", "SELECTBO", "INVCURS", "INVGEML1", "INVGEML2", "INVGEMR1", "INVGEMR2",
		    "USEARTIA", "USEARTIB", "USEARTIC"};
		for (const char *name : names)
			Images.push_back(SBarInfoTestImage(name, 31, 31));
		Icon = SBarInfoTestImage("ITEMICON", 8, 8);
		KeyIcon = SBarInfoTestImage("KEYICON", 10, 6);
		Pawn = new APlayerPawn;
		// The pawn stays a soft root until the destructor, so it survives collection while the
		// test runs.
		GC::AddSoftRoot(Pawn);
		Pawn->health = 100;
		Player.mo = Pawn;
		Player.inventorytics = 0;
		// One test sets LEVEL_NOINVENTORYBAR, so the flags are saved here and restored in the
		// destructor.
		SavedFlags = level.flags;
		// These timers are static and shared by every drawselectedinventory command. They are
		// reset on both ends so one test's flash cannot carry into the next; 0.75 is also the fade
		// that FlashItem is expected to leave.
		CommandDrawSelectedInventory::UseFlashCountdown = 0;
		CommandDrawSelectedInventory::itemflashFade = 0.75;
	}
	~SBarInfoInventoryTest() override
	{
		Player.mo = nullptr;
		GC::DelSoftRoot(Pawn);
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		level.flags = SavedFlags;
		CommandDrawSelectedInventory::UseFlashCountdown = 0;
		CommandDrawSelectedInventory::itemflashFade = 0.75;
	}

	// Wraps the commands in a fullscreen block with fullscreenoffsets. On a failed parse it
	// returns the error, Parsed holds the failure, and the old Bar is kept. On success it replaces
	// and re-roots Bar, turns hud_scale off and sets the clean scales to 1. The draw calls then
	// carry the script's own coordinates, e.g. 10 + 32 for the second box.
	std::string Parse(const std::string &commands)
	{
		Parsed = ParseSBarInfoText("statusbar fullscreen, fullscreenoffsets { " + commands + " }\n");
		if (Parsed.Script == nullptr)
			return Parsed.Error;
		if (Bar != nullptr)
			GC::DelSoftRoot(Bar);
		Bar = MakeSBarInfoBar(Parsed.Script.get(), &Player);
		GC::AddSoftRoot(Bar);
		hud_scale = false;
		Parsed.Script->CleanXScale = Parsed.Script->CleanYScale = 1;
		return "";
	}
	SBarInfoMainBlock *Block() { return Parsed.Script->StatusBlocks[SBarInfo::STBAR_FULLSCREEN]; }
	// List 1 holds a block's body; the index is not checked, so callers must ask only for commands
	// the script has.
	SBarInfoCommand *Command(unsigned i = 0) { return Block()->Commands[1][i]; }
	void Tick(bool hudChanged = false) { Block()->Tick(nullptr, Bar->Bar, hudChanged); }
	// The textures the frame draws, in order.
	std::vector<FDrawCall> Draw()
	{
		// Clears the recorded calls first, so each result covers one frame only. Glyph calls are
		// dropped here; Glyphs reads them from the same record, so it must follow a Draw.
		Harness.ClearScreen();
		Block()->Draw(Block(), Bar->Bar, 0, 0, 1.0);
		std::vector<FDrawCall> calls;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
		{
			if (call.Kind == DRAWCALL_Texture)
				calls.push_back(call);
		}
		return calls;
	}
	int Drawn(const std::vector<FDrawCall> &calls, FTexture *texture) const
	{
		int n = 0;
		for (const FDrawCall &call : calls)
			n += call.Texture == texture;
		return n;
	}
	std::string Glyphs()
	{
		std::string text;
		for (const FDrawCall &call : Harness.Screen->DrawCalls)
			if (call.Kind == DRAWCALL_Char)
				text += char(call.Character);
		return text;
	}
	// Items of the inventory bar, first given first in the bar.
	std::vector<AInventory *> GiveItems(int count, int amount = 5)
	{
		// Give pushes onto the head of Pawn->Inv, so giving from the last index down leaves
		// items[0] at the head. With count 3 the order of giving is 2, 1, 0, and the list reads 0,
		// 1, 2.
		PClassActor *cls = InventoryTestClass("SBarInvThing", "Inventory");
		std::vector<AInventory *> items(size_t(count), nullptr);
		for (int i = count - 1; i >= 0; i--)
			items[size_t(i)] = Give(cls, amount, true);
		return items;
	}
	// Links the new item at the head of the pawn's list. Bar items get ITEMICON and IF_INVBAR; key
	// items get KEYICON and no bar flag.
	AInventory *Give(PClass *cls, int amount, bool invbar)
	{
		auto *item = static_cast<AInventory *>(cls->CreateNew());
		item->Amount = amount;
		item->Owner = Pawn;
		item->Icon = TexMan.CheckForTexture(invbar ? "ITEMICON" : "KEYICON", TEXUSE_MiscPatch);
		if (invbar)
			item->ItemFlags |= IF_INVBAR;
		item->Inv = Pawn->Inv;
		Pawn->Inv = item;
		return item;
	}

	FHudHarness Harness;
	player_t Player;
	APlayerPawn *Pawn;
	SBarInfoParseResult Parsed;
	DSBarInfoWrapper *Bar = nullptr;
	std::vector<FTexture *> Images;
	FTexture *Icon;
	FTexture *KeyIcon;
	uint32_t SavedFlags;
};

// --- drawinventorybar --------------------------------------------------------

TEST_F(SBarInfoInventoryTest, InventoryBarParsing)
{
	struct Case
	{
		const char *text;
		const char *error; // "" parses
	};
	// Sizes are checked on both ends: 0, -3, 5761 and 100000000 fail, while 5760 parses. The last
	// case must parse, since the checks after the loop read the command it leaves.
	const Case cases[] = {
	    {"drawinventorybar Quilted, 7, HudTestFont, 0, 0;", "Unknown style 'Quilted'."},
	    {"drawinventorybar Yelk, sparkle, 7, HudTestFont, 0, 0;", "Unknown flag 'sparkle'."},
	    {"drawinventorybar Yelk, 7, NoSuchFont, 0, 0;", "Unknown font 'NoSuchFont'."},
	    {"drawinventorybar Yelk, 0, HudTestFont, 0, 0;", "Inventory bar size 0 is out of range (1 to 5760)."},
	    {"drawinventorybar Yelk, -3, HudTestFont, 0, 0;", "Inventory bar size -3 is out of range (1 to 5760)."},
	    {"drawinventorybar Yelk, 100000000, HudTestFont, 0, 0;",
	        "Inventory bar size 100000000 is out of range (1 to 5760)."},
	    {"drawinventorybar Yelk, 5761, HudTestFont, 0, 0;", "Inventory bar size 5761 is out of range (1 to 5760)."},
	    {"drawinventorybar Yelk, 5760, HudTestFont, 0, 0;", ""},
	    {"drawinventorybar OrsekStrict, alwaysshow | noarrows, translucent, 1, \"HudTestFont\", 0, 0, 5, 6, Gold, 2;",
	        ""},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		std::string error;
		{
			// The capture is scoped so the parser's printed output goes to it rather than the log.
			FPrintCapture capture;
			error = Parse(c.text);
		}
		if (c.error[0] == 0)
			EXPECT_EQ(error, "");
		else
			EXPECT_NE(error.find(c.error), std::string::npos) << error;
	}
	// Parse stores every result in Parsed, failures too, so Command reads the last case. Its
	// positional arguments "1, ..., 0, 0, 5, 6, Gold, 2" give size 1, a counter at 5, 6 and
	// spacing 2.
	auto *bar = dynamic_cast<CommandDrawInventoryBar *>(Command());
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->Style, CommandDrawInventoryBar::STYLE_OrsekStrict);
	EXPECT_TRUE(bar->AlwaysShow && bar->NoArrows && bar->Translucent);
	EXPECT_EQ(bar->Size, 1);
	EXPECT_EQ(bar->CounterX.Value(), 5);
	EXPECT_EQ(bar->CounterY.Value(), 6);
	EXPECT_EQ(bar->Spacing, 2);
}

TEST_F(SBarInfoInventoryTest, BoxesIconsAndArrows)
{
	ASSERT_EQ(Parse("drawinventorybar Yelk, 7, HudTestFont, 10, 20;"), "");
	// No items: nothing without "alwaysshow".
	Tick();
	// With no items and no "alwaysshow", no texture at all is drawn.
	EXPECT_TRUE(Draw().empty());

	std::vector<AInventory *> items = GiveItems(3);
	Pawn->InvSel = items[1];
	Tick();
	std::vector<FDrawCall> calls = Draw();
	// Three items fill three of the seven boxes, so the box texture is drawn 7 times alongside 3
	// icons.
	EXPECT_EQ(Drawn(calls, Images[0]), 7); // 3 filled boxes and 4 empty ones
	EXPECT_EQ(Drawn(calls, Icon), 3);
	EXPECT_EQ(Drawn(calls, Images[1]), 1); // the selection box
	EXPECT_EQ(Drawn(calls, Images[5]) + Drawn(calls, Images[6]), 0);
	EXPECT_EQ(Drawn(calls, Images[3]) + Drawn(calls, Images[4]), 0);
	for (const FDrawCall &call : calls)
	{
		if (call.Texture == Images[1])
		{
			// The second item is selected, so the selection box sits one 32-wide step right of the
			// bar's x of 10.
			EXPECT_EQ(call.X, 10 + 32);
			EXPECT_EQ(call.Y, 20);
		}
	}

	// Nine items from the first: seven boxes filled and the right arrow.
	Pawn->Inv = nullptr;
	Pawn->InvFirst = nullptr;
	items = GiveItems(9);
	Pawn->InvSel = items[0];
	// The arrow frame follows gametic: at 0 the first frame is drawn, at 4 the second.
	gametic = 0;
	calls = Draw();
	EXPECT_EQ(Drawn(calls, Icon), 7);
	EXPECT_EQ(Drawn(calls, Images[0]), 7);
	EXPECT_EQ(Drawn(calls, Images[5]), 1);
	EXPECT_EQ(Drawn(calls, Images[3]) + Drawn(calls, Images[4]), 0);
	for (const FDrawCall &call : calls)
	{
		if (call.Texture == Images[5])
		{
			// Traced: 10 + 7 * 31 + 2 = 229.
			EXPECT_EQ(call.X, 10 + 7 * 31 + 2);
			EXPECT_EQ(call.Y, 20);
		}
	}
	// Scrolled on: the left arrow, in its second frame on these game tics.
	Pawn->InvSel = items[8];
	// With InvFirst at items[2], items 2 to 8 fill the seven boxes. The selection at items[8] is
	// the last visible one, so InvFirst stays put while items 0 and 1 bring the left arrow.
	Pawn->InvFirst = items[2];
	gametic = 4;
	calls = Draw();
	EXPECT_EQ(Drawn(calls, Images[4]), 1);
	EXPECT_EQ(Drawn(calls, Images[6]), 0);
	EXPECT_EQ(Pawn->InvFirst, items[2]);
	// gametic is global and is set back so later tests see 0.
	gametic = 0;
}

TEST_F(SBarInfoInventoryTest, StylesPlaceTheSelectionAndAlpha)
{
	std::vector<AInventory *> items = GiveItems(2);
	Pawn->InvSel = items[0];
	struct Case
	{
		const char *style;
		int image;
		int dx, dy;
	};
	// Each style's selection image and its offset from the first box at 100, 50, where the
	// selected items[0] sits. Calvur uses the cursor image; the others use the selection box.
	const Case cases[] = {
	    {"Yelk", 1, 0, 0}, {"Valtrin", 1, 0, 29}, {"Orsek", 1, 0, -1}, {"OrsekStrict", 1, -1, -1}, {"Calvur", 2, -6, -2},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.style);
		ASSERT_EQ(Parse(std::string("drawinventorybar ") + c.style + ", noarrows, 3, HudTestFont, 100, 50;"), "");
		const std::vector<FDrawCall> calls = Draw();
		ASSERT_EQ(Drawn(calls, Images[size_t(c.image)]), 1);
		for (const FDrawCall &call : calls)
		{
			if (call.Texture == Images[size_t(c.image)])
			{
				EXPECT_EQ(call.X, 100 + c.dx);
				EXPECT_EQ(call.Y, 50 + c.dy);
			}
		}
		// Calvur draws the icon over the cursor.
		if (std::string(c.style) == "Calvur")
		{
			// Every cursor call must be followed directly by the icon, so the icon lands on top.
			for (size_t i = 0; i + 1 < calls.size(); i++)
			{
				if (calls[i].Texture == Images[2])
				{
					EXPECT_EQ(calls[i + 1].Texture, Icon);
				}
			}
		}
	}
	ASSERT_EQ(Parse("drawinventorybar Yelk, translucent, 3, HudTestFont, 100, 50;"), "");
	for (const FDrawCall &call : Draw())
	{
		if (call.Texture == Images[0])
		{
			// With "translucent" the boxes carry this alpha. Icons read 1.0, which is also
			// TagValue's default when the tag is absent.
			EXPECT_DOUBLE_EQ(call.TagValue(DTA_Alpha, 1), 0.59375);
		}
		else if (call.Texture == Icon)
		{
			EXPECT_DOUBLE_EQ(call.TagValue(DTA_Alpha, 1), 1.0);
		}
	}
}

TEST_F(SBarInfoInventoryTest, CountersAreMadeAtTheFirstTick)
{
	std::vector<AInventory *> items = GiveItems(3, 5);
	// Amounts are 5, 1 and 0 for items 0 to 2.
	items[1]->Amount = 1;
	items[2]->Amount = 0;
	ASSERT_EQ(Parse("drawinventorybar Yelk, 4, HudTestFont, 10, 20;"), "");
	auto *bar = dynamic_cast<CommandDrawInventoryBar *>(Command());
	// No counters exist after parsing; the first Tick makes one per box, four here.
	EXPECT_TRUE(bar->Counters.empty());
	Tick();
	ASSERT_EQ(bar->Counters.size(), 4u);
	// The third counter: x = 10 + 26 + 2 * 32 = 100, y = 20 + 22 = 42.
	EXPECT_EQ(bar->Counters[2]->StartX.Value(), 10 + 26 + 2 * 32);
	EXPECT_EQ(bar->Counters[2]->Y.Value(), 20 + 22);
	EXPECT_TRUE(bar->Counters[0]->WhenNotZero);
	// The count takes the amount at the draw and shows it from the next tic:
	// 5 shown, 1 skipped, 0 hidden.
	Draw();
	Tick();
	Draw();
	EXPECT_EQ(Glyphs(), "5");

	// With "vertical" the counter keeps x 10 + 26 and steps down instead. With "alwaysshowcounter"
	// all three amounts are drawn, 1 and 0 included.
	ASSERT_EQ(Parse("drawinventorybar Calvur, alwaysshowcounter | vertical, 4, HudTestFont, 10, 20;"), "");
	bar = dynamic_cast<CommandDrawInventoryBar *>(Command());
	Tick();
	EXPECT_EQ(bar->Counters[1]->StartX.Value(), 10 + 26);
	EXPECT_EQ(bar->Counters[1]->Y.Value(), 20 + 22 + 30); // the cursor's height - 1
	Draw();
	Tick();
	Draw();
	EXPECT_EQ(Glyphs(), "510");
}

TEST_F(SBarInfoInventoryTest, AlwaysShowAndLargeBars)
{
	ASSERT_EQ(Parse("drawinventorybar Yelk, alwaysshow, 1000, HudTestFont, 0, 0;"), "");
	Tick();
	// "alwaysshow" draws every box even with no items, here 1000 of them.
	EXPECT_EQ(Drawn(Draw(), Images[0]), 1000);
	GiveItems(2);
	ASSERT_EQ(Parse("drawinventorybar Yelk, 1, HudTestFont, 0, 0;"), "");
	Tick();
	const std::vector<FDrawCall> calls = Draw();
	// A one-box bar holding two items shows one box and the right arrow for the item that does not
	// fit.
	EXPECT_EQ(Drawn(calls, Images[0]), 1);
	EXPECT_EQ(Drawn(calls, Images[5]), 1);
}

// --- drawselectedinventory -----------------------------------------------------

TEST_F(SBarInfoInventoryTest, SelectedItemAndItsCount)
{
	ASSERT_EQ(Parse("drawselectedinventory alwaysshowcounter, HudTestFont, 10, 20;"), "");
	// Command() gives a base pointer, which is cast down through CommandDrawImage, whose Type the
	// first check reads.
	const CommandDrawSelectedInventory *cmd =
	    static_cast<CommandDrawSelectedInventory *>(static_cast<CommandDrawImage *>(Command()));
	EXPECT_EQ(cmd->Type, CommandDrawImage::SELECTEDINVENTORYICON);
	EXPECT_EQ(cmd->Counter().NumberValue, CommandDrawNumber::SELECTEDINVENTORY);
	EXPECT_EQ(cmd->Counter().Length, 2147483647);
	// With the icon at 10, 20 and no counter position given, the count is placed at 40, 44.
	EXPECT_EQ(cmd->Counter().StartX.Value(), 40);
	EXPECT_EQ(cmd->Counter().Y.Value(), 44);
	// Nothing selected: nothing drawn.
	Tick();
	EXPECT_TRUE(Draw().empty());

	std::vector<AInventory *> items = GiveItems(1, 1);
	Pawn->InvSel = items[0];
	Tick();
	EXPECT_EQ(Drawn(Draw(), Icon), 1);
	EXPECT_EQ(Glyphs(), "1");
	// Without "alwaysshowcounter" an amount of exactly 1 has no count.
	ASSERT_EQ(Parse("drawselectedinventory HudTestFont, 10, 20, 50, 60, Gold, 1;"), "");
	Tick();
	Draw();
	EXPECT_EQ(Glyphs(), "");
	items[0]->Amount = 12;
	Tick();
	Draw();
	EXPECT_EQ(Glyphs(), "12");
	// A level that forbids the bar shows nothing.
	level.flags |= LEVEL_NOINVENTORYBAR;
	Tick();
	EXPECT_TRUE(Draw().empty());
}

TEST_F(SBarInfoInventoryTest, SelectedInventoryParsing)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
	    {"drawselectedinventory NoSuchFont, 0, 0;", "Unknown font 'NoSuchFont'."},
	    {"drawselectedinventory itemflash, artiflash, HudTestFont, 0, 0", "Expected ';'"},
	    {"drawselectedinventory alternateonempty, HudTestFont, 0, 0;", "Expected '}' but got ';'"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		// Some messages are printed rather than returned, so the expected text may be in either
		// and both are searched together.
		std::string printed, error;
		{
			FPrintCapture capture;
			error = Parse(c.text);
			printed = capture.Text();
		}
		EXPECT_NE((printed + error).find(c.message), std::string::npos) << printed << error;
	}
	// The position is a quoted font name here, and the two flags are joined with '|'.
	ASSERT_EQ(Parse("drawselectedinventory center | drawshadow(1, 2), \"HudTestFont\", 0, 0;"), "");
	EXPECT_EQ(static_cast<CommandDrawImage *>(Command())->Offset, 0x42);
}

TEST_F(SBarInfoInventoryTest, TheAlternativeShowsWhenNothingIsSelected)
{
	// The image is registered before parsing, so the script's drawimage can resolve "EMPTYSEL".
	SBarInfoTestImage("EMPTYSEL", 4, 4);
	ASSERT_EQ(Parse("drawselectedinventory alternateonempty, HudTestFont, 10, 20 { drawimage \"EMPTYSEL\", 0, 0; }"),
	    "");
	FTexture *empty = SBarInfoTestImage("EMPTYSEL", 4, 4);
	Tick();
	// With no selection, the alternateonempty body draws in place of the icon; once an item is
	// selected, only the icon shows.
	EXPECT_EQ(Drawn(Draw(), empty), 1);
	std::vector<AInventory *> items = GiveItems(1, 3);
	Pawn->InvSel = items[0];
	Tick();
	const std::vector<FDrawCall> calls = Draw();
	EXPECT_EQ(Drawn(calls, empty), 0);
	EXPECT_EQ(Drawn(calls, Icon), 1);
}

TEST_F(SBarInfoInventoryTest, FlashesCountDownOnEveryTick)
{
	std::vector<AInventory *> items = GiveItems(1, 3);
	Pawn->InvSel = items[0];
	ASSERT_EQ(Parse("drawselectedinventory artiflash, HudTestFont, 10, 20;"), "");
	// FlashItem, called through the global StatusBar, sets the shared countdown to 4 and leaves
	// the fade at 0.75.
	StatusBar->FlashItem(nullptr);
	EXPECT_EQ(CommandDrawSelectedInventory::UseFlashCountdown, 4);
	EXPECT_DOUBLE_EQ(CommandDrawSelectedInventory::itemflashFade, 0.75);
	std::vector<FTexture *> shown;
	for (int i = 0; i < 4; i++)
	{
		Tick();
		const std::vector<FDrawCall> calls = Draw();
		shown.push_back(calls.empty() ? nullptr : calls[0].Texture);
	}
	// One Tick then Draw per step shows the three use frames in order, then the item's icon on the
	// fourth tic.
	EXPECT_EQ(shown, (std::vector<FTexture *>{Images[7], Images[8], Images[9], Icon}));

	// The item-flash cursor fades out in 11 tics, the last step stopping at 0.
	ASSERT_EQ(Parse("drawselectedinventory itemflash, HudTestFont, 10, 20;"), "");
	Bar->FlashItem(nullptr);
	int tics = 0;
	// The cap of 20 tics stops the loop if the fade never reaches 0.
	while (CommandDrawSelectedInventory::itemflashFade > 0 && tics < 20)
	{
		Tick();
		tics++;
		const std::vector<FDrawCall> calls = Draw();
		if (CommandDrawSelectedInventory::itemflashFade > 0)
		{
			ASSERT_FALSE(calls.empty());
			EXPECT_EQ(calls[0].Texture, Images[2]);
			// The item-flash cursor is drawn at 10 - 4, 20 + 2, and its alpha tracks the shared
			// fade on every tic.
			EXPECT_EQ(calls[0].X, 10 - 4);
			EXPECT_EQ(calls[0].Y, 20 + 2);
			EXPECT_NEAR(calls[0].TagValue(DTA_Alpha, 1), CommandDrawSelectedInventory::itemflashFade, 1e-9);
		}
	}
	EXPECT_EQ(tics, 11);
	EXPECT_EQ(CommandDrawSelectedInventory::itemflashFade, 0.0);

	// Two such commands run the shared timers twice as fast.
	ASSERT_EQ(Parse("drawselectedinventory artiflash, HudTestFont, 10, 20; "
	                "drawselectedinventory artiflash, HudTestFont, 10, 20;"),
	    "");
	// Each of the two commands counts the same static timer down on the Tick, so one Tick takes it
	// from 4 to 2.
	Bar->FlashItem(nullptr);
	Tick();
	EXPECT_EQ(CommandDrawSelectedInventory::UseFlashCountdown, 2);
}

// --- drawkeybar -----------------------------------------------------------------

TEST_F(SBarInfoInventoryTest, KeysInRows)
{
	PClassActor *key = InventoryTestClass("SBarInvKey", "Key");
	for (int i = 0; i < 4; i++)
		Give(key, 1, false);
	// A key without an icon is skipped.
	AInventory *blank = Give(key, 1, false);
	blank->Icon.SetInvalid();
	struct Case
	{
		const char *args;
		std::vector<std::pair<int, int>> places;
	};
	// Icons are 10 x 6: auto spacing is 12 along a row and 8 between rows.
	const Case cases[] = {
	    {"4, horizontal, auto, 0, 0, 0, 2, auto", {{0, 0}, {12, 0}, {0, 8}, {12, 8}}},
	    {"4, horizontal, auto, 0, 0, 1, 2, auto", {{0, 0}, {0, 8}, {12, 8}}},
	    {"4, horizontal, reverse | reverserows, 5, 100, 100, 0, 2, 20", {{100, 100}, {95, 100}, {100, 80}, {95, 80}}},
	    {"4, vertical, auto, 0, 0, 0, 2, auto", {{0, 0}, {0, 8}, {12, 0}, {12, 8}}},
	    {"2, horizontal, auto, 0, 0", {{0, 0}, {12, 0}}},
	    {"0, horizontal, auto, 0, 0", {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.args);
		// Each call rebuilds Bar from the new arguments; the five keys stay the same for every
		// case.
		ASSERT_EQ(Parse(std::string("drawkeybar ") + c.args + ";"), "");
		std::vector<std::pair<int, int>> places;
		for (const FDrawCall &call : Draw())
			places.emplace_back(int(call.X), int(call.Y));
		EXPECT_EQ(places, c.places);
	}
}

TEST_F(SBarInfoInventoryTest, KeyBarParsing)
{
	struct Case
	{
		const char *text;
		const char *error;
	};
	const Case cases[] = {
	    {"drawkeybar 3, sideways, auto, 0, 0;", "Unknown direction 'sideways'."},
	    {"drawkeybar 3, vertical, upward, auto, 0, 0;", "Unknown flag 'upward'."},
	    {"drawkeybar 3, vertical, auto, 0, 0, 1, 2, wide;", "Expected integer constant but got identifier"},
	    {"drawkeybar 3, vertical, auto, 0, 0, 1, 2;", "Expected ','"},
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
	// Huge numbers draw no more keys than there are.
	PClassActor *key = InventoryTestClass("SBarInvKey", "Key");
	Give(key, 1, false);
	// A start beyond the one key draws nothing even with these extreme counts and spacings. A
	// start of 0 draws exactly that one key.
	ASSERT_EQ(Parse("drawkeybar 2147483647, horizontal, -2147483647, 0, 0, 2147483647, 2147483647, 2147483647;"), "");
	EXPECT_TRUE(Draw().empty());
	ASSERT_EQ(Parse("drawkeybar 2147483647, horizontal, 2147483647, 0, 0, 0, -2147483647, 2147483647;"), "");
	EXPECT_EQ(Draw().size(), 1u);
}

TEST(SBarInfoInventoryParsing, EveryPrefixOfAnInventoryScriptParsesOrStops)
{
	const std::string script =
	    "statusbar normal {\n"
	    " drawselectedinventory alternateonempty | artiflash, itemflash, center, SmallFont, 10, 20, 30, 40, Gold, 1 "
	    "{ drawimage \"X\", 0, 0; }\n"
	    " drawselectedinventory alwaysshowcounter, drawshadow(1, 1), \"SmallFont\", -10, 20;\n"
	    " drawinventorybar Valtrin, alwaysshow | noartibox, translucent, 7, SmallFont, 50, 170, 76, 192, Gold, 1;\n"
	    " drawkeybar 6, vertical, reverse | reverserows, auto, 250, 170, 1, 3, auto;\n"
	    "}\n";
	// Every prefix, from empty to the whole script, must give either a script or a non-empty
	// error, never neither. The capture is made fresh for each prefix.
	for (size_t length = 0; length <= script.size(); length++)
	{
		FPrintCapture capture;
		const SBarInfoParseResult parsed = ParseSBarInfoText(script.substr(0, length));
		EXPECT_TRUE(parsed.Script != nullptr || !parsed.Error.empty()) << length;
	}
}

} // namespace

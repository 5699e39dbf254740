// The Calvur game's bar: its pictures, the health vial, the item flash and
// the motion of its pop-ups.

#include <gtest/gtest.h>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/colormatcher.h"
#include "support/calvur_bar_fixture.h"

namespace
{

// --- Construction ------------------------------------------------------------

TEST_F(CalvurBarTest, TheBarIsBuiltClosedWithItsPictures)
{
	// SB_state is cleared so that the check below shows construction sets it to 2.
	SB_state = 0;
	auto *bar = static_cast<DCalvurStatusBar *>(CreateCalvurStatusBar());
	EXPECT_EQ(bar->BarHeight, 32);
	EXPECT_EQ(bar->BaseWidth, 320);
	EXPECT_EQ(bar->BaseHeight, 200);
	EXPECT_EQ(SB_state, 2) << "a refresh on both pages";
	EXPECT_EQ(bar->CursorIndex, 0);
	EXPECT_EQ(bar->OpenPopup, 0);
	EXPECT_EQ(bar->NextPopup, -1);
	EXPECT_EQ(bar->PopupOffset, 0);
	EXPECT_EQ(bar->KeyListStart, 0);
	EXPECT_EQ(bar->KeyScroll, 0);
	EXPECT_EQ(bar->FlashAlpha, 0);
	EXPECT_FALSE(bar->MustDrawLog(HUD_StatusBar));
	// Every lump name except the last resolves to its test picture. Index 34, the minus sign,
	// stays null.
	for (int i = 0; i < CalvurImageCount - 1; i++)
		EXPECT_EQ(bar->BarImages[i], CalvurImage(i)) << calvurLumpNames[i];
	EXPECT_EQ(bar->BarImages[34], nullptr) << "the minus sign has no picture";
	EXPECT_STREQ(calvurLumpNames[18], "INVFONG%");
	EXPECT_STREQ(calvurLumpNames[29], "INVFONY%");
	bar->Destroy();

	// The type system's instances are the same bar.
	DObject *made = RUNTIME_CLASS(DCalvurStatusBar)->CreateNew();
	auto *typed = dynamic_cast<DCalvurStatusBar *>(made);
	ASSERT_NE(typed, nullptr);
	EXPECT_EQ(typed->BarHeight, 32);
	EXPECT_EQ(typed->BarImages[2], CalvurImage(2));
	made->Destroy();
}

TEST_F(CalvurBarTest, WithoutTheInventoryCursorTheOtherCursorIsUsed)
{
	// With picture 0 hidden, the cursor index falls back to 1.
	FHiddenImages hidden({CalvurImage(0)});
	auto *bar = new DCalvurStatusBar;
	EXPECT_EQ(bar->CursorIndex, 1);
	EXPECT_EQ(bar->BarImages[0], nullptr);
	bar->Destroy();
}

TEST_F(CalvurBarTest, ANewGameResetsThePopupsAndKeepsThePlayer)
{
	Bar->OpenPopup = 2;
	Bar->NextPopup = 3;
	Bar->PopupOffset = -52;
	Bar->PopupStep = -26;
	Bar->KeyListStart = 10;
	Bar->KeyScroll = 100;
	Bar->FlashAlpha = 0.5;
	SB_state = 0;
	{
		// Inside this scope picture 0 is hidden, so NewGame's fresh lookup picks cursor 1. After
		// the scope, the second NewGame finds picture 0 again and goes back to 0.
		FHiddenImages hidden({CalvurImage(0)});
		Bar->NewGame();
		EXPECT_EQ(Bar->CursorIndex, 1) << "the pictures are looked up again";
	}
	EXPECT_EQ(SB_state, 2);
	EXPECT_EQ(Bar->OpenPopup, 0);
	EXPECT_EQ(Bar->NextPopup, -1);
	EXPECT_EQ(Bar->PopupOffset, 0);
	EXPECT_EQ(Bar->KeyListStart, 0);
	EXPECT_EQ(Bar->KeyScroll, 0);
	EXPECT_EQ(Bar->FlashAlpha, 0);
	EXPECT_EQ(Bar->ShownPlayer, &Player);
	Bar->NewGame();
	EXPECT_EQ(Bar->CursorIndex, 0);
}

TEST_F(CalvurBarTest, TheItemFlashFadesInElevenTics)
{
	// Given null, FlashItem still starts the flash at 0.75.
	Bar->FlashItem(nullptr);
	EXPECT_EQ(Bar->FlashAlpha, 0.75);
	// Each tic lowers the flash, which stays above 0 through the tenth tic and reaches exactly 0
	// on the eleventh. A further tic keeps it at 0 instead of going negative.
	for (int tic = 1; tic <= 11; tic++)
	{
		Bar->Tick();
		if (tic < 11)
		{
			EXPECT_GT(Bar->FlashAlpha, 0) << "tic " << tic;
		}
	}
	EXPECT_EQ(Bar->FlashAlpha, 0);
	Bar->Tick();
	EXPECT_EQ(Bar->FlashAlpha, 0);
}

// --- The health vial ---------------------------------------------------------

TEST_F(CalvurBarTest, TheVialIsATwoRowTextureOfItsOwn)
{
	Hud.UseDistinctPalette();
	FHealthBar vial;
	// The vial is 200 columns of two rows. WidthBits 8 gives 256, the power of two that holds 200,
	// hence WidthMask 255. SourceLump -1 means no lump backs the texture.
	EXPECT_EQ(vial.Width, 200);
	EXPECT_EQ(vial.Height, 2);
	EXPECT_EQ(vial.WidthBits, 8);
	EXPECT_EQ(vial.HeightBits, 1);
	EXPECT_EQ(vial.WidthMask, 255);
	EXPECT_EQ(vial.SourceLump, -1);
	// The eight colours are light and dark pairs of green, blue, gold and red, each matched to a
	// palette entry.
	const int rgb[8][3] = {{180, 228, 128}, {128, 180, 80}, {196, 204, 252}, {148, 152, 200}, {224, 188, 0},
	    {208, 128, 0}, {216, 44, 44}, {172, 28, 28}};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(vial.Colors[i], ColorMatcher.Pick(rgb[i][0], rgb[i][1], rgb[i][2])) << i;

	struct Case
	{
		int set, value;
	};
	// Values are clamped to 0..200, except exactly 999, which is kept; 998 and 1000 both give 200.
	const Case clamps[] = {{-5, 0}, {0, 0}, {150, 150}, {200, 200}, {201, 200}, {998, 200}, {999, 999},
	    {1000, 200}, {INT_MIN, 0}};
	for (const Case &c : clamps)
	{
		vial.SetVial(c.set);
		EXPECT_EQ(vial.VialValue, c.value) << c.set;
	}
}

TEST_F(CalvurBarTest, TheVialFillsByHealth)
{
	Hud.UseDistinctPalette();
	FHealthBar vial;
	const uint8_t *c = vial.Colors;
	struct Run
	{
		int columns;
		int colour; // index into Colors of the light row; -1 empty (index 0)
	};
	struct Case
	{
		int value;
		std::vector<Run> runs;
	};
	// Each point of value fills two columns: 21 gives 42 green, 20 gives 40 gold and 10 gives 20
	// red. Above 100 the whole vial is full, and the last 2 × (value - 100) columns turn blue.
	const Case cases[] = {
	    {150, {{100, 0}, {100, 2}}},
	    {100, {{200, 0}}},
	    {21, {{42, 0}, {158, -1}}},
	    {20, {{40, 4}, {160, -1}}},
	    {15, {{30, 4}, {170, -1}}},
	    {10, {{20, 6}, {180, -1}}},
	    {5, {{10, 6}, {190, -1}}},
	    {0, {{200, -1}}},
	    {999, {{200, 4}}},
	};
	for (const Case &k : cases)
	{
		SCOPED_TRACE(k.value);
		vial.SetVial(k.value);
		// SetVial marks the texture as modified, and GetPixels builds it and clears the mark.
		EXPECT_TRUE(vial.CheckModified());
		const uint8_t *pixels = vial.GetPixels();
		EXPECT_FALSE(vial.CheckModified()) << "built once";
		int column = 0;
		for (const Run &run : k.runs)
		{
			const uint8_t light = run.colour < 0 ? 0 : c[run.colour];
			const uint8_t dark = run.colour < 0 ? 0 : c[run.colour + 1];
			for (int i = 0; i < run.columns; i++, column++)
			{
				ASSERT_EQ(pixels[column * 2], light) << "column " << column;
				ASSERT_EQ(pixels[column * 2 + 1], dark) << "column " << column;
			}
		}
		EXPECT_EQ(column, 200);
		// Below twice the value the column is whole, from there empty.
		for (unsigned col : {0u, 9u, 10u, 29u, 30u, 199u, 200u, 255u, 4000u})
		{
			// Columns past 199 read column 199. A full column has one span of two rows followed by
			// the end mark, and an empty column has only the end mark.
			const FTexture::Span *spans = nullptr;
			const uint8_t *data = vial.GetColumn(col, &spans);
			const unsigned shown = std::min(col, 199u);
			EXPECT_EQ(data, pixels + shown * 2) << col;
			const bool full = int(shown) < 2 * k.value;
			EXPECT_EQ(spans[0].Length, full ? 2 : 0) << col;
			if (full)
			{
				EXPECT_EQ(spans[1].Length, 0);
			}
		}
		vial.SetVial(k.value);
		EXPECT_FALSE(vial.CheckModified()) << "the same value changes nothing";
	}
}

// --- Pop-up motion -----------------------------------------------------------

TEST_F(CalvurBarTest, APopupRisesInFourTicsAndAnotherWaitsForItToSink)
{
	// ShowPop only queues the page. The first Tick opens it at offset 0, then each tic raises it
	// by 26 until it reaches -104 after four tics, when the step drops to 0.
	Bar->ShowPop(1);
	EXPECT_EQ(Bar->NextPopup, 1);
	struct Tic
	{
		int open, offset, step;
	};
	const Tic opening[] = {{1, 0, 0}, {1, -26, -26}, {1, -52, -26}, {1, -78, -26}, {1, -104, -26}, {1, -104, 0}};
	for (const Tic &t : opening)
	{
		Bar->Tick();
		EXPECT_EQ(Bar->OpenPopup, t.open);
		EXPECT_EQ(Bar->PopupOffset, t.offset);
		EXPECT_EQ(Bar->PopupStep, t.step);
	}
	// The status page is asked for: the log goes down first.
	Bar->ShowPop(3);
	// The open page sinks by 26 a tic down to 0. Only then does the queued page 3 open, and it
	// starts rising on the following tic.
	const Tic switching[] = {{1, -78, 26}, {1, -52, 26}, {1, -26, 26}, {1, 0, 26}, {3, 0, 0}, {3, -26, -26}};
	for (const Tic &t : switching)
	{
		Bar->Tick();
		EXPECT_EQ(Bar->OpenPopup, t.open);
		EXPECT_EQ(Bar->PopupOffset, t.offset);
		EXPECT_EQ(Bar->PopupStep, t.step);
	}
	// The same number again closes it.
	Bar->ShowPop(3);
	EXPECT_EQ(Bar->NextPopup, 0);
	for (int i = 0; i < 3; i++)
		Bar->Tick();
	EXPECT_EQ(Bar->OpenPopup, 0);
	EXPECT_EQ(Bar->PopupOffset, 0);
	EXPECT_FALSE(Bar->LogShown) << "the base's log flag follows pop-up 1 only";
}

TEST_F(CalvurBarTest, TheKeyPopupPagesThroughTwentyThreeKeys)
{
	// The keys are items of a class derived from Key. The one other item is not a key and is never
	// drawn.
	PClassActor *key = FixedClass("Key", RUNTIME_CLASS(AInventory));
	PClassActor *calvurKey = FixedClass("CalvurTestKey", key);
	FTexture *icon = SBarInfoTestImage("CALVKEY", 8, 8);
	for (int i = 0; i < 23; i++)
		Give(calvurKey, 1, icon);
	Give(FixedClass("CalvurTestThing", RUNTIME_CLASS(AInventory)), 1, icon);

	const auto keysDrawn = [&] {
		Hud.ClearScreen();
		Bar->DrawPopScreen(200);
		return int(At(icon).size());
	};
	Bar->ShowPop(2);
	for (int i = 0; i < 5; i++)
		Bar->Tick();
	ASSERT_EQ(Bar->PopupOffset, -104);
	// Ten keys fill a page, in two columns of five.
	EXPECT_EQ(keysDrawn(), 10);
	// Two columns of five from x 20, 140 apart, rows 18 apart from 6; the
	// pop-up's corner is at the centre less 160 and 104 above the bottom.
	const auto at = At(icon);
	ASSERT_EQ(at.size(), 10u);
	EXPECT_EQ(at[0], std::make_pair(20., 200. - 104 + 6));
	EXPECT_EQ(at[4], std::make_pair(20., 200. - 104 + 6 + 4 * 18));
	EXPECT_EQ(at[5], std::make_pair(160., 200. - 104 + 6));

	struct Page
	{
		int start, scroll, next, sliding, settled;
	};
	// Each further ShowPop(2) moves the list ten keys on and sets the scroll to 280. The first tic
	// brings it to 255 and eleven more bring it to 0. While the scroll runs, both the old page and
	// the new one are drawn: 10 + 10 keys, then 10 + 3.
	const Page pages[] = {
	    {10, 280, -1, 20, 10},
	    {20, 280, -1, 13, 3},
	};
	for (const Page &p : pages)
	{
		SCOPED_TRACE(p.start);
		Bar->ShowPop(2);
		EXPECT_EQ(Bar->KeyListStart, p.start);
		EXPECT_EQ(Bar->KeyScroll, p.scroll);
		EXPECT_EQ(Bar->NextPopup, p.next);
		EXPECT_EQ(keysDrawn(), p.sliding) << "the last page and this one slide in four columns";
		Bar->Tick();
		EXPECT_EQ(Bar->KeyScroll, 255);
		for (int i = 0; i < 11; i++)
			Bar->Tick();
		EXPECT_EQ(Bar->KeyScroll, 0);
		EXPECT_EQ(keysDrawn(), p.settled);
	}
	// No key 30: the pop-up closes.
	Bar->ShowPop(2);
	// With no key at index 30, the pop-up is closed instead, and the list start stays at 20.
	EXPECT_EQ(Bar->NextPopup, 0);
	EXPECT_EQ(Bar->KeyScroll, 0);
	EXPECT_EQ(Bar->KeyListStart, 20);
	for (int i = 0; i < 5; i++)
		Bar->Tick();
	EXPECT_EQ(Bar->OpenPopup, 0);
}

TEST_F(CalvurBarTest, TheShowpopCommandReachesTheBar)
{
	// gamestate is set to InLevel for the call and restored before the check.
	const int savedState = gamestate;
	gamestate = InLevel;
	C_DoCommand("showpop 3");
	gamestate = savedState;
	EXPECT_EQ(Bar->NextPopup, 3);
}

} // namespace

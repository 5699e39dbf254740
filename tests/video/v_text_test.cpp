/*
 * Exercises text drawing on a test frame buffer with a font read from a small FON2 lump. It covers
 * glyph advance by width plus kerning, colour escapes and bold, line feeds, cell sizes and clean
 * scaling, refused calls, and the script natives of the screen and font classes, including their
 * abort on a null font. The fixture builds grey translation ranges and locks the screen so its
 * pixels can be read. It then decodes each pixel back to the range that drew it, so one string per
 * row shows position and colour together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "network/d_net.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"
#include "support/font_builder.h"
#include "video/font_testing.h"
#include "support/native_lookup.h"
#include "support/palette_builder.h"
#include "support/test_framebuffer.h"
#include "video/v_brokenlines.h"
#include "video/v_fontformats.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"
#include "video/v_video.h"

namespace
{

// Greys; range i (0..11, 11 untranslated) draws the font's one colour as
// grey 20 i + 1, the untranslated range as the font's own 230.
class TextDrawTest : public GreyRangesTest
{
protected:
	TextDrawTest() : GreyRangesTest(1) {}

	void SetUp() override
	{
		GreyRangesTest::SetUp();
		// Built from the grey palette before the font loads, so colour ranges resolve to the greys
		// the class comment lists.
		V_BuildTransTables(GPalette.Colors);
		// Saved here and restored in TearDown, since the test changes a global that other tests
		// share.
		SavedTicdup = ticdup;
		ticdup = 0;
		screen = new TestFrameBuffer(64, 48);
		// Locked for the whole test so GetBuffer stays valid for At; TearDown unlocks before
		// Destroy.
		screen->Lock();

		// A: 2 x 2, B: 3 x 2, a blank space 4 wide; kerning 1.
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "font.wad",
		    WadBuilder()
		        .Lump("TFONT", Fon2Lump("height 2\nkerning 1\ncolor 1 230 230 230\nglyph 32\nwidth 4\n"
		                                "glyph 65\n##\n##\nglyph 66\n###\n###\n"))
		        .Build()).c_str()));
		Wads.InitMultipleFiles(files);
		// TestText is the name FindFont later looks up.
		Font = new FSingleLumpFont("TestText", Wads.CheckNumForName("TFONT"));
	}
	void TearDown() override
	{
		delete Font;
		Wads.DeleteAll();
		screen->Unlock();
		screen->Destroy();
		screen = nullptr;
		ticdup = SavedTicdup;
		GreyRangesTest::TearDown();
	}

	// Rows are pitch apart, and the pitch may be wider than the visible width.
	int At(int x, int y) { return screen->GetBuffer()[y * screen->GetPitch() + x]; }

	// One character per column from x for the row: '.' for 0, else the
	// pixel's range as 'a' + (value - 1) / 20, 'U' for untranslated.
	std::string Row(int y, int x0 = 0, int width = 20)
	{
		std::string row;
		for (int x = x0; x < x0 + width; x++)
		{
			const int v = At(x, y);
			// For example 101, grey 20 * 5 + 1, gives 'a' + 100 / 20 = 'f', range 5.
			row += v == 0 ? '.' : v == 230 ? 'U' : char('a' + (v - 1) / 20);
		}
		return row;
	}

	FFont *Font = nullptr;
	TempDir Dir;
	int SavedTicdup = 0;
};

TEST_F(TextDrawTest, GlyphsAdvanceByTheirWidthAndKerning)
{
	screen->DrawText(Font, 5, 1, 2, "AB A");
	// A at 1, B at 1 + 2 + 1, the space at 8, the last A at 8 + 4 + 1.
	EXPECT_EQ(Row(2), ".ff.fff......ff.....");
	EXPECT_EQ(Row(3), ".ff.fff......ff.....");
	// Glyphs are two rows high, so the third row stays empty.
	EXPECT_EQ(Row(4), "....................");
}

TEST_F(TextDrawTest, EscapesSwitchTablesAndBoldIsTheRangeBefore)
{
	// Each case gives the call's colour, the text, and the expected row 0. The rows show that
	// \034- returns to the call's colour, an unknown name draws untranslated, and an out-of-range
	// call colour draws untranslated while its bold is range 10.
	const struct
	{
		const char *name;
		int color;
		const char *text;
		const char *row;
	} cases[] = {
		{"a letter escape", 5, "A\034CA\034-A", "ff.cc.ff............"},
		{"a named escape undefined", 5, "A\034[NoSuch]A", "ff.UU..............."},
		{"bold is one range lower", 5, "\034+A\034-A", "ee.ff..............."},
		{"bold of range 0 is the last range", 0, "A\034+A", "aa.UU..............."},
		{"an out-of-range colour", 40, "A\034+A", "UU.kk..............."},
		{"colour 11", 11, "A", "UU.................."},
		{"the text length counts escapes", 5, "A\034CAA", "ff..................",},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Clears the whole buffer, pitch times height, so each case starts blank.
		memset(screen->GetBuffer(), 0, size_t(screen->GetPitch()) * screen->GetHeight());
		// DTA_TextLen 3 covers A, the escape byte and C, so the escape counts toward the length
		// and only one A is drawn.
		if (std::string(c.name).find("length") != std::string::npos)
			screen->DrawText(Font, c.color, 0, 0, c.text, {{DTA_TextLen, 3}});
		else
			screen->DrawText(Font, c.color, 0, 0, c.text);
		EXPECT_EQ(Row(0), c.row);
	}
}

TEST_F(TextDrawTest, LineFeedsAndCells)
{
	screen->DrawText(Font, 5, 0, 0, "A\nB");
	EXPECT_EQ(Row(0, 0, 4), "ff..");
	EXPECT_EQ(Row(3, 0, 4), "fff.");  // line height: Height + 1
	memset(screen->GetBuffer(), 0, size_t(screen->GetPitch()) * screen->GetHeight());
	screen->DrawText(Font, 5, 0, 0, "AA\nB", {{DTA_CellX, 4}, {DTA_CellY, 5}});
	// Every glyph stretched to 4 x 5, advancing 4 + 1.
	EXPECT_EQ(Row(0, 0, 10), "ffff.ffff.");
	EXPECT_EQ(Row(4, 0, 10), "ffff.ffff.");
	// The second line starts at row 5, the cell height itself, with no extra row as there is
	// without cells.
	EXPECT_EQ(Row(5, 0, 10), "ffff......");
}

TEST_F(TextDrawTest, CleanScalingScalesAdvancesAndLines)
{
	CleanXfac = CleanYfac = 2;
	screen->DrawText(Font, 5, 0, 0, "AA\nA", {{DTA_CleanNoMove, true}});
	CleanXfac = CleanYfac = 1;
	// A's 2 columns become 4 and the kerning of 1 becomes 2; the line feed moves (2 + 1) * 2 = 6
	// rows.
	EXPECT_EQ(Row(0, 0, 12), "ffff..ffff..");
	EXPECT_EQ(Row(6, 0, 12), "ffff........");
}

TEST_F(TextDrawTest, RefusedOrEmptyCallsDrawNothing)
{
	screen->DrawText(Font, 5, 0, 0, "A", {{DTA_DestWidth, 10}});
	screen->DrawText(nullptr, 5, 0, 0, "A");
	screen->DrawText(Font, 5, 0, 0, nullptr);
	screen->DrawChar(nullptr, 5, 0, 0, 'A');
	// The font has no glyph for Q.
	screen->DrawChar(Font, 5, 0, 0, 'Q');
	EXPECT_EQ(Row(0), "....................");
	// Every call is logged in DrawCalls, even one that draws no pixel.
	EXPECT_EQ(screen->DrawCalls.Size(), 5u);
}

TEST_F(TextDrawTest, DrawCharUsesTheRangeOverAnyTranslation)
{
	screen->DrawChar(Font, 3, 2, 1, 'a', {{DTA_Translation, 0x30001}});
	// Range d is 3: the translation does not change it, and lower-case a draws with A's two
	// columns.
	EXPECT_EQ(Row(1, 0, 6), "..dd..");
}

// The natives take the script's cells.
TEST_F(TextDrawTest, ScreenNativesDrawThroughTheStringTable)
{
	const AFuncDesc *drawtext = FindNativeRecord("_Screen", "DrawText");
	const AFuncDesc *drawchar = FindNativeRecord("_Screen", "DrawChar");
	ASSERT_NE(drawtext, nullptr);
	ASSERT_NE(drawchar, nullptr);
	TArray<VMValue> defaults;
	VMValue args[5];
	args[0] = VMValue(static_cast<void *>(Font));
	args[1] = VMValue(5);
	args[2] = VMValue(0.0);
	args[3] = VMValue(0.0);
	// The leading $ makes the native look the text up in the string table.
	args[4] = VMValue(FString("$NOSUCHID"));
	drawtext->Function(args, defaults, 5, nullptr, 0);
	ASSERT_EQ(screen->DrawCalls.Size(), 1u);
	// Without such an entry the id itself is drawn.
	EXPECT_STREQ(screen->DrawCalls[0].Text.GetChars(), "NOSUCHID");
	// The same arguments, with B in place of the text. None of the letters of NOSUCHID has a
	// glyph, so only B reaches row 0.
	args[4] = VMValue('B');
	drawchar->Function(args, defaults, 5, nullptr, 0);
	EXPECT_EQ(Row(0, 0, 4), "fff.");
}

TEST_F(TextDrawTest, FontNativesAndBrokenLines)
{
	TArray<VMValue> defaults;
	VMValue self(static_cast<void *>(Font));
	int height = 0;
	VMReturn ret;
	ret.IntAt(&height);
	FindNativeRecord("FFont", "GetHeight")->Function(&self, defaults, 1, &ret, 1);
	EXPECT_EQ(height, 2);

	FString cursor;
	VMReturn sret;
	sret.StringAt(&cursor);
	FindNativeRecord("FFont", "GetCursor")->Function(&self, defaults, 1, &sret, 1);
	EXPECT_EQ(cursor, "_");

	VMValue widthargs[2] = {self, VMValue(FString("AB\nA"))};
	int width = 0;
	VMReturn wret;
	wret.IntAt(&width);
	FindNativeRecord("FFont", "StringWidth")->Function(widthargs, defaults, 2, &wret, 1);
	// The widest line, each glyph adding its width and the kerning: 2 + 1 + 3 + 1 = 7 for AB, 3
	// for A.
	EXPECT_EQ(width, 7);

	// FindFont takes the name as its index.
	VMValue findargs[1] = {VMValue(int(FName("TestText").GetIndex()))};
	void *found = nullptr;
	VMReturn fret;
	fret.Target = &found;
	FindNativeRecord("FFont", "FindFont")->Function(findargs, defaults, 1, &fret, 1);
	EXPECT_EQ(found, Font);

	// AB and the space take 7 + 5, which fills the width of 12, so the rest goes on a second line
	// with its escape kept.
	VMValue breakargs[3] = {self, VMValue(FString("AB AB\034DB")), VMValue(12)};
	DObject *object = nullptr;
	VMReturn bret;
	bret.Target = &object;
	FindNativeRecord("FFont", "BreakLines")->Function(breakargs, defaults, 3, &bret, 1);
	auto *lines = dynamic_cast<DBrokenLines *>(object);
	ASSERT_NE(lines, nullptr);
	ASSERT_EQ(lines->GetCount(), 2u);
	EXPECT_EQ(lines->StringWidth(0), 7);
	// Indexes past either end give -1 rather than failing.
	EXPECT_EQ(lines->StringWidth(2), -1);
	EXPECT_EQ(lines->StringWidth(-1), -1);
	EXPECT_EQ(lines->StringAt(1), "AB\034DB");
	EXPECT_EQ(lines->StringAt(2), "\xff");
	lines->Destroy();
	EXPECT_EQ(lines->GetCount(), 0u);
}

// "FindFont" of an unknown name gives null; a method called on it, or a
// text drawn with it, aborts the script instead of reading through null.
TEST_F(TextDrawTest, FontNativesAbortOnANullFont)
{
	TArray<VMValue> defaults;
	const VMValue none(static_cast<void *>(nullptr));
	struct Case
	{
		const char *cls, *name;
		std::vector<VMValue> args;
	};
	const Case cases[] = {
	    {"FFont", "GetHeight", {none}},
	    {"FFont", "GetCursor", {none}},
	    {"FFont", "GetCharWidth", {none, VMValue(65)}},
	    {"FFont", "StringWidth", {none, VMValue(FString("AB"))}},
	    {"FFont", "BreakLines", {none, VMValue(FString("AB AB")), VMValue(12)}},
	    {"_Screen", "DrawChar", {none, VMValue(5), VMValue(0.0), VMValue(0.0), VMValue('B')}},
	    {"_Screen", "DrawText", {none, VMValue(5), VMValue(0.0), VMValue(0.0), VMValue(FString("AB"))}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		std::vector<VMValue> args = c.args;
		// The int return slot is never written, since every call is expected to abort first.
		int result = 0;
		VMReturn ret;
		ret.IntAt(&result);
		EXPECT_THROW(FindNativeRecord(c.cls, c.name)->Function(args.data(), defaults, int(args.size()), &ret, 1),
		    CVMAbortException);
	}
	// Unlike the refused calls in the earlier test, an abort leaves no draw call logged.
	EXPECT_EQ(screen->DrawCalls.Size(), 0u);
}

} // namespace

/*
 * Tests the colour helpers in three ways. V_GetColorFromString parses hexadecimal text, and with a
 * palette pointer it returns an index from the global ColorMatcher. V_GetColorStringByName looks
 * names up in the X11R6RGB lump of the archives loaded into the global Wads, and reports problems
 * through the print output that PrintCapture collects. The fixture writes a one-lump archive into
 * a temporary directory and loads it, and TearDown empties Wads so each test starts with no
 * archives.
 */
#include "console/v_getcolor.h"

#include <gtest/gtest.h>

#include <string>

#include "core/colormatcher.h"
#include "core/sc_man.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"

namespace
{

// A colour database with a comment, names with spaces and trailing blanks.
const char *const Database =
    "! colours of the test\n"
    "255 250 250\t\tsnow\n"
    "  119 136 153   Light Slate Gray  \n"
    "!0 0 0 commented out\n"
    "0 0 128\t\tnavy blue\n"
    "10 20 30 last";

class ColorNameTest : public ::testing::Test
{
protected:
	// Clearing Wads here matters for NoLumpsLoadedGivesNothing, which expects no archive at all
	// rather than one that lacks the lump.
	void TearDown() override { Wads.DeleteAll(); }

	void Load(const WadBuilder &wad)
	{
		TArray<FString> files;
		// WriteArchive returns the path of the written file, and InitMultipleFiles takes a list of
		// paths, so the single path is wrapped in a TArray.
		files.Push(FString(WriteArchive(Dir, "colors.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
	}

	TempDir Dir;
};

} // namespace

TEST(ColorText, ParsesTheHexadecimalForms)
{
	struct Case
	{
		const char *text;
		int expected;
		const char *printed;
	};
	// Short forms double each digit, so #f80 gives ff 88 00. Space-separated parts are read as
	// separate components: "12345 5 6" keeps 12 from the first part and doubles the single digits
	// to 55 and 66. With a trailing blank, "ff8000 " gives 0xff0000. A bad part is printed as a
	// bad hex number and counts as 00.
	const Case cases[] = {
		{"#ff8000", 0xff8000, ""},
		{"ff8000", 0xff8000, ""},
		{"#f80", 0xff8800, ""},
		{"#ff80", 0, ""},
		{"#", 0, ""},
		{"0x1234", 0x001234, ""},
		{" -0012", 0xffffee, ""},
		{"ff 80 0", 0xff8000, ""},
		{"f 8 0", 0xff8800, ""},
		{"12345 5 6", 0x125566, ""},
		{"\tab\ncd", 0xabcd00, ""},
		{"ff8000 ", 0xff0000, ""},
		{"", 0, ""},
		{"zz 10 10", 0x001010, "Bad hex number: zz\n"},
		{"#ggeeff", 0x00eeff, "Bad hex number: gg\n"},
	};
	for (const Case &c : cases)
	{
		// A new capture per case, so each expected message is compared against that call's output
		// alone.
		PrintCapture capture;
		EXPECT_EQ(V_GetColorFromString(nullptr, c.text), c.expected) << '"' << c.text << '"';
		EXPECT_EQ(capture.Text(), c.printed) << '"' << c.text << '"';
	}
}

TEST(ColorText, WithAPalettePointerGivesTheMatchersIndex)
{
	// The same colour sits at indices 0, 9 and 255, but the answer is 9, so indices 0 and 255 are
	// never chosen here.
	uint32_t pal[256] = {};
	pal[0] = 0xff8000;
	pal[9] = 0xff8000;
	pal[255] = 0xff8000;
	ColorMatcher.SetPalette(pal);
	EXPECT_EQ(V_GetColorFromString(pal, "#ff8000"), 9);
	// The pointer only selects the mode; the matcher's palette is searched.
	uint32_t other[256] = {};
	EXPECT_EQ(V_GetColorFromString(other, "#ff8000"), 9);
	// With no palette in the matcher, the same call gives 1 instead of 9.
	ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	EXPECT_EQ(V_GetColorFromString(pal, "#ff8000"), 1);
}

TEST_F(ColorNameTest, NamesMatchWholeAndWithoutCase)
{
	Load(WadBuilder().Lump("X11R6RGB", TextBytes(Database)));
	struct Case
	{
		const char *name;
		const char *expected;
	};
	// A name must match the whole name field, ignoring case. Blanks around the name are dropped,
	// lines starting with "!" are skipped, and a last line with no newline is still read. The
	// result is "#rrggbb" in lower case, so 10 20 30 becomes #0a141e.
	const Case cases[] = {
		{"light slate gray", "#778899"},
		{"LIGHT SLATE GRAY", "#778899"},
		{"Light Slate", ""},
		{"snow", "#fffafa"},
		{"navy blue", "#000080"},
		{"last", "#0a141e"},
		{"0 0 0 commented out", ""},
		{"nowhere", ""},
	};
	for (const Case &c : cases)
	{
		PrintCapture capture;
		EXPECT_STREQ(V_GetColorStringByName(c.name).GetChars(), c.expected) << c.name;
		EXPECT_EQ(capture.Text(), "") << c.name;
	}
	EXPECT_EQ(V_GetColor(nullptr, "Navy Blue"), 0x000080);
	EXPECT_EQ(V_GetColor(nullptr, "ff 80 0"), 0xff8000);
}

TEST_F(ColorNameTest, MissingAndCorruptLumpsAreReported)
{
	struct Case
	{
		const char *what;
		const char *lump; // null: none
		const char *printed;
	};
	// In the second case, "wanted" is not on the first line, so the lookup reaches the bad line
	// and reports it. In the third case, "wanted" is found on line one and the bad line after it
	// is never read, so nothing is printed.
	const Case cases[] = {
		{"missing", nullptr, "X11R6RGB lump not found\n"},
		{"letter for a number", "1 2 3 snow\n255 0 x bad\n", "X11R6RGB lump is corrupt\n"},
		{"corrupt after the name", "1 2 3 wanted\n255 0 x bad\n", ""},
	};
	for (const Case &c : cases)
	{
		WadBuilder wad;
		// Gives the archive a lump even in the case where X11R6RGB is left out.
		wad.Lump("OTHER", 4);
		if (c.lump != nullptr)
			wad.Lump("X11R6RGB", TextBytes(c.lump));
		Load(wad);
		PrintCapture capture;
		FString result = V_GetColorStringByName("wanted");
		// The result is empty exactly when there is no lump or something was printed.
		EXPECT_EQ(result.IsEmpty(), c.lump == nullptr || c.printed[0] != '\0') << c.what;
		EXPECT_EQ(capture.Text(), c.printed) << c.what;
		Wads.DeleteAll();
	}
}

TEST_F(ColorNameTest, ScriptPositionsGetWarnings)
{
	Load(WadBuilder().Lump("X11R6RGB", TextBytes("255 0 x\n")));
	PrintCapture capture;
	// With a script position, the corruption report carries its line number, 12, so the test
	// searches the text for it.
	FScriptPosition pos(FString("DEFS"), 12);
	EXPECT_TRUE(V_GetColorStringByName("red", &pos).IsEmpty());
	std::string text = capture.Text();
	EXPECT_NE(text.find("X11R6RGB lump is corrupt"), std::string::npos) << text;
	EXPECT_NE(text.find("12"), std::string::npos) << text;
}

TEST_F(ColorNameTest, TheLumpIsReadOnEveryCall)
{
	// Loading a different lump under the same name changes the answer, so each lookup reads the
	// lump again and keeps no table between calls.
	Load(WadBuilder().Lump("X11R6RGB", TextBytes("1 2 3 first\n")));
	EXPECT_STREQ(V_GetColorStringByName("first").GetChars(), "#010203");
	Wads.DeleteAll();
	Load(WadBuilder().Lump("X11R6RGB", TextBytes("4 5 6 first\n")));
	EXPECT_STREQ(V_GetColorStringByName("first").GetChars(), "#040506");
}

TEST(ColorNames, NoLumpsLoadedGivesNothing)
{
	PrintCapture capture;
	// With no archives loaded at all, the lookup fails quietly, unlike the loaded-but-missing
	// case, which prints "lump not found".
	EXPECT_TRUE(V_GetColorStringByName("snow").IsEmpty());
	EXPECT_EQ(capture.Text(), "");
}

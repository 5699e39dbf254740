/*
 * Tests how V_InitFontColors reads TEXTCOLO lumps into the global colour tables and how
 * V_ParseFontColor reads an escape. Each text is written to a WAD of its own and loaded in order,
 * so later texts act as later lumps. TearDown closes the WADs, clears the game flags and reads
 * again, so the tables do not carry over. The cases cover names that share a colour, segments with
 * and without positions, console ranges and flat log colours, redefinition by a later lump, the
 * skip under a game flag, every error message, escape parsing and the engine's own archive.
 */
#include "video/v_textcolors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/i_error.h"
#include "video/gi.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "video/v_colormaps.h"
#include "support/program_runner.h"

namespace
{

class TextColorTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		Wads.DeleteAll();
		gameinfo.flags = 0;
		// Reading again with no WADs loaded resets the global tables for the next test.
		V_InitFontColors();
	}

	// One WAD per text, each holding it as a TEXTCOLO lump.
	void Load(std::initializer_list<const char *> texts)
	{
		TArray<FString> files;
		int n = 0;
		for (const char *text : texts)
		{
			// Numbered names keep the files apart and loaded in the order given.
			const std::string name = "colors" + std::to_string(n++) + ".wad";
			files.Push(FString(WriteArchive(Dir, name, WadBuilder().Lump("TEXTCOLO", TextBytes(text)).Build()).c_str()));
		}
		Wads.InitMultipleFiles(files);
	}

	// The message of the error reading raises, or empty.
	std::string ReadError()
	{
		try
		{
			V_InitFontColors();
		}
		catch (const CRecoverableError &err)
		{
			// Only CRecoverableError is caught; a text that is accepted gives an empty string.
			return err.GetMessage();
		}
		return "";
	}

	TempDir Dir;
};

struct Segment
{
	int start, end;
	uint32_t from, to;
};

uint32_t VTextcolorsRgb(const uint8_t *c)
{
	// Packs the three bytes as 0xRRGGBB; for example, bytes 0x10, 0x20, 0x30 give 0x102030.
	return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

void ExpectSegment(const TextRangeParm &parm, Segment expected)
{
	EXPECT_EQ(parm.RangeStart, expected.start);
	EXPECT_EQ(parm.RangeEnd, expected.end);
	EXPECT_EQ(VTextcolorsRgb(parm.Start), expected.from);
	EXPECT_EQ(VTextcolorsRgb(parm.End), expected.to);
}

} // namespace

TEST_F(TextColorTest, NamesShareRangesAndGetDefaultConsoleSegments)
{
	Load({"First Other { \"#102030\" \"#ffffff\" }\n"
	      "Second { \"#000000\" \"#ff0000\" 0 128 \"#ff0000\" \"#ffff00\" 129 256\n"
	      "         Console: \"#000010\" \"#0000ff\" Flat: \"#123456\" }\n"
	      "Untranslated { }\n"});
	V_InitFontColors();
	EXPECT_EQ(NumTextColors, 3);
	// Names match without regard to case, several names share one colour, untranslated takes the
	// next index here, and an unknown name gives 11.
	EXPECT_EQ(V_FindFontColor("first"), 0);
	EXPECT_EQ(V_FindFontColor("OTHER"), 0);
	EXPECT_EQ(V_FindFontColor("Second"), 1);
	EXPECT_EQ(V_FindFontColor("Untranslated"), 2);
	EXPECT_EQ(V_FindFontColor("Missing"), 11);

	// RangeParms[0] holds the normal segments of the colours in order: First's one, then Second's
	// two. RangeParms[1] holds the console segments, where First, which has none of its own, gets
	// a black-to-white ramp. Each list ends in an entry whose RangeStart is -1, and a range
	// without positions covers 0 to 256.
	ASSERT_EQ(RangeParms[0].Size(), 4u);
	ExpectSegment(RangeParms[0][0], {0, 256, 0x102030, 0xffffff});
	ExpectSegment(RangeParms[0][1], {0, 128, 0x000000, 0xff0000});
	ExpectSegment(RangeParms[0][2], {129, 256, 0xff0000, 0xffff00});
	EXPECT_EQ(RangeParms[0][3].RangeStart, -1);
	ASSERT_EQ(RangeParms[1].Size(), 3u);
	ExpectSegment(RangeParms[1][0], {0, 256, 0x000000, 0xffffff});
	ExpectSegment(RangeParms[1][1], {0, 256, 0x000010, 0x0000ff});
	EXPECT_EQ(RangeParms[1][2].RangeStart, -1);

	// Second's Flat colour is its log colour; First has none, and indexes outside the table give
	// the same default.
	EXPECT_EQ(PalEntryValue(V_LogColorFromColorRange(0)), 0xDFDFDFu);
	EXPECT_EQ(PalEntryValue(V_LogColorFromColorRange(1)), 0x123456u);
	EXPECT_EQ(PalEntryValue(V_LogColorFromColorRange(3)), 0xDFDFDFu);
	EXPECT_EQ(PalEntryValue(V_LogColorFromColorRange(-1)), 0xDFDFDFu);
	// The map is kept ordered by name index.
	for (unsigned i = 1; i < TextColorMap.Size(); i++)
		EXPECT_LT(TextColorMap[i - 1].Name.GetIndex(), TextColorMap[i].Name.GetIndex());
}

TEST_F(TextColorTest, ALaterLumpRedefinesANameInPlace)
{
	Load({"One { \"#000000\" \"#ffffff\" } Two { \"#000000\" \"#00ff00\" }",
	      "One { \"#000000\" \"#ff0000\" Flat: \"#010203\" } Three { \"#000000\" \"#0000ff\" }"});
	V_InitFontColors();
	// One keeps index 0 and takes the later lump's end colour and Flat, while Three is added after
	// Two.
	EXPECT_EQ(NumTextColors, 3);
	EXPECT_EQ(V_FindFontColor("One"), 0);
	EXPECT_EQ(V_FindFontColor("Two"), 1);
	EXPECT_EQ(V_FindFontColor("Three"), 2);
	EXPECT_EQ(VTextcolorsRgb(RangeParms[0][0].End), 0xff0000u);
	EXPECT_EQ(PalEntryValue(V_LogColorFromColorRange(0)), 0x010203u);
}

TEST_F(TextColorTest, TheBaseGameMaySkipItsOwnRanges)
{
	Load({"Engine { \"#000000\" \"#ffffff\" }", "Engine Base { \"#000000\" \"#ff0000\" }"});
	V_InitFontColors();
	EXPECT_EQ(V_FindFontColor("Base"), 0);
	// With this flag set the second lump's definitions are not read, so Base is unknown and Engine
	// keeps the first lump's white end.
	gameinfo.flags = 0x100;
	V_InitFontColors();
	EXPECT_EQ(NumTextColors, 1);
	EXPECT_EQ(V_FindFontColor("Base"), 11);
	EXPECT_EQ(VTextcolorsRgb(RangeParms[0][0].End), 0xffffffu);
}

TEST_F(TextColorTest, EveryRuleHasItsMessage)
{
	struct Case
	{
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{"A { \"#000000\" \"#ffffff\" 1 256 }", "The first color range must start at position 0"},
		{"A { \"#000000\" \"#ffffff\" 0 257 }", "The color range must be within positions [0,256]"},
		{"A { \"#000000\" \"#ffffff\" 0 128 \"#000000\" \"#ffffff\" 300 301 }",
		    "The color range must be within positions [0,256]"},
		{"A { \"#000000\" \"#ffffff\" 0 128 \"#000000\" \"#ffffff\" 128 256 }",
		    "The color range must not start before the previous one ends"},
		{"A { \"#000000\" \"#ffffff\" 0 0 }", "The color range end position must be larger than the start position"},
		{"A { \"#000000\" \"#ffffff\" \"#000000\" \"#ffffff\" }", "The color has too many ranges"},
		{"Untranslated B { }", "The \"untranslated\" color may not have any other names"},
		{"A { \"#000000\" \"#ffffff\" Console: \"#000000\" \"#ffffff\" Console: }",
		    "Each color may only have one set of console ranges"},
		{"A { Console: \"#000000\" \"#ffffff\" }", "There must be at least one normal range for a color"},
		{"untranslated { \"#000000\" \"#ffffff\" }", "The \"untranslated\" color must be left undefined"},
	};
	for (const Case &c : cases)
	{
		Load({c.text});
		const std::string error = ReadError();
		EXPECT_NE(error.find(c.message), std::string::npos) << c.text << "\n" << error;
		// Every message names the lump it came from.
		EXPECT_NE(error.find("TEXTCOLO"), std::string::npos) << error;
		// Closed here so that the next case reads only its own text.
		Wads.DeleteAll();
	}
	// Accepted: consecutive positions, and a console set that starts over.
	Load({"A { \"#000000\" \"#ffffff\" 0 128 \"#000000\" \"#ffffff\" 129 256 Console: \"#000000\" \"#ffffff\" 0 10 }"});
	EXPECT_EQ(ReadError(), "");
}

TEST_F(TextColorTest, EscapesSelectRanges)
{
	Load({"Alpha { \"#000000\" \"#ffffff\" } Beta { \"#000000\" \"#ff0000\" }"});
	V_InitFontColors();
	struct Case
	{
		const char *text;
		int range;
		int consumed;
	};
	// Letters in either case give A as 0 up to Z as 25. A bracketed name is read up to the bracket
	// or the text's end, and an unknown or empty name gives 11. An unknown character gives -1
	// after one byte, and empty text gives -1 after none.
	const Case cases[] = {
		{"Ax", 0, 1}, {"cx", 2, 1}, {"z", 25, 1}, {"Z", 25, 1},
		{"-x", 7, 1}, {"+x", 8, 1}, {"*", 3, 1}, {"!", 3, 1},
		{"[Beta]x", 1, 6}, {"[beta", 1, 5}, {"[Nothing]", 11, 9}, {"[]", 11, 2},
		{"?x", -1, 1}, {"", -1, 0},
	};
	for (const Case &c : cases)
	{
		const uint8_t *text = reinterpret_cast<const uint8_t *>(c.text);
		const uint8_t *position = text;
		// The second and third arguments come back for '-' and '+', as the 7 and 8 in the cases
		// show.
		EXPECT_EQ(V_ParseFontColor(position, 7, 8), c.range) << c.text;
		EXPECT_EQ(position - text, c.consumed) << c.text;
	}
}

TEST_F(TextColorTest, TheEngineDataNamesEveryLetter)
{
	// The engine's own archive, built next to the program.
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	Wads.InitMultipleFiles(files);
	ASSERT_GE(Wads.CheckNumForName("TEXTCOLO"), 0);
	V_InitFontColors();
	// One colour for each letter A to Z.
	EXPECT_EQ(NumTextColors, 26);
	struct Case
	{
		const char *name;
		char letter;
	};
	const Case cases[] = {
		{"Gray", 'C'}, {"Green", 'D'}, {"Gold", 'F'}, {"Red", 'G'}, {"Blue", 'H'},
		{"White", 'J'}, {"Yellow", 'K'}, {"Untranslated", 'L'}, {"Cyan", 'V'},
	};
	for (const Case &c : cases)
		EXPECT_EQ(V_FindFontColor(c.name), c.letter - 'A') << c.name;
	// Each number from 0 to 25 must belong to exactly one map entry, so no two names in the engine
	// data share a colour.
	std::vector<int> seen(26, 0);
	for (const TranslationMap &entry : TextColorMap)
		seen[entry.Number]++;
	for (int n = 0; n < 26; n++)
		EXPECT_EQ(seen[n], 1) << n;
}

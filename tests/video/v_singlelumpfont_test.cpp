#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/font_builder.h"
#include "video/font_testing.h"
#include "video/v_fontchars.h"
#include "video/v_fontformats.h"

namespace
{

class SingleLumpFontTest : public GreyRangesTest
{
protected:
	void TearDown() override
	{
		while (FFont::FirstFont != nullptr)
			delete FFont::FirstFont;
		Wads.DeleteAll();
		GreyRangesTest::TearDown();
	}

	// Loads one WAD of the lumps; returns the number of the first.
	int Load(const std::vector<std::pair<std::string, Bytes>> &lumps)
	{
		WadBuilder wad;
		for (const auto &[name, data] : lumps)
			wad.Lump(name, data);
		TArray<FString> files;
		files.Push(FString(WriteArchive(Dir, "fonts.wad", wad.Build()).c_str()));
		Wads.InitMultipleFiles(files);
		return Wads.CheckNumForName(lumps[0].first.c_str());
	}

	FSingleLumpFont *Font(const Bytes &lump)
	{
		return new FSingleLumpFont("TestFont", Load({{"TESTFONT", lump}}));
	}

	// A glyph's pixels as drawn: column by column.
	static std::vector<int> Pixels(FTexture *pic)
	{
		const uint8_t *p = pic->GetPixels();
		return std::vector<int>(p, p + size_t(pic->Width) * pic->Height);
	}

	TempDir Dir;
};

using Ints = std::vector<int>;

TEST_F(SingleLumpFontTest, Fon1NumbersItsBrightnessLevels)
{
	// 2 x 2 glyphs, rows top first.
	FFont *font = Font(Fon1Lump(2, 2, {{'A', {0, 5, 9, 5}}, {'B', {200, 200, 0, 0}}}));
	EXPECT_EQ(font->GetHeight(), 2);
	EXPECT_EQ(font->GetSpaceWidth(), 2);
	EXPECT_EQ(font->GetCharWidth('Z'), 2);
	EXPECT_EQ(font->GetNumColors(), 4);
	// Column-major, values 5, 9 and 200 numbered 1, 2, 3.
	EXPECT_EQ(Pixels(font->GetChar('A', nullptr)), (Ints{0, 2, 1, 1}));
	EXPECT_EQ(Pixels(font->GetChar('B', nullptr)), (Ints{3, 0, 3, 0}));
	// A blank code still has its (empty) glyph.
	ASSERT_NE(font->GetChar(' ', nullptr), nullptr);
	EXPECT_EQ(Pixels(font->GetChar(' ', nullptr)), (Ints{0, 0, 0, 0}));
	// Level 200 has luminosity 199 / 254: range 5 (black to 100) gives 78.
	EXPECT_EQ(font->GetColorTranslation(5)->Palette[3].r, (100 * ((int(199.0 / 254 * 256) * 256) / 256)) >> 8);
	// The untranslated range draws like range 0.
	FRemapTable *untranslated = font->GetColorTranslation(11);
	for (int j = 0; j < 4; j++)
		EXPECT_EQ(untranslated->Remap[j], font->GetColorTranslation(0)->Remap[j]);
}

TEST_F(SingleLumpFontTest, Fon2ReadsItsHeaderWidthsAndPalette)
{
	FFont *font = Font(Fon2Lump("height 2\nkerning -1\ncolor 1 10 10 10\ncolor 2 90 90 90\n"
	                            "glyph 65\n#2\n5.\nglyph 66\nwidth 0\nglyph 67\n.\n.\n"));
	EXPECT_EQ(font->GetHeight(), 2);
	EXPECT_EQ(font->GetFirstCode(), 'A');
	EXPECT_EQ(font->GetLastCode(), 'C');
	EXPECT_EQ(font->GetDefaultKerning(), -1);
	EXPECT_EQ(font->GetNumColors(), 3);
	// A pixel above the highest index draws as it.
	EXPECT_EQ(Pixels(font->GetChar('A', nullptr)), (Ints{1, 2, 2, 0}));
	// Width 0: no glyph, advance 0.
	int width = -1;
	EXPECT_EQ(font->GetChar('B', &width), nullptr);
	EXPECT_EQ(width, 0);
	// The untranslated range shows the font's own colours.
	EXPECT_EQ(font->GetColorTranslation(11)->Remap[2], 90);
	EXPECT_EQ(font->GetColorTranslation(11)->Palette[1].r, 10);
	// Stretched: the darker colour is 0, the brighter 1.
	EXPECT_EQ(font->GetColorTranslation(3)->Palette[1].r, 0);
	EXPECT_EQ(font->GetColorTranslation(3)->Palette[2].r, 60);
}

TEST_F(SingleLumpFontTest, GlyphsDecodeOnDemandAndWrapWideColumns)
{
	FFont *font = Font(Fon2Lump("height 2\ncolor 1 10 10 10\ncolor 2 90 90 90\ncolor 3 200 200 200\n"
	                            "glyph 65\n123\n3.1\n"));
	FTexture *a = font->GetChar('A', nullptr);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(Pixels(a), (Ints{1, 3, 2, 0, 3, 1}));
	// Width 3: columns from 3 on read column 1 (the width mask), spans too.
	const FTexture::Span *spans = nullptr;
	const FTexture::Span *wrapped = nullptr;
	const uint8_t *column = a->GetColumn(1, &spans);
	EXPECT_EQ(a->GetColumn(7, &wrapped), column);
	EXPECT_EQ(wrapped, spans);
	EXPECT_EQ(spans[0].Top, 0);
	EXPECT_EQ(spans[0].Length, 1);
	EXPECT_EQ(spans[1].Length, 0);
	// Unloading frees the pixels, which come back the same.
	a->Unload();
	EXPECT_EQ(Pixels(a), (Ints{1, 3, 2, 0, 3, 1}));
}

TEST_F(SingleLumpFontTest, Fon2SpaceWidthRules)
{
	const struct
	{
		const char *name;
		std::string glyphs;
		int spacewidth;
	} cases[] = {
		{"the space's own width", "glyph 32\nwidth 7\nglyph 78\n#####\n", 7},
		{"half the N, rounded up", "glyph 65\n#\nglyph 78\n#####\nglyph 90\n##\n", 3},
		// 33..77 without N: 45 codes, widths summing to 6.
		{"two thirds of the mean", "glyph 33\n######\nglyph 77\nwidth 0\n", (2 * 6) / (3 * 45)},
		{"two thirds of a wide mean", "glyph 33\n" + std::string(90, '#') + "\nglyph 34\nwidth 0\n", 30},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		FFont *font = Font(Fon2Lump("height 1\ncolor 1 255 255 255\n" + c.glyphs));
		EXPECT_EQ(font->GetSpaceWidth(), c.spacewidth);
		delete font;
		Wads.DeleteAll();
	}
}

TEST_F(SingleLumpFontTest, OneColourFontsDrawInTheBrightestColourOfEveryRange)
{
	FFont *font = Font(Fon2Lump("height 1\ncolor 1 100 100 100\nglyph 65\n#\n"));
	EXPECT_EQ(font->GetColorTranslation(5)->Palette[1].r, 100);
	EXPECT_EQ(font->GetColorTranslation(10)->Palette[1].r, 200);
}

TEST_F(SingleLumpFontTest, BmfReadsRecordsOffsetsAndItsSixBitPalette)
{
	// File entries: 0 bright (63 -> 255), 1 dark (16 -> 65), 2 middle
	// (32 -> 130); pixel value k is file entry k - 1.
	const std::vector<uint8_t> palette{63, 63, 63, 16, 16, 16, 32, 32, 32};
	std::vector<BmfRecord> records{
		{'A', 2, 1, 1, -2, 3, {1, 2}},
		{'N', 1, 1, 0, 0, 6, {3}},   // 3 is the palette count: drawn as 2
		{'Q', 0, 0, 0, 0, 4, {}},    // advance only: counts, no glyph
		{'Z', 0, 0, 0, 0, 0, {}},    // counts for nothing
	};
	FFont *font = Font(BmfLump(5, 2, palette, records));
	EXPECT_EQ(font->GetHeight(), 5);
	EXPECT_EQ(font->GetDefaultKerning(), 2);
	EXPECT_EQ(font->GetFirstCode(), 'A');
	EXPECT_EQ(font->GetLastCode(), 'Q');
	EXPECT_EQ(font->GetNumColors(), 4);
	// No space record: the advance of N itself.
	EXPECT_EQ(font->GetSpaceWidth(), 6);
	FTexture *a = font->GetChar('A', nullptr);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->OffsetX, -1);
	EXPECT_EQ(a->OffsetY, 2);
	// Font colours sorted by brightness: dark 1, middle 2, bright 3.
	EXPECT_EQ(Pixels(a), (Ints{3, 1}));
	EXPECT_EQ(Pixels(font->GetChar('N', nullptr)), (Ints{1}));
	int width = 0;
	EXPECT_EQ(font->GetChar('Q', &width), nullptr);
	EXPECT_EQ(width, 4);
	EXPECT_EQ(font->GetColorTranslation(11)->Palette[1].r, 65);
	EXPECT_EQ(font->GetColorTranslation(11)->Palette[2].r, 130);
	EXPECT_EQ(font->GetColorTranslation(11)->Palette[3].r, 255);
}

TEST_F(SingleLumpFontTest, BmfSpaceWidthWithoutSpaceOrN)
{
	FFont *font = Font(BmfLump(1, 0, {63, 63, 63}, {{'A', 3, 1, 0, 0, 3, {1, 1, 1}}, {'D', 6, 1, 0, 0, 6, {}}}));
	EXPECT_EQ(font->GetSpaceWidth(), (2 * 9) / (3 * 4));
}

TEST_F(SingleLumpFontTest, BmfWithoutPaletteClampsPixelsToZero)
{
	FFont *font = Font(BmfLump(1, 0, {}, {{'A', 2, 1, 0, 0, 2, {0, 7}}}));
	EXPECT_EQ(font->GetNumColors(), 1);
	EXPECT_EQ(Pixels(font->GetChar('A', nullptr)), (Ints{0, 0}));
}

TEST_F(SingleLumpFontTest, UnusableLumpsEndTheProgram)
{
	Bytes fon2 = Fon2Lump("height 1\ncolor 1 255 255 255\nglyph 65\n#\n");
	Bytes backwards = fon2;
	backwards[6] = 'C';
	backwards[7] = 'A';
	// One glyph and two colours: the palette's last byte is cut off.
	Bytes fon2palette = fon2;
	fon2palette.resize(12 + 2 + 3 * 2 - 1);
	Bytes bmfpast = BmfLump(1, 0, {63, 63, 63}, {{'A', 2, 2, 0, 0, 2, {1, 1, 1, 1}}});
	bmfpast.resize(bmfpast.size() - 1);
	Bytes bmftable = BmfLump(1, 0, {63, 63, 63}, {});
	bmftable[16] = 200; // a palette past the end
	const struct
	{
		const char *name;
		Bytes lump;
		const char *message;
	} cases[] = {
		{"empty", {}, "TestFont is not a recognizable font"},
		{"FON3", {'F', 'O', 'N', '3', 1, 0, 1, 0}, "TestFont is not a recognizable font"},
		{"last before first - 1", backwards, "TestFont is not a recognizable font"},
		{"FON2 palette past the end", fon2palette, "TestFont is not a recognizable font"},
		{"BMF record past the end", bmfpast, "TestFont is not a recognizable font"},
		{"BMF palette past the end", bmftable, "TestFont is not a recognizable font"},
		{"BMF without characters", BmfLump(1, 0, {63, 63, 63}, {{'A', 0, 0, 0, 0, 0, {}}}),
		 "BMF font defines no characters"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		const int lump = Load({{"TESTFONT", c.lump}});
		EXPECT_EXIT(FSingleLumpFont("TestFont", lump), testing::ExitedWithCode(255), c.message);
		Wads.DeleteAll();
	}
}

// Lumps that end inside their glyph data; the headers stay whole.
struct CutFont
{
	const char *name;
	Bytes lump;
	size_t header;
};

std::vector<CutFont> CutFonts()
{
	return {
	    {"FON1", Fon1Lump(1, 2, {{'A', {3, 4}}}), 8},
	    {"FON2", Fon2Lump("height 2\ncolor 1 255 255 255\ncolor 2 1 1 1\nglyph 65\n#2\n21\nglyph 66\n##\n##\n"), 25},
	};
}

TEST(FontRuns, StreamsCutShortAtEveryLengthAreRefused)
{
	for (const CutFont &font : CutFonts())
	{
		const int width = font.name[3] == '1' ? 1 : 2;
		// Walks every glyph as the loaders do; true when all are whole.
		auto whole = [&](const Bytes &lump) {
			size_t pos = font.header;
			for (int glyph = 0; glyph < (font.name[3] == '1' ? 256 : 2); glyph++)
			{
				const int64_t end = V_DecodeFontRLE(lump.data(), lump.size(), pos, uint64_t(width) * 2, nullptr);
				if (end < 0)
					return false;
				pos = size_t(end);
			}
			return pos == lump.size();
		};
		ASSERT_TRUE(whole(font.lump)) << font.name;
		for (size_t length = font.header; length < font.lump.size(); length++)
			EXPECT_FALSE(whole(Bytes(font.lump.begin(), font.lump.begin() + long(length))))
			    << font.name << " cut to " << length;
	}
	// A stream that produces more than its pixels is refused as well.
	const Bytes runs{0x02, 1, 2, 3};
	EXPECT_EQ(V_DecodeFontRLE(runs.data(), runs.size(), 0, 2, nullptr), -1);
	EXPECT_EQ(V_DecodeFontRLE(runs.data(), runs.size(), 0, 3, nullptr), 4);
}

TEST_F(SingleLumpFontTest, StreamsCutShortEndTheProgram)
{
	for (const CutFont &font : CutFonts())
	{
		// The first byte of data, one in the middle and the last.
		for (size_t length : {font.header, (font.header + font.lump.size()) / 2, font.lump.size() - 1})
		{
			SCOPED_TRACE(std::string(font.name) + " cut to " + std::to_string(length));
			const int lump = Load({{"CUT", Bytes(font.lump.begin(), font.lump.begin() + long(length))}});
			EXPECT_EXIT(FSingleLumpFont("TestFont", lump), testing::ExitedWithCode(255),
			    "Overflow decompressing char [0-9]+ \\(.*\\) of TestFont");
			Wads.DeleteAll();
		}
	}
}

TEST_F(SingleLumpFontTest, AHugeHeaderInAShortLumpFailsWithoutAllocating)
{
	Bytes lump{'F', 'O', 'N', '1', 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0};
	const int number = Load({{"TESTFONT", lump}});
	EXPECT_EXIT(FSingleLumpFont("TestFont", number), testing::ExitedWithCode(255), "Overflow decompressing char 0");
}

} // namespace

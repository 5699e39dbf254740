#include "video/v_font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "support/palette_builder.h"
#include "support/texture_builder.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

namespace
{

// Every character one pixel wide, with an optional kerning.
class OnePixelFont : public FFont
{
public:
	explicit OnePixelFont(int kerning = 0)
	{
		SpaceWidth = 1;
		Kerning = kerning;
	}
};

std::vector<std::string> Break(const char *text, int width, bool preservecolor = false)
{
	OnePixelFont font;
	unsigned count = 99;
	FBrokenLines *lines = V_BreakLines(&font, width, reinterpret_cast<const uint8_t *>(text), preservecolor, &count);
	std::vector<std::string> rows;
	for (FBrokenLines *row = lines; row->Width != -1; row++)
	{
		EXPECT_EQ(row->Width, font.StringWidth(row->Text.GetChars()));
		rows.push_back(row->Text.GetChars());
	}
	EXPECT_EQ(count, rows.size());
	V_FreeBrokenLines(lines);
	return rows;
}

TEST(Font, StringWidth)
{
	OnePixelFont font;
	EXPECT_EQ(font.StringWidth("abc"), 3);
	EXPECT_EQ(font.StringWidth("\034Gab\034[Red]c"), 3);
	EXPECT_EQ(font.StringWidth("ab\nabcd\nx"), 4);
	EXPECT_EQ(font.StringWidth("ab\034"), 2);
	EXPECT_EQ(font.StringWidth("ab\034[unended"), 2);
	OnePixelFont kerned(1);
	EXPECT_EQ(kerned.StringWidth("abc"), 6);
}

TEST(Font, BreakLines)
{
	using Rows = std::vector<std::string>;
	const struct
	{
		const char *name;
		const char *text;
		int width;
		Rows rows;
	} cases[] = {
		{"fits", "hello world", 20, {"hello world"}},
		{"breaks at the last blank", "aaaa bbbb", 6, {"aaaa", "bbbb"}},
		{"narrower than any character", "abc", 0, {"a", "b", "c"}},
		{"a long word is split", "abcdefgh", 3, {"abc", "def", "gh"}},
		{"line feeds force breaks", "a\nb", 20, {"a", "b"}},
		{"two line feeds make an empty line", "a\n\nb", 20, {"a", "", "b"}},
		{"whitespace after the last line feed", "a\n   ", 20, {"a"}},
		{"trailing blanks of a last line stay", "ab  ", 20, {"ab  "}},
		{"an escape alone at the end counts", "ab\n\034", 20, {"ab", "\034"}},
		{"an escape inside a word", "ab\034Gcd ef", 20, {"ab\034Gcd ef"}},
		{"a bracket that never closes", "ab \034[Red", 20, {"ab \034[Red"}},
		{"width 1", "ab c", 1, {"a", "b", "c"}},
		{"three line feeds", "a\n\n\nb", 20, {"a", "", "", "b"}},
		{"blanks before a line feed are dropped", "ab  \ncd", 20, {"ab", "cd"}},
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Break(c.text, c.width), c.rows);
	}
}

TEST(Font, BreakLinesCarriesColours)
{
	using Rows = std::vector<std::string>;
	EXPECT_EQ(Break("\034Gab\ncd", 20, false), (Rows{"\034Gab", "cd"}));
	EXPECT_EQ(Break("\034Gab\ncd", 20, true), (Rows{"\034Gab", "\034Gcd"}));
	// Across a wrap the colour is always carried.
	EXPECT_EQ(Break("\034[Red]aaaa bbbb", 6, false), (Rows{"\034[Red]aaaa", "\034[Red]bbbb"}));
	// An escape inside a word that moves on is carried and also stays in place.
	EXPECT_EQ(Break("aaa b\034Hbb", 5, false), (Rows{"aaa", "\034Hb\034Hbb"}));
}

// Slots for codes first..last; the codes given get a glyph named after the
// code whose advance is the code minus 60.
class SlotFont : public FFont
{
public:
	SlotFont(int first, int last, std::initializer_list<int> withglyph, int spacewidth = 3, int kerning = 0)
	{
		ResizeSlots(first, last);
		SpaceWidth = spacewidth;
		Kerning = kerning;
		for (int code : withglyph)
		{
			Pics.push_back(std::make_unique<FTestTexture>(std::to_string(code).c_str(), TEXUSE_FontChar, 1, 1));
			Slot(code)->Texture = Pics.back().get();
			Slot(code)->XMove = code - 60;
		}
	}
	// The glyphs are the test's, gone before the base destructor runs.
	~SlotFont() override
	{
		for (GlyphSlot &slot : Glyphs)
			slot.Texture = nullptr;
	}
	void SetXMove(int code, int xmove) { Slot(code)->XMove = xmove; }
	int XMove(int code) const { return Slot(code)->XMove; }
	void Fix() { FixXMoves(); }

	// The code of the glyph drawn and the advance, or -1 without glyph.
	std::pair<int, int> Drawn(int code) const
	{
		int width = -99;
		FTexture *pic = GetChar(code, &width);
		return {pic != nullptr ? std::stoi(pic->Name.GetChars()) : -1, width};
	}

	std::vector<std::unique_ptr<FTestTexture>> Pics;
};

TEST(Font, GlyphLookupFallsBackToCapitalsAndBaseLetters)
{
	// Capitals, the accented capital E, and slots up to 255 without glyphs.
	SlotFont font('A', 255, {'A', 'C', 'E', 'S', 'Y', 'Z', 201});
	font.Fix();
	const struct
	{
		int code;
		std::pair<int, int> drawn;
	} cases[] = {
		{'A', {'A', 'A' - 60}},
		{'a', {'A', 'A' - 60}},   // a capital serves its small letter
		{233, {201, 201 - 60}},   // e acute: E acute first
		{232, {'E', 'E' - 60}},   // e grave: its capital is missing, so E
		{200, {'E', 'E' - 60}},
		{231, {'C', 'C' - 60}},   // c cedilla
		{199, {'C', 'C' - 60}},
		{-63, {'A', 'A' - 60}},   // a signed byte: 193, A acute
		{138, {'S', 'S' - 60}},
		{154, {-1, 'S' - 60}},    // s caron: one step only, to s, which has no glyph
		{159, {'Y', 'Y' - 60}},
		{247, {-1, 3}},           // never fall back
		{223, {-1, 3}},
		{215, {-1, 3}},
		{'1', {-1, 3}},           // below the first code
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.code);
		EXPECT_EQ(font.Drawn(c.code), c.drawn);
	}
	EXPECT_EQ(font.GetCharWidth('a'), 'A' - 60);
	EXPECT_EQ(font.GetCharCode(233, true), 201);
	EXPECT_EQ(font.GetCharCode(232, false), 232);
	EXPECT_EQ(font.GetCharCode(232, true), 'E');
}

TEST(Font, ACapitalsOnlyFontDrawsSmallLettersAsCapitals)
{
	SlotFont font('A', 'Z', {'A', 'B'});
	font.Fix();
	EXPECT_EQ(font.Drawn('a'), std::make_pair(int('A'), 'A' - 60));
	EXPECT_EQ(font.GetCharWidth('b'), 'B' - 60);
	// Outside the range and without a fallback: the space advance.
	EXPECT_EQ(font.Drawn('!'), std::make_pair(-1, 3));
}

TEST(Font, FixXMovesFillsOnlyUnsetSlots)
{
	SlotFont font(32, 255, {'A', 'E', 'S'}, 5);
	font.SetXMove('B', 9);
	font.Fix();
	EXPECT_EQ(font.XMove('a'), 'A' - 60);  // from the capital
	EXPECT_EQ(font.XMove('b'), 9);         // from the capital set earlier
	EXPECT_EQ(font.XMove('B'), 9);         // already set: kept
	EXPECT_EQ(font.XMove('C'), 5);         // <= 137: the space advance
	EXPECT_EQ(font.XMove(138), 'S' - 60);  // S caron
	EXPECT_EQ(font.XMove(200), 'E' - 60);  // E grave
	EXPECT_EQ(font.XMove(232), 'E' - 60);  // e grave: its capital's
	EXPECT_EQ(font.XMove(215), 5);         // no base letter
}

TEST(Font, StringWidthCountsKerningAfterEveryCharacter)
{
	SlotFont font('A', 'Z', {'A', 'B', 'C'}, 3, 2);
	font.Fix();
	const int a = 'A' - 60, b = 'B' - 60, c = 'C' - 60;
	EXPECT_EQ(font.StringWidth("AB\nC"), std::max(a + b + 4, c + 2));
	EXPECT_EQ(font.StringWidth("\034[Gold]C"), c + 2);
	EXPECT_EQ(font.StringWidth("C\034"), c + 2);
	EXPECT_EQ(font.StringWidth(""), 0);
}

// A palette of greys, the ranges given by hand.
class FontTranslationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		PaletteBytes pal(768);
		for (int i = 0; i < 256; i++)
			SetColor(pal, i, {uint8_t(i), uint8_t(i), uint8_t(i)});
		SetColor(pal, 77, {255, 0, 0});
		GPalette.SetPalette(pal.data());
		ColorMatcher.SetPalette(GPalette.Colors);
		SavedCount = NumTextColors;
		SavedRanges = RangeParms[0];
		// Range 0: black to white; ranges 1 to 10 and 12: red, in two
		// segments (0..128 dark, 129..256 bright).
		RangeParms[0].Clear();
		RangeParms[0].Push({0, 256, {0, 0, 0}, {255, 255, 255}});
		for (int i = 1; i < 12; i++)
		{
			if (i == 11)
				continue;
			RangeParms[0].Push({0, 128, {0, 0, 0}, {128, 0, 0}});
			RangeParms[0].Push({129, 256, {128, 0, 0}, {255, 0, 0}});
		}
		RangeParms[0].Push({0, 256, {0, 0, 255}, {0, 0, 255}});
		RangeParms[0].Push({-1, 0, {0, 0, 0}, {0, 0, 0}});
		NumTextColors = 13;
	}
	void TearDown() override
	{
		NumTextColors = SavedCount;
		RangeParms[0] = SavedRanges;
		ColorMatcher.SetPalette(static_cast<const uint32_t *>(nullptr));
	}

	int SavedCount = 0;
	TArray<TextRangeParm> SavedRanges;
};

class TranslatingFont : public FFont
{
public:
	using FFont::BuildTranslations;
	using FFont::SimpleTranslation;
	void SetColors(int n) { NumColors = n; }
};

TEST_F(FontTranslationTest, BuildTranslationsFollowsTheSegments)
{
	TranslatingFont font;
	const double luminosity[] = {0, 0, 0.5, 1.0};
	const uint8_t identity[] = {0, 10, 20, 30};
	font.BuildTranslations(luminosity, identity, &RangeParms[0][0], 4, nullptr);
	font.SetColors(4);

	FRemapTable *grey = font.GetColorTranslation(0);
	ASSERT_NE(grey, nullptr);
	EXPECT_EQ(grey->Remap[0], 0);
	EXPECT_EQ(grey->Palette[2].r, 127);  // (255 * 128) >> 8
	EXPECT_EQ(grey->Remap[2], 127);
	EXPECT_EQ(grey->Palette[3].r, 255);
	EXPECT_EQ(grey->Remap[3], 254); // the last entry is never matched

	// v = 128 lies in the first segment, 256 in the second.
	FRemapTable *red = font.GetColorTranslation(1);
	EXPECT_EQ(red->Palette[2].r, 128);
	EXPECT_EQ(red->Palette[3].r, 255);
	EXPECT_EQ(red->Remap[3], 77);
	EXPECT_EQ(red->Palette[3].a, 255);

	// The range after the untranslated one is reached past it.
	EXPECT_EQ(font.GetColorTranslation(12)->Palette[3].b, 255);

	// Range 11 and every range outside the table: the identity.
	for (int range : {11, 13, 40, -1})
	{
		FRemapTable *table = font.GetColorTranslation(range);
		ASSERT_NE(table, nullptr);
		EXPECT_EQ(table->Remap[2], 20) << range;
		EXPECT_EQ(table->Palette[0].a, 0);
		EXPECT_EQ(table->Palette[1].a, 255);
	}
}

TEST_F(FontTranslationTest, WithoutAnIdentityTheUntranslatedRangeCopiesRangeZero)
{
	TranslatingFont font;
	const double luminosity[] = {0, 0.5};
	font.BuildTranslations(luminosity, nullptr, &RangeParms[0][0], 2, nullptr);
	font.SetColors(2);
	EXPECT_EQ(font.GetColorTranslation(11)->Remap[1], font.GetColorTranslation(0)->Remap[1]);
}

TEST_F(FontTranslationTest, AFontWithoutColorsOrTranslationHasNoTables)
{
	TranslatingFont font;
	EXPECT_EQ(font.GetColorTranslation(0), nullptr);
}

TEST_F(FontTranslationTest, SimpleTranslationSortsByBrightness)
{
	uint8_t used[256] = {};
	used[200] = used[77] = used[10] = 1;
	uint8_t remap[256], reverse[256];
	double *lum = nullptr;
	const int n = TranslatingFont::SimpleTranslation(used, remap, reverse, &lum);
	ASSERT_EQ(n, 4);
	// 10 is darkest, then red 77 (76 grey), then 200.
	EXPECT_EQ(reverse[1], 10);
	EXPECT_EQ(reverse[2], 77);
	EXPECT_EQ(reverse[3], 200);
	EXPECT_EQ(remap[200], 3);
	EXPECT_EQ(remap[5], 0);
	EXPECT_DOUBLE_EQ(lum[1], 0.0);
	EXPECT_DOUBLE_EQ(lum[3], 1.0);
	delete[] lum;
}

TEST_F(FontTranslationTest, OneUsedColourIsTheBrightest)
{
	uint8_t used[256] = {};
	used[50] = 1;
	uint8_t remap[256], reverse[256];
	double *lum = nullptr;
	ASSERT_EQ(TranslatingFont::SimpleTranslation(used, remap, reverse, &lum), 2);
	EXPECT_DOUBLE_EQ(lum[1], 1.0);
	delete[] lum;
}

} // namespace

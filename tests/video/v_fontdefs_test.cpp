/*
 * Checks how fonts are built: template fonts over numbered graphics, FONTDEFS definitions and
 * their errors, the standard fonts picked per game type, lookup by name, and single-lump and
 * single-picture fonts. Each FontDefsTest case registers textures with Pic and writes lumps into
 * temporary WADs with Load before building any font. TearDown clears fonts, textures, WADs and the
 * game type, so no state carries into the next case. The palette and colour ranges come from
 * GreyRangesTest, and the colour expectations depend on them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/colormatcher.h"
#include "core/i_error.h"
#include "video/gi.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/font_builder.h"
#include "video/font_testing.h"
#include "support/program_runner.h"
#include "support/palette_builder.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "video/v_fontformats.h"
#include "video/v_fonttemplate.h"
#include "video/v_palette.h"
#include "video/v_textcolors.h"

namespace
{

// Values stored in gameinfo.gametype to choose which standard fonts and quirks apply.
constexpr int GAME_Yelk = 1, GAME_Quon = 0x10, GAME_Valtrin = 2, GAME_Calvur = 8;

// Fonts over registered textures and loaded lumps, in the grey world.
class FontDefsTest : public GreyRangesTest
{
protected:
	// Re-initialises the texture manager so that textures registered by an earlier test take no
	// part.
	void SetUp() override
	{
		GreyRangesTest::SetUp();
		TexMan.Init();
	}
	// Fonts are cleared first, then textures, WADs and the game type, so no font, registration or
	// per-game setting survives into the next test.
	void TearDown() override
	{
		V_ClearFonts();
		TexMan.Init();
		Wads.DeleteAll();
		gameinfo.gametype = 0;
		GreyRangesTest::TearDown();
	}

	// A graphic of one colour, width x height.
	FTexture *Pic(const std::string &name, int width, int height, uint8_t color = 50, int top = 0)
	{
		// The texture manager is given the new texture. Top becomes the vertical offset, which a
		// template font adds to its height as a magnitude: height 5 with top -3 gives 8.
		auto *tex = new FTestTexture(name.c_str(), TEXUSE_MiscPatch, width, height,
		    std::vector<uint8_t>(size_t(width) * height, color));
		tex->OffsetY = int16_t(top);
		TexMan.AddTexture(tex);
		return tex;
	}

	// Loads WADs of the lumps, one per list: the first is file 0.
	void Load(const std::vector<std::vector<std::pair<std::string, Bytes>>> &files)
	{
		// Each inner list becomes its own WAD, f0.wad, f1.wad and so on in Dir, and the files are
		// loaded in list order.
		TArray<FString> names;
		int n = 0;
		for (const auto &lumps : files)
		{
			WadBuilder wad;
			for (const auto &[name, data] : lumps)
				wad.Lump(name, data);
			names.Push(FString(WriteArchive(Dir, "f" + std::to_string(n++) + ".wad", wad.Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
	}

	// The error reading FONTDEFS raises, or empty.
	std::string DefsError()
	{
		// V_InitCustomFonts reports definition errors by throwing CRecoverableError. The message
		// is returned so that tests can search it, and an empty string means nothing was thrown.
		try
		{
			V_InitCustomFonts();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}

	// A FON2 lump three rows tall with one colour and a single glyph for code 65; the standard
	// fonts need it as CONFONT.
	static Bytes ConsoleFont() { return Fon2Lump("height 3\ncolor 1 255 255 255\nglyph 65\n#\n#\n#\n"); }

	TempDir Dir;
};

// A template must hold exactly one integer conversion. %% is literal and does not count, while
// strings, two conversions, %n, length modifiers, a bare % and floats are refused.
TEST(FontTemplate, OnlyOneIntegerConversionIsAccepted)
{
	for (const char *good : {"STCFN%.3d", "FONTA%02u", "STBFN%.3d", "FONTB%02u", "A%%B%x", "%-5i", "X%X"})
		EXPECT_TRUE(V_IsFontNameTemplate(good)) << good;
	for (const char *bad : {"STCFN%s", "%d%d", "%n", "PLAIN", "%", "%5", "%f", "%ld"})
		EXPECT_FALSE(V_IsFontNameTemplate(bad)) << bad;
}

TEST_F(FontDefsTest, TemplateFontsWrapTheirGraphics)
{
	Pic("TST065", 4, 5, 50, -3);
	Pic("TST066", 6, 2, 90);
	// The template is formatted with each code from 'A' over 26 codes, so A looks up TST065 and B
	// looks up TST066; C to Z find nothing.
	FFont font("Tmpl", "TST%03d", 'A', 26, 'A', -1);
	EXPECT_EQ(font.GetHeight(), 8);        // 5 + |-3|
	EXPECT_EQ(font.GetSpaceWidth(), 4);    // no N
	EXPECT_EQ(font.GetCharWidth('B'), 6);
	EXPECT_EQ(font.GetCharWidth('a'), 4);  // from its capital
	EXPECT_EQ(font.GetCharWidth('C'), 4);  // missing: the space advance
	FTexture *a = font.GetChar('A', nullptr);
	ASSERT_NE(a, nullptr);
	// Glyphs are new, unnamed font-character textures wrapping the graphics, and their pixels hold
	// font colour indices rather than palette indices.
	EXPECT_TRUE(a->Name.IsEmpty());
	EXPECT_EQ(a->UseType, TEXUSE_FontChar);
	// Colours 50 and 90 become font colours 1 and 2.
	EXPECT_EQ(font.GetNumColors(), 3);
	EXPECT_EQ(a->GetPixels()[0], 1);
	EXPECT_EQ(font.GetChar('B', nullptr)->GetPixels()[0], 2);
	// Range 11 is the untranslated one, so its table maps font colour 2 back to the original
	// palette index 90.
	EXPECT_EQ(font.GetColorTranslation(11)->Remap[2], 90);
	EXPECT_EQ(FFont::FindFont("Tmpl"), &font);
}

TEST_F(FontDefsTest, SpaceWidthIsHalfTheN)
{
	// N is 7 wide, and half of that rounded up gives 4. The second font passes its own space width
	// of 9 and asks for no translation.
	Pic("TST078", 7, 2);
	FFont font("Tmpl", "TST%03d", 'A', 26, 'A', -1);
	EXPECT_EQ(font.GetSpaceWidth(), 4);
	FFont given("Given", "TST%03d", 'A', 26, 'A', -1, 9, true);
	EXPECT_EQ(given.GetSpaceWidth(), 9);
	// Untranslated: the graphic itself, and no tables.
	EXPECT_EQ(given.GetChar('N', nullptr)->Name, "TST078");
	EXPECT_EQ(given.GetColorTranslation(0), nullptr);
}

TEST_F(FontDefsTest, ScaledGraphicsRoundHalvesUp)
{
	FTexture *n = Pic("TST078", 5, 3);
	n->ScaleX = 2;
	n->ScaleY = 2;
	// The height rounds the same way as the width: 3 / 2 = 1.5 becomes 2.
	FFont font("Tmpl", "TST%03d", 'A', 26, 'A', -1);
	EXPECT_EQ(font.GetCharWidth('N'), 3);  // 5 / 2 rounded up
	EXPECT_EQ(font.GetHeight(), 2);
}

TEST_F(FontDefsTest, TheSmallFontYQuirk)
{
	// In each case 121 is 9 wide, 89 is 8 wide and every other number is 3. Where 121 is taken as
	// the bar, y falls back to its capital 89 (8) and | gets 9. Otherwise y gets 121's 9 and |
	// gets 124's 3, or 4 when no 124 exists.
	const struct
	{
		const char *name;
		int gametype;
		std::vector<int> present;
		int ywidth, barwidth;
	} cases[] = {
		{"no 120: 121 is the bar", GAME_Yelk, {89, 121, 122, 124}, 8, 9},
		{"no 122: 121 is the bar", GAME_Quon, {89, 120, 121}, 8, 9},
		{"all three: 121 is y", GAME_Yelk, {89, 120, 121, 122, 124}, 9, 3},
		{"another game: 121 is y", GAME_Valtrin, {89, 121}, 9, 4},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		// Re-initialising inside the loop drops the previous case's graphics, so only this case's
		// numbers are present.
		TexMan.Init();
		gameinfo.gametype = c.gametype;
		for (int number : c.present)
		{
			char name[9];
			snprintf(name, sizeof(name), "STCFN%03d", number);
			Pic(name, number == 121 ? 9 : number == 89 ? 8 : 3, 2);
		}
		// Codes 33 onwards for 223 codes ends at 255, with numbering starting at 33.
		FFont font("Small", "STCFN%.3d", 33, 223, 33, -1);
		EXPECT_EQ(font.GetCharWidth('y'), c.ywidth);
		EXPECT_EQ(font.GetCharWidth('|'), c.barwidth);
	}
}

TEST_F(FontDefsTest, SpecialFontsKeepTheirListedColours)
{
	// NOTRANSLATION lists palette indices 5 and 7, which keep their own colour in every range.
	Load({{{"FONTDEFS", TextBytes("Keep { A KA B KB NOTRANSLATION 5 7\n}\n")}}});
	Pic("KA", 1, 2, 5);
	Pic("KB", 2, 1, 9);
	auto *pic = static_cast<FTestTexture *>(TexMan.FindTexture("KA"));
	// KA is given two pixels, 5 then 9, so one glyph holds both a kept colour and a translated
	// one.
	pic->Pixels = {5, 9};
	V_InitCustomFonts();
	FFont *font = FFont::FindFont("Keep");
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->GetFirstCode(), 'A');
	EXPECT_EQ(font->GetLastCode(), 'B');
	// 9 is translated (colour 1); 5 and 7 come after it, in every range
	// their own colours.
	EXPECT_EQ(font->GetNumColors(), 4);
	EXPECT_EQ(std::vector<int>(font->GetChar('A', nullptr)->GetPixels(), font->GetChar('A', nullptr)->GetPixels() + 2),
	    (std::vector<int>{2, 1}));
	for (int range : {0, 4, 11})
	{
		FRemapTable *table = font->GetColorTranslation(range);
		EXPECT_EQ(table->Remap[2], 5) << range;
		EXPECT_EQ(table->Remap[3], 7) << range;
		EXPECT_EQ(table->Palette[2].a, 255);
	}
	EXPECT_EQ(font->GetColorTranslation(5)->Palette[1].r, 100);
}

TEST_F(FontDefsTest, DefinitionsCarryTheirTemplateAndCursor)
{
	// AA001 serves Second: BASE 1 FIRST 66 makes code 66 look up number 1 through the template
	// that First set. Second also shows First's cursor '#', so a definition inherits both settings
	// from the one before it.
	Pic("AA065", 3, 2);
	Pic("AA001", 5, 2);
	Load({{{"FONTDEFS", TextBytes("First { TEMPLATE AA%03d CURSOR # }\n")}},
	    {{"FONTDEFS", TextBytes("Second { BASE 1 FIRST 66 COUNT 2 SPACEWIDTH 6 }\nEmpty { DONTTRANSLATE }\n"
	                            "List { CURSOR * }\n")}}});
	// Empty has only DONTTRANSLATE and is refused. The error comes after First and Second are
	// defined, and both are still found afterwards.
	std::string error = DefsError();
	EXPECT_NE(error.find("Invalid combination of properties in font 'Empty'"), std::string::npos) << error;

	FFont *first = FFont::FindFont("First");
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->GetCharWidth('A'), 3);
	EXPECT_EQ(first->GetCursor(), '#');
	FFont *second = FFont::FindFont("Second");
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(second->GetFirstCode(), 66);
	EXPECT_EQ(second->GetLastCode(), 67);
	EXPECT_EQ(second->GetCharWidth('B'), 5);
	EXPECT_EQ(second->GetSpaceWidth(), 6);
	EXPECT_EQ(second->GetCursor(), '#');
}

TEST_F(FontDefsTest, AHugeSpaceWidthMeasuresWithoutWrapping)
{
	// B has no graphic: it advances by the space width, like the blank.
	Pic("AA065", 3, 2);
	// 0x7fffffff is INT32_MAX, so every width that involves the blank or B must stop at that value
	// rather than wrap.
	Load({{{"FONTDEFS", TextBytes("Wide { TEMPLATE AA%03d SPACEWIDTH 0x7fffffff }\n")}}});
	V_InitCustomFonts();
	FFont *wide = FFont::FindFont("Wide");
	ASSERT_NE(wide, nullptr);
	ASSERT_EQ(wide->GetSpaceWidth(), INT32_MAX);
	// Sums that would pass INT32_MAX stay at it: "A B" is 3 + INT32_MAX yet measures INT32_MAX.
	const struct
	{
		const char *text;
		int width;
	} cases[] = {
		{"A", 3},
		{"AA\nA", 6},
		{"B", INT32_MAX},
		{"A B", INT32_MAX},
		{"BBBB\nA", INT32_MAX},
	};
	for (const auto &c : cases)
		EXPECT_EQ(wide->StringWidth(c.text), c.width) << c.text;

	// Even at width 100 each word gets its own row, because B alone is wider than the limit; each
	// row keeps its measured width.
	unsigned int count = 0;
	FBrokenLines *lines = V_BreakLines(wide, 100, reinterpret_cast<const uint8_t *>("A B A"), false, &count);
	std::vector<std::pair<std::string, int>> rows;
	for (unsigned int i = 0; i < count; i++)
		rows.emplace_back(lines[i].Text.GetChars(), lines[i].Width);
	V_FreeBrokenLines(lines);
	const std::vector<std::pair<std::string, int>> expected = {{"A", 3}, {"B", INT32_MAX}, {"A", 3}};
	EXPECT_EQ(rows, expected);
}

TEST_F(FontDefsTest, AnEmptyListMakesCodes33To255)
{
	// With no characters listed, the font still spans codes 33 to 255, none of them with a
	// graphic.
	Load({{{"FONTDEFS", TextBytes("Bare { CURSOR [ NOTRANSLATION 1 }\n")}}});
	V_InitCustomFonts();
	FFont *font = FFont::FindFont("Bare");
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->GetFirstCode(), 33);
	EXPECT_EQ(font->GetLastCode(), 255);
	EXPECT_EQ(font->GetChar('A', nullptr), nullptr);
	EXPECT_EQ(font->GetCursor(), '[');
}

TEST_F(FontDefsTest, FontDefsErrors)
{
	// Each case loads a lone FONTDEFS and expects its message inside a script error, then clears
	// fonts and WADs for the next case. Mixing a character list with template properties, or
	// NOTRANSLATION after them, is refused, and COUNT without TEMPLATE reports an empty template.
	const struct
	{
		const char *name;
		const char *text;
		const char *message;
	} cases[] = {
		{"template after list", "F { A X TEMPLATE T%d }", "Invalid combination of properties in font 'F'"},
		{"list after template", "F { COUNT 3 A X }", "Invalid combination of properties in font 'F'"},
		{"no translation after template", "F { FIRST 3 NOTRANSLATION 4 }",
		 "Invalid combination of properties in font 'F'"},
		{"a string template", "F { TEMPLATE STCFN%s }", "Invalid template 'STCFN%s' in font 'F'"},
		{"two conversions", "F { TEMPLATE %d%d }", "Invalid template '%d%d' in font 'F'"},
		{"a count conversion", "F { TEMPLATE %n }", "Invalid template '%n' in font 'F'"},
		{"no template at all", "F { COUNT 4 }", "Invalid template '' in font 'F'"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		Load({{{"FONTDEFS", TextBytes(c.text)}}});
		const std::string error = DefsError();
		EXPECT_NE(error.find(c.message), std::string::npos) << error;
		EXPECT_NE(error.find("Script error"), std::string::npos) << error;
		V_ClearFonts();
		Wads.DeleteAll();
	}
}

TEST_F(FontDefsTest, MissingListTexturesAreReportedOutsideTheEngineData)
{
	// NOSUCH has no texture, so L starts at B. The message is printed only when FONTDEFS comes
	// from a file other than file 0; in file 0 the same definition stays silent.
	const char *text = "L { A NOSUCH B KB }\n";
	Pic("KB", 2, 2);
	{
		PrintCapture capture;
		Load({{{"FONTDEFS", TextBytes(text)}}});
		V_InitCustomFonts();
		EXPECT_EQ(capture.Text().find("Unable to find"), std::string::npos);
	}
	V_ClearFonts();
	PrintCapture capture;
	Load({{{"README", TextBytes("x")}}, {{"FONTDEFS", TextBytes(text)}}});
	V_InitCustomFonts();
	EXPECT_NE(capture.Text().find("NOSUCH: Unable to find texture in font definition for L"), std::string::npos)
	    << capture.Text();
	FFont *font = FFont::FindFont("L");
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->GetFirstCode(), 'B');
}

TEST_F(FontDefsTest, StandardFontsFollowTheGame)
{
	const Bytes big = Fon2Lump("height 9\ncolor 1 255 255 255\nglyph 65\n#\n#\n#\n#\n#\n#\n#\n#\n#\n");
	// The big lump is 9 tall, so it is told apart from the 3-tall console font and the 2-tall
	// STCFN graphics. The cases cover STCFN with DBIGFONT for Yelk, SMALLFNT and BIGFONT lumps
	// taking precedence, SBIGFONT for Calvur, and FONTA graphics with a FONTA_S lump (cursor '[')
	// or FONTB without one.
	const struct
	{
		const char *name;
		int gametype;
		std::vector<std::pair<std::string, Bytes>> lumps;
		std::vector<std::string> pics;
		int smallheight, bigheight;
		bool small2same;
		char smallcursor;
	} cases[] = {
		{"Yelk: STCFN and DBIGFONT", GAME_Yelk, {{"DBIGFONT", big}}, {"STCFN065"}, 2, 9, true, '_'},
		{"SMALLFNT and BIGFONT win", GAME_Yelk, {{"SMALLFNT", big}, {"BIGFONT", ConsoleFont()}}, {"STCFN065"}, 9, 3,
		 true, '_'},
		{"Calvur: SBIGFONT", GAME_Calvur, {{"SBIGFONT", big}}, {"STCFN065"}, 2, 9, true, '_'},
		{"others: HBIGFONT", GAME_Valtrin, {{"HBIGFONT", big}, {"FONTA_S", {}}}, {"FONTA01", "STCFN065"}, 4, 9, true,
		 '['},
		{"others: FONTB", GAME_Valtrin, {}, {"FONTB01", "STCFN065"}, 2, 4, true, '_'},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameinfo.gametype = c.gametype;
		TexMan.Init();
		// Graphics whose names start with F are 4 tall and the others 2, so the heights show which
		// graphics a font uses.
		for (const std::string &pic : c.pics)
			Pic(pic, 3, pic[0] == 'F' ? 4 : 2);
		// CONFONT is added to every case because the console font lump is required, as
		// MissingMustExistLumpsAreErrors shows.
		auto lumps = c.lumps;
		lumps.push_back({"CONFONT", ConsoleFont()});
		Load({lumps});
		V_InitFonts();
		ASSERT_NE(SmallFont, nullptr);
		EXPECT_EQ(SmallFont->GetHeight(), c.smallheight);
		EXPECT_EQ(SmallFont->GetCursor(), c.smallcursor);
		EXPECT_EQ(SmallFont2 == SmallFont, c.small2same);
		ASSERT_NE(BigFont, nullptr);
		EXPECT_EQ(BigFont->GetHeight(), c.bigheight);
		EXPECT_EQ(ConFont->GetHeight(), 3);
		EXPECT_EQ(ConFont->GetName(), FName("ConsoleFont"));
		EXPECT_EQ(IntermissionFont, BigFont);
		// Clearing must empty both SmallFont and the list of fonts before the next game type is
		// tried.
		V_ClearFonts();
		EXPECT_EQ(SmallFont, nullptr);
		EXPECT_EQ(FFont::FirstFont, nullptr);
		Wads.DeleteAll();
	}
}

TEST_F(FontDefsTest, DefinedFontsWinAndSmallFont2UsesItsGraphics)
{
	gameinfo.gametype = GAME_Yelk;
	// The FONTDEFS entries build BigFont and IntermissionFont_Yelk from the BG and IM graphics,
	// heights 7 and 5. With an STBFN graphic in the archive, SmallFont2 becomes a font of its own
	// built from STBFN065 (height 6) instead of sharing SmallFont.
	Pic("BG065", 3, 7);
	Pic("IM065", 3, 5);
	Pic("STBFN065", 3, 6);
	TArray<FString> files;
	files.Push(FString(WriteArchive(Dir, "fonts.pk3",
	    ZipBuilder()
	        .Stored("confont.lmp", ConsoleFont())
	        .Stored("graphics/stbfn033.lmp", TextBytes("x"))
	        .Stored("fontdefs.txt", TextBytes("BigFont { TEMPLATE BG%03d }\nIntermissionFont_Yelk { TEMPLATE IM%03d }\n"))
	        .Build()).c_str()));
	Wads.InitMultipleFiles(files);
	V_InitFonts();
	EXPECT_EQ(BigFont->GetHeight(), 7);
	EXPECT_EQ(BigFont->GetName(), FName("BigFont"));
	EXPECT_EQ(IntermissionFont->GetHeight(), 5);
	EXPECT_EQ(IntermissionFont->GetName(), FName("IntermissionFont_Yelk"));
	ASSERT_NE(SmallFont2, SmallFont);
	EXPECT_EQ(SmallFont2->GetHeight(), 6);
	EXPECT_EQ(SmallFont2->GetName(), FName("SmallFont2"));
}

TEST_F(FontDefsTest, MissingMustExistLumpsAreErrors)
{
	// CONFONT is needed by every game, DBIGFONT by Yelk and SBIGFONT by Calvur. A missing one
	// throws CRecoverableError carrying the lump lookup's message.
	const struct
	{
		const char *name;
		int gametype;
		std::vector<std::pair<std::string, Bytes>> lumps;
		const char *message;
	} cases[] = {
		{"no console font", GAME_Valtrin, {{"BIGFONT", ConsoleFont()}}, "W_GetNumForName: CONFONT not found!"},
		{"Yelk without DBIGFONT", GAME_Yelk, {{"CONFONT", ConsoleFont()}}, "W_GetNumForName: DBIGFONT not found!"},
		{"Calvur without SBIGFONT", GAME_Calvur, {{"CONFONT", ConsoleFont()}}, "W_GetNumForName: SBIGFONT not found!"},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.name);
		gameinfo.gametype = c.gametype;
		Load({c.lumps});
		std::string error;
		try
		{
			V_InitFonts();
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		EXPECT_EQ(error, c.message);
		V_ClearFonts();
		Wads.DeleteAll();
	}
}

TEST_F(FontDefsTest, GetFontFindsLoadsOrRefuses)
{
	// V_GetFont builds a font from a font lump or from a texture of that name, and the second call
	// returns the same object. A lump that is not a font, and a name found nowhere, both give
	// null.
	Pic("LOGO", 6, 4);
	Load({{{"LUMPFONT", ConsoleFont()}, {"NOTAFONT", TextBytes("hello")}}});
	FFont *lumpfont = V_GetFont("LUMPFONT");
	ASSERT_NE(lumpfont, nullptr);
	EXPECT_EQ(lumpfont->GetHeight(), 3);
	EXPECT_EQ(V_GetFont("LUMPFONT"), lumpfont);

	FFont *pic = V_GetFont("LOGO");
	ASSERT_NE(pic, nullptr);
	EXPECT_EQ(V_GetFont("LOGO"), pic);
	EXPECT_EQ(pic->GetHeight(), 4);
	// The picture serves 'a' through its capital at its full width of 6. Codes without a glyph
	// return null but still set and report an advance of 6.
	int width = 0;
	EXPECT_NE(pic->GetChar('a', &width), nullptr);
	EXPECT_EQ(width, 6);
	EXPECT_EQ(pic->GetChar('B', &width), nullptr);
	EXPECT_EQ(width, 6);
	EXPECT_EQ(pic->GetCharWidth('!'), 6);

	EXPECT_EQ(V_GetFont("NOTAFONT"), nullptr);
	EXPECT_EQ(V_GetFont("NOSUCHTHING"), nullptr);
}

TEST_F(FontDefsTest, AFon3LumpEndsTheProgram)
{
	// A lump that begins with FON3 is not read as a font. That lump, like a missing picture, ends
	// the process with exit code 255 and the message shown.
	Load({{{"FONTX", Bytes{'F', 'O', 'N', '3', 0, 0, 0, 0}}}});
	EXPECT_EXIT(V_GetFont("FONTX"), testing::ExitedWithCode(255), "FONTX is not a recognizable font");
	EXPECT_EXIT(FSinglePicFont("NOPIC"), testing::ExitedWithCode(255), "NOPIC is not a font or texture");
}

} // namespace

namespace
{

TEST_F(FontDefsTest, TheEngineArchiveCarriesTheConsoleFont)
{
	// Loads the engine's own archive from the test program's directory and builds the console font
	// from its CONFONT lump.
	std::string program = ProgramSandbox::ProgramPath();
	TArray<FString> files;
	files.Push(FString((program.substr(0, program.rfind('/')) + "/thyrrel.pk3").c_str()));
	Wads.InitMultipleFiles(files);
	const int lump = Wads.CheckNumForName("CONFONT");
	ASSERT_GE(lump, 0);
	FSingleLumpFont font("ConsoleFont", lump);
	EXPECT_EQ(font.GetHeight(), 8);
	EXPECT_EQ(font.GetSpaceWidth(), 6);
	// Every printable character, the text cursor (11) and the prompt (28).
	for (int code = 33; code < 127; code++)
		EXPECT_NE(font.GetChar(code, nullptr), nullptr) << code;
	EXPECT_NE(font.GetChar(11, nullptr), nullptr);
	EXPECT_NE(font.GetChar(28, nullptr), nullptr);
	EXPECT_EQ(font.StringWidth("Console"), 7 * 6);
}

} // namespace

namespace
{

TEST_F(FontDefsTest, AFontMadeFromAPictureHoldsItAsA)
{
	FTexture *logo = Pic("LOGO", 6, 4);
	const Bytes lump = Fon2Lump("height 1\ncolor 1 255 255 255\nglyph 66\n#\n");
	Load({{{"LUMPFONT", lump}}});
	FSingleLumpFont font("Pictured", Wads.CheckNumForName("LUMPFONT"));
	// The lump font becomes a one-picture font: height and space width take the picture's 4 and 6,
	// and A returns the registered picture itself. B, which the FON2 lump defined, no longer has a
	// glyph, and no colour tables remain.
	font.CreateFontFromPic(TexMan.CheckForTexture("LOGO", TEXUSE_Any));
	EXPECT_EQ(font.GetHeight(), 4);
	EXPECT_EQ(font.GetSpaceWidth(), 6);
	int width = 0;
	EXPECT_EQ(font.GetChar('A', &width), logo);
	EXPECT_EQ(width, 6);
	EXPECT_EQ(font.GetChar('B', nullptr), nullptr);
	EXPECT_EQ(font.GetColorTranslation(0), nullptr);
	// Preloading without a display asks nothing of the glyphs.
	FFont::StaticPreloadFonts();
}

} // namespace

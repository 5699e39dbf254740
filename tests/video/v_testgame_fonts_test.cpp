// The test game's fonts as the engine loads them, over the engine archive:
// the small font, the big font and the menus' font have a glyph for every
// character the texts they print hold: the engine's own language table
// (messages, the quit and save questions, the option menus), the game's
// menu entries and headings and its skill names. Lower case shows through
// the upper case glyph, and the digits keep the widths the status bar sets
// numbers by.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"
#include "textures/textures.h"
#include "video/font_testing.h"
#include "video/gi.h"
#include "video/v_font.h"

namespace
{

constexpr int TestGameFontsYelk = 1;

class TestGameFontsTest : public GreyRangesTest
{
protected:
	void SetUp() override
	{
		GreyRangesTest::SetUp();
		TexMan.Init();
		gameinfo.gametype = TestGameFontsYelk;
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(ProgramSandbox::TestGamePath().c_str()));
		Wads.InitMultipleFiles(files);
		V_InitFonts();
	}
	void TearDown() override
	{
		V_ClearFonts();
		TexMan.Init();
		Wads.DeleteAll();
		gameinfo.gametype = 0;
		GreyRangesTest::TearDown();
	}

	static std::string LumpText(int lump)
	{
		std::string text(size_t(Wads.LumpLength(lump)), '\0');
		Wads.ReadLump(lump, text.data());
		return text;
	}

	// Every lump of the name in the test game (the second file), joined.
	static std::string GameLumps(const char *name)
	{
		std::string text;
		int last = 0, lump;
		while ((lump = Wads.FindLump(name, &last)) != -1)
			if (Wads.GetLumpFile(lump) == 1)
				text += LumpText(lump) + "\n";
		return text;
	}

	// The texts in double quotes after the word on a line (every quoted text
	// when the word is empty), with the escapes \n, \" and \\ undone.
	static std::vector<std::string> Quoted(const std::string &text, const std::string &word = "")
	{
		std::vector<std::string> found;
		size_t line = 0;
		while (line < text.size())
		{
			const size_t end = std::min(text.find('\n', line), text.size());
			const std::string row = text.substr(line, end - line);
			line = end + 1;
			const size_t comment = row.find("//");
			const size_t start = word.empty() ? 0 : row.find(word);
			if (start == std::string::npos || (comment != std::string::npos && comment < start))
				continue;
			for (size_t at = row.find('"', start); at != std::string::npos && at < comment;)
			{
				std::string item;
				size_t i = at + 1;
				for (; i < row.size() && row[i] != '"'; i++)
				{
					if (row[i] == '\\' && i + 1 < row.size())
						item += row[++i] == 'n' ? '\n' : row[i];
					else
						item += row[i];
				}
				found.push_back(item);
				at = row.find('"', i + 1);
			}
		}
		return found;
	}

	// The characters of the texts the font has no glyph for.
	static std::string Missing(const FFont *font, const std::vector<std::string> &texts)
	{
		std::string missing;
		for (const std::string &text : texts)
			for (char ch : text)
				if (ch != ' ' && ch != '\n' && font->GetChar(uint8_t(ch), nullptr) == nullptr &&
				    missing.find(ch) == std::string::npos)
					missing += ch;
		return missing;
	}
};

TEST_F(TestGameFontsTest, EveryTextTheGameAndTheEnginePrintHasItsGlyphs)
{
	ASSERT_NE(SmallFont, nullptr);
	ASSERT_NE(BigFont, nullptr);
	FFont *menu = V_GetFont("TGMENUFN");
	ASSERT_NE(menu, nullptr);

	const int language = Wads.CheckNumForFullName("language.txt");
	ASSERT_GE(language, 0);
	const std::vector<std::string> engineTexts = Quoted(LumpText(language));
	ASSERT_GT(engineTexts.size(), 50u);
	const std::vector<std::string> menuItems = Quoted(GameLumps("MENUDEF"), "TextItem");
	ASSERT_EQ(menuItems.size(), 15u) << "five entries, each with its hotkey and the menu it opens";
	const std::vector<std::string> skills = Quoted(GameLumps("MAPINFO"), "name =");
	ASSERT_GE(skills.size(), 4u);
	std::vector<std::string> gameTexts = menuItems;
	const std::vector<std::string> headings = Quoted(GameLumps("MENUDEF"), "StaticText");
	ASSERT_FALSE(headings.empty());
	gameTexts.insert(gameTexts.end(), headings.begin(), headings.end());
	gameTexts.insert(gameTexts.end(), skills.begin(), skills.end());

	struct Case
	{
		const char *what;
		const FFont *font;
		const std::vector<std::string> &texts;
	};
	const Case cases[] = {
		{"small font, engine texts", SmallFont, engineTexts},
		{"small font, game texts", SmallFont, gameTexts},
		{"big font, engine texts", BigFont, engineTexts},
		{"big font, game texts", BigFont, gameTexts},
		{"menu font, game texts", menu, gameTexts},
		{"menu font, engine texts", menu, engineTexts},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Missing(c.font, c.texts), "") << c.what;
	// The marks the menus draw on their own: the selection arrow, the typed
	// name's cursor.
	for (const FFont *font : {SmallFont, BigFont, menu})
		EXPECT_EQ(Missing(font, {"><_%/\"()"}), "");
}

TEST_F(TestGameFontsTest, LowerCaseShowsAsUpperCaseAndDigitsKeepTheirWidths)
{
	for (const FFont *font : {SmallFont, BigFont})
	{
		for (int ch = 'a'; ch <= 'z'; ch++)
		{
			ASSERT_NE(font->GetChar(ch, nullptr), nullptr) << char(ch);
			EXPECT_EQ(font->GetChar(ch, nullptr), font->GetChar(ch - 'a' + 'A', nullptr)) << char(ch);
		}
	}
	// Three cells and a blank column in the small font; six pixels without
	// a margin in the big one, as before it held letters. Letters of the big
	// font stand a cell apart.
	for (int ch = '0'; ch <= '9'; ch++)
	{
		EXPECT_EQ(SmallFont->GetCharWidth(ch), 4) << char(ch);
		EXPECT_EQ(BigFont->GetCharWidth(ch), 6) << char(ch);
	}
	EXPECT_EQ(BigFont->GetCharWidth('A'), 8);
	EXPECT_EQ(BigFont->GetCharWidth('M'), 12);
	EXPECT_EQ(SmallFont->GetCharWidth('M'), 6);
	EXPECT_EQ(SmallFont->GetCharWidth(' '), 4);
	EXPECT_EQ(SmallFont->GetHeight(), 6);
	EXPECT_EQ(BigFont->GetHeight(), 10);
}

// The statistics screen sets its marks right against the numbers: in the
// big font, whose digits have no margin, the colon, percent sign and slash
// carry a blank cell on both sides so they stand apart from the digits; in
// the small font they keep the one blank column after them.
TEST_F(TestGameFontsTest, MarksBetweenNumbersStandApartFromTheBigFontsDigits)
{
	struct Case
	{
		char ch;
		int bigWidth, smallWidth;
	};
	const Case cases[] = {{':', 6, 2}, {'%', 10, 4}, {'/', 10, 4}};
	for (const Case &c : cases)
	{
		EXPECT_EQ(BigFont->GetCharWidth(uint8_t(c.ch)), c.bigWidth) << c.ch;
		EXPECT_EQ(SmallFont->GetCharWidth(uint8_t(c.ch)), c.smallWidth) << c.ch;
	}
	// Other marks keep their one blank cell after them alone.
	EXPECT_EQ(BigFont->GetCharWidth('-'), 8);
	EXPECT_EQ(BigFont->GetCharWidth('.'), 4);
}

} // namespace

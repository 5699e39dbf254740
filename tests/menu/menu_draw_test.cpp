// Open menus drawn into a test frame buffer: where the items land, in which
// colours, the selector, and the dim behind a menu. The cases also write
// pictures of the menus for a person to look at; nothing compares them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_level.h"
#include "gameflow/g_skill.h"
#include "menu/dmenu.h"
#include "menu/menu.h"
#include "menu/menudescriptor.h"
#include "menu/menuitembase.h"
#include "player/d_player.h"
#include "support/hud_harness.h"
#include "support/menu_harness.h"
#include "video/r_translate.h"
#include "video/v_textcolors.h"

EXTERN_CVAR(Float, dimamount)
EXTERN_CVAR(Color, dimcolor)

namespace
{

// The test glyphs under their own name, with one table per text colour
// that turns the glyph's index into ColorBase + the colour's number, so
// that the colour of drawn text can be read back from its pixels.
class FColorTestFont : public FFont
{
public:
	static constexpr uint8_t ColorBase = 96;

	FColorTestFont() : FFont(FName("MenuColorFont"))
	{
		Height = 8;
		SpaceWidth = FHudTestFont::GlyphWidth;
		NumColors = 1;
		Translations.resize(NumTextColors);
		for (int i = 0; i < NumTextColors; i++)
		{
			Translations[i].MakeIdentity();
			Translations[i].Remap[FHudTestFont::GlyphIndex] = uint8_t(ColorBase + i);
		}
	}
	FTexture *GetChar(int code, int *const width) const override { return Glyphs.GetChar(code, width); }
	int GetCharWidth(int code) const override { return Glyphs.GetCharWidth(code); }

private:
	FHudTestFont Glyphs;
};

// Fills the screen as a level might look behind the menu: bands of brown
// and grey, darker toward the bottom, which no menu colour uses.
void FillLevelColors(FHudHarness &hud)
{
	TestFrameBuffer *screen = hud.Screen;
	screen->Lock();
	uint8_t *pixels = screen->GetBuffer();
	for (int y = 0; y < screen->GetHeight(); y++)
	{
		for (int x = 0; x < screen->GetWidth(); x++)
		{
			const int band = (y * 8 / screen->GetHeight() + x / 40) & 1;
			const int shade = 7 - y * 6 / screen->GetHeight();
			// The formula palette: red in the top three bits, green in the
			// next three, blue in the last two.
			pixels[y * screen->GetPitch() + x] =
			    band ? uint8_t(shade << 5 | (shade / 2) << 2) : uint8_t(shade << 5 | shade << 2 | 1);
		}
	}
	screen->Unlock();
}

class MenuDrawing : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(Harness.CompileError, "") << Harness.CompilePrinted;
		Hud.UseDistinctPalette();
		M_ClearMenus();
		gamestate = InLevel;
		SavedDimAmount = dimamount;
		SavedDimColor = dimcolor;
	}
	void TearDown() override
	{
		M_ClearMenus();
		dimamount = SavedDimAmount;
		dimcolor = SavedDimColor;
	}

	// Reads the menus; the colour font exists only once the colour ranges
	// of file 0 are known.
	void Read(const std::string &engine, const std::string &base)
	{
		Harness.OpenFiles(engine, base);
		Colors = std::make_unique<FColorTestFont>();
		ASSERT_EQ(Harness.Read(), "") << Harness.Printed;
		M_CreateMenus();
	}

	void Draw()
	{
		Hud.ClearScreen();
		M_Drawer();
	}

	// The pixels of the text's colour in the box of a line of glyphs at
	// (x, y) on the 320x200 screen.
	int TextPixels(const char *color, int x, int y, int glyphs) const
	{
		const int index = FColorTestFont::ColorBase + V_FindFontColor(FName(color));
		return Hud.CountIndex(uint8_t(index), x, y, x + glyphs * FHudTestFont::GlyphWidth, y + 8);
	}

	FMenuHarness Harness;
	FHudHarness Hud{320, 200};
	std::unique_ptr<FColorTestFont> Colors;
	float SavedDimAmount = 0;
	int SavedDimColor = 0;
};

const char *const ColorMenu = R"(
LISTMENU "Mainmenu"
{
	Font "MenuColorFont", "Red", "Gold"
	Position 100, 50
	Linespacing 16
	TextItem "New", "n", "Playerclassmenu"
	TextItem "Quit", "q", "Quitmenu"
}
)";

TEST_F(MenuDrawing, ItemsLandInTheirBoxesInTheirColors)
{
	dimamount = 0.f;
	Read("", ColorMenu);
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	ASSERT_NE(CurrentMenu, nullptr);
	Draw();

	// "New" selected in the second colour, "Quit" in the first: every
	// pixel of each box, and nothing of the other colour.
	EXPECT_EQ(TextPixels("Gold", 100, 50, 3), 3 * 6 * 8);
	EXPECT_EQ(TextPixels("Red", 100, 50, 3), 0);
	EXPECT_EQ(TextPixels("Red", 100, 66, 4), 4 * 6 * 8);
	EXPECT_EQ(TextPixels("Gold", 100, 66, 4), 0);
	// Without a selector picture a mark stands left of the selected item,
	// in the small font.
	EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 88, 50, 94, 58), 6 * 8);
	EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 88, 66, 94, 74), 0);
	// Nothing else was drawn.
	const FHudHarness::Box all{88, 50, 124, 74, false};
	EXPECT_EQ(Hud.DrawnBox(), all);

	// The selection and its colour move down.
	EXPECT_TRUE(CurrentMenu->CallMenuEvent(MK_Down, false));
	Draw();
	EXPECT_EQ(TextPixels("Red", 100, 50, 3), 3 * 6 * 8);
	EXPECT_EQ(TextPixels("Gold", 100, 66, 4), 4 * 6 * 8);
	EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 88, 50, 94, 58), 0);
	EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 88, 66, 94, 74), 6 * 8);
	Hud.SavePicture("selected-second");

	// Down again wraps to the first.
	EXPECT_TRUE(CurrentMenu->CallMenuEvent(MK_Down, false));
	Draw();
	EXPECT_EQ(TextPixels("Gold", 100, 50, 3), 3 * 6 * 8);
}

TEST_F(MenuDrawing, TheBackgroundIsDimmedUnlessTheMenuSaysNot)
{
	dimamount = 0.5f;
	dimcolor = 0x000000;
	Read("", ColorMenu);
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	ASSERT_NE(CurrentMenu, nullptr);

	// The text boxes and the selector mark, drawn after the dim.
	const int boxes[3][4] = {{100, 50, 118, 58}, {100, 66, 124, 74}, {88, 50, 94, 58}};
	auto inText = [&](int x, int y) {
		for (const auto &box : boxes)
		{
			if (x >= box[0] && x < box[2] && y >= box[1] && y < box[3])
				return true;
		}
		return false;
	};
	// The one index every background pixel has, or -1 when they differ.
	auto background = [&]() {
		int seen = -2;
		Hud.Screen->Lock();
		const uint8_t *pixels = Hud.Screen->GetBuffer();
		for (int y = 0; y < 200; y++)
		{
			for (int x = 0; x < 320; x++)
			{
				if (inText(x, y))
					continue;
				const int index = pixels[y * Hud.Screen->GetPitch() + x];
				if (seen == -2)
					seen = index;
				else if (seen != index)
					seen = -1;
			}
		}
		Hud.Screen->Unlock();
		return seen;
	};

	Draw();
	const int dimmed = background();
	EXPECT_NE(dimmed, -1);
	EXPECT_NE(dimmed, FHudHarness::Background);
	// The text stays as drawn on top.
	EXPECT_EQ(TextPixels("Gold", 100, 50, 3), 3 * 6 * 8);
	Hud.SavePicture("dimmed");

	CurrentMenu->DontDim = true;
	Draw();
	EXPECT_EQ(background(), FHudHarness::Background);
	EXPECT_EQ(TextPixels("Gold", 100, 50, 3), 3 * 6 * 8);

	// A closed menu draws nothing, not even the dim.
	CurrentMenu->DontDim = false;
	M_ClearMenus();
	Draw();
	EXPECT_TRUE(Hud.DrawnBox().Empty);
}

TEST_F(MenuDrawing, TheEngineMainMenuOverALevel)
{
	dimamount = 0.4f;
	dimcolor = 0x000000;
	Read(EngineArchiveLump("MENUDEF"), "");
	M_StartControlPanel(false);
	M_SetMenu(NAME_Mainmenu);
	ASSERT_NE(CurrentMenu, nullptr);
	Hud.ClearScreen();
	FillLevelColors(Hud);
	M_Drawer();
	Hud.SavePicture("mainmenu");

	// Five lines from (110, 64), 16 apart, in the small font's glyphs: each
	// glyph that is not a space fills its cell.
	const char *lines[] = {"New Game", "Options", "Load Game", "Save Game", "Quit Game"};
	for (int i = 0; i < 5; i++)
	{
		const int length = int(strlen(lines[i]));
		const int glyphs = length - int(std::count(lines[i], lines[i] + length, ' '));
		EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 110, 64 + 16 * i, 110 + 6 * length, 72 + 16 * i),
		    glyphs * 6 * 8)
		    << lines[i];
	}
	// The selector mark at the first line.
	EXPECT_EQ(Hud.CountIndex(FHudTestFont::GlyphIndex, 98, 64, 104, 72), 6 * 8);
}

// The game data the generated menus read, put back after each case.
struct FSavedNewGameData
{
	TArray<FEpisode> Episodes = AllEpisodes;
	TArray<FSkillInfo> Skills = AllSkills;
	int Default = DefaultSkill;
	TArray<FPlayerClass> Classes = PlayerClasses;
	int Generation = SkillMenuGeneration;
	FGameStartup Startup = GameStartupInfo;
	~FSavedNewGameData()
	{
		AllEpisodes = Episodes;
		AllSkills = Skills;
		DefaultSkill = Default;
		PlayerClasses = Classes;
		SkillMenuGeneration = Generation;
		GameStartupInfo = Startup;
	}
};

class GeneratedMenuPictures : public MenuDrawing
{
protected:
	void SetUp() override
	{
		MenuDrawing::SetUp();
		dimamount = 0.f;
		AllEpisodes.Clear();
		AllSkills.Clear();
		PlayerClasses.Clear();
		DefaultSkill = -1;
		SkillMenuGeneration = -1;
	}

	void AddEpisodes(int count)
	{
		for (int i = 0; i < count; i++)
		{
			FEpisode ep;
			ep.Name.Format("Episode %d", i + 1);
			ep.Key = char('1' + i);
			AllEpisodes.Push(ep);
		}
	}

	FSavedNewGameData Saved;
};

const char *const NewGameMenus = R"(
LISTMENU "Episodemenu"
{
	Font "MenuColorFont", "Red", "Gold"
	Position 80, 50
	Linespacing 20
}
LISTMENU "Skillmenu"
{
	Font "MenuColorFont", "Red", "Gold"
	Position 80, 60
	Linespacing 16
}
)";

TEST_F(GeneratedMenuPictures, ThreeEpisodes)
{
	AddEpisodes(3);
	Read("", NewGameMenus);
	M_StartControlPanel(false);
	M_SetMenu(NAME_Episodemenu, -1);
	ASSERT_NE(CurrentMenu, nullptr);
	Draw();
	Hud.SavePicture("episodes");
	// Three entries of nine glyphs where the layout rule put them, 20
	// apart, the first selected.
	const DListMenuDescriptor *ld = dyn_cast<DListMenuDescriptor>(FMenuHarness::Find("Episodemenu"));
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 3u);
	for (int i = 0; i < 3; i++)
	{
		const int y = int(ld->mItems[i]->mYpos);
		EXPECT_EQ(TextPixels(i == 0 ? "Gold" : "Red", 80, y, 9), 8 * 6 * 8) << i;
	}
	EXPECT_EQ(int(ld->mItems[1]->mYpos - ld->mItems[0]->mYpos), 20);
}

TEST_F(GeneratedMenuPictures, ALongEpisodeListAsOptions)
{
	AddEpisodes(12);
	Read("", NewGameMenus);
	M_StartControlPanel(false);
	M_SetMenu(NAME_Episodemenu, -1);
	ASSERT_NE(CurrentMenu, nullptr);
	ASSERT_NE(dyn_cast<DOptionMenuDescriptor>(FMenuHarness::Find("Episodemenu")), nullptr);
	Draw();
	Hud.SavePicture("episode-options");
	// The title and twelve lines reach the screen.
	const FHudHarness::Box box = Hud.DrawnBox();
	ASSERT_FALSE(box.Empty);
	EXPECT_GE(box.Bottom - box.Top, 12 * 8);
}

TEST_F(GeneratedMenuPictures, ASkillWithAClassName)
{
	for (int i = 0; i < 3; i++)
	{
		FSkillInfo skill;
		skill.MenuName.Format("Skill %d", i + 1);
		skill.MenuKey = char('a' + i);
		AllSkills.Push(skill);
	}
	AllSkills[1].PlayerClassNames[FName("Fighter")] = "Brawler's Pace";
	AddEpisodes(2);
	Read("", NewGameMenus);
	GameStartupInfo.PlayerClass = "Fighter";
	M_StartControlPanel(false);
	M_SetMenu(NAME_Skillmenu, 0);
	ASSERT_NE(CurrentMenu, nullptr);
	Draw();
	Hud.SavePicture("skills");
	const DListMenuDescriptor *ld = dyn_cast<DListMenuDescriptor>(FMenuHarness::Find("Skillmenu"));
	ASSERT_NE(ld, nullptr);
	ASSERT_EQ(ld->mItems.Size(), 3u);
	// The middle skill is the default and shows the class's name: 14
	// glyphs, one of them a space.
	const int y = int(ld->mItems[1]->mYpos);
	EXPECT_EQ(TextPixels("Gold", 80, y, 14), 13 * 6 * 8);
	EXPECT_EQ(TextPixels("Red", 80, int(ld->mItems[0]->mYpos), 7), 6 * 6 * 8);
}

} // namespace

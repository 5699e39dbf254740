// The hard-coded HUDs reached through game data over the engine archive: a
// mod's status bar script that builds on the Calvur game makes the new
// game's bar the Calvur bar in another game, and its ALTHUDCF sets the icon
// of an engine archive's item class.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "video/gi.h"
#include "player/a_armor.h"
#include "player/a_pickups.h"
#include "player/d_player.h"
#include "gameflow/g_players.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/calvur_sbar.h"
#include "statusbar/sbarinfo.h"
#include "support/archive_builder.h"
#include "support/hud_harness.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/sbarinfo_harness.h"
#include "support/state_table_driver.h"
#include "support/temp_dir.h"
#include "writers/image_writer.h"

namespace
{

class CalvurArchiveTest : public ::testing::Test
{
protected:
	CalvurArchiveTest() : SavedType(gameinfo.gametype), SavedStatusBar(gameinfo.statusbar)
	{
		EnsureActorClasses();
	}
	~CalvurArchiveTest() override
	{
		ST_Clear();
		FreeSBarInfoScript();
		gameinfo.gametype = SavedType;
		gameinfo.statusbar = SavedStatusBar;
		Wads.DeleteAll();
	}
	// The engine archive, then a mod of the lumps.
	void Open(const Bytes &mod)
	{
		const std::string path = Dir.File("mod.wad");
		FILE *file = fopen(path.c_str(), "wb");
		ASSERT_NE(file, nullptr);
		fwrite(mod.data(), 1, mod.size(), file);
		fclose(file);
		TArray<FString> files;
		files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		files.Push(FString(path.c_str()));
		Wads.InitMultipleFiles(files);
	}

	TempDir Dir;
	// The archive's own bar names the small font.
	FHudSmallFont Font;
	int SavedType;
	FString SavedStatusBar;
};

TEST_F(CalvurArchiveTest, ACalvurScriptGivesAnotherGameTheCalvurBar)
{
	Open(WadBuilder().Lump("SBARINFO", TextBytes("base Calvur;\n")).Build());
	gameinfo.gametype = GAME_Yelk;
	gameinfo.statusbar = "sbarinfo/yelk.txt";
	ASSERT_EQ(LoadSBarInfo(), "");
	ASSERT_NE(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[0]->GameType, GAME_Calvur);
	FHudHarness hud(320, 200);
	ST_CreateStatusBar(false);
	auto *bar = dynamic_cast<DCalvurStatusBar *>(StatusBar);
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(bar->ShownPlayer, &players[consoleplayer]);
	// The archive has none of the game's pictures or classes: every part
	// draws nothing, and the status page leaves out the missing rows.
	bar->OpenPopup = DCalvurStatusBar::POP_Status;
	bar->PopupOffset = -104;
	for (EHudState state : {HUD_StatusBar, HUD_Fullscreen})
	{
		hud.ClearScreen();
		bar->Draw(state);
	}
}

TEST_F(CalvurArchiveTest, AModsIconConfigurationReachesTheArchivesItems)
{
	Open(WadBuilder()
	         .Lump("ALTHUDCF", TextBytes("BasicArmor ALTHARMR\nActor ALTHARMR\nNoSuchClass ALTHARMR\n"))
	         .Lump("ALTHARMR", SolidPatch(8, 8, 9))
	         .Build());
	TexMan.CreateTexture(Wads.CheckNumForName("ALTHARMR"), TEXUSE_MiscPatch);
	gameinfo.gametype = GAME_Yelk;
	// The defaults the type system gives a native class.
	if (RUNTIME_CLASS(ABasicArmor)->DefaultInstance == nullptr)
		RUNTIME_CLASS(ABasicArmor)->InitializeDefaults();
	auto *armor = static_cast<AInventory *>(GetDefaultByType(RUNTIME_CLASS(ABasicArmor)));
	ASSERT_NE(armor, nullptr);
	const FTextureID saved = armor->AltHUDIcon;
	FPrintCapture capture;
	HUD_InitHud();
	EXPECT_EQ(capture.Text(), "Invalid item class 'Actor' in ALTHUDCF\n"
	                          "Unknown item class 'NoSuchClass' in ALTHUDCF\n");
	EXPECT_EQ(armor->AltHUDIcon, TexMan.CheckForTexture("ALTHARMR", TEXUSE_MiscPatch, TEXLOOKUP_TryAny));
	EXPECT_TRUE(armor->AltHUDIcon.isValid());
	armor->AltHUDIcon = saved;
}

} // namespace

// Loading the SBARINFO scripts as start-up does, from archives opened in
// load order: the game's default script, the merge of every custom lump,
// the progress texts, the exit procedure, and a mod that replaces one of
// the engine's standard bars.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "program/d_main.h"
#include "resourcefiles/w_wad.h"
#include "statusbar/sbarinfo.h"
#include "statusbar/sbarinfo_commands.h"
#include "support/print_capture.h"
#include "support/sbarinfo_harness.h"
#include "video/gi.h"

using testing::HasSubstr;

namespace
{

// The engine's own archive, file 0, with a standard bar.
const SBarInfoLumps EngineFile = {
    {"sbarinfo/yelk.txt", "height 32;\nstatusbar normal { alpha 0.5 { } }\nstatusbar fullscreen { }\n"}};

class SBarInfoLoadTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedGameType = gameinfo.gametype;
		SavedStatusBar = gameinfo.statusbar;
		SavedBatchrun = batchrun;
		gameinfo.gametype = GAME_Yelk;
		gameinfo.statusbar = "";
		batchrun = false;
	}
	void TearDown() override
	{
		FreeSBarInfoScript();
		MugShotStates.Clear();
		gameinfo.gametype = SavedGameType;
		gameinfo.statusbar = SavedStatusBar;
		batchrun = SavedBatchrun;
	}

	// Loads the scripts of these archives (file 0 first); a load error
	// fails the test.
	void Load(const std::vector<SBarInfoLumps> &archives)
	{
		OpenSBarInfoArchives(Dir, archives);
		EXPECT_EQ(LoadSBarInfo(), "");
	}
	static int Commands(int slot, int type)
	{
		return int(SBarInfoScript[slot]->StatusBlocks[type]->Commands[1].Size());
	}

	TempDir Dir;
	int SavedGameType = 0;
	FString SavedStatusBar;
	bool SavedBatchrun = false;
};

TEST_F(SBarInfoLoadTest, TheDefaultGoesToSlotOneAndEveryCustomLumpToSlotZero)
{
	gameinfo.statusbar = "sbarinfo/yelk.txt";
	FPrintCapture printed;
	Load({EngineFile,
	    {{"SBARINFO", "height 10; statusbar normal { alpha 0.5 { } alpha 0.5 { } }"}, {"OTHER", "x"}},
	    {{"SBARINFO", "resolution 640, 400;"}}});
	const std::string text = printed.Text();
	EXPECT_THAT(text, HasSubstr("ParseSBarInfo: Loading default status bar definition.\n"));
	EXPECT_THAT(text, HasSubstr("ParseSBarInfo: Loading custom status bar definition.\n"));
	EXPECT_LT(text.find("default"), text.find("custom"));

	ASSERT_NE(SBarInfoScript[1], nullptr);
	EXPECT_EQ(SBarInfoScript[1]->Height, 32);
	EXPECT_EQ(SBarInfoScript[1]->GameType, 0);
	ASSERT_NE(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[0]->Height, 10);
	EXPECT_EQ(SBarInfoScript[0]->ResolutionWidth, 640);
	EXPECT_EQ(Commands(0, SBarInfo::STBAR_NORMAL), 2);
	// The later lump defines no block: the game's bar is used, although
	// slot 0 keeps the earlier blocks.
	EXPECT_EQ(SBarInfoScript[0]->GameType, GAME_Yelk);
}

TEST_F(SBarInfoLoadTest, LaterLumpsReplaceBlocksOfTheirTypeOnly)
{
	Load({EngineFile,
	    {{"SBARINFO", "statusbar normal { alpha 0.5 { } } statusbar fullscreen { alpha 0.5 { } alpha 0.5 { } }"}},
	    {{"SBARINFO", "statusbar normal { alpha 0.5 { } alpha 0.5 { } alpha 0.5 { } }"}}});
	ASSERT_NE(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[1], nullptr);
	EXPECT_EQ(Commands(0, SBarInfo::STBAR_NORMAL), 3);
	EXPECT_EQ(Commands(0, SBarInfo::STBAR_FULLSCREEN), 2);
	EXPECT_EQ(SBarInfoScript[0]->GameType, 0);
}

TEST_F(SBarInfoLoadTest, TheGameTypeOfTheCustomScript)
{
	struct Case
	{
		const char *text;
		int gametype;
	};
	const Case cases[] = {
	    // Faces only: the game's default bar stays, with the new faces.
	    {"mugshot \"normal\" { ST00 -1; }", GAME_Yelk},
	    // The standard bar's blocks have no base: the script's own.
	    {"base Yelk; statusbar fullscreen { alpha 0.5 { } }", 0},
	    {"base Calvur;", GAME_Calvur},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		Load({EngineFile, {{"SBARINFO", c.text}}});
		ASSERT_NE(SBarInfoScript[0], nullptr);
		EXPECT_EQ(SBarInfoScript[0]->GameType, c.gametype);
	}
	Load({EngineFile, {{"SBARINFO", "base Yelk; statusbar fullscreen { alpha 0.5 { } }"}}});
	EXPECT_EQ(SBarInfoScript[0]->Height, 32);
	EXPECT_EQ(Commands(0, SBarInfo::STBAR_NORMAL), 1);
	EXPECT_EQ(Commands(0, SBarInfo::STBAR_FULLSCREEN), 1);
}

TEST_F(SBarInfoLoadTest, EachLoadStartsAfresh)
{
	Load({EngineFile, {{"SBARINFO", "mugshot \"normal\" { ST00 -1; } height 4;"}}});
	ASSERT_EQ(MugShotStates.Size(), 1u);
	SBarInfo *first = SBarInfoScript[0];
	ASSERT_NE(first, nullptr);

	// No lumps: both slots empty, no faces, no progress texts.
	FPrintCapture printed;
	Load({EngineFile});
	EXPECT_EQ(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[1], nullptr);
	EXPECT_EQ(MugShotStates.Size(), 0u);
	EXPECT_EQ(printed.Text().find("ParseSBarInfo"), std::string::npos);

	Load({EngineFile, {{"SBARINFO", "height 5;"}}});
	ASSERT_NE(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[0]->Height, 5);
	FreeSBarInfoScript();
	EXPECT_EQ(SBarInfoScript[0], nullptr);
	EXPECT_EQ(SBarInfoScript[1], nullptr);
}

TEST_F(SBarInfoLoadTest, TheDefaultIsFoundByPathWithoutCaseOrByShortName)
{
	struct Case
	{
		const char *statusbar;
		bool found;
	};
	const Case cases[] = {
	    {"SBARINFO/Yelk.TXT", true},
	    {"GAMEBAR", true},
	    {"gamebar", true},
	    {"sbarinfo/valtrin.txt", false},
	    {"NOSUCH", false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.statusbar);
		gameinfo.statusbar = c.statusbar;
		FPrintCapture printed;
		Load({EngineFile, {{"GAMEBAR", "height 32;"}}});
		EXPECT_EQ(SBarInfoScript[1] != nullptr, c.found);
		EXPECT_EQ(printed.Text().find("Loading default") != std::string::npos, c.found);
	}
}

TEST_F(SBarInfoLoadTest, BatchRunsLoadSilently)
{
	batchrun = true;
	gameinfo.statusbar = "sbarinfo/yelk.txt";
	FPrintCapture printed;
	Load({EngineFile, {{"SBARINFO", "height 3;"}}});
	EXPECT_NE(SBarInfoScript[0], nullptr);
	EXPECT_NE(SBarInfoScript[1], nullptr);
	EXPECT_EQ(printed.Text().find("ParseSBarInfo"), std::string::npos);
}

TEST_F(SBarInfoLoadTest, AnErrorInAnyLumpStopsTheLoad)
{
	OpenSBarInfoArchives(Dir, {EngineFile, {{"SBARINFO", "height 3;"}}, {{"SBARINFO", "height 3;\nheigth 4;"}}});
	const std::string error = LoadSBarInfo();
	EXPECT_THAT(error, HasSubstr("file2.wad:SBARINFO\" line 2:\nUnknown keyword 'heigth'"));
}

TEST_F(SBarInfoLoadTest, AModReplacingAStandardBarEndsTheProgram)
{
	// The fatal error ends the process: the load runs in a child.
	EXPECT_EXIT(
	    {
		    Load({EngineFile, {{"sbarinfo/yelk.txt", "height 1;"}}, {{"SBARINFO", "base YELK;"}}});
	    },
	    [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; },
	    "File .*file1\\.pk3 is overriding core lump sbarinfo/YELK\\.txt\\.");
	// The engine's own copy is no override.
	Load({EngineFile, {{"SBARINFO", "base YELK;"}}});
	EXPECT_EQ(SBarInfoScript[0]->Height, 32);
}

} // namespace

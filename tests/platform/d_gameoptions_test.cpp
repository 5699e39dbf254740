// The game options of the command line: rule bits, deathmatch, skill, start
// map, turbo and timers, and what they report.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/d_gameoptions.h"
#include "gameflow/g_game.h"
#include "objects/dargs.h"
#include "platform/d_gamecvars.h"
#include "platform/st_start.h"
#include "program/d_main.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/command_line.h"
#include "video/gi.h"

namespace
{

// Keeps the status lines that the options report.
class RecordingScreen : public FStartupScreen
{
public:
	RecordingScreen() : FStartupScreen(0) {}
	// Each status line is kept in order so a test can compare the whole list.
	void AppendStatusLine(const char *status) override { Lines.push_back(status); }
	std::vector<std::string> Lines;
};

class GameOptionsTest : public ::testing::Test
{
protected:
	// Saves Args, gamestate and gameinfo, which the tests change, and points StartScreen at the
	// recording screen so the reported lines are caught.
	void SetUp() override
	{
		SavedArgs = Args;
		SavedState = gamestate;
		gamestate = Startup;
		SavedInfo = gameinfo;
		StartScreen = &Screen;
		SetDmflags(0);
		SetTimelimit(0);
		deathmatch = 0;
		gameskill = 2;
		turbo = 100.f;
		StoredWarp = "";
		batchrun = false;
	}
	void TearDown() override
	{
		StartScreen = nullptr;
		Args = SavedArgs;
		gamestate = SavedState;
		gameinfo = SavedInfo;
		SetDmflags(0);
		SetTimelimit(0);
		deathmatch = 0;
		gameskill = 2;
		turbo = 100.f;
		StoredWarp = "";
		batchrun = false;
		// Removes the files loaded by the +map test so that later tests see no maps.
		Wads.DeleteAll();
	}

	void SetArgs(std::vector<std::string> args)
	{
		args.insert(args.begin(), "prog");
		Args = NewArgs(args);
	}

	// dmflags and timelimit are read through their value and set by assigning to the variable.
	static int Dmflags() { return *dmflags; }
	static float Timelimit() { return *timelimit; }
	static void SetDmflags(int value) { dmflags = value; }
	static void SetTimelimit(float value) { timelimit = value; }

	RecordingScreen Screen;
	DArgs *SavedArgs = nullptr;
	int SavedState = 0;
	gameinfo_t SavedInfo;
	TempDir Dir;
};

} // namespace

TEST_F(GameOptionsTest, RulesSkillAndWarpFollowTheCommandLine)
{
	struct Case
	{
		std::vector<std::string> args;
		int gametype;
		int gameflags;
		int dmflags;
		int deathmatch;
		int skill;
		std::string startmap;
		bool autostart;
		std::vector<std::string> lines;
	};
	// The reported skill is gameskill plus one, so the default 2 shows as Skill 3 and "-skill 1"
	// stores 0. A value starting with digits, such as 5x, is taken by those digits; a missing
	// value, or one that is another option, leaves the skill alone. -fast changes the rule bits
	// but reports no line, and the warp line ends with a space.
	const Case cases[] = {
	    {{}, 1, 0, 0, 0, 2, "E1M1", false, {}},
	    {{}, 1, GI_MAPxx, 0, 0, 2, "MAP01", false, {}},
	    {{}, 4, GI_MAPxx, 0, 0, 2, "&wt@01", false, {}},
	    {{"-nomonsters", "-respawn", "-fast"}, 1, 0, 0xB000, 0, 2, "E1M1", false,
	        {"No Monsters...", "Respawning..."}},
	    {{"-altdeath"}, 1, 0, 0x4000, 1, 2, "E1M1", false, {"DeathMatch..."}},
	    {{"-deathmatch"}, 1, 0, 0x4004, 1, 2, "E1M1", false, {"DeathMatch..."}},
	    {{"-deathmatch", "-altdeath"}, 1, 0, 0x4000, 1, 2, "E1M1", false, {"DeathMatch..."}},
	    {{"-skill", "3"}, 1, 0, 0, 0, 2, "E1M1", true, {"Warp to map E1M1, Skill 3 "}},
	    {{"-skill", "5x"}, 1, 0, 0, 0, 4, "E1M1", true, {"Warp to map E1M1, Skill 5 "}},
	    {{"-skill"}, 1, 0, 0, 0, 2, "E1M1", false, {}},
	    {{"-skill", "-fast"}, 1, 0, 0x8000, 0, 2, "E1M1", false, {}},
	    {{"-warp", "2"}, 1, 0, 0, 0, 2, "E1M2", true, {"Warp to map E1M2, Skill 3 "}},
	    {{"-warp", "3", "4"}, 1, 0, 0, 0, 2, "E3M4", true, {"Warp to map E3M4, Skill 3 "}},
	    {{"-warp", "3", "12"}, 1, 0, 0, 0, 2, "E1M3", true, {"Warp to map E1M3, Skill 3 "}},
	    {{"-warp", "15"}, 1, GI_MAPxx, 0, 0, 2, "MAP15", true, {"Warp to map MAP15, Skill 3 "}},
	    {{"-warp", "x"}, 1, GI_MAPxx, 0, 0, 2, "MAP00", true, {"Warp to map MAP00, Skill 3 "}},
	    {{"-warp"}, 1, 0, 0, 0, 2, "E1M1", false, {}},
	    {{"-skill", "1", "-warp", "9", "-nomonsters"}, 1, GI_MAPxx, 0x1000, 0, 0, "MAP09", true,
	        {"No Monsters...", "Warp to map MAP09, Skill 1 "}},
	};
	for (const Case &c : cases)
	{
		std::string what;
		for (const std::string &a : c.args)
			what += a + " ";
		// Each case sets the game type and flags because the start map's form depends on them:
		// E1M1 without GI_MAPxx and MAP01 with it.
		gameinfo.gametype = c.gametype;
		gameinfo.flags = c.gameflags;
		SetDmflags(0);
		deathmatch = 0;
		gameskill = 2;
		Screen.Lines.clear();
		SetArgs(c.args);

		PrintCapture capture;
		D_DoGameOptions();
		// The progress line is always printed first, whatever else the options report.
		EXPECT_EQ(capture.Text(), "Checking cmd-line parameters...\n") << what;
		EXPECT_EQ(Dmflags(), c.dmflags) << what;
		EXPECT_EQ(int(deathmatch), c.deathmatch) << what;
		EXPECT_EQ(int(gameskill), c.skill) << what;
		EXPECT_STREQ(startmap, c.startmap.c_str()) << what;
		EXPECT_EQ(autostart, c.autostart) << what;
		EXPECT_EQ(Screen.Lines, c.lines) << what;
	}
}

TEST_F(GameOptionsTest, ExistingRuleBitsAreKept)
{
	SetDmflags(0x3);
	SetArgs({"-respawn"});
	D_DoGameOptions();
	// The -respawn bit is ORed in: 0x3 | 0x2000 gives 0x2003, so bits already set survive.
	EXPECT_EQ(Dmflags(), 0x2003);
}

TEST_F(GameOptionsTest, AStoredWarpMeansADirectStart)
{
	// Any stored warp text counts as a direct start, even with no warp options.
	StoredWarp = "warp 1 1";
	SetArgs({});
	D_DoGameOptions();
	EXPECT_TRUE(autostart);
}

TEST_F(GameOptionsTest, PlusMapIsTakenOutAndWinsOverWarpWhenTheMapExists)
{
	TArray<FString> files;
	// A WAD holding a MAP07 marker with a TEXTMAP lump gives +map a map that exists.
	files.Push(FString(WriteArchive(Dir, "maps.wad", WadBuilder().Marker("MAP07").Lump("TEXTMAP", TextBytes("namespace = \"yelk\";")).Marker("ENDMAP").Build()).c_str()));
	Wads.InitMultipleFiles(files);
	gameinfo.flags = GI_MAPxx;

	SetArgs({"-warp", "3", "+map", "MAP07", "-fast"});
	PrintCapture found;
	D_DoGameOptions();
	EXPECT_STREQ(startmap, "MAP07");
	EXPECT_TRUE(autostart);
	// Six arguments become four because +map and its name are taken out.
	EXPECT_EQ(Args->CheckParm("+map"), 0) << "the console must not run it again";
	EXPECT_EQ(Args->NumArgs(), 4);
	EXPECT_EQ(found.Text(), "Checking cmd-line parameters...\n");

	SetArgs({"+map", "NOWHERE"});
	PrintCapture missing;
	D_DoGameOptions();
	// A missing map is reported and leaves the default start map with no autostart, yet +map and
	// its name are still removed, leaving only the program name.
	EXPECT_STREQ(startmap, "MAP01");
	EXPECT_FALSE(autostart);
	EXPECT_EQ(missing.Text(), "Checking cmd-line parameters...\nCan't find map NOWHERE\n");
	EXPECT_EQ(Args->NumArgs(), 1);
}

TEST_F(GameOptionsTest, TurboTimerAndDeveloperOptionsPrintWhatTheySet)
{
	struct Case
	{
		std::vector<std::string> args;
		std::string printed;
		float turbo;
		float timelimit;
	};
	// A turbo value is printed as a percentage. -timer prints "minute" for 1 and 0.5 and "minutes"
	// for 2.5 and 5. -avg with any following argument sets 20 minutes, replacing an earlier
	// -timer, while -turbo or -avg alone change nothing.
	const Case cases[] = {
	    {{"-turbo", "150"}, "turbo scale: 150%\n", 150.f, 0.f},
	    {{"-turbo"}, "", 100.f, 0.f},
	    {{"-timer", "1"}, "Levels will end after 1 minute.\n", 100.f, 1.f},
	    {{"-timer", "2.5"}, "Levels will end after 2.5 minutes.\n", 100.f, 2.5f},
	    {{"-timer", "0.5"}, "Levels will end after 0.5 minute.\n", 100.f, 0.5f},
	    {{"-avg", "1"}, "", 100.f, 20.f},
	    {{"-avg"}, "", 100.f, 0.f},
	    {{"-timer", "5", "-avg", "x"}, "Levels will end after 5 minutes.\n", 100.f, 20.f},
	    {{"-devparm"}, "D_DEVSTR", 100.f, 0.f},
	};
	for (const Case &c : cases)
	{
		turbo = 100.f;
		SetTimelimit(0);
		SetArgs(c.args);
		PrintCapture capture;
		D_DoGameOptions();
		// The -devparm case expects the text D_DEVSTR followed by a newline, which is added here
		// only for that case.
		EXPECT_EQ(capture.Text(), "Checking cmd-line parameters...\n" + c.printed + (c.printed == "D_DEVSTR" ? "\n" : ""))
		    << c.args[0];
		EXPECT_EQ(float(turbo), c.turbo) << c.args[0];
		EXPECT_EQ(Timelimit(), c.timelimit) << c.args[0];
		// devparm must be set only in the -devparm case.
		EXPECT_EQ(devparm, c.args[0] == "-devparm");
	}
}

TEST_F(GameOptionsTest, BatchModeSkipsTheProgressLine)
{
	batchrun = true;
	SetArgs({"-turbo", "120"});
	PrintCapture capture;
	D_DoGameOptions();
	// In batch mode the progress line is left out, but what the options themselves print is kept.
	EXPECT_EQ(capture.Text(), "turbo scale: 120%\n");
}

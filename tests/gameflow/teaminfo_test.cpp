// Teams read from TEAMINFO lumps after the engine archive, through the real
// WAD loader: the commands, each option, the limits on the count, the
// queries and "teamlist".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "gameflow/teaminfo.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/print_capture.h"
#include "support/program_runner.h"
#include "support/temp_dir.h"
#include "video/gi.h"
#include "video/v_font.h"
#include "video/v_textcolors.h"

namespace
{

// Fixture that copies the global team list and game info before each test and restores them after
// it. It sets the game type to GAME_Yelk, the game that "Game" options are matched against in
// Options.
class TeamInfoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// gameinfo is copied whole before the game type changes, so TearDown can put back every
		// field that a test or a load touched.
		SavedGameInfo = gameinfo;
		SavedTeams = Teams;
		gameinfo.gametype = GAME_Yelk;
	}
	void TearDown() override
	{
		Teams = SavedTeams;
		// The archives opened by Open stay loaded until here, so the next test starts with none of
		// this test's lumps.
		Wads.DeleteAll();
		gameinfo = SavedGameInfo;
	}

	// The engine archive, then one WAD per TEAMINFO text.
	void Open(const std::vector<std::string> &teaminfos)
	{
		// Read calls Open once per case, so the previous set of archives is dropped before the new
		// list is loaded.
		Wads.DeleteAll();
		TArray<FString> names;
		// The engine archive goes first, so its TEAMINFO is read before every generated lump;
		// Read({}) therefore yields the engine's "Blue" at index 0.
		names.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
		int n = 0;
		for (const std::string &text : teaminfos)
		{
			// Files are numbered from 1 ("teams1.wad", "teams2.wad"), one per text, so the lumps
			// are read in the order given.
			const std::string name = "teams" + std::to_string(++n) + ".wad";
			names.Push(FString(WriteArchive(Dir, name, WadBuilder().Lump("TEAMINFO", TextBytes(text)).Build()).c_str()));
		}
		Wads.InitMultipleFiles(names);
		// The text-colour checks compare against V_FindFontColor, which needs the font colours set
		// up once the archives are loaded.
		V_InitFontColors();
	}

	// Reads the teams; the script error, or "" when they were read.
	std::string Read(const std::vector<std::string> &teaminfos)
	{
		Open(teaminfos);
		try
		{
			// Fills the global Teams list. A script error throws CRecoverableError and is caught
			// below; too few or too many teams end the process instead (see
			// TheCountOfTeamsIsLimited).
			TeamLibrary.ParseTeamInfo();
		}
		catch (const CRecoverableError &err)
		{
			// Tests search this message for a substring rather than comparing the whole text.
			return err.GetMessage();
		}
		return "";
	}

	static std::vector<std::string> TeamNames()
	{
		std::vector<std::string> names;
		// Names come out in Teams order, which is definition order across lumps.
		for (const FTeam &t : Teams)
			names.push_back(t.GetName());
		return names;
	}

	TempDir Dir;
	gameinfo_t SavedGameInfo;
	TArray<FTeam> SavedTeams;
};

TEST_F(TeamInfoTest, TheEngineArchiveDefinesTeamsThatMostModsBuildOn)
{
	ASSERT_EQ(Read({}), "");
	ASSERT_GE(Teams.Size(), 2u);
	EXPECT_STREQ(Teams[0].GetName(), "Blue");
	EXPECT_EQ(Teams[0].GetPlayerColor(), 0x0000FF);
	EXPECT_EQ(Teams[1].GetTextColor(), V_FindFontColor(FName("Red")));

	// Lumps without ClearTeams append to the engine's teams, and the command word is matched
	// regardless of case ("team").
	ASSERT_EQ(Read({"Team \"Extra\" { }", "team \"More\" { }"}), "");
	EXPECT_EQ(TeamNames().back(), "More");
	EXPECT_EQ(TeamNames()[TeamNames().size() - 2], "Extra");
}

TEST_F(TeamInfoTest, ClearTeamsStartsOverAcrossLumps)
{
	// Each ClearTeams drops every team read so far, including those from earlier lumps. Duplicate
	// names are both kept, giving {"C", "C"}.
	ASSERT_EQ(Read({"ClearTeams Team \"A\" { } Team \"B\" { }", "cleartEAMS Team \"C\" { } Team \"C\" { }"}), "");
	EXPECT_EQ(TeamNames(), (std::vector<std::string>{"C", "C"}));
}

TEST_F(TeamInfoTest, Options)
{
	// Each Block goes into team B, which sits between A and C; Added says whether B is kept, so
	// the count is 3 or 2.
	struct Case
	{
		const char *Block;
		bool Added;
	};
	// With GAME_Yelk set, B is kept when a Game line names yelk or Any, or when there is no Game
	// line. "Game Quon Game Orsek" names neither, so 2 teams remain.
	const Case games[] = {
	    {"Game Valtrin", false},
	    {"Game Valtrin Game Any", true},
	    {"Game Any Game Valtrin", true},
	    {"Game yelk", true},
	    {"Game Quon Game Orsek", false},
	    {"", true},
	};
	for (const Case &c : games)
	{
		SCOPED_TRACE(c.Block);
		ASSERT_EQ(Read({std::string("ClearTeams Team \"A\" { } Team \"B\" { ") + c.Block + " } Team \"C\" { }"}), "");
		EXPECT_EQ(Teams.Size(), c.Added ? 3u : 2u);
	}

	ASSERT_EQ(Read({"ClearTeams\n"
	                "Team \"Full\" {\n"
	                "  PlayerColor \"12 34 56\"\n"
	                "  TextColor Gold\n"
	                "  TextColor \"Red\"\n"
	                "  Logo \"TLOGO\"\n"
	                "  AllowCustomPlayerColor\n"
	                "  RailColor x FlagItem x SkullItem x PlayerStartThingNumber 5000 SmallFlagHUDIcon x\n"
	                "  SmallSkullHUDIcon x LargeFlagHUDIcon x LargeSkullHUDIcon x WinnerPic x LoserPic x\n"
	                "  WinnerTheme x losertheme x\n"
	                "}\n"
	                "Team \"Plain\" { TextColor NoSuchColour }\n"
	                "Team \"Bare\" { PlayerColor Blue }\n"}),
	    "");
	ASSERT_EQ(Teams.Size(), 3u);
	const FTeam &full = Teams[0];
	// "12 34 56" is read as hex components, giving 0x123456.
	EXPECT_EQ(full.GetPlayerColor(), 0x123456);
	// Each TextColor appends a bracketed name to the spec, so two lines give "[Gold][Red]"; the
	// colour itself is Gold, the first.
	EXPECT_STREQ(full.mTextColorSpec.GetChars(), "[Gold][Red]");
	EXPECT_EQ(full.GetTextColor(), V_FindFontColor(FName("Gold")));
	EXPECT_NE(full.GetTextColor(), CR_UNTRANSLATED);
	EXPECT_STREQ(full.GetLogo().GetChars(), "TLOGO");
	EXPECT_TRUE(full.GetAllowCustomPlayerColor());
	// An unknown colour name ("NoSuchColour") and a missing TextColor both leave CR_UNTRANSLATED.
	EXPECT_EQ(Teams[1].GetTextColor(), CR_UNTRANSLATED);
	EXPECT_FALSE(Teams[1].GetAllowCustomPlayerColor());
	EXPECT_EQ(Teams[2].GetTextColor(), CR_UNTRANSLATED);
	EXPECT_EQ(Teams[2].GetPlayerColor(), 0x0000FF);
	EXPECT_STREQ(Teams[2].GetLogo().GetChars(), "");
	for (const FTeam &t : Teams)
	{
		// These four counters start at zero for each parsed team.
		EXPECT_EQ(t.mShownPlayers, 0);
		EXPECT_EQ(t.mShownScore, 0);
		EXPECT_EQ(t.mPickCount, 0);
		EXPECT_EQ(t.mPickSlot, 0);
	}

	// A value after the flag is read as the next option name.
	const std::string error = Read({"Team \"X\" { AllowCustomPlayerColor \"Yes\" }"});
	EXPECT_NE(error.find("ParseTeamDefinition: Unknown team option 'Yes'.\n"), std::string::npos) << error;
}

TEST_F(TeamInfoTest, OptionNames)
{
	// The names must match TeamOptionNames entry for entry and in order; the table ends with a
	// null pointer, which stops the loop below.
	const std::vector<std::string> expect = {"Game", "PlayerColor", "TextColor", "Logo", "AllowCustomPlayerColor",
	    "RailColor", "FlagItem", "SkullItem", "PlayerStartThingNumber", "SmallFlagHUDIcon", "SmallSkullHUDIcon",
	    "LargeFlagHUDIcon", "LargeSkullHUDIcon", "WinnerPic", "LoserPic", "WinnerTheme", "LoserTheme"};
	std::vector<std::string> names;
	for (int i = 0; TeamOptionNames[i] != nullptr; i++)
		names.push_back(TeamOptionNames[i]);
	EXPECT_EQ(names, expect);
}

TEST_F(TeamInfoTest, HostileTextEndsInTheReadersErrors)
{
	// Each case pairs broken text with a substring of the error it must raise. The
	// 100000-character cases check that overlong numbers, names and runs of braces also end in the
	// reader's errors.
	const struct
	{
		std::string Text;
		const char *Error;
	} cases[] = {
	    {"Teams \"A\" { }", "ParseTeamInfo: Unknown team command 'Teams'.\n"},
	    {"Team \"A\" { Colour red }", "ParseTeamDefinition: Unknown team option 'Colour'.\n"},
	    {"Team \"A\" PlayerColor", "Expected '{', got 'PlayerColor'."},
	    {"Team", "Missing string (unexpected end of file)."},
	    {"Team \"A\" { Logo", "Missing string (unexpected end of file)."},
	    {"Team \"A\" { PlayerStartThingNumber many }", "many"},
	    {"Team \"A\" { PlayerStartThingNumber 99999999999999999999 Logo " + std::string(100000, 'L') + " ",
	        "Missing string (unexpected end of file)."},
	    {"Team \"A\" {" + std::string(100000, '{'), "Unknown team option '{"},
	};
	for (const auto &c : cases)
	{
		// Only the first 60 characters are traced, because some cases are 100000 long.
		SCOPED_TRACE(c.Text.substr(0, 60));
		const std::string error = Read({c.Text});
		EXPECT_NE(error.find(c.Error), std::string::npos) << error;
	}
}

TEST_F(TeamInfoTest, TheCountOfTeamsIsLimited)
{
	// Fewer than two teams exits with code 255 instead of throwing, so EXPECT_EXIT runs Read in a
	// child process.
	EXPECT_EXIT(Read({"ClearTeams"}), testing::ExitedWithCode(255),
	    "ParseTeamInfo: At least two teams must be defined in TEAMINFO.");
	// An empty lump leaves the engine's teams.
	EXPECT_EQ(Read({""}), "");
	EXPECT_STREQ(Teams[0].GetName(), "Blue");
	// Seventeen teams are one over the limit; the parentheses in the pattern are escaped because
	// EXPECT_EXIT matches a regular expression.
	std::string seventeen = "ClearTeams\n";
	for (int i = 0; i < 17; i++)
		seventeen += "Team \"T" + std::to_string(i) + "\" { }\n";
	EXPECT_EXIT(Read({seventeen}), testing::ExitedWithCode(255),
	    "ParseTeamInfo: Too many teams defined. \\(Maximum: 16\\)");
	std::string sixteen = "ClearTeams\n";
	for (int i = 0; i < 16; i++)
		sixteen += "Team \"T" + std::to_string(i) + "\" { }\n";
	// Exactly 16 teams is accepted.
	ASSERT_EQ(Read({sixteen}), "");
	EXPECT_EQ(Teams.Size(), 16u);
}

TEST_F(TeamInfoTest, ValidTeamsAndTheTeamList)
{
	ASSERT_EQ(Read({"ClearTeams Team \"Red\" { } Team \"Blue\" { }"}), "");
	EXPECT_TRUE(TeamLibrary.IsValidTeam(0));
	EXPECT_TRUE(TeamLibrary.IsValidTeam(1));
	// With two teams, 2 is the first invalid index; unsigned(-1) wraps to the largest value and is
	// rejected too.
	for (unsigned bad : {2u, 16u, 255u, unsigned(-1)})
		EXPECT_FALSE(TeamLibrary.IsValidTeam(bad)) << bad;

	// Commands typed before the game runs wait for it.
	const int savedstate = gamestate;
	// FullConsole lets the command run at once, so the capture sees its output; the saved state is
	// put back before the check.
	gamestate = FullConsole;
	FPrintCapture capture;
	C_DoCommand("teamlist");
	gamestate = savedstate;
	// The list prints one "index : name" line per team between a header and an end line.
	EXPECT_EQ(capture.Text(), "Defined teams are as follows:\n0 : Red\n1 : Blue\nEnd of team list.\n");
}

} // namespace

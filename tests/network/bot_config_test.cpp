// The bot definitions read from "bots.cfg" in the user's configuration
// folder: info strings, skills, teams, and the file's errors.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/stats.h"
#include "gameflow/teaminfo.h"
#include "network/b_bot.h"
#include "support/developer_level.h"
#include "support/env_scope.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

namespace
{

class BotConfig : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The last argument of 1 makes the temporary folder replace any HOME already set, so
		// LoadBots finds the file that WriteConfig puts under it.
		setenv("HOME", Home.Path().c_str(), 1);
		// The global team list is copied before it is cleared so that TearDown can put it back for
		// the tests that follow.
		SavedTeams = Teams;
		Teams.Clear();
		// Four teams give the indices 0 to 3; the team cases rely on 3 ("Gold") being the last
		// valid index and 4 being out of range.
		for (const char *name : {"Red", "Blue", "Green", "Gold"})
		{
			FTeam team;
			team.mName = name;
			Teams.Push(team);
		}
	}
	void TearDown() override
	{
		// The definitions a test loaded are dropped before the teams are restored; the listbots
		// test shows that after ForgetBots the list counts no bots.
		bglobal.ForgetBots();
		Teams = SavedTeams;
	}

	// The path is relative to Home, so once SetUp has pointed HOME there this is the file LoadBots
	// reads.
	void WriteConfig(const std::string &text) { Home.Write(".config/thyrrel/bots.cfg", text); }

	// Follows the next links from the head of the list, so the vector keeps list order; the tests
	// show that order is newest block first.
	std::vector<const botdef_t *> List()
	{
		std::vector<const botdef_t *> defs;
		for (const botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
			defs.push_back(def);
		return defs;
	}

	// At start-up console commands wait for the game; this one runs at once.
	static std::string RunCommand(const char *command)
	{
		// The game state is changed only for this one command and restored after it, so later
		// tests see the state the caller had.
		const auto saved = gamestate;
		gamestate = FullConsole;
		// The capture is opened after the state change, so it holds only what the command prints.
		FPrintCapture out;
		C_DoCommand(command);
		gamestate = saved;
		return out.Text();
	}

	// The script error that loading gives; empty when it loads.
	std::string LoadError()
	{
		// Only CRecoverableError is caught, and LoadBots' return value is dropped; any other
		// exception reaches the test.
		try
		{
			bglobal.LoadBots();
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return std::string();
	}

	// Env is declared before Home, so it is constructed first and destroyed last, after the
	// temporary folder has gone.
	FEnvScope Env{"HOME"};
	TempDir Home;
	TArray<FTeam> SavedTeams;
};

TEST_F(BotConfig, BlocksBecomeDefinitionsNewestFirst)
{
	// The second block, read last, becomes the head of the list.
	WriteConfig("{\n name \"Ash Rook\"\n aiming 40 perfection 55\n reaction 70 isp 90\n color \"ff 00 00\"\n}\n"
	            "{ name Wren skin base }\n");
	FPrintCapture out;
	ASSERT_TRUE(bglobal.LoadBots());
	EXPECT_EQ(out.Text(), "2 bots read from bots.cfg\n");

	auto defs = List();
	ASSERT_EQ(defs.size(), 2u);
	EXPECT_STREQ(defs[0]->name.GetChars(), "Wren");
	// The info string starts with the fixed autoaim and movebob pairs, then holds the keys in the
	// order they were written. Playerclass random and team 255 are added after them because the
	// block sets neither. Skill keys never appear in it, and unset skills are 0.
	EXPECT_STREQ(defs[0]->info.GetChars(),
	    "\\autoaim\\0\\movebob\\.25\\name\\Wren\\skin\\base\\playerclass\\random\\team\\255");
	EXPECT_EQ(defs[0]->skill.aiming, 0);
	EXPECT_EQ(defs[0]->skill.isp, 0);

	EXPECT_STREQ(defs[1]->name.GetChars(), "Ash Rook");
	EXPECT_STREQ(defs[1]->info.GetChars(),
	    "\\autoaim\\0\\movebob\\.25\\name\\Ash Rook\\color\\ff 00 00\\playerclass\\random\\team\\255");
	EXPECT_EQ(defs[1]->skill.aiming, 40);
	EXPECT_EQ(defs[1]->skill.perfection, 55);
	EXPECT_EQ(defs[1]->skill.reaction, 70);
	EXPECT_EQ(defs[1]->skill.isp, 90);
	// A freshly read definition is not in use, and 255 is its "no team" value.
	for (const botdef_t *def : defs)
	{
		EXPECT_EQ(def->inuse, BOTUSE_No);
		EXPECT_EQ(def->lastteam, 255);
	}
}

TEST_F(BotConfig, AGivenClassOrTeamIsNotDefaulted)
{
	// The class key counts in any case and is kept as it was written.
	WriteConfig("{ name Vane PlayerClass Fighter team 1 }");
	ASSERT_TRUE(bglobal.LoadBots());
	auto defs = List();
	ASSERT_EQ(defs.size(), 1u);
	// The class and team come as written and in their written place, and neither default pair is
	// added.
	EXPECT_STREQ(defs[0]->info.GetChars(), "\\autoaim\\0\\movebob\\.25\\name\\Vane\\PlayerClass\\Fighter\\team\\1");
}

TEST_F(BotConfig, TeamValuesNameATeamOrNone)
{
	struct Case
	{
		const char *value;
		int team;
	};
	// A number keeps only its low byte and then needs to be below Teams.Size(), 4 here. For
	// example, 259 gives 259 & 255 = 3, which is kept, and -253 gives -253 + 256 = 3. Anything
	// that does not pass, and any unknown name, becomes 255.
	const Case cases[] = {
	    {"3", 3},
	    {"259", 3},                 // the low byte of 259
	    {"4", 255},                 // four teams: 0 to 3
	    {"260", 255},               // low byte 4
	    {"255", 255},
	    {"-1", 255},                // low byte 255
	    {"-253", 3},                // low byte 3
	    {"99999999999999999999", 255},
	    {"gOLD", 3},                // names in any case
	    {"blue", 1},
	    {"Purple", 255},
	    {"\"\"", 255},              // an empty value is no number
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.value);
		// Each case rewrites the file and reloads it, so the head of the list is the only
		// definition.
		WriteConfig(std::string("{ name Tess team ") + c.value + " }");
		ASSERT_TRUE(bglobal.LoadBots());
		ASSERT_NE(bglobal.Definitions, nullptr);
		// The team pair comes before playerclass random because team was written in the block and
		// only the class was added.
		const std::string expected =
		    "\\autoaim\\0\\movebob\\.25\\name\\Tess\\team\\" + std::to_string(c.team) + "\\playerclass\\random";
		EXPECT_STREQ(bglobal.Definitions->info.GetChars(), expected.c_str());
	}
}

TEST_F(BotConfig, WithoutTeamsEveryTeamIsNone)
{
	// With no teams, neither an index nor a name can match, so team 0 and team Red both become
	// 255.
	Teams.Clear();
	WriteConfig("{ name Tess team 0 } { name Cole team Red }");
	ASSERT_TRUE(bglobal.LoadBots());
	for (const botdef_t *def : List())
		EXPECT_TRUE(def->info.IndexOf("\\team\\255") >= 0) << def->info.GetChars();
}

TEST_F(BotConfig, ErrorsInTheFileAreScriptErrorsWithFileAndLine)
{
	struct Case
	{
		const char *text;
		int line;
		const char *message;
	};
	const Case cases[] = {
	    {"{ name Tess }\nname Cole\n", 2, "Unexpected token 'name'"},
	    {"}\n", 1, "Unexpected token '}'"},
	    {"{ name Tess\n aiming }\n", 2, "Bad numeric constant"},
	    {"{ name Tess\n aiming", 2, "Missing integer"},
	    {"{ name", 1, "Missing string"},
	    {"{ skin", 1, "Missing string"},
	    {"{ name Tess\n", 1, "Missing string"}, // the line of the last token
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		WriteConfig(c.text);
		const std::string error = LoadError();
		EXPECT_NE(error.find("bots.cfg\" line " + std::to_string(c.line)), std::string::npos) << error;
		EXPECT_NE(error.find(c.message), std::string::npos) << error;
	}
}

TEST_F(BotConfig, ALongDefinitionIsReadWhole)
{
	// Whether it fits the add command is the adding code's business.
	const std::string skin(600, 's');
	WriteConfig("{ name Long skin " + skin + " }");
	ASSERT_TRUE(bglobal.LoadBots());
	ASSERT_NE(bglobal.Definitions, nullptr);
	// The whole 600-byte skin is kept in the info, with no cut at any command limit.
	EXPECT_GT(bglobal.Definitions->info.Len(), 600u);
	EXPECT_TRUE(bglobal.Definitions->info.IndexOf(skin.c_str()) >= 0);
}

TEST_F(BotConfig, AnEmptyFileHoldsNoBots)
{
	// A file that holds only a comment still loads: LoadBots returns true, reports zero bots and
	// leaves the list empty.
	WriteConfig("// nothing here\n");
	FPrintCapture out;
	EXPECT_TRUE(bglobal.LoadBots());
	EXPECT_EQ(out.Text(), "0 bots read from bots.cfg\n");
	EXPECT_EQ(bglobal.Definitions, nullptr);
}

TEST_F(BotConfig, ReloadingReplacesTheDefinitions)
{
	WriteConfig("{ name Tess } { name Cole } { name Wren }");
	ASSERT_TRUE(bglobal.LoadBots());
	ASSERT_EQ(List().size(), 3u);
	WriteConfig("{ name Vane }");
	// The second load drops the three earlier definitions rather than adding to them.
	ASSERT_TRUE(bglobal.LoadBots());
	auto defs = List();
	ASSERT_EQ(defs.size(), 1u);
	EXPECT_STREQ(defs[0]->name.GetChars(), "Vane");
}

TEST_F(BotConfig, WithoutAFileThereAreNoBots)
{
	WriteConfig("{ name Tess }");
	ASSERT_TRUE(bglobal.LoadBots());
	unlink(Home.File(".config/thyrrel/bots.cfg").c_str());
	{
		// The inner block scopes both the developer level and the capture, so the second half runs
		// at level 0 with its own capture.
		DeveloperLevel dev(1);
		FPrintCapture out;
		EXPECT_FALSE(bglobal.LoadBots());
		EXPECT_EQ(out.Text(), "No bots.cfg, so no bots\n");
	}
	// A failed load also clears the definitions that an earlier load left.
	EXPECT_EQ(bglobal.Definitions, nullptr);
	DeveloperLevel dev(0);
	FPrintCapture out;
	EXPECT_FALSE(bglobal.LoadBots());
	EXPECT_EQ(out.Text(), "");
}

TEST_F(BotConfig, AFileThatCannotBeReadIsReported)
{
	// A device in the file's place is there but has no size to read.
	WriteConfig("");
	const std::string path = Home.File(".config/thyrrel/bots.cfg");
	unlink(path.c_str());
	// With a link to /dev/null in its place, the file exists but yields nothing to read. The
	// report gives its full path.
	ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
	FPrintCapture out;
	EXPECT_FALSE(bglobal.LoadBots());
	EXPECT_EQ(out.Text(), "Couldn't read file " + path + ". So no bots\n");
	EXPECT_EQ(bglobal.Definitions, nullptr);
}

TEST_F(BotConfig, ListbotsShowsTheDefinitionsInListOrder)
{
	WriteConfig("{ name Tess } { name Cole } { name Wren }");
	ASSERT_TRUE(bglobal.LoadBots());
	// Definitions->next is Cole, the middle block. Only BOTUSE_Yes prints "(active)"; Wren, which
	// is Waiting, prints plain.
	bglobal.Definitions->next->inuse = BOTUSE_Yes;
	bglobal.Definitions->inuse = BOTUSE_Waiting;
	// The count covers every definition, whether it is in use or not.
	EXPECT_EQ(RunCommand("listbots"), "Wren\nCole (active)\nTess\n> 3 bots\n");
}

TEST_F(BotConfig, ListbotsWithoutDefinitions)
{
	bglobal.ForgetBots();
	EXPECT_EQ(RunCommand("listbots"), "> 0 bots\n");
}

TEST(BotStats, ThePageShowsTheLastTicsCosts)
{
	FStat *page = FStat::FindStat("bots");
	ASSERT_NE(page, nullptr);
	// The three globals are saved here and restored at the end, since the test sets them directly.
	const double think = BotThinkCycles, support = BotSupportCycles;
	const int wtg = BotWTG;
	BotThinkCycles = 0.0012;
	BotSupportCycles = 0.01234;
	BotWTG = 7;
	// The times appear scaled by 1000 and printed with two integer digits and one decimal: 0.0012
	// becomes 01.2 and 0.01234 becomes 12.3.
	EXPECT_STREQ(page->GetStats().GetChars(), "think = 01.2 ms  support = 12.3 ms  wtg = 7");
	BotThinkCycles = think;
	BotSupportCycles = support;
	BotWTG = wtg;
}

} // namespace

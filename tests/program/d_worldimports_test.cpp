// The world's table of calls up into the views and the program: complete in
// a program of the whole engine, a fatal error naming any entry a program
// lacks.

#include <gtest/gtest.h>

#include <string>

#include "actors/worldimports.h"
#include "program/d_worldimports.h"
#include "statusbar/sbar.h"

namespace
{

// A filled table must pass the check, and clearing any one listed entry must end the program with
// code 255 and a message that begins with that entry's name.
TEST(WorldImportsTest, AnEmptyEntryEndsTheProgramByName)
{
	D_FillWorldImports();
	// Checking the full table first makes sure each later exit comes from the one entry its case
	// clears and not from some other entry that was already empty.
	D_CheckWorldImports();
	struct Case
	{
		const char *entry;
		// The captureless lambdas in the table convert to plain function pointers.
		void (*clear)();
	};
	const Case cases[] = {
	    {"WorldImports.Input.Net_WriteByte", [] { WorldImports.Input.Net_WriteByte = nullptr; }},
	    {"WorldImports.Input.ShowPlayerName", [] { WorldImports.Input.ShowPlayerName = nullptr; }},
	    {"WorldImports.LevelLoad.R_InitSkyMap", [] { WorldImports.LevelLoad.R_InitSkyMap = nullptr; }},
	    {"WorldImports.LevelLoad.P_DoDeferedScripts", [] { WorldImports.LevelLoad.P_DoDeferedScripts = nullptr; }},
	    {"WorldImports.PlayerFlow.SkinScale", [] { WorldImports.PlayerFlow.SkinScale = nullptr; }},
	    {"WorldImports.PlayerPawn.LevelTime", [] { WorldImports.PlayerPawn.LevelTime = nullptr; }},
	    {"WorldImports.PlayerPawn.NetArbitrator", [] { WorldImports.PlayerPawn.NetArbitrator = nullptr; }},
	    {"WorldImports.PlayerThink.GameTic", [] { WorldImports.PlayerThink.GameTic = nullptr; }},
	    {"WorldImports.PlayerThink.RebuildViewInterpolation", [] { WorldImports.PlayerThink.RebuildViewInterpolation = nullptr; }},
	    {"WorldImports.StatusBar.AttachMessage", [] { WorldImports.StatusBar.AttachMessage = nullptr; }},
	    {"WorldImports.StatusBar.AttachScriptMessage", [] { WorldImports.StatusBar.AttachScriptMessage = nullptr; }},
	    {"WorldImports.StatusBar.gST_Y", [] { WorldImports.StatusBar.gST_Y = nullptr; }},
	    {"WorldImports.Network.G_Ticker", [] { WorldImports.Network.G_Ticker = nullptr; }},
	    {"WorldImports.Automap.am_cheat", [] { WorldImports.Automap.am_cheat = nullptr; }},
	    {"WorldImports.Display.wipegamestate", [] { WorldImports.Display.wipegamestate = nullptr; }},
	    {"WorldImports.Menu.M_ActivateMenu", [] { WorldImports.Menu.M_ActivateMenu = nullptr; }},
	    {"WorldImports.Intermission.WI_Start", [] { WorldImports.Intermission.WI_Start = nullptr; }},
	    {"WorldImports.Title.D_StartTitle", [] { WorldImports.Title.D_StartTitle = nullptr; }},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.entry);
		// EXPECT_EXIT runs the statement in a child process, so clearing an entry there leaves the
		// parent's table full for the next case; the leading ^ makes the message start with the
		// entry's name.
		EXPECT_EXIT({ c.clear(); D_CheckWorldImports(); }, testing::ExitedWithCode(255),
		    std::string("^") + c.entry + " is not set");
	}
}

// The world's calls reach the status bar only while there is one: a
// dialogue's answer then goes to the console instead.
TEST(WorldImportsTest, WithoutAStatusBarTheBarsEntriesAnswerNone)
{
	D_FillWorldImports();
	DBaseStatusBar *saved = StatusBar;
	// The status bar pointer is saved and restored, since other tests read this global.
	StatusBar = nullptr;
	EXPECT_FALSE(WorldImports.StatusBar.AttachMessage("text", 0.f, 0.f, 0, 0, EColorRange(0), 1.f, 1.f, 0, 0));
	EXPECT_FALSE(WorldImports.StatusBar.AttachScriptMessage(FScriptHUDMessage()));
	// With no bar there is no player to report: -1 stands for no player number and nullptr for no
	// shown player.
	EXPECT_EQ(WorldImports.StatusBar.GetPlayer(), -1);
	EXPECT_EQ(WorldImports.StatusBar.ShownPlayer(), nullptr);
	EXPECT_FALSE(WorldImports.StatusBar.SetMugShotState("Normal", false, false));
	// These calls return nothing; the test only needs them to come back without a status bar to
	// work on.
	WorldImports.StatusBar.AttachToPlayer(nullptr);
	WorldImports.StatusBar.Tick();
	WorldImports.StatusBar.FlashCrosshair();
	StatusBar = saved;
}

} // namespace

// The engine's head of a crash report: what it says of the level, read
// from the game's state as the crash left it.

#include <gtest/gtest.h>

#include <string>

#include "console/g_state.h"
#include "core/foundationimports.h"
#include "gameflow/g_level.h"
#include "platform/i_system.h"

namespace
{

// Saves the globals that CrashTextCallback reads and puts them back after each test, since each
// test writes them.
class CrashTextTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedState = gamestate;
		SavedView = viewactive;
		SavedMap = level.MapName;
		SavedSources = FoundationImports.CrashReport;
	}
	void TearDown() override
	{
		gamestate = SavedState;
		viewactive = SavedView;
		level.MapName = SavedMap;
		FoundationImports.CrashReport = SavedSources;
	}

	static std::string Report()
	{
		char buffer[4096];
		// The callback takes the buffer's start and end; its returned length counts the
		// terminating zero, hence the +1 check.
		const int length = CrashTextCallback(buffer, buffer + sizeof(buffer));
		EXPECT_EQ(size_t(length), std::string(buffer).size() + 1);
		return buffer;
	}

	int SavedState = 0;
	bool SavedView = false;
	FString SavedMap;
	FCrashReportImports SavedSources = {};
};

TEST_F(CrashTextTest, TheLevelPartFollowsTheGameState)
{
	level.MapName = "MAP07";
	struct Case
	{
		int state;
		bool view;
		const char *ending;
	};
	// Only InLevel and TitleLevel name the map; every other state says it is not in a level,
	// whatever viewactive holds.
	const Case cases[] = {
		{InLevel, false, "\n\nCurrent map: MAP07\n\nView not active.\n"},
		{TitleLevel, false, "\n\nCurrent map: MAP07\n\nView not active.\n"},
		{FullConsole, false, "\n\nNot in a level.\n"},
		{Startup, true, "\n\nNot in a level.\n"},
		{Intermission, true, "\n\nNot in a level.\n"},
	};
	for (const Case &c : cases)
	{
		gamestate = c.state;
		viewactive = c.view;
		const std::string report = Report();
		const std::string ending = c.ending;
		ASSERT_GE(report.size(), ending.size()) << report;
		// Only the ending is compared, because the report starts with other text.
		EXPECT_EQ(report.substr(report.size() - ending.size()), ending) << c.state;
	}
}

TEST_F(CrashTextTest, AnActiveViewTellsWhereItIs)
{
	level.MapName = "E1M4";
	gamestate = InLevel;
	viewactive = true;
	// The renderer has no view position to give yet: nothing is said of it.
	FoundationImports.CrashReport.ViewPos = nullptr;
	// With both pointers null and the view active, the map is named but no position is given, and
	// "View not active." is not written either.
	FoundationImports.CrashReport.ViewAngle = nullptr;
	EXPECT_NE(Report().find("\n\nCurrent map: E1M4\n"), std::string::npos);
	EXPECT_EQ(Report().find("View not active."), std::string::npos);

	// Each value prints with six decimals: 96.5 becomes 96.500000 and -32 becomes -32.000000.
	// These locals outlive their use only because TearDown restores the imports.
	const DVector3 pos = {96.5, -32, 41};
	const double angle = 90;
	FoundationImports.CrashReport.ViewPos = &pos;
	FoundationImports.CrashReport.ViewAngle = &angle;
	EXPECT_NE(Report().find("\n\nCurrent map: E1M4\n\nviewx = 96.500000\nviewy = -32.000000\nviewz = 41.000000\n"
	                        "viewangle = 90.000000\n"),
	    std::string::npos)
	    << Report();
}

} // namespace

// The start-up module's other variables: their types, defaults and flags,
// the frag limit, the clamp of the quit screen and the mouse cursor.

#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/gamecmds_testing.h"
#include "core/stringtable.h"
#include "video/gi.h"
#include "platform/d_gamecvars.h"
#include "platform/i_input.h"
#include "support/env_scope.h"
#include "support/texture_builder.h"
#include "textures/textures.h"
#include "support/net_command_runner.h"

namespace
{

class GameCVarTest : public GameCommandTest
{
protected:
	void TearDown() override
	{
		FBaseCVar::m_UseCallback = false;
		SetInt(fraglimit, 0);
		SetInt(showenyelk, 0);
		vid_cursor = "None";
		gameinfo.CursorPic = "";
		TexMan.Init();
		CursorPicture = nullptr;
		for (int i = 1; i < MAXPLAYERS; i++)
			playeringame[i] = false;
		for (player_t &player : players)
			player.fragcount = 0;
		GameCommandTest::TearDown();
	}

	FTexture *AddTexture(const char *name, int width, int height)
	{
		auto *tex = new FTestTexture(name, TEXUSE_MiscPatch, width, height);
		TexMan.AddTexture(tex);
		return tex;
	}
};

// The cursor is set on a video subsystem of the case's own, as the program
// sets it on its window's: SDL's cursor calls go to the last video driver
// started, even one since shut down.
class GameCursorTest : public GameCVarTest
{
protected:
	void SetUp() override
	{
		GameCVarTest::SetUp();
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	void TearDown() override
	{
		I_SetCursor(nullptr);
		GameCVarTest::TearDown();
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
	}

	FEnvScope environment{"SDL_VIDEODRIVER"};
};

TEST_F(GameCVarTest, VariablesHaveTheirTypesDefaultsAndFlags)
{
	struct Case
	{
		const char *name;
		ECVarType type;
		const char *def;
		uint32_t flags;
	};
	const Case cases[] = {
		{"fraglimit", CVT_Int, "0", 4},
		{"timelimit", CVT_Float, "0", 4},
		{"wipetype", CVT_Int, "1", 1},
		{"snd_drawoutput", CVT_Int, "0", 0},
		{"vid_cursor", CVT_String, "None", 0x201},
		{"disableautoload", CVT_Bool, "false", 0x601},
		{"showenyelk", CVT_Int, "0", 0x401},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *var = FindCVar(c.name);
		ASSERT_NE(var, nullptr) << c.name;
		EXPECT_EQ(var->GetRealType(), c.type) << c.name;
		EXPECT_STREQ(var->GetHumanStringDefault(), c.def) << c.name;
		EXPECT_EQ(var->GetFlags() & ~uint32_t(CVF_ATDEFAULT), c.flags) << c.name;
	}
}

TEST_F(GameCVarTest, ShowEndScreenIsClampedToItsRange)
{
	FBaseCVar::m_UseCallback = true;
	for (auto [set, read] : std::vector<std::pair<int, int>>{{5, 2}, {-3, 0}, {1, 1}, {2, 2}, {3, 2}})
	{
		showenyelk = set;
		EXPECT_EQ(*showenyelk, read) << set;
	}
}

TEST_F(GameCVarTest, FragLimitEndsADeathmatchLevelWhenAPlayerHasReachedIt)
{
	FBaseCVar::m_UseCallback = true;
	GStrings.SetString("TXT_FRAGLIMIT", "Frag limit hit.");
	playeringame[1] = true;
	players[0].fragcount = 3;
	players[1].fragcount = 5;
	SetInt(deathmatch, 1);

	struct Case
	{
		int limit;
		bool ends;
	};
	for (const Case &c : {Case{6, false}, Case{5, true}, Case{2, true}, Case{0, false}, Case{-1, false}})
	{
		SetInt(fraglimit, 100);
		gameaction = EGameAction::Nothing;
		testing::internal::CaptureStdout();
		SetServerVar(fraglimit, c.limit);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(gameaction == EGameAction::Completed, c.ends) << c.limit;
		EXPECT_EQ(out, c.ends ? "Frag limit hit.\n" : "") << c.limit;
	}

	// Outside deathmatch, and for players out of the game, there is no limit.
	SetInt(fraglimit, 100);
	playeringame[1] = false;
	gameaction = EGameAction::Nothing;
	SetServerVar(fraglimit, 4);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	SetInt(fraglimit, 100);
	SetInt(deathmatch, 0);
	SetServerVar(fraglimit, 1);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

TEST_F(GameCursorTest, CursorUsesTheNamedTextureOrTheGamesPicture)
{
	FBaseCVar::m_UseCallback = true;
	FTexture *arrow = AddTexture("ARROW", 16, 16);
	FTexture *gamecursor = AddTexture("GAMECURS", 32, 32);

	vid_cursor = "arrow";
	EXPECT_EQ(CursorPicture, arrow);

	// "None" without a game picture leaves the system's cursor, and is not
	// looked up as a texture, so nothing reports it unknown.
	testing::internal::CaptureStdout();
	vid_cursor = "none";
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(CursorPicture, nullptr);
	vid_cursor = "arrow";
	testing::internal::CaptureStdout();
	vid_cursor.Callback();
	vid_cursor = "None";
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(CursorPicture, nullptr);

	gameinfo.CursorPic = "GAMECURS";
	vid_cursor.Callback();
	EXPECT_EQ(CursorPicture, gamecursor);
}

TEST_F(GameCursorTest, CursorFallsBackToTheCursorTextureWhenSettingFails)
{
	FBaseCVar::m_UseCallback = true;
	AddTexture("HUGE", 33, 8);
	FTexture *fallback = AddTexture("cursor", 8, 8);
	vid_cursor = "huge";
	EXPECT_EQ(CursorPicture, fallback);

	// Without a fallback the failed picture changes nothing.
	TexMan.Init();
	CursorPicture = nullptr;
	AddTexture("TALL", 4, 40);
	testing::internal::CaptureStdout();
	vid_cursor = "tall";
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(CursorPicture, nullptr);
}

} // namespace

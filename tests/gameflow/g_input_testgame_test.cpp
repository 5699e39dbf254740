// Playing the test game by hand, in-process: the engine archive's default
// bindings, a key event through the responder, the tic command built from
// the held button and the pawn walking on the first map.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "console/c_bind.h"
#include "console/c_buttons.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_game.h"
#include "gameflow/g_input.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_players.h"
#include "maploader/p_setup.h"
#include "network/d_net.h"
#include "platform/d_event.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "program/g_ticker.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/thingdef_compile.h"
#include "statusbar/sbar.h"
#include "support/program_runner.h"
#include "testgame_session_testing.h"
#include "textures/textures.h"
#include "video/v_colormaps.h"

namespace
{

// The code of a key by its name.
int InputGameKey(const char *name)
{
	for (int code = 0; code < NUM_KEYS; code++)
	{
		if (KeyNames[code] != nullptr && strcmp(KeyNames[code], name) == 0)
			return code;
	}
	return 0;
}

class InputTestGameTest : public TestGameSessionTest
{
protected:
	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		ResetButtonStates();
		Button_Klook.Reset();
		Button_Mlook.Reset();
		C_UnbindAll();
	}

	void TearDown() override
	{
		ResetButtonStates();
		C_UnbindAll();
		TestGameSessionTest::TearDown();
	}

	// Every key the bindings give to the command.
	static std::vector<std::string> KeysFor(const char *command)
	{
		std::vector<std::string> keys;
		for (int code = 0; code < NUM_KEYS; code++)
		{
			if (Bindings.GetBinding(code).CompareNoCase(command) == 0)
				keys.push_back(KeyNames[code]);
		}
		return keys;
	}

	// One game tic with the command built from the input as it stands.
	static ticcmd_t PlayTic()
	{
		ticcmd_t cmd;
		G_BuildTiccmd(&cmd);
		for (ticcmd_t &slot : netcmds[0])
			slot = cmd;
		G_Ticker();
		return cmd;
	}

};

TEST_F(InputTestGameTest, AFreshConfigurationBindsTheMovementKeys)
{
	ASSERT_EQ(Error, "") << Printed;
	C_SetDefaultBindings();
	for (const char *command : {"+forward", "+back", "+moveleft", "+moveright", "+left", "+right", "+use", "+attack",
	         "+speed", "toggleconsole"})
		EXPECT_FALSE(KeysFor(command).empty()) << command;
	EXPECT_EQ(Bindings.GetBinding(InputGameKey("w")), "+forward");
	EXPECT_EQ(Bindings.GetBinding(InputGameKey("uparrow")), "+forward");
}

TEST_F(InputTestGameTest, AHeldForwardKeyWalksThePawnOnTheFirstMap)
{
	ASSERT_EQ(Error, "") << Printed;
	C_SetDefaultBindings();
	C_DoCommand("map MAP01");
	G_Ticker();
	G_Ticker();
	ASSERT_EQ(gamestate, InLevel);
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	const DVector3 start = pawn->pos;

	// The default binding of "w", pressed as the event queue hands it over.
	event_t press = {};
	press.type = EV_KeyDown;
	press.data1 = int16_t(InputGameKey("w"));
	EXPECT_TRUE(G_Responder(&press));
	EXPECT_TRUE(Button_Forward.IsDown);
	ticcmd_t cmd{};
	for (int i = 0; i < 10; i++)
		cmd = PlayTic();
	EXPECT_EQ(cmd.ucmd.forwardmove, 25 * 256);
	EXPECT_EQ(cmd.ucmd.buttons & 0x2000u, 0x2000u);
	const double walked = (pawn->pos.XY() - start.XY()).Length();
	EXPECT_GT(walked, 8.);
	// The walk follows the pawn's facing.
	const double facing = pawn->angle.Degrees * (M_PI / 180.);
	const DVector2 moved = pawn->pos.XY() - start.XY();
	EXPECT_GT(moved.X * std::cos(facing) + moved.Y * std::sin(facing), 0.);

	// Let go, the pawn slows down to nearly nothing.
	event_t release = press;
	release.type = EV_KeyUp;
	G_Responder(&release);
	EXPECT_FALSE(Button_Forward.IsDown);
	for (int i = 0; i < 35; i++)
		cmd = PlayTic();
	EXPECT_EQ(cmd.ucmd.forwardmove, 0);
	const DVector3 rest = pawn->pos;
	PlayTic();
	EXPECT_LT((pawn->pos.XY() - rest.XY()).Length(), 0.25);
}

} // namespace

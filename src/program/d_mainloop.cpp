// The main loop and the recovery from errors inside it.

#include "console/c_console.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "menu/menu.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "platform/d_eventqueue.h"
#include "platform/d_gamecvars.h"
#include "platform/i_input.h"
#include "program/d_display.h"
#include "program/d_main.h"
#include "program/g_ticker.h"
#include "scripting/vm/vm.h"
#include "sound/s_sound.h"
#include "swrenderer/scene/r_utility.h"
#include "swrenderer/view/r_renderer.h"
#include "video/v_video.h"

namespace
{

// One tic without waiting for the clock or the network.
void RunSingleTic()
{
	I_StartTic();
	D_ProcessEvents();
	G_BuildTiccmd(&netcmds[consoleplayer][maketic % BACKUPTICS]);
	if (advancedemo)
		D_DoAdvanceDemo();
	C_Ticker();
	M_Ticker();
	G_Ticker();
	// Reading the camera drops one that is being destroyed.
	S_UpdateSounds(players[consoleplayer].camera);
	gametic++;
	maketic++;
	GC::CheckGC();
	Net_NewMakeTic();
}

void RunPass(int &lasttic)
{
	if (gametic > lasttic)
	{
		lasttic = gametic;
		I_StartFrame();
	}
	if (singletics)
		RunSingleTic();
	else
		TryRunTics();
	I_StartTic();
	D_Display();
}

} // namespace

void D_YelkLoop()
{
	int lasttic = 0;

	r_NoInterpolate = true;
	// The title pages belong to the pass that set them; they are not
	// unloaded here, as their textures may already be gone.
	Page = Advisory = nullptr;
	vid_cursor.Callback();

	// At least one pass runs, even for a restart asked for during start-up.
	do
	{
		try
		{
			RunPass(lasttic);
		}
		catch (const CRecoverableError &error)
		{
			if (error.GetMessage()[0] != '\0')
				Printf(MSG_BOLD, "\n%s\n", error.GetMessage());
			D_ErrorCleanup();
		}
		catch (CVMAbortException &error)
		{
			error.MaybePrintMessage();
			Printf("%s", CVMAbortException::stacktrace.GetChars());
			D_ErrorCleanup();
		}
	} while (!wantToRestart);
	wantToRestart = false;
}

void D_ErrorCleanup()
{
	savegamerestore = false;
	if (screen != nullptr)
		screen->Unlock();
	bglobal.RemoveAllBots(true);
	D_QuitNetGame();
	if (demorecording || demoplayback)
		G_CheckDemoStatus();
	Net_ClearBuffers();
	G_NewInit();
	M_ClearMenus();
	singletics = false;
	playeringame[0] = true;
	players[0].playerstate = EPlayerState::Live;
	gameaction = EGameAction::FullConsole;
	if (gamestate == DemoScreen)
		menuactive = 0;
	insave = false;
	if (Renderer != nullptr)
		Renderer->ErrorCleanup();
}

// The game ticker: once per game tic it respawns and removes players,
// carries out the deferred game actions, feeds every player its tic
// command, checks network consistency and runs the ticker of the game state.

#include "program/g_ticker.h"

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "core/numconv.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_screenshot.h"
#include "mapspecials/p_tick.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "platform/m_screenshot.h"
#include "playsim/actor.h"
#include "program/d_title.h"
#include "screens/am_map.h"
#include "screens/intermission.h"
#include "screens/wi_stuff.h"
#include "scripting/vm/events.h"
#include "textures/textures.h"

bool ToggleFullscreen;
int16_t consistancy[MAXPLAYERS][BACKUPTICS];
static_assert(MAXPLAYERS == 8 && BACKUPTICS == 36, "consistancy is declared as [8][36]");

namespace
{

// A new recording: any running demo ends first.
void StartRecordingDemo()
{
	G_CheckDemoStatus();
	G_RecordDemo(newdemoname.GetChars());
	G_BeginRecording(newdemomap.GetChars());
	G_DoNewGame();
}

void RunGameAction()
{
	switch (gameaction)
	{
	case EGameAction::LoadLevel:
		G_DoLoadLevel(-1, false);
		break;
	case EGameAction::NewGame:
		G_DoNewGame();
		break;
	case EGameAction::RecordDemo:
		StartRecordingDemo();
		break;
	case EGameAction::LoadGame:
	case EGameAction::LoadGameHideConsole:
	case EGameAction::AutoLoadGame:
		G_DoLoadGame();
		break;
	case EGameAction::LoadGamePlayDemo:
		G_DoLoadGame();
		G_DoPlayDemo();
		break;
	case EGameAction::SaveGame:
		G_DoSaveGame(true, savegamefile, savedescription.GetChars());
		gameaction = EGameAction::Nothing;
		savegamefile = "";
		savedescription = "";
		break;
	case EGameAction::AutoSave:
		G_DoAutoSave();
		gameaction = EGameAction::Nothing;
		break;
	case EGameAction::PlayDemo:
		G_DoPlayDemo();
		break;
	case EGameAction::Completed:
		G_DoCompleted();
		break;
	case EGameAction::Slideshow:
		if (gamestate == InLevel && level.info != nullptr)
			F_StartIntermission(level.info->SlideShow, 2);
		// A slideshow that started no sequence (none defined, or not in a
		// level) is dropped, so that the loop ends.
		if (gameaction == EGameAction::Slideshow)
			gameaction = EGameAction::Nothing;
		break;
	case EGameAction::WorldDone:
		G_DoWorldDone();
		break;
	case EGameAction::Screenshot:
		M_ScreenShot(shotfile.GetChars());
		shotfile = "";
		gameaction = EGameAction::Nothing;
		break;
	case EGameAction::ToggleMap:
		AM_ToggleMap();
		gameaction = EGameAction::Nothing;
		break;
	case EGameAction::FullConsole:
		C_FullConsole();
		gameaction = EGameAction::Nothing;
		break;
	default:
		// Nothing to carry out: scripts can write any number here, and a
		// value left pending would hold the loop forever.
		gameaction = EGameAction::Nothing;
		break;
	}
}

// Step 3: every pending action, until none is left or one asks for a new
// game, which waits for the next tic.
void RunGameActions()
{
	if (gameaction == EGameAction::NewGameNextTic)
	{
		gameaction = EGameAction::NewGame;
		return;
	}
	while (gameaction != EGameAction::Nothing || G_ResumeDeferredScreenShot())
	{
		RunGameAction();
		C_AdjustBottom();
		if (gameaction == EGameAction::NewGameNextTic)
		{
			gameaction = EGameAction::NewGame;
			break;
		}
	}
}

// Step 4: what the state just left keeps no longer.
void LeaveOldState(int oldgamestate)
{
	if (gamestate == oldgamestate)
		return;
	if (oldgamestate == DemoScreen && Page != nullptr)
	{
		Page->Unload();
		Page = nullptr;
	}
	else if (oldgamestate == Finale)
	{
		F_EndFinale();
	}
}

// The slot's view of the game, summed so that peers whose games drifted
// apart see different values: the pawn's angles and position and the random
// generators, folded with the health. The sum wraps in 32 bits.
int16_t ConsistencyValue(player_t &player, uint32_t rngsum)
{
	AActor *mo = player.mo;
	if (mo == nullptr)
		return int16_t(rngsum & 0xFFFF);
	uint32_t sum = mo->angle.BAMs() + mo->pitch.BAMs();
	sum += uint32_t(TruncToInt32((mo->pos.X + mo->pos.Y + mo->pos.Z) * 257));
	sum += rngsum;
	sum ^= uint32_t(player.health);
	return int16_t(sum & 0xFFFF);
}

void CheckConsistency(int i, int buf, uint32_t rngsum)
{
	player_t &player = players[i];
	// A bot's slot is not compared; the read barrier clears the link of a
	// bot that was destroyed, and the slot is then compared again.
	if (player.Bot != nullptr)
		return;
	if (gametic > BACKUPTICS * ticdup && consistancy[i][buf] != player.cmd.consistancy)
		player.inconsistent = int16_t(gametic - BACKUPTICS * ticdup);
	consistancy[i][buf] = ConsistencyValue(player, rngsum);
}

// Step 6 for one slot.
void FeedPlayer(int i, int buf, uint32_t rngsum)
{
	player_t &player = players[i];
	ticcmd_t *cmd = &player.cmd;
	ticcmd_t *newcmd = &netcmds[i][buf];

	if (gametic % ticdup == 0)
		RunNetSpecs(i, buf);
	if (demorecording)
		G_WriteDemoTiccmd(newcmd, i, buf);
	player.oldbuttons = cmd->ucmd.buttons;
	if (demoplayback)
		G_ReadDemoTiccmd(cmd, i);
	else
		*cmd = *newcmd;

	if (multiplayer && turbo > 100.f && cmd->ucmd.forwardmove > 12800 && (gametic & 31) == 0 &&
	    ((gametic >> 5) & 7) == i)
	{
		Printf("%s is turbo!\n", player.userinfo.GetName());
	}

	if (netgame && !demoplayback && gametic % ticdup == 0)
		CheckConsistency(i, buf, rngsum);
}

// Step 8.
void RunStateTicker()
{
	switch (gamestate)
	{
	case InLevel:
		P_Ticker();
		AM_Ticker();
		break;
	case TitleLevel:
		P_Ticker();
		break;
	case Intermission:
		WI_Ticker();
		break;
	case Finale:
		F_Ticker();
		break;
	case DemoScreen:
		D_PageTicker();
		break;
	case Startup:
		// Nothing asked for a game by the first tic: the console takes the
		// screen.
		if (gameaction == EGameAction::Nothing)
		{
			gamestate = FullConsole;
			gameaction = EGameAction::FullConsole;
		}
		break;
	default:
		break;
	}
}

} // namespace

void G_Ticker()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (!playeringame[i])
			continue;
		if (players[i].playerstate == EPlayerState::Gone)
			G_DoPlayerPop(i);
		if (players[i].playerstate == EPlayerState::Reborn || players[i].playerstate == EPlayerState::Enter)
			G_DoReborn(i, false);
	}

	if (ToggleFullscreen)
	{
		ToggleFullscreen = false;
		AddCommandString("toggle fullscreen");
	}

	const int oldgamestate = gamestate;
	RunGameActions();
	LeaveOldState(oldgamestate);

	const int buf = (gametic / ticdup) % BACKUPTICS;
	const uint32_t rngsum = FRandom::StaticSumSeeds();
	bglobal.Main();

	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (playeringame[i])
			FeedPlayer(i, buf, rngsum);
	}

	E_UiTick();
	RunStateTicker();
}

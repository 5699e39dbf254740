// Demos: the globals both sides share, the scheduling of a playback, the end
// of either side, and the reading of one player's tic from a playing body.

#include "actors/worldimports.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/cmdlib.h"
#include "gameflow/g_demofile.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/dargs.h"
#include "platform/d_runstate.h"
#include "platform/d_ticcmd.h"

bool singledemo;
bool nodrawers;
bool timingdemo;
bool noblit;
bool stoprecording;
bool demonew;
FString defdemoname;
FString demoname;
FString newdemoname;
FString newdemomap;
int demover = DEMOGAMEVERSION;
uint8_t *demobuffer;
uint8_t *demo_p;
size_t maxdemosize;
uint8_t *demobodyend;

CVAR(Bool, demo_compress, true, CVF_ARCHIVE | CVF_GLOBAL)

void G_DeferedPlayDemo(const char *name)
{
	defdemoname = name;
	// A savegame asked for on the command line goes first: the demo was
	// recorded on top of it.
	if (gameaction == EGameAction::LoadGame)
		gameaction = EGameAction::LoadGamePlayDemo;
	else
		gameaction = EGameAction::PlayDemo;
}

void G_TimeDemo(const char *name)
{
	nodrawers = Args != nullptr && Args->CheckParm("-nodraw") != 0;
	noblit = Args != nullptr && Args->CheckParm("-noblit") != 0;
	timingdemo = true;
	singletics = true;
	G_DeferedPlayDemo(name);
}

bool G_CheckDemoStatus()
{
	// The local player's settings come back after a playback, or after
	// anything that may have replaced them.
	if (!demorecording)
		CallLevelLoadHook(WorldImports.LevelLoad.D_SetupUserInfo);
	if (demorecording && !demoplayback)
	{
		G_FinishDemoRecording();
		return false;
	}
	if (demoplayback)
		return G_FinishDemoPlayback();
	return false;
}

void G_ReadDemoTiccmd(ticcmd_t *cmd, int player)
{
	for (;;)
	{
		// The body's end ends playback; a game recorded while it plays
		// reads nothing past it either.
		if (demo_p >= demobodyend)
		{
			if (!demorecording)
				G_CheckDemoStatus();
			return;
		}
		const int id = *demo_p++;
		switch (id)
		{
		case DEM_USERCMD:
			// A file cut inside a command ends playback as its end does.
			if (!PackedUserCmdFits(demo_p, demobodyend))
			{
				demo_p = demobodyend;
				continue;
			}
			UnpackUserCmd(&cmd->ucmd, &cmd->ucmd, &demo_p);
			return;
		case DEM_EMPTYUSERCMD:
			return;
		case DEM_STOP:
			// Ending playback frees the buffer: nothing more is read from it.
			G_CheckDemoStatus();
			return;
		case DEM_DROPPLAYER:
		{
			if (demo_p >= demobodyend)
				continue;
			const int dropped = *demo_p++;
			if (dropped < MAXPLAYERS)
				playeringame[dropped] = false;
			break;
		}
		default:
		{
			// Demo files are outside data: a command cut short ends
			// playback rather than running past the body.
			uint8_t *args = demo_p;
			if (!Net_SkipCommand(id, &args, demobodyend))
			{
				demo_p = demobodyend;
				continue;
			}
			Net_DoCommand(id, &demo_p, player);
			break;
		}
		}
	}
}

// Demos. No demo file is written or opened yet: the requests only set the
// states and actions that the game ticker will carry out, and the ticker
// reads each player's tic from a body that is in memory.

#include "core/cmdlib.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_main.h"
#include "platform/d_ticcmd.h"

bool singledemo;
bool nodrawers;
bool timingdemo;
bool noblit;
FString defdemoname;
FString demoname;
FString newdemoname;
FString newdemomap;
int demover = 543;
uint8_t *demobuffer;
uint8_t *demo_p;
size_t maxdemosize;
uint8_t *demobodyend;

void G_RecordDemo(const char *name)
{
	usergame = false;
	demoname = name;
	demoname.ReplaceChars('\\', '/');
	DefaultExtension(demoname, ".lmp");
	demorecording = true;
}

void G_BeginRecording(const char *)
{
}

void G_DeferedPlayDemo(const char *name)
{
	defdemoname = name;
	gameaction = EGameAction::PlayDemo;
}

void G_TimeDemo(const char *name)
{
	singletics = true;
	G_DeferedPlayDemo(name);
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

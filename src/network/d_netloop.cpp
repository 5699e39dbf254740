// The tic loop of a single-player game: tic commands are built from local
// input as the clock advances and run as soon as they exist. The exchange
// with other machines slots in between the two later.

#include <cstring>

#include "console/c_console.h"
#include "core/calltrace.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/g_state.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "objects/dobjgc.h"
#include "platform/d_eventqueue.h"
#include "platform/d_title.h"
#include "platform/i_input.h"
#include "platform/i_timer.h"

int maketic;
int ticdup = 1;
FILE *debugfile;
ticcmd_t netcmds[MAXPLAYERS][BACKUPTICS];

namespace
{

// The clock's tic at which the last command was built; -1 before the first.
int LastMakeTime = -1;

void RunOneTic()
{
	if (advancedemo)
		D_DoAdvanceDemo();
	C_Ticker();
	M_Ticker();
	G_Ticker();
	gametic++;
	GC::CheckGC();
	NetUpdate();
}

} // namespace

void NetUpdate()
{
	CallTrace.Note("NetUpdate");
	I_StartTic();
	D_ProcessEvents();
	int now = I_GetTime(false);
	if (LastMakeTime < 0)
		LastMakeTime = now - 1;
	int newtics = now - LastMakeTime;
	LastMakeTime = now;
	// Commands are never built further ahead of the game than half the
	// ring, so that none is overwritten before it ran.
	int room = BACKUPTICS / 2 - (maketic - gametic);
	if (newtics > room)
		newtics = room;
	for (; newtics > 0; newtics--)
	{
		G_BuildTiccmd(&netcmds[consoleplayer][maketic % BACKUPTICS]);
		maketic++;
		Net_NewMakeTic();
	}
}

void Net_ClearBuffers()
{
	memset(netcmds, 0, sizeof(netcmds));
	for (auto &stores : NetSpecs)
		for (FDynamicBuffer &store : stores)
			store.SetData(nullptr, 0);
	maketic = gametic;
	LastMakeTime = -1;
	Net_ResetLocalStream();
}

void TryRunTics()
{
	NetUpdate();
	while (maketic <= gametic)
	{
		I_WaitForTic(LastMakeTime);
		NetUpdate();
	}
	for (int counts = maketic - gametic; counts > 0; counts--)
		RunOneTic();
}

// Without a network the group is this machine alone: its player is in the
// game, so that a game started at once (a warp, a demo being recorded)
// spawns it.
void D_CheckNetGame()
{
	playeringame[consoleplayer] = true;
}

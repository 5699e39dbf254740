// The console's demo commands: playing one demo on its own, timing one, and
// ending a recording at the next tic.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"

namespace
{

// Another demo or a network game cannot be interrupted by a playback.
bool DemoCommandRefused()
{
	if (netgame)
	{
		Printf("%s\n", "End your current netgame first!");
		return true;
	}
	if (demorecording)
	{
		Printf("%s\n", "End your current demo first!");
		return true;
	}
	return false;
}

} // namespace

CCMD(playdemo)
{
	if (DemoCommandRefused() || argv.argc() < 2)
		return;
	singledemo = true;
	G_DeferedPlayDemo(argv[1]);
}

CCMD(timedemo)
{
	if (DemoCommandRefused() || argv.argc() < 2)
		return;
	G_TimeDemo(argv[1]);
	singledemo = true;
}

CCMD(stop)
{
	stoprecording = true;
}

#include "gameflow/g_state.h"

#include "core/printhook.h"

int gamestate = Startup;
bool netgame;
bool multiplayer;
bool demoplayback;
bool precache = true;
bool demorecording;
int gametic;
bool viewactive;

CVAR(Int, developer, 0, 0)

namespace
{

// Core reads the level through its print hooks; put in before main runs.
struct FDeveloperHookInstaller
{
	FDeveloperHookInstaller()
	{
		PrintHooks.DeveloperLevel = [] { return int(developer); };
	}
} DeveloperHookInstaller;

} // namespace

#include "gameflow/g_state.h"

#include "core/printhook.h"
#include "gameflow/g_level.h"
#include "platform/i_crashtext.h"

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

// The crash report names the map and tells of the view.
struct FCrashSourcesInstaller
{
	FCrashSourcesInstaller()
	{
		CrashReportSources.GameState = &gamestate;
		CrashReportSources.MapName = &level.MapName;
		CrashReportSources.ViewActive = &viewactive;
	}
} CrashSourcesInstaller;

} // namespace

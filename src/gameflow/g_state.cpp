#include "gameflow/g_state.h"

#include "core/printhook.h"
#include "gameflow/g_level.h"
#include "platform/i_crashtext.h"

int gamestate = Startup;
bool netgame;
bool multiplayer;
bool multiplayernext;
bool demoplayback;
bool precache = true;
bool demorecording;
int gametic;
bool viewactive;

CVAR(Int, developer, 0, CVF_ARCHIVE | CVF_GLOBAL)

// The share of damage team mates deal each other; the level keeps a copy.
CUSTOM_CVAR(Float, teamdamage, 0.f, CVF_SERVERINFO)
{
	level.teamdamage = self;
}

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

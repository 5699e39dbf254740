// Demos. No demo file is written or read yet: the requests only set the
// states and actions that the game ticker will carry out.

#include "core/cmdlib.h"
#include "gameflow/g_game.h"
#include "gameflow/g_state.h"
#include "platform/d_main.h"

bool singledemo;
bool nodrawers;
FString defdemoname;

namespace
{

FString demoname;

} // namespace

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

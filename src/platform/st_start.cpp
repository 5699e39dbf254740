/*
 * Holds the startup screen. CreateInstance registers DeleteStartupScreen with addterm and returns
 * a text-terminal screen. The base class's progress, status and network hooks do nothing, and
 * NetLoop returns false at once.
 */
#include "platform/st_start.h"

#include <cstdlib>

#include "platform/i_joystick.h"
#include "platform/i_system.h"

FStartupInfo YelkStartupInfo;
FStartupScreen *StartScreen;

namespace
{

void DeleteStartupScreen()
{
	delete StartScreen;
	// Reset so that the global never points at the deleted screen.
	StartScreen = nullptr;
}

} // namespace

FStartupScreen *FStartupScreen::CreateInstance(int max_progress)
{
	addterm(DeleteStartupScreen, "DeleteStartupScreen");
	return new FTTYStartupScreen(max_progress);
}

FStartupScreen::FStartupScreen(int max_progress) : MaxPos(max_progress)
{
}

FStartupScreen::~FStartupScreen() = default;

void FStartupScreen::Progress()
{
}

void FStartupScreen::LoadingStatus(const char *, int)
{
}

void FStartupScreen::AppendStatusLine(const char *)
{
}

void FStartupScreen::NetInit(const char *, int)
{
}

void FStartupScreen::NetProgress(int)
{
}

void FStartupScreen::NetMessage(const char *, ...)
{
}

void FStartupScreen::NetDone()
{
}

bool FStartupScreen::NetLoop(bool (*)(void *), void *)
{
	return false;
}

void ST_Enyelk()
{
	I_ShutdownJoysticks();
	// Joysticks are shut down first because exit(0) does not return.
	exit(0);
}

// The console's geometry, its states and their animation, and its life
// cycle with the "atexit" commands.

#include "console/c_console.h"

#include "console/c_alias.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_input.h"
#include "console/c_notifybuffer.h"
#include "console/c_tabcomplete.h"
#include "console/ct_chat.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "maploader/p_setup.h"
#include "menu/menu.h"
#include "network/d_net.h"
#include "platform/d_runstate.h"
#include "program/d_title.h"
#include "sound/s_sound.h"
#include "video/v_font.h"
#include "video/v_palette.h"
#include "video/v_video.h"

bool vidactive;
int ConWidth;
int ConCols;
// ConsoleState starts raised; C_Ticker moves it from CON_LOWERING to CON_LOWERED and from
// CON_RAISING to CON_RAISED.
int ConsoleState = CON_RAISED;
// ConBottom is the screen row of the console's bottom edge: 0 when raised, half the screen height
// when lowered, the full height in the full console and at start-up.
int ConBottom;
// Counts down once per tick; at zero it flips cursoron and reloads from C_BLINKRATE.
int CursorTicker;
bool cursoron;
int RowAdjust;
int consoletic;

// A negative scale is stored as 0, which active_con_scale reads as automatic.
CUSTOM_CVAR(Int, con_scale, 0, CVF_ARCHIVE)
{
	if (self < 0)
		self = 0;
}

CUSTOM_CVAR(Float, con_alpha, 0.75f, CVF_ARCHIVE)
{
	if (self < 0.f)
		self = 0.f;
	if (self > 1.f)
		self = 1.f;
}

EXTERN_CVAR(Int, con_scaletext)
EXTERN_CVAR(Int, con_buffersize)

namespace
{

// The console tick of the last slide step; 0 until the first tick.
int LastSlideTic;

// The "atexit" commands, newest first.
struct FAtExitCommand
{
	FAtExitCommand *Next;
	FString Command;
};

FAtExitCommand *AtExitCommands;

int ScreenWidth()
{
	return screen != nullptr ? screen->GetWidth() : 0;
}

int ScreenHeight()
{
	return screen != nullptr ? screen->GetHeight() : 0;
}

} // namespace

// Automatic scale is CleanXfac - 1, at least 1: a CleanXfac of 3 gives 2, and a CleanXfac of 1
// gives 0, raised to 1.
int active_con_scale()
{
	int scale = con_scale;
	if (scale <= 0)
	{
		scale = CleanXfac - 1;
		if (scale <= 0)
			scale = 1;
	}
	return scale;
}

int active_con_scaletext()
{
	// A setting of 1 follows uiscale, 2 gives 2 and 3 gives 4; 0 and any other value give 1.
	switch (con_scaletext)
	{
	case 1:
		return uiscale;
	case 2:
		return 2;
	case 3:
		return 4;
	default:
		return 1;
	}
}

void C_InitConsole(int width, int height, bool ingame)
{
	(void)height;
	vidactive = ingame;
	// Leaves 16 pixels of margin and counts columns in widths of 'M', falling back to 8: a width
	// of 640 with an 8-pixel 'M' gives 624 pixels and 78 columns.
	ConWidth = width - 16;
	int columnwidth = ConFont != nullptr ? ConFont->GetCharWidth('M') : 8;
	ConCols = ConWidth / (columnwidth > 0 ? columnwidth : 8);
	// The buffer is made only once, so a later mode change keeps its text.
	if (conbuffer == nullptr)
		conbuffer = new FConsoleBuffer;
}

void C_NewModeAdjust()
{
	C_InitConsole(ScreenWidth(), ScreenHeight(), true);
	C_FlushDisplay();
	C_AdjustBottom();
}

void C_AdjustBottom()
{
	// The full console and start-up cover the whole screen; otherwise the bottom is capped at half
	// the height, and a lowered console is set to exactly half.
	if (gamestate == FullConsole || gamestate == Startup)
		ConBottom = ScreenHeight();
	else if (ConBottom > ScreenHeight() / 2 || ConsoleState == CON_LOWERED)
		ConBottom = ScreenHeight() / 2;
}

void C_Ticker()
{
	// Each tick moves the console by height * 2 / 25 rows: at a height of 480 that is 38 rows, so
	// reaching 240 takes 7 ticks.
	if (LastSlideTic == 0)
		LastSlideTic = consoletic;
	consoletic++;

	if (con_buffersize > 0 && conbuffer != nullptr)
		conbuffer->ResizeBuffer(unsigned(int(con_buffersize)));

	// Half the screen in six and a quarter tics, whatever its height.
	int step = (consoletic - LastSlideTic) * (ScreenHeight() * 2 / 25);
	if (ConsoleState == CON_LOWERING)
	{
		ConBottom += step;
		if (ConBottom >= ScreenHeight() / 2)
		{
			ConBottom = ScreenHeight() / 2;
			ConsoleState = CON_LOWERED;
		}
	}
	else if (ConsoleState == CON_RAISING)
	{
		ConBottom -= step;
		if (ConBottom <= 0)
		{
			ConBottom = 0;
			ConsoleState = CON_RAISED;
		}
	}

	// Both slide branches clamp the bottom edge and switch the state when they reach their end.
	if (--CursorTicker <= 0)
	{
		cursoron = !cursoron;
		CursorTicker = C_BLINKRATE;
	}

	LastSlideTic = consoletic;
	NotifyStrings.Tick();
}

void C_ToggleConsole()
{
	// Outside a game the full console is the only console.
	if (gamestate == DemoScreen || demoplayback)
	{
		// During a demo the console cannot slide down, so the full console is requested through
		// gameaction.
		gameaction = EGameAction::FullConsole;
	}
	else if (!chatmodeon && (ConsoleState == CON_RAISED || ConsoleState == CON_RAISING) && !menuactive)
	{
		ConsoleState = CON_LOWERING;
		C_ClearHistoryPosition();
		C_ResetTabCompletion();
	}
	else if (gamestate != FullConsole && gamestate != Startup)
	{
		ConsoleState = CON_RAISING;
		C_FlushDisplay();
	}
}

void C_HideConsole()
{
	// The full console stays; any other console snaps shut at once, without sliding.
	if (gamestate != FullConsole)
	{
		ConsoleState = CON_RAISED;
		ConBottom = 0;
		C_ClearHistoryPosition();
	}
}

void C_FullConsole()
{
	if (demoplayback)
		G_CheckDemoStatus();
	D_QuitNetGame();
	advancedemo = false;
	ConsoleState = CON_LOWERED;
	C_ClearHistoryPosition();
	C_ResetTabCompletion();
	// At start-up the console only covers the screen; the game state, sound and level data are
	// left untouched.
	if (gamestate == Startup)
	{
		ConBottom = ScreenHeight();
		return;
	}
	gamestate = FullConsole;
	level.Music = "";
	S_Start();
	P_FreeLevelData();
	V_SetBlend(0, 0, 0, 0);
}

void C_DeinitConsole()
{
	// Taken off first, so that a command that registers more cannot make
	// this loop run for ever.
	FAtExitCommand *cmd = AtExitCommands;
	AtExitCommands = nullptr;
	while (cmd != nullptr)
	{
		FAtExitCommand *next = cmd->Next;
		AddCommandString(cmd->Command.GetChars());
		delete cmd;
		cmd = next;
	}

	C_ClearHistory();
	// Variables made by "set" go; those of the program stay until exit.
	DestroyCVarsFlagged(CVF_UNSETTABLE);
	C_ClearAliases();
	C_ClearTabCommands();
	delete conbuffer;
	conbuffer = nullptr;
}

CCMD(toggleconsole)
{
	C_ToggleConsole();
}

UNSAFE_CCMD(atexit)
{
	if (argv.argc() == 1)
	{
		Printf("Registered atexit commands:\n");
		for (FAtExitCommand *cmd = AtExitCommands; cmd != nullptr; cmd = cmd->Next)
			Printf("%s\n", cmd->Command.GetChars());
		return;
	}
	// Each argument is put at the front of the list: "atexit a b" lists and runs b before a.
	for (int i = 1; i < argv.argc(); i++)
		AtExitCommands = new FAtExitCommand{AtExitCommands, argv[i]};
}

bool C_InStartup()
{
	return gamestate == Startup;
}

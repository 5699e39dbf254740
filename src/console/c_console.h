#pragma once
// Console output: the print functions, the scrollback store, the log file
// and the console's life cycle. Every message of the program goes through
// Printf: it is filtered by its level and fanned out to standard output, the
// scrollback store, the log file and the notify lines.

#include <cstdarg>
#include <cstdio>

#include "core/printhook.h"

class FConsoleBuffer;
class FFont;

// The colour range of each coloured message level (entries 0 to 4), then of
// centre messages and of bold centre messages.
extern int PrintColors[7];

// The console log file, or null when none is open.
extern FILE *Logfile;
// The scrollback store, from C_InitConsole to C_DeinitConsole.
extern FConsoleBuffer *conbuffer;
// The video display is up.
extern bool vidactive;
// Usable text width in pixels, and in columns of the console font.
extern int ConWidth;
extern int ConCols;

// All return the number of characters handed on, 0 when nothing was printed.
int VPrintf(int printlevel, const char *format, va_list parms);
int Printf(int printlevel, const char *format, ...) __attribute__((format(printf, 2, 3)));
int Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Prints at MSG_HIGH when the "developer" variable is at least level.
int DPrintf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Prints finished text at a level.
int PrintString(int printlevel, const char *string);
// Adds text to the scrollback store (and the log through it) only.
void AddToConsole(int printlevel, const char *string);
// The program is still starting: no game state has been entered yet.
bool C_InStartup();

// Opens the log file, appending or overwriting.
void execLogfile(const char *fn, bool append = false);

// A centred message on the status bar, recorded in the store between bars.
// A null text removes the current one.
void C_MidPrint(FFont *font, const char *message);
void C_MidPrintBold(FFont *font, const char *message);

// Text that arrives while the console draws its rows waits here, in order.
void EnqueueConsoleText(bool notify, int printlevel, const char *text);
void DequeueConsoleText();

// The console panel slides down over the game and up again.
enum EConsoleState
{
	CON_RAISED = 0,   // hidden
	CON_LOWERED = 1,  // open
	CON_LOWERING = 2, // sliding down
	CON_RAISING = 3,  // sliding up
};

extern int ConsoleState;
// Screen row of the console's lower edge, in real pixels; 0 when raised.
extern int ConBottom;
// Tics until the input cursor blinks next, and whether it shows.
extern int CursorTicker;
extern bool cursoron;
// How many rows the scrollback view is scrolled up from the newest.
extern int RowAdjust;
// Console ticks so far.
extern int consoletic;
// Set while the console draws its scrollback rows: prints then neither
// redraw the console nor reach the notify lines at once.
extern bool DrawingConsoleText;

// Tics between two blinks of the input cursor.
constexpr int C_BLINKRATE = 17;

// The console's scale factor: "con_scale", or by default one less than the
// clean scaling, at least 1.
int active_con_scale();
// The text scale of "con_scaletext": 0 stands for the clean scaling.
int active_con_scaletext();

void C_InitConsole(int width, int height, bool ingame);
// After a change of video mode.
void C_NewModeAdjust();
// Full height in the full console and at start-up; otherwise no lower than
// half the screen.
void C_AdjustBottom();
// Picks the backdrop: "CONBACK", or the shaded title page.
void C_InitConback();
// Once per tic: the slide, the cursor, the store's size, the notify lines.
void C_Ticker();
// Once per frame; hw2d: the frame buffer draws 2D in hardware.
void C_DrawConsole(bool hw2d);
void C_ToggleConsole();
void C_HideConsole();
void C_FullConsole();
// At exit: runs the "atexit" commands and frees what the console holds.
void C_DeinitConsole();
// Redraws the console at once while the engine is busy (start-up, loading).
void C_RedrawIfDue();

// Handlers of the console commands "echo", "clear" and "logfile"; argv[0] is
// the command word and argc counts it.
void Cmd_echo(int argc, const char *const *argv);
void Cmd_clear(int argc, const char *const *argv);
void Cmd_logfile(int argc, const char *const *argv);

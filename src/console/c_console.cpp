// The console's life cycle. The display itself (drawing, sliding, the input
// line) comes with the video system.

#include "console/c_console.h"

#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_tabcomplete.h"
#include "video/v_font.h"

bool vidactive;
int ConWidth;
int ConCols;

void C_InitConsole(int width, int height, bool ingame)
{
	(void)height;
	vidactive = ingame;
	ConWidth = width - 16;
	int columnwidth = ConFont != nullptr ? ConFont->GetCharWidth('M') : 8;
	ConCols = ConWidth / (columnwidth > 0 ? columnwidth : 8);
	if (conbuffer == nullptr)
		conbuffer = new FConsoleBuffer;
}

void C_DeinitConsole()
{
	// Variables made by "set" go; those of the program stay until exit.
	DestroyCVarsFlagged(CVF_UNSETTABLE);
	C_ClearTabCommands();
	delete conbuffer;
	conbuffer = nullptr;
}

// Nothing is drawn before there is a display to draw on.
void C_RedrawIfDue()
{
}

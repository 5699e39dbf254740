// The print functions: level filtering and the fan-out to standard output,
// the scrollback store, the log and the notify lines.

#include <cstring>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_notifybuffer.h"
#include "console/g_state.h"
#include "core/fstring.h"
#include "platform/i_system.h"
#include "video/v_font.h"
#include "video/v_video.h"

FConsoleBuffer *conbuffer;

// Until the colour variables' callbacks run at start-up these are the
// colours; from then on the variables' values.
int PrintColors[7] = {6, 5, 2, 3, 3, 5, 0};

// Lowest message level that is printed at all.
FIntCVar msglevel("msg", 0, CVF_ARCHIVE);

namespace
{

constexpr int NUM_TEXT_COLORS = 26;

// Stores a colour variable's value into its entry of PrintColors; a value
// that names no colour range (negatives included) becomes 0.
template<int Entry>
void SetPrintColor(FIntCVar &self)
{
	PrintColors[Entry] = unsigned(int(self)) < unsigned(NUM_TEXT_COLORS) ? int(self) : 0;
}

} // namespace

FIntCVar msg0color("msg0color", 6, CVF_ARCHIVE, SetPrintColor<0>);
FIntCVar msg1color("msg1color", 5, CVF_ARCHIVE, SetPrintColor<1>);
FIntCVar msg2color("msg2color", 2, CVF_ARCHIVE, SetPrintColor<2>);
FIntCVar msg3color("msg3color", 3, CVF_ARCHIVE, SetPrintColor<3>);
FIntCVar msg4color("msg4color", 3, CVF_ARCHIVE, SetPrintColor<4>);
FIntCVar msgmidcolor("msgmidcolor", 5, CVF_ARCHIVE, SetPrintColor<5>);
FIntCVar msgmidcolor2("msgmidcolor2", 4, CVF_ARCHIVE, SetPrintColor<6>);

// Most lines kept in the scrollback store; negative for no limit. A limit
// below 128 lines would leave too little to scroll back through.
CUSTOM_CVAR(Int, con_buffersize, -1, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (unsigned(int(self)) < 128)
		self = 128;
}

int PrintString(int printlevel, const char *outline)
{
	if (printlevel < msglevel || *outline == '\0')
		return 0;

	int count = int(strlen(outline));
	if (printlevel == MSG_LOGONLY)
	{
		if (Logfile != nullptr)
		{
			fputs(outline, Logfile);
			fflush(Logfile);
		}
		return count;
	}

	I_PrintStr(outline);
	AddToConsole(printlevel, outline);
	if (vidactive && screen != nullptr && SmallFont != nullptr)
	{
		NotifyStrings.AddString(printlevel, outline);
		C_RedrawIfDue();
	}
	return count;
}

void AddToConsole(int printlevel, const char *string)
{
	if (conbuffer != nullptr)
		conbuffer->AddText(printlevel, string, Logfile);
	else if (Logfile != nullptr)
		FConsoleBuffer::WriteLineToLog(Logfile, string);
}

int VPrintf(int printlevel, const char *format, va_list parms)
{
	// A fatal error is being reported; printing could recurse into it.
	if (gameisdead)
		return 0;
	FString outline;
	outline.VFormat(format, parms);
	return PrintString(printlevel, outline.GetChars());
}

int Printf(int printlevel, const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = VPrintf(printlevel, format, argptr);
	va_end(argptr);
	return count;
}

int Printf(const char *format, ...)
{
	va_list argptr;
	va_start(argptr, format);
	int count = VPrintf(MSG_HIGH, format, argptr);
	va_end(argptr);
	return count;
}

int DPrintf(int level, const char *format, ...)
{
	if (gameisdead || developer < level)
		return 0;
	va_list argptr;
	va_start(argptr, format);
	int count = VPrintf(MSG_HIGH, format, argptr);
	va_end(argptr);
	return count;
}

// The notify lines.

#include "console/c_notifybuffer.h"

#include <climits>
#include <cmath>

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "video/v_font.h"
#include "video/v_video.h"

// Rows are kept oldest first. Top and TopGoal are the vertical offset in pixels that Draw starts
// from and that Tick moves one unit per tic.
FNotifyBuffer NotifyStrings;

CVAR(Float, con_notifytime, 3.f, CVF_ARCHIVE)
CVAR(Bool, con_centernotify, false, CVF_ARCHIVE)

CUSTOM_CVAR(Int, con_notifylines, 4, CVF_ARCHIVE | CVF_GLOBAL)
{
	// Lowering the limit drops the oldest rows at once. Shift leaves the rows alone for a negative
	// value.
	NotifyStrings.Shift(self);
}

CUSTOM_CVAR(Int, con_scaletext, 1, CVF_ARCHIVE)
{
	// Clamped to 0..3, the modes HorizontalScale and Draw handle.
	if (self < 0)
		self = 0;
	if (self > 3)
		self = 3;
}

EXTERN_CVAR(Bool, show_messages)

namespace
{

// gametic + (int)(con_notifytime * 35), saturated: a time-out beyond the int
// range has no integer value to convert to, and a sum past it would wrap.
int RowTimeOut()
{
	// Example: 3 seconds give 105. With gametic 1000 the row times out at 1105. NaN counts as 0,
	// so the row times out at the current gametic.
	float seconds = float(con_notifytime) * 35;
	long long tics;
	if (std::isnan(seconds))
		tics = 0;
	else if (seconds >= float(INT_MAX))
		tics = INT_MAX;
	else if (seconds <= float(INT_MIN))
		tics = INT_MIN;
	else
		tics = int(seconds);
	long long timeout = gametic + tics;
	if (timeout > INT_MAX)
		return INT_MAX;
	if (timeout < INT_MIN)
		return INT_MIN;
	return int(timeout);
}

// The horizontal text scale by "con_scaletext".
int HorizontalScale()
{
	switch (con_scaletext)
	{
	case 1:
		// Mode 1 follows uiscale, and falls back to CleanXfac when uiscale is 0.
		return uiscale != 0 ? int(uiscale) : CleanXfac;
	case 2:
		return 2;
	case 3:
		return 4;
	default:
		return 1;
	}
}

bool Shown(int printlevel)
{
	// MSG_FORCENOTIFY rows show even with show_messages off.
	return printlevel == MSG_FORCENOTIFY || show_messages;
}

} // namespace

void FNotifyBuffer::Shift(int maxlines)
{
	// Keeps the newest maxlines rows: 6 rows with a limit of 4 delete the first 2.
	if (maxlines >= 0 && Rows.Size() > unsigned(maxlines))
		Rows.Delete(0, int(Rows.Size()) - maxlines);
}

void FNotifyBuffer::AddString(int printlevel, FString source)
{
	if (!Shown(printlevel))
		return;
	// A limit of 0 disables notify rows. A negative limit means no cap, since the trimming below
	// is skipped.
	if (source.IsEmpty() || gamestate == DemoScreen || gamestate == FullConsole || con_notifylines == 0)
		return;
	if (DrawingConsoleText)
	{
		EnqueueConsoleText(true, printlevel, source.GetChars());
		return;
	}
	if (SmallFont == nullptr)
		return;

	int scale = HorizontalScale();
	int width = DisplayWidth / (scale > 0 ? scale : 1);

	FBrokenLines *lines;
	// An open last row of the same level gets the new text joined on and is broken again. The
	// first piece then replaces that row. A different level closes the open row instead.
	if (LineState == LineOpen && Rows.Size() > 0 && Rows.Last().PrintLevel == printlevel)
	{
		FString joined = Rows.Last().Text + source;
		lines = V_BreakLines(SmallFont, width, reinterpret_cast<const uint8_t *>(joined.GetChars()), false);
	}
	else
	{
		lines = V_BreakLines(SmallFont, width, reinterpret_cast<const uint8_t *>(source.GetChars()), false);
		if (LineState == LineOpen)
			LineState = LineClosed;
	}

	// V_BreakLines ends its array with an entry of negative width.
	for (int i = 0; lines[i].Width >= 0; i++)
	{
		FNotifyRow row = {RowTimeOut(), printlevel, lines[i].Text};
		// Only the first piece can replace the last row, either on an open join or an overwrite
		// after '\r'. After it the state is closed, so later pieces are pushed.
		if (LineState != LineClosed && Rows.Size() > 0)
		{
			Rows.Last() = row;
		}
		else
		{
			if (con_notifylines > 0)
			{
				// Oldest rows are dropped to make room before the push.
				while (int(Rows.Size()) >= con_notifylines)
					Rows.Delete(0);
			}
			Rows.Push(row);
		}
		LineState = LineClosed;
	}
	V_FreeBrokenLines(lines);

	// The source is known to be non-empty here. Its last character decides how the next string
	// joins.
	switch (source[source.Len() - 1])
	{
	case '\n':
		LineState = LineClosed;
		break;
	case '\r':
		LineState = LineOverwrite;
		break;
	default:
		LineState = LineOpen;
		break;
	}
	TopGoal = 0;
}

void FNotifyBuffer::Tick()
{
	if (Top < TopGoal)
		Top++;
	else if (Top > TopGoal)
		Top--;

	// Only expired rows in front go; one behind a live row waits its turn.
	unsigned expired = 0;
	// A TimeOut of 0 marks a row Draw has already found expired.
	while (expired < Rows.Size() && (Rows[expired].TimeOut == 0 || Rows[expired].TimeOut <= gametic))
		expired++;
	if (expired > 0)
		Rows.Delete(0, int(expired));
}

void FNotifyBuffer::Draw()
{
	if (gamestate == FullConsole || gamestate == DemoScreen || screen == nullptr || SmallFont == nullptr)
		return;

	FFont *font = SmallFont;
	int mode = con_scaletext;
	bool clean = mode == 1 && uiscale == 0;
	int lineadv = font->GetHeight();
	if (clean)
		lineadv *= CleanYfac;

	// The border under the rows needs repainting on every page.
	BorderTopRefresh = screen->GetPageCount();

	int w = screen->GetWidth();
	int line = Top;
	bool canskip = true;
	for (FNotifyRow &notify : Rows)
	{
		if (notify.TimeOut == 0)
			continue;

		int j = notify.TimeOut - gametic;
		if (j <= 0)
		{
			// An expired row in front keeps the rows below where they are;
			// they then move up one unit per tic.
			if (canskip)
			{
				// Top grows so the following rows stay put. Tick then walks Top back to TopGoal.
				Top += lineadv;
				line += lineadv;
			}
			notify.TimeOut = 0;
			continue;
		}
		if (!Shown(notify.PrintLevel))
			continue;

		// During the last NOTIFYFADETIME tics, alpha falls linearly toward 0.
		double alpha = j < NOTIFYFADETIME ? double(j) / NOTIFYFADETIME : 1.;
		// Levels 0 to 4 take their colour from PrintColors, and other levels take one fixed
		// colour.
		int color = notify.PrintLevel >= 0 && notify.PrintLevel < 5 ? PrintColors[notify.PrintLevel] : 11;
		const char *text = notify.Text.GetChars();
		int sw = font->StringWidth(text);

		if (clean)
		{
			int x = con_centernotify ? (w - sw * CleanXfac) / 2 : 0;
			screen->DrawText(font, color, x, line, text, {{DTA_CleanNoMove, true}, {DTA_Alpha, alpha}});
		}
		else if (mode == 0 || (mode == 1 && uiscale == 1) || mode < 0 || mode > 3)
		{
			int x = con_centernotify ? (w - sw) / 2 : 0;
			screen->DrawText(font, color, x, line, text, {{DTA_Alpha, alpha}});
		}
		else
		{
			int s = mode == 1 ? int(uiscale) : mode == 2 ? 2 : 4;
			// The centred x is computed in virtual units of width w / s.
			int x = con_centernotify ? ((w - sw * s) / 2) / s : 0;
			screen->DrawText(font, color, x, line, text,
			    {{DTA_VirtualWidth, w / s}, {DTA_VirtualHeight, screen->GetHeight() / s}, {DTA_KeepRatio, 1},
			        {DTA_Alpha, alpha}});
		}
		line += lineadv;
		canskip = false;
	}
	// When no live row was drawn there is nothing to slide, so Top jumps to TopGoal.
	if (canskip)
		Top = TopGoal;
}

void C_FlushDisplay()
{
	NotifyStrings.Clear();
}

// The console's input line: editing and the keys of the open console.

#include "console/c_input.h"

#include <algorithm>
#include <cstring>

#include "console/c_bind.h"
#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/c_tabcomplete.h"
#include "console/g_state.h"
#include "core/tarray.h"
#include "menu/menu.h"
#include "platform/d_event.h"
#include "platform/i_system.h"
#include "video/v_font.h"
#include "video/v_video.h"

FCommandBuffer CmdLine;

CVAR(String, con_ctrl_d, "", CVF_ARCHIVE | CVF_GLOBAL)

//==========================================================================
// Editing
//==========================================================================

void FCommandBuffer::MakeStartPosGood()
{
	// The visible window is cols columns wide and keeps two columns free at its right end. The
	// three checks run in order, so a later match replaces an earlier one's result.
	int cols = ConCols / active_con_scale();
	int cursor = int(CursorPos);
	int start = int(StartPos);
	int n = start;

	if (start >= int(Text.Len()))
		n = cursor - cols + 2;  // the window starts past the line's end
	// Example: cols 40, StartPos 0 and CursorPos 50 give 50 - 0 >= 38, so n = 50 - 40 + 2 = 12 and
	// the window starts at column 12.
	if (cursor - start >= cols - 2)
		n = cursor - cols + 2;  // the cursor is past the window
	if (start > cursor)
		n = cursor;             // the cursor is before the window
	// A short line makes n negative, for example cursor 5 with cols 40 gives -33, so the start is
	// clamped to 0.
	StartPos = unsigned(std::max(n, 0));
}

void FCommandBuffer::CursorStart()
{
	CursorPos = 0;
	StartPos = 0;
}

void FCommandBuffer::CursorEnd()
{
	// StartPos is reset first, so MakeStartPosGood scrolls the window only as far as the end of
	// the text needs.
	CursorPos = TextLength();
	StartPos = 0;
	MakeStartPosGood();
}

void FCommandBuffer::CursorLeft()
{
	if (CursorPos > 0)
	{
		CursorPos--;
		MakeStartPosGood();
	}
}

void FCommandBuffer::CursorRight()
{
	if (CursorPos < TextLength())
	{
		CursorPos++;
		MakeStartPosGood();
	}
}

void FCommandBuffer::CursorWordLeft()
{
	// Skips the spaces before the cursor, then the word before them, so the cursor lands on that
	// word's first character. At position 0 nothing moves.
	while (CursorPos > 0 && Text[CursorPos - 1] == ' ')
		CursorPos--;
	while (CursorPos > 0 && Text[CursorPos - 1] != ' ')
		CursorPos--;
	MakeStartPosGood();
}

void FCommandBuffer::CursorWordRight()
{
	// Skips the spaces after the cursor, then the next word, so the cursor ends just past that
	// word.
	while (CursorPos < TextLength() && Text[CursorPos] == ' ')
		CursorPos++;
	while (CursorPos < TextLength() && Text[CursorPos] != ' ')
		CursorPos++;
	MakeStartPosGood();
}

void FCommandBuffer::DelChar()
{
	if (CursorPos < TextLength())
	{
		Text.Remove(CursorPos, 1);
		MakeStartPosGood();
	}
}

void FCommandBuffer::DelCharBack()
{
	if (CursorPos > 0)
	{
		Text.Remove(CursorPos - 1, 1);
		CursorPos--;
		MakeStartPosGood();
	}
}

void FCommandBuffer::Yank(const FString &removed, bool before)
{
	// HandleKey sets AppendToYankBuffer only after a kill key, so a run of kills gathers into one
	// buffer. Text removed on the left is put in front and text removed on the right goes behind,
	// which keeps the text in line order.
	if (!AppendToYankBuffer)
		YankBuffer = removed;
	else if (before)
		YankBuffer = removed + YankBuffer;
	else
		YankBuffer += removed;
}

void FCommandBuffer::DeleteWordLeft()
{
	if (CursorPos == 0)
		return;
	// The spaces before the cursor go with the word before them.
	unsigned start = CursorPos;
	while (start > 0 && Text[start - 1] == ' ')
		start--;
	while (start > 0 && Text[start - 1] != ' ')
		start--;
	// Example: with "say hi  " and the cursor at 8, the spaces at 6 and 7 and then "hi" at 4 and 5
	// are taken. So start is 4 and "hi  " is yanked.
	Yank(Text.Mid(start, CursorPos - start), true);
	Text.Remove(start, CursorPos - start);
	CursorPos = start;
	MakeStartPosGood();
}

void FCommandBuffer::DeleteLineLeft()
{
	// With the cursor at 0 this yanks and removes an empty string.
	Yank(Text.Left(CursorPos), true);
	Text.Remove(0, CursorPos);
	CursorPos = 0;
	StartPos = 0;
}

void FCommandBuffer::DeleteLineRight()
{
	// The cursor stays where it is, which is now the end of the text.
	Yank(Text.Mid(CursorPos), false);
	Text.Truncate(CursorPos);
	StartPos = 0;
	MakeStartPosGood();
}

void FCommandBuffer::AddChar(int character)
{
	// The character is cut to a char. At the end it is appended, elsewhere it is inserted at the
	// cursor.
	if (CursorPos == TextLength())
		Text += char(character);
	else
		Text.Insert(CursorPos, FString(char(character)));
	CursorPos++;
	MakeStartPosGood();
}

void FCommandBuffer::AddString(const FString &clip)
{
	if (clip.IsEmpty())
		return;
	// Only the first line of a paste: a line end would enter it unseen.
	long end = clip.IndexOfAny("\r\n\b");
	// IndexOfAny gives a negative value when none of the characters occurs. Example: "ls\nquit"
	// keeps "ls", and the cursor advances by 2.
	FString text = end < 0 ? clip : clip.Left(size_t(end));
	if (Text.IsEmpty())
		Text = text;
	else
		Text.Insert(CursorPos, text);
	CursorPos += unsigned(text.Len());
	MakeStartPosGood();
}

void FCommandBuffer::SetString(const FString &str)
{
	Text = str;
	// The cursor goes to the end of the new text, so history recall and Ctrl+D continue typing
	// after it.
	CursorPos = TextLength();
	StartPos = 0;
	MakeStartPosGood();
}

//==========================================================================
// Keys
//==========================================================================

namespace
{

// Enter: the line is echoed, remembered and run. A command may change the
// input line, so what runs is a copy the responder owns.
void ExecuteLine(FCommandBuffer &buffer)
{
	static TArray<char> Executing;

	FString line = buffer.GetText();
	// The echo, the history and the command all see the same trimmed text.
	line.StripLeftRight();
	Printf(MSG_ECHO, "\034J]%s\n", line.GetChars());
	C_AddToHistory(line);
	C_ClearHistoryPosition();

	// Length plus one, so the terminating zero is copied too. The static array is reused and grows
	// as longer lines run.
	Executing.Resize(unsigned(line.Len() + 1));
	memcpy(Executing.Data(), line.GetChars(), line.Len() + 1);
	// The input line is cleared before the command runs, so a command that sets the line keeps
	// what it set.
	buffer.SetString("");
	AddCommandString(Executing.Data());
	C_ResetTabCompletion();
}

// A page of scrollback rows: the screen's rows less three, at least one.
// The font counts double outside the full-screen states, where the console
// covers half the screen.
int PageRows()
{
	// Example: height 600, scale 1 and font height 8 outside the full-screen states give rowheight
	// 16. (596 / 16) - 3 = 37 - 3 = 34 rows. With no screen the height is 0 and the result is held
	// at 1.
	int height = screen != nullptr ? screen->GetHeight() : 0;
	int rowheight = ConFont != nullptr ? ConFont->GetHeight() : 8;
	if (gamestate != FullConsole && gamestate != Startup)
		rowheight *= 2;
	if (rowheight <= 0)
		rowheight = 1;
	return std::max(((height - 4) / active_con_scale()) / rowheight - 3, 1);
}

int RowCount()
{
	// With no scrollback store this is 0, so the scroll keys have no rows to move through.
	return conbuffer != nullptr ? conbuffer->GetFormattedLineCount() : 0;
}

bool HandleKey(event_t *ev, FCommandBuffer &buffer)
{
	int data1 = ev->data1;
	int modifiers = ev->data3;
	bool ctrl = (modifiers & GKM_CTRL) != 0;
	// Only Ctrl+K, Ctrl+U and Ctrl+W set this. Every other handled event stores false at the end,
	// which ends a run of gathered kills.
	bool keepappending = false;

	switch (ev->subtype)
	{
	default:
		// Unhandled subtypes return false before the yank flag and cursor blink are touched.
		return false;

	case EV_GUI_Char:
		// A nonzero data2 turns 'b' and 'f' into word moves instead of typed characters.
		if (ev->data2 != 0 && data1 == 'b')
		{
			buffer.CursorWordLeft();
			break;
		}
		if (ev->data2 != 0 && data1 == 'f')
		{
			buffer.CursorWordRight();
			break;
		}
		buffer.AddChar(data1);
		C_ClearHistoryPosition();
		C_ResetTabCompletion();
		break;

	case EV_GUI_MButtonDown:
		buffer.AddString(I_GetFromClipboard(true));
		C_ClearHistoryPosition();
		break;

	case EV_GUI_WheelUp:
	case EV_GUI_WheelDown:
		// Shift with the wheel walks the history. The plain wheel scrolls the scrollback. Either
		// way it falls through as a key with data1 replaced.
		if (modifiers & GKM_SHIFT)
			data1 = ev->subtype == EV_GUI_WheelUp ? GK_UP : GK_DOWN;
		else
			data1 = ev->subtype == EV_GUI_WheelUp ? GK_PGUP : GK_PGDN;
		[[fallthrough]];

	case EV_GUI_KeyDown:
	case EV_GUI_KeyRepeat:
		switch (data1)
		{
		case '\t':
			C_TabComplete((modifiers & GKM_SHIFT) == 0);
			break;

		case GK_PGUP:
			if (modifiers & (GKM_SHIFT | GKM_CTRL))
			{
				// RowAdjust counts rows scrolled back from the newest. Shift or Ctrl moves a whole
				// PageRows page.
				RowAdjust += PageRows();
			}
			else if (RowAdjust < RowCount())
			{
				// A key moves one row and the wheel three, capped at RowCount. Example: RowCount
				// 10 and RowAdjust 9 with the wheel gives 12, which is cut to 10.
				RowAdjust += ev->subtype == EV_GUI_WheelUp ? 3 : 1;
				if (RowAdjust > RowCount())
					RowAdjust = RowCount();
			}
			break;

		case GK_PGDN:
			if (modifiers & (GKM_SHIFT | GKM_CTRL))
			{
				int page = PageRows();
				// Paging down never goes below 0, the newest rows.
				RowAdjust = RowAdjust < page ? 0 : RowAdjust - page;
			}
			else if (RowAdjust >= 1)
			{
				RowAdjust = ev->subtype == EV_GUI_WheelDown ? std::max(0, RowAdjust - 3) : RowAdjust - 1;
			}
			break;

		case GK_HOME:
			if (ctrl)
				RowAdjust = RowCount();
			else
				buffer.CursorStart();
			break;

		case GK_END:
			if (ctrl)
				RowAdjust = 0;
			else
				buffer.CursorEnd();
			break;

		case GK_LEFT:
			buffer.CursorLeft();
			break;

		case GK_RIGHT:
			buffer.CursorRight();
			break;

		case '\b':
			buffer.DelCharBack();
			C_ResetTabCompletion();
			break;

		case GK_DEL:
			buffer.DelChar();
			C_ResetTabCompletion();
			break;

		case GK_UP:
			// A null HistPos means no entry is being browsed, so the first Up takes HistHead.
			// Later presses step to Older and stay on the last entry once no older one exists.
			if (HistPos == nullptr)
				HistPos = HistHead;
			else if (HistPos->Older != nullptr)
				HistPos = HistPos->Older;
			if (HistPos != nullptr)
				buffer.SetString(HistPos->String);
			C_ResetTabCompletion();
			break;

		case GK_DOWN:
			// Down steps to Newer. Past the newest entry, or when not browsing, it leaves the
			// history and empties the line.
			if (HistPos != nullptr && HistPos->Newer != nullptr)
			{
				HistPos = HistPos->Newer;
				buffer.SetString(HistPos->String);
			}
			else
			{
				HistPos = nullptr;
				buffer.SetString("");
			}
			C_ResetTabCompletion();
			break;

		case GK_RETURN:
			ExecuteLine(buffer);
			break;

		case '`':
			// The grave accent closes the console only when its key opens it.
			if (Bindings.GetBinding(41).CompareNoCase("toggleconsole") != 0)
				break;
			[[fallthrough]];
		case GK_ESCAPE:
			// At Startup, Escape is reported unhandled.
			if (gamestate == Startup)
				return false;
			if (gamestate == FullConsole)
			{
				// Nothing lies behind the full console: the menu opens.
				C_DoCommand("menu_main");
				break;
			}
			// The line, history position and completion are reset before the console closes, so it
			// reopens empty.
			buffer.SetString("");
			C_ClearHistoryPosition();
			C_ResetTabCompletion();
			C_ToggleConsole();
			break;

		case 'A':
			if (ctrl)
				buffer.CursorStart();
			break;

		case 'C':
			C_ResetTabCompletion();
			// The whole line is copied, and an empty line copies nothing. Tab completion resets
			// even without Ctrl.
			if (ctrl && buffer.TextLength() > 0)
				I_PutInClipboard(buffer.GetText().GetChars());
			break;

		case 'D':
			// Only on an empty line, and only when con_ctrl_d holds text. That text is run as if
			// typed and entered.
			if (ctrl && buffer.TextLength() == 0 && (*con_ctrl_d)[0] != '\0')
			{
				buffer.SetString(*con_ctrl_d);
				ExecuteLine(buffer);
			}
			break;

		case 'E':
			if (ctrl)
				buffer.CursorEnd();
			break;

		case 'K':
			if (ctrl)
			{
				buffer.DeleteLineRight();
				keepappending = true;
				C_ResetTabCompletion();
			}
			break;

		case 'U':
			if (ctrl)
			{
				buffer.DeleteLineLeft();
				keepappending = true;
				C_ResetTabCompletion();
			}
			break;

		case 'V':
			C_ResetTabCompletion();
			if (ctrl)
			{
				buffer.AddString(I_GetFromClipboard(false));
				C_ClearHistoryPosition();
			}
			break;

		case 'W':
			if (ctrl)
			{
				buffer.DeleteWordLeft();
				keepappending = true;
				C_ResetTabCompletion();
			}
			break;

		case 'X':
			if (ctrl)
			{
				buffer.SetString("");
				C_ResetTabCompletion();
			}
			break;

		case 'Y':
			if (ctrl)
			{
				buffer.AddYankBuffer();
				C_ResetTabCompletion();
				C_ClearHistoryPosition();
			}
			break;
		}
		break;
	}

	buffer.AppendToYankBuffer = keepappending;
	// The cursor shows at once while typing.
	CursorTicker = C_BLINKRATE;
	cursoron = true;
	return true;
}

} // namespace

bool C_Responder(event_t *ev)
{
	// Only GUI events reach the input line, and only while the console is not raised or rising and
	// no menu is open.
	if (ev->type != EV_GUI_Event || ConsoleState == CON_RAISED || ConsoleState == CON_RAISING || menuactive)
		return false;
	return HandleKey(ev, CmdLine);
}

// The scrollback store.

#include "console/c_consolebuffer.h"

#include <cstring>

#include "console/c_console.h"
#include "video/v_font.h"

FConsoleBuffer::FConsoleBuffer()
{
	// RowStarts holds, per formatted text line, the index of its first row in Rows, plus one final
	// entry equal to Rows.Size(); this leading 0 makes RowStarts[0] valid when nothing is
	// formatted yet.
	RowStarts.Push(0);
}

FConsoleBuffer::~FConsoleBuffer()
{
	FreeBrokenText();
}

void FConsoleBuffer::FreeBrokenText()
{
	for (FBrokenLines *lines : BrokenText)
		V_FreeBrokenLines(lines);
	BrokenText.Clear();
}

void FConsoleBuffer::AddText(int printlevel, const char *text, FILE *logfile)
{
	// Range 1 is the console's default text colour.
	FString line = "\034B";
	bool prefix = true;

	// Text that ended in '\r' is replaced by this call, and text without a line end is continued
	// by it: either way the last stored line is popped and pushed again.
	if (LineState == LineOverwrite || LineState == LineOpen)
	{
		if (TextLines.Size() > 0)
		{
			if (LineState == LineOpen)
			{
				// The continuation keeps the open line's colour.
				line = TextLines.Last();
				prefix = false;
			}
			TextLines.Pop();
		}
		else if (LineState == LineOpen)
		{
			prefix = false;
		}
		// FormatText must re-break the replaced line, not keep its old rows.
		LastLineStale = true;
	}

	if (prefix && printlevel >= 0 && printlevel != MSG_HIGH)
	{
		if (printlevel == MSG_BOLD)
			line = "\034D";
		else if (printlevel >= MSG_LOW && printlevel <= MSG_TEAMCHAT)
			line = FString(TEXTCOLOR_ESCAPE) + char('A' + PrintColors[printlevel]);
	}

	size_t len = strlen(text);
	size_t keep = len;
	// The final '\r' or '\n' only sets the state for the next call and is not stored.
	if (len > 0 && text[len - 1] == '\r')
	{
		LineState = LineOverwrite;
		keep--;
	}
	else if (len > 0 && text[len - 1] == '\n')
	{
		LineState = LineClosed;
		keep--;
	}
	else
	{
		LineState = LineOpen;
	}
	line.AppendCStrPart(text, keep);
	TextLines.Push(line);

	if (logfile != nullptr)
		WriteLineToLog(logfile, text);
}

// The log is flushed after every write so that it survives a crash.
void FConsoleBuffer::WriteLineToLog(FILE *logfile, const char *text)
{
	FString copy;
	char *out = copy.LockNewBuffer(strlen(text));
	char *o = out;
	// Colour escapes are removed: an escape and its next character, or an escape followed by
	// "[name]" through the ']'. The output never outgrows the input, so a buffer of strlen(text)
	// is enough.
	for (const char *p = text; *p != '\0';)
	{
		char c = *p++;
		if (c == TEXTCOLOR_ESCAPE)
		{
			if (*p == '\0')
				break;
			if (*p == '[')
			{
				p = strchr(p, ']');
				if (p == nullptr)
					break;
			}
			p++;
			continue;
		}
		switch (c)
		{
		case '\035': c = '<'; break;
		case '\036': c = '-'; break;
		case '\037': c = '>'; break;
		default: break;
		}
		*o++ = c;
	}
	*o = '\0';
	fputs(out, logfile);
	copy.UnlockBuffer();
	fflush(logfile);
}

void FConsoleBuffer::FormatText(FFont *formatfont, int displaywidth)
{
	// Any of these changes invalidates every row index, so all lines are broken again.
	if (formatfont != LastFont || displaywidth != LastWidth || Cleared || BrokenText.Size() > TextLines.Size())
	{
		FreeBrokenText();
		if (Cleared)
			LastLineStale = false;
		RowStarts.Clear();
		Rows.Clear();
		RowStarts.Push(0);
		Cleared = false;
		LastFont = formatfont;
		LastWidth = displaywidth;
	}

	if (BrokenText.Size() == TextLines.Size() && BrokenText.Size() > 0 && LastLineStale)
	{
		V_FreeBrokenLines(BrokenText.Last());
		BrokenText.Pop();
	}

	unsigned int formatted = BrokenText.Size();
	// Example: lines of 2, 1 and 3 rows give RowStarts [0,2,3,6]; with the last line stale,
	// formatted is 2, Rows keeps 3 rows and RowStarts becomes [0,2].
	Rows.Resize(RowStarts[formatted]);
	RowStarts.Resize(formatted);

	for (unsigned int i = formatted; i < TextLines.Size(); i++)
	{
		FBrokenLines *lines = V_BreakLines(formatfont, displaywidth,
		    reinterpret_cast<const uint8_t *>(TextLines[i].GetChars()), true);
		BrokenText.Push(lines);
		RowStarts.Push(Rows.Size());
		// V_BreakLines ends its rows with an entry of width -1.
		for (FBrokenLines *row = lines; row->Width != -1; row++)
			Rows.Push(row);
	}
	RowCount = int(Rows.Size());
	RowStarts.Push(Rows.Size());
	LastLineStale = false;
}

void FConsoleBuffer::ResizeBuffer(unsigned int maxlines)
{
	if (TextLines.Size() > maxlines)
	{
		TextLines.Delete(0, int(TextLines.Size() - maxlines));
		// Dropping the oldest lines shifts every index, so a full reformat is due.
		Cleared = true;
	}
}

void FConsoleBuffer::Clear()
{
	TextLines.Clear();
	Cleared = true;
}

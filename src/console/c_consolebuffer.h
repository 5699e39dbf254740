#pragma once
// The console's scrollback store: printed text kept as lines, broken into
// screen rows on demand for the console display.

#include <cstdio>

#include "core/fstring.h"
#include "core/tarray.h"

class FFont;
struct FBrokenLines;

// How the last print ended, which decides what the next one does.
enum ELineState
{
	LineClosed = 0,     // with a line feed: the next print starts a new line
	LineOpen = 1,       // without a line end: the next print continues it
	LineOverwrite = 2,  // with a carriage return: the next print replaces it
};

class FConsoleBuffer
{
public:
	FConsoleBuffer();
	~FConsoleBuffer();
	FConsoleBuffer(const FConsoleBuffer &) = delete;
	FConsoleBuffer &operator=(const FConsoleBuffer &) = delete;

	// Stores printed text under the level's colour; with a log, writes the
	// text there too.
	void AddText(int printlevel, const char *text, FILE *logfile = nullptr);
	// Breaks the lines into rows for a font and width; only lines that are
	// new or changed since the last call are broken again.
	void FormatText(FFont *formatfont, int displaywidth);
	// Keeps at most maxlines of the newest lines.
	void ResizeBuffer(unsigned int maxlines);
	// Empties the store (the "clear" command).
	void Clear();
	// Writes text without colour escapes, bar glyphs as plain characters.
	static void WriteLineToLog(FILE *logfile, const char *text);

	unsigned int GetTextLineCount() const { return TextLines.Size(); }
	const FString &GetTextLine(unsigned int index) const { return TextLines[index]; }
	// Rows of the last formatting, oldest first.
	int GetFormattedLineCount() const { return RowCount; }
	FBrokenLines *const *GetLines() const { return Rows.Data(); }

private:
	TArray<FString> TextLines;          // colour prefix and text, without the final line end
	TArray<FBrokenLines *> BrokenText;  // the rows of each formatted text line
	TArray<unsigned int> RowStarts;     // first row of each formatted line, then the row total
	TArray<FBrokenLines *> Rows;        // every row of every formatted line
	int LineState = LineClosed;
	int RowCount = 0;
	bool Cleared = true;
	FFont *LastFont = nullptr;
	int LastWidth = -1;
	bool LastLineStale = false;

	void FreeBrokenText();
};

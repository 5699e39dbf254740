#pragma once
// The console's input line: editing, the kill and yank commands, pasting,
// the history of entered lines, and the responder that feeds it input
// events while the console is open.

#include "core/fstring.h"

struct event_t;

// The line being edited.
class FCommandBuffer
{
public:
	const FString &GetText() const { return Text; }
	unsigned TextLength() const { return unsigned(Text.Len()); }

	// Draws the prompt, the visible part of the line and, with cursor, the
	// cursor, with the console font at (x, y) in a screen scaled down by
	// scale.
	void Draw(int x, int y, int scale, bool cursor);
	// Moves the window of visible characters so that the cursor is in it.
	void MakeStartPosGood();

	void CursorStart();
	void CursorEnd();
	void CursorLeft();
	void CursorRight();
	void CursorWordLeft();
	void CursorWordRight();
	// Delete removes the character under the cursor, backspace the one
	// before it.
	void DelChar();
	void DelCharBack();
	// The kill commands; the removed text goes to the yank buffer.
	void DeleteWordLeft();
	void DeleteLineLeft();
	void DeleteLineRight();
	void AddChar(int character);
	// Inserts text at the cursor, up to its first line end or backspace.
	void AddString(const FString &clip);
	void AddYankBuffer() { AddString(YankBuffer); }
	// Replaces the line; the cursor goes to its end.
	void SetString(const FString &str);

	FString Text;
	unsigned CursorPos = 0;
	unsigned StartPos = 0;  // first character shown
	FString YankBuffer;
	// The last event was a kill: the next kill adds to the yank buffer.
	bool AppendToYankBuffer = false;

private:
	// Puts removed text into the yank buffer, or adds it before (leftward
	// kills) or after the text there.
	void Yank(const FString &removed, bool before);
};

extern FCommandBuffer CmdLine;

// Offered every input event first; true when the console used it.
bool C_Responder(event_t *ev);

// The history of entered lines, newest first.
struct FHistoryEntry
{
	FHistoryEntry *Older;
	FHistoryEntry *Newer;
	FString String;
};

constexpr int MAXHISTSIZE = 50;

extern FHistoryEntry *HistHead;  // newest
extern FHistoryEntry *HistTail;  // oldest
extern FHistoryEntry *HistPos;   // the entry being browsed, or null
extern int HistSize;

// Stores a line as the newest entry unless it equals the newest (letter case
// ignored) or is empty; the oldest goes when the history is full.
void C_AddToHistory(const FString &line);
// Leaves the browsing of the history: the next Up starts at the newest.
void C_ClearHistoryPosition();
// Frees every entry.
void C_ClearHistory();

#pragma once
// The notify lines: recent messages shown at the top of the screen while the
// console is raised. Each row times out after "con_notifytime" seconds,
// fades during its last tics, and the rows below it move up smoothly when
// it goes.

#include "core/fstring.h"
#include "core/tarray.h"

struct FNotifyRow
{
	int TimeOut;     // the gametic at which the row expires; 0: expired
	int PrintLevel;
	FString Text;    // one broken row
};

template<> struct IsRelocatable<FNotifyRow> : std::true_type {};

// Rows fade out over their last tics.
constexpr int NOTIFYFADETIME = 6;

class FNotifyBuffer
{
public:
	// Offers a printed text to the notify lines.
	void AddString(int printlevel, FString source);
	// Keeps the newest maxlines rows (nothing happens for a negative count).
	void Shift(int maxlines);
	void Clear() { Rows.Clear(); }
	void Tick();
	void Draw();

	const TArray<FNotifyRow> &GetRows() const { return Rows; }
	int GetTop() const { return Top; }

private:
	TArray<FNotifyRow> Rows;  // oldest first
	int Top = 0;              // position of the first row
	int TopGoal = 0;          // where Top moves, one unit per tic
	int LineState = 0;        // ELineState of the last text
};

extern FNotifyBuffer NotifyStrings;

// Removes all notify lines.
void C_FlushDisplay();

#pragma once
// The notify lines: recent messages shown at the top of the screen while the
// console is raised.

#include "core/fstring.h"

class FNotifyBuffer
{
public:
	// Offers a printed text to the notify lines.
	void AddString(int printlevel, FString source);
};

extern FNotifyBuffer NotifyStrings;

// Removes all notify lines.
void C_FlushDisplay();

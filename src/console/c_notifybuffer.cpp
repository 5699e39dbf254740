// The notify lines are drawn by the console display, which comes with the
// video system; until then no row is kept.

#include "console/c_notifybuffer.h"

FNotifyBuffer NotifyStrings;

void FNotifyBuffer::AddString(int, FString)
{
}

void C_FlushDisplay()
{
}

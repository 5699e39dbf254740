// The least versions of the polyobjects a new level sets up: level setup
// calls them in a fixed order, which they record.

#include "core/calltrace.h"
#include "mapspecials/po_man.h"
#include "playsim/standinlog.h"

void PO_Init()
{
	StandInLog.Record("PO_Init");
}

// Noted in the renderer's call trace, which reads the order of a frame.
void PO_LinkToSubsectors()
{
	CallTrace.Note("PO_LinkToSubsectors");
}

// The least versions of the specials and polyobjects a
// new level sets up: level setup calls them in a fixed order, which they
// record.

#include "core/calltrace.h"
#include "maploader/p_edata.h"
#include "mapspecials/p_spec.h"
#include "mapspecials/po_man.h"
#include "playsim/standinlog.h"

// Of the specials' work, only the ExtraData sectors are set up: they come
// after the sector specials, which do nothing yet.
void P_SpawnSpecials()
{
	StandInLog.Record("P_SpawnSpecials");
	ProcessEDSectors();
}

void PO_Init()
{
	StandInLog.Record("PO_Init");
}

// Noted in the renderer's call trace, which reads the order of a frame.
void PO_LinkToSubsectors()
{
	CallTrace.Note("PO_LinkToSubsectors");
}

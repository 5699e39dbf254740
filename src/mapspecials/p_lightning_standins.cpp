// The least version of lightning: it records the call.

#include "mapspecials/p_lightning.h"

#include "playsim/standinlog.h"

void P_StartLightning()
{
	StandInLog.Record("P_StartLightning");
}

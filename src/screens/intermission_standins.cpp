// The least advance of an intermission: recorded.

#include "playsim/standinlog.h"
#include "screens/intermission.h"

void F_AdvanceIntermission()
{
	StandInLog.Record("F_AdvanceIntermission");
}

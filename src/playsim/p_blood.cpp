// Until blood is spawned, the blood of hits and rips records its call and
// spawns nothing.

#include "playsim/p_blood.h"

#include "playsim/standinlog.h"

void P_BloodSplatter(const DVector3 &pos, AActor *originator, DAngle hitangle)
{
	StandInLog.Record("P_BloodSplatter", pos, originator, hitangle);
}

void P_RipperBlood(AActor *mo, AActor *bleeder)
{
	StandInLog.Record("P_RipperBlood", mo, bleeder);
}

void P_BloodSplatter2(const DVector3 &pos, AActor *originator, DAngle hitangle)
{
	StandInLog.Record("P_BloodSplatter2", pos, originator, hitangle);
}

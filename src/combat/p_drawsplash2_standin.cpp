// The least particle splash: the call is recorded, nothing is drawn.

#include "combat/p_effects.h"

#include "playsim/standinlog.h"

void P_DrawSplash2(int count, const DVector3 &pos, DAngle angle, int updown, int kind, uint32_t color)
{
	StandInLog.Record("P_DrawSplash2", count, pos, angle, updown, kind, int(color));
}

// Until actors block one another, every spot fits: the check fills the
// record from the sector at the spot alone.

#include "playsim/actor.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_map.h"

bool P_CheckPosition(AActor *thing, const DVector2 &pos, FCheckPosition &tm, bool)
{
	tm.thing = thing;
	tm.pos = DVector3(pos, thing->pos.Z);
	P_GetFloorCeilingZ(tm, 0);
	return true;
}

bool P_CheckPosition(AActor *thing, const DVector2 &pos, bool actorsonly)
{
	FCheckPosition tm;
	return P_CheckPosition(thing, pos, tm, actorsonly);
}

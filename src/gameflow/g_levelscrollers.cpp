// The level's per-sector scroll accumulators: the carry scrollers add what
// they move into them during a tic, and the actor tick reads the sums.

#include "gameflow/g_level.h"

void FLevelLocals::AddScroller(int secnum)
{
	if (secnum < 0)
		return;
	if (sectorScrolls.Size() == 0)
	{
		sectorScrolls.Resize(sectors.Size());
		for (DVector2 &scroll : sectorScrolls)
			scroll = DVector2(0., 0.);
	}
}

void FLevelLocals::Tick()
{
	for (DVector2 &scroll : sectorScrolls)
		scroll = DVector2(0., 0.);
}

// The level's per-sector scroll accumulators: the carry scrollers add what
// they move into them during a tic, and the actor tick reads the sums.

#include "gameflow/g_level.h"

void FLevelLocals::AddScroller(int secnum)
{
	if (secnum < 0)
		return;
	if (Scrolls.Size() == 0)
	{
		Scrolls.Resize(sectors.Size());
		for (DVector2 &scroll : Scrolls)
			scroll = DVector2(0., 0.);
	}
}

void FLevelLocals::Tick()
{
	for (DVector2 &scroll : Scrolls)
		scroll = DVector2(0., 0.);
}

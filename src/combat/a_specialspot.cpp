// The least spot list: the spot of SpotStandIn stands for every search.

#include "combat/a_specialspot.h"

#include "actors/info.h"
#include "playsim/standinlog.h"

FSpotStandIn SpotStandIn;

DSpotState *DSpotState::GetSpotState(bool)
{
	static DSpotState state;
	return &state;
}

AActor *DSpotState::GetSpotWithMinMaxDistance(PClassActor *type, double x, double y, double mindist, double maxdist)
{
	StandInLog.Record("GetSpotWithMinMaxDistance", type, x, y, mindist, maxdist);
	return SpotStandIn.Spot;
}

AActor *DSpotState::GetRandomSpot(PClassActor *type, bool onlyonce)
{
	StandInLog.Record("GetRandomSpot", type, onlyonce);
	return SpotStandIn.Spot;
}

#pragma once
// The special spots of the level: actors that mark places monsters and
// actions may teleport or spawn to.

class AActor;
class PClassActor;

class DSpotState
{
public:
	// The level's spot list, made when create is set and none exists.
	static DSpotState *GetSpotState(bool create = true);
	// A spot of the class between mindist and maxdist of (x, y) (maxdist 0:
	// no upper limit); null when there is none.
	AActor *GetSpotWithMinMaxDistance(PClassActor *type, double x, double y, double mindist, double maxdist);
	// A random spot of the class (onlyonce: only spots still active); null
	// when there is none.
	AActor *GetRandomSpot(PClassActor *type, bool onlyonce = false);
};

// Until spots are collected from the level, the least list records its
// calls in StandInLog and answers the spot placed here.
struct FSpotStandIn
{
	AActor *Spot = nullptr;
};
extern FSpotStandIn SpotStandIn;

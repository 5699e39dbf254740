#pragma once
// Ray traces through the level: what a ray from a point meets first, with a
// callback that decides, hit by hit, whether the trace stops there.

#include <cstdint>

#include "core/tarray.h"
#include "core/vectors.h"

class AActor;
struct sector_t;

enum ETraceResult
{
	TRACE_HitNone,
	TRACE_HitFloor,
	TRACE_HitCeiling,
	TRACE_HitWall,
	TRACE_HitActor,
	TRACE_CrossingPortal,
	TRACE_HasHitSky,
};

// What the callback answers for a hit.
enum ETraceStatus
{
	TRACE_Stop,     // stop here, with this hit
	TRACE_Continue, // the callback's own search goes on
	TRACE_Skip,     // pass through this actor
	TRACE_Abort,    // end the trace with no hit
};

struct FTraceResults
{
	AActor *Actor = nullptr;   // what was hit, for TRACE_HitActor
	double Distance = 0;       // from the start
	DVector3 HitPos;
	int HitType = TRACE_HitNone;
	sector_t *Sector = nullptr;   // where the trace ended
	DVector3 HitVector;           // the trace's direction at its end
	DAngle SrcAngleFromTarget;    // the trace's angle where it ended; portals may turn it
	bool unlinked = false;        // an unlinked portal was crossed
};

// Traces from start in direction (a unit vector) for at most maxDist,
// ignoring the actor ignore. The callback sees each hit in order; without
// one every hit stops the trace. True when the trace ended on a hit.
bool Trace(const DVector3 &start, sector_t *sector, const DVector3 &direction, double maxDist, uint32_t ActorMask,
    uint32_t WallMask, AActor *ignore, FTraceResults &res, uint32_t traceFlags = 0,
    ETraceStatus (*callback)(FTraceResults &res, void *) = nullptr, void *callbackdata = nullptr);

// Until rays cross the level, the least Trace meets the hits listed here,
// nearest first, records its call and each callback answer in StandInLog.
struct FTraceStandIn
{
	struct Hit
	{
		AActor *Actor;     // null: a wall
		double Distance;
	};
	TArray<Hit> Hits;
};
extern FTraceStandIn TraceStandIn;

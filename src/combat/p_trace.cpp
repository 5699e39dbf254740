// The least trace: the scripted hits of TraceStandIn stand for the level.

#include "combat/p_trace.h"

#include "playsim/actor.h"
#include "playsim/standinlog.h"

FTraceStandIn TraceStandIn;

bool Trace(const DVector3 &start, sector_t * /*sector*/, const DVector3 &direction, double maxDist,
    uint32_t /*ActorMask*/, uint32_t /*WallMask*/, AActor *ignore, FTraceResults &res, uint32_t /*traceFlags*/,
    ETraceStatus (*callback)(FTraceResults &res, void *), void *callbackdata)
{
	StandInLog.Record("Trace", start, direction, maxDist, ignore);
	res = FTraceResults();
	for (const FTraceStandIn::Hit &hit : TraceStandIn.Hits)
	{
		if (hit.Distance > maxDist || (hit.Actor != nullptr && hit.Actor == ignore))
			continue;
		FTraceResults found;
		found.Actor = hit.Actor;
		found.Distance = hit.Distance;
		found.HitPos = start + direction * hit.Distance;
		found.HitType = hit.Actor != nullptr ? TRACE_HitActor : TRACE_HitWall;
		const ETraceStatus status = callback != nullptr ? callback(found, callbackdata) : TRACE_Stop;
		if (callback != nullptr)
			StandInLog.Record("TraceCallback", hit.Actor, int(status));
		if (status == TRACE_Abort)
			return false;
		if (status == TRACE_Stop)
		{
			res = found;
			return true;
		}
	}
	return false;
}

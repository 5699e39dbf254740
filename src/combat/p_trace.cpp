// The least trace: the scripted hits of TraceStandIn stand for the level.

#include "combat/p_trace.h"

#include <cmath>

#include "playsim/actor.h"
#include "playsim/standinlog.h"

FTraceStandIn TraceStandIn;

namespace
{

// What every result of the least trace shares: it stays in the start's
// sector and goes straight.
void FillCommon(FTraceResults &res, sector_t *sector, const DVector3 &direction)
{
	res.Sector = sector;
	res.HitVector = direction;
	res.SrcAngleFromTarget = DAngle::FromRadians(std::atan2(direction.Y, direction.X));
}

} // namespace

bool Trace(const DVector3 &start, sector_t *sector, const DVector3 &direction, double maxDist,
    uint32_t /*ActorMask*/, uint32_t /*WallMask*/, AActor *ignore, FTraceResults &res, uint32_t /*traceFlags*/,
    ETraceStatus (*callback)(FTraceResults &res, void *), void *callbackdata)
{
	StandInLog.Record("Trace", start, direction, maxDist, ignore);
	res = FTraceResults();
	FillCommon(res, sector, direction);
	// Without a hit the trace ends at its full length.
	res.Distance = maxDist;
	res.HitPos = start + direction * maxDist;
	for (const FTraceStandIn::Hit &hit : TraceStandIn.Hits)
	{
		if (hit.Distance > maxDist || (hit.Actor != nullptr && hit.Actor == ignore))
			continue;
		FTraceResults found;
		found.Actor = hit.Actor;
		found.Distance = hit.Distance;
		found.HitPos = start + direction * hit.Distance;
		found.HitType = hit.Actor != nullptr ? TRACE_HitActor : TRACE_HitWall;
		FillCommon(found, sector, direction);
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

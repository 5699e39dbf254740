// The least trace: the scripted results of TraceStandIn stand for the level.

#include "combat/p_trace.h"

#include "core/cmath.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

FTraceStandIn TraceStandIn;

namespace
{

// The scripted result placed on this ray.
FTraceResults PlaceOnRay(const FTraceResults &scripted, const DVector3 &start, sector_t *sector,
    const DVector3 &direction, double maxDist)
{
	FTraceResults found = scripted;
	found.HitPos = start + direction * scripted.Distance;
	found.HitVector = direction;
	found.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(direction.Y, direction.X));
	found.Fraction = maxDist > 0 ? scripted.Distance / maxDist : 0;
	if (found.Sector == nullptr)
		found.Sector = sector;
	return found;
}

} // namespace

bool Trace(const DVector3 &start, sector_t *sector, const DVector3 &direction, double maxDist, uint32_t ActorMask,
    uint32_t WallMask, AActor *ignore, FTraceResults &res, uint32_t traceFlags,
    ETraceStatus (*callback)(FTraceResults &res, void *), void *callbackdata)
{
	StandInLog.Record("Trace", start, direction, maxDist, int(ActorMask), int(WallMask), ignore, int(traceFlags));
	res = FTraceResults();
	FTraceResults kept;
	bool haveKept = false;
	for (const FTraceResults &scripted : TraceStandIn.Results)
	{
		if (scripted.Distance > maxDist)
			break;
		const bool isActor = scripted.HitType == TRACE_HitActor;
		const bool isPortal = scripted.HitType == TRACE_CrossingPortal;
		if (isActor && (scripted.Actor == ignore || ActorMask == 0))
			continue;
		FTraceResults found = PlaceOnRay(scripted, start, sector, direction, maxDist);
		if (isPortal && (callback == nullptr || !(traceFlags & RAY_NOTIFY_PORTALS)))
			continue;
		if (!isActor && !isPortal)
		{
			res = found;
			return found.HitType != TRACE_HitNone;
		}
		const ETraceStatus status = callback != nullptr ? callback(found, callbackdata) : TRACE_Stop;
		if (callback != nullptr)
			StandInLog.Record("TraceCallback", found.Actor, int(status));
		if (status == TRACE_Abort)
			return false;
		if (status == TRACE_Stop)
		{
			res = found;
			return true;
		}
		if (status == TRACE_Continue && isActor)
		{
			kept = found;
			haveKept = true;
		}
	}
	if (haveKept)
	{
		res = kept;
		return true;
	}
	// Nothing met: the ray ends at its full length.
	res.HitPos = start + direction * maxDist;
	res.HitVector = direction;
	res.SrcAngleFromTarget = DAngle::FromRadians(c_atan2(direction.Y, direction.X));
	res.Distance = maxDist;
	res.Sector = sector;
	return false;
}

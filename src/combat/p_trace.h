#pragma once
// Ray traces through the level: what a ray from a point meets first, with a
// callback that decides, hit by hit, whether the trace stops there.

#include <cstdint>

#include "core/tarray.h"
#include "core/vectors.h"
#include "textures/textures.h"

class AActor;
struct sector_t;
struct line_t;
struct F3DFloor;

enum ETraceResult
{
	TRACE_HitNone,
	TRACE_HitFloor,
	TRACE_HitCeiling,
	TRACE_HitWall,
	TRACE_HitActor,
	TRACE_CrossingPortal,
};

// What the callback answers for a hit.
enum ETraceStatus
{
	TRACE_Stop,     // stop here, with this hit
	TRACE_Continue, // go on; this hit is the result unless a later one stops
	TRACE_Skip,     // pass through this actor
	TRACE_Abort,    // end the trace with no hit
};

// Options of a trace.
enum
{
	RAY_SKY_IS_MISS = 1,         // a sky hit counts as hitting nothing
	RAY_FIRE_CROSSED_LINES = 2,  // lines crossed activate their specials
	RAY_FIRE_IMPACT_LINES = 4,   // lines hit activate their impact specials
	RAY_LINKED_PORTALS_ONLY = 8, // no crossing of line portals that are not linked
	RAY_NOTIFY_PORTALS = 16,     // the start, each portal crossing and the end go to the callback
};

struct FTraceResults
{
	sector_t *Sector = nullptr;   // where the hit is
	FTextureID HitTexture;        // the plane's texture, for a floor or ceiling hit
	DVector3 HitPos;
	DVector3 HitVector;           // the ray's direction at the hit
	DVector3 SrcFromTarget;       // for a portal crossing: where the ray goes on
	DAngle SrcAngleFromTarget;    // the ray's angle at the hit
	double Distance = 0;          // from the start
	double Fraction = 0;
	AActor *Actor = nullptr;      // what was hit, for TRACE_HitActor
	line_t *Line = nullptr;       // for TRACE_HitWall
	uint8_t Side = 0;
	uint8_t Tier = 0;
	bool unlinked = false;        // the ray passed a portal that is not linked
	int HitType = TRACE_HitNone;
	F3DFloor *ffloor = nullptr;   // the 3D floor hit, if any
	sector_t *CrossedWater = nullptr;    // a height-transfer sector whose water surface the ray crossed
	DVector3 CrossedWaterPos;
	F3DFloor *Crossed3DWater = nullptr;  // the 3D water floor crossed
	DVector3 Crossed3DWaterPos;
};

// Traces from start in direction (a unit vector) for at most maxDist,
// ignoring the actor ignore. The callback sees each actor hit in order (and
// portal crossings with RAY_NOTIFY_PORTALS); without one every actor stops
// the trace. True when the trace ended on a hit.
bool Trace(const DVector3 &start, sector_t *sector, const DVector3 &direction, double maxDist, uint32_t ActorMask,
    uint32_t WallMask, AActor *ignore, FTraceResults &res, uint32_t traceFlags = 0,
    ETraceStatus (*callback)(FTraceResults &res, void *) = nullptr, void *callbackdata = nullptr);

#ifdef THYRREL_TEST_HOOKS
// Test builds only. The observers see every trace and every callback answer
// and change nothing.
struct FTraceTestHooks
{
	void (*Observer)(const DVector3 &start, const DVector3 &direction, double maxDist, uint32_t actorMask,
	    uint32_t wallMask, AActor *ignore, uint32_t traceFlags) = nullptr;
	void (*CallbackObserver)(const FTraceResults &res, ETraceStatus status) = nullptr;
};
extern FTraceTestHooks TraceTestHooks;
#endif

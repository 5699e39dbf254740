// The chase camera.

#include "playsim/p_aimcamera.h"

#include <algorithm>

#include "combat/p_trace.h"
#include "playsim/actor.h"

CVAR(Float, chase_height, -8.f, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, chase_dist, 90.f, CVF_ARCHIVE | CVF_GLOBAL)

void P_AimCamera(AActor *t1, DVector3 &campos, DAngle &camangle, sector_t *&CameraSector, bool &unlinked)
{
	// A negative chase_dist clamps to 0, and anything over 30000 clamps to 30000.
	const double distance = std::clamp<double>(chase_dist, 0, 30000);
	// Turning the angle by 180 makes the trace run from the actor backwards, away from where it
	// faces.
	const DAngle angle = t1->angle - DAngle(180.);
	const DAngle pitch = t1->pitch;
	const double pc = pitch.Cos();
	// Looking down raises the camera behind the actor.
	const DVector3 vvec(pc * angle.Cos(), pc * angle.Sin(), pitch.Sin());
	// The trace starts at the top of the actor, less its floor clip, plus chase_height clamped to
	// ±1000. For example, an actor at Z 0 with Height 56, Floorclip 0 and chase_height -8 starts
	// the trace at 48.
	const double sz = t1->pos.Z + t1->Height - t1->Floorclip + std::clamp<double>(chase_height, -1000, 1000);
	const DVector3 start(t1->pos.X, t1->pos.Y, sz);

	FTraceResults trace;
	if (Trace(start, t1->Sector, vvec, distance, 0, 0, nullptr, trace) && trace.Distance > 10)
	{
		// Just in front of what was hit.
		campos = start + vvec * (trace.Distance - 5);
	}
	else
	{
		// This branch covers a failed trace or a hit within 10 units. The camera then stays 1/256
		// of the hit vector short of the hit position.
		campos = trace.HitPos - trace.HitVector / 256;
	}
	CameraSector = trace.Sector;
	unlinked = trace.unlinked;
	// The trace's angle from the target, turned back by 180, faces the camera toward the actor.
	camangle = trace.SrcAngleFromTarget - DAngle(180.);
}

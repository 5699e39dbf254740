// The actor's operations whose work belongs to later code. Each does the
// least that its callers rely on until that code replaces it here.

#include "actors/info.h"
#include "playsim/actor.h"
#include "playsim/standinlog.h"

// The interpolation and the view-limit clamp belong to the renderer and the
// player code; until then the turns are recorded and set as given.
void AActor::SetAngle(DAngle ang, int fflags)
{
	StandInLog.Record("AActor::SetAngle", this, ang, fflags);
	angle = ang;
}

void AActor::SetPitch(DAngle p, int fflags)
{
	StandInLog.Record("AActor::SetPitch", this, p, fflags);
	pitch = p;
}

void AActor::SetRoll(DAngle r, int fflags)
{
	StandInLog.Record("AActor::SetRoll", this, r, fflags);
	roll = r;
}

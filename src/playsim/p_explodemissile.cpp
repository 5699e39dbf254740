// Until missiles die through their death states and bounce off planes, the
// least versions record their calls in StandInLog.

#include "playsim/p_explodemissile.h"

#include "maploader/r_defs.h"

#include "playsim/actor.h"
#include "playsim/standinlog.h"

void P_ExplodeMissile(AActor *missile, line_t *line, AActor *victim, bool onsky)
{
	StandInLog.Record("P_ExplodeMissile", missile, line == nullptr ? "no line" : "line", victim, onsky);
	// The flight ends here, as it will when the death state takes over.
	missile->flags &= ~MF_MISSILE;
}

bool AActor::FloorBounceMissile(secplane_t &plane)
{
	StandInLog.Record("AActor::FloorBounceMissile", this, plane.normal);
	return false;
}

void AActor::PlayBounceSound(bool onfloor)
{
	StandInLog.Record("AActor::PlayBounceSound", this, onfloor);
}

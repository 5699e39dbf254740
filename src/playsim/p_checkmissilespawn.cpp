// The check of a fresh missile: moved a little ahead of its shooter, and
// exploded (or bounced, or removed on a horizon) when it starts inside a
// wall or an actor.

#include <cmath>

#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "playsim/p_checkposition.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"

namespace
{


// Moves the missile up to half its first step ahead, so that it does not
// start inside its shooter.
void NudgeAhead(AActor *missile, double maxdist)
{
	DVector3 advance = missile->Vel;
	// Halving never brings an infinite or undefined speed (which scripts
	// can set) below the distance; such a missile is not moved.
	if (!std::isfinite(advance.X) || !std::isfinite(advance.Y) || !std::isfinite(advance.Z))
		return;
	do
	{
		advance /= 2;
	} while (advance.XY().Length() >= maxdist);
	const DVector2 xy = P_GetOffsetPosition(missile->pos.X, missile->pos.Y, advance.X, advance.Y);
	missile->pos = DVector3(xy, missile->pos.Z + advance.Z);
}

} // namespace

bool P_CheckMissileSpawn(AActor *missile, double maxdist)
{
	if ((missile->flags4 & MF4_RANDOMIZE) && missile->tics > 0)
	{
		missile->tics -= pr_checkmissilespawn() & 3;
		if (missile->tics < 1)
			missile->tics = 1;
	}

	if (maxdist > 0)
		NudgeAhead(missile, maxdist);
	missile->Sector = P_PointInSubsector(missile->pos.X, missile->pos.Y)->sector;

	FCheckPosition tm;
	tm.DoRipping = (missile->flags2 & MF2_RIPPER) != 0;
	// Grenades are thrown objects or missiles that bounce like them.
	const bool grenade = !(missile->flags & MF_MISSILE) || (missile->bounceflags & BOUNCE_MBFBOUNCER);
	const uint32_t oldflags2 = missile->flags2;
	// The spawn spot crosses no line, so it must not trigger one either.
	missile->flags2 &= ~MF2_ACTIVATEMCROSS;

	if (!P_TryMove(missile, missile->pos.XY(), false, nullptr, tm, true))
	{
		AActor *blocker = missile->BlockingMobj;
		const bool ripsThrough = blocker != nullptr && (missile->flags2 & MF2_RIPPER) &&
		                         !(blocker->flags5 & MF5_DONTRIP);
		if (!ripsThrough)
		{
			missile->ClearCounters();
			line_t *line = missile->BlockingLine;
			if (line != nullptr && line->special == Line_Horizon)
				missile->Destroy();
			else if (grenade && line != nullptr)
				P_BounceWall(missile);
			else
				P_ExplodeMissile(missile, line, blocker);
			return false;
		}
	}
	missile->flags2 = oldflags2;
	missile->Prev = missile->pos;
	missile->PrevAngles = {missile->pitch, missile->angle, missile->roll};
	missile->PrevPortalGroup = missile->Sector != nullptr ? missile->Sector->PortalGroup : 0;
	return true;
}

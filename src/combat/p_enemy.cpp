// Monster decisions: what the look, wander and chase actions share.

#include <cmath>

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "playsim/actor.h"

FRandom pr_chase("Chase");

void P_TurnTowardMoveDir(AActor *actor)
{
	if (actor->movedir >= DI_NODIR)
		return;
	// Snapping first makes one call turn exactly one 45-degree step from a compass angle: yaw 100
	// snaps to 90, and a movedir of east gives a delta of -90, so the yaw becomes 45.
	actor->angle = DAngle(std::floor(actor->angle.Degrees / 45) * 45);
	const double delta = (DAngle(actor->movedir * 45.) - actor->angle).Normalized180().Degrees;
	if (delta > 0)
		actor->angle += DAngle(45.);
	else if (delta < 0)
		actor->angle -= DAngle(45.);
}

AActor *P_FirstOfTIDAndClass(int tid, const char *classname)
{
	PClass *cls = PClass::FindClass(classname);
	if (tid == 0 || cls == nullptr)
		return nullptr;
	// The bucket is the thing ID's low seven bits, so a chain can hold other IDs and each probe
	// rechecks the ID.
	for (AActor *probe = AActor::TIDHash[tid & 127]; probe != nullptr; probe = probe->tidnext)
	{
		if (probe->tid == tid && probe->IsKindOf(cls))
			return probe;
	}
	return nullptr;
}

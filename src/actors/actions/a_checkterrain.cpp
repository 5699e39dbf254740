// What the floor under an actor does to it: sectors that kill at once, and
// the old-style current sectors that push what stands in them.

#include "actors/actions/actionargs.h"
#include "combat/p_interaction.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "playsim/actor.h"

namespace
{

// A damage amount above this kills whatever stands on the floor.
constexpr int InstantDeathAmount = 999999;
// The old current special: the sector's tag, less 100, gives the strength
// in its last digit and the direction in eighths of a turn in the others.
constexpr int CurrentSpecial = 118;

} // namespace

// A_CheckTerrain()
int AActor_A_CheckTerrain(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	sector_t *sec = self->Sector;
	if (sec == nullptr || self->pos.Z != sec->floorplane.ZatPoint(self->pos.X, self->pos.Y) ||
	    !sec->PortalBlocksMovement(sector_t::floor))
		return 0;
	if (sec->damageamount > InstantDeathAmount)
	{
		P_DamageMobj(self, nullptr, nullptr, 999, NAME_InstantDeath);
		return 0;
	}
	if (sec->special == CurrentSpecial)
	{
		const int tag = tagManager.GetFirstSectorTag(sec) - 100;
		const double speed = (tag % 10) / 16.;
		const DAngle direction((tag / 10) * 45.);
		self->Vel.X += speed * direction.Cos();
		self->Vel.Y += speed * direction.Sin();
	}
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_CheckTerrain);

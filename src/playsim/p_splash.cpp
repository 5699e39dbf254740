// The splashes of entering water and of explosions near a liquid floor.

#include <cfloat>
#include <cstdint>

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_hitwater.h"
#include "playsim/p_playdefs.h"

namespace
{



// How deep the actor is below a water surface at height fh that lies above
// its feet: 1 feet, 2 middle, 3 eyes or top.
int DepthBelow(const AActor *actor, double fh)
{
	const double z = actor->pos.Z;
	if (z + actor->Height / 2 >= fh)
		return 1;
	const bool eyesunder = actor->player != nullptr && z + actor->player->viewheight <= fh;
	return eyesunder || z + actor->Height <= fh ? 3 : 2;
}

// The first 3D floor of the sector that holds liquid around the actor:
// not solid, swimmable or visible, its top above the feet and its bottom
// not above the middle. Null when there is none.
const F3DFloor *WaterAround(const AActor *actor, const sector_t *sector)
{
	if (sector->e == nullptr)
		return nullptr;
	const double z = actor->pos.Z, middle = z + actor->Height / 2;
	for (const F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if (!(rover->flags & F3D_EXISTS) || (rover->flags & F3D_SOLID))
			continue;
		if (!(rover->flags & F3D_LIQUID) && rover->alpha == 0)
			continue;
		const double top = rover->top.plane->ZatPoint(actor->pos.X, actor->pos.Y);
		const double bottom = rover->bottom.plane->ZatPoint(actor->pos.X, actor->pos.Y);
		if (top > z && bottom <= middle)
			return rover;
	}
	return nullptr;
}

} // namespace

void AActor::SplashCheck()
{
	waterlevel = 0;
	if (Sector == nullptr)
		return;
	// The surface where the actor entered the water. An actor inside a
	// sector that is water all through has no surface: the lowest height
	// lies below any floor, so entering it makes no splash.
	double fh = -FLT_MAX;

	if (Sector->MoreFlags & SECMF_UNDERWATER)
		waterlevel = 3;
	else if (const sector_t *hsec = Sector->GetHeightSec())
	{
		fh = hsec->floorplane.ZatPoint(pos.X, pos.Y);
		if (pos.Z < fh)
			waterlevel = DepthBelow(this, fh);
		else if (!(hsec->MoreFlags & SECMF_FAKEFLOORONLY) && pos.Z + Height > hsec->ceilingplane.ZatPoint(pos.X, pos.Y))
			waterlevel = 3;
		else
		{
			prevwaterlevel = 0;
			return;
		}
	}
	else if (const F3DFloor *rover = WaterAround(this, Sector))
	{
		fh = rover->top.plane->ZatPoint(pos.X, pos.Y);
		waterlevel = DepthBelow(this, fh);
	}
	else
	{
		prevwaterlevel = 0;
		return;
	}

	// Only the first check under water splashes.
	if (prevwaterlevel == 0 && waterlevel != 0)
		P_HitWater(this, Sector, DVector3(pos.X, pos.Y, fh), true, true);
	prevwaterlevel = uint8_t(waterlevel);
}

bool P_CheckSplash(AActor *self, double distance)
{
	if (self->Sector == nullptr)
		return false;
	sector_t *floorsec = nullptr;
	self->Sector->LowestFloorAt(self->pos.XY(), &floorsec);
	if (self->pos.Z > self->floorz + distance || floorsec == nullptr || self->floorsector != floorsec)
		return false;
	// Deep water splashes where its surface is crossed, not on the floor
	// below it.
	if (self->Sector->GetHeightSec() != nullptr || floorsec->heightsec != nullptr)
		return false;
	DVector3 pos = self->PosRelative(floorsec);
	pos.Z = self->floorz;
	return P_HitWater(self, floorsec, pos, false, false);
}

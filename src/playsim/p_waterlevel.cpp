// How an actor sits in its surroundings: its depth in swimmable water and
// how far its feet sink into a liquid floor.

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_secnodes.h"

namespace
{

constexpr uint16_t SECMF_FORCEDUNDERWATER = 0x40;


double TerrainFootClip(int terrain)
{
	if (terrain < 0 || unsigned(terrain) >= Terrains.Size())
		return 0;
	return Terrains[terrain].FootClip;
}

// The terrain of the top of a 3D floor: that of the plane of its model
// sector that forms the top.
int TopTerrain(const F3DFloor *rover)
{
	const F3DFloor::planeref &top = rover->top;
	return top.model->GetTerrain(top.isCeiling ? sector_t::ceiling : sector_t::floor);
}

// The water level of an actor in the sector's swimmable 3D floors: the first
// one that reaches above its feet and not above its middle decides.
int SwimmableLevel(const AActor *actor, const sector_t *sector)
{
	if (sector->e == nullptr)
		return 0;
	const double z = actor->pos.Z, middle = z + actor->Height / 2;
	for (const F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if (!(rover->flags & F3D_EXISTS) || (rover->flags & F3D_SOLID) || !(rover->flags & F3D_LIQUID))
			continue;
		const double top = rover->top.plane->ZatPoint(actor->pos.X, actor->pos.Y);
		const double bottom = rover->bottom.plane->ZatPoint(actor->pos.X, actor->pos.Y);
		if (top <= z || bottom > middle)
			continue;
		if (middle >= top)
			return 1;
		const bool eyesunder = actor->player != nullptr && z + actor->player->viewheight <= top;
		return eyesunder || z + actor->Height <= top ? 3 : 2;
	}
	return 0;
}

// The shallowest foot clip of the solid 3D floors of the sector whose top is
// exactly at z at the point; limit when none is.
double SolidFloorClip(const sector_t *sector, const DVector3 &at, double z, double limit)
{
	if (sector->e == nullptr)
		return limit;
	for (const F3DFloor *rover : sector->e->XFloor.ffloors)
	{
		if ((rover->flags & (F3D_EXISTS | F3D_SOLID)) != (F3D_EXISTS | F3D_SOLID))
			continue;
		if (rover->top.plane->ZatPoint(at.X, at.Y) == z)
		{
			const double clip = TerrainFootClip(TopTerrain(rover));
			if (clip < limit)
				limit = clip;
		}
	}
	return limit;
}

} // namespace

bool AActor::UpdateWaterLevel(bool splash)
{
	if (splash)
		SplashCheck();

	waterlevel = 0;
	if (Sector == nullptr)
		return false;

	if (Sector->MoreFlags & SECMF_UNDERWATER)
	{
		waterlevel = 3;
		return false;
	}

	const sector_t *hsec = Sector->heightsec;
	if (hsec != nullptr)
	{
		if (!(hsec->MoreFlags & (SECMF_UNDERWATER | SECMF_FORCEDUNDERWATER)))
			return false;
		const double fh = hsec->floorplane.ZatPoint(pos.X, pos.Y);
		if (pos.Z < fh)
		{
			waterlevel = 1;
			if (pos.Z + Height / 2 < fh)
			{
				waterlevel = 2;
				if ((player != nullptr && pos.Z + player->viewheight <= fh) || pos.Z + Height <= fh)
					waterlevel = 3;
			}
		}
		else if (!(hsec->MoreFlags & SECMF_FAKEFLOORONLY) &&
		         pos.Z + Height > hsec->ceilingplane.ZatPoint(pos.X, pos.Y))
		{
			waterlevel = 3;
		}
	}
	else
		waterlevel = SwimmableLevel(this, Sector);
	return false;
}

void AActor::AdjustFloorClip()
{
	if (flags3 & MF3_SPECIALFLOORCLIP)
		return;

	const double oldclip = Floorclip;
	double shallowest = 2147483647.0;
	for (msecnode_t *node = touchingSectors; node != nullptr; node = node->thingnext)
	{
		const sector_t *sector = node->owner;
		if (sector->heightsec != nullptr)
			continue;
		const DVector3 at = PosRelative(sector);
		if (sector->floorplane.ZatPoint(at.X, at.Y) == pos.Z)
		{
			// The floor's own terrain, else its texture's.
			double clip = TerrainFootClip(sector->GetTerrain(sector_t::floor));
			if (clip < shallowest)
				shallowest = clip;
			continue;
		}
		shallowest = SolidFloorClip(sector, at, pos.Z, shallowest);
	}
	Floorclip = shallowest == 2147483647.0 ? 0 : shallowest;

	if (player != nullptr && player->mo == this && oldclip != Floorclip)
	{
		player->viewheight -= oldclip - Floorclip;
		player->deltaviewheight =
		    (static_cast<APlayerPawn *>(this)->ViewHeight + player->crouchviewdelta - player->viewheight) / 8;
	}
}

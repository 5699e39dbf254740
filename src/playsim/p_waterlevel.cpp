// How an actor sits in its surroundings: its depth in swimmable water and
// how far its feet sink into a liquid floor.

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_secnodes.h"

namespace
{

// Water sector flags of MoreFlags.
constexpr uint16_t SECMF_FAKEFLOORONLY = 0x2;
constexpr uint16_t SECMF_UNDERWATER = 0x20;
constexpr uint16_t SECMF_FORCEDUNDERWATER = 0x40;

double TerrainFootClip(int terrain)
{
	if (terrain < 0 || unsigned(terrain) >= Terrains.Size())
		return 0;
	return Terrains[terrain].FootClip;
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
	// The swimmable 3D floors come with the sector's 3D floor records.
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
			double clip = TerrainFootClip(sector->terrainnum[sector_t::floor]);
			if (clip < shallowest)
				shallowest = clip;
		}
		// Solid 3D floors count the same way once sectors carry them.
	}
	Floorclip = shallowest == 2147483647.0 ? 0 : shallowest;

	if (player != nullptr && player->mo == this && oldclip != Floorclip)
	{
		player->viewheight -= oldclip - Floorclip;
		player->deltaviewheight =
		    (static_cast<APlayerPawn *>(this)->ViewHeight + player->crouchviewdelta - player->viewheight) / 8;
	}
}

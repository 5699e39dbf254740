// Sector actions of fake floors: the sector's control sector gives a fake
// floor and ceiling, and crossing them with the feet or the eyes fires the
// sector's action things.

#include "playsim/p_fakefloortriggers.h"

#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"

namespace
{


// The activation kinds of sector action things.
enum
{
	SECSPAC_EyesDive = 64,
	SECSPAC_EyesSurface = 128,
	SECSPAC_EyesBelowC = 256,
	SECSPAC_EyesAboveC = 512,
	SECSPAC_HitFakeFloor = 1024,
};

// Which of the two kinds fires when the eyes move from oldeyes to neweyes
// across the plane at z; 0 when they do not cross it.
int EyesCrossing(double oldeyes, double neweyes, double z, int rising, int falling)
{
	if (oldeyes <= z && z < neweyes)
		return rising;
	if (neweyes <= z && z < oldeyes)
		return falling;
	return 0;
}

} // namespace

void P_CheckFakeFloorTriggers(AActor *mo, double oldz, bool oldz_has_viewheight)
{
	// A predicted move is replayed for real later; it fires nothing.
	if (mo->player != nullptr && (mo->player->cheats & CHEAT_PREDICTING))
		return;
	sector_t *sec = mo->Sector;
	if (sec == nullptr || sec->heightsec == nullptr || sec->SecActTarget == nullptr)
		return;

	const sector_t *hs = sec->heightsec;
	const double fh = hs->floorplane.ZatPoint(mo->pos.X, mo->pos.Y);
	const double vh = mo->player != nullptr ? mo->player->viewheight : mo->Height;

	if (oldz > fh && fh >= mo->pos.Z)
		sec->TriggerSectorActions(mo, SECSPAC_HitFakeFloor);
	// The action may have removed the actor or changed its sector.
	if (mo->ObjFlags & ObjDestroyed)
		return;

	const double oldeyes = oldz_has_viewheight ? oldz : oldz + vh;
	const double neweyes = mo->pos.Z + vh;
	if (int kind = EyesCrossing(oldeyes, neweyes, fh, SECSPAC_EyesSurface, SECSPAC_EyesDive))
	{
		sec->TriggerSectorActions(mo, kind);
		if (mo->ObjFlags & ObjDestroyed)
			return;
	}

	if (!(hs->MoreFlags & SECMF_FAKEFLOORONLY))
	{
		const double ch = hs->ceilingplane.ZatPoint(mo->pos.X, mo->pos.Y);
		if (int kind = EyesCrossing(oldeyes, neweyes, ch, SECSPAC_EyesAboveC, SECSPAC_EyesBelowC))
			sec->TriggerSectorActions(mo, kind);
	}
}

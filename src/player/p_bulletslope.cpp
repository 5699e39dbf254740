// Hitscan aim: the pitch of a bullet, looking ahead and slightly to either
// side for something to hit.

#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// Degrees tried left and right of the shooter's yaw, in this order.
constexpr double BulletSlopeOffsets[] = {0., 5.625, -5.625};
constexpr double BulletSlopeRange = 1024.;

// A player who looks freely and has autoaim off aims where it looks: one try
// is enough.
bool AimsByView(AActor *mo)
{
	if (mo->player == nullptr || !level.IsFreelookAllowed())
		return false;
	if (dmflags2 & DF2_NO_AUTOAIM)
		return true;
	double autoaim = mo->player->userinfo.GetAutoaim();
	if (autoaim > 35 || autoaim < 0)
		autoaim = 35;
	return autoaim <= 0.5;
}

} // namespace

DAngle P_BulletSlope(AActor *mo, FTranslatedLineTarget *pLineTarget, int aimflags)
{
	FTranslatedLineTarget scratch;
	FTranslatedLineTarget *t = pLineTarget != nullptr ? pLineTarget : &scratch;
	const bool single = AimsByView(mo);
	DAngle pitch;
	for (double offset : BulletSlopeOffsets)
	{
		pitch = P_AimLineAttack(mo, mo->angle + DAngle(offset), BulletSlopeRange, t, DAngle(0.), aimflags);
		if (single || t->linetarget != nullptr)
			break;
	}
	return pitch;
}

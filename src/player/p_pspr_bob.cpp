// The weapon bob: the offset the renderer adds to the weapon layers while
// the player walks with a ready weapon.

#include <algorithm>
#include <cmath>

#include "core/vectors.h"
#include "gameflow/g_level.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "player/p_pspr.h"

namespace
{

// One smoothed amplitude for every caller: it follows the bob of whichever
// player is drawn, so a change of view eases in rather than jumping.
float SharedWeaponBob = 0;

void StepSharedWeaponBob(float target)
{
	const float diff = target - SharedWeaponBob;
	if (std::fabs(diff) <= 1.f)
		SharedWeaponBob = target;
	else
		SharedWeaponBob += std::copysign(std::max(1.f, std::fabs(diff) / 40.f), diff);
}

enum EBobStyle
{
	BobNormal,
	BobInverse,
	BobAlpha,
	BobInverseAlpha,
	BobSmooth,
	BobInverseSmooth,
};

// The offset of one tic at the angle in degrees, for amplitudes bx and by.
void BobOffset(int style, double degrees, float bx, float by, float &x, float &y)
{
	const DAngle a(degrees);
	switch (style)
	{
	case BobInverse:
		x = float(bx * a.Cos());
		y = float(by * (1 - std::fabs(a.Sin())));
		break;
	case BobAlpha:
		x = float(bx * a.Sin());
		y = float(by * std::fabs(a.Sin()));
		break;
	case BobInverseAlpha:
		x = float(bx * a.Sin());
		y = float(by * (1 - std::fabs(a.Sin())));
		break;
	case BobSmooth:
		x = float(bx * a.Cos());
		y = float(0.5 * by * (1 - DAngle(degrees * 2).Cos()));
		break;
	case BobInverseSmooth:
		x = float(bx * a.Cos());
		y = float(0.5 * by * (1 + DAngle(degrees * 2).Cos()));
		break;
	default: // BobNormal, and any style a script or patch made up
		x = float(bx * a.Cos());
		y = float(by * std::fabs(a.Sin()));
		break;
	}
}

} // namespace

void P_BobWeapon(player_t *player, float *x, float *y, double ticfrac)
{
	AWeapon *weapon = player->ReadyWeapon;
	if (weapon == nullptr || (weapon->WeaponFlags & WIF_DONTBOB))
	{
		*x = *y = 0;
		return;
	}
	const double speed = weapon->BobSpeed * 128.;
	const double viewbob = player->mo != nullptr ? player->mo->ViewBob : 1.;
	const double wbobspeed = player->userinfo.GetWBobSpeed();
	float tx[2], ty[2];
	for (int i = 0; i < 2; i++)
	{
		const double degrees = speed * wbobspeed * double(level.time - 1 + i) * 360. / 8192.;
		StepSharedWeaponBob((player->WeaponState & WSF_BOBBING) ? float(player->bob) : 0.f);
		if (SharedWeaponBob == 0)
		{
			tx[i] = ty[i] = 0;
			continue;
		}
		const float bx = float(SharedWeaponBob * weapon->BobRangeX * viewbob);
		const float by = float(SharedWeaponBob * weapon->BobRangeY * viewbob);
		BobOffset(weapon->BobStyle, degrees, bx, by, tx[i], ty[i]);
	}
	*x = float(tx[0] * (1 - ticfrac) + tx[1] * ticfrac);
	*y = float(ty[0] * (1 - ticfrac) + ty[1] * ticfrac);
}

// The pieces every shot shares.

#include "playsim/p_hitscan.h"

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"

AWeapon *P_ShooterWeapon(AActor *shooter)
{
	return shooter->player != nullptr ? shooter->player->ReadyWeapon.Get() : nullptr;
}

double P_ShootZ(AActor *shooter)
{
	// The base is the middle of the body less its floor clip: an actor 56 high with a Floorclip of
	// 10 standing at z 0 gives 0 - 10 + 28 = 18 before the offset is added.
	double shootz = shooter->pos.Z - shooter->Floorclip + shooter->Height / 2;
	if (shooter->player != nullptr && shooter->player->mo != nullptr)
		shootz += static_cast<APlayerPawn *>(shooter->player->mo)->AttackZOffset * shooter->player->crouchfactor;
	else
		shootz += 8;
	return shootz;
}

DVector3 P_ShotDirection(DAngle angle, DAngle pitch)
{
	const double pc = pitch.Cos();
	// Positive pitch tilts the shot down, since z is the negated sine; at pitch 0 the vector lies
	// flat with length 1, at pitch 90 it points straight down.
	return DVector3(pc * angle.Cos(), pc * angle.Sin(), -pitch.Sin());
}

const FDecalBase *P_DecalFrom(AActor *actor)
{
	// The weapon's class defaults are read, not the weapon actor itself.
	if (AWeapon *weapon = P_ShooterWeapon(actor))
		return GetDefaultByType(static_cast<PClassActor *>(weapon->GetClass()))->DecalGenerator;
	return actor->DecalGenerator;
}

AActor *P_PuffDefaults(PClassActor *pufftype)
{
	return pufftype != nullptr ? GetDefaultByType(pufftype->GetReplacement()) : nullptr;
}

DVector3 P_BackAlongRay(const DVector3 &pos, const DVector3 &dir, double dist)
{
	const DVector2 xy = P_GetOffsetPosition(pos.X, pos.Y, -dist * dir.X, -dist * dir.Y);
	return DVector3(xy.X, xy.Y, pos.Z - dist * dir.Z);
}

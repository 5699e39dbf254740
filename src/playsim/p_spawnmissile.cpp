// Spawning missiles: aimed at a target, by angle and speed, continuing
// another missile, or fired by a player with autoaim. Every form plays the
// launch sound and names the shooter as the missile's target.

#include <algorithm>
#include <cstring>

#include "actors/actions/a_attacks.h"
#include "actors/info.h"
#include "console/c_console.h"
#include "core/cmath.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"

namespace
{


// ZPOS_FLOOR and ZPOS_CEILING are marker heights that the spawn resolves to the floor or the
// ceiling, so callers leave them untouched instead of subtracting floorclip from them.
bool IsSpecialZ(double z)
{
	return z == ZPOS_FLOOR || z == ZPOS_CEILING;
}

// A hugger follows the floor or ceiling, so every spawner here gives it zero vertical speed.
bool IsHugger(const AActor *missile)
{
	return (missile->flags3 & (MF3_FLOORHUGGER | MF3_CEILINGHUGGER)) != 0;
}

// The one-based slot of the player, 0 for none: whose missile a spectral
// one is, so that it hurts only that player's enemies.
void SetFriendPlayer(AActor *missile, const player_t *player)
{
	// Pointer difference into the players array, plus one: players[2] gives 3, and no player gives
	// 0.
	missile->FriendPlayer = player != nullptr ? uint8_t(player - players + 1) : 0;
}

// A zero vector is returned unchanged rather than divided by zero length. For example, (3,4,0)
// resized to 10 becomes (6,8,0).
DVector3 Resized(const DVector3 &v, double length)
{
	const double len = v.Length();
	return len != 0 ? v * (length / len) : v;
}

} // namespace

// The missile aims from source at dest and flies at its own Speed. owner, when given, replaces
// source as the missile's target. With checkspawn set, a missile that fails P_CheckMissileSpawn
// yields null.
AActor *P_SpawnMissileXYZ(DVector3 pos, AActor *source, AActor *dest, PClassActor *type, bool checkspawn,
    AActor *owner)
{
	if (source == nullptr || type == nullptr)
		return nullptr;
	if (dest == nullptr)
	{
		Printf("P_SpawnMissilyXYZ: Tried to shoot %s from %s with no dest\n", type->TypeIdent.GetChars(),
		    source->GetClass()->TypeIdent.GetChars());
		return nullptr;
	}
	// A source sunk into the floor (floorclip) fires from lower down. Marker heights are left as
	// they are so they keep their meaning.
	if (!IsSpecialZ(pos.Z))
		pos.Z -= source->Floorclip;

	AActor *missile = AActor::StaticSpawn(type, pos, ALLOW_REPLACE);
	if (missile == nullptr)
		return nullptr;
	P_PlaySpawnSound(missile, source);
	missile->target = owner != nullptr ? owner : source;

	// PosRelative gives dest as seen from source, so the vector runs from the source's feet to the
	// dest's feet.
	DVector3 velocity = dest->PosRelative(source) - source->pos;
	// The height the missile really starts at: a spawn on the floor or at
	// the ceiling is not at the marker value's height.
	const double startz = IsSpecialZ(pos.Z) ? missile->pos.Z : pos.Z;
	// If the start is at least dest's height above the source's feet, the missile aims at the top
	// of dest instead. For example, source z 0, start 32, dest z 0 with height 16: Z becomes 0 +
	// 16 - 32 + 0 = -16, a drop of 16 over the full distance. Otherwise it keeps the feet-to-feet
	// slope.
	if (IsHugger(missile))
		velocity.Z = 0;
	else if (startz - source->pos.Z >= dest->Height)
		velocity.Z += dest->Height - startz + source->pos.Z; // down to the top of its head
	// The whole 3D velocity is scaled, so the total speed, not only the horizontal part, equals
	// Speed.
	missile->Vel = Resized(velocity, missile->Speed);

	// A shadowy target is hard to make out: the shot goes off by up to
	// about 22.4 degrees either way.
	if ((dest->flags & MF_SHADOW) && !(source->flags6 & MF6_SEEINVISIBLE))
	{
		const DAngle off(pr_spawnmissile.Random2() * (22.5 / 256));
		// A 2D rotation of the horizontal velocity by off, which keeps its length and the vertical
		// speed.
		const double c = off.Cos(), s = off.Sin();
		const DVector2 xy = missile->Vel.XY();
		missile->Vel.X = xy.X * c - xy.Y * s;
		missile->Vel.Y = xy.X * s + xy.Y * c;
	}
	// The facing is taken from the velocity after any spread, so the missile looks where it really
	// flies.
	missile->angle = DAngle(c_atan2(missile->Vel.Y, missile->Vel.X) * RadToDeg);

	if (missile->flags4 & MF4_SPECTRAL)
		SetFriendPlayer(missile, (owner != nullptr ? owner : source)->player);

	// When the spawn check fails, the caller gets null instead of the missile.
	if (checkspawn && !P_CheckMissileSpawn(missile, source->radius))
		return nullptr;
	return missile;
}

AActor *P_SpawnMissile(AActor *source, AActor *dest, PClassActor *type, AActor *owner)
{
	if (source == nullptr)
		return nullptr;
	// Fires from 32 units above the source's feet, plus its bob offset; P_SpawnMissileXYZ then
	// subtracts floorclip.
	const DVector3 pos(source->pos.X, source->pos.Y, source->pos.Z + 32 + source->GetBobOffset());
	return P_SpawnMissileXYZ(pos, source, dest, type, true, owner);
}

AActor *P_SpawnMissileZ(AActor *source, double z, AActor *dest, PClassActor *type)
{
	if (source == nullptr)
		return nullptr;
	// z is an absolute height, used as given apart from the floorclip removal in
	// P_SpawnMissileXYZ.
	return P_SpawnMissileXYZ(DVector3(source->pos.X, source->pos.Y, z), source, dest, type);
}

AActor *P_OldSpawnMissile(AActor *source, AActor *owner, AActor *dest, PClassActor *type)
{
	if (source == nullptr || type == nullptr)
		return nullptr;
	// Unlike the other forms, this one has no floorclip adjustment and no shadow spread, and the
	// target is owner even when owner is null.
	AActor *missile = AActor::StaticSpawn(type, source->pos + DVector3(0., 0., 32.), ALLOW_REPLACE);
	if (missile == nullptr)
		return nullptr;
	P_PlaySpawnSound(missile, source);
	missile->target = owner;
	if (dest != nullptr)
	{
		const DVector3 dpos = dest->PosRelative(source);
		missile->angle = source->AngleTo(dest);
		missile->VelFromAngle(missile->Speed);
		// The vertical speed spreads the height difference over the tics needed to cover the
		// horizontal distance. For example, dist 200 at speed 10 takes 20 tics, so a rise of 40
		// gives Vel.Z 2. Both max(1, ...) calls keep a zero speed or a tiny distance from dividing
		// by zero or blowing up.
		const double dist = (dpos.XY() - source->pos.XY()).Length();
		const double steps = std::max(1., dist / std::max(1., missile->Speed));
		missile->Vel.Z = IsHugger(missile) ? 0. : (dpos.Z - source->pos.Z) / steps;
	}
	if (missile->flags4 & MF4_SPECTRAL)
		SetFriendPlayer(missile, owner != nullptr ? owner->player : nullptr);
	// The older form keeps the missile even when the check exploded it.
	P_CheckMissileSpawn(missile, source->radius);
	return missile;
}

AActor *P_SpawnMissileAngleZSpeed(AActor *source, double z, PClassActor *type, DAngle angle, double vz, double speed,
    AActor *owner, bool checkspawn)
{
	if (source == nullptr || type == nullptr)
		return nullptr;
	if (!IsSpecialZ(z))
		z -= source->Floorclip;
	AActor *missile = AActor::StaticSpawn(type, DVector3(source->pos.X, source->pos.Y, z), ALLOW_REPLACE);
	if (missile == nullptr)
		return nullptr;
	P_PlaySpawnSound(missile, source);
	// A null owner falls back to source, both for the target and for the spectral owner.
	if (owner == nullptr)
		owner = source;
	missile->target = owner;
	missile->angle = angle;
	missile->VelFromAngle(speed);
	// Huggers follow the floor or ceiling and never climb by themselves.
	missile->Vel.Z = IsHugger(missile) ? 0. : vz;
	if (missile->flags4 & MF4_SPECTRAL)
		SetFriendPlayer(missile, owner->player);
	if (checkspawn && !P_CheckMissileSpawn(missile, source->radius))
		return nullptr;
	return missile;
}

AActor *P_SpawnMissileZAimed(AActor *source, double z, AActor *dest, PClassActor *type)
{
	if (source == nullptr || dest == nullptr || type == nullptr)
		return nullptr;
	// The shot follows the source's facing, not the direction to dest; only the vertical speed is
	// aimed. A shadowy dest adds a random turn.
	DAngle an = source->angle;
	if (dest->flags & MF_SHADOW)
		an += DAngle(pr_spawnmissile.Random2() * (16. / 360.));
	const double dist = source->Distance2D(dest);
	// Speed is the class default. On a fast-monsters skill a non-negative FastSpeedOf replaces it.
	double speed = GetDefaultByType(type)->Speed;
	if (G_SkillProperty(SKILLP_FastMonsters))
	{
		const double fastspeed = FastSpeedOf(type);
		if (fastspeed >= 0)
			speed = fastspeed;
	}
	// vz spreads the height difference over dist/speed tics. For example, dist 256 at speed 16 is
	// 16 tics, so a rise of 64 gives vz 4. If speed or dist is zero, steps is 0 and vz falls back
	// to speed.
	const double steps = speed != 0 ? dist / speed : 0.;
	const double vz = steps != 0 ? (dest->pos.Z - source->pos.Z) / steps : speed;
	return P_SpawnMissileAngleZSpeed(source, z, type, an, vz, speed, source, true);
}

// Continues source, such as a missile splitting: same place and facing, with target naming the
// shooter.
AActor *P_SpawnSubMissile(AActor *source, PClassActor *type, AActor *target)
{
	if (source == nullptr || type == nullptr)
		return nullptr;
	AActor *missile = AActor::StaticSpawn(type, source->pos, ALLOW_REPLACE);
	if (missile == nullptr)
		return nullptr;
	missile->target = target;
	missile->angle = source->angle;
	missile->VelFromAngle(missile->Speed);
	if (missile->flags4 & MF4_SPECTRAL)
	{
		// A spectral missile spawned from a spectral missile keeps that missile's player.
		// Otherwise the player comes from target.
		if ((source->flags & MF_MISSILE) && (source->flags4 & MF4_SPECTRAL))
			missile->FriendPlayer = source->FriendPlayer;
		else
			SetFriendPlayer(missile, target != nullptr ? target->player : nullptr);
	}
	// The spawn check runs before aiming, so a missile that failed it returns null without any
	// pitch being set.
	if (!P_CheckMissileSpawn(missile, source->radius))
		return nullptr;
	if (!IsHugger(missile))
	{
		// A positive pitch aims down, hence the minus sign on the vertical speed.
		const DAngle pitch = P_AimLineAttack(source, source->angle, 1024.);
		missile->Vel.Z = -missile->Speed * pitch.Sin();
	}
	return missile;
}

AActor *P_SpawnPlayerMissile(AActor *source, PClassActor *type)
{
	if (source == nullptr)
		return nullptr;
	return P_SpawnPlayerMissile(source, 0, 0, 0, type, source->angle);
}

AActor *P_SpawnPlayerMissile(AActor *source, PClassActor *type, DAngle angle, FTranslatedLineTarget *pLineTarget,
    AActor **MissileActor, bool nofreeaim, bool noautoaim, int aimflags)
{
	return P_SpawnPlayerMissile(source, 0, 0, 0, type, angle, pLineTarget, MissileActor, nofreeaim, noautoaim,
	    aimflags);
}

namespace
{

// How far off a player's autoaim may look, in degrees: 0 when the server
// forbids autoaim.
double AimDistance(const player_t *player)
{
	// The server flag turns autoaim off for every player.
	if (dmflags2 & DF2_NO_AUTOAIM)
		return 0;
	const double autoaim = player->userinfo.GetAutoaim();
	// Values above 35 or below zero both become 35: 50 gives 35, -1 gives 35, 10 stays 10.
	return autoaim > 35 || autoaim < 0 ? 35. : autoaim;
}

// The angle and pitch a player's missile flies at, with the autoaim's find
// in t.
void AimPlayerMissile(AActor *source, PClassActor *type, DAngle angle, FTranslatedLineTarget &t, bool nofreeaim,
    bool noautoaim, int aimflags, DAngle &an, DAngle &pitch)
{
	const AWeapon *weapon = source->player != nullptr ? source->player->ReadyWeapon : nullptr;
	// Without autoaim, the missile flies at the given angle and the player's own pitch, and no
	// target is reported.
	if ((weapon != nullptr && (weapon->WeaponFlags & WIF_NOAUTOAIM)) || noautoaim)
	{
		an = angle;
		pitch = source->pitch;
		t = FTranslatedLineTarget();
		return;
	}

	const DAngle vrange(nofreeaim ? 35. : 0.);
	const double maxrange = GetDefaultByType(type)->maxtargetrange;
	// maxtargetrange is multiplied by 64, so 8 gives a range of 512. Without it the range is 1024.
	const double range = maxrange > 0 ? 64 * maxrange : 1024.;
	// With free look allowed and autoaim at 0.5 or below, only the straight-ahead try is made.
	const bool looksFreely = source->player != nullptr && !nofreeaim && level.IsFreelookAllowed() &&
	                         AimDistance(source->player) <= 0.5;
	// Tries straight ahead first, then 5.625 degrees to either side, and stops at the first try
	// that finds a target.
	static const double offsets[] = {0., 5.625, -5.625};
	for (double offset : offsets)
	{
		an = angle + DAngle(offset);
		pitch = P_AimLineAttack(source, an, range, &t, vrange, aimflags);
		// With autoaim turned down and free look, the shot goes exactly
		// where the player looks.
		if (looksFreely || t.linetarget != nullptr)
			break;
	}
	// With no target found, the angle goes back to the one given. The pitch keeps the last aim
	// try's result unless free aim is off or free look is not allowed, in which case it is level.
	if (t.linetarget == nullptr)
	{
		an = angle;
		if (nofreeaim || !level.IsFreelookAllowed())
			pitch = DAngle(0.);
	}
}

} // namespace

AActor *P_SpawnPlayerMissile(AActor *source, double x, double y, double z, PClassActor *type, DAngle angle,
    FTranslatedLineTarget *pLineTarget, AActor **MissileActor, bool nofreeaim, bool noautoaim, int aimflags)
{
	if (source == nullptr || type == nullptr)
		return nullptr;
	FTranslatedLineTarget scratch;
	// Callers that don't want the target get a local one, so the aiming always has somewhere to
	// write.
	FTranslatedLineTarget &t = pLineTarget != nullptr ? *pLineTarget : scratch;
	DAngle an, pitch;
	AimPlayerMissile(source, type, angle, t, nofreeaim, noautoaim, aimflags, an, pitch);

	// A non-marker z is an offset from the firing height: feet plus half the height, minus
	// floorclip, plus the body's AttackZOffset (4 without a body). For example, feet 0, height 56
	// and offset 8 give 36. The result never goes below floorz.
	if (!IsSpecialZ(z))
	{
		const bool hasBody = source->player != nullptr && source->player->mo != nullptr;
		z += source->pos.Z + source->Height / 2 - source->Floorclip +
		     (hasBody ? source->player->mo->AttackZOffset : 4.);
		z = std::max(z, source->floorz);
	}

	const DVector2 xy = P_GetOffsetPosition(source->pos.X, source->pos.Y, x, y);
	AActor *missile = AActor::StaticSpawn(type, DVector3(xy, z), ALLOW_REPLACE);
	if (missile == nullptr)
		return nullptr;
	// The missile is reported before the spawn check, so the caller sees it even when null is
	// returned.
	if (MissileActor != nullptr)
		*MissileActor = missile;
	P_PlaySpawnSound(missile, source);
	missile->target = source;
	missile->angle = an;
	if (IsHugger(missile))
		missile->VelFromAngle(missile->Speed);
	else
	{
		// Horizontal speed is scaled by the cosine of the pitch and vertical speed by its negative
		// sine, so the total speed stays Speed.
		const double c = pitch.Cos();
		missile->Vel = DVector3(missile->Speed * an.Cos() * c, missile->Speed * an.Sin() * c,
		    -missile->Speed * pitch.Sin());
	}
	if (missile->flags4 & MF4_SPECTRAL)
		SetFriendPlayer(missile, source->player);
	return P_CheckMissileSpawn(missile, source->radius) ? missile : nullptr;
}

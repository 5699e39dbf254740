// Monster projectiles, weapon projectiles and thrown grenades.

#include <cmath>

#include "actors/actions/a_attacks.h"
#include "actors/actions/a_spawnitem.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "actors/actorptrselect.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"

namespace
{

// Flags of A_SpawnProjectile.
enum
{
	CMF_AIMMODE = 0x3,
	CMF_TRACKOWNER = 0x4,
	CMF_CHECKTARGETDEAD = 0x8,
	CMF_ABSOLUTEPITCH = 0x10,
	CMF_OFFSETPITCH = 0x20,
	CMF_SAVEPITCH = 0x40,
	CMF_ABSOLUTEANGLE = 0x80,
	CMF_BADPITCH = 0x100,
};

// Flags of A_FireProjectile.
enum
{
	FPF_AIMATANGLE = 0x1,
	FPF_TRANSFERTRANSLATION = 0x2,
	FPF_NOAUTOAIM = 0x4,
};

double CrouchOffset(AActor *actor)
{
	return actor->player != nullptr ? actor->player->crouchoffset : 0.;
}

// The point sideways of the facing, to the right for a positive offset.
DVector2 SideOffset(AActor *actor, double offset)
{
	const DAngle side = actor->angle - DAngle(90.);
	return DVector2(side.Cos() * offset, side.Sin() * offset);
}

// Spawns the missile in one of the three aim modes. Modes 0 and 2 stand the
// shooter at the spawn point for the spawn, so that the aim is taken from
// there, and put it back after.
AActor *SpawnInAimMode(AActor *self, AActor *aim, PClassActor *cls, int &flags, double spawnheight, double sideways)
{
	const DVector2 offset = SideOffset(self, sideways);
	const DVector2 spot = P_GetOffsetPosition(self->pos.X, self->pos.Y, offset.X, offset.Y);
	const DVector3 saved = self->pos;
	AActor *missile = nullptr;
	switch (flags & CMF_AIMMODE)
	{
	case 1:
		spawnheight += self->GetBobOffset();
		return P_SpawnMissileXYZ(DVector3(spot.X, spot.Y, self->pos.Z + spawnheight), self, aim, cls, false, nullptr);
	case 2:
		self->pos = DVector3(spot.X, spot.Y, self->pos.Z);
		missile = P_SpawnMissileAngleZSpeed(self, self->GetBobOffset() + self->pos.Z + spawnheight, cls, self->angle,
		    0, GetDefaultByType(cls)->Speed, self, false);
		flags |= CMF_ABSOLUTEPITCH;
		break;
	default:
	{
		const double z = self->pos.Z + self->GetBobOffset() + spawnheight + CrouchOffset(self);
		self->pos = DVector3(spot.X, spot.Y, z - 32);
		missile = P_SpawnMissileXYZ(DVector3(spot.X, spot.Y, z), self, aim, cls, false, nullptr);
		break;
	}
	}
	self->pos = saved;
	return missile;
}

// The pitch and heading the flags give the missile; its speed along them.
void SteerMissile(AActor *missile, int flags, DAngle angle, DAngle pitch)
{
	double horizontal;
	if (flags & (CMF_ABSOLUTEPITCH | CMF_OFFSETPITCH))
	{
		if (flags & CMF_OFFSETPITCH)
		{
			const DAngle elevation = DAngle::FromRadians(std::atan2(missile->Vel.Z, missile->Vel.XY().Length()));
			pitch = (flags & CMF_BADPITCH) ? pitch - elevation : pitch + elevation;
		}
		horizontal = std::fabs(pitch.Cos() * missile->Speed);
		const double vertical = pitch.Sin() * missile->Speed;
		missile->Vel.Z = (flags & CMF_BADPITCH) ? vertical : -vertical;
	}
	else
	{
		horizontal = missile->Vel.XY().Length();
	}
	if (flags & CMF_SAVEPITCH)
		missile->pitch = pitch;
	missile->angle = (flags & CMF_ABSOLUTEANGLE) ? angle : missile->angle + angle;
	missile->Vel.X = horizontal * missile->angle.Cos();
	missile->Vel.Y = horizontal * missile->angle.Sin();
}

// A missile fired by a missile belongs to whoever fired the first one.
void GiveOwner(AActor *self, AActor *missile, int flags)
{
	const bool byclass = (flags & CMF_TRACKOWNER) != 0;
	if (IsMissile(self, byclass))
	{
		bool looped;
		missile->target = WalkMissileOwners(self, byclass, looped);
		if ((missile->flags2 & MF2_SEEKERMISSILE) && (self->flags2 & MF2_SEEKERMISSILE))
			missile->tracer = self->tracer.Get();
	}
	else if (missile->flags2 & MF2_SEEKERMISSILE)
	{
		missile->tracer = self->target.Get();
	}
	if (missile->flags4 & MF4_SPECTRAL)
	{
		AActor *owner = missile->target.Get();
		missile->FriendPlayer = owner != nullptr && owner->player != nullptr ? uint8_t(owner->player - players + 1) : 0;
	}
}

// On a weapon layer a player's action needs the weapon in hand and, when it
// uses ammunition, enough of it; false when the action must not fire.
bool WeaponAllows(AActor *self, VMValue *params, int numparams, bool useammo)
{
	if (self->player == nullptr || !ActionOnWeaponLayer(params, numparams))
		return true;
	AWeapon *weapon = self->player->ReadyWeapon.Get();
	return weapon != nullptr && (!useammo || weapon->DepleteAmmo(weapon->bAltFire));
}

} // namespace

// A_SpawnProjectile(class<Actor> missiletype, double spawnheight,
// double spawnofs_xy, double angle, int flags, double pitch, int ptr) -> Actor
int AActor_A_SpawnProjectile(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	int flags = args.Int(4);
	AActor *aim = COPY_AAPTR(self, args.Int(6));
	if (aim == nullptr && (flags & CMF_AIMMODE) != 2)
	{
		if ((flags & CMF_CHECKTARGETDEAD) && self->SeeState != nullptr &&
		    (self->health > 0 || !(self->flags3 & MF3_ISMONSTER)))
			self->SetState(self->SeeState);
		return ActionReturnObject(ret, numret, nullptr);
	}
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return ActionReturnObject(ret, numret, nullptr);
	AActor *missile = SpawnInAimMode(self, aim, cls, flags, args.Float(1), args.Float(2));
	if (missile != nullptr)
	{
		SteerMissile(missile, flags, DAngle(args.Float(3)), DAngle(args.Float(5)));
		GiveOwner(self, missile, flags);
		P_CheckMissileSpawn(missile, self->radius);
	}
	return ActionReturnObject(ret, numret, missile);
}

// A_FireProjectile(class<Actor> missiletype, double angle, bool useammo,
// double spawnofs_xy, double spawnheight, int flags, double pitch) -> Actor
int AStateProvider_A_FireProjectile(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret,
    int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	if (self->player == nullptr)
		return ActionReturnObject(ret, numret, nullptr);
	AWeapon *weapon = self->player->ReadyWeapon.Get();
	if (args.Bool(2) && ActionOnWeaponLayer(params, numparams) && weapon != nullptr &&
	    !weapon->DepleteAmmo(weapon->bAltFire))
		return ActionReturnObject(ret, numret, nullptr);
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return ActionReturnObject(ret, numret, nullptr);

	const int flags = args.Int(5);
	const DAngle angle(args.Float(1));
	const DVector2 offset = SideOffset(self, args.Float(3));
	const DAngle shootangle = (flags & FPF_AIMATANGLE) ? self->angle + angle : self->angle;
	// The pitch argument is added to the actor's own for the spawn only.
	const DAngle savedpitch = self->pitch;
	self->pitch += DAngle(args.Float(6));
	FTranslatedLineTarget aimed;
	AActor *missile = P_SpawnPlayerMissile(self, offset.X, offset.Y, args.Float(4), cls, shootangle, &aimed, nullptr,
	    false, (flags & FPF_NOAUTOAIM) != 0, 0);
	self->pitch = savedpitch;
	if (missile != nullptr)
	{
		if (flags & FPF_TRANSFERTRANSLATION)
			missile->Translation = self->Translation;
		if (aimed.linetarget != nullptr && !aimed.unlinkedPortal && (missile->flags2 & MF2_SEEKERMISSILE))
			missile->tracer = aimed.linetarget;
		if (!(flags & FPF_AIMATANGLE))
		{
			missile->angle += angle;
			const double speed = missile->Vel.XY().Length();
			missile->Vel.X = speed * missile->angle.Cos();
			missile->Vel.Y = speed * missile->angle.Sin();
		}
	}
	return ActionReturnObject(ret, numret, missile);
}

// A_ThrowGrenade(class<Actor> grenadetype, double zheight, double xyvel,
// double zvel, bool useammo) -> (bool, Actor)
int AActor_A_ThrowGrenade(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return ActionReturnBoolObject(ret, numret, false, nullptr);
	if (!WeaponAllows(self, params, numparams, args.Bool(4)))
		return ActionReturnBoolObject(ret, numret, true, nullptr);

	const double z =
	    self->pos.Z - self->Floorclip + self->GetBobOffset() + args.Float(1) + 35 + CrouchOffset(self);
	AActor *grenade = AActor::StaticSpawn(cls, DVector3(self->pos.X, self->pos.Y, z), ALLOW_REPLACE);
	if (grenade == nullptr)
		return ActionReturnBoolObject(ret, numret, false, nullptr);
	P_PlaySpawnSound(grenade, self);
	if (const double xyvel = args.Float(2); xyvel != 0)
		grenade->Speed = xyvel;
	grenade->angle = self->angle + DAngle(((pr_grenade() & 7) - 4) * 1.40625);

	const DAngle p = self->pitch;
	const double s = grenade->Speed, zvel = args.Float(3);
	const double horizontal = s * p.Cos() + zvel * p.Sin();
	grenade->Vel.X = self->Vel.X / 2 + horizontal * grenade->angle.Cos();
	grenade->Vel.Y = self->Vel.Y / 2 + horizontal * grenade->angle.Sin();
	grenade->Vel.Z = s * (-p).Sin() + zvel * p.Cos();
	grenade->target = self;
	const bool kept = P_CheckMissileSpawn(grenade, self->radius);
	return ActionReturnBoolObject(ret, numret, true, kept ? grenade : nullptr);
}

REGISTER_ACTION_NATIVE(AActor, A_SpawnProjectile);
REGISTER_ACTION_NATIVE(AStateProvider, A_FireProjectile);
REGISTER_ACTION_NATIVE(AActor, A_ThrowGrenade);

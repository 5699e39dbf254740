// Hitscan attacks: the fixed monster bullet, the monster's and the weapon's
// configurable bullets, with an optional missile sent to each bullet's puff.

#include <cmath>

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "actors/actorptrselect.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "sound/s_sound.h"

namespace
{

// Flags of A_FireBullets.
enum
{
	FBF_USEAMMO = 0x1,
	FBF_NORANDOM = 0x2,
	FBF_EXPLICITANGLE = 0x4,
	FBF_NOPITCH = 0x8,
	FBF_NOFLASH = 0x10,
	FBF_NORANDOMPUFFZ = 0x20,
	FBF_PUFFTARGET = 0x40,
	FBF_PUFFMASTER = 0x80,
	FBF_PUFFTRACER = 0x100,
};

// Flags of A_CustomBulletAttack.
enum
{
	CBAF_AIMFACING = 0x1,
	CBAF_NORANDOM = 0x2,
	CBAF_EXPLICITANGLE = 0x4,
	CBAF_NOPITCH = 0x8,
	CBAF_NORANDOMPUFFZ = 0x10,
	CBAF_PUFFTARGET = 0x20,
	CBAF_PUFFMASTER = 0x40,
	CBAF_PUFFTRACER = 0x80,
};

// The angle and pitch of one bullet: the spreads as exact offsets, or from
// "CustomWpBullet" a signed difference over 255 of each full spread, angle
// first.
void SpreadShot(DAngle &angle, DAngle &slope, bool exact, double spread_xy, double spread_z)
{
	if (exact)
	{
		angle += DAngle(spread_xy);
		slope += DAngle(spread_z);
		return;
	}
	angle += DAngle(pr_cwbullet.Random2() / 255. * spread_xy);
	slope += DAngle(pr_cwbullet.Random2() / 255. * spread_z);
}

// A shot whose missile came out without a puff gets a puff that only marks
// where the shot hit, to aim the missile at.
void SendMissileToPuff(AActor *self, AActor *missile, AActor *puff, DAngle angle, double range, DAngle slope,
    PClassActor *pufftype, int laflags, int flags, int targetflag, int masterflag, int tracerflag)
{
	if (missile == nullptr)
		return;
	bool temporary = false;
	if (puff == nullptr)
	{
		puff = P_LineAttack(self, angle, range, slope, 0, NAME_Hitscan, pufftype, laflags | LAF_NOINTERACT);
		temporary = true;
	}
	AimMissileAtPuff(missile, puff, temporary, flags, targetflag, masterflag, tracerflag);
}

} // namespace

// A_BulletAttack(): the fixed monster bullet, a count from the damage
// expression.
int AActor_A_BulletAttack(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	if (self->target == nullptr)
		return 0;
	A_FaceTarget(self);
	DAngle slope = P_AimLineAttack(self, self->angle, MISSILERANGE);
	S_Sound(self, CHAN_WEAPON, self->AttackSound, 1, ATTN_NORM);
	const int numbullets = self->GetMissileDamage(0, 1);
	PClassActor *pufftype = ActorClassNamed(NAME_BulletPuff);
	for (int i = 0; i < numbullets; i++)
	{
		DAngle angle = self->angle + DAngle(pr_cabullet.Random2() * (5.625 / 256.));
		int damage = ((pr_cabullet() % 5) + 1) * 3;
		P_LineAttack(self, angle, MISSILERANGE, slope, damage, NAME_Hitscan, pufftype, 0);
	}
	return 0;
}

// A_FireBullets(double spread_xy, double spread_z, int numbullets, int damageperbullet, class pufftype,
// int flags, double range, class missile, double spawnheight, double spawnofs_xy)
int AStateProvider_A_FireBullets(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	const double spread_xy = args.Float(0);
	const double spread_z = args.Float(1);
	int numbullets = args.Int(2);
	const int damageperbullet = args.Int(3);
	PClassActor *pufftype = args.Class(4);
	const int flags = args.Int(5);
	double range = args.Float(6);
	PClassActor *missile = args.Class(7);
	const double spawnheight = args.Float(8);
	const double spawnofs_xy = args.Float(9);

	player_t *player = self->player;
	if (player == nullptr)
		return 0;
	AWeapon *weapon = player->ReadyWeapon;
	if ((flags & FBF_USEAMMO) && weapon != nullptr && ActionOnWeaponLayer(params, numparams))
	{
		if (!weapon->DepleteAmmo(weapon->bAltFire, true))
			return 0;
	}
	if (range == 0)
		range = PLAYERMISSILERANGE;
	if (!(flags & FBF_NOFLASH) && player->mo != nullptr)
		player->mo->PlayAttacking2();

	const DAngle bslope = (flags & FBF_NOPITCH) ? DAngle(0.) : P_BulletSlope(self);
	const DAngle bangle = self->angle;
	pufftype = PuffOrBulletPuff(pufftype);
	if (weapon != nullptr)
		S_Sound(self, CHAN_WEAPON, weapon->AttackSound, 1, ATTN_NORM);
	const int laflags = (flags & FBF_NORANDOMPUFFZ) ? LAF_NORANDOMPUFFZ : 0;

	auto fire = [&](DAngle angle, DAngle slope) {
		int damage = damageperbullet;
		if (!(flags & FBF_NORANDOM))
			damage *= (pr_cwbullet() % 3) + 1;
		AActor *puff = P_LineAttack(self, angle, range, slope, damage, NAME_Hitscan, pufftype, laflags);
		if (missile != nullptr)
		{
			DAngle side = self->angle - DAngle(90.);
			AActor *proj = P_SpawnPlayerMissile(self, side.Cos() * spawnofs_xy, side.Sin() * spawnofs_xy,
			    spawnheight, missile, angle, nullptr, nullptr, false, true, 0);
			SendMissileToPuff(self, proj, puff, angle, range, slope, pufftype, laflags, flags, FBF_PUFFTARGET,
			    FBF_PUFFMASTER, FBF_PUFFTRACER);
		}
	};

	// The first shot of a held trigger is exact.
	if (numbullets == 0 || (numbullets == 1 && player->refire == 0))
	{
		fire(bangle, bslope);
		return 0;
	}
	if (numbullets < 0)
		numbullets = 1;
	for (int i = 0; i < numbullets; i++)
	{
		DAngle angle = bangle;
		DAngle slope = bslope;
		SpreadShot(angle, slope, (flags & FBF_EXPLICITANGLE) != 0, spread_xy, spread_z);
		fire(angle, slope);
	}
	return 0;
}

// A_CustomBulletAttack(double spread_xy, double spread_z, int numbullets, int damageperbullet,
// class pufftype, double range, int flags, int ptr, class missile, double spawnheight, double spawnofs_xy)
int AActor_A_CustomBulletAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const double spread_xy = args.Float(0);
	const double spread_z = args.Float(1);
	const int numbullets = args.Int(2);
	const int damageperbullet = args.Int(3);
	PClassActor *pufftype = args.Class(4);
	double range = args.Float(5);
	const int flags = args.Int(6);
	AActor *ref = COPY_AAPTR(self, args.Int(7));
	PClassActor *missile = args.Class(8);
	const double spawnheight = args.Float(9);
	const double spawnofs_xy = args.Float(10);

	if (range == 0)
		range = MISSILERANGE;
	if (!(flags & CBAF_AIMFACING))
	{
		if (ref == nullptr)
			return 0;
		A_Face(self, ref, DAngle(0.), DAngle(270.), DAngle(0.), DAngle(0.), 0, 0);
	}
	const DAngle bangle = self->angle;
	const DAngle bslope = (flags & CBAF_NOPITCH) ? DAngle(0.) : P_AimLineAttack(self, bangle, MISSILERANGE);
	pufftype = PuffOrBulletPuff(pufftype);
	S_Sound(self, CHAN_WEAPON, self->AttackSound, 1, ATTN_NORM);
	if (numbullets <= 0)
		return 0;
	const int laflags = (flags & CBAF_NORANDOMPUFFZ) ? LAF_NORANDOMPUFFZ : 0;

	for (int i = 0; i < numbullets; i++)
	{
		DAngle angle = bangle;
		DAngle slope = bslope;
		SpreadShot(angle, slope, (flags & CBAF_EXPLICITANGLE) != 0, spread_xy, spread_z);
		int damage = damageperbullet;
		if (!(flags & CBAF_NORANDOM))
			damage *= (pr_cabullet() % 3) + 1;
		AActor *puff = P_LineAttack(self, angle, range, slope, damage, NAME_Hitscan, pufftype, laflags);
		if (missile == nullptr || pufftype == nullptr)
			continue;

		// Spawned from a point along the shot, at the actor's own height.
		const DVector3 saved = self->pos;
		DVector2 spawnpoint =
		    P_GetOffsetPosition(self->pos.X, self->pos.Y, angle.Cos() * spawnofs_xy, angle.Sin() * spawnofs_xy);
		self->pos = DVector3(spawnpoint.X, spawnpoint.Y, saved.Z);
		AActor *proj = P_SpawnMissileAngleZSpeed(self, self->pos.Z + self->GetBobOffset() + spawnheight, missile,
		    self->angle, 0, GetDefaultByType(missile)->Speed, self, false);
		self->pos = saved;
		SendMissileToPuff(self, proj, puff, angle, range, slope, pufftype, laflags, flags, CBAF_PUFFTARGET,
		    CBAF_PUFFMASTER, CBAF_PUFFTRACER);
	}
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_BulletAttack);
REGISTER_ACTION_NATIVE(AStateProvider, A_FireBullets);
REGISTER_ACTION_NATIVE(AActor, A_CustomBulletAttack);

// Rail attacks of weapons and of any actor.

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "core/cmath.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"

namespace
{

// The one flag the rail actions read themselves; all are passed on.
constexpr int RAF_EXPLICITANGLE = 0x4;

// Aim modes of A_CustomRailgun.
enum
{
	CRF_DONTAIM = 0,
	CRF_AIMDIRECT = 2,
};

// The rail record of the arguments both rail actions take at the same
// positions (from the maximum difference on), with the spread offsets:
// signed differences of the full spreads, or the spreads themselves. The
// caller sets the sideways offset and the limit.
FRailParams RailRecord(AActor *self, const FActionArgs &args, int color1, int color2, int flags, double range,
    double sparsity)
{
	FRailParams p;
	p.source = self;
	p.damage = args.Int(0);
	p.offsetZ = args.Float(15);
	p.color1 = color1;
	p.color2 = color2;
	p.maxDiff = args.Float(6);
	p.flags = flags;
	p.puff = args.Class(7);
	if (flags & RAF_EXPLICITANGLE)
	{
		p.angleOffset = DAngle(args.Float(8));
		p.pitchOffset = DAngle(args.Float(9));
	}
	else
	{
		p.angleOffset = DAngle(pr_crailgun.Random2() * args.Float(8) / 255);
		p.pitchOffset = DAngle(pr_crailgun.Random2() * args.Float(9) / 255);
	}
	p.distance = range;
	p.duration = args.Int(11);
	p.sparsity = sparsity;
	p.trailWander = args.Float(13);
	p.spawnClass = args.Class(14);
	p.spiralOffset = args.Int(16);
	return p;
}

// The angle from self to where the target will be, led by its velocity.
DAngle LeadAngle(AActor *self, AActor *target, double veleffect)
{
	DVector3 tpos = target->PosRelative(self);
	return DAngle::FromRadians(c_atan2(tpos.Y - target->Vel.Y * veleffect - self->pos.Y,
	    tpos.X - target->Vel.X * veleffect - self->pos.X));
}

} // namespace

// A_RailAttack(int damage, int spawnofs_xy, bool useammo, color color1, color color2, int flags,
// double maxdiff, class pufftype, double spread_xy, double spread_z, double range, int duration,
// double sparsity, double driftspeed, class spawnclass, double spawnofs_z, int spiraloffset, int limit)
int AStateProvider_A_RailAttack(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = ACTION_ARGS;
	double range = args.Float(10);
	double sparsity = args.Float(12);
	if (range == 0)
		range = PLAYERMISSILERANGE;
	if (sparsity == 0)
		sparsity = 1.0;

	if (self->player == nullptr)
		return 0;
	AWeapon *weapon = self->player->ReadyWeapon;
	if (args.Bool(2) && weapon != nullptr && ActionOnWeaponLayer(params, numparams))
	{
		if (!weapon->DepleteAmmo(weapon->bAltFire, true))
			return 0;
	}

	FRailParams p = RailRecord(self, args, args.Int(3), args.Int(4), args.Int(5), range, sparsity);
	p.offsetXY = args.Int(1);
	p.limit = args.Int(17);
	P_RailAttack(&p);
	return 0;
}

// A_CustomRailgun(int damage, int spawnofs_xy, color color1, color color2, int flags, int aim,
// double maxdiff, class pufftype, double spread_xy, double spread_z, double range, int duration,
// double sparsity, double driftspeed, class spawnclass, double spawnofs_z, int spiraloffset,
// int limit (not read), double veleffect)
int AActor_A_CustomRailgun(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	int spawnofs_xy = args.Int(1);
	const int flags = args.Int(4);
	const int aim = args.Int(5);
	double range = args.Float(10);
	double sparsity = args.Float(12);
	const double veleffect = args.Float(18);
	if (range == 0)
		range = PLAYERMISSILERANGE;
	if (sparsity == 0)
		sparsity = 1.0;

	if (aim != CRF_DONTAIM && self->target == nullptr)
		return 0;

	const DVector3 savedpos = self->pos;
	DAngle savedangle = self->angle;
	const DAngle savedpitch = self->pitch;
	if (self->flags & MF_STEALTH)
		self->visdir = 1;
	self->flags &= ~MF_AMBUSH;

	if (aim != CRF_DONTAIM)
		self->angle = self->AngleTo(self->target);
	FTranslatedLineTarget t;
	self->pitch = P_AimLineAttack(self, self->angle, MISSILERANGE, &t, DAngle(60.), 0,
	    aim != CRF_DONTAIM ? self->target.Get() : nullptr);
	if (aim != CRF_DONTAIM)
	{
		AActor *target = self->target;
		if (t.linetarget == nullptr)
		{
			// No victim in the aim: the pitch from centre to centre.
			DVector3 tpos = target->PosRelative(self);
			double xydist = DVector2(tpos.X - self->pos.X, tpos.Y - self->pos.Y).Length();
			double zdiff =
			    (tpos.Z + target->Height / 2) - (self->pos.Z + self->Height / 2) - self->Floorclip;
			self->pitch = DAngle::FromRadians(-c_atan2(zdiff, xydist));
		}
		self->angle = LeadAngle(self, target, veleffect);
		savedangle = self->angle;
		if (aim == CRF_AIMDIRECT)
		{
			DVector2 from = P_GetOffsetPosition(self->pos.X, self->pos.Y, spawnofs_xy * self->angle.Cos(),
			    spawnofs_xy * self->angle.Sin());
			self->pos.X = from.X;
			self->pos.Y = from.Y;
			spawnofs_xy = 0;
			self->angle = LeadAngle(self, target, veleffect);
		}
		if (target->flags & MF_SHADOW)
			self->angle += DAngle(pr_crailgun.Random2() * 45. / 256);
	}

	FRailParams p = RailRecord(self, args, args.Int(2), args.Int(3), flags, range, sparsity);
	p.offsetXY = spawnofs_xy;
	p.limit = 0;
	P_RailAttack(&p);

	self->pos = savedpos;
	self->pitch = savedpitch;
	self->angle = savedangle;
	return 0;
}

REGISTER_ACTION_NATIVE(AStateProvider, A_RailAttack);
REGISTER_ACTION_NATIVE(AActor, A_CustomRailgun);

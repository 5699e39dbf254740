// Breaking an actor into chunks, throwing debris and single particles.

#include <algorithm>
#include <cmath>

#include "actors/actions/a_attacks.h"
#include "actors/actions/actionargs.h"
#include "actors/actions/actionrandom.h"
#include "combat/p_effects.h"
#include "combat/p_enemy.h"
#include "core/numconv.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"

// A_Burst(class<Actor> chunktype): the actor breaks into chunks and is gone.
int AActor_A_Burst(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return 0;
	self->Vel = DVector3(0., 0., 0.);
	self->Height = GetDefaultByType(static_cast<PClassActor *>(self->GetClass()))->Height;

	// The bigger the actor, the more chunks.
	const int base = std::max(4, TruncToInt32(self->Height * self->radius) / 32);
	const int spread = pr_burst.Random2();
	const int count = std::max(24, base + spread % (base / 4));
	for (int i = 0; i <= count; i++)
	{
		const double xo = (pr_burst() - 128) * self->radius / 128;
		const double yo = (pr_burst() - 128) * self->radius / 128;
		const double zo = pr_burst() * self->Height / 255;
		const DVector2 spot = P_GetOffsetPosition(self->pos.X, self->pos.Y, xo, yo);
		AActor *chunk = AActor::StaticSpawn(cls, DVector3(spot.X, spot.Y, self->pos.Z + zo), ALLOW_REPLACE);
		if (chunk == nullptr)
			continue;
		chunk->Vel.Z = 4 * (chunk->pos.Z - self->pos.Z) / self->Height;
		chunk->Vel.X = pr_burst.Random2() / 128.;
		chunk->Vel.Y = pr_burst.Random2() / 128.;
		chunk->RenderStyle = self->RenderStyle;
		chunk->Alpha = self->Alpha;
		chunk->CopyFriendliness(self, true, true);
	}

	if (self->flags4 & MF4_BOSSDEATH)
		A_BossDeath(self);
	A_Unblock(self, true);
	self->Destroy();
	return 0;
}

// A_SpawnDebris(class<Actor> spawntype, bool transfer_translation,
// double mult_h, double mult_v): as many pieces as the class's health.
int AActor_A_SpawnDebris(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		return 0;
	const bool transfer = args.Bool(1);
	double mult_h = args.Float(2), mult_v = args.Float(3);
	if (mult_v <= 0)
		mult_v = 1;
	if (mult_h <= 0)
		mult_h = 1;

	const int count = GetDefaultByType(cls)->health;
	for (int i = 0; i < count; i++)
	{
		const int b1 = pr_spawndebris();
		const int b2 = pr_spawndebris();
		const int b3 = pr_spawndebris();
		const DVector2 spot = P_GetOffsetPosition(self->pos.X, self->pos.Y, (b1 - 128) / 16., (b2 - 128) / 16.);
		const double z = self->pos.Z + b3 * self->Height / 256 + self->GetBobOffset();
		AActor *piece = AActor::StaticSpawn(cls, DVector3(spot.X, spot.Y, z), ALLOW_REPLACE);
		if (piece == nullptr)
			continue;
		if (transfer)
			piece->Translation = self->Translation;
		// Piece i shows the class's i-th own state, so one class gives
		// pieces of different looks.
		if (i < cls->StateCount)
			piece->SetState(cls->StateArray + i);
		piece->Vel.X = mult_h * pr_spawndebris.Random2() / 64.;
		piece->Vel.Y = mult_h * pr_spawndebris.Random2() / 64.;
		piece->Vel.Z = mult_v * ((pr_spawndebris() & 7) + 5);
	}
	return 0;
}

namespace
{

// Flags of A_SpawnParticle; the particle code reads the others.
enum
{
	SPF_RELPOS = 0x2,
	SPF_RELVEL = 0x4,
	SPF_RELACCEL = 0x8,
	SPF_RELANG = 0x10,
};

// (x, y) turned by a, with y pointing to the right of the facing.
DVector3 Turned(const DVector3 &v, double c, double s)
{
	return DVector3(v.X * c + v.Y * s, v.X * s - v.Y * c, v.Z);
}

} // namespace

// A_SpawnParticle(color color1, int flags, int lifetime, double size,
// double angle, double xoff, double yoff, double zoff, double velx,
// double vely, double velz, double accelx, double accely, double accelz,
// double startalphaf, double fadestepf, double sizestep)
int AActor_A_SpawnParticle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(1) & 0xFF;
	const int lifetime = args.Int(2);
	if (lifetime == 0)
		return 0;
	const double startalpha = std::clamp(args.Float(14), 0., 1.);
	double fadestep = args.Float(15);
	if (fadestep > 0)
		fadestep = std::min(fadestep, 1.);

	DAngle angle(args.Float(4));
	if (flags & SPF_RELANG)
		angle += self->angle;
	const double c = angle.Cos(), s = angle.Sin();
	DVector3 offset(args.Float(5), args.Float(6), args.Float(7));
	DVector3 vel(args.Float(8), args.Float(9), args.Float(10));
	DVector3 accel(args.Float(11), args.Float(12), args.Float(13));
	if (flags & SPF_RELPOS)
		offset = Turned(offset, c, s);
	if (flags & SPF_RELVEL)
		vel = Turned(vel, c, s);
	if (flags & SPF_RELACCEL)
		accel = Turned(accel, c, s);
	const DVector2 spot = P_GetOffsetPosition(self->pos.X, self->pos.Y, offset.X, offset.Y);
	P_SpawnParticle(DVector3(spot.X, spot.Y, self->pos.Z + offset.Z), vel, accel, uint32_t(args.Int(0)), startalpha,
	    lifetime, std::fabs(args.Float(3)), fadestep, args.Float(16), flags);
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_Burst);
REGISTER_ACTION_NATIVE(AActor, A_SpawnDebris);
REGISTER_ACTION_NATIVE(AActor, A_SpawnParticle);

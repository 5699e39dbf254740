// Turning an actor to face another: the yaw with an optional turn limit,
// the pitch toward a chosen height of the other, and the aim fuzz against
// shadowed targets.

#include <cmath>

#include "combat/p_enemy.h"
#include "core/m_random.h"
#include "playsim/actor.h"

static FRandom pr_facetarget("FaceTarget");

namespace
{

constexpr double kFaceEyeHeight = 32;

// The height the facing looks from or at: 32 above the feet with the bob,
// or the middle for an actor too short for that.
double FaceAimHeight(const AActor *actor, double z)
{
	const double aim = z + kFaceEyeHeight + actor->GetBobOffset();
	return aim >= z + actor->Height ? z + actor->Height / 2 : aim;
}

double FaceTargetHeight(const AActor *other, double z, int flags)
{
	const double bob = other->GetBobOffset();
	if (flags & FACE_TOP)
		return z + other->Height + bob;
	if (flags & FACE_MIDDLE)
		return z + other->Height / 2 + bob;
	if (flags & FACE_BOTTOM)
		return z + bob;
	return FaceAimHeight(other, z);
}

// Moves from toward to by at most limit (no limit for 0).
DAngle TurnToward(DAngle from, DAngle to, DAngle limit)
{
	const double delta = (to - from).Normalized180().Degrees;
	if (limit.Degrees != 0 && limit.Degrees < std::fabs(delta))
		return delta > 0 ? from + limit : from - limit;
	return to;
}

} // namespace

void A_Face(AActor *self, AActor *other, DAngle max_turn, DAngle max_pitch, DAngle ang_offset, DAngle pitch_offset,
    int flags, double z_add)
{
	if (other == nullptr)
		return;
	if (self->flags & MF_STEALTH)
		self->visdir = 1;
	self->flags &= ~MF_AMBUSH;

	const DAngle other_angle = self->AngleTo(other);
	const double delta = (other_angle - self->angle).Normalized180().Degrees;
	if (max_turn.Degrees != 0 && max_turn.Degrees < std::fabs(delta))
	{
		const DAngle step = max_turn + ang_offset;
		self->angle = delta > 0 ? self->angle + step : self->angle - step;
	}
	else
		self->angle = other_angle + ang_offset;

	if (max_pitch.Degrees <= 180)
	{
		const DVector3 there = other->PosRelative(self);
		const double source_z = FaceAimHeight(self, self->pos.Z);
		const double target_z = FaceTargetHeight(other, there.Z, flags) + z_add;
		const double dz = target_z - source_z;
		const double dist = DVector3(there.X - self->pos.X, there.Y - self->pos.Y, dz).Length();
		// Two aim points in one place give no direction: the pitch stays.
		if (dist > 0)
		{
			const DAngle wanted = DAngle(-std::asin(dz / dist) * (180. / M_PI)).Normalized180();
			self->pitch = TurnToward(self->pitch, wanted, max_pitch);
		}
		self->pitch += pitch_offset;
	}

	if (max_turn.Degrees == 0 && self->angle == other_angle && (other->flags & MF_SHADOW) &&
	    !(self->flags6 & MF6_SEEINVISIBLE))
	{
		const int r1 = pr_facetarget();
		const int r2 = pr_facetarget();
		self->angle += DAngle((r1 - r2) * 45. / 256);
	}
}

void A_FaceTarget(AActor *self)
{
	A_Face(self, self->target, DAngle(0.), DAngle(270.), DAngle(0.), DAngle(0.), 0, 0);
}

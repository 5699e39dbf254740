// The actor's script natives for positions, offsets, angles, distances and
// velocities.

#include <algorithm>
#include <cmath>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor_nativeargs.h"

namespace
{

// The declarations give these for an omitted speed or angle: the actor's own
// then stands in.
constexpr double UNSET = 1e37;

// With absolute set, the offset is added straight to the position. Otherwise it goes through
// P_GetOffsetPosition.
DVector2 OffsetXY(AActor *self, double dx, double dy, bool absolute)
{
	if (absolute)
		return DVector2(self->pos.X + dx, self->pos.Y + dy);
	return P_GetOffsetPosition(self->pos.X, self->pos.Y, dx, dy);
}

// The other actor's position as seen from self's side, minus self's own position, gives the vector
// from self to other. Vec2To, Vec3To and both Distance natives use it.
DVector3 RelativeTo(AActor *self, AActor *other)
{
	return other->PosRelative(self) - self->pos;
}

// Angles go through the 32-bit binary angle and back, so results lie in
// [-180, 180).
double Normalize180(double angle)
{
	return DAngle(angle).Normalized180().Degrees;
}

} // namespace

ACTOR_NATIVE(ClearBounce)
{
	// Clears every bounce flag at once.
	a.Self()->bounceflags = 0;
	return 0;
}

// The divisor is 2 to the power accuracy/20, and the mask keeps the shift within 0..31. For
// example, accuracy 45 gives 45/20 = 2 and a factor of 1/4.
ACTOR_NATIVE(AccuracyFactor)
{
	// C division, as the original's integer arithmetic.
	return NativeReturn(rets, numrets, 1.0 / (1u << ((a.Self()->accuracy / 20) & 31)));
}

ACTOR_NATIVE(SetXYZ)
{
	// The three components are read from float cells 1 to 3.
	a.Self()->pos = a.Vec3(1);
	return 0;
}

ACTOR_NATIVE(SetZ)
{
	a.Self()->pos.Z = a.Float(1);
	return 0;
}

ACTOR_NATIVE(AddZ)
{
	AActor *self = a.Self();
	const double dz = a.Float(1);
	self->pos.Z += dz;
	// A jump is not drawn as a motion.
	if (!a.Bool(2))
		self->Prev.Z += dz;
	return 0;
}

ACTOR_NATIVE(ClearInterpolation)
{
	AActor *self = a.Self();
	// With the previous values equal to the current ones, the next frame draws no motion. An actor
	// with no sector gets portal group 0.
	self->Prev = self->pos;
	self->PrevAngles = DRotator(self->pitch, self->angle, self->roll);
	self->PrevPortalGroup = self->Sector != nullptr ? self->Sector->PortalGroup : 0;
	return 0;
}

ACTOR_NATIVE(PosRelative)
{
	return NativeReturn(rets, numrets, a.Self()->PosRelative(a.Pointer<sector_t>(1)));
}

ACTOR_NATIVE(Vec2Offset)
{
	return NativeReturn(rets, numrets, OffsetXY(a.Self(), a.Float(1), a.Float(2), a.Bool(3)));
}

ACTOR_NATIVE(Vec2OffsetZ)
{
	// Here Z is taken as given, not offset from the actor, and the absolute flag sits at index 4.
	const DVector2 xy = OffsetXY(a.Self(), a.Float(1), a.Float(2), a.Bool(4));
	return NativeReturn(rets, numrets, DVector3(xy.X, xy.Y, a.Float(3)));
}

ACTOR_NATIVE(Vec3Offset)
{
	AActor *self = a.Self();
	const DVector2 xy = OffsetXY(self, a.Float(1), a.Float(2), a.Bool(4));
	// Unlike Vec2OffsetZ, the Z argument is added to the actor's own height.
	return NativeReturn(rets, numrets, DVector3(xy.X, xy.Y, self->pos.Z + a.Float(3)));
}

ACTOR_NATIVE(Vec2Angle)
{
	const double length = a.Float(1);
	const DAngle angle = a.Angle(2);
	// Polar to Cartesian: length 10 at angle 90 gives an offset of (0, 10).
	return NativeReturn(rets, numrets, OffsetXY(a.Self(), length * angle.Cos(), length * angle.Sin(), a.Bool(3)));
}

ACTOR_NATIVE(Vec3Angle)
{
	AActor *self = a.Self();
	const double length = a.Float(1);
	const DAngle angle = a.Angle(2);
	const DVector2 xy = OffsetXY(self, length * angle.Cos(), length * angle.Sin(), a.Bool(4));
	return NativeReturn(rets, numrets, DVector3(xy.X, xy.Y, self->pos.Z + a.Float(3)));
}

ACTOR_NATIVE(Vec2To)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, RelativeTo(self, a.ObjectNotNull(1, "\"t\"")).XY());
}

ACTOR_NATIVE(Vec3To)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, RelativeTo(self, a.ObjectNotNull(1, "\"t\"")));
}

ACTOR_NATIVE(AngleTo)
{
	AActor *self = a.Self();
	AActor *targ = a.ObjectNotNull(1, "\"targ\"");
	return NativeReturn(rets, numrets, self->AngleTo(targ, a.Bool(2)).Degrees);
}

ACTOR_NATIVE(Distance2D)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, RelativeTo(self, a.ObjectNotNull(1, "\"other\"")).XY().Length());
}

ACTOR_NATIVE(Distance3D)
{
	AActor *self = a.Self();
	return NativeReturn(rets, numrets, RelativeTo(self, a.ObjectNotNull(1, "\"other\"")).Length());
}

ACTOR_NATIVE(DistanceBySpeed)
{
	AActor *self = a.Self();
	AActor *targ = a.ObjectNotNull(1, "\"targ\"");
	const double speed = a.Float(2);
	// The result is at least 1. For example, a distance of 100 at speed 8 gives 12.5, and a
	// distance of 4 at speed 8 gives 1.
	return NativeReturn(rets, numrets, std::max(1., self->Distance2D(targ) / speed));
}

ACTOR_NATIVE(Thrust)
{
	AActor *self = a.Self();
	double speed = a.Float(1);
	double angle = a.Float(2);
	// The sentinel marks an omitted argument, and the actor's own speed or angle is used instead.
	if (speed == UNSET)
		speed = self->Speed;
	const DAngle dir = angle == UNSET ? self->angle : DAngle(angle);
	self->Thrust(dir, speed);
	return 0;
}

ACTOR_NATIVE(VelFromAngle)
{
	AActor *self = a.Self();
	double speed = a.Float(1);
	double angle = a.Float(2);
	if (speed == UNSET)
		speed = self->Speed;
	const DAngle dir = angle == UNSET ? self->angle : DAngle(angle);
	// Only the horizontal velocity is replaced, and Z keeps its value.
	self->Vel.X = speed * dir.Cos();
	self->Vel.Y = speed * dir.Sin();
	return 0;
}

ACTOR_NATIVE(Vel3DFromAngle)
{
	AActor *self = a.Self();
	const double speed = a.Float(1);
	const DAngle angle = a.Angle(2);
	const DAngle pitch = a.Angle(3);
	const double cospitch = pitch.Cos();
	// A positive pitch gives a negative Z, so a pitch of 90 sends the actor straight down at full
	// speed.
	self->Vel = DVector3(speed * cospitch * angle.Cos(), speed * cospitch * angle.Sin(), -speed * pitch.Sin());
	return 0;
}

ACTOR_NATIVE(AngleToVector)
{
	const DAngle angle = a.Angle(0);
	const double length = a.Float(1);
	return NativeReturn(rets, numrets, DVector2(angle.Cos() * length, angle.Sin() * length));
}

ACTOR_NATIVE(RotateVector)
{
	const DVector2 v = a.Vec2(0);
	const DAngle angle = a.Angle(2);
	const double c = angle.Cos(), s = angle.Sin();
	// Counter-clockwise rotation: (1, 0) turned by 90 becomes (0, 1).
	return NativeReturn(rets, numrets, DVector2(v.X * c - v.Y * s, v.X * s + v.Y * c));
}

ACTOR_NATIVE(Normalize180)
{
	return NativeReturn(rets, numrets, Normalize180(a.Float(0)));
}

ACTOR_NATIVE(deltaangle)
{
	// Gives the signed turn from the first angle to the second. For example, from 350 to 10: 10 -
	// 350 = -340, which normalizes to 20.
	return NativeReturn(rets, numrets, Normalize180(a.Float(1) - a.Float(0)));
}

ACTOR_NATIVE(absangle)
{
	// Gives the unsigned gap, for example 20 for angles 10 and 350 in either order.
	return NativeReturn(rets, numrets, std::fabs(Normalize180(a.Float(0) - a.Float(1))));
}

ACTOR_NATIVE(GetGravity)
{
	AActor *self = a.Self();
	if (self->flags & MF_NOGRAVITY)
		return NativeReturn(rets, numrets, 0.);
	// A product of the sector's, the level's and the actor's gravity. For example, a level gravity
	// of 800 with both factors at 1 gives 1.0.
	return NativeReturn(rets, numrets, self->Sector->gravity * level.gravity * self->Gravity * 0.00125);
}

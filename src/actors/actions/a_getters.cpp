// Distance and angle from the caller to a selected actor, measured through
// linked portals.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "playsim/actor.h"

namespace
{

// The selected actor, or null when it is none or the caller itself.
AActor *OtherActor(AActor *self, int selector)
{
	AActor *other = COPY_AAPTR(self, selector);
	return other != self ? other : nullptr;
}

} // namespace

// GetDistance(bool checkz, int ptr): with checkz the vertical part is the
// difference of the middle heights.
int AActor_GetDistance(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *other = OtherActor(self, args.Int(1));
	double distance = 0;
	if (other != nullptr)
	{
		const DVector3 there = other->PosRelative(self);
		DVector3 diff(there.X - self->pos.X, there.Y - self->pos.Y, 0.);
		if (args.Bool(0))
			diff.Z = (there.Z + other->Height / 2) - (self->pos.Z + self->Height / 2);
		distance = diff.Length();
	}
	return ActionReturnFloat(ret, numret, distance);
}

// GetAngle(int flags, int ptr): flag 2 measures from the other actor back to
// the caller; flag 1 makes the angle relative to the viewer's facing.
int AActor_GetAngle(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	AActor *other = OtherActor(self, args.Int(1));
	double angle = 0;
	if (other != nullptr)
	{
		const int flags = args.Int(0);
		AActor *viewer = (flags & 2) ? other : self;
		AActor *viewed = (flags & 2) ? self : other;
		DAngle to = viewer->AngleTo(viewed);
		if (flags & 1)
			to = (to - viewer->angle).Normalized180();
		angle = to.Degrees;
	}
	return ActionReturnFloat(ret, numret, angle);
}

REGISTER_ACTION_NATIVE(AActor, GetDistance);
REGISTER_ACTION_NATIVE(AActor, GetAngle);

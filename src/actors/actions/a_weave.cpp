// The weaving motion of projectiles: a sideways and a vertical sine wave
// laid over the flight.

#include "actors/actions/actionargs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

namespace
{

// The offset of weave index k: 64 steps to the turn.
double WeaveOffset(int index, double distance)
{
	return DAngle(index * 5.625).Sin() * 8 * distance;
}

void WeaveSideways(AActor *self, int speed, double distance)
{
	int index = self->WeaveIndexXY & 63;
	const DAngle side = self->angle + DAngle(90.);
	const DVector2 across(side.Cos(), side.Sin());
	DVector2 point = self->pos.XY() - across * WeaveOffset(index, distance);
	index = (index + speed) & 63;
	point += across * WeaveOffset(index, distance);
	if (self->flags5 & MF5_NOINTERACTION)
	{
		// Nothing collides with it, so it is placed there directly.
		FLinkContext ctx;
		self->UnlinkFromWorld(&ctx);
		self->flags |= MF_NOBLOCKMAP;
		const DVector2 there =
		    P_GetOffsetPosition(self->pos.X, self->pos.Y, point.X - self->pos.X, point.Y - self->pos.Y);
		self->pos = DVector3(there.X, there.Y, self->pos.Z);
		self->LinkToWorld(&ctx);
	}
	else
	{
		P_TryMove(self, point, 1, nullptr, false);
	}
	self->WeaveIndexXY = uint8_t(index);
}

void WeaveVertically(AActor *self, int speed, double distance)
{
	int index = self->WeaveIndexZ & 63;
	self->pos.Z -= WeaveOffset(index, distance);
	index = (index + speed) & 63;
	self->pos.Z += WeaveOffset(index, distance);
	self->WeaveIndexZ = uint8_t(index);
}

} // namespace

// A_Weave(int xyspeed, int zspeed, double xydist, double zdist)
int AActor_A_Weave(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	if (args.Float(2) != 0 && args.Int(0) != 0)
		WeaveSideways(self, args.Int(0), args.Float(2));
	if (args.Float(3) != 0 && args.Int(1) != 0)
		WeaveVertically(self, args.Int(1), args.Float(3));
	return 0;
}

REGISTER_ACTION_NATIVE(AActor, A_Weave);

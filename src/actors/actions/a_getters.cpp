// Distance and angle from the caller to a selected actor, measured through
// linked portals.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "maploader/p_bsp.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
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

namespace
{

enum
{
	GZF_ABSOLUTEPOS = 0x1,
	GZF_ABSOLUTEANG = 0x2,
	GZF_CEILING = 0x4,
	GZF_3DRESTRICT = 0x8,
	GZF_NOPORTALS = 0x10,
	GZF_NO3DFLOOR = 0x20,
};

} // namespace

// GetZAt(double px, double py, double angle, int flags, int pick_pointer):
// the floor or ceiling height at a point ahead of and beside the selected
// actor, or at an absolute point.
int AActor_GetZAt(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	FActionArgs args = METHOD_ARGS;
	AActor *mobj = COPY_AAPTR(ActionSelf(params), args.Int(4));
	if (mobj == nullptr)
		return ActionReturnFloat(ret, numret, 0.);
	const int flags = args.Int(3);
	const double distance = args.Float(0), offset = args.Float(1);

	DVector2 pos(distance, offset);
	if (!(flags & GZF_ABSOLUTEPOS))
	{
		DAngle angle(args.Float(2));
		if (!(flags & GZF_ABSOLUTEANG))
			angle += mobj->angle;
		const double c = angle.Cos(), s = angle.Sin();
		pos = P_GetOffsetPosition(mobj->pos.X, mobj->pos.Y, distance * c + offset * s, distance * s - offset * c);
	}
	subsector_t *sub = P_PointInSubsector(pos.X, pos.Y);
	if (sub == nullptr || sub->sector == nullptr)
		return ActionReturnFloat(ret, numret, 0.);
	sector_t *sec = sub->sector;
	const int passed = flags & (GZF_3DRESTRICT | GZF_NOPORTALS);
	const bool plane = (flags & (GZF_NOPORTALS | GZF_NO3DFLOOR)) == (GZF_NOPORTALS | GZF_NO3DFLOOR);

	double z;
	if (flags & GZF_CEILING)
	{
		if (plane)
			z = sec->ceilingplane.ZatPoint(pos.X, pos.Y);
		else if (flags & GZF_NO3DFLOOR)
			z = sec->HighestCeilingAt(pos);
		else
			z = sec->NextHighestCeilingAt(pos.X, pos.Y, mobj->pos.Z, mobj->pos.Z + mobj->Height, passed);
	}
	else
	{
		if (plane)
			z = sec->floorplane.ZatPoint(pos.X, pos.Y);
		else if (flags & GZF_NO3DFLOOR)
			z = sec->LowestFloorAt(pos);
		else
			z = sec->NextLowestFloorAt(pos.X, pos.Y, mobj->pos.Z, passed, mobj->MaxStepHeight);
	}
	return ActionReturnFloat(ret, numret, z);
}

REGISTER_ACTION_NATIVE(AActor, GetZAt);

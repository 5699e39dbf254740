// Whether an actor would be blocked at a place near it, and by what.

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"

namespace
{

enum
{
	CBF_NOLINES = 0x1,         // a line alone does not count
	CBF_SETTARGET = 0x2,
	CBF_SETMASTER = 0x4,
	CBF_SETTRACER = 0x8,
	CBF_SETONPTR = 0x10,       // store into the tested actor's links
	CBF_DROPOFF = 0x20,        // a move check, with the drop-off rule
	CBF_NOACTORS = 0x40,       // another actor alone does not count
	CBF_ABSOLUTEPOS = 0x80,
	CBF_ABSOLUTEANGLE = 0x100,
};

// Whether mobj fits at pos: a move check or a placement test, the actor
// left where it was either way.
bool FitsAt(AActor *mobj, const DVector3 &pos, int flags)
{
	if (flags & CBF_DROPOFF)
	{
		const double oldz = mobj->pos.Z;
		mobj->pos.Z = pos.Z;
		int moveflags = 1;
		if (flags & CBF_NOACTORS)
			moveflags |= 2;
		if (flags & CBF_NOLINES)
			moveflags |= 4;
		const bool fits = P_CheckMove(mobj, pos.XY(), moveflags);
		mobj->pos.Z = oldz;
		return fits;
	}
	const DVector3 oldpos = mobj->pos;
	mobj->SetOrigin(pos, true);
	const bool fits = P_TestMobjLocation(mobj);
	mobj->SetOrigin(oldpos, true);
	return fits;
}

} // namespace

// CheckBlock(int flags, int ptr, double xofs, double yofs, double zofs,
// double angle)
int AActor_CheckBlock(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(0);
	AActor *mobj = COPY_AAPTR(self, args.Int(1));
	if (mobj == nullptr)
		return ActionReturnBool(ret, numret, false);
	const double xofs = args.Float(2), yofs = args.Float(3), zofs = args.Float(4);
	DAngle angle(args.Float(5));
	if (!(flags & CBF_ABSOLUTEANGLE))
		angle += self->angle;

	DVector3 pos(xofs, yofs, zofs);
	if (!(flags & CBF_ABSOLUTEPOS))
	{
		const double c = angle.Cos(), s = angle.Sin();
		const DVector2 xy = P_GetOffsetPosition(mobj->pos.X, mobj->pos.Y, xofs * c + yofs * s, xofs * s - yofs * c);
		pos = DVector3(xy.X, xy.Y, mobj->pos.Z + zofs);
	}

	if (FitsAt(mobj, pos, flags))
		return ActionReturnBool(ret, numret, false);
	if (AActor *blocker = mobj->BlockingMobj)
	{
		AActor *owner = (flags & CBF_SETONPTR) ? mobj : self;
		if (flags & CBF_SETTARGET)
			owner->target = blocker;
		if (flags & CBF_SETMASTER)
			owner->master = blocker;
		if (flags & CBF_SETTRACER)
			owner->tracer = blocker;
		if (!(flags & CBF_NOACTORS))
			return ActionReturnBool(ret, numret, true);
	}
	const bool byline = mobj->BlockingLine != nullptr && !(flags & CBF_NOLINES);
	return ActionReturnBool(ret, numret, byline || (flags & CBF_DROPOFF) != 0);
}

REGISTER_ACTION_NATIVE(AActor, CheckBlock);

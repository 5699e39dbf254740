// Line of fire: would a shot from the caller, with these offsets, reach the
// chosen actor before anything the flags do not let it pass?

#include <cmath>

#include "actors/actions/actionargs.h"
#include "actors/actorptrselect.h"
#include "combat/p_trace.h"
#include "gameflow/g_players.h"
#include "mapspecials/portal.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

enum
{
	CLOFF_NOAIM_VERT = 0x1,            // the pitch argument adds to the caller's pitch
	CLOFF_NOAIM_HORZ = 0x2,            // the caller's own facing, not toward the target
	CLOFF_JUMPENEMY = 0x4,
	CLOFF_JUMPFRIEND = 0x8,
	CLOFF_JUMPOBJECT = 0x10,
	CLOFF_JUMPNONHOSTILE = 0x20,
	CLOFF_SKIPENEMY = 0x40,
	CLOFF_SKIPFRIEND = 0x80,
	CLOFF_SKIPOBJECT = 0x100,
	CLOFF_SKIPNONHOSTILE = 0x200,
	CLOFF_MUSTBESHOOTABLE = 0x400,
	CLOFF_SKIPTARGET = 0x800,
	CLOFF_ALLOWNULL = 0x1000,          // no target: fire along the caller's facing
	CLOFF_CHECKPARTIAL = 0x2000,       // no range limit to the target
	CLOFF_MUSTBEGHOST = 0x4000,
	CLOFF_IGNOREGHOST = 0x8000,
	CLOFF_MUSTBESOLID = 0x10000,
	CLOFF_BEYONDTARGET = 0x20000,
	CLOFF_FROMBASE = 0x40000,          // start at the feet
	CLOFF_MUL_HEIGHT = 0x80000,
	CLOFF_MUL_WIDTH = 0x100000,
	CLOFF_JUMP_ON_MISS = 0x200000,     // a wall or floor hit counts too
	CLOFF_AIM_VERT_NOOFFSET = 0x400000,
	CLOFF_SETTARGET = 0x800000,
	CLOFF_SETMASTER = 0x1000000,
	CLOFF_SETTRACER = 0x2000000,
};

struct LOFData
{
	AActor *Self;
	AActor *Target;
	int Flags;
	bool BadActor = false; // the trace ended on an actor the flags did not want
};

ETraceStatus CheckLOFTraceFunc(FTraceResults &trace, void *userdata)
{
	LOFData *data = static_cast<LOFData *>(userdata);
	const int flags = data->Flags;
	if (trace.HitType != TRACE_HitActor)
		return TRACE_Stop;
	AActor *hit = trace.Actor;
	if (hit == data->Target)
	{
		if (!(flags & CLOFF_SKIPTARGET))
			return TRACE_Stop;
		return (flags & CLOFF_BEYONDTARGET) ? TRACE_Skip : TRACE_Abort;
	}
	if (((flags & CLOFF_MUSTBESHOOTABLE) && (!(hit->flags & MF_SHOOTABLE) || (hit->flags2 & MF2_NONSHOOTABLE))) ||
	    ((flags & CLOFF_MUSTBESOLID) && !(hit->flags & MF_SOLID)) ||
	    ((flags & CLOFF_MUSTBEGHOST) && !(hit->flags3 & MF3_GHOST)) ||
	    ((flags & CLOFF_IGNOREGHOST) && !(flags & CLOFF_MUSTBEGHOST) && (hit->flags3 & MF3_GHOST)))
		return TRACE_Skip;

	AActor *self = data->Self;
	const bool monster = (hit->flags3 & MF3_ISMONSTER) != 0;
	const bool hostile = self->IsHostile(hit);
	const bool friendly = self->IsFriend(hit);
	if (((flags & CLOFF_JUMPENEMY) && hostile) || ((flags & CLOFF_JUMPFRIEND) && friendly) ||
	    ((flags & CLOFF_JUMPOBJECT) && !monster) || ((flags & CLOFF_JUMPNONHOSTILE) && monster && !hostile))
		return TRACE_Stop;
	if (((flags & CLOFF_SKIPENEMY) && hostile) || ((flags & CLOFF_SKIPFRIEND) && friendly) ||
	    ((flags & CLOFF_SKIPOBJECT) && !monster) || ((flags & CLOFF_SKIPNONHOSTILE) && monster && !hostile))
		return TRACE_Skip;

	data->BadActor = true;
	return TRACE_Abort;
}

bool IsOwnPawn(const AActor *actor)
{
	return actor->player != nullptr && actor->player->mo == actor;
}

// The point reached from pos by forward along the angle and right across it.
DVector3 OffsetAlong(const DVector3 &pos, DAngle angle, double forward, double right)
{
	const double c = angle.Cos(), s = angle.Sin();
	const DVector2 xy = P_GetOffsetPosition(pos.X, pos.Y, forward * c + right * s, forward * s - right * c);
	return DVector3(xy.X, xy.Y, pos.Z);
}

// Stores the hit actor into the caller's links the flags name.
void StoreHit(AActor *self, AActor *hit, int flags)
{
	if (flags & CLOFF_SETTARGET)
		self->target = hit;
	if (flags & CLOFF_SETMASTER)
		self->master = hit;
	if (flags & CLOFF_SETTRACER)
		self->tracer = hit;
}

} // namespace

// CheckLOF(int flags, double range, double minrange, double angle,
// double pitch, double offsetheight, double offsetwidth, int ptr_target,
// double offsetforward)
int AActor_CheckLOF(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	const int flags = args.Int(0);
	double range = args.Float(1);
	const double minrange = args.Float(2);
	const DAngle angle(args.Float(3));
	const DAngle pitch(args.Float(4));
	double offsetheight = args.Float(5);
	double offsetwidth = args.Float(6);
	const int selector = args.Int(7);
	double offsetforward = args.Float(8);

	// By default a player's pawn checks what it aims at, anything else its
	// target.
	const int bydefault = AAPTR_NULL | AAPTR_TARGET | AAPTR_PLAYER_GETTARGET;
	AActor *target = COPY_AAPTR(self, selector != 0 ? selector : bydefault);
	const bool pawn = IsOwnPawn(self);
	const double crouch = pawn ? self->player->crouchfactor : 1.;

	if (flags & CLOFF_MUL_HEIGHT)
		offsetheight *= pawn ? self->Height * crouch : self->Height;
	if (flags & CLOFF_MUL_WIDTH)
	{
		offsetwidth *= self->radius;
		offsetforward *= self->radius;
	}
	DVector3 start = self->pos;
	start.Z += offsetheight - self->Floorclip;
	if (!(flags & CLOFF_FROMBASE))
	{
		start.Z += self->Height / 2;
		start.Z += pawn ? static_cast<APlayerPawn *>(self)->AttackZOffset * crouch : 8.;
	}

	DAngle rayangle, raypitch;
	if (target != nullptr)
	{
		const DVector3 there = target->PosRelative(self);
		if (range > 0 && !(flags & CLOFF_CHECKPARTIAL) && (there - self->pos).Length() > range)
			return ActionReturnBool(ret, numret, false);
		const DAngle base = (flags & CLOFF_NOAIM_HORZ) ? self->angle : self->AngleTo(target);
		start = OffsetAlong(start, base, offsetforward, offsetwidth);
		rayangle = base + angle;
		if (flags & CLOFF_NOAIM_VERT)
			raypitch = pitch + self->pitch;
		else
		{
			double dz = there.Z + target->Height / 2 - start.Z;
			if (flags & CLOFF_AIM_VERT_NOOFFSET)
				dz += offsetheight;
			const double dxy = DVector2(there.X - start.X, there.Y - start.Y).Length();
			raypitch = pitch - DAngle::FromRadians(std::atan2(dz, dxy));
		}
	}
	else if (flags & CLOFF_ALLOWNULL)
	{
		rayangle = self->angle + angle;
		raypitch = self->pitch + pitch;
		start = OffsetAlong(start, rayangle, offsetforward, offsetwidth);
	}
	else
		return ActionReturnBool(ret, numret, false);

	if (range == 0)
		range = pawn ? 8192. : 2048.;
	const double cp = raypitch.Cos();
	const DVector3 direction(cp * rayangle.Cos(), cp * rayangle.Sin(), -raypitch.Sin());

	LOFData data{self, target, flags};
	FTraceResults trace;
	Trace(start, self->Sector, direction, range, 0xFFFFFFFF, 0xFFFFFFFF, self, trace, 0, CheckLOFTraceFunc, &data);

	const bool farenough = minrange <= 0 || trace.Distance >= minrange;
	if (trace.HitType == TRACE_HitActor)
	{
		if (!farenough)
			return ActionReturnBool(ret, numret, false);
		if (!data.BadActor)
			StoreHit(self, trace.Actor, flags);
		return ActionReturnBool(ret, numret, true);
	}
	const bool hitsomething = trace.HitType != TRACE_HitNone;
	return ActionReturnBool(ret, numret, hitsomething && (flags & CLOFF_JUMP_ON_MISS) && farenough);
}

REGISTER_ACTION_NATIVE(AActor, CheckLOF);

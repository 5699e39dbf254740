// Field-of-view tests between the caller and the actor it relates to: is the
// caller seen by it, and does the caller see it.

#include <cmath>

#include "actors/actions/actionargs.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// The flag bits both tests share.
enum
{
	LOF_SEEKERTRACER = 0x1,   // a seeker missile measures its tracer
	LOF_NOSIGHT = 0x2,
	LOF_CLOSENOFOV = 0x4,     // close by: no field-of-view test
	LOF_CLOSENOSIGHT = 0x8,   // close by: no sight test
	LOF_CLOSENOJUMP = 0x10,   // close by: false
	LOF_DEADNOJUMP = 0x20,
	LOF_CHECKMASTER = 0x40,
	LOF_TARGETLOS = 0x80,     // the other actor looks at the caller
	LOF_FLIPFOV = 0x100,
	LOF_ALLYNOJUMP = 0x200,
	LOF_COMBATANTONLY = 0x400,
	LOF_LOOKUPDOWN = 0x800,   // the pawn aims up and down too
	LOF_CHECKTRACER = 0x1000,
};

// What the close and far distances leave to do.
enum class EDistanceRule
{
	Fail,
	Pass,
	Go,
};

double Distance3D(AActor *self, AActor *other)
{
	const DVector3 there = other->PosRelative(self);
	return (there - self->pos).Length();
}

// Applies the maximum and close distances; a close actor may lose the
// field-of-view test (fov becomes 0) or the sight test.
EDistanceRule DistanceRule(AActor *self, AActor *other, int flags, double maxdist, double closedist, double &fov,
    bool &skipsight)
{
	const double d = Distance3D(self, other);
	if (maxdist != 0 && d > maxdist)
		return EDistanceRule::Fail;
	if (closedist != 0 && d < closedist)
	{
		if (flags & LOF_CLOSENOJUMP)
			return EDistanceRule::Fail;
		if ((flags & LOF_CLOSENOFOV) && (flags & LOF_CLOSENOSIGHT))
			return EDistanceRule::Pass;
		if (flags & LOF_CLOSENOFOV)
			fov = 0;
		if (flags & LOF_CLOSENOSIGHT)
			skipsight = true;
	}
	return EDistanceRule::Go;
}

// Whether viewed lies within fov degrees centred on viewer's facing; a fov
// of 360 or more, or of 0 or less, sees everything.
bool InFieldOfView(AActor *viewer, AActor *viewed, double fov)
{
	if (fov <= 0 || fov >= 360)
		return true;
	const DAngle off = (viewer->AngleTo(viewed) - viewer->angle).Normalized180();
	return std::fabs(off.Degrees) <= fov / 2;
}

// The tracer of a seeker missile; null for a missile that does not seek.
AActor *SeekerTracer(AActor *self)
{
	return (self->flags2 & MF2_SEEKERMISSILE) ? self->tracer.Get() : nullptr;
}

bool IsPlayersPawn(const AActor *actor)
{
	return actor->player != nullptr && actor->player->mo == actor;
}

} // namespace

// CheckIfInTargetLOS(double fov, int flags, double dist_max, double dist_close):
// whether the caller stands in the field of view of its target (or master,
// or a seeker's tracer).
int AActor_CheckIfInTargetLOS(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	double fov = args.Float(0);
	const int flags = args.Int(1);

	AActor *looker;
	if (flags & LOF_CHECKMASTER)
		looker = self->master;
	else if (!(self->flags & MF_MISSILE) || !(flags & LOF_SEEKERTRACER))
		looker = self->target;
	else
		looker = SeekerTracer(self);
	if (looker == nullptr || ((flags & LOF_DEADNOJUMP) && looker->health <= 0))
		return ActionReturnBool(ret, numret, false);

	bool skipsight = false;
	const EDistanceRule rule = DistanceRule(self, looker, flags, args.Float(2), args.Float(3), fov, skipsight);
	if (rule != EDistanceRule::Go)
		return ActionReturnBool(ret, numret, rule == EDistanceRule::Pass);
	if (fov > 0 && fov < 360 && !InFieldOfView(looker, self, fov))
		return ActionReturnBool(ret, numret, false);
	if (!skipsight && !(flags & LOF_NOSIGHT) && !P_CheckSight(looker, self, 1))
		return ActionReturnBool(ret, numret, false);
	return ActionReturnBool(ret, numret, true);
}

// CheckIfTargetInLOS(double fov, int flags, double dist_max, double dist_close):
// whether the caller's target (what a pawn aims at, or its master or
// tracer) stands in the caller's field of view.
int AActor_CheckIfTargetInLOS(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *ret, int numret)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	double fov = args.Float(0);
	const int flags = args.Int(1);
	bool skipsight = false;

	AActor *other;
	if (IsPlayersPawn(self))
	{
		FTranslatedLineTarget t;
		const DAngle vrange((flags & LOF_LOOKUPDOWN) ? 0.5 : 0.);
		P_AimLineAttack(self, self->angle, 2048., &t, vrange, AIM_PORTAL_RESTRICT);
		other = t.linetarget;
		if (other == nullptr)
			return ActionReturnBool(ret, numret, false);
		switch (flags & (LOF_TARGETLOS | LOF_FLIPFOV))
		{
		case LOF_TARGETLOS | LOF_FLIPFOV:
			fov = 0;
			break;
		case LOF_FLIPFOV:
			skipsight = true;
			break;
		case 0:
			fov = 0;
			skipsight = true;
			break;
		default:
			break;
		}
	}
	else
	{
		if (flags & LOF_CHECKMASTER)
			other = self->master;
		else if (flags & LOF_CHECKTRACER)
			other = self->tracer;
		else if ((self->flags & MF_MISSILE) && (flags & LOF_SEEKERTRACER))
			other = SeekerTracer(self);
		else
			other = self->target;
		if (other == nullptr || ((flags & LOF_DEADNOJUMP) && other->health <= 0))
			return ActionReturnBool(ret, numret, false);
	}

	if ((flags & LOF_COMBATANTONLY) && !IsPlayersPawn(other) && !(other->flags3 & MF3_ISMONSTER))
		return ActionReturnBool(ret, numret, false);
	if ((flags & LOF_ALLYNOJUMP) && self->IsFriend(other))
		return ActionReturnBool(ret, numret, false);

	const EDistanceRule rule = DistanceRule(self, other, flags, args.Float(2), args.Float(3), fov, skipsight);
	if (rule != EDistanceRule::Go)
		return ActionReturnBool(ret, numret, rule == EDistanceRule::Pass);

	if (!skipsight && !(flags & LOF_NOSIGHT))
	{
		const bool seen = (flags & LOF_TARGETLOS) ? P_CheckSight(other, self) : P_CheckSight(self, other);
		if (!seen)
			return ActionReturnBool(ret, numret, false);
	}

	// The caller looks unless exactly one of the two flags turns it round.
	const bool flipped = ((flags & LOF_TARGETLOS) != 0) != ((flags & LOF_FLIPFOV) != 0);
	AActor *viewer = flipped ? other : self;
	AActor *viewed = flipped ? self : other;
	return ActionReturnBool(ret, numret, InFieldOfView(viewer, viewed, fov));
}

REGISTER_ACTION_NATIVE(AActor, CheckIfInTargetLOS);
REGISTER_ACTION_NATIVE(AActor, CheckIfTargetInLOS);

// Bouncing off walls and actors: the velocity reflected, the bounces
// counted down, and the bounce states entered.

#include <cmath>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/cmath.h"
#include "core/m_bbox.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_lineopening.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_slide.h"
#include "playsim/p_traverse.h"

namespace
{

// Enters the first state found under the labels, if the class has one.
void EnterBounceState(AActor *mo, std::initializer_list<FName> labels)
{
	// The array holds at most three labels, so callers pass no more than three. FindState(count,
	// names) looks them up as one label path, such as Bounce.Actor.Creature, and a null result
	// leaves the state unchanged.
	FName names[3];
	int count = 0;
	for (FName label : labels)
		names[count++] = label;
	FState *state = static_cast<PClassActor *>(mo->GetClass())->FindState(count, names);
	if (state != nullptr)
		mo->SetState(state);
}

// The bounces are used up: a missile explodes on the blocker, anything
// else dies by it.
void EndBouncing(AActor *mo, AActor *blocker)
{
	// Zeroing the counter first means the bounce checks, which only count down a positive
	// bouncecount, leave it alone from now on.
	mo->bouncecount = 0;
	if (mo->flags & MF_MISSILE)
		P_ExplodeMissile(mo, nullptr, blocker);
	else
		mo->CallDie(nullptr, blocker);
}

} // namespace

// Walks the lines from start to end and stops at the first one that blocks the mover. It returns
// false when it stops and true when no line blocks. bestline changes only if that line lies nearer
// than bestfrac.
bool FSlide::BounceTraverse(const DVector2 &start, const DVector2 &end)
{
	FPathTraverse it(start.X, start.Y, end.X, end.Y, TRAVERSE_LINES);
	while (intercept_t *in = it.Next())
	{
		if (!in->isLine)
		{
			Printf("PTR_BounceTraverse: not a line?");
			continue;
		}
		line_t *li = in->d.line;
		bool blocking;
		if (li->flags & ML_BLOCKEVERYTHING)
		{
			blocking = true;
		}
		else if (!(li->flags & ML_TWOSIDED) || li->backsector == nullptr)
		{
			// A one-sided line blocks only from its front side (side 0); a mover behind it passes.
			if (P_PointOnLineSide(mover->pos.XY(), li) != 0)
				continue;
			blocking = true;
		}
		else
		{
			FLineOpening open;
			P_LineOpening(open, mover, li, HitPoint(it, in));
			// A two-sided line blocks when the opening is too small or misplaced for the mover.
			// For example, an opening range of 40 blocks a mover 56 high, and so does an opening
			// whose bottom lies above the mover's feet.
			blocking = open.range < mover->Height || open.top < Top(mover) || open.bottom > mover->pos.Z;
		}
		if (!blocking)
			continue;
		// The previous best is kept as the second line before it is replaced.
		if (in->fraction < bestfrac)
		{
			secondfrac = bestfrac;
			secondline = bestline;
			bestfrac = in->fraction;
			bestline = li;
		}
		return false;
	}
	return true;
}

// Traces one tic of movement from the leading corner of the mover's box, then mirrors the
// horizontal velocity off the nearest blocking line. Every path here returns true.
bool FSlide::BounceWall(AActor *mo)
{
	mover = mo;
	// The corner in the direction of travel is used. For example, radius 16 at x 100 moving toward
	// +x gives leadx 116.
	const double leadx = mo->Vel.X > 0 ? mo->pos.X + mo->radius : mo->pos.X - mo->radius;
	const double leady = mo->Vel.Y > 0 ? mo->pos.Y + mo->radius : mo->pos.Y - mo->radius;
	// Intercept fractions run from 0 to 1 along the trace, so 1.01 lets any blocking line that is
	// found replace BlockingLine.
	bestfrac = 1.01;
	bestline = mo->BlockingLine;
	if (BounceTraverse(DVector2(leadx, leady), DVector2(leadx + mo->Vel.X, leady + mo->Vel.Y)) &&
	    mo->BlockingLine == nullptr)
	{
		// No wall in the way: the floor or the ceiling, whichever is nearer.
		if (mo->pos.Z - mo->floorz <= mo->ceilingz - mo->pos.Z)
			mo->FloorBounceMissile(mo->Sector->floorplane);
		else
			mo->FloorBounceMissile(mo->Sector->ceilingplane);
		return true;
	}
	// bestline is either the traced line or, when the trace found none, the BlockingLine recorded
	// by the move.
	line_t *line = bestline;
	if (line->special == Line_Horizon)
	{
		mo->SeeSound = FSoundID();
		mo->Destroy();
		return true;
	}
	// A bouncecount of 0 is never counted down. A count of 1 reaches 0 here, so this wall ends the
	// bouncer.
	if (mo->bouncecount > 0 && --mo->bouncecount == 0)
	{
		if (mo->flags & MF_MISSILE)
			P_ExplodeMissile(mo, line, nullptr);
		else
			mo->CallDie(nullptr, nullptr);
		return true;
	}

	DAngle lineangle = VectorAngle(line->dx, line->dy);
	if (P_PointOnLineSide(mo->pos.XY(), line) == 1)
		lineangle += DAngle(180.);
	const DAngle moveangle = VectorAngle(mo->Vel.X, mo->Vel.Y);
	// The movement angle is reflected about the line's angle. For a line at 0° and movement at
	// 30°, the new angle is -30°.
	const DAngle newangle = lineangle * 2. - moveangle;
	mo->angle = newangle;
	// For example, speed 10 with wallbouncefactor 0.75 leaves 7.5.
	double movelen = mo->Vel.XY().Length() * mo->wallbouncefactor;

	// Still astride the wall: step off it along the new direction.
	const FBoundingBox box(mo->pos.X, mo->pos.Y, mo->radius);
	// BoxOnLineSide returning -1 means the box crosses the line, so the centre is moved one radius
	// along the new angle.
	if (box.BoxOnLineSide(line) == -1)
	{
		const DVector2 to = P_GetOffsetPosition(mo->pos.X, mo->pos.Y, newangle.Cos() * mo->radius,
		    newangle.Sin() * mo->radius);
		mo->SetOrigin(to.X, to.Y, mo->pos.Z, true);
	}
	// A speed under 1, such as 0.5, becomes 2, so the bouncer still leaves the wall.
	if (movelen < 1)
		movelen = 2;
	mo->Vel.X = newangle.Cos() * movelen;
	mo->Vel.Y = newangle.Sin() * movelen;
	if (mo->bounceflags & BOUNCE_USEBOUNCESTATE)
		EnterBounceState(mo, {NAME_Bounce, NAME_Wall});
	return true;
}

bool P_BounceWall(AActor *mo)
{
	// Actors that do not bounce on walls get false. All others get the result of BounceWall, which
	// is always true.
	if (!(mo->bounceflags & BOUNCE_BOUNCEONWALLS))
		return false;
	FSlide slide;
	return slide.BounceWall(mo);
}

namespace
{

// P_BounceActor maps these as follows: Blocked returns false, Passed returns true, Bounce skips
// the shootable checks and goes straight to the bounce, and Check runs those checks first.
enum class ActorBounce
{
	Blocked,   // false: treated as blocked
	Passed,    // true, nothing more
	Bounce,
	Check,     // the rules for every bouncer
};

// The rules for an actor that does not bounce off actors by itself: a
// missile meeting a reflective blocker bounces off it.
ActorBounce WithoutActorBounce(AActor *mo, AActor *blocker)
{
	if (mo->flags & MF_MISSILE)
	{
		const bool reflective = (blocker->flags2 & MF2_REFLECTIVE) != 0;
		const bool shootable = (blocker->flags & MF_SHOOTABLE) != 0;
		// A ripper that can rip the blocker, or that meets a non-reflective one, falls through to
		// the general rules below.
		if (mo->flags2 & MF2_RIPPER)
		{
			const bool cannotrip = (blocker->flags5 & MF5_DONTRIP) ||
			                       ((mo->flags6 & MF6_NOBOSSRIP) && (blocker->flags2 & MF2_BOSS));
			if (cannotrip && reflective)
				return shootable ? ActorBounce::Passed : ActorBounce::Bounce;
		}
		else if (reflective)
		{
			if (shootable && (mo->bounceflags & BOUNCE_DONTBOUNCEONSHOOTABLES))
			{
				EndBouncing(mo, blocker);
				return ActorBounce::Passed;
			}
			return ActorBounce::Bounce;
		}
	}
	// Players and monsters block a non-actor-bouncer that is not reflected.
	if (blocker->player != nullptr || (blocker->flags3 & MF3_ISMONSTER))
		return ActorBounce::Blocked;
	return ActorBounce::Check;
}

} // namespace

bool P_BounceActor(AActor *mo, AActor *BlockingMobj, bool ontop)
{
	if (BlockingMobj == nullptr)
		return false;
	// This test comes before the null check on mo, so a reflective THRUREFLECT blocker lets
	// anything through.
	if ((BlockingMobj->flags2 & MF2_REFLECTIVE) && (BlockingMobj->flags7 & MF7_THRUREFLECT))
		return true;
	if (mo == nullptr)
		return false;

	ActorBounce rule = ActorBounce::Check;
	if (!(mo->bounceflags & BOUNCE_BOUNCEONACTORS))
		rule = WithoutActorBounce(mo, BlockingMobj);
	if (rule == ActorBounce::Blocked)
		return false;
	if (rule == ActorBounce::Passed)
		return true;
	if (rule == ActorBounce::Check)
	{
		if ((mo->flags2 & MF2_RIPPER) && (mo->flags & MF_MISSILE) && (BlockingMobj->flags & MF_SHOOTABLE))
			return true;
		if ((mo->bounceflags & BOUNCE_DONTBOUNCEONSHOOTABLES) && (BlockingMobj->flags & MF_SHOOTABLE))
		{
			EndBouncing(mo, BlockingMobj);
			return true;
		}
	}

	// The count works as for walls: only a positive bouncecount is counted down, and reaching 0
	// ends the bouncer.
	if (mo->bouncecount > 0 && --mo->bouncecount == 0)
	{
		EndBouncing(mo, BlockingMobj);
		return true;
	}
	if (mo->flags7 & MF7_HITTARGET)
		mo->target = BlockingMobj;
	if (mo->flags7 & MF7_HITMASTER)
		mo->master = BlockingMobj;
	if (mo->flags7 & MF7_HITTRACER)
		mo->tracer = BlockingMobj;

	if (!ontop)
	{
		// The bouncer heads away from the blocker, turned by (random & 15) - 8, which is -8 to 7
		// degrees. For example, a draw of 3 gives -5°.
		const DAngle angle = BlockingMobj->AngleTo(mo) + DAngle(double((pr_bounce() & 15) - 8));
		double speed = mo->Vel.XY().Length() * mo->wallbouncefactor;
		// Speeds below 1/65536 are cut to zero.
		if (std::fabs(speed) < 1 / 65536.)
			speed = 0;
		mo->angle = angle;
		mo->VelFromAngle(speed);
		mo->PlayBounceSound(true);
	}
	else
	{
		// On top of an actor, only the vertical velocity is reversed.
		mo->Vel.Z = -mo->Vel.Z;
		if ((mo->bounceflags & BOUNCE_BOUNCELIKEVALTRIN) && !(mo->bounceflags & BOUNCE_MBFBOUNCER))
		{
			mo->flags |= MF_INFLOAT;
			mo->SetState(mo->FindState(NAME_Death));
			if (!(mo->ObjFlags & ObjDestroyed))
				mo->flags &= ~MF_INFLOAT;
			return false;
		}
		mo->Vel.Z *= mo->bouncefactor;
		mo->PlayBounceSound(true);
		if (mo->bounceflags & BOUNCE_MBFBOUNCER)
		{
			// For example, level gravity 800 with sector and actor gravity 1 gives 1.0 here, so a
			// Mass of 100 stops vertical speeds under 1.5625.
			const double gravity = level.gravity * mo->Sector->gravity * mo->Gravity * 0.00125;
			if (std::fabs(mo->Vel.Z) < mo->Mass * gravity / 64)
				mo->Vel.Z = 0;
		}
		else if (mo->bounceflags & (BOUNCE_BOUNCEAUTOOFF | BOUNCE_BOUNCEAUTOOFFFLOORONLY))
		{
			// Clearing the type bits stops all further bouncing once the actor falls slower than
			// AutoOffSpeed.
			if (!(mo->flags & MF_NOGRAVITY) && mo->Vel.Z < AutoOffSpeed)
				mo->bounceflags &= ~BOUNCE_TypeBits;
		}
	}

	if (mo->bounceflags & BOUNCE_USEBOUNCESTATE)
	{
		// A shootable blocker that bleeds picks the longer Bounce.Actor.Creature label path first.
		if ((BlockingMobj->flags & MF_SHOOTABLE) && !(BlockingMobj->flags & MF_NOBLOOD))
			EnterBounceState(mo, {NAME_Bounce, NAME_Actor, NAME_Creature});
		else
			EnterBounceState(mo, {NAME_Bounce, NAME_Actor});
	}
	return true;
}

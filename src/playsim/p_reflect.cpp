// How a missile leaves an actor that reflects it.

#include "combat/p_enemy.h"
#include "playsim/actor.h"
#include "playsim/actor_random.h"

namespace
{

bool Alive(const AActor *actor)
{
	return actor != nullptr && !(actor->ObjFlags & ObjDestroyed);
}

} // namespace

// Returns true when the missile is not reflected at all, and false when it bounces, with
// reflectangle already turned.
bool AActor::AdjustReflectionAngle(AActor *thing, DAngle &reflectangle)
{
	if (flags2 & MF2_DONTREFLECT)
		return true;
	if (thing->flags7 & MF7_THRUREFLECT)
		return false;

	if (thing->flags4 & MF4_SHIELDREFLECT)
	{
		// A shield only covers the front.
		const double off = (reflectangle - thing->angle).Normalized180().Degrees;
		// The shield covers only 45 degrees either side of the reflector's facing: an offset of 30
		// is caught, while an offset of 50 or -50 returns true.
		if (off > 45 || off < -45 || (thing->flags7 & MF7_NOSHIELDREFLECT))
			return true;
		reflectangle += DAngle((pr_reflect() & 0x80) ? -45. : 45.);
	}
	else if (thing->flags4 & MF4_DEFLECT)
	{
		reflectangle += DAngle((pr_reflect() & 0x80) ? -45. : 45.);
	}
	else
	{
		// The value pr_reflect() & 15 lies in 0..15, so the turn is between -8 and +7 degrees.
		reflectangle += DAngle(double((pr_reflect() & 15) - 8));
	}

	// The missile turns to face its own target if that is alive, or else the reflector's target.
	if (thing->flags7 & MF7_AIMREFLECT)
	{
		if (Alive(target))
			A_Face(this, target, DAngle(0.), DAngle(270.));
		else if (Alive(thing->target))
			A_Face(this, thing->target, DAngle(0.), DAngle(270.));
	}
	return false;
}

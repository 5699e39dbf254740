// Missiles bouncing off floors and ceilings, and the sound of a bounce.

#include <cmath>

#include "actors/info.h"
#include "core/cmath.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"
#include "playsim/p_explodemissile.h"
#include "playsim/p_playdefs.h"
#include "playsim/p_zmovement.h"
#include "sound/s_sound.h"

namespace
{

// The bounce bit that plays the see sound in place of the bounce sounds.
constexpr uint16_t BOUNCE_USESEESOUND = 0x80;

// Only the X and Y of the vector count, so the result is the yaw of the velocity in degrees; its
// vertical part has no effect on the angle.
DAngle VectorAngle(const DVector3 &v)
{
	return DAngle(c_atan2(v.Y, v.X) * RadToDeg);
}

} // namespace

// Returns true when the missile is finished here (exploded, destroyed, or the plane is one it does
// not bounce on) and false when it bounced or took its death state as an old-style bouncer.
bool AActor::FloorBounceMissile(secplane_t &plane)
{
	// At or below the floor, a water hit reported by P_HitFloor ends missiles that explode on
	// water or cannot bounce on it.
	if (pos.Z <= floorz && P_HitFloor(this))
	{
		if (bounceflags & BOUNCE_EXPLODEONWATER)
		{
			P_ExplodeMissile(this, nullptr, nullptr);
			return true;
		}
		if (!(bounceflags & BOUNCE_CANBOUNCEWATER))
		{
			Destroy();
			return true;
		}
	}

	const bool ceiling = plane.normal.Z < 0;
	if (ceiling ? !(bounceflags & BOUNCE_BOUNCEONCEILINGS) : !(bounceflags & BOUNCE_BOUNCEONFLOORS))
		return true;

	// A bouncecount of 0 means no limit. With 3, the first hit leaves 2 and the second leaves 1,
	// both bouncing; the third hit reaches 0 and explodes.
	if (bouncecount > 0 && --bouncecount == 0)
	{
		P_ExplodeMissile(this, nullptr, nullptr);
		return true;
	}

	// dot is twice the velocity's part along the normal, so subtracting normal*dot mirrors the
	// velocity: Vel (3,0,-4) on a floor with normal (0,0,1) gives dot -8 and a new Vel of (3,0,4).
	const double dot = 2 * (Vel.X * plane.normal.X + Vel.Y * plane.normal.Y + Vel.Z * plane.normal.Z);
	if (bounceflags & (BOUNCE_BOUNCELIKEVALTRIN | BOUNCE_MBFBOUNCER))
	{
		Vel -= plane.normal * dot;
		angle = VectorAngle(Vel);
		if (!(bounceflags & BOUNCE_MBFBOUNCER))
		{
			// The old bouncing type dies on the floor; INFLOAT marks the
			// state change as part of a bounce.
			flags |= MF_INFLOAT;
			SetState(FindState(NAME_Death));
			if (!(ObjFlags & ObjDestroyed))
				flags &= ~MF_INFLOAT;
			return false;
		}
		// MBF bouncers keep their full horizontal speed; only the vertical part is damped.
		Vel.Z *= bouncefactor;
	}
	else
	{
		// With bouncefactor 0.5, the mirrored (3,0,4) becomes (1.5,0,2).
		Vel = (Vel - plane.normal * dot) * bouncefactor;
		angle = VectorAngle(Vel);
	}

	PlayBounceSound(true);

	if (bounceflags & BOUNCE_USEBOUNCESTATE)
	{
		FName names[] = {NAME_Bounce, ceiling ? NAME_Ceiling : NAME_Floor};
		if (FState *state = static_cast<PClassActor *>(GetClass())->FindState(2, names))
			SetState(state);
	}

	if (bounceflags & BOUNCE_MBFBOUNCER)
	{
		const double gravity = level.gravity * Sector->gravity * Gravity * 0.00125;
		// Vertical speed that is small next to mass times gravity is zeroed, so the MBF bouncer
		// settles instead of hopping forever.
		if (std::fabs(Vel.Z) < Mass * gravity / 64)
			Vel.Z = 0;
	}
	else if ((bounceflags & BOUNCE_BOUNCEAUTOOFF) || ((bounceflags & BOUNCE_BOUNCEAUTOOFFFLOORONLY) && !ceiling))
	{
		// When the rebound is slower than AutoOffSpeed, clearing the type bits ends all further
		// bouncing.
		if (!(flags & MF_NOGRAVITY) && Vel.Z < AutoOffSpeed)
			bounceflags &= ~BOUNCE_TypeBits;
	}
	return false;
}

void AActor::PlayBounceSound(bool onfloor)
{
	// onfloor is false for walls. A wall bounce uses WallBounceSound only when that sound has a
	// positive index; otherwise BounceSound is used.
	if (!onfloor && (bounceflags & BOUNCE_NOWALLBOUNCESND))
		return;
	if (bounceflags & BOUNCE_NOBOUNCESOUND)
		return;
	FSoundID sound;
	if (bounceflags & BOUNCE_USESEESOUND)
		sound = SeeSound;
	else if (onfloor || WallBounceSound.GetIndex() <= 0)
		sound = BounceSound;
	else
		sound = WallBounceSound;
	S_Sound(this, CHAN_VOICE, sound, 1, ATTN_IDLE);
}

// Missile steering and the launch sound.

#include <cmath>

#include "core/cmath.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{


} // namespace

int P_FaceMobj(AActor *source, AActor *target, DAngle *delta)
{
	// Through the binary angle, so that the turn is the shorter way round
	// as a 32-bit angle difference gives it.
	const DAngle diff = (source->AngleTo(target) - source->angle).Normalized180();
	*delta = DAngle(fabs(diff.Degrees));
	return diff.Degrees > 0 ? 1 : 0;
}

bool P_SeekerMissile(AActor *actor, double thresh, double turnMax, bool precise, bool usecurspeed)
{
	const double speed = usecurspeed ? actor->Vel.Length() : actor->Speed;
	AActor *target = actor->tracer;
	if (target == nullptr)
		return false;
	if (!actor->CanSeek(target))
		return false;
	if (!(target->flags & MF_SHOOTABLE))
	{
		// Dead or otherwise out of play: the seeker flies straight on.
		actor->tracer = nullptr;
		return false;
	}
	if (speed == 0)
		return true;

	DAngle delta;
	const int dir = P_FaceMobj(actor, target, &delta);
	if (delta.Degrees > thresh)
	{
		delta /= 2;
		if (delta.Degrees > turnMax)
			delta = DAngle(turnMax);
	}
	actor->angle += dir ? delta : -delta;

	const bool hugger = (actor->flags3 & (MF3_FLOORHUGGER | MF3_CEILINGHUGGER)) != 0;
	if (!precise)
	{
		actor->VelFromAngle(speed);
		if (!hugger && (target->pos.Z > actor->pos.Z + actor->Height || actor->pos.Z > target->pos.Z + target->Height))
		{
			const double steps = std::max(1., actor->Distance2D(target) / speed);
			actor->Vel.Z = ((target->pos.Z + target->Height / 2) - (actor->pos.Z + actor->Height / 2)) / steps;
		}
		return true;
	}

	DAngle pitch;
	if (!hugger)
	{
		const DVector3 tpos = target->PosRelative(actor);
		const double aimheight = target->player != nullptr && target->player->mo == target
		    ? target->player->mo->ViewHeight
		    : target->Height / 2;
		const double dist = std::max(1., actor->Distance2D(target));
		pitch = DAngle(-c_atan2(tpos.Z + aimheight - (actor->pos.Z + actor->Height / 2), dist) * RadToDeg);
	}
	const double c = pitch.Cos();
	actor->Vel = DVector3(speed * actor->angle.Cos() * c, speed * actor->angle.Sin() * c, -speed * pitch.Sin());
	return true;
}

void P_PlaySpawnSound(AActor *missile, AActor *spawner)
{
	if (missile->SeeSound.GetIndex() == 0)
		return;
	if (!(missile->flags & MF_SPAWNSOUNDSOURCE))
	{
		S_Sound(missile, CHAN_VOICE, missile->SeeSound, 1, ATTN_NORM);
		return;
	}
	if (spawner != nullptr)
	{
		S_Sound(spawner, CHAN_WEAPON, missile->SeeSound, 1, ATTN_NORM);
		return;
	}
	// Without a spawner the sound belongs at the missile's position, which
	// no sound can take yet; a silent sector keeps it quiet in any case.
	if (missile->Sector != nullptr && (missile->Sector->Flags & 0x1))
		return;
	S_Sound(missile, CHAN_WEAPON, missile->SeeSound, 1, ATTN_NORM);
}

// Bullet puffs: the actor left where a hitscan ends, facing the shooter, with
// its sound and particle spray.

#include "actors/info.h"
#include "combat/p_effects.h"
#include "core/m_random.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/actor_random.h"
#include "playsim/p_attacks.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

EXTERN_CVAR(Int, cl_pufftype)

namespace
{

// The particle kind of the puff's spray: grey.
constexpr int PUFF_PARTICLES = 1;
// A particle kind of 3 asks for no spray at all.
constexpr int NO_PARTICLES = 3;
constexpr int PUFF_PARTICLE_COUNT = 32;

void TakeHitPointers(AActor *puff, AActor *source, AActor *vict)
{
	if (vict != nullptr)
	{
		if (puff->flags7 & MF7_HITTARGET)
			puff->target = vict;
		if (puff->flags7 & MF7_HITMASTER)
			puff->master = vict;
		if (puff->flags7 & MF7_HITTRACER)
			puff->tracer = vict;
	}
	if (puff->flags5 & MF5_PUFFGETSOWNER)
		puff->target = source;
}

// The state the hit asks for, or null to stay in the spawn state.
FState *HitState(const AActor *puff, int flags)
{
	if (!(flags & PF_HITTHING))
	{
		if (FState *crash = puff->FindState(NAME_Crash))
			return crash;
	}
	if (flags & PF_HITTHINGBLEED)
	{
		if (FState *extreme = puff->FindState(NAME_Death, NAME_Extreme, true))
			return extreme;
	}
	if (flags & PF_MELEERANGE)
		return puff->MeleeState;
	return nullptr;
}

void PuffSound(AActor *puff, int flags)
{
	FSoundID sound = puff->AttackSound;
	if ((flags & PF_HITTHING) && puff->SeeSound.GetIndex() != 0)
		sound = puff->SeeSound;
	if (sound.GetIndex() != 0)
		S_Sound(puff, CHAN_BODY, sound, 1, ATTN_NORM);
}

} // namespace

AActor *P_SpawnPuff(AActor *source, PClassActor *pufftype, const DVector3 &pos1, DAngle hitdir, DAngle particledir,
    int updown, int flags, AActor *vict)
{
	if (pufftype == nullptr)
		return nullptr;
	DVector3 pos = pos1;
	if (!(flags & PF_NORANDOMZ))
		pos.Z += pr_spawnpuff.Random2() / 64.;

	AActor *puff = AActor::StaticSpawn(pufftype, pos, ALLOW_REPLACE);
	if (puff == nullptr)
		return nullptr;
	if ((puff->flags4 & MF4_RANDOMIZE) && puff->tics > 0)
	{
		puff->tics -= pr_spawnpuff() & 3;
		if (puff->tics < 1)
			puff->tics = 1;
	}
	TakeHitPointers(puff, source, vict);
	// The puff faces back along the shot.
	puff->angle = hitdir + DAngle(180.);

	if (FState *state = HitState(puff, flags))
	{
		if (!puff->SetState(state))
			return nullptr; // the hit state removed the puff
	}

	if (!(flags & PF_TEMPORARY))
	{
		if (cl_pufftype != 0 && updown != NO_PARTICLES && (puff->flags4 & MF4_ALLOWPARTICLES))
		{
			P_DrawSplash2(PUFF_PARTICLE_COUNT, pos, particledir, updown, PUFF_PARTICLES);
			if (cl_pufftype == 1)
				puff->renderflags |= RF_INVISIBLE;
		}
		PuffSound(puff, flags);
	}
	return puff;
}

// Actor SpawnPuff(class<Actor> pufftype, vector3 pos, double hitdir,
//     double particledir, int updown, int flags = 0, Actor victim = null)
ACTOR_NATIVE(SpawnPuff)
{
	AActor *puff = P_SpawnPuff(a.Self(), a.Class(1), a.Vec3(2), a.Angle(5), a.Angle(6), a.Int(7), a.Int(8),
	    a.Object(9));
	return NativeReturnObject(rets, numrets, puff);
}

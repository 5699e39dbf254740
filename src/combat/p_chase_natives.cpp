// The script natives of chasing and facing.

#include "actors/info.h"
#include "actors/states.h"
#include "combat/p_enemy.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "video/gi.h"

namespace
{

bool ChaseRefused(const AActor *self)
{
	return (self->flags5 & MF5_INCONVERSATION) || (self->flags & MF_INCHASE);
}

// The chase of a state that names nothing: the actor's own attacks, the
// active sound, and shorter frames on fast skills where the game wants it.
void ClassicChase(AActor *self)
{
	A_DoChase(self, false, self->MeleeState, self->MissileState, true, gameinfo.nightmarefast, false, 0);
}

FState *ChaseState(AActor *self, int label)
{
	return StateLabels.GetState(label, static_cast<PClassActor *>(self->GetClass()), false);
}

} // namespace

// void A_Chase(StateLabel melee = null, StateLabel missile = null, int flags = 0)
ACTOR_NATIVE(A_Chase)
{
	AActor *self = a.Self();
	if (a.numparams <= 1)
	{
		ClassicChase(self);
		return 0;
	}
	const int flags = a.Int(3);
	if ((flags & CHASE_RESURRECT) && !ChaseRefused(self) && P_FindCorpseToRaise(self, false))
		return 0;
	A_DoChase(self, (flags & CHASE_FAST) != 0, ChaseState(self, a.Int(1)), ChaseState(self, a.Int(2)),
	    !(flags & CHASE_NOACTIVESOUND), (flags & CHASE_NIGHTMAREFAST) != 0, (flags & CHASE_DONTMOVE) != 0, flags);
	return 0;
}

// void A_FastChase()
ACTOR_NATIVE(A_FastChase)
{
	AActor *self = a.Self();
	A_DoChase(self, true, self->MeleeState, self->MissileState, true, true, false, 0);
	return 0;
}

// void A_ExtChase(bool usemelee, bool usemissile, bool playactive = true, bool nightmarefast = false)
ACTOR_NATIVE(A_ExtChase)
{
	AActor *self = a.Self();
	A_DoChase(self, false, a.Bool(1) ? self->MeleeState : nullptr, a.Bool(2) ? self->MissileState : nullptr, a.Bool(3),
	    a.Bool(4), false, 0);
	return 0;
}

// void A_VileChase()
ACTOR_NATIVE(A_VileChase)
{
	AActor *self = a.Self();
	if (ChaseRefused(self) || !P_FindCorpseToRaise(self, true))
		ClassicChase(self);
	return 0;
}

// void A_Face(Actor other, double max_turn = 0, double max_pitch = 270,
// double ang_offset = 0, double pitch_offset = 0, int flags = 0, double z_ofs = 0)
ACTOR_NATIVE(A_Face)
{
	if (AActor *other = a.Object(1))
		A_Face(a.Self(), other, a.Angle(2), a.Angle(3), a.Angle(4), a.Angle(5), a.Int(6), a.Float(7));
	return 0;
}

// The waiting actions of monsters: asleep in their spawn states they look
// and listen for a target, and without one they wander.

#include "actors/info.h"
#include "actors/states.h"
#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{

// The special that, on a sleeping monster, names its first patrol point.
constexpr int kThingSetGoal = 229;
constexpr float kLookAttnNone = 0.f;

// Thing_SetGoal with a first argument of 0 is no script call but the
// monster's own route: args 1 to 3 are the point, the delay in seconds and
// whether to chase the goal before targets.
void SetUpPatrolGoal(AActor *actor)
{
	if (actor->special != kThingSetGoal || actor->args[0] != 0)
		return;
	actor->special = 0;
	actor->goal = P_FirstOfTIDAndClass(actor->args[1], "PatrolPoint");
	actor->reactiontime = actor->args[2] * TICRATE + level.maptime;
	if (actor->args[3] != 0)
		actor->flags5 |= MF5_CHASEGOAL;
	else
		actor->flags5 &= ~MF5_CHASEGOAL;
}

// Who the actor heard: its sector's noise maker in the old way, else the
// last actor it heard itself.
AActor *HeardCandidate(AActor *actor)
{
	if ((i_compatflags & COMPATF_SOUNDTARGET) || (actor->flags & MF_NOSECTOR))
		return actor->Sector->SoundTarget;
	return actor->LastHeard;
}

bool IsNoTargetPlayer(const AActor *candidate)
{
	return candidate != nullptr && candidate->player != nullptr && (candidate->player->cheats & CHEAT_NOTARGET);
}

void EnterIfSet(AActor *actor, FState *state)
{
	if (state != nullptr)
		actor->SetState(state);
}

// A goal reached too early is let go until the delay is over; any other
// sighting is announced.
void AnnounceSighting(AActor *actor, bool seesound, bool loud)
{
	if (actor->target == actor->goal)
	{
		if (level.maptime < actor->reactiontime)
			actor->target = nullptr;
	}
	else if (seesound)
	{
		const float attn = loud || (actor->flags2 & MF2_BOSS) ? kLookAttnNone : ATTN_NORM;
		S_Sound(actor, CHAN_VOICE, actor->SeeSound, 1, attn);
	}
}

// The state that many states after the spawn state, when the class has it.
FState *SpawnStatePlus(AActor *actor, int offset)
{
	FState *spawn = actor->SpawnState;
	if (spawn == nullptr)
		return nullptr;
	PClassActor *owner = FState::StaticFindStateOwner(spawn);
	if (owner == nullptr || spawn + offset >= owner->StateArray + owner->StateCount)
		return nullptr;
	return spawn + offset;
}

} // namespace

void A_Look(AActor *actor)
{
	if (actor->flags5 & MF5_INCONVERSATION)
		return;
	SetUpPatrolGoal(actor);
	// Any shot wakes it.
	actor->threshold = 0;

	AActor *targ = actor->TIDtoHate != 0 ? actor->target.Get() : HeardCandidate(actor);
	if (targ != nullptr && targ->health <= 0)
		targ = nullptr;
	if (IsNoTargetPlayer(targ))
		return;
	if (actor->flags & MF_STEALTH)
		actor->visdir = -1;

	const int allaround = (actor->flags4 & MF4_LOOKALLAROUND) != 0;
	bool seen = false;
	if (targ != nullptr && (targ->flags & MF_SHOOTABLE))
	{
		if (actor->IsFriend(targ))
		{
			seen = P_LookForPlayers(actor, allaround, nullptr);
			if (!seen)
			{
				if (actor->SeeState != nullptr)
					actor->SetState(actor->SeeState);
				else
					A_Wander(actor);
				if (actor->ObjFlags & ObjDestroyed)
					return;
			}
		}
		else
		{
			actor->target = targ;
			seen = !(actor->flags & MF_AMBUSH) || P_CheckSight(actor, targ, SIGHT_PASTSCRIPTBLOCKALL);
		}
	}
	if (!seen && !P_LookForPlayers(actor, allaround, nullptr))
		return;

	AnnounceSighting(actor, true, false);
	if (actor->target != nullptr)
		EnterIfSet(actor, actor->SeeState);
}

void A_LookEx(AActor *actor, int flags, double minseedist, double maxseedist, double maxheardist, double fov,
    FState *seestate)
{
	if (actor->flags5 & MF5_INCONVERSATION)
		return;
	FLookExParams params = {fov, minseedist, maxseedist, maxheardist, flags, seestate};
	SetUpPatrolGoal(actor);
	actor->threshold = 0;

	AActor *targ = nullptr;
	if (actor->TIDtoHate != 0)
		targ = actor->target;
	else if (!(flags & LOOK_NOSOUND))
	{
		targ = HeardCandidate(actor);
		if (targ != nullptr && targ->health > 0 && maxheardist != 0 && actor->Distance2D(targ) > maxheardist)
		{
			targ = nullptr;
			actor->LastHeard = nullptr;
		}
	}
	if (targ != nullptr && targ->health <= 0)
		targ = nullptr;
	if (IsNoTargetPlayer(targ))
		return;
	if (actor->flags & MF_STEALTH)
		actor->visdir = -1;

	FState *see = seestate != nullptr ? seestate : actor->SeeState;
	bool seen = false;
	if (targ != nullptr && (targ->flags & MF_SHOOTABLE))
	{
		if (actor->IsFriend(targ))
		{
			if (!(actor->flags4 & MF4_STANDSTILL))
			{
				if (!(flags & LOOK_NOSIGHT))
					seen = P_LookForPlayers(actor, true, &params);
				if (!seen)
				{
					if (!(actor->flags & MF_INCHASE))
					{
						if (see != nullptr)
							actor->SetState(see);
						else
							A_Wander(actor);
						if (actor->ObjFlags & ObjDestroyed)
							return;
					}
					else if (flags & LOOK_NOSIGHT)
						return;
				}
			}
		}
		else
		{
			actor->target = targ != actor ? targ : nullptr;
			if (actor->target != nullptr)
			{
				if (actor->flags & MF_AMBUSH)
				{
					const double dist = actor->Distance2D(targ);
					seen = P_CheckSight(actor, targ, SIGHT_PASTSCRIPTBLOCKALL) && (minseedist == 0 || dist > minseedist) &&
					       (maxseedist == 0 || dist < maxseedist);
				}
				else
					seen = true;
			}
		}
	}
	if (!seen)
	{
		if ((flags & LOOK_NOSIGHT) || !P_LookForPlayers(actor, true, &params))
			return;
	}

	AnnounceSighting(actor, !(flags & LOOK_NOSEESOUND), (flags & LOOK_LOUDSEESOUND) != 0);
	if (actor->target != nullptr && !(actor->flags & MF_INCHASE) && !(flags & LOOK_NOSTATEJUMP))
		EnterIfSet(actor, see);
}

void A_Look2(AActor *actor)
{
	if (actor->flags5 & MF5_INCONVERSATION)
		return;
	actor->threshold = 0;

	AActor *targ = actor->LastHeard;
	if (targ != nullptr && targ->health > 0 && (targ->flags & MF_SHOOTABLE))
	{
		if ((level.flags & LEVEL_NOALLIES) || (actor->flags & MF_FRIENDLY) != (targ->flags & MF_FRIENDLY))
		{
			if (!(actor->flags & MF_AMBUSH) || P_CheckSight(actor, targ, SIGHT_PASTSCRIPTBLOCKALL))
			{
				actor->target = targ;
				actor->threshold = 10;
				EnterIfSet(actor, actor->SeeState);
				return;
			}
		}
		else if (P_LookForPlayers(actor, (actor->flags4 & MF4_LOOKALLAROUND) != 0, nullptr))
		{
			EnterIfSet(actor, actor->SeeState);
			actor->flags4 |= MF4_INCOMBAT;
			return;
		}
	}

	// Idle fidgets: the states after the spawn state, where the class has
	// them.
	if (pr_lookylooky() < 30)
	{
		FState *fidget = SpawnStatePlus(actor, (pr_lookylooky() & 1) + 1);
		EnterIfSet(actor, fidget);
		if (actor->ObjFlags & ObjDestroyed)
			return;
	}
	if (!(actor->flags4 & MF4_STANDSTILL) && pr_lookylooky() < 40)
		EnterIfSet(actor, SpawnStatePlus(actor, 3));
}

void A_Wander(AActor *self, int flags)
{
	if (self->flags5 & MF5_INCONVERSATION)
		return;
	self->flags4 &= ~MF4_INCOMBAT;
	if (self->flags4 & MF4_STANDSTILL)
		return;
	if (self->reactiontime != 0)
	{
		self->reactiontime--;
		return;
	}
	if (!(flags & CHASE_NODIRTURN))
		P_TurnTowardMoveDir(self);
	if ((--self->movecount < 0 && !(flags & CHASE_NORANDOMTURN)) || (!P_Move(self) && !(flags & CHASE_STOPIFBLOCKED)))
	{
		P_RandomChaseDir(self);
		self->movecount += 5;
	}
}

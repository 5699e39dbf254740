// One chase step of a woken monster: it keeps or drops its target, turns
// toward its walking direction, follows its patrol route, strafes, attacks
// when in range, gives up a target it lost, walks one step and sometimes
// makes its active sound.

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/g_skill.h"
#include "mapspecials/p_lnspec.h"
#include "platform/i_timer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_map.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

EXTERN_CVAR(Bool, nomonsterinterpolation)

static FRandom pr_anubis("Anubis");

namespace
{

constexpr double kFastStrafeReach = 640;
constexpr double kFastStrafeSpeed = 13;
constexpr int kFastStrafeTics = 3;

// The player a friendly monster without a target serves; null when none.
player_t *ServedPlayer(const AActor *actor)
{
	if (actor->FriendPlayer != 0)
		return actor->FriendPlayer <= MAXPLAYERS ? &players[actor->FriendPlayer - 1] : nullptr;
	if (!multiplayer)
		return &players[0];
	const int start = pr_newchasedir() & (MAXPLAYERS - 1);
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		const int pnum = (start + i) & (MAXPLAYERS - 1);
		if (playeringame[pnum])
			return &players[pnum];
	}
	return nullptr;
}

// A friend takes over the attacker of its player now and then.
void TakeOverPlayersAttacker(AActor *actor)
{
	player_t *player = ServedPlayer(actor);
	if (player == nullptr)
		return;
	AActor *attacker = player->attacker;
	if (attacker == nullptr || attacker->health <= 0 || !(attacker->flags & MF_SHOOTABLE) || pr_newchasedir() >= 80)
		return;
	const bool rivals = deathmatch && actor->FriendPlayer != 0 && attacker->FriendPlayer != 0 &&
	                    actor->FriendPlayer != attacker->FriendPlayer;
	if (!(attacker->flags & MF_FRIENDLY) || rivals)
		actor->target = attacker;
}

// The specials of the patrol point reached, in the order of the thing-ID
// chain.
void RunPatrolSpecials(AActor *actor, int tid)
{
	PClass *special = PClass::FindClass("PatrolSpecial");
	if (tid == 0 || special == nullptr)
		return;
	for (AActor *probe = AActor::TIDHash[tid & 127]; probe != nullptr; probe = probe->tidnext)
	{
		if (probe->tid == tid && probe->IsKindOf(special))
			P_ExecuteSpecial(probe->special, nullptr, actor, false, probe->args[0], probe->args[1], probe->args[2],
			    probe->args[3], probe->args[4]);
	}
}

// The goal is reached: its specials run, and the next point of the route
// becomes the goal, after a wait when the route says so.
void ReachGoal(AActor *actor)
{
	AActor *goal = actor->goal;
	RunPatrolSpecials(actor, goal->tid);
	AActor *next = P_FirstOfTIDAndClass(goal->args[0], "PatrolPoint");
	int delay = 0;
	if (next != nullptr && goal == actor->target)
	{
		delay = next->args[1];
		actor->reactiontime = delay * TICRATE + level.maptime;
	}
	else
	{
		actor->reactiontime = GetDefaultByType(actor->GetClass())->reactiontime;
		actor->angle = goal->angle;
	}
	if (actor->target == actor->goal)
		actor->target = nullptr;
	actor->flags |= MF_JUSTATTACKED;
	if (next != nullptr && delay != 0)
	{
		actor->flags4 |= MF4_INCOMBAT;
		actor->SetIdle();
	}
	actor->goal = next;
}

bool IsScared(const AActor *actor)
{
	if (actor->flags4 & MF4_FRIGHTENED)
		return true;
	const AActor *target = actor->target;
	return target->player != nullptr &&
	       ((target->player->cheats & CHEAT_FRIGHTENING) || (target->flags8 & MF8_FRIGHTENING));
}

// Melee, or a missile when the odds say so; true when an attack began.
bool TryAttack(AActor *actor, FState *meleestate, FState *missilestate)
{
	if (meleestate != nullptr && actor->CheckMeleeRange())
	{
		if (actor->AttackSound != 0)
			S_Sound(actor, CHAN_WEAPON, actor->AttackSound, 1, ATTN_NORM);
		actor->SetState(meleestate);
		return true;
	}
	if (missilestate != nullptr && (actor->isFast() || actor->movecount == 0) && P_CheckMissileRange(actor))
	{
		actor->SetState(missilestate);
		actor->flags4 |= MF4_INCOMBAT;
		actor->flags |= MF_JUSTATTACKED;
		return true;
	}
	return false;
}

void FastStrafe(AActor *actor)
{
	if (actor->FastChaseStrafeCount > 0)
	{
		actor->FastChaseStrafeCount--;
		return;
	}
	actor->FastChaseStrafeCount = 0;
	actor->Vel.X = actor->Vel.Y = 0;
	if (actor->Distance2D(actor->target) < kFastStrafeReach && pr_chase() < 100)
	{
		DAngle angle = actor->AngleTo(actor->target);
		angle += DAngle(pr_chase() < 128 ? 90. : -90.);
		actor->Vel.X = kFastStrafeSpeed * angle.Cos();
		actor->Vel.Y = kFastStrafeSpeed * angle.Sin();
		actor->FastChaseStrafeCount = kFastStrafeTics;
	}
}

// In multiplayer (or for a hater) a target out of sight is given up for
// one in sight; true when a new one was found.
bool SwitchToVisibleTarget(AActor *actor)
{
	if (!(multiplayer || actor->TIDtoHate != 0) || actor->threshold != 0 || actor->target == nullptr ||
	    P_CheckSight(actor, actor->target, 0))
		return false;
	AActor *old = actor->target;
	const bool nosightcheck = (actor->flags3 & MF3_NOSIGHTCHECK) != 0;
	actor->flags3 &= ~MF3_NOSIGHTCHECK;
	const bool found = P_LookForPlayers(actor, true, nullptr);
	if (nosightcheck)
		actor->flags3 |= MF3_NOSIGHTCHECK;
	return found && actor->target != old;
}

void Walk(AActor *actor, int flags)
{
	const DVector2 old = actor->pos.XY();
	const int oldgroup = actor->PrevPortalGroup;
	const FTextureID oldfloor = actor->floorpic;
	if ((--actor->movecount < 0 && !(flags & CHASE_NORANDOMTURN)) ||
	    (!P_Move(actor) && !(flags & CHASE_STOPIFBLOCKED)))
		P_NewChaseDir(actor);
	if (!(actor->flags2 & MF2_CANTLEAVEFLOORPIC) || actor->floorpic == oldfloor)
		return;
	if (P_TryMove(actor, old, 0) && nomonsterinterpolation)
	{
		actor->Prev.X = old.X;
		actor->Prev.Y = old.Y;
		actor->PrevPortalGroup = oldgroup;
	}
	if (!(flags & CHASE_STOPIFBLOCKED))
		P_NewChaseDir(actor);
}

// The steps of the chase after the entry; returning ends the chase.
void ChaseSteps(AActor *actor, bool fastchase, FState *meleestate, FState *missilestate, bool playactive,
    bool nightmarefast, bool dontmove, int flags)
{
	if (actor->reactiontime != 0)
		actor->reactiontime--;
	if (actor->target != nullptr && (actor->target->renderflags & RF_INVISIBLE) && actor->target != actor->goal)
		actor->target = nullptr;
	if (actor->threshold != 0)
	{
		if (actor->target == nullptr || actor->target->health <= 0)
			actor->threshold = 0;
		else
			actor->threshold--;
	}
	if (nightmarefast && G_SkillProperty(SKILLP_FastMonsters) && actor->tics > 3)
	{
		actor->tics -= actor->tics / 2;
		if (actor->tics < 3)
			actor->tics = 3;
	}

	if (actor->strafecount != 0)
		A_Face(actor, actor->target, DAngle(0.), DAngle(270.));
	else if (!(flags & CHASE_NODIRTURN))
		P_TurnTowardMoveDir(actor);

	AActor *target = actor->target;
	if (target != nullptr && target != actor->goal && (target->health <= 0 || actor->IsFriend(target)))
		actor->target = nullptr;

	if ((actor->flags & MF_FRIENDLY) && actor->target == nullptr)
		TakeOverPlayersAttacker(actor);

	if (actor->target == nullptr || !(actor->target->flags & MF_SHOOTABLE))
	{
		if (actor->target != nullptr && (actor->target->flags2 & MF2_NONSHOOTABLE))
		{
			// Only out of reach for now: it is fought again later.
			actor->lastenemy = actor->target;
			actor->threshold = 0;
		}
		if (P_LookForPlayers(actor, true, nullptr) && actor->target != actor->goal)
			return;
		if (actor->target == nullptr)
		{
			if (actor->flags & MF_FRIENDLY)
			{
				if (!dontmove)
					A_Wander(actor, 0);
			}
			else
				actor->SetIdle();
			return;
		}
	}

	if (actor->flags & MF_JUSTATTACKED)
	{
		actor->flags &= ~MF_JUSTATTACKED;
		if (!actor->isFast() && !dontmove && !(flags & (CHASE_NOPOSTATTACKTURN | CHASE_STOPIFBLOCKED)))
			P_NewChaseDir(actor);
		if (flags & CHASE_STOPIFBLOCKED)
			actor->movecount = int16_t(pr_trywalk() & 15);
		return;
	}

	bool attack = true;
	if (actor->goal != nullptr && (actor->target == actor->goal || (actor->flags5 & MF5_CHASEGOAL)))
	{
		AActor *saved = actor->target;
		actor->target = actor->goal;
		const bool reached = actor->CheckMeleeRange();
		actor->target = saved;
		if (reached)
		{
			ReachGoal(actor);
			return;
		}
		attack = actor->goal != actor->target;
	}

	if (attack)
	{
		if (fastchase && !dontmove)
			FastStrafe(actor);
		if ((!IsScared(actor) || pr_anubis() < 43) && TryAttack(actor, meleestate, missilestate))
			return;
	}

	if (SwitchToVisibleTarget(actor))
		return;

	if (actor->strafecount != 0)
		actor->strafecount--;

	if (!fastchase || actor->FastChaseStrafeCount <= 0)
	{
		if (dontmove)
		{
			if (actor->movecount > 0)
				actor->movecount--;
		}
		else
			Walk(actor, flags);
	}
	else if (dontmove && actor->movecount > 0)
		actor->movecount--;

	if (playactive && pr_chase() < 3)
		actor->PlayActiveSound();
}

} // namespace

void A_DoChase(AActor *actor, bool fastchase, FState *meleestate, FState *missilestate, bool playactive,
    bool nightmarefast, bool dontmove, int flags)
{
	if (actor->flags5 & MF5_INCONVERSATION)
		return;
	if (actor->flags & MF_INCHASE)
		return;
	actor->flags |= MF_INCHASE;
	if (actor->flags & MF_STEALTH)
		actor->visdir = -1;
	ChaseSteps(actor, fastchase, meleestate, missilestate, playactive, nightmarefast, dontmove, flags);
	actor->flags &= ~MF_INCHASE;
}

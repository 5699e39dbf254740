// Whom a monster fights: the players it can see, the actors of the thing ID
// it hates, the enemies of its friends, or, where the lone player is dead,
// other monsters.

#include <cmath>

#include "combat/p_enemy.h"
#include "combat/p_enemy_shared.h"
#include "console/g_state.h"
#include "gameflow/d_dmflags.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "maploader/p_blockmap.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "playsim/p_attacks.h"
#include "playsim/p_blocknode.h"
#include "video/gi.h"

static FRandom pr_lookforplayers("LookForPlayers");
FRandom pr_lookylooky("LookyLooky");
static FRandom pr_igothooky("IGotHooky");
static FRandom pr_skiptarget("SkipTarget");
static FRandom pr_lookformonsters("LookForMonsters");
// Made with the others and never drawn; it keeps its place among them.
static FRandom pr_slook("SlooK");

namespace
{

constexpr int kMonsterSearchDistance = 1280;
constexpr int kMonsterSearchCandidates = 64;
constexpr int kEnemySearchBlocks = 10;
constexpr int kNoTeam = 255;

bool IsAliveTarget(const AActor *other)
{
	return (other->flags & MF_SHOOTABLE) && other->health > 0 && !(other->flags2 & MF2_DORMANT);
}

// What every search does when it found nobody: fall back to the goal, then
// to the enemy the actor had before.
bool TakeGoalOrLastEnemy(AActor *actor, bool chasegoal)
{
	if (actor->goal != nullptr && chasegoal)
	{
		actor->target = actor->goal;
		return true;
	}
	AActor *last = actor->lastenemy;
	if (last != nullptr && last->health > 0)
	{
		if (!actor->IsFriend(last))
		{
			actor->target = last;
			actor->lastenemy = nullptr;
			return true;
		}
		actor->lastenemy = nullptr;
	}
	return false;
}

void TakeSearchTarget(AActor *actor, AActor *found)
{
	if (actor->goal == actor->target)
		actor->reactiontime = 0;
	actor->target = found;
}

struct FSearchParams
{
	int allaround;
	FLookExParams *params;
};

AActor *LookForTIDInBlock(AActor *lookee, int index, void *extparams)
{
	const auto *search = static_cast<const FSearchParams *>(extparams);
	for (FBlockNode *block = blocklinks[index]; block != nullptr; block = block->nextactor)
	{
		AActor *link = block->actor;
		if (link == nullptr || link == lookee || !IsAliveTarget(link))
			continue;
		AActor *other;
		if (link->tid == lookee->TIDtoHate)
			other = link;
		else if (link->target != nullptr && link->target->tid == lookee->TIDtoHate && IsAliveTarget(link->target))
			other = link->target;
		else
			continue;
		if (!(lookee->flags3 & MF3_NOSIGHTCHECK) && !P_IsVisible(lookee, other, search->allaround, search->params))
			continue;
		return other;
	}
	return nullptr;
}

AActor *LookForEnemiesInBlock(AActor *lookee, int index, void *extparams)
{
	const auto *search = static_cast<const FSearchParams *>(extparams);
	for (FBlockNode *block = blocklinks[index]; block != nullptr; block = block->nextactor)
	{
		AActor *link = block->actor;
		if (link == nullptr || link == lookee || !IsAliveTarget(link) || !(link->flags3 & MF3_ISMONSTER) ||
		    (link->flags7 & MF7_NEVERTARGET))
			continue;
		AActor *other = link;
		if ((link->flags & MF_FRIENDLY) && lookee->IsFriend(link))
		{
			// A friend of ours points at its enemy, which is ours too.
			other = link->target;
			if (other == nullptr || (other->flags & MF_FRIENDLY) || !IsAliveTarget(other))
				continue;
		}
		// Friends spread over the enemies of a duel rather than all
		// piling onto one side that is already well fought.
		AActor *duelist = other->target;
		if (duelist != nullptr && duelist->target == other && pr_skiptarget() > 100 && lookee->IsFriend(duelist) &&
		    duelist->health * 2 >= duelist->SpawnHealth())
			continue;
		if (!P_IsVisible(lookee, other, search->allaround, search->params))
			continue;
		return other;
	}
	return nullptr;
}

// The next actor with the thing ID after from in its hash chain; the head
// of the chain for null.
AActor *NextOfTID(AActor *from, int tid)
{
	AActor *probe = from != nullptr ? from->tidnext : AActor::TIDHash[tid & 127];
	while (probe != nullptr && probe->tid != tid)
		probe = probe->tidnext;
	return probe;
}

bool IsShadowed(const AActor *pawn)
{
	return ((pawn->flags & MF_SHADOW) && !(i_compatflags & COMPATF_INVISIBILITY)) || (pawn->flags3 & MF3_GHOST);
}

// A still, distant shadow is never noticed; one near or moving now and then.
bool NoticesShadowedPawn(AActor *actor, AActor *pawn)
{
	if (pawn->Distance2D(actor) > 128 && pawn->Vel.XY().LengthSquared() < 5 * 5)
		return false;
	return pr_lookforplayers() > 224;
}

// The fights of the lone player's games where monsters turn on each other.
bool MonstersFightEachOther(const AActor *actor)
{
	return (gameinfo.gametype & ~0x19) != 0 && !multiplayer && players[0].health <= 0 && actor->goal == nullptr &&
	       gamestate != TitleLevel;
}

} // namespace

bool P_IsVisible(AActor *lookee, AActor *other, int allaround, FLookExParams *params)
{
	if (other == nullptr)
		return false;
	double mindist = 0, maxdist = 0, fov;
	if (params != nullptr)
	{
		mindist = params->minSeeDist;
		maxdist = params->maxSeeDist;
		fov = params->viewAngle;
	}
	else
		fov = allaround ? 0. : 180.;

	const double dist = lookee->Distance2D(other);
	if ((maxdist != 0 && dist > maxdist) || (mindist != 0 && dist < mindist))
		return false;
	if (fov != 0)
	{
		const double off = std::fabs((lookee->AngleTo(other) - lookee->angle).Normalized180().Degrees);
		// What stands right beside the looker is felt rather than seen.
		if (off > fov / 2 && (mindist != 0 || dist > lookee->meleerange + lookee->radius))
			return false;
	}
	return P_CheckSight(lookee, other, SIGHT_PASTANYBLOCKALL);
}

bool P_LookForPlayers(AActor *actor, int allaround, FLookExParams *params)
{
	const bool chasegoal = params == nullptr || !(params->flags & LOOK_NOGOALCHASE);

	if (actor->TIDtoHate != 0)
	{
		if (P_LookForTID(actor, allaround, params))
			return true;
		if (!(actor->flags3 & MF3_HUNTPLAYERS))
			return false;
	}
	else if (actor->flags & MF_FRIENDLY)
	{
		const bool found = P_LookForEnemies(actor, allaround, params);
		if (actor->FriendPlayer == 0 && (!teamplay || actor->GetTeam() == kNoTeam))
			return found;
		// In cooperative play a friend keeps to its player rather than
		// hunting one.
		if (found || !deathmatch)
			return true;
	}

	if (MonstersFightEachOther(actor))
		return P_LookForMonsters(actor);

	const bool hating = actor->TIDtoHate != 0;
	int pnum = hating ? (pr_lookylooky() & 7) : actor->LastLookPlayerNumber;
	for (int tries = 0; tries < MAXPLAYERS; tries++)
	{
		pnum = (pnum + 1) & (MAXPLAYERS - 1);
		if (!playeringame[pnum])
			continue;
		if (!hating)
			actor->LastLookPlayerNumber = int8_t(pnum);
		player_t *player = &players[pnum];
		AActor *pawn = player->mo;
		if (pawn == nullptr || !(pawn->flags & MF_SHOOTABLE) || (player->cheats & CHEAT_NOTARGET) ||
		    player->health <= 0 || !P_IsVisible(actor, pawn, allaround, params))
			continue;
		if ((actor->flags & MF_FRIENDLY) && actor->IsFriend(pawn))
			continue;
		if (!(actor->flags6 & MF6_SEEINVISIBLE) && IsShadowed(pawn) && !NoticesShadowedPawn(actor, pawn))
			continue;
		TakeSearchTarget(actor, pawn);
		return true;
	}

	if (actor->target != nullptr)
		return actor->target == actor->goal && actor->goal != nullptr;
	return TakeGoalOrLastEnemy(actor, chasegoal);
}

bool P_LookForTID(AActor *actor, int allaround, FLookExParams *params)
{
	const bool chasegoal = params == nullptr || !(params->flags & LOOK_NOGOALCHASE);
	FSearchParams search{allaround, params};

	if (AActor *other = P_BlockmapSearch(actor, 0, LookForTIDInBlock, &search))
	{
		TakeSearchTarget(actor, other);
		actor->LastLookActor = other;
		return true;
	}

	const int tid = actor->TIDtoHate;
	AActor *last = actor->LastLookActor;
	if (last != nullptr && last->tid != tid)
		actor->LastLookActor = last = nullptr;

	AActor *other = nullptr;
	if (tid != 0)
	{
		int count = (pr_igothooky() & 31) + 7;
		bool wrapped = false;
		other = last;
		for (;;)
		{
			other = NextOfTID(other, tid);
			if (other == nullptr)
			{
				if (wrapped)
					break;
				wrapped = true;
				other = NextOfTID(nullptr, tid);
				if (other == nullptr)
					break;
			}
			if (other == last)
				break;
			if (!(other->flags & MF_SHOOTABLE) || other == actor || other->health <= 0 ||
			    (other->flags2 & MF2_DORMANT))
				continue;
			if (--count == 0)
				break;
			if (!(actor->flags3 & MF3_NOSIGHTCHECK) && !P_IsVisible(actor, other, allaround, params))
				continue;
			TakeSearchTarget(actor, other);
			actor->LastLookActor = other;
			return true;
		}
	}
	actor->LastLookActor = other;
	if (actor->target != nullptr)
		return false;
	return TakeGoalOrLastEnemy(actor, chasegoal);
}

bool P_LookForEnemies(AActor *actor, int allaround, FLookExParams *params)
{
	FSearchParams search{allaround, params};
	if (AActor *other = P_BlockmapSearch(actor, kEnemySearchBlocks, LookForEnemiesInBlock, &search))
	{
		TakeSearchTarget(actor, other);
		return true;
	}
	if (actor->target != nullptr)
		return false;
	// The goal is taken whatever the look asked.
	return TakeGoalOrLastEnemy(actor, true);
}

bool P_LookForMonsters(AActor *actor)
{
	AActor *watcher = players[0].mo;
	if (watcher == nullptr || !P_CheckSight(watcher, actor, SIGHT_PASTSCRIPTBLOCKALL))
		return false;

	int count = 0;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
	{
		auto *mo = static_cast<AActor *>(thinker);
		if (!(mo->flags3 & MF3_ISMONSTER) || mo == actor || mo->health <= 0)
			continue;
		if (mo->Distance2D(actor) > kMonsterSearchDistance)
			continue;
		if (pr_lookformonsters() < 16)
			continue;
		if (++count >= kMonsterSearchCandidates)
			return false;
		if (mo->GetSpecies() == actor->GetSpecies())
			continue;
		if (!P_CheckSight(actor, mo, SIGHT_PASTSCRIPTBLOCKALL))
			continue;
		actor->target = mo;
		return true;
	}
	return false;
}

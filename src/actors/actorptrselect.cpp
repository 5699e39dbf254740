#include "actors/actorptrselect.h"

#include "gameflow/g_players.h"
#include "objects/dobjtype.h"
#include "player/d_player.h"
#include "playsim/actor.h"

namespace
{

// What a player's or any actor's aim finds along its bullet slope.
AActor *AimTarget(AActor *origin)
{
	FTranslatedLineTarget t;
	P_BulletSlope(origin, &t, AIM_PORTAL_RESTRICT);
	return t.linetarget;
}

AActor *PlayerPawn(int number)
{
	if (number < 0 || number >= MAXPLAYERS || !playeringame[number])
		return nullptr;
	return players[number].mo;
}

// The pawn of the one player bit of the static group.
AActor *StaticPlayer(int bit)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (bit == AAPTR_PLAYER1 << i)
			return PlayerPawn(i);
	}
	return nullptr;
}

bool IsMissile(AActor *actor, bool precise)
{
	if (actor->flags & MF_MISSILE)
		return true;
	if (!precise)
		return false;
	const uint8_t *defaults = actor->GetClass()->DefaultInstance;
	return defaults != nullptr && (reinterpret_cast<const AActor *>(defaults)->flags & MF_MISSILE);
}

// Walks the chain that link reads from self. Every new actor is compared
// with all actors from self up to the one before it, so a chain that comes
// back to any earlier actor, not only to self, is a loop; then self's link
// is cleared. follow says whether the walk may go on through an actor.
template<class Link, class Follow>
void RefuseLoop(AActor *self, Link link, Follow follow)
{
	AActor *origin = self;
	AActor *next = link(self);
	while (next != nullptr && follow(next))
	{
		for (AActor *compare = self;; compare = link(compare))
		{
			if (compare == next)
			{
				link(self) = nullptr;
				return;
			}
			if (compare == origin)
				break;
		}
		origin = next;
		next = link(next);
	}
}

} // namespace

AActor *COPY_AAPTR(AActor *origin, int selector)
{
	if (selector == AAPTR_DEFAULT)
		return origin;

	if (origin != nullptr)
	{
		if (origin->player != nullptr)
		{
			switch (selector & AAPTR_PLAYER_SELECTORS)
			{
			case AAPTR_PLAYER_GETTARGET: return AimTarget(origin);
			case AAPTR_PLAYER_GETCONVERSATION: return origin->player->ConversationNPC;
			default: break;
			}
		}

		switch (selector & AAPTR_GENERAL_SELECTORS)
		{
		case AAPTR_TARGET: return origin->target;
		case AAPTR_MASTER: return origin->master;
		case AAPTR_TRACER: return origin->tracer;
		case AAPTR_FRIENDPLAYER: return origin->FriendPlayer != 0 ? PlayerPawn(origin->FriendPlayer - 1) : nullptr;
		case AAPTR_GET_LINETARGET: return AimTarget(origin);
		default: break;
		}
	}

	const int bits = selector & AAPTR_STATIC_SELECTORS;
	if (bits == AAPTR_NULL)
		return nullptr;
	// Exactly one player bit.
	if (bits != 0 && (bits & (bits - 1)) == 0)
		return StaticPlayer(bits);
	return origin;
}

void ASSIGN_AAPTR(AActor *toActor, int toSlot, AActor *ptr, int flags)
{
	switch (toSlot)
	{
	case AAPTR_TARGET:
		toActor->target = ptr;
		if (!(flags & PTROP_UNSAFETARGET))
			VerifyTargetChain(toActor, true);
		break;
	case AAPTR_MASTER:
		toActor->master = ptr;
		if (!(flags & PTROP_UNSAFEMASTER))
			VerifyMasterChain(toActor);
		break;
	case AAPTR_TRACER:
		toActor->tracer = ptr;
		break;
	default:
		break;
	}
}

void VerifyTargetChain(AActor *self, bool preciseMissileCheck)
{
	if (self == nullptr || !IsMissile(self, preciseMissileCheck))
		return;
	RefuseLoop(
	    self, [](AActor *actor) -> TGCPtr<AActor> & { return actor->target; },
	    [=](AActor *actor) { return IsMissile(actor, preciseMissileCheck); });
}

void VerifyMasterChain(AActor *self)
{
	if (self == nullptr)
		return;
	RefuseLoop(
	    self, [](AActor *actor) -> TGCPtr<AActor> & { return actor->master; }, [](AActor *) { return true; });
}

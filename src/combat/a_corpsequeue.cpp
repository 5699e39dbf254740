// The corpse queue, which keeps long fights from filling the level with
// bodies, and the unblocking of a dying actor with the drop of its items.

#include "combat/a_corpsequeue.h"

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "console/c_cvars.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"

namespace
{

DCorpsePointer *FirstCorpsePointer()
{
	FThinkerIterator it(RUNTIME_CLASS(DCorpsePointer), STAT_CORPSEPOINTER);
	return static_cast<DCorpsePointer *>(it.Next());
}

// The entry after entry in queue order. The queue runs through the list's
// settled ring and then its fresh one, so the walk starts at the head.
DCorpsePointer *NextCorpsePointer(DCorpsePointer *entry)
{
	FThinkerIterator it(RUNTIME_CLASS(DCorpsePointer), STAT_CORPSEPOINTER);
	while (DThinker *thinker = it.Next())
	{
		if (thinker == entry)
			return static_cast<DCorpsePointer *>(it.Next());
	}
	return nullptr;
}

} // namespace

// A smaller queue lets the oldest corpses go at once; 0 or less turns
// queueing off and removes nothing.
CUSTOM_CVAR(Int, sv_corpsequeuesize, 64, CVF_ARCHIVE | CVF_SERVERINFO)
{
	if (self <= 0)
		return;
	const auto limit = uint32_t(int(self));
	for (DCorpsePointer *first = FirstCorpsePointer(); first != nullptr && first->count > limit;
	     first = FirstCorpsePointer())
		first->Destroy();
}

IMPLEMENT_CLASS(DCorpsePointer, false, true)
IMPLEMENT_POINTERS_START(DCorpsePointer)
IMPLEMENT_POINTER(corpse)
IMPLEMENT_POINTERS_END

DCorpsePointer::DCorpsePointer(AActor *ptr) : DThinker(STAT_CORPSEPOINTER), corpse(ptr)
{
	DCorpsePointer *first = FirstCorpsePointer();
	if (first == this)
	{
		count = 1;
		return;
	}
	if (first->count >= uint32_t(int(sv_corpsequeuesize)))
	{
		DCorpsePointer *next = NextCorpsePointer(first);
		first->Destroy();
		next->count++;
	}
	else
		first->count++;
}

void DCorpsePointer::OnDestroy()
{
	DCorpsePointer *first = FirstCorpsePointer();
	if (first == this)
	{
		if (DCorpsePointer *next = NextCorpsePointer(this))
			next->count = count - 1;
	}
	else if (first != nullptr)
		first->count--;
	if (corpse != nullptr)
		corpse->Destroy();
	Super::OnDestroy();
}

void DCorpsePointer::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "corpse", corpse, static_cast<TGCPtr<AActor> *>(nullptr));
	::Serialize(arc, "count", count, static_cast<uint32_t *>(nullptr));
}

void A_QueueCorpse(AActor *self)
{
	if (sv_corpsequeuesize > 0)
		new DCorpsePointer(self);
}

void A_DeQueueCorpse(AActor *self)
{
	FThinkerIterator it(RUNTIME_CLASS(DCorpsePointer), STAT_CORPSEPOINTER);
	while (DThinker *thinker = it.Next())
	{
		auto *entry = static_cast<DCorpsePointer *>(thinker);
		if (entry->corpse == self)
		{
			// The corpse stays; only its entry goes.
			entry->corpse = nullptr;
			entry->Destroy();
			return;
		}
	}
}

void A_Unblock(AActor *self, bool drop)
{
	if (self->flags & MF_STEALTH)
	{
		self->Alpha = 1.;
		self->visdir = 0;
	}
	self->flags &= ~MF_SOLID;

	// A speaker drops what its dialogue names, and nothing else.
	if (self->Conversation != nullptr && self->Conversation->DropType != nullptr)
	{
		P_DropItem(self, self->Conversation->DropType, -1, 256);
		self->Conversation = nullptr;
		return;
	}
	self->Conversation = nullptr;

	if (!drop || self->IsKindOf(RUNTIME_CLASS(APlayerPawn)))
		return;
	for (FDropItem *di = self->GetDropItems(); di != nullptr; di = di->Next)
	{
		if (di->Name == NAME_None)
			continue;
		if (PClassActor *type = PClass::FindActor(di->Name))
			P_DropItem(self, type, di->Amount, di->Probability);
	}
}

// void A_QueueCorpse()
ACTOR_NATIVE(A_QueueCorpse)
{
	A_QueueCorpse(a.Self());
	return 0;
}

// void A_DeQueueCorpse()
ACTOR_NATIVE(A_DeQueueCorpse)
{
	A_DeQueueCorpse(a.Self());
	return 0;
}

// void A_NoBlocking(bool drop = true)
ACTOR_NATIVE(A_NoBlocking)
{
	A_Unblock(a.Self(), a.Bool(1));
	return 0;
}

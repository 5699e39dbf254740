#pragma once
// The bounded queue of corpses: when it is full, the oldest corpse leaves
// the level.

#include "objects/dthinker.h"

class AActor;

// The status list of the queue's entries, in the order they were queued.
constexpr int STAT_CORPSEPOINTER = 3;

// One queued corpse. The first entry of the list (the oldest) holds the
// number of queued corpses; the others' count means nothing.
class DCorpsePointer : public DThinker
{
	DECLARE_CLASS(DCorpsePointer, DThinker)
	HAS_OBJECT_POINTERS
public:
	// For the savegame reader.
	DCorpsePointer() = default;
	explicit DCorpsePointer(AActor *ptr);
	void Serialize(FSerializer &arc) override;
	void OnDestroy() override;

	TGCPtr<AActor> corpse;
	uint32_t count = 0; // compared with "sv_corpsequeuesize" as unsigned
};

// Queues the corpse when the queue is on ("sv_corpsequeuesize" above 0).
void A_QueueCorpse(AActor *self);
// Takes the corpse out of the queue and leaves it in the level.
void A_DeQueueCorpse(AActor *self);

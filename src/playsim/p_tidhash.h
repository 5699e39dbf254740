#pragma once
// Searches over the thing-ID hash, and the script iterator over it.

#include "objects/dobject.h"
#include "playsim/actor.h"

// Whether some actor has exactly that tid.
bool P_IsTIDUsed(int tid);
// A TID no actor uses, from start_tid on within limit; with start_tid 0 a
// random one (limit 0: no limit). 0 when none was found.
int P_FindUniqueTID(int start_tid, int limit);

// The first actor of the tid in its hash chain; defactor for tid 0.
AActor *SingleActorFromTID(int tid, AActor *defactor);

// Walks the actors of one TID whose class is searchclass or derives from it.
class DActorIterator : public DObject
{
	DECLARE_CLASS(DActorIterator, DObject)
	HAS_OBJECT_POINTERS
public:
	DActorIterator(int tid = 0, PClass *type = nullptr);

	// The next matching actor; null at the end, which restarts the walk.
	AActor *Next();
	void Reinit();

	TGCPtr<AActor> current;      // the last actor returned
	int searchtid;
	PClass *searchclass;
};

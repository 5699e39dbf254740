// The corpse queue: the bodies that respawned players left, oldest
// replaced first; a collector root, followed by pointer substitution.

#include "gameflow/g_bodyque.h"

#include "playsim/actor.h"

TGCPtr<AActor> bodyque[BODYQUESIZE];
int bodyqueslot;

void MarkBodyQueue()
{
	for (auto &body : bodyque)
		GC::Mark(body);
}

int SubstituteInBodyQueue(DObject *old, DObject *notOld, bool)
{
	int changed = 0;
	for (auto &body : bodyque)
	{
		if (body.ForceGet() != nullptr && static_cast<DObject *>(body.ForceGet()) == old)
		{
			body = static_cast<AActor *>(notOld);
			changed++;
		}
	}
	return changed;
}

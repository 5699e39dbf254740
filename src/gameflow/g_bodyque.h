#pragma once
// The queue of corpses left by respawned players.

#include "objects/dobject.h"

class AActor;

enum
{
	BODYQUESIZE = 32
};

extern TGCPtr<AActor> bodyque[BODYQUESIZE];
// The entry the next corpse goes to, modulo BODYQUESIZE.
extern int bodyqueslot;

// The queue as a collector root and a place of pointer substitution.
void MarkBodyQueue();
int SubstituteInBodyQueue(DObject *old, DObject *notOld, bool scandefaults);

#pragma once
// What the files of the monster decisions share: the generators more than
// one of them draws from (one object per name, so that the draws of a tic
// stay in one order), the turn toward the walking direction and the patrol
// point search.

#include "core/m_random.h"

class AActor;
class PClass;

extern FRandom pr_chase;
extern FRandom pr_newchasedir;
extern FRandom pr_trywalk;
extern FRandom pr_lookylooky;

// Snaps the yaw to a multiple of 45 degrees, then turns it 45 degrees
// toward movedir; nothing for a movedir of none or beyond.
void P_TurnTowardMoveDir(AActor *actor);
// The first actor of the thing ID in its hash chain that is of the class
// (or derives from it); null for thing ID 0 or an unknown class.
AActor *P_FirstOfTIDAndClass(int tid, const char *classname);

#pragma once
// Carrying, lifting, pushing and crushing the actors a moving floor or
// ceiling touches.

#include "core/tarray.h"

class AActor;
struct sector_t;

// One plane move, for the actors it touches.
struct FChangePosition
{
	sector_t *sector = nullptr; // whose plane moved
	double distance = 0;        // how far it moved this time, always positive
	int crush = 0;              // crushing damage; 0 or less crushes nothing
	bool blocked = false;       // some actor did not fit
	bool midtexmove = false;    // a 3D middle texture moved: every actor counts as CANPASS
	bool immediate = false;     // the plane jumped: actors carried along are not interpolated
};

// The stack of actors a push has found; each push handles only the ones it
// appended.
extern TArray<AActor *> intersectors;

// Moves the actors touching the sector after its plane (0 floor, 1 ceiling,
// 2 both, for a 3D middle texture) moved by amt; crunch is the crushing
// damage. isreset skips the closing fake-floor pass. True when an actor did
// not fit.
bool P_ChangeSector(sector_t *sector, int crunch, double amt, int floorOrCeil, bool isreset, bool instant = false);

// Refreshes the actor's floor and ceiling where it stands; whether it fits.
bool P_AdjustFloorCeil(AActor *thing, FChangePosition *cpos);
// Append to intersectors the actors overlapping the actor from above
// (below).
void P_FindAboveIntersectors(AActor *actor);
void P_FindBelowIntersectors(AActor *actor);
// Pushes what stands on (hangs under) the actor along: 0 done, 1 the actor
// itself cannot move, 2 something above (below) cannot be moved.
int P_PushUp(AActor *thing, FChangePosition *cpos);
int P_PushDown(AActor *thing, FChangePosition *cpos);
// Crushes an actor that does not fit.
void P_DoCrunch(AActor *thing, FChangePosition *cpos);
// The four per-actor steps of a plane move.
void PIT_FloorDrop(AActor *thing, FChangePosition *cpos);
void PIT_FloorRaise(AActor *thing, FChangePosition *cpos);
void PIT_CeilingLower(AActor *thing, FChangePosition *cpos);
void PIT_CeilingRaise(AActor *thing, FChangePosition *cpos);

#pragma once
// Line of sight between actors: the reject table, the target's visibility,
// fake floors, then a blockmap trace from the looker's eye that narrows a
// vertical view cone at every line it crosses and follows portals.

#include <cstdint>

class AActor;

// The flags argument of P_CheckSight; scripts use the same values.
enum
{
	SIGHT_IGNOREINVISIBLE = 1,    // no invisibility roll for the target
	SIGHT_PASTANYBLOCKALL = 2,    // with 4: every block-everything line lets sight through
	SIGHT_PASTSCRIPTBLOCKALL = 4, // a block-everything line that runs this map's script on impact lets it through
	SIGHT_IGNOREFAKEFLOORS = 8,   // no height-transfer test; 3D floors that are not solid are ignored
};

// Whether looker sees target. Checks must not nest: the work lists and
// validcount stamps are shared.
bool P_CheckSight(AActor *looker, AActor *target, int flags = 0);

// Ends the statistics of a tic; full (at level start) also forgets the
// slowest tic.
void P_ResetSightCounters(bool full);

// A follow-up trace behind a portal: where along the first trace it starts,
// the view cone there, the way it went (-1 none, 0 down through a floor
// portal, 1 up through a ceiling portal) and the group it runs in.
struct SightTask
{
	double frac;
	double upperSlope, lowerSlope;
	int direction;
	int portalGroup;
};
static_assert(sizeof(SightTask) == 32, "three doubles and two ints");

// The capacities of the two work lists, which grow but are never freed:
// benchmarks read them to see that a timed loop never grew them.
unsigned P_SightListCapacity();

#ifdef THYRREL_TEST_HOOKS
// Test builds only. The observers see every call and its answer and change
// nothing.
struct FSightTestHooks
{
	void (*Observer)(AActor *looker, AActor *target, int flags, bool result) = nullptr;
	void (*ResetObserver)(bool full) = nullptr;
};
extern FSightTestHooks SightTestHooks;
// The size of the task list after the last check.
unsigned P_SightTaskCount();
#endif

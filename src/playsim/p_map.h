#pragma once
// Position checks of the play simulation.

#include "core/vectors.h"

class AActor;
struct FCheckPosition;

// Flags of the floor and ceiling search. FROMABOVE and FROMBELOW are also
// the portal flags of the multi-group blockmap walks' results: the group lay
// above the start, reached through a ceiling portal, or below, through a
// floor portal.
enum
{
	FLOORCEIL_SPAWNPOS = 0x1,
	FLOORCEIL_SAMESECTOR = 0x2,
	FLOORCEIL_3DONLY = 0x4,
	FLOORCEIL_3DLIMIT = 0x8,
	FLOORCEIL_NOPORTALS = 0x10,
	FLOORCEIL_FROMABOVE = 0x20,
	FLOORCEIL_FROMBELOW = 0x40,
	FLOORCEIL_NODROPOFF = 0x100,
};

// The floor and ceiling the actor stands between at its own position, with
// their sectors, textures and the floor's terrain: its sector's, narrowed by
// the openings of the lines its box crosses.
void P_FindFloorCeiling(AActor *actor, int flags = 0);

// Whether the actor fits at pos: tm receives what the check found; with
// actorsonly only other actors are tested.
bool P_CheckPosition(AActor *thing, const DVector2 &pos, FCheckPosition &tm, bool actorsonly = false);
bool P_CheckPosition(AActor *thing, const DVector2 &pos, bool actorsonly = false);

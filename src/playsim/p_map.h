#pragma once
// Position checks of the play simulation.

class AActor;

// Flags of the floor and ceiling search. FROMABOVE and FROMBELOW are also
// the portal flags of the multi-group blockmap walks' results: the group lay
// above the start, reached through a ceiling portal, or below, through a
// floor portal.
enum
{
	FLOORCEIL_SPAWNPOS = 0x1,
	FLOORCEIL_SAMESECTOR = 0x2,
	FLOORCEIL_3DLIMIT = 0x8,
	FLOORCEIL_FROMABOVE = 0x20,
	FLOORCEIL_FROMBELOW = 0x40,
};

// The floor and ceiling the actor stands between, with their sectors,
// textures and the floor's terrain. Until lines, 3D floors and portals take
// part, the planes of the sector at the actor's point.
void P_FindFloorCeiling(AActor *actor, int flags = 0);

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

#include "core/vectors.h"

class FBoundingBox;
struct FCheckPosition;
struct line_t;

// Whether an actor could stand at pos at its current height: true when it
// fits, with the floor, ceiling and drop-off it would have in tm, and the
// special and portal lines its box touches in spechit and portalhit. With
// actorsonly only other actors are tested.
bool P_CheckPosition(AActor *thing, const DVector2 &pos, FCheckPosition &tm, bool actorsonly = false);
bool P_CheckPosition(AActor *thing, const DVector2 &pos, bool actorsonly = false);

// The side of the line (0 front, 1 back) the point lies on, by the play
// simulation's test with its tolerance, or the older fixed-point one where
// compatibility asks for it.
int P_PointOnLineSide(const DVector2 &pos, const line_t *line);

// Whether the box overlaps the line's bounding box and lies on both sides
// of it.
bool P_BoxCrossesLine(const FBoundingBox &box, const line_t *ld);

// Runs the special of a line that blocks mobj as a push or an impact, from
// side.
void P_CheckForPushSpecial(line_t *line, int side, AActor *mobj);

// Whether a script class lets mover and thing collide; each may veto.
bool P_CanCollideWith(AActor *mover, AActor *thing);

// Set while "ffcf" traces the floor and ceiling search.
extern bool ffcf_verbose;

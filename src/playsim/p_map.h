#pragma once
// Position checks of the play simulation.

#include "core/vectors.h"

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
struct line_t;
struct secplane_t;

// Moving an actor and testing where it fits. Until collision exists, their
// least versions record each call in StandInLog and answer what MoveStandIn
// holds; a move or teleport that succeeds does take the actor there.
//
// Moves the actor horizontally to pos with collision; dropoff 0 keeps it off
// ledges, 1 lets it drop; onfloor keeps it on a moving floor. A blocked move
// leaves it in place.
bool P_TryMove(AActor *thing, const DVector2 &pos, int dropoff, const secplane_t *onfloor = nullptr,
    bool missilecheck = false);
// Whether the actor could move there, without moving it. Flags: 1 also the
// drop-off rule, 2 ignore a block by an actor, 4 ignore a block by a line.
bool P_CheckMove(AActor *thing, const DVector2 &pos, int flags = 0);
// Whether the actor fits where it stands; BlockingMobj and BlockingLine
// tell what is in the way.
bool P_TestMobjLocation(AActor *mobj);
// Places the actor at pos, telefragging what stands there when allowed;
// modifyactor false only tests the spot.
bool P_TeleportMove(AActor *thing, const DVector3 &pos, bool telefrag, bool modifyactor = true);

struct FMoveStandIn
{
	bool Moved = true;              // P_TryMove
	bool MoveChecked = true;        // P_CheckMove
	bool Fits = true;               // P_TestMobjLocation
	bool Teleported = true;         // P_TeleportMove
	AActor *BlockingMobj = nullptr; // what a failed test reports in the way
	line_t *BlockingLine = nullptr;
};
extern FMoveStandIn MoveStandIn;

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

// Moving an actor and testing where it fits.
//
// Moves the actor horizontally to pos with collision; dropoff 0 keeps it off
// ledges, 1 lets it drop, 2 lets it jump down toward a lower target; onfloor
// keeps it on a moving floor; missilecheck exempts a just-fired missile from
// the drop-off rule. A blocked move leaves it in place, with BlockingMobj
// and BlockingLine telling why. tm is the caller's record, kept over the
// steps of one tic.
bool P_TryMove(AActor *thing, const DVector2 &pos, int dropoff, const secplane_t *onfloor, FCheckPosition &tm,
    bool missilecheck = false);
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
// Telefrags the players and monsters standing where the actor stands;
// mononly spares the players.
void P_PlayerStartStomp(AActor *actor, bool mononly = false);

// Vertical fit: whether no other actor occupies the actor's height range
// where it stands; the one found goes to pOnmobj (with quick the first,
// else the one with the highest top).
bool P_TestMobjZ(AActor *actor, bool quick = true, AActor **pOnmobj = nullptr);
// The actor the actor would stand on (or in) after this tic's vertical
// move, or null; the actor itself does not move.
AActor *P_CheckOnmobj(AActor *thing);
// Moves the actor's z as one tic of vertical movement would, without
// collision.
void P_FakeZMovement(AActor *mo);

// Friction: the part of its speed the actor keeps per tic, with the move
// factor (how strongly its own thrust acts) in movefactor.
double P_GetFriction(const AActor *mo, double *movefactor);
// The move factor, raised on slippery and sludgy floors for a fast actor,
// with the friction in friction.
double P_GetMoveFactor(const AActor *mo, double *friction);

// Slides the actor along the walls in the way of one step of its movement;
// its velocity becomes the clipped move times steps.
void P_SlideMove(AActor *mo, const DVector2 &pos, int numsteps);
// The floor plane a move must keep the actor on, with the move bent onto
// (or pushed back from) a slope; null on flat ground or off the floor.
const secplane_t *P_CheckSlopeWalk(AActor *actor, DVector2 &move);
// Bounces the actor off the wall it ran into; false when it does not
// bounce off walls.
bool P_BounceWall(AActor *mo);
// Bounces the actor off the blocker, from the side or on top; false when
// it is to be treated as blocked.
bool P_BounceActor(AActor *mo, AActor *BlockingMobj, bool ontop);

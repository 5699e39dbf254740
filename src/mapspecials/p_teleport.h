#pragma once
// Teleporting: moving actors at once to a destination spot, to the same
// place along another line, or as a group, with the fog left where they
// vanish and where they appear.

#include "core/vectors.h"

class AActor;
struct line_t;

// Bits of the teleport flag word.
enum
{
	TELEPORT_DESTFOG = 1,
	TELEPORT_SOURCEFOG = 2,
	TELEPORT_KEEPANGLE = 4,
	TELEPORT_KEEPVELOCITY = 8,
	TELEPORT_KEEPHEIGHT = 16,
	TELEPORT_ROTATE = 32,
	TELEPORT_ROTATEINVERSE = 64,
};

// A destination height that stands for the destination's floor.
constexpr double TELEPORT_ONFLOORZ = -2147483648.;

// Spawns the fog of a teleport at pos: the source fog when beforeTele, else
// the destination fog; with setTarget the fog's target is the actor.
void P_SpawnTeleportFog(AActor *mobj, const DVector3 &pos, bool beforeTele = true, bool setTarget = false);

// Moves the actor to pos (its z the on-floor marker for the floor there)
// facing angle, as the flags say; on success angle holds the yaw applied.
bool P_Teleport(AActor *thing, DVector3 pos, DAngle &angle, int flags);

// The destination of a teleport by thing ID and sector tag; null for none.
AActor *P_SelectTeleDest(int tid, int tag, bool norandom);

// The teleporter line and script teleport: to a destination spot by thing
// ID and tag. Only the front of a line teleports.
bool EV_Teleport(int tid, int tag, line_t *line, int side, AActor *thing, int flags);
// To the same place along the first other line with the ID, turned with it.
bool EV_SilentLineTeleport(line_t *line, int side, AActor *thing, int id, bool reverse);
// Every actor with tid to a destination by destTid.
bool EV_TeleportOther(int tid, int destTid, bool fog);
// The actors with groupTid (or thing alone) keep their places relative to
// the source spot around the destination spot.
bool EV_TeleportGroup(int groupTid, AActor *thing, int sourceTid, int destTid, bool moveSource, bool fog);
// The same for everything touching the tagged sectors.
bool EV_TeleportSector(int tag, int sourceTid, int destTid, bool fog, int groupTid);

#pragma once
// Sectors whose planes follow a control sector's planes: a mover that moves
// the control's floor or ceiling moves the linked planes by the same amount,
// or by the opposite amount when the link is mirrored.

#include "core/tarray.h"

class DInterpolation;
struct sector_t;

// Link bits of an entry.
enum
{
	LINK_FLOOR = 1,
	LINK_CEILING = 2,
	LINK_FLOORMIRROR = 4,   // only together with LINK_FLOOR
	LINK_CEILINGMIRROR = 8, // only together with LINK_CEILING
};

// Drops a mirror bit that comes without its plane's bit.
int P_NormalizeLinkType(int movetype);

// Moves the planes linked to the sector's floor (ceiling) list by move;
// true when each of them moved. Nothing is undone here: the caller moves
// them back with -move.
bool P_MoveLinkedSectors(sector_t *sector, int crush, double move, bool ceiling, bool instant = false);

// Links the sectors carrying tag to control's floor list (ceiling 0) or
// ceiling list; movetype 0 unlinks them. False when that plane is moving
// or the link type is void.
bool P_AddSectorLinks(sector_t *control, int tag, int ceiling, int movetype);
// Links the front sectors of the linking Static_Init lines with that ID.
void P_AddSectorLinksByID(sector_t *control, int id, int ceiling);

// Appends, with a reference each, the plane interpolations of the sectors
// linked to the control sector's floor (ceiling).
void P_StartLinkedSectorInterpolations(TArray<DInterpolation *> &list, sector_t *sector, bool ceiling);

#pragma once
// The sector portals a level sets up at its start: stacked sectors from
// stack-point things, sky viewpoints of the older kind, and the portals of
// the Sector_SetPortal lines.

class AActor;
struct line_t;

// The portal of one Sector_SetPortal line of type 0 (plain) or 6 (linked):
// from the line's front sector to the front sector of its anchor line, on
// plane 0 (floor), 1 (ceiling) or 2 (both, plain only), given to the
// sectors with the tag; bytealpha in 255ths.
void P_SpawnPortal(line_t *line, int sectortag, int plane, int bytealpha, int type);
// The sky viewpoint of a "SkyCamCompat" thing, given to the sectors that
// the first Sector_SetPortal line of type 2 in its sector names.
void P_SpawnSkybox(AActor *origin);
// The stacked-sector portals of the "StackPoint" things.
void P_SetupPortals();
// One Sector_SetPortal line at level start, by its type.
void P_SpawnSectorPortalLine(line_t *line);

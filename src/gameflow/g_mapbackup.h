#pragma once
// The loaded map's geometry kept for the level snapshots, and the
// serializer forms of the geometry records: a snapshot writes only what
// differs from the map as it was loaded.

#include "core/tarray.h"
#include "maploader/p_setup.h"
#include "maploader/r_defs.h"
#include "mapspecials/po_man.h"
#include "mapspecials/portal.h"

class FSerializer;

// Byte-for-byte copies of the level's lines, sides and sectors made at the
// end of the map load; empty while there is no loaded map.
extern TStaticArray<line_t> BackupLines;
extern TStaticArray<side_t> BackupSides;
extern TStaticArray<sector_t> BackupSectors;

FSerializer &Serialize(FSerializer &arc, const char *key, line_t &line, line_t *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, side_t &side, side_t *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, side_t::part &part, side_t::part *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, sector_t &sec, sector_t *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, sector_t::splane &plane, sector_t::splane *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, secplane_t &plane, secplane_t *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, FLinkedSector &link, FLinkedSector *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, FLinePortal &portal, FLinePortal *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, FSectorPortal &portal, FSectorPortal *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, FPolyObj &poly, FPolyObj *loaded);
FSerializer &Serialize(FSerializer &arc, const char *key, zone_t &zone, zone_t *loaded);

// Records compared member by member, floating-point members by their bits:
// the records' padding need not match, and -0.0 differs from 0.0.
bool SameRecord(const secplane_t &a, const secplane_t &b);
bool SameRecord(const sector_t::splane &a, const sector_t::splane &b);
bool SameRecord(const side_t::part &a, const side_t::part &b);

/*
 * Copies a control sector's light level onto other surfaces. DLightTransfer writes it into the
 * floor or ceiling plane Light of every sector with the target tag, and DWallLightTransfer into
 * the Light of the chosen sides of every line with the target ID. Each constructor puts the
 * thinker on the light-transfer status list, copies once, and then marks the targets absolute with
 * PLANEF_ABSLIGHTING or WALLF_ABSLIGHTING. Tick copies again only when the source level differs
 * from LastLight, so an animated control sector is followed tic by tic.
 */
#include "mapspecials/p_lighttransfers.h"

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_tags.h"
#include "objects/serializer.h"

IMPLEMENT_CLASS(DLightTransfer, false, false)
IMPLEMENT_CLASS(DWallLightTransfer, false, false)

namespace
{

// A plane whose Light replaces the sector's light instead of adding to it.
constexpr uint32_t PLANEF_ABSLIGHTING = 1;

} // namespace

DLightTransfer::DLightTransfer(sector_t *srcSec, int target, bool copyFloor)
    : Source(srcSec), TargetTag(target), CopyFloor(copyFloor), LastLight(srcSec->lightlevel)
{
	ChangeStatNum(STAT_LIGHTTRANSFER);
	DoTransfer(LastLight, target, copyFloor);
	// The light is absolute only once it was given: a plane seen between
	// the two passes would otherwise show its own light on its own.
	const int pos = copyFloor ? sector_t::floor : sector_t::ceiling;
	FSectorTagIterator it(target);
	for (int secnum; (secnum = it.Next()) >= 0;)
		level.sectors[secnum].planes[pos].Flags |= PLANEF_ABSLIGHTING;
}

void DLightTransfer::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "lastlight", LastLight, static_cast<int16_t *>(nullptr));
	::Serialize(arc, "source", Source, static_cast<sector_t **>(nullptr));
	::Serialize(arc, "targettag", TargetTag, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "copyfloor", CopyFloor, static_cast<bool *>(nullptr));
}

void DLightTransfer::Tick()
{
	// A null Source leaves the targets untouched on every tic. Equal levels skip the rewrite, so
	// the targets keep any light set on them directly until the source changes.
	if (Source == nullptr || Source->lightlevel == LastLight)
		return;
	// LastLight is stored first, so the next tic compares against the level the targets now hold.
	LastLight = Source->lightlevel;
	DoTransfer(LastLight, TargetTag, CopyFloor);
}

// Overwrites rather than adds: a true floor picks each tagged sector's floor plane, and false
// picks its ceiling plane. A tag that no sector carries writes nothing.
void DLightTransfer::DoTransfer(int16_t light, int target, bool floor)
{
	const int pos = floor ? sector_t::floor : sector_t::ceiling;
	FSectorTagIterator it(target);
	for (int secnum; (secnum = it.Next()) >= 0;)
		level.sectors[secnum].planes[pos].Light = light;
}

DWallLightTransfer::DWallLightTransfer(sector_t *srcSec, int target, uint8_t flags)
    : Source(srcSec), TargetID(target), Flags(flags), LastLight(srcSec->lightlevel)
{
	ChangeStatNum(STAT_LIGHTTRANSFER);
	DoTransfer(LastLight, target, flags);
	// Example: flags 5 (WLF_SIDE1 | WLF_NOFAKECONTRAST) give the front side WALLF_ABSLIGHTING |
	// WALLF_NOFAKECONTRAST and leave the back side alone.
	const uint8_t wallflags = (flags & WLF_NOFAKECONTRAST) ? (WALLF_ABSLIGHTING | WALLF_NOFAKECONTRAST)
	                                                       : WALLF_ABSLIGHTING;
	FLineIdIterator it(target);
	for (int linenum; (linenum = it.Next()) >= 0;)
	{
		line_t &line = level.lines[linenum];
		// A one-sided line has no back sidedef, so WLF_SIDE2 passes over it instead of writing
		// through null.
		if ((flags & WLF_SIDE1) && line.sidedef[0] != nullptr)
			line.sidedef[0]->Flags |= wallflags;
		if ((flags & WLF_SIDE2) && line.sidedef[1] != nullptr)
			line.sidedef[1]->Flags |= wallflags;
	}
}

void DWallLightTransfer::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "lastlight", LastLight, static_cast<int16_t *>(nullptr));
	::Serialize(arc, "source", Source, static_cast<sector_t **>(nullptr));
	::Serialize(arc, "targetid", TargetID, static_cast<int32_t *>(nullptr));
	::Serialize(arc, "flags", Flags, static_cast<uint8_t *>(nullptr));
}

void DWallLightTransfer::Tick()
{
	if (Source == nullptr || Source->lightlevel == LastLight)
		return;
	LastLight = Source->lightlevel;
	DoTransfer(LastLight, TargetID, Flags);
}

void DWallLightTransfer::DoTransfer(int16_t light, int target, uint8_t flags)
{
	FLineIdIterator it(target);
	for (int linenum; (linenum = it.Next()) >= 0;)
	{
		line_t &line = level.lines[linenum];
		if ((flags & WLF_SIDE1) && line.sidedef[0] != nullptr)
			line.sidedef[0]->Light = light;
		if ((flags & WLF_SIDE2) && line.sidedef[1] != nullptr)
			line.sidedef[1]->Light = light;
	}
}

#pragma once
// A digest of what the play simulation reads of the level and its actors,
// taken before and after a rendered frame: a frame must leave it alone.

#include <cstdint>
#include <cstring>

#include "gameflow/g_level.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "playsim/actor.h"

// FNV-1a over the bytes of the values fed to it.
struct PlayStateDigest
{
	uint64_t hash = 0xcbf29ce484222325ull;

	template<class T> void Add(const T &value)
	{
		unsigned char bytes[sizeof(T)];
		memcpy(bytes, &value, sizeof(T));
		for (unsigned char byte : bytes)
			hash = (hash ^ byte) * 0x100000001b3ull;
	}
	void AddPlane(const secplane_t &plane)
	{
		Add(plane.normal.X), Add(plane.normal.Y), Add(plane.normal.Z), Add(plane.D), Add(plane.negiC);
	}
};

// The line flag the wall code sets on every line it draws, for the map.
inline constexpr uint32_t PlayStateLineMapped = 0x100;

// What the play simulation reads of the level and its actors. The seen
// marks (sector MoreFlags 0x80, subsector 0x2, the lines' mapped flag) are
// left out.
inline uint64_t PlayStateOf()
{
	PlayStateDigest digest;
	for (const sector_t &sector : level.sectors)
	{
		digest.AddPlane(sector.floorplane);
		digest.AddPlane(sector.ceilingplane);
		for (const sector_t::splane &plane : sector.planes)
		{
			digest.Add(plane.Texture.GetIndex()), digest.Add(plane.xOffset), digest.Add(plane.yOffset);
			digest.Add(plane.xScale), digest.Add(plane.yScale), digest.Add(plane.Angle), digest.Add(plane.Flags);
			digest.Add(plane.Light), digest.Add(plane.alpha), digest.Add(plane.TexZ);
		}
		digest.Add(sector.lightlevel), digest.Add(sector.special), digest.Add(uint16_t(sector.MoreFlags & ~0x80));
		digest.Add(sector.Flags), digest.Add(sector.heightsec), digest.Add(sector.ColorMap);
		digest.Add(sector.thinglist), digest.Add(sector.touching_thinglist);
	}
	for (const line_t &line : level.lines)
	{
		digest.Add(line.flags & ~PlayStateLineMapped), digest.Add(line.special), digest.Add(line.frontsector), digest.Add(line.backsector);
		digest.Add(line.v1->x), digest.Add(line.v1->y), digest.Add(line.v2->x), digest.Add(line.v2->y);
	}
	for (const side_t &side : level.sides)
	{
		for (const side_t::part &part : side.textures)
			digest.Add(part.texture.GetIndex()), digest.Add(part.xOffset), digest.Add(part.yOffset);
		digest.Add(side.Light), digest.Add(side.Flags), digest.Add(side.sector);
	}
	for (const sector_t &sector : level.sectors)
	{
		for (AActor *actor = sector.thinglist; actor != nullptr; actor = actor->snext)
		{
			digest.Add(actor->pos.X), digest.Add(actor->pos.Y), digest.Add(actor->pos.Z);
			digest.Add(actor->Floorclip), digest.Add(actor->floorz), digest.Add(actor->ceilingz);
			digest.Add(actor->Sector), digest.Add(actor->flags), digest.Add(actor->flags2);
		}
	}
	// The busy mark of a sector portal is set and cleared within the
	// rendering of that portal.
	for (const FSectorPortal &portal : level.sectorPortals)
		digest.Add(portal.mFlags), digest.Add(portal.mDisplacement.X), digest.Add(portal.mDisplacement.Y);
	return digest.hash;
}


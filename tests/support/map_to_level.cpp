/*
 * Copies a map description's records into the global level's vertex, sector, side and line arrays.
 * It then offers the node builder a view of those arrays and the polyobject start things in the
 * builder's units. PutMapIntoLevel must run first, because NodeBuilderView reads the arrays' data
 * and sizes as they are at the moment it is called.
 */
#include "support/map_to_level.h"

#include "gameflow/g_level.h"
#include "support/map_generator.h"

void PutMapIntoLevel(const MapDesc &map)
{
	level.vertexes.Resize(unsigned(map.vertices.size()));
	for (size_t i = 0; i < map.vertices.size(); i++)
		level.vertexes[i] = {double(map.vertices[i].x), double(map.vertices[i].y)};
	level.sectors.Resize(unsigned(map.sectors.size()));
	for (size_t i = 0; i < map.sectors.size(); i++)
		level.sectors[i].sectornum = int(i);
	level.sides.Resize(unsigned(map.sidedefs.size()));
	for (size_t i = 0; i < map.sidedefs.size(); i++)
	{
		level.sides[i].sector = &level.sectors[map.sidedefs[i].sector];
		level.sides[i].Index = int(i);
	}
	level.lines.Resize(unsigned(map.linedefs.size()));
	for (size_t i = 0; i < map.linedefs.size(); i++)
	{
		const MapLinedef &ml = map.linedefs[i];
		line_t &line = level.lines[i];
		line.v1 = &level.vertexes[ml.v1];
		line.v2 = &level.vertexes[ml.v2];
		line.dx = line.v2->x - line.v1->x;
		line.dy = line.v2->y - line.v1->y;
		line.flags = ml.flags;
		line.special = ml.special;
		for (int a = 0; a < 5; a++)
			line.args[a] = ml.args[a];
		for (int s = 0; s < 2; s++)
		{
			const uint16_t side = s == 0 ? ml.front : ml.back;
			// A missing side leaves that slot and its sector untouched, so a one-sided line gets
			// no back sector here.
			if (side == NO_SIDEDEF)
				continue;
			line.sidedef[s] = &level.sides[side];
			line.sidedef[s]->linedef = &line;
			(s == 0 ? line.frontsector : line.backsector) = line.sidedef[s]->sector;
		}
	}
}

FNodeBuilder::FLevel NodeBuilderView()
{
	FNodeBuilder::FLevel view;
	view.Vertices = level.vertexes.Data();
	view.NumVertices = int(level.vertexes.Size());
	view.Sides = level.sides.Data();
	view.NumSides = int(level.sides.Size());
	view.Lines = level.lines.Data();
	view.NumLines = int(level.lines.Size());
	view.FindMapBounds();
	return view;
}

void PolyStartsOf(const MapDesc &map, TArray<FNodeBuilder::FPolyStart> &spots,
    TArray<FNodeBuilder::FPolyStart> &anchors)
{
	for (const MapThing &t : map.things)
	{
		// Map units become 16.16 fixed point: x = 64 gives 64 * 65536 = 4194304. Things of any
		// other type are skipped.
		const FNodeBuilder::FPolyStart start{t.angle, int32_t(t.x) * 65536, int32_t(t.y) * 65536};
		if (t.type == GEN_POLY_ANCHOR)
			anchors.Push(start);
		else if (t.type == GEN_POLY_SPOT)
			spots.Push(start);
	}
}

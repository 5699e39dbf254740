/*
 * Builds test maps: MapZip stores a map's WAD in a zip under maps/, and SingleRoomMap adds
 * hand-made BSP lumps for a single room.
 */
#include "support/map_builder.h"

#include "support/zip_builder.h"

Bytes MapZip(const MapDesc &map, const std::string &name)
{
	return ZipBuilder().Stored("maps/" + name + ".wad", map.Wad(name)).Build();
}

MapDesc SingleRoomMap(int16_t x0, int16_t y0, int16_t x1, int16_t y1)
{
	MapDesc map;
	map.AddRoom(x0, y0, x1, y1, 0, 128);
	std::vector<MapSeg> segs;
	// One seg per wall, numbered as its line, all in the single subsector that starts at seg 0.
	for (size_t i = 0; i < map.linedefs.size(); i++)
	{
		const MapLinedef &line = map.linedefs[i];
		MapSeg seg;
		seg.v1 = line.v1;
		seg.v2 = line.v2;
		seg.line = uint16_t(i);
		seg.angle = SegAngle(map.vertices[line.v1], map.vertices[line.v2]);
		segs.push_back(seg);
	}
	map.raw["SEGS"] = SegsLump(segs);
	map.raw["SSECTORS"] = SubsectorsLump({{uint16_t(segs.size()), 0}});
	map.raw["NODES"] = NodesLump({});
	return map;
}

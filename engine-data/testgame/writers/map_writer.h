#pragma once
// The map writer shared by the test game's generator and the tests: plain
// records in, the marker and the map's lumps out, little-endian, in the
// order a map's lumps follow their marker; the same map as UYMF text; and
// the prebuilt BSP lumps. Tests may replace any lump with raw bytes, add the
// optional ones, leave lumps out or reorder them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "writers/wad_writer.h"

constexpr uint16_t NO_SIDEDEF = 0xFFFF;

struct MapVertex
{
	int16_t x, y;
};

struct MapSector
{
	int16_t floor = 0, ceiling = 128;
	std::string floortex = "FLOOR", ceilingtex = "CEILING";
	int16_t light = 160, special = 0, tag = 0;
};

struct MapSidedef
{
	int16_t xoffset = 0, yoffset = 0;
	std::string top = "-", bottom = "-", middle = "WALL";
	int16_t sector = 0;
};

// Yelk lines carry special and tag, Orsek lines special and five args.
struct MapLinedef
{
	uint16_t v1 = 0, v2 = 0;
	uint16_t flags = 0;
	int16_t special = 0;
	int16_t tag = 0;
	uint8_t args[5] = {};
	uint16_t front = NO_SIDEDEF, back = NO_SIDEDEF;
};

struct MapThing
{
	int16_t x = 0, y = 0, angle = 0, type = 0, flags = 7;
	// The Orsek layout's fields.
	int16_t id = 0, z = 0;
	uint8_t special = 0;
	uint8_t args[5] = {};
};

using MapLumps = std::vector<std::pair<std::string, Bytes>>;

struct MapDesc
{
	std::vector<MapVertex> vertices;
	std::vector<MapSector> sectors;
	std::vector<MapSidedef> sidedefs;
	std::vector<MapLinedef> linedefs;
	std::vector<MapThing> things;
	// The Orsek layout: 16-byte lines, 20-byte things and a BEHAVIOR lump.
	bool orsek = false;
	// Bytes that replace a generated lump, or add an optional one (SEGS,
	// SSECTORS, NODES, REJECT, BLOCKMAP, BEHAVIOR).
	std::map<std::string, Bytes> raw;
	// Lumps left out.
	std::set<std::string> omit;
	// The marker lump's own data, which is empty when this is.
	Bytes header;

	// A rectangular sector with its four vertices, sides and one-sided lines,
	// the inside on each line's right; returns the sector's number.
	int AddRoom(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t floor, int16_t ceiling);
	// The wall the two rooms share becomes one two-sided line: the first
	// room's line gets the second room's side as its back, the second room's
	// line goes, and both sides lose their middle texture.
	void JoinRooms(int first, int second);

	// The lumps after the marker, in the order a map's lumps follow it.
	MapLumps Lumps() const;
	// Marker and lumps appended to the WAD.
	void AddTo(WadBuilder &wad, const std::string &marker) const;
	// A WAD holding only this map.
	Bytes Wad(const std::string &marker) const;
};

// The same map as UYMF text. Line specials, tags and thing flags are written
// as the map's binary layout means them; hooks add raw key lines to any
// block, raw text around the blocks, and the lumps that may follow TEXTMAP.
struct TextMapOptions
{
	// The namespace statement's value; empty writes no statement.
	std::string ns = "Yelk";
	// Raw lines added at the end of a block, by block name and number:
	// {{"sector", 0}, {"lightlevel = 40000;"}}.
	std::map<std::pair<std::string, int>, std::vector<std::string>> extra;
	// Raw text before the first block and after the last.
	std::string before, after;
	// YNODES, BEHAVIOR or DIALOGUE, written between TEXTMAP and ENDMAP in
	// that order.
	std::map<std::string, Bytes> lumps;
};

std::string TextMap(const MapDesc &map, const TextMapOptions &options = {});
// TEXTMAP, the optional lumps and ENDMAP, for after the marker.
MapLumps TextMapLumps(const MapDesc &map, const TextMapOptions &options = {});
void AddTextMapTo(WadBuilder &wad, const std::string &marker, const MapDesc &map, const TextMapOptions &options = {});
Bytes TextMapWad(const std::string &marker, const MapDesc &map, const TextMapOptions &options = {});

// Records of the prebuilt BSP lumps. Plain records have 16-bit indices;
// xNd4 ones 32-bit vertex, first-seg and child numbers, and a NODES lump that
// starts with "xNd4" and four zero bytes.
struct MapSeg
{
	uint32_t v1 = 0, v2 = 0;
	uint16_t angle = 0; // the high 16 bits of the binary angle
	uint16_t line = 0;
	int16_t side = 0;
};

struct MapSubsector
{
	uint16_t numsegs = 0;
	uint32_t firstseg = 0;
};

struct MapNode
{
	int16_t x = 0, y = 0, dx = 0, dy = 0;
	int16_t bbox[2][4] = {};
	uint32_t children[2] = {}; // bit 15 (xNd4: bit 31) marks a subsector
};

Bytes SegsLump(const std::vector<MapSeg> &segs, bool xnd4 = false);
Bytes SubsectorsLump(const std::vector<MapSubsector> &subsectors, bool xnd4 = false);
Bytes NodesLump(const std::vector<MapNode> &nodes, bool xnd4 = false);
// The high 16 bits of the binary angle of the direction from a to b.
uint16_t SegAngle(MapVertex a, MapVertex b);

// Extended node data after its magic: the map's own vertex count and the
// added vertices (16.16), each subsector's seg count, the segs and the nodes.
// Type 0 segs carry v1 and v2; GL types (1 to 3) v1 and the partner.
struct YSeg
{
	uint32_t v1 = 0, v2 = 0;
	uint32_t line = 0;
	uint8_t side = 0;
};

struct YNode
{
	int32_t x = 0, y = 0, dx = 0, dy = 0; // types 0 to 2 write the low 16 bits
	int16_t bbox[2][4] = {};
	uint32_t children[2] = {}; // bit 31 marks a subsector
};

struct YNodeData
{
	uint32_t ownVertices = 0;
	std::vector<std::pair<int32_t, int32_t>> addedVertices;
	std::vector<uint32_t> subsectorSegs;
	std::vector<YSeg> segs;
	std::vector<YNode> nodes;
	int64_t segCount = -1; // -1: the number of segs
};

Bytes ExtendedNodes(const YNodeData &data, int type);
// The magic, then the data; for a magic starting with 'Y' the data is one
// zlib stream.
Bytes ExtendedNodeLump(const std::string &magic, const YNodeData &data, int type);

// GL node lumps. Version 2 segs are 10 bytes with 16-bit numbers (bit 15 of
// a vertex marks a GL vertex); versions 3 and 5 16 bytes with 32-bit
// vertices and partners (bit 30 or 31). Version 3 seg and subsector lumps
// start with "gNd3"; version 5 nodes have 32-bit children.
struct GLSeg
{
	uint32_t v1 = 0, v2 = 0;
	uint16_t line = 0xFFFF, side = 0;
	uint32_t partner = 0xFFFFFFFF;
};

Bytes GLVertexLump(const std::string &magic, const std::vector<std::pair<int32_t, int32_t>> &vertices);
Bytes GLSegsLump(const std::vector<GLSeg> &segs, int version);
Bytes GLSubsectorsLump(const std::vector<MapSubsector> &subsectors, int version);
Bytes GLNodesLump(const std::vector<MapNode> &nodes, int version);

// The map of a 256-unit square room (sector 0, floor 0, ceiling 128) with a
// player 1 start in its middle, and the BSP of one subsector of its four
// segs with an empty NODES lump.
MapDesc FirstTestMap();

// The lump's bytes in a built map.
const Bytes &FindLump(const MapLumps &lumps, const std::string &name);

/*
 * Turns a MapDesc into binary map lumps, into node lumps in several formats, and into a text map.
 * Each binary lump helper appends fixed-size little-endian records for one list, and the orsek
 * flag chooses the layout. MapDesc::Lumps puts them in order, lets raw bytes replace a lump and
 * skips the omitted ones; AddTo and Wad place them after a marker in a WadBuilder. AddRoom and
 * JoinRooms grow the geometry that FirstTestMap and the writers read. TextWriter gathers blocks of
 * text and appends extra lines per block name and occurrence.
 */
#include "writers/map_writer.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>


namespace
{

// Writes the low 16 bits little-endian. A negative value keeps its two's-complement bits, so -1
// gives FF FF.
void Append16(Bytes &bytes, int value)
{
	bytes.push_back(uint8_t(value & 0xFF));
	bytes.push_back(uint8_t((value >> 8) & 0xFF));
}

// Longer names are cut to 8 bytes and shorter ones are NUL-padded.
void AppendName(Bytes &bytes, const std::string &name)
{
	for (size_t i = 0; i < 8; i++)
		bytes.push_back(i < name.size() ? uint8_t(name[i]) : 0);
}

Bytes VertexLump(const MapDesc &map)
{
	Bytes bytes;
	for (const MapVertex &v : map.vertices)
	{
		Append16(bytes, v.x);
		Append16(bytes, v.y);
	}
	return bytes;
}

Bytes SectorLump(const MapDesc &map)
{
	Bytes bytes;
	for (const MapSector &s : map.sectors)
	{
		Append16(bytes, s.floor);
		Append16(bytes, s.ceiling);
		AppendName(bytes, s.floortex);
		AppendName(bytes, s.ceilingtex);
		Append16(bytes, s.light);
		Append16(bytes, s.special);
		Append16(bytes, s.tag);
	}
	return bytes;
}

Bytes SidedefLump(const MapDesc &map)
{
	Bytes bytes;
	for (const MapSidedef &s : map.sidedefs)
	{
		Append16(bytes, s.xoffset);
		Append16(bytes, s.yoffset);
		AppendName(bytes, s.top);
		AppendName(bytes, s.bottom);
		AppendName(bytes, s.middle);
		Append16(bytes, s.sector);
	}
	return bytes;
}

Bytes LinedefLump(const MapDesc &map)
{
	Bytes bytes;
	for (const MapLinedef &l : map.linedefs)
	{
		Append16(bytes, l.v1);
		Append16(bytes, l.v2);
		Append16(bytes, l.flags);
		// The orsek layout gives 16-byte lines (a one-byte special and five arg bytes in place of
		// the 16-bit special and tag); the other layout gives 14-byte lines.
		if (map.orsek)
		{
			bytes.push_back(uint8_t(l.special));
			bytes.insert(bytes.end(), l.args, l.args + 5);
		}
		else
		{
			Append16(bytes, l.special);
			Append16(bytes, l.tag);
		}
		Append16(bytes, l.front);
		Append16(bytes, l.back);
	}
	return bytes;
}

Bytes ThingLump(const MapDesc &map)
{
	Bytes bytes;
	for (const MapThing &t : map.things)
	{
		// The orsek layout gives 20-byte things, adding id, z, special and five args; the other
		// layout gives 10-byte things.
		if (map.orsek)
			Append16(bytes, t.id);
		Append16(bytes, t.x);
		Append16(bytes, t.y);
		if (map.orsek)
			Append16(bytes, t.z);
		Append16(bytes, t.angle);
		Append16(bytes, t.type);
		Append16(bytes, t.flags);
		if (map.orsek)
		{
			bytes.push_back(t.special);
			bytes.insert(bytes.end(), t.args, t.args + 5);
		}
	}
	return bytes;
}

} // namespace

int MapDesc::AddRoom(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t floor, int16_t ceiling)
{
	// Each room adds one sector, four vertices, four sides and four blocking one-sided lines. The
	// returned sector index is what JoinRooms takes.
	const int sector = int(sectors.size());
	MapSector s;
	s.floor = floor;
	s.ceiling = ceiling;
	sectors.push_back(s);
	// Clockwise, so that the inside is on every line's right.
	const uint16_t first = uint16_t(vertices.size());
	vertices.push_back({x0, y0});
	vertices.push_back({x0, y1});
	vertices.push_back({x1, y1});
	vertices.push_back({x1, y0});
	for (uint16_t i = 0; i < 4; i++)
	{
		MapSidedef side;
		side.sector = int16_t(sector);
		MapLinedef line;
		line.v1 = uint16_t(first + i);
		line.v2 = uint16_t(first + (i + 1) % 4);
		line.flags = 1; // blocking
		// front is read before the push_back, so it is the index of the side pushed next.
		line.front = uint16_t(sidedefs.size());
		sidedefs.push_back(side);
		linedefs.push_back(line);
	}
	return sector;
}

void MapDesc::JoinRooms(int first, int second)
{
	auto sectorOf = [&](const MapLinedef &l) { return sidedefs[l.front].sector; };
	auto same = [&](uint16_t a, uint16_t b) { return vertices[a].x == vertices[b].x && vertices[a].y == vertices[b].y; };
	// Finds a line of the first room and a line of the second whose end points match in reverse
	// order. Points are compared by coordinates because each room has its own vertices. The first
	// line takes the second's side as its back, and the second line is dropped. Only one shared
	// wall is joined per call.
	for (MapLinedef &a : linedefs)
	{
		if (sectorOf(a) != first)
			continue;
		for (size_t j = 0; j < linedefs.size(); j++)
		{
			MapLinedef &b = linedefs[j];
			if (sectorOf(b) != second || !same(a.v1, b.v2) || !same(a.v2, b.v1))
				continue;
			a.back = b.front;
			a.flags = 4; // two-sided
			sidedefs[a.front].middle = "-";
			sidedefs[a.back].middle = "-";
			// Erasing shifts the lines after j, but the method returns at once, so neither a nor
			// the loop is used afterwards.
			linedefs.erase(linedefs.begin() + long(j));
			return;
		}
	}
	// Also thrown when either room has no lines, or when the matching lines lie the wrong way
	// round.
	throw std::logic_error("the rooms share no wall");
}

MapLumps MapDesc::Lumps() const
{
	// This table fixes the classic lump order. The empty entries are only placeholders for raw
	// bytes.
	const std::pair<const char *, Bytes> generated[] = {
		{"THINGS", ThingLump(*this)},
		{"LINEDEFS", LinedefLump(*this)},
		{"SIDEDEFS", SidedefLump(*this)},
		{"VERTEXES", VertexLump(*this)},
		{"SEGS", {}},
		{"SSECTORS", {}},
		{"NODES", {}},
		{"SECTORS", SectorLump(*this)},
		{"REJECT", {}},
		{"BLOCKMAP", {}},
		{"BEHAVIOR", {}},
	};
	const std::set<std::string> optional = {"SEGS", "SSECTORS", "NODES", "REJECT", "BLOCKMAP", "BEHAVIOR"};
	MapLumps lumps;
	for (const auto &[name, bytes] : generated)
	{
		// omit takes priority over raw. A raw entry replaces any lump, even an optional one that
		// would otherwise be left out. In the orsek layout BEHAVIOR is kept, but empty.
		if (omit.count(name))
			continue;
		auto replaced = raw.find(name);
		if (replaced != raw.end())
			lumps.emplace_back(name, replaced->second);
		else if (std::string(name) == "BEHAVIOR" && orsek)
			lumps.emplace_back(name, Bytes());
		else if (!optional.count(name))
			lumps.emplace_back(name, bytes);
	}
	return lumps;
}

void MapDesc::AddTo(WadBuilder &wad, const std::string &marker) const
{
	// A non-empty header becomes the marker lump's contents.
	if (header.empty())
		wad.Marker(marker);
	else
		wad.Lump(marker, header);
	for (const auto &[name, bytes] : Lumps())
		wad.Lump(name, bytes);
}

Bytes MapDesc::Wad(const std::string &marker) const
{
	WadBuilder wad;
	AddTo(wad, marker);
	return wad.Build();
}

// Builds one 256-square room with a player start at its middle, plus hand-made node data. There is
// one seg per wall, in line order, all in a single subsector starting at seg 0, and the NODES lump
// is empty.
MapDesc FirstTestMap()
{
	MapDesc map;
	map.AddRoom(0, 0, 256, 256, 0, 128);
	MapThing start;
	start.x = 128;
	start.y = 128;
	start.type = 1;
	map.things.push_back(start);

	std::vector<MapSeg> segs;
	for (size_t i = 0; i < map.linedefs.size(); i++)
	{
		const MapLinedef &line = map.linedefs[i];
		segs.push_back({line.v1, line.v2, SegAngle(map.vertices[line.v1], map.vertices[line.v2]), uint16_t(i), 0});
	}
	// Storing these through raw makes Lumps emit them in place of its empty optional entries.
	map.raw["SEGS"] = SegsLump(segs);
	map.raw["SSECTORS"] = SubsectorsLump({{uint16_t(segs.size()), 0}});
	map.raw["NODES"] = Bytes();
	return map;
}

// Turns the direction from a to b into a binary angle, where a full turn is 2^32, and keeps the
// top 16 bits. Straight up (dx 0, dy 256) is a quarter turn, 0x40000000, which gives 0x4000.
uint16_t SegAngle(MapVertex a, MapVertex b)
{
	double turns = std::atan2(double(b.y - a.y), double(b.x - a.x)) / (2 * M_PI);
	if (turns < 0)
		turns += 1;
	// The mask folds a turn that rounds to exactly 1.0 back to 0.
	const uint32_t angle = uint32_t(std::llround(turns * 4294967296.0) & 0xFFFFFFFF);
	return uint16_t(angle >> 16);
}

namespace
{

void Append32(Bytes &bytes, uint32_t value)
{
	Append16(bytes, int(value & 0xFFFF));
	Append16(bytes, int(value >> 16));
}

} // namespace

// Each seg takes 12 bytes, or 16 with xnd4, whose vertex numbers are 32-bit. The last int16 is
// always 0.
Bytes SegsLump(const std::vector<MapSeg> &segs, bool xnd4)
{
	Bytes bytes;
	for (const MapSeg &seg : segs)
	{
		if (xnd4)
		{
			Append32(bytes, seg.v1);
			Append32(bytes, seg.v2);
		}
		else
		{
			Append16(bytes, int(seg.v1));
			Append16(bytes, int(seg.v2));
		}
		Append16(bytes, seg.angle);
		Append16(bytes, seg.line);
		Append16(bytes, seg.side);
		Append16(bytes, 0);
	}
	return bytes;
}

Bytes SubsectorsLump(const std::vector<MapSubsector> &subsectors, bool xnd4)
{
	Bytes bytes;
	for (const MapSubsector &sub : subsectors)
	{
		Append16(bytes, sub.numsegs);
		if (xnd4)
			Append32(bytes, sub.firstseg);
		else
			Append16(bytes, int(sub.firstseg));
	}
	return bytes;
}

Bytes NodesLump(const std::vector<MapNode> &nodes, bool xnd4)
{
	Bytes bytes;
	// The xnd4 form begins with its magic and a zero 32-bit word, and its child numbers are 32-bit
	// instead of 16.
	if (xnd4)
	{
		for (char c : std::string("xNd4"))
			bytes.push_back(uint8_t(c));
		Append32(bytes, 0);
	}
	for (const MapNode &node : nodes)
	{
		for (int value : {node.x, node.y, node.dx, node.dy})
			Append16(bytes, value);
		for (const auto &box : node.bbox)
		{
			for (int16_t value : box)
				Append16(bytes, value);
		}
		for (uint32_t child : node.children)
		{
			if (xnd4)
				Append32(bytes, child);
			else
				Append16(bytes, int(child));
		}
	}
	return bytes;
}

// Writes the body of an extended node lump in this order: vertex counts and added vertices,
// per-subsector seg counts, segs, then nodes. At type 1 or below the seg line is 16 bits, and
// above 1 it is 32. Only type 3 stores the node partition lines as 32-bit values.
Bytes ExtendedNodes(const YNodeData &data, int type)
{
	Bytes bytes;
	Append32(bytes, data.ownVertices);
	Append32(bytes, uint32_t(data.addedVertices.size()));
	for (const auto &[x, y] : data.addedVertices)
	{
		Append32(bytes, uint32_t(x));
		Append32(bytes, uint32_t(y));
	}
	Append32(bytes, uint32_t(data.subsectorSegs.size()));
	for (uint32_t count : data.subsectorSegs)
		Append32(bytes, count);
	// A segCount that is not negative is written in place of the real count, so the count can
	// differ from the segs that follow.
	Append32(bytes, data.segCount >= 0 ? uint32_t(data.segCount) : uint32_t(data.segs.size()));
	for (const YSeg &seg : data.segs)
	{
		Append32(bytes, seg.v1);
		Append32(bytes, seg.v2);
		if (type <= 1)
			Append16(bytes, int(seg.line & 0xFFFF));
		else
			Append32(bytes, seg.line);
		bytes.push_back(seg.side);
	}
	Append32(bytes, uint32_t(data.nodes.size()));
	for (const YNode &node : data.nodes)
	{
		for (int32_t value : {node.x, node.y, node.dx, node.dy})
		{
			if (type == 3)
				Append32(bytes, uint32_t(value));
			else
				Append16(bytes, value);
		}
		for (const auto &box : node.bbox)
		{
			for (int16_t value : box)
				Append16(bytes, value);
		}
		Append32(bytes, node.children[0]);
		Append32(bytes, node.children[1]);
	}
	return bytes;
}

Bytes ExtendedNodeLump(const std::string &magic, const YNodeData &data, int type)
{
	Bytes bytes(magic.begin(), magic.end());
	Bytes body = ExtendedNodes(data, type);
	// A magic starting with 'Y' means a compressed body. It is zlib-compressed into a
	// compressBound-sized buffer, which is then cut to the size that compress reports. The magic
	// itself stays uncompressed.
	if (magic[0] == 'Y')
	{
		uLongf size = compressBound(uLong(body.size()));
		Bytes packed(size);
		compress(packed.data(), &size, body.data(), uLong(body.size()));
		packed.resize(size);
		body = packed;
	}
	bytes.insert(bytes.end(), body.begin(), body.end());
	return bytes;
}

Bytes GLVertexLump(const std::string &magic, const std::vector<std::pair<int32_t, int32_t>> &vertices)
{
	Bytes bytes(magic.begin(), magic.end());
	for (const auto &[x, y] : vertices)
	{
		Append32(bytes, uint32_t(x));
		Append32(bytes, uint32_t(y));
	}
	return bytes;
}

// Version 2 writes every field as 16 bits, 10 bytes per seg. Other versions write 32-bit vertices
// and partner, 16 bytes per seg, and version 3 adds its magic first.
Bytes GLSegsLump(const std::vector<GLSeg> &segs, int version)
{
	Bytes bytes;
	if (version == 3)
		bytes = TextBytes("gNd3");
	for (const GLSeg &seg : segs)
	{
		if (version == 2)
		{
			for (uint32_t value : {seg.v1, seg.v2, uint32_t(seg.line), uint32_t(seg.side), seg.partner})
				Append16(bytes, int(value & 0xFFFF));
			continue;
		}
		Append32(bytes, seg.v1);
		Append32(bytes, seg.v2);
		Append16(bytes, seg.line);
		Append16(bytes, seg.side);
		Append32(bytes, seg.partner);
	}
	return bytes;
}

// Version 2 uses 16-bit fields; the other versions use 32-bit fields, with the magic first for
// version 3.
Bytes GLSubsectorsLump(const std::vector<MapSubsector> &subsectors, int version)
{
	Bytes bytes;
	if (version == 3)
		bytes = TextBytes("gNd3");
	for (const MapSubsector &sub : subsectors)
	{
		if (version == 2)
		{
			Append16(bytes, sub.numsegs);
			Append16(bytes, int(sub.firstseg));
		}
		else
		{
			Append32(bytes, sub.numsegs);
			Append32(bytes, sub.firstseg);
		}
	}
	return bytes;
}

Bytes GLNodesLump(const std::vector<MapNode> &nodes, int version)
{
	// Version 5 borrows the xnd4 layout for its 32-bit children but drops that layout's 8-byte
	// header.
	Bytes bytes = NodesLump(nodes, version == 5);
	if (version == 5)
		bytes.erase(bytes.begin(), bytes.begin() + 8);
	return bytes;
}

// Returns the first lump with that name, as a reference into lumps, which must outlive it.
const Bytes &FindLump(const MapLumps &lumps, const std::string &name)
{
	for (const auto &lump : lumps)
	{
		if (lump.first == name)
			return lump.second;
	}
	throw std::out_of_range("no lump " + name);
}

namespace
{

// Binary line flag bits 0 to 8 and their keys.
const char *const LineFlagKeys[] = {"blocking", "blockmonsters", "twosided", "dontpegtop", "dontpegbottom", "secret",
	"blocksound", "dontdraw", "mapped"};

// Collects text block by block. End inserts the Options.extra lines keyed by block name and by how
// many blocks of that name came before, so {"linedef", 2} goes into the third linedef block.
class TextWriter
{
public:
	TextWriter(const TextMapOptions &options) : Options(options) {}

	void Begin(const std::string &block)
	{
		Text += block + "\n{\n";
		Block = block;
	}

	template<class T> void Key(const std::string &key, const T &value) { Text += key + " = " + Value(value) + ";\n"; }
	void Bool(const std::string &key) { Text += key + " = true;\n"; }

	void End()
	{
		auto extra = Options.extra.find({Block, Count[Block]});
		if (extra != Options.extra.end())
		{
			for (const std::string &line : extra->second)
				Text += line + "\n";
		}
		Count[Block]++;
		Text += "}\n\n";
	}

	std::string Text;

private:
	static std::string Value(const std::string &text) { return "\"" + text + "\""; }
	static std::string Value(const char *text) { return Value(std::string(text)); }
	static std::string Value(int number) { return std::to_string(number); }

	// A reference, so the options must outlive the writer.
	const TextMapOptions &Options;
	std::string Block;
	std::map<std::string, int> Count;
};

void WriteThing(TextWriter &out, const MapThing &t, bool orsek)
{
	out.Begin("thing");
	if (orsek && t.id != 0)
		out.Key("id", t.id);
	out.Key("x", t.x);
	out.Key("y", t.y);
	if (orsek && t.z != 0)
		out.Key("height", t.z);
	out.Key("angle", t.angle);
	out.Key("type", t.type);
	// Both layouts: bit 0 easy (skills 1 and 2), bit 1 medium (3), bit 2
	// hard (4 and 5), bit 3 ambush.
	const char *const skills[][2] = {{"skill1", "skill2"}, {"skill3", nullptr}, {"skill4", "skill5"}};
	// With flags 5 (bits 0 and 2) this writes skill1, skill2, skill4 and skill5.
	for (int i = 0; i < 3; i++)
	{
		if (t.flags & (1 << i))
		{
			for (const char *skill : skills[i])
			{
				if (skill != nullptr)
					out.Bool(skill);
			}
		}
	}
	if (t.flags & 0x8)
		out.Bool("ambush");
	if (orsek)
	{
		if (t.flags & 0x10)
			out.Bool("dormant");
		for (int i = 0; i < 3; i++)
		{
			// The class bits are 0x20, 0x40 and 0x80, and the mode bits below are 0x100, 0x200 and
			// 0x400.
			if (t.flags & (0x20 << i))
				out.Bool("class" + std::to_string(i + 1));
		}
		const char *const modes[] = {"single", "coop", "dm"};
		for (int i = 0; i < 3; i++)
		{
			if (t.flags & (0x100 << i))
				out.Bool(modes[i]);
		}
		if (t.special != 0)
			out.Key("special", t.special);
		for (int i = 0; i < 5; i++)
		{
			if (t.args[i] != 0)
				out.Key("arg" + std::to_string(i), t.args[i]);
		}
	}
	else
	{
		// The Yelk layout's bits say where a thing is absent.
		if (!(t.flags & 0x10))
			out.Bool("single");
		if (!(t.flags & 0x20))
			out.Bool("dm");
		if (!(t.flags & 0x40))
			out.Bool("coop");
		if (t.flags & 0x80)
			out.Bool("friend");
	}
	out.End();
}

void WriteLine(TextWriter &out, const MapLinedef &l, bool orsek)
{
	out.Begin("linedef");
	out.Key("v1", l.v1);
	out.Key("v2", l.v2);
	if (l.front != NO_SIDEDEF)
		out.Key("sidefront", l.front);
	if (l.back != NO_SIDEDEF)
		out.Key("sideback", l.back);
	// Bit n maps to LineFlagKeys[n], so flags 5 gives blocking and twosided.
	for (int bit = 0; bit < 9; bit++)
	{
		if (l.flags & (1 << bit))
			out.Bool(LineFlagKeys[bit]);
	}
	if (l.special != 0)
		out.Key("special", l.special);
	if (orsek)
	{
		for (int i = 0; i < 5; i++)
		{
			if (l.args[i] != 0)
				out.Key("arg" + std::to_string(i), l.args[i]);
		}
		// The binary layout's repeat bit and the way its special is set
		// off (bits 10 to 12).
		if (l.flags & 0x200)
			out.Bool("repeatspecial");
		const char *const activations[] = {"playercross", "playeruse", "monstercross", "impact", "playerpush",
			"missilecross"};
		// For example, flags 0x0C00 give activation 3, which is impact. The values 6 and 7 have no
		// key and write nothing.
		const unsigned activation = (l.flags >> 10) & 7;
		if (l.special != 0 && activation < 6)
			out.Bool(activations[activation]);
	}
	else if (l.tag != 0)
	{
		// The binary layout's tag is also the line's ID.
		out.Key("arg0", l.tag);
		out.Key("id", l.tag);
	}
	out.End();
}

void WriteSide(TextWriter &out, const MapSidedef &s)
{
	out.Begin("sidedef");
	if (s.xoffset != 0)
		out.Key("offsetx", s.xoffset);
	if (s.yoffset != 0)
		out.Key("offsety", s.yoffset);
	// A texture of "-" means none, so its key is left out. The sector key is always written.
	if (s.top != "-")
		out.Key("texturetop", s.top);
	if (s.bottom != "-")
		out.Key("texturebottom", s.bottom);
	if (s.middle != "-")
		out.Key("texturemiddle", s.middle);
	out.Key("sector", s.sector);
	out.End();
}

void WriteSector(TextWriter &out, const MapSector &s)
{
	out.Begin("sector");
	out.Key("heightfloor", s.floor);
	out.Key("heightceiling", s.ceiling);
	out.Key("texturefloor", s.floortex);
	out.Key("textureceiling", s.ceilingtex);
	out.Key("lightlevel", s.light);
	if (s.special != 0)
		out.Key("special", s.special);
	if (s.tag != 0)
		out.Key("id", s.tag);
	out.End();
}

} // namespace

std::string TextMap(const MapDesc &map, const TextMapOptions &options)
{
	TextWriter out(options);
	// The namespace line appears only when set. The before text follows it and the after text
	// closes the map; both are copied verbatim.
	if (!options.ns.empty())
		out.Text += "namespace = \"" + options.ns + "\";\n\n";
	out.Text += options.before;
	// Blocks go out in this order: things, vertices, lines, sides, sectors. Each kind is counted
	// separately for the extra lines.
	for (const MapThing &t : map.things)
		WriteThing(out, t, map.orsek);
	for (const MapVertex &v : map.vertices)
	{
		out.Begin("vertex");
		out.Key("x", v.x);
		out.Key("y", v.y);
		out.End();
	}
	for (const MapLinedef &l : map.linedefs)
		WriteLine(out, l, map.orsek);
	for (const MapSidedef &s : map.sidedefs)
		WriteSide(out, s);
	for (const MapSector &s : map.sectors)
		WriteSector(out, s);
	out.Text += options.after;
	return out.Text;
}

MapLumps TextMapLumps(const MapDesc &map, const TextMapOptions &options)
{
	MapLumps lumps;
	lumps.emplace_back("TEXTMAP", TextBytes(TextMap(map, options)));
	// Only these three entries of options.lumps are copied, in this order, between TEXTMAP and
	// ENDMAP. Any other entry is ignored.
	for (const char *name : {"YNODES", "BEHAVIOR", "DIALOGUE"})
	{
		auto lump = options.lumps.find(name);
		if (lump != options.lumps.end())
			lumps.emplace_back(name, lump->second);
	}
	lumps.emplace_back("ENDMAP", Bytes());
	return lumps;
}

void AddTextMapTo(WadBuilder &wad, const std::string &marker, const MapDesc &map, const TextMapOptions &options)
{
	// Unlike MapDesc::AddTo, the marker here is always an empty lump.
	wad.Marker(marker);
	for (const auto &[name, bytes] : TextMapLumps(map, options))
		wad.Lump(name, bytes);
}

Bytes TextMapWad(const std::string &marker, const MapDesc &map, const TextMapOptions &options)
{
	WadBuilder wad;
	AddTextMapTo(wad, marker, map, options);
	return wad.Build();
}

// GL node lumps: the vertex, seg, subsector and node lumps after a "GL_"
// marker, in versions 2, 3 and 5, and the places they are looked for.

#include <strings.h>

#include <cstring>
#include <memory>
#include <vector>

#include "console/c_console.h"
#include "core/files.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "maploader/maplumps.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "resourcefiles/resourcefile.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Filled in stages as the lumps load: the version comes from the vertex lump's magic, and each
// header flag is set when a version 2 seg or subsector lump starts with "gNd3", in which case that
// lump is read with 32-bit fields.
struct FGLFormat
{
	int version;
	bool segHeader, subsectorHeader;
};

std::vector<uint8_t> ReadAll(FileReader *reader)
{
	// Seeks to the start before reading, so the whole window is read whatever position the reader
	// was left at.
	std::vector<uint8_t> data(size_t(reader->GetWindowLength()));
	reader->Seek(0, SEEK_SET);
	if (!data.empty())
		reader->Read(data.data(), long(data.size()));
	return data;
}

bool StartsWith(const std::vector<uint8_t> &data, const char *magic)
{
	// Data shorter than four bytes never matches, so callers can index past the magic once this
	// returns true.
	return data.size() >= 4 && memcmp(data.data(), magic, 4) == 0;
}

void FreeRenderTree()
{
	P_FreeSegs();
	P_FreeSubsectors();
	P_FreeNodes();
}

// Returns false so that a caller can hand back its result directly after the render tree has been
// freed.
bool InvalidData()
{
	Printf("GL nodes contain invalid data. The BSP has to be rebuilt.\n");
	FreeRenderTree();
	return false;
}

// Appends the GL vertices after the map's own; lines keep theirs.
bool LoadGLVertexes(const std::vector<uint8_t> &data, FGLFormat &format, unsigned &glbase)
{
	if (StartsWith(data, "gNd5"))
		format.version = 5;
	else if (StartsWith(data, "gNd2"))
		format.version = 2;
	else
	{
		// Any magic other than "gNd2" or "gNd5" lands here, including lumps with no magic at all.
		Printf("GL nodes v%d found. This format is not supported by Thyrrel\n", StartsWith(data, "gNd4") ? 4 : 1);
		return false;
	}
	// Each vertex is two 16.16 fixed-point numbers after the 4-byte magic, so a 20-byte lump holds
	// (20-4)/8 = 2 vertices; 0x00018000 becomes 1.5.
	const unsigned count = unsigned((data.size() - 4) / 8);
	// The old vertex count is the base, so GL vertex n lands at index glbase+n.
	glbase = level.vertexes.Size();
	P_ResizeVertexes(glbase + count);
	for (unsigned i = 0; i < count; i++)
	{
		level.vertexes[glbase + i].x = int32_t(LumpULong(&data[4 + i * 8])) / 65536.;
		level.vertexes[glbase + i].y = int32_t(LumpULong(&data[8 + i * 8])) / 65536.;
	}
	return true;
}

// A vertex number, its GL bit turned into an index; false when out of range.
bool GLVertex(uint32_t number, int version, unsigned glbase, vertex_t *&vertex)
{
	// Version 2 marks GL vertices with bit 15 and later versions with the top two bits. In version
	// 2, with glbase 100, the number 0x8003 maps to vertex 103 and must be below the new total,
	// while an unmarked number must name one of the map's own vertices.
	const uint32_t glbit = version == 2 ? 0x8000 : 0xC0000000;
	const uint32_t index = (number & glbit) ? (number & ~glbit) + glbase : number;
	if ((number & glbit) ? index >= level.vertexes.Size() : index >= glbase)
		return false;
	vertex = &level.vertexes[index];
	return true;
}

bool LoadGLSegs(const std::vector<uint8_t> &data, FGLFormat &format, unsigned glbase)
{
	// Only a version 2 vertex lump can pair with a "gNd3" seg lump, whose records then use the
	// version 3 layout and vertex bits.
	format.segHeader = format.version == 2 && StartsWith(data, "gNd3");
	const int version = format.segHeader ? 3 : format.version;
	// Version 2 records hold five 16-bit fields (10 bytes); wider records hold 32-bit vertex and
	// partner numbers (16 bytes), and any trailing partial record is dropped.
	const size_t header = format.segHeader ? 4 : 0, size = version == 2 ? 10 : 16;
	const size_t count = data.size() >= header ? (data.size() - header) / size : 0;
	const uint32_t nopartner = version == 2 ? 0xFFFF : 0xFFFFFFFF;
	// The segs are allocated before any check, so every failure path leaves them for the caller to
	// free.
	segs = new seg_t[count]();
	numsegs = int(count);
	for (size_t i = 0; i < count; i++)
	{
		const uint8_t *p = &data[header + i * size];
		seg_t &seg = segs[i];
		const bool wide = version != 2;
		const uint32_t v1 = wide ? LumpULong(p) : LumpUShort(p), v2 = wide ? LumpULong(p + 4) : LumpUShort(p + 2);
		const uint8_t *rest = p + (wide ? 8 : 4);
		const uint16_t line = LumpUShort(rest), side = LumpUShort(rest + 2);
		const uint32_t partner = wide ? LumpULong(rest + 4) : LumpUShort(rest + 4);
		if (!GLVertex(v1, version, glbase, seg.v1) || !GLVertex(v2, version, glbase, seg.v2))
			return false;
		if (partner != nopartner)
		{
			if (partner >= count)
				return false;
			seg.partner = &segs[partner];
		}
		if (line == 0xFFFF)
			continue;
		// A seg on a side its line lacks would have no sector to face.
		if (line >= level.lines.Size() || side > 1 || level.lines[line].sidedef[side] == nullptr)
			return false;
		P_SetSegLine(&seg, &level.lines[line], side);
	}
	return true;
}

// False with invalid set for numbers out of range, without it for data the
// format itself rejects.
bool LoadGLSubsectors(const std::vector<uint8_t> &data, FGLFormat &format, bool &invalid)
{
	format.subsectorHeader = format.version == 2 && StartsWith(data, "gNd3");
	// Version 5 and "gNd3" version 2 lumps use 32-bit count and first-seg fields.
	const bool wide = format.version != 2 || format.subsectorHeader;
	const size_t header = format.subsectorHeader ? 4 : 0, size = wide ? 8 : 4;
	const size_t count = data.size() >= header ? (data.size() - header) / size : 0;
	if (count == 0)
		return false;
	subsectors = new subsector_t[count]();
	numsubsectors = int(count);
	for (size_t i = 0; i < count; i++)
	{
		const uint8_t *p = &data[header + i * size];
		const uint32_t numsegsin = wide ? LumpULong(p) : LumpUShort(p), first = wide ? LumpULong(p + 4) : LumpUShort(p + 2);
		if (numsegsin == 0)
			return false;
		// The sum is taken in 64 bits so that a huge first index cannot wrap around and pass the
		// check.
		if (uint64_t(first) + numsegsin > uint64_t(numsegs))
		{
			invalid = true;
			return false;
		}
		subsector_t &sub = subsectors[i];
		sub.firstseg = segs + first;
		sub.numsegs = numsegsin;
		for (uint32_t j = 0; j < numsegsin; j++)
		{
			if (sub.firstseg[j].linedef == nullptr)
				sub.firstseg[j].frontsector = sub.firstseg[j].backsector = sub.firstseg[0].frontsector;
		}
		// A leaf must be closed: its last seg has to end where its first one starts.
		if (sub.firstseg[numsegsin - 1].v2 != sub.firstseg[0].v1)
			return false;
	}
	return true;
}

bool LoadGLNodesLump(const std::vector<uint8_t> &data, int version)
{
	const bool wide = version == 5;
	// Both layouts hold 16-bit partition values and bounding boxes; version 5 only widens the two
	// child numbers to 32 bits.
	const size_t size = wide ? 32 : 28;
	const size_t count = data.size() / size;
	if (count == 0)
		return false;
	nodes = new node_t[count]();
	numnodes = int(count);
	std::vector<bool> used(count, false);
	const uint32_t leafbit = wide ? 0x80000000 : 0x8000;
	for (size_t i = 0; i < count; i++)
	{
		const uint8_t *p = &data[i * size];
		node_t &node = nodes[i];
		// Shifting through an unsigned value turns the map unit into 16.16 fixed point without
		// shifting a negative number; -2 becomes 0xFFFE0000.
		node.x = int32_t(uint32_t(int32_t(LumpShort(p))) << 16);
		node.y = int32_t(uint32_t(int32_t(LumpShort(p + 2))) << 16);
		node.dx = int32_t(uint32_t(int32_t(LumpShort(p + 4))) << 16);
		node.dy = int32_t(uint32_t(int32_t(LumpShort(p + 6))) << 16);
		for (int j = 0; j < 2; j++)
		{
			for (int k = 0; k < 4; k++)
				node.bbox[j][k] = LumpShort(p + 8 + j * 8 + k * 2);
			const uint32_t child = wide ? LumpULong(p + 24 + j * 4) : LumpUShort(p + 24 + j * 2);
			// A set leaf bit names a subsector; otherwise the node number must lie below the last
			// node, and each such node may be claimed as a child only once.
			if (child & leafbit)
			{
				if ((child & ~leafbit) >= uint32_t(numsubsectors))
					return false;
				node.children[j] = LeafChild(&subsectors[child & ~leafbit]);
			}
			// The root, the last node, is nobody's child.
			else if (child + 1 >= count || used[child])
			{
				return false;
			}
			else
			{
				used[child] = true;
				node.children[j] = &nodes[child];
			}
		}
	}
	return true;
}

// A GL marker in the lump directory with its four lumps in the same file.
int FindGLMarker(MapData *map)
{
	// A name of up to five characters fits "GL_" plus the name into eight characters; longer names
	// need a GL_LEVEL lump in the same file whose text names the map.
	const int file = Wads.GetLumpFile(map->lumpNumber);
	const char *name = map->lumps[ML_LABEL].Name;
	int marker = -1;
	if (strlen(name) <= 5)
	{
		FString glname;
		glname.Format("GL_%s", name);
		marker = Wads.CheckNumForName(glname.GetChars(), NAMESPACE_GLOBAL, file, true);
	}
	else
	{
		int lastlump = 0, lump;
		while (marker < 0 && (lump = Wads.FindLump("GL_LEVEL", &lastlump)) >= 0)
		{
			// The while condition calls FindLump again, and lastlump has already moved past this
			// lump.
			if (Wads.GetLumpFile(lump) != file)
				continue;
			FMemLump text = Wads.ReadLump(lump);
			FString expected;
			expected.Format("LEVEL=%.8s", name);
			const FString content = text.GetString();
			const size_t len = expected.Len();
			// The length check keeps the character after the prefix in range, and that character
			// must end the line so that a longer name with the same start is not accepted.
			if (content.Len() > len && strncasecmp(content.GetChars(), expected.GetChars(), len) == 0
			    && (content.GetChars()[len] == '\n' || content.GetChars()[len] == '\r'))
				marker = lump;
		}
	}
	// The four node lumps are expected right after the marker; only the last of them is checked to
	// be in the map's file.
	if (marker < 0 || marker + 4 >= Wads.GetNumLumps() || Wads.GetLumpFile(marker + 4) != file)
		return -1;
	return marker;
}

// "GL_" and the map's name, or a "GL_LEVEL" lump naming the map in the text
// it starts with.
bool IsGLMarker(FResourceLump *lump, const char *mapname)
{
	FString glname;
	glname.Format("GL_%.8s", mapname);
	// For example, "MAP01" gives "GL_MAP01", which fits the 8-character short name exactly.
	if (glname.Len() <= 8)
		return strncasecmp(lump->ShortName, glname.GetChars(), 8) == 0;
	if (strncasecmp(lump->ShortName, "GL_LEVEL", 8) != 0)
		return false;
	const char *text = lump->CacheLump();
	FString expected;
	expected.Format("LEVEL=%.8s", mapname);
	const int len = int(expected.Len());
	// Requiring a size greater than the prefix keeps text[len] inside the lump.
	const bool found = text != nullptr && lump->Size > len && strncasecmp(text, expected.GetChars(), size_t(len)) == 0
	    && (text[len] == '\n' || text[len] == '\r');
	if (text != nullptr)
		lump->ReleaseCache();
	return found;
}

// The GL lumps of the map in a GWA file or the map's own archive.
bool LoadGLNodesFromFile(FResourceFile *file, const char *mapname)
{
	static const char *const names[] = {"GL_VERT", "GL_SEGS", "GL_SSECT", "GL_NODES"};
	// The bound leaves room for the four lumps that must follow a marker.
	for (uint32_t i = 0; i + 4 < file->LumpCount; i++)
	{
		if (!IsGLMarker(file->GetLump(int(i)), mapname))
			continue;
		for (int j = 0; j < 4; j++)
		{
			// The first marker whose next four lumps are out of order ends the search; no later
			// marker is tried.
			if (strncasecmp(file->GetLump(int(i) + 1 + j)->ShortName, names[j], 8) != 0)
				return false;
		}
		// The readers are owned here and closed when this returns, after the lumps have been
		// loaded.
		std::unique_ptr<FileReader> readers[4];
		FileReader *lumps[4];
		for (int j = 0; j < 4; j++)
		{
			readers[j].reset(file->GetLump(int(i) + 1 + j)->NewReader());
			lumps[j] = readers[j].get();
		}
		return LoadGLNodeLumps(lumps);
	}
	return false;
}

// The WAD's path with the text from its last "." replaced by ".gwa"; empty
// without a ".".
FString GwaPath(int file)
{
	// For example, "maps/foo.wad" gives "maps/foo.gwa".
	const char *path = Wads.GetWadFullName(file);
	const char *dot = path != nullptr ? strrchr(path, '.') : nullptr;
	if (dot == nullptr)
		return FString();
	return FString(path, size_t(dot - path)) + ".gwa";
}

} // namespace

bool LoadGLNodeLumps(FileReader *lumps[4])
{
	// The existing render tree is freed first so the arrays allocated next do not replace live
	// ones; the order that follows matters, since segs need glbase, leaves check seg ranges and
	// nodes check leaf numbers.
	FreeRenderTree();
	FGLFormat format = {};
	unsigned glbase = 0;
	if (!LoadGLVertexes(ReadAll(lumps[0]), format, glbase))
		return false;
	if (!LoadGLSegs(ReadAll(lumps[1]), format, glbase))
		return InvalidData();
	bool invalid = false;
	if (!LoadGLSubsectors(ReadAll(lumps[2]), format, invalid))
	{
		if (invalid)
			return InvalidData();
		FreeRenderTree();
		return false;
	}
	if (!LoadGLNodesLump(ReadAll(lumps[3]), format.version))
	{
		FreeRenderTree();
		return false;
	}
	// A leaf that starts with a miniseg has no side from which to take its sector.
	for (int i = 0; i < numsubsectors; i++)
	{
		if (subsectors[i].firstseg->sidedef == nullptr)
			return InvalidData();
	}
	// The load is accepted only when the segs cover the length of every side that has a line.
	const int missing = CountMissingSegs();
	if (missing > 0)
		Printf("%d missing segs counted in GL nodes.\nThe BSP has to be rebuilt.\n", missing);
	return missing == 0;
}

bool P_LoadGLNodes(MapData *map, std::unique_ptr<int[]> *oldvertextable)
{
	// Extended nodes stored in the map's SSECTORS lump come first; if they throw a recoverable
	// error, the tree is freed and the other sources are tried.
	FileReader *nodelump = map->Reader(ML_SSECTORS);
	if (map->Size(ML_SSECTORS) >= 4)
	{
		uint8_t magic[4];
		map->Seek(ML_SSECTORS);
		nodelump->Read(magic, 4);
		static const char *const glmagics[] = {"XGLN", "XGL2", "XGL3", "YGLN", "YGL2", "YGL3"};
		for (const char *glmagic : glmagics)
		{
			if (memcmp(magic, glmagic, 4) != 0)
				continue;
			FreeRenderTree();
			try
			{
				// The four magic bytes are passed on, read as a number, to tell the loader which
				// format follows.
				P_LoadYNodes(*nodelump, LumpULong(magic));
				return true;
			}
			catch (const CRecoverableError &)
			{
				FreeRenderTree();
			}
			break;
		}
	}
	// After a cached tree, the order is: the map's own archive, a GL marker in the WAD, and then a
	// GWA file next to the WAD.
	if (ReadNodeCache(map, oldvertextable))
		return true;
	const char *mapname = map->lumps[ML_LABEL].Name;
	// A map outside the lump directory is looked up only in its archive.
	if (!map->inDirectory)
		return map->archive != nullptr && LoadGLNodesFromFile(map->archive.get(), mapname);
	const int marker = FindGLMarker(map);
	if (marker < 0)
	{
		const FString gwa = GwaPath(Wads.GetLumpFile(map->lumpNumber));
		if (gwa.IsEmpty())
			return false;
		// The GWA file is opened only for this load and closed when the unique_ptr goes out of
		// scope.
		std::unique_ptr<FResourceFile> file(FResourceFile::OpenResourceFile(gwa.GetChars(), nullptr, true));
		return file != nullptr && LoadGLNodesFromFile(file.get(), mapname);
	}
	std::unique_ptr<FileReader> readers[4];
	FileReader *lumps[4];
	for (int i = 0; i < 4; i++)
	{
		readers[i].reset(Wads.ReopenLumpNum(marker + 1 + i));
		lumps[i] = readers[i].get();
	}
	return LoadGLNodeLumps(lumps);
}

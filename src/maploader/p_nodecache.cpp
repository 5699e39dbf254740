// The per-user node cache: GL nodes the builder made, kept per map file and
// checked against the map's line count and MD5 before they are used again.
//
// File layout, little-endian, written field by field: "CACH", the line
// count, the 16-byte MD5, each line's start and end vertex index (int32
// each), the format magic, then the node data in that format compressed by
// zlib.

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/cmdlib.h"
#include "core/files.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "gameflow/g_level.h"
#include "maploader/p_bsp.h"
#include "maploader/p_setup.h"
#include "platform/m_specialpaths.h"
#include "resourcefiles/w_wad.h"

CVAR(Bool, gl_cachenodes, true, CVF_ARCHIVE | CVF_GLOBAL)
CVAR(Float, gl_cachetime, 0.6f, CVF_ARCHIVE | CVF_GLOBAL)

namespace
{

constexpr uint32_t LEAF_CHILD = 0x80000000;

// The header before the line table: magic, line count, MD5.
constexpr size_t HEADER_SIZE = 4 + 4 + 16;

class FByteWriter
{
public:
	std::vector<uint8_t> Bytes;

	void U8(uint8_t v) { Bytes.push_back(v); }
	void U16(uint16_t v)
	{
		U8(uint8_t(v));
		U8(uint8_t(v >> 8));
	}
	void U32(uint32_t v)
	{
		U16(uint16_t(v));
		U16(uint16_t(v >> 16));
	}
	void Raw(const void *data, size_t len)
	{
		const uint8_t *p = static_cast<const uint8_t *>(data);
		Bytes.insert(Bytes.end(), p, p + len);
	}
};

uint32_t ReadU32(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t CacheVertexIndex(const vertex_t *v)
{
	return uint32_t(v - level.vertexes.Data());
}

// The node data in the layout of "YGL3" nodes: no own vertices, so the
// cached vertex array replaces the map's, then leaves, segs and nodes.
std::vector<uint8_t> SerializeNodes()
{
	FByteWriter out;
	out.U32(0);
	out.U32(level.vertexes.Size());
	for (const vertex_t &v : level.vertexes)
	{
		out.U32(uint32_t(FloatToFixed(v.x)));
		out.U32(uint32_t(FloatToFixed(v.y)));
	}
	out.U32(uint32_t(numsubsectors));
	for (int i = 0; i < numsubsectors; i++)
		out.U32(subsectors[i].numsegs);
	out.U32(uint32_t(numsegs));
	for (int i = 0; i < numsegs; i++)
	{
		const seg_t &seg = segs[i];
		out.U32(CacheVertexIndex(seg.v1));
		out.U32(seg.partner != nullptr ? uint32_t(seg.partner - segs) : NO_INDEX);
		if (seg.linedef != nullptr)
		{
			out.U32(uint32_t(seg.linedef - level.lines.Data()));
			out.U8(seg.sidedef == seg.linedef->sidedef[0] ? 0 : 1);
		}
		else
		{
			out.U32(NO_INDEX);
			out.U8(0);
		}
	}
	out.U32(uint32_t(numnodes));
	for (int i = 0; i < numnodes; i++)
	{
		const node_t &node = nodes[i];
		out.U32(uint32_t(node.x));
		out.U32(uint32_t(node.y));
		out.U32(uint32_t(node.dx));
		out.U32(uint32_t(node.dy));
		for (const auto &box : node.bbox)
			for (float value : box)
				out.U16(uint16_t(int16_t(TruncToInt32(value))));
		for (void *child : node.children)
		{
			if (IsLeafChild(child))
			{
				const auto *sub = reinterpret_cast<const subsector_t *>(reinterpret_cast<uintptr_t>(child) & ~uintptr_t(1));
				out.U32(LEAF_CHILD | uint32_t(sub - subsectors));
			}
			else
			{
				out.U32(uint32_t(static_cast<const node_t *>(child) - nodes));
			}
		}
	}
	return std::move(out.Bytes);
}

// What the level held before a cache read replaced it, to put back when the
// read fails half way.
struct FSavedVertices
{
	TArray<vertex_t> vertexes;
	std::vector<uint32_t> lineEnds; // start and end per line

	FSavedVertices() : vertexes(level.vertexes)
	{
		for (const line_t &line : level.lines)
		{
			lineEnds.push_back(CacheVertexIndex(line.v1));
			lineEnds.push_back(CacheVertexIndex(line.v2));
		}
	}

	void Restore()
	{
		P_FreeSegs();
		P_FreeSubsectors();
		P_FreeNodes();
		level.vertexes = vertexes;
		for (unsigned i = 0; i < level.lines.Size(); i++)
		{
			level.lines[i].v1 = &level.vertexes[lineEnds[2 * i]];
			level.lines[i].v2 = &level.vertexes[lineEnds[2 * i + 1]];
		}
	}
};

} // namespace

FString MakeNodeCachePath(MapData *map, bool create)
{
	// The lump's full path is "file:name"; a WAD inside an archive adds its
	// entry to the file part ("archive:entry:name"), so the split is at the
	// first ":".
	const int lump = map->lumpNumber;
	const char *file = Wads.GetWadFullName(Wads.GetLumpFile(lump));
	FString fullpath = file != nullptr ? file : "";
	fullpath += ":";
	fullpath += Wads.GetLumpFullName(lump);
	const long colon = fullpath.IndexOf(':');
	FString lumpname = fullpath.Mid(size_t(colon) + 1);
	lumpname.ReplaceChars('/', '%');

	FString path = M_GetCachePath(create);
	path += "/";
	path += fullpath.Left(size_t(colon));
	if (create)
		CreatePath(path.GetChars());
	path += "/";
	path += lumpname;
	path += ".kqc";
	return path;
}

void WriteNodeCache(MapData *map)
{
	// A map opened from a file outside the lump directory has no path to
	// key its cache file by.
	if (map->lumpNumber < 0)
		return;
	const std::vector<uint8_t> body = SerializeNodes();
	const unsigned numlines = level.lines.Size();
	const size_t headersize = HEADER_SIZE + 8 * size_t(numlines) + 4;

	uLongf outlen = uLongf(body.size());
	std::vector<uint8_t> compressed;
	int result;
	do
	{
		compressed.resize(headersize + outlen);
		uLongf written = outlen;
		result = compress(compressed.data() + headersize, &written, body.data(), uLong(body.size()));
		if (result == Z_OK)
			compressed.resize(headersize + written);
		else
			outlen += 1024;
	} while (result == Z_BUF_ERROR);
	if (result != Z_OK)
		return;

	FByteWriter header;
	header.Raw("CACH", 4);
	header.U32(numlines);
	uint8_t md5[16];
	map->GetChecksum(md5);
	header.Raw(md5, 16);
	for (const line_t &line : level.lines)
	{
		header.U32(CacheVertexIndex(line.v1));
		header.U32(CacheVertexIndex(line.v2));
	}
	header.Raw("YGL3", 4);
	memcpy(compressed.data(), header.Bytes.data(), headersize);

	const FString path = MakeNodeCachePath(map, true);
	FILE *f = fopen(path.GetChars(), "wb");
	if (f == nullptr)
	{
		Printf("Cannot open nodes file %s for writing\n", path.GetChars());
		return;
	}
	if (fwrite(compressed.data(), 1, compressed.size(), f) != compressed.size())
		Printf("Error saving nodes to file %s\n", path.GetChars());
	if (fclose(f) != 0)
		Printf("Error saving nodes to file %s\n", path.GetChars());
}

bool ReadNodeCache(MapData *map, std::unique_ptr<int[]> *oldvertextable)
{
	if (map->lumpNumber < 0)
		return false;
	const FString path = MakeNodeCachePath(map, false);
	FileReader fr;
	if (!fr.Open(path.GetChars()))
		return false;

	uint8_t header[HEADER_SIZE];
	if (fr.Read(header, HEADER_SIZE) != long(HEADER_SIZE) || memcmp(header, "CACH", 4) != 0)
		return false;
	const unsigned numlines = level.lines.Size();
	if (ReadU32(header + 4) != numlines)
		return false;
	uint8_t md5[16];
	map->GetChecksum(md5);
	if (memcmp(header + 8, md5, 16) != 0)
		return false;

	std::vector<uint8_t> table(8 * size_t(numlines) + 4);
	if (fr.Read(table.data(), long(table.size())) != long(table.size()))
		return false;
	const uint8_t *magic = table.data() + 8 * size_t(numlines);
	if (memcmp(magic, "YGL2", 4) != 0 && memcmp(magic, "YGL3", 4) != 0)
		return false;

	FSavedVertices saved;
	try
	{
		P_LoadYNodes(fr, ReadU32(magic), true);
	}
	catch (const CRecoverableError &error)
	{
		Printf("Error loading nodes: %s\n", error.GetMessage());
		saved.Restore();
		return false;
	}
	// A file this engine did not write, or one damaged since, may name
	// vertices the cached array does not have.
	const unsigned numverts = level.vertexes.Size();
	for (size_t i = 0; i < 2 * size_t(numlines); i++)
	{
		if (ReadU32(table.data() + 4 * i) >= numverts)
		{
			saved.Restore();
			return false;
		}
	}

	// The cached vertices are the builder's, in its order: the text map's
	// vertex heights find their vertices through the lines that use them.
	std::unique_ptr<int[]> renumbered(new int[saved.vertexes.Size() + 1]);
	for (unsigned i = 0; i < saved.vertexes.Size(); i++)
		renumbered[i] = -1;
	for (unsigned i = 0; i < numlines; i++)
	{
		line_t &line = level.lines[i];
		const uint32_t v1 = ReadU32(table.data() + 8 * size_t(i));
		const uint32_t v2 = ReadU32(table.data() + 8 * size_t(i) + 4);
		line.v1 = &level.vertexes[v1];
		line.v2 = &level.vertexes[v2];
		renumbered[saved.lineEnds[2 * i]] = int(v1);
		renumbered[saved.lineEnds[2 * i + 1]] = int(v2);
	}
	if (oldvertextable != nullptr)
		*oldvertextable = std::move(renumbered);
	return true;
}

// Removes everything below the cache folder, files before the folders that
// hold them; the folder itself stays. Links are removed, never followed.
UNSAFE_CCMD(clearnodecache)
{
	TArray<FFileList> list;
	FString path = M_GetCachePath(false);
	path += "/";
	try
	{
		ScanDirectory(list, path.GetChars());
	}
	catch (const CRecoverableError &err)
	{
		Printf("%s\n", err.GetMessage());
		return;
	}
	for (int i = int(list.Size()) - 1; i >= 0; i--)
	{
		if (list[i].isDirectory)
			rmdir(list[i].Filename.GetChars());
		else
			remove(list[i].Filename.GetChars());
	}
}

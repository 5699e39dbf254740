#pragma once
// The BSP of the level: the render tree (segs, subsectors, nodes), which GL
// nodes may replace, and the game tree that the play simulation walks. The
// arrays are array new; the free functions release them.

#include <memory>

#include "core/fstring.h"
#include "maploader/r_defs.h"

struct MapData;

extern seg_t *segs;
extern int numsegs;
extern subsector_t *subsectors;
extern int numsubsectors;
extern node_t *nodes; // the root is the last node
extern int numnodes;
extern node_t *gamenodes;
extern int numgamenodes;
extern subsector_t *gamesubsectors;
extern int numgamesubsectors;

// The prebuilt BSP of a binary map, in order; each reader that finds the data
// unusable says why and sets ForceNodeBuild. xnd4: the records with 32-bit
// indices, whose NODES lump starts with "xNd4" and four zero bytes.
void P_LoadSubsectors(MapData *map, bool xnd4 = false);
void P_LoadNodes(MapData *map, bool xnd4 = false);
void P_LoadSegs(MapData *map, bool xnd4 = false);

// Shared by the BSP readers: a seg on a side of a line takes its sectors,
// the back one only while the line is two-sided and has the other side (the
// line loses the flag otherwise); a missing side leaves no front sector.
void P_SetSegLine(seg_t *seg, line_t *ld, int side);
// The level's vertex array at a new size, the first vertices kept and every
// line's vertex pointers moved with them. Lines must use only kept vertices.
void P_ResizeVertexes(unsigned count);

void P_FreeSegs();
void P_FreeSubsectors();
void P_FreeNodes();

// The game tree's leaf that holds the point; the first game subsector when
// the tree has no nodes.
subsector_t *P_PointInSubsector(double x, double y);

class FileReader;
class FileReaderBase;

// Extended node data of type 0 (XNOD), 1 (XGLN), 2 (XGL2) or 3 (XGL3), from a
// reader positioned after the magic. Replaces the BSP arrays; may append
// vertices. Raises a recoverable error for data that does not fit the
// level. With linesSetByCaller the vertex array is replaced as the data
// gives it and the lines are left for the caller to point anew.
void LoadYNodes(FileReaderBase &reader, int type, bool linesSetByCaller = false);
// Reads the data that follows the magic: the "X" magics directly, the "Y"
// ones through zlib; any other magic does nothing.
void P_LoadYNodes(FileReader &reader, uint32_t magic, bool linesSetByCaller = false);

// The render tree is GL nodes: closed leaves with minisegs and partners.
extern bool hasglnodes;
// Whether the loaded render tree is complete GL nodes.
bool P_CheckForGLNodes();
// The sides whose segs cover more than a map unit less than their line.
int CountMissingSegs();
// Cleans seg partners and sets the leaves' degenerate flags and render
// sectors; the segs must know their subsectors.
void P_SetRenderSector();

// Replaces the render tree by GL nodes from the map's node lump, the node
// cache, or GL lumps beside the map in its WAD; false when there are none or
// they cannot be used. When the vertex array was renumbered (nodes from the
// cache), oldvertextable receives the old-to-new vertex numbers.
bool P_LoadGLNodes(MapData *map, std::unique_ptr<int[]> *oldvertextable = nullptr);
// The four GL lumps: vertices, segs, subsectors, nodes.
bool LoadGLNodeLumps(FileReader *lumps[4]);
// The map's nodes from the per-user node cache; false, with the level as it
// was, when there are none or they do not fit. oldvertextable receives the
// old-to-new vertex numbers (-1 for a vertex no line uses).
bool ReadNodeCache(MapData *map, std::unique_ptr<int[]> *oldvertextable = nullptr);
// Writes the level's render tree to the node cache.
void WriteNodeCache(MapData *map);
// The map's cache file: the cache folder, the path of the file holding the
// map, and the map's name in it with "/" as "%", plus ".kqc". create makes
// the folders.
FString MakeNodeCachePath(MapData *map, bool create);

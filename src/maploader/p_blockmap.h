#pragma once
// The blockmap, the grid of 128-unit cells that lists the lines touching each
// cell and anchors each cell's actor chain, and the reject matrix that lets
// sight checks give up early between sectors that cannot see each other.

#include <cstdint>

struct FBlockNode;
struct MapData;

// The header (origin x and y, width, height), the offset table and the
// lists, each list 0, line numbers, -1. Array new; freed by P_FreeBlockMap.
extern int32_t *blockmaplump;
// blockmaplump + 4: the offset table, whose offsets count from the start of
// blockmaplump.
extern int32_t *blockmap;
extern double bmaporgx, bmaporgy; // map units
extern int bmapwidth, bmapheight; // cells
// The first actor-chain node of each cell. Array new; freed by
// P_FreeBlockMap.
extern FBlockNode **blocklinks;
// Bit (a * sector count + b): sector b cannot be seen from sector a. Null
// for no reject data. Array new; freed by P_FreeReject.
extern uint8_t *rejectmatrix;

// Loads the map's BLOCKMAP when it can be trusted and passes verification,
// else builds one from the lines; returns the offset table.
int32_t *P_LoadBlockMap(MapData *map);
// Checks every cell's list of the loaded blockmap of count entries; prints
// the first failure.
bool P_VerifyBlockMap(int count);
// A blockmap built from the level's lines, as blockmaplump.
void P_BuildBlockMap();
// The origin and size from blockmaplump, and an empty actor chain for every
// cell; returns the offset table, null without a blockmap.
int32_t *P_InitBlockMapGlobals();
void P_FreeBlockMap();

// junk ignores the map's REJECT lump.
void P_LoadReject(MapData *map, bool junk);
void P_FreeReject();

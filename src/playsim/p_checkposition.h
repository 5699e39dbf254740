#pragma once
// What a position check of an actor found. The move code keeps one for a
// whole move; scripts make one as a local and pass it to the movement
// functions, and read its members.

#include "core/tarray.h"
#include "core/vectors.h"
#include "textures/textures.h"

class AActor;
struct line_t;
struct sector_t;

struct FCheckPosition
{
	// in
	AActor *thing = nullptr;
	DVector3 pos;
	// out
	sector_t *cursector = nullptr;
	double floorz = 0;
	double ceilingz = 0;
	double dropoffz = 0;
	FTextureID floorpic;
	int floorterrain = -1;
	sector_t *floorsector = nullptr;
	FTextureID ceilingpic;
	sector_t *ceilingsector = nullptr;
	bool touchmidtex = false;
	bool abovemidtex = false;
	bool floatok = false;
	bool FromPMove = false;
	line_t *ceilingline = nullptr;
	AActor *stepthing = nullptr;
	// The victims a ripper has hurt this tic, each hurt once.
	TMap<AActor *, bool> LastRipped;
	bool DoRipping = false;
	bool portalstep = false;
	int portalgroup = 0;
	int PushTime = 0;

	void ClearLastRipped() { LastRipped.Clear(); }
};

// A special or portal line the last position check's box touched.
struct spechit_t
{
	line_t *line;
	DVector2 moverpos;  // the mover's position as seen from the line's group
	DVector2 checkpos;  // the checked position as the line walk reported it
};

// The lines of the latest line pass; any later check empties them, so the
// move code reads them right after its check.
extern TArray<spechit_t> spechit;
extern TArray<spechit_t> portalhit;

// Fills the record's sector, heights, textures, terrain and sectors from
// the sector at its pos alone, without the lines around it.
void P_GetFloorCeilingZ(FCheckPosition &tmf, int flags);

// Narrows the record's heights by the openings of the lines the iterator
// finds across its box.
class FMultiBlockLinesIterator;
void P_NarrowFloorCeilingByLines(FMultiBlockLinesIterator &mit, FCheckPosition &tmf, int flags);

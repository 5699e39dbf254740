#pragma once
// Drawing of voxel models: the slab walk of one model and the per-column
// coverage lists that styles which cannot draw slab by slab fill first and
// draw column by column afterwards.

#include <cstdint>
#include <memory>
#include <vector>

struct FVoxel;

// Per screen column, a list of row spans sorted by row, without overlaps;
// touching spans are one span. Spans come from an arena that only grows and
// from a free list, so filling the lists allocates nothing once the arena
// has grown to a frame's need.
class FCoverageBuffer
{
public:
	struct Span
	{
		Span *NextSpan;
		int16_t Start; // first row
		int16_t Stop;  // first row after the span
	};

	explicit FCoverageBuffer(int numLists);

	// Empties every list and hands every span back to the arena.
	void Clear();
	// Adds rows [start, stop) to the list, merging with what it touches.
	void InsertSpan(int listnum, int start, int stop);
	Span *AllocSpan();

	// One head per screen column.
	std::vector<Span *> Spans;
	int NumLists;

private:
	static constexpr size_t BlockBytes = 10240;
	static constexpr size_t SpansPerBlock = BlockBytes / sizeof(Span);
	std::vector<std::unique_ptr<Span[]>> Blocks;
	size_t UsedBlocks = 0;  // blocks handed out from, the last one partly
	size_t UsedInBlock = SpansPerBlock;
	Span *FreeSpans = nullptr;
};

// Drawing flags of R_DrawVoxel.
enum
{
	DVF_OFFSCREEN = 1,  // collect the covered rows per column
	DVF_SPANSONLY = 2,  // collect no colours: the style's column drawer draws the spans
	DVF_MIRRORED = 4,
};

// Makes the coverage lists ready for a target of width columns, and unless
// spansOnly a colour buffer of width x height bytes (column groups of four
// interleaved, as the four-column buffer reads them).
void R_CheckOffscreenBuffer(int width, int height, bool spansOnly);

// Draws the model seen from viewpos looking along viewangle (degrees),
// standing at sprpos turned by sprangle (degrees), with the horizontal and
// vertical scales in 16.16, lit by colormap, between the clip arrays, only
// voxel rows [minslabz, maxslabz) counted in level-0 voxels from the top.
void R_DrawVoxel(const float viewpos[3], float viewangle, const float sprpos[3], double sprangle, int32_t xscale,
                 int32_t yscale, FVoxel *voxobj, uint8_t *colormap, const int16_t *daumost, const int16_t *dadmost,
                 int minslabz, int maxslabz, int flags);

#pragma once
// Counted heap blocks. Every table and container of the engine allocates
// through these, so that GC::AllocBytes always tells how much of the heap the
// engine holds; the collector paces itself by that number. Strings use the C
// heap directly and are not counted.

#include <cstddef>

namespace GC
{
// Sum of malloc_usable_size over all live blocks of M_Malloc/M_Realloc.
// Host-sized: on a 64-bit host the heap the engine holds can exceed 4 GB.
extern size_t AllocBytes;
}

// Never return null: running out of heap is fatal.
void *M_Malloc(size_t size);
void *M_Realloc(void *memblock, size_t size);
// Null is ignored; only blocks from M_Malloc/M_Realloc may be passed.
void M_Free(void *memblock);

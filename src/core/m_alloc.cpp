// Counted heap blocks.

#include "core/m_alloc.h"

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/i_error.h"

namespace GC
{
size_t AllocBytes;
}

namespace
{
// I_FatalError comes back only when it is called again while the exit
// functions already run; the caller still must not get a null block, and the
// process is ending anyway.
[[noreturn]] void OutOfMemory(const char *format, size_t size)
{
	I_FatalError(format, size);
	_exit(-1);
}
}

void *M_Malloc(size_t size)
{
	void *block = malloc(size);
	if (block == nullptr)
		OutOfMemory("Could not malloc %zu bytes", size);
	GC::AllocBytes += malloc_usable_size(block);
	return block;
}

void *M_Realloc(void *memblock, size_t size)
{
	if (memblock != nullptr)
		GC::AllocBytes -= malloc_usable_size(memblock);
	// The C library frees the block and returns null for a size of 0, which
	// would look like exhaustion; a 1-byte block keeps the never-null promise.
	void *block = realloc(memblock, size != 0 ? size : 1);
	if (block == nullptr)
		OutOfMemory("Could not realloc %zu bytes", size);
	GC::AllocBytes += malloc_usable_size(block);
	return block;
}

void M_Free(void *memblock)
{
	if (memblock == nullptr)
		return;
	GC::AllocBytes -= malloc_usable_size(memblock);
	free(memblock);
}

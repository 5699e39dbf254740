// Counted heap blocks.

#include "core/m_alloc.h"

#include <malloc.h>
#include <new>
#include <stdlib.h>
#include <unistd.h>

#include "core/i_error.h"
#include "core/m_allocfailure.h"

namespace GC
{
size_t AllocBytes;
}

namespace
{
// Set while an FAllocFailureThrows lives on this thread.
thread_local bool FailureThrows;

// I_FatalError comes back only when it is called again while the exit
// functions already run; the caller still must not get a null block, and the
// process is ending anyway.
[[noreturn]] void OutOfMemory(const char *format, size_t size)
{
	if (FailureThrows)
		throw std::bad_alloc();
	I_FatalError(format, size);
	_exit(-1);
}
}

FAllocFailureThrows::FAllocFailureThrows() : Outer(FailureThrows)
{
	FailureThrows = true;
}

FAllocFailureThrows::~FAllocFailureThrows()
{
	FailureThrows = Outer;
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
	// Measured first: a moved block is gone afterwards, and a failed
	// reallocation leaves it as it was, still counted.
	const size_t before = memblock != nullptr ? malloc_usable_size(memblock) : 0;
	// The C library frees the block and returns null for a size of 0, which
	// would look like exhaustion; a 1-byte block keeps the never-null promise.
	void *block = realloc(memblock, size != 0 ? size : 1);
	if (block == nullptr)
		OutOfMemory("Could not realloc %zu bytes", size);
	GC::AllocBytes -= before;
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

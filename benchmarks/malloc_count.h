#pragma once
// Counts the heap allocations of a benchmark program, so that a benchmark
// can show its timed loop allocates nothing. Include it in one file of the
// program only: it replaces the C library's allocation entry points.

#include <cstddef>

// Heap allocations so far; counted only where no sanitizer owns the heap.
inline size_t MallocCount;

#ifndef __SANITIZE_ADDRESS__
// Every heap allocation of the process passes here, C++ and C alike (the
// strings use malloc directly); the C library's own allocator does the work.
extern "C"
{
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void __libc_free(void *p);

void *malloc(size_t size)
{
	MallocCount++;
	return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
	MallocCount++;
	return __libc_calloc(count, size);
}

void *realloc(void *p, size_t size)
{
	MallocCount++;
	return __libc_realloc(p, size);
}

void free(void *p)
{
	__libc_free(p);
}
}
#endif

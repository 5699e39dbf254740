/*
 * Checks that M_Malloc, M_Realloc and M_Free keep GC::AllocBytes equal to the malloc_usable_size
 * of the live blocks, that resizing keeps the leading bytes, and that realloc to zero still gives
 * a block. A failed allocation ends the process with code 255 and a message naming the call and
 * the size. While an FAllocFailureThrows object is alive, the failure instead throws
 * std::bad_alloc and leaves the counter and the given block as they were. The counter is global,
 * so each test measures a difference from its own start rather than an absolute value.
 */
#include "core/m_alloc.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "core/m_allocfailure.h"

namespace
{
// From zero bytes up to 1 << 20 (1048576), so both small blocks and the largest case are counted.
const size_t sizes[] = { 0, 1, 24, 100, 4096, 1 << 20 };

TEST(MAlloc, MallocCountsUsableSize)
{
	for (size_t size : sizes)
	{
		SCOPED_TRACE(size);
		size_t before = GC::AllocBytes;
		void *block = M_Malloc(size);
		ASSERT_NE(block, nullptr);
		size_t usable = malloc_usable_size(block);
		EXPECT_GE(usable, size);
		// The counter grows by the usable size, not the requested one: a request of 1 adds
		// whatever malloc_usable_size reports, which is at least 1.
		EXPECT_EQ(GC::AllocBytes - before, usable);
		M_Free(block);
		EXPECT_EQ(GC::AllocBytes, before);
	}
}

TEST(MAlloc, MallocReallocFreeReturnsToStart)
{
	const struct { size_t from, to; } cases[] = {
		{ 16, 4000 },      // grow
		{ 4000, 16 },      // shrink
		{ 100, 1 << 20 },  // into a separately mapped block
		{ 1 << 20, 8 },
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
		size_t start = GC::AllocBytes;
		void *block = M_Malloc(c.from);
		block = M_Realloc(block, c.to);
		// Only the new block's usable size remains counted, so the old block's size was taken off
		// during the resize.
		EXPECT_EQ(GC::AllocBytes - start, malloc_usable_size(block));
		M_Free(block);
		EXPECT_EQ(GC::AllocBytes, start);
	}
}

TEST(MAlloc, ReallocOfNullIsMalloc)
{
	for (size_t size : sizes)
	{
		SCOPED_TRACE(size);
		size_t before = GC::AllocBytes;
		void *block = M_Realloc(nullptr, size);
		ASSERT_NE(block, nullptr);
		EXPECT_GE(malloc_usable_size(block), size);
		EXPECT_EQ(GC::AllocBytes - before, malloc_usable_size(block));
		M_Free(block);
		EXPECT_EQ(GC::AllocBytes, before);
	}
}

TEST(MAlloc, ReallocKeepsContents)
{
	char *block = (char *)M_Malloc(10);
	memcpy(block, "0123456789", 10);
	block = (char *)M_Realloc(block, 100000);
	EXPECT_EQ(memcmp(block, "0123456789", 10), 0);
	block = (char *)M_Realloc(block, 4);
	EXPECT_EQ(memcmp(block, "0123", 4), 0);
	M_Free(block);
}

// The C library would free the block and hand back null; the engine's
// callers never test for null, so a live block must come back.
TEST(MAlloc, ReallocToZeroStillGivesABlock)
{
	size_t start = GC::AllocBytes;
	void *block = M_Malloc(64);
	block = M_Realloc(block, 0);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(GC::AllocBytes - start, malloc_usable_size(block));
	M_Free(block);
	EXPECT_EQ(GC::AllocBytes, start);
}

TEST(MAlloc, FreeOfNullDoesNothing)
{
	size_t before = GC::AllocBytes;
	M_Free(nullptr);
	EXPECT_EQ(GC::AllocBytes, before);
}

// Renders the expected message with the real size in decimal through %zu; 100 characters hold the
// text plus the up to 20 digits of a size_t.
std::string MAllocMessage(const char *format, size_t size)
{
	char text[100];
	snprintf(text, sizeof(text), format, size);
	return text;
}

// Half the address space; the death tests rely on the allocator refusing it.
const size_t impossible = SIZE_MAX / 2;

TEST(MAllocDeathTest, MallocFailureIsFatal)
{
	// The pattern lets the message be the first output line or follow earlier lines, and the
	// trailing newline makes it end its line.
	EXPECT_EXIT(M_Malloc(impossible), testing::ExitedWithCode(255),
		"(^|\n)" + MAllocMessage("Could not malloc %zu bytes", impossible) + "\n");
}

TEST(MAllocDeathTest, ReallocFailureIsFatal)
{
	EXPECT_EXIT(
		{
			void *block = M_Malloc(16);
			M_Realloc(block, impossible);
		},
		testing::ExitedWithCode(255), "(^|\n)" + MAllocMessage("Could not realloc %zu bytes", impossible) + "\n");
	// A null block still reports "realloc", not "malloc", so M_Realloc does not just hand over to
	// M_Malloc on failure.
	EXPECT_EXIT(M_Realloc(nullptr, impossible), testing::ExitedWithCode(255),
		"(^|\n)" + MAllocMessage("Could not realloc %zu bytes", impossible) + "\n");
}

// Work done for a script: a failure throws, leaves the given block as it
// was and still counted, and ends with the scope; scopes nest.
TEST(MAllocDeathTest, FailureThrowsWhileAScopeAsksForIt)
{
	void *block = M_Malloc(16);
	memset(block, 0x5a, 16);
	// Taken after the 16-byte block is counted, so the check below shows the failed calls added
	// and removed nothing.
	const size_t counted = GC::AllocBytes;
	{
		FAllocFailureThrows outer;
		{
			FAllocFailureThrows inner;
			// The inner scope ends before the next throws, which shows its end does not switch
			// throwing off while the outer scope lives.
			EXPECT_THROW(M_Realloc(block, impossible), std::bad_alloc);
		}
		EXPECT_THROW(M_Malloc(impossible), std::bad_alloc);
		EXPECT_THROW(M_Realloc(nullptr, impossible), std::bad_alloc);
		EXPECT_THROW(M_Realloc(block, impossible), std::bad_alloc);
	}
	EXPECT_EQ(GC::AllocBytes, counted);
	for (int i = 0; i < 16; i++)
		ASSERT_EQ(static_cast<unsigned char *>(block)[i], 0x5a) << i;
	// The block that survived the failed resizes can still grow normally and keep its bytes.
	block = M_Realloc(block, 32);
	EXPECT_EQ(static_cast<unsigned char *>(block)[15], 0x5a);
	M_Free(block);
	// Without a scope the failure is fatal again.
	EXPECT_EXIT(M_Malloc(impossible), testing::ExitedWithCode(255),
		"(^|\n)" + MAllocMessage("Could not malloc %zu bytes", impossible) + "\n");
}
}

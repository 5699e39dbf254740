#include "core/memarena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/m_alloc.h"
#include "core/superfasthash.h"

namespace
{
// Opens the block lists for inspection.
class ArenaProbe : public FMemArena
{
public:
	using FMemArena::FMemArena;
	using FMemArena::iAlloc;
	static constexpr size_t Header = HeaderSize;

	static size_t Count(Block *block)
	{
		size_t n = 0;
		for (; block != nullptr; block = block->NextBlock)
			n++;
		return n;
	}
	size_t UsedBlocks() const { return Count(TopBlock); }
	size_t FreeBlockCount() const { return Count(FreeBlocks); }
	size_t TopTotal() const { return TotalSize(TopBlock); }
	size_t TopRoom() const { return (char *)TopBlock->Limit - (char *)TopBlock->Avail; }
	char *TopStart() const { return UsableStart(TopBlock); }
	// Where the walk over the used blocks, newest first, puts a piece of
	// size; null when no used block has room.
	void *FirstFit(size_t size) const
	{
		for (Block *block = TopBlock; block != nullptr; block = block->NextBlock)
		{
			if (size <= size_t((char *)block->Limit - (char *)block->Avail))
				return block->Avail;
		}
		return nullptr;
	}
};

std::string Dump(FMemArena &arena)
{
	testing::internal::CaptureStdout();
	arena.DumpInfo();
	return testing::internal::GetCapturedStdout();
}

std::string DumpText(size_t allocated, size_t used)
{
	return std::to_string(allocated) + " bytes allocated, " + std::to_string(used) + " bytes in use\n";
}

TEST(FMemArena, EmptyUntilFirstAllocation)
{
	size_t before = GC::AllocBytes;
	ArenaProbe arena(10240);
	EXPECT_EQ(arena.UsedBlocks(), 0u);
	EXPECT_EQ(GC::AllocBytes, before);
	EXPECT_EQ(Dump(arena), DumpText(0, 0));
	arena.Alloc(1);
	EXPECT_EQ(arena.UsedBlocks(), 1u);
	EXPECT_EQ(arena.TopTotal(), 10240u);
	EXPECT_GE(GC::AllocBytes - before, 10240u);
}

TEST(FMemArena, OversizedRequestGetsItsOwnBlock)
{
	const size_t big = 5120 + 20000 + ArenaProbe::Header;
	const struct { size_t second; bool sameBlock; } cases[] = {
		{ 1, true },
		{ 5120, true },  // exactly the rest of the oversized block
		{ 5121, false }, // rounds to 5136: a new standard block
	};
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.second);
		ArenaProbe arena(10240);
		char *first = (char *)arena.Alloc(20000);
		ASSERT_EQ(arena.UsedBlocks(), 1u);
		EXPECT_EQ(arena.TopTotal(), big);
		EXPECT_EQ(first, arena.TopStart());
		EXPECT_EQ(arena.TopRoom(), 5120u);

		char *second = (char *)arena.Alloc(c.second);
		if (c.sameBlock)
		{
			EXPECT_EQ(arena.UsedBlocks(), 1u);
			EXPECT_EQ(second, first + 20000);
		}
		else
		{
			EXPECT_EQ(arena.UsedBlocks(), 2u);
			EXPECT_EQ(arena.TopTotal(), 10240u);
			EXPECT_EQ(second, arena.TopStart());
		}
	}
}

// A request whose block would be just the standard size plus a header is
// oversized too: the header must fit as well.
TEST(FMemArena, RequestFillingAStandardBlock)
{
	ArenaProbe arena(10240);
	arena.Alloc(10240 - ArenaProbe::Header);
	EXPECT_EQ(arena.TopTotal(), 5120 + 10240u);
	ArenaProbe arena2(10240);
	arena2.Alloc(10240 - ArenaProbe::Header - 16);
	EXPECT_EQ(arena2.TopTotal(), 10240u);
	EXPECT_EQ(arena2.TopRoom(), 16u);
}

TEST(FMemArena, AllocRoundsToSixteen)
{
	const struct { size_t request, consumed; } cases[] = {
		{ 0, 0 }, { 1, 16 }, { 15, 16 }, { 16, 16 }, { 17, 32 }, { 100, 112 },
	};
	ArenaProbe arena(10240);
	char *previous = (char *)arena.Alloc(16);
	size_t lastConsumed = 16;
	for (auto &c : cases)
	{
		SCOPED_TRACE(c.request);
		char *piece = (char *)arena.Alloc(c.request);
		EXPECT_EQ(piece - previous, (ptrdiff_t)lastConsumed);
		EXPECT_EQ((uintptr_t)piece % 16, 0u);
		previous = piece;
		lastConsumed = c.consumed;
	}
	EXPECT_EQ(arena.UsedBlocks(), 1u);
}

// Unrounded pieces still stay pointer-aligned.
TEST(FMemArena, UnroundedPiecesPackAtPointerSteps)
{
	ArenaProbe arena(10240);
	char *a = (char *)arena.iAlloc(1);
	char *b = (char *)arena.iAlloc(9);
	char *c = (char *)arena.iAlloc(24);
	char *d = (char *)arena.iAlloc(4);
	EXPECT_EQ(b - a, 8);
	EXPECT_EQ(c - b, 16);
	EXPECT_EQ(d - c, 24);
	EXPECT_EQ((uintptr_t)a % alignof(void *), 0u);
}

// A piece that fits the tail of a block but not a whole step ends the block
// there, never past it.
TEST(FMemArena, LastPieceEndsAtTheLimit)
{
	ArenaProbe arena(ArenaProbe::Header + 20);
	char *a = (char *)arena.iAlloc(12);
	char *b = (char *)arena.iAlloc(4);
	EXPECT_EQ(b - a, 16);
	EXPECT_EQ(arena.TopRoom(), 0u);
	arena.iAlloc(1);
	EXPECT_EQ(arena.UsedBlocks(), 2u);
}

TEST(FMemArena, SmallRequestFitsAnOlderBlocksTail)
{
	ArenaProbe arena(10240);
	char *old = (char *)arena.Alloc(10240 - ArenaProbe::Header - 32);
	arena.Alloc(10240 - ArenaProbe::Header - 16);
	ASSERT_EQ(arena.UsedBlocks(), 2u);
	ASSERT_EQ(arena.TopRoom(), 16u);
	char *tail = (char *)arena.Alloc(32);
	EXPECT_EQ(tail, old + 10240 - ArenaProbe::Header - 32);
	EXPECT_EQ(arena.UsedBlocks(), 2u);
}

// A thousand blocks and more, with tails of every size, filled and cleared and
// filled again: every piece lands where the walk over the used blocks,
// newest first, would put it, and a new block is made exactly when no used
// block has room.
TEST(FMemArena, EveryPieceTakesTheFirstFitAmongManyBlocks)
{
	ArenaProbe arena(1024);
	uint32_t seed = 12345;
	auto next = [&seed] {
		seed = seed * 1664525u + 1013904223u;
		return seed >> 8;
	};
	for (int round = 0; round < 2; round++)
	{
		for (int i = 0; i < 15000; i++)
		{
			const uint32_t pick = next();
			// Mostly small pieces, some that leave large tails, a few
			// oversized ones, and some unrounded.
			size_t size = pick % 8 == 0 ? 200 + pick % 700 : pick % 97 == 0 ? 1500 + pick % 3000 : 8 + pick % 120;
			const bool unrounded = pick % 5 == 0;
			const size_t taken = unrounded ? size : (size + 15) & ~size_t(15);
			void *expect = arena.FirstFit(taken);
			const size_t blocks = arena.UsedBlocks();
			void *piece = unrounded ? arena.iAlloc(size) : arena.Alloc(size);
			if (expect != nullptr)
			{
				ASSERT_EQ(piece, expect) << "round " << round << " piece " << i;
				ASSERT_EQ(arena.UsedBlocks(), blocks);
			}
			else
			{
				ASSERT_EQ(arena.UsedBlocks(), blocks + 1) << "round " << round << " piece " << i;
				ASSERT_EQ(piece, arena.TopStart());
			}
		}
		EXPECT_GT(arena.UsedBlocks(), 1000u);
		arena.FreeAll();
		EXPECT_EQ(arena.UsedBlocks(), 0u);
	}
}

TEST(FMemArena, FreeAllKeepsBlocksForReuse)
{
	ArenaProbe arena(10240);
	std::vector<char *> firsts;
	for (int i = 0; i < 3; i++)
		firsts.push_back((char *)arena.Alloc(8000));
	ASSERT_EQ(arena.UsedBlocks(), 3u);

	size_t held = GC::AllocBytes;
	arena.FreeAll();
	EXPECT_EQ(GC::AllocBytes, held);
	EXPECT_EQ(arena.UsedBlocks(), 0u);
	EXPECT_EQ(arena.FreeBlockCount(), 3u);
	EXPECT_EQ(Dump(arena), DumpText(0, 0));

	// The used blocks went to the free list newest first, so the oldest one
	// comes back first.
	for (int i = 0; i < 3; i++)
	{
		EXPECT_EQ(arena.Alloc(8000), firsts[i]);
		EXPECT_EQ(GC::AllocBytes, held);
	}
	EXPECT_EQ(arena.FreeBlockCount(), 0u);
}

TEST(FMemArena, ReuseReportsOneBlock)
{
	ArenaProbe arena(10240);
	arena.Alloc(5000);
	arena.Alloc(8000);
	arena.FreeAll();
	size_t held = GC::AllocBytes;
	arena.Alloc(100);
	EXPECT_EQ(GC::AllocBytes, held);
	EXPECT_EQ(Dump(arena), DumpText(10240, ArenaProbe::Header + 112));
}

TEST(FMemArena, FreeListTakesTheFirstBlockBigEnough)
{
	ArenaProbe arena(10240);
	arena.Alloc(100);
	char *big = (char *)arena.Alloc(20000);
	arena.FreeAll();
	// Free list: standard block, then the oversized one.
	size_t held = GC::AllocBytes;
	EXPECT_EQ(arena.Alloc(15000), big);
	EXPECT_EQ(GC::AllocBytes, held);
	EXPECT_EQ(arena.FreeBlockCount(), 1u);
	// Nothing free is big enough now: a fresh oversized block.
	arena.Alloc(30000);
	EXPECT_EQ(arena.TopTotal(), 5120 + 30000 + ArenaProbe::Header);
	EXPECT_EQ(arena.FreeBlockCount(), 1u);
}

TEST(FMemArena, DumpInfo)
{
	ArenaProbe arena(10240);
	arena.Alloc(20000);
	// An oversized block counts as one standard block.
	EXPECT_EQ(Dump(arena), DumpText(10240, 10240 - 5120));
	arena.Alloc(16);
	EXPECT_EQ(Dump(arena), DumpText(10240, 10240 - 5104));
	arena.Alloc(6000);
	EXPECT_EQ(Dump(arena), DumpText(2 * 10240, 10240 - 5104 + ArenaProbe::Header + 6000));
}

// An oversized block reused for a small request has more room than a whole
// standard block; it counts nothing in use instead of a wrapped-around number.
TEST(FMemArena, DumpInfoOfAMostlyEmptyOversizedBlock)
{
	ArenaProbe arena(10240);
	arena.Alloc(20000);
	arena.FreeAll();
	arena.Alloc(16);
	EXPECT_EQ(Dump(arena), DumpText(10240, 0));
}

TEST(FMemArena, FreeAllBlocksGivesEverythingBack)
{
	size_t start = GC::AllocBytes;
	{
		ArenaProbe arena(10240);
		arena.Alloc(100);
		arena.Alloc(20000);
		arena.FreeAll();
		arena.Alloc(100);
		EXPECT_GT(GC::AllocBytes, start);
		arena.FreeAllBlocks();
		EXPECT_EQ(GC::AllocBytes, start);
		EXPECT_EQ(arena.UsedBlocks(), 0u);
		EXPECT_EQ(arena.FreeBlockCount(), 0u);
		// Still usable afterwards.
		arena.Alloc(100);
		arena.Alloc(100);
		arena.FreeAll();
	}
	// The destructor gives back used and free blocks alike.
	EXPECT_EQ(GC::AllocBytes, start);
}

TEST(FMemArenaDeathTest, ImpossibleRequestIsFatal)
{
	EXPECT_EXIT(
		{
			FMemArena arena(10240);
			arena.Alloc(SIZE_MAX - 3);
		},
		testing::ExitedWithCode(255), "(^|\n)Could not malloc 18446744073709551615 bytes\n");
}

//==========================================================================

class StringArenaProbe : public FSharedStringArena
{
public:
	using FSharedStringArena::FindString;
	using FSharedStringArena::Node;
};

TEST(FSharedStringArena, EqualTextSharesOneString)
{
	FSharedStringArena arena;
	FString *abc = arena.Alloc("abc");
	EXPECT_STREQ(abc->GetChars(), "abc");
	EXPECT_EQ(abc->Len(), 3u);
	EXPECT_EQ(arena.Alloc("abc"), abc);
	EXPECT_EQ(arena.Alloc("abcdef", 3), abc);
	EXPECT_EQ(arena.Alloc(FString("abc")), abc);

	// Case matters, and so does the length.
	const char *others[] = { "ABC", "Abc", "ab", "abcd", "abc " };
	std::set<FString *> seen = { abc };
	for (const char *text : others)
	{
		SCOPED_TRACE(text);
		FString *stored = arena.Alloc(text);
		EXPECT_STREQ(stored->GetChars(), text);
		EXPECT_TRUE(seen.insert(stored).second);
		EXPECT_EQ(arena.Alloc(text), stored);
	}
	EXPECT_EQ(arena.Alloc("abc"), abc);
}

TEST(FSharedStringArena, EmptyText)
{
	FSharedStringArena arena;
	FString *empty = arena.Alloc("");
	EXPECT_EQ(empty->Len(), 0u);
	EXPECT_EQ(arena.Alloc(nullptr), empty);
	EXPECT_EQ(arena.Alloc("abc", 0), empty);
	EXPECT_EQ(arena.Alloc(FString()), empty);
}

// The counted form keeps exactly its bytes, NULs included.
TEST(FSharedStringArena, CountedTextKeepsEmbeddedNul)
{
	FSharedStringArena arena;
	FString *anb = arena.Alloc("a\0b", 3);
	FString *anc = arena.Alloc("a\0c", 3);
	FString *a = arena.Alloc("a");
	EXPECT_NE(anb, anc);
	EXPECT_NE(anb, a);
	EXPECT_EQ(anb->Len(), 3u);
	EXPECT_EQ(arena.Alloc("a\0b", 3), anb);
}

TEST(FSharedStringArena, StringFormSharesTheCallersBuffer)
{
	FSharedStringArena arena;
	FString text("shared text");
	FString *stored = arena.Alloc(text);
	EXPECT_EQ(stored->GetChars(), text.GetChars());
}

TEST(FSharedStringArena, LockedBufferIsCopied)
{
	FSharedStringArena arena;
	FString text("locked text");
	text.LockBuffer();
	FString *stored = arena.Alloc(text);
	EXPECT_NE(stored->GetChars(), text.GetChars());
	EXPECT_STREQ(stored->GetChars(), "locked text");
	text.UnlockBuffer();
}

// Clearing releases the arena's reference: afterwards the caller's buffer is
// no longer shared, so locking it does not copy it.
TEST(FSharedStringArena, FreeAllReleasesReferences)
{
	FSharedStringArena arena;
	FString text("released text");
	arena.Alloc(text);
	{
		FString copy = text;
		const char *shared = copy.GetChars();
		copy.LockBuffer();
		EXPECT_NE(copy.GetChars(), shared);
		copy.UnlockBuffer();
	}
	arena.FreeAll();
	const char *before = text.GetChars();
	text.LockBuffer();
	EXPECT_EQ(text.GetChars(), before);
	text.UnlockBuffer();
}

TEST(FSharedStringArena, ManyStringsOverSeveralBlocks)
{
	size_t start = GC::AllocBytes;
	{
		FSharedStringArena arena;
		std::vector<FString *> stored;
		auto fill = [&] {
			stored.clear();
			for (int i = 0; i < 2000; i++)
				stored.push_back(arena.Alloc(("name" + std::to_string(i)).c_str()));
		};
		fill();
		size_t held = GC::AllocBytes;
		EXPECT_GT(held - start, 10240u);
		for (int i = 0; i < 2000; i++)
		{
			std::string text = "name" + std::to_string(i);
			ASSERT_STREQ(stored[i]->GetChars(), text.c_str());
			ASSERT_EQ(arena.Alloc(text.c_str()), stored[i]);
			ASSERT_EQ((uintptr_t)stored[i] % alignof(FString), 0u);
		}
		EXPECT_EQ(std::set<FString *>(stored.begin(), stored.end()).size(), 2000u);

		// After clearing, nothing is found and the same blocks take the
		// strings again.
		arena.FreeAll();
		uint32_t hash;
		EXPECT_EQ(static_cast<StringArenaProbe &>(arena).FindString("name7", 5, hash), nullptr);
		fill();
		EXPECT_EQ(GC::AllocBytes, held);
		EXPECT_STREQ(arena.Alloc("name1999")->GetChars(), "name1999");
	}
	EXPECT_EQ(GC::AllocBytes, start);
}

// Texts whose hashes share the low 8 bits land in one chain and must still be
// told apart.
TEST(FSharedStringArena, TextsInOneChain)
{
	std::vector<std::string> chain;
	uint32_t bucket = SuperFastHash("x0", 2) & 255;
	for (int i = 1; chain.size() < 3; i++)
	{
		std::string text = "x" + std::to_string(i);
		if ((SuperFastHash(text.c_str(), text.size()) & 255) == bucket)
			chain.push_back(text);
	}
	chain.push_back("x0");
	FSharedStringArena arena;
	std::vector<FString *> stored;
	for (auto &text : chain)
		stored.push_back(arena.Alloc(text.c_str()));
	for (size_t i = 0; i < chain.size(); i++)
	{
		SCOPED_TRACE(chain[i]);
		EXPECT_EQ(arena.Alloc(chain[i].c_str()), stored[i]);
		EXPECT_STREQ(stored[i]->GetChars(), chain[i].c_str());
	}
}

TEST(FSharedStringArena, FindStringNeverCreates)
{
	StringArenaProbe arena;
	FString *stored = arena.Alloc("present");

	uint32_t hash = 0;
	EXPECT_EQ(arena.FindString("absent", 6, hash), nullptr);
	EXPECT_EQ(hash, SuperFastHash("absent", 6));
	EXPECT_EQ(arena.FindString("absent", 6, hash), nullptr);

	StringArenaProbe::Node *node = arena.FindString("present", 7, hash);
	ASSERT_NE(node, nullptr);
	EXPECT_EQ(&node->String, stored);
	EXPECT_EQ(hash, SuperFastHash("present", 7));
	EXPECT_EQ(arena.FindString("PRESENT", 7, hash), nullptr);
}
}

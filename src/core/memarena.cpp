// Block arenas and the shared string arena.

#include "core/memarena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "core/m_alloc.h"
#include "core/printhook.h"
#include "core/superfasthash.h"

namespace
{
size_t RoundUp(size_t size, size_t step)
{
	return (size + step - 1) & ~(step - 1);
}

// Requests near the top of the address range must fail in the heap, not wrap
// around into a small block.
size_t SaturatingAdd(size_t a, size_t b)
{
	return a + b < a ? SIZE_MAX : a + b;
}
}

//==========================================================================
// FMemArena::Block

void FMemArena::Block::Reset()
{
	Avail = UsableStart(this);
}

void *FMemArena::Block::Alloc(size_t size)
{
	size_t room = (char *)Limit - (char *)Avail;
	if (size > room)
		return nullptr;
	void *piece = Avail;
	// The last piece of a block may end short of a step; avail never passes
	// the limit.
	size_t step = RoundUp(size, PieceStep);
	Avail = (char *)Avail + (step < room ? step : room);
	return piece;
}

//==========================================================================
// FMemArena

FMemArena::FMemArena(size_t blocksize)
	: BlockSize(blocksize)
{
}

FMemArena::~FMemArena()
{
	FreeAllBlocks();
}

void *FMemArena::Alloc(size_t size)
{
	return iAlloc(size > SIZE_MAX - 15 ? SIZE_MAX : RoundUp(size, 16));
}

void *FMemArena::iAlloc(size_t size)
{
	// The newest block is the first one tried, and usually has room.
	if (TopBlock != nullptr)
	{
		if (void *piece = TopBlock->Alloc(size))
			return piece;
	}
	for (size_t position; (position = NewestWithRoom(size)) != SIZE_MAX;)
	{
		Block *block = UsedOrder[position];
		if (void *piece = block->Alloc(size))
			return piece;
		// The bound was from before pieces were cut from this block.
		SetRoomBound(position, size_t((char *)block->Limit - (char *)block->Avail));
	}
	return AddBlock(size)->Alloc(size);
}

void FMemArena::PushUsed(Block *block)
{
	if (UsedOrder.size() == RoomLeaves)
	{
		const size_t leaves = RoomLeaves == 0 ? 64 : 2 * RoomLeaves;
		std::vector<size_t> bounds(2 * leaves, 0);
		for (size_t i = 0; i < RoomLeaves; i++)
			bounds[leaves + i] = RoomBound[RoomLeaves + i];
		for (size_t node = leaves - 1; node > 0; node--)
			bounds[node] = std::max(bounds[2 * node], bounds[2 * node + 1]);
		RoomBound = std::move(bounds);
		RoomLeaves = leaves;
	}
	UsedOrder.push_back(block);
	SetRoomBound(UsedOrder.size() - 1, size_t((char *)block->Limit - (char *)block->Avail));
}

void FMemArena::SetRoomBound(size_t position, size_t room)
{
	size_t node = RoomLeaves + position;
	RoomBound[node] = room;
	for (node /= 2; node > 0; node /= 2)
		RoomBound[node] = std::max(RoomBound[2 * node], RoomBound[2 * node + 1]);
}

size_t FMemArena::NewestWithRoom(size_t size) const
{
	// Leaves past the used blocks hold 0, which admits only what the newest
	// block always admits.
	if (UsedOrder.empty() || size == 0 || RoomBound[1] < size)
		return SIZE_MAX;
	size_t node = 1;
	while (node < RoomLeaves)
		node = RoomBound[2 * node + 1] >= size ? 2 * node + 1 : 2 * node;
	return node - RoomLeaves;
}

FMemArena::Block *FMemArena::AddBlock(size_t size)
{
	size_t need = SaturatingAdd(size, HeaderSize);

	Block *block = nullptr;
	for (Block **link = &FreeBlocks; *link != nullptr; link = &(*link)->NextBlock)
	{
		if (TotalSize(*link) >= need)
		{
			block = *link;
			*link = block->NextBlock;
			break;
		}
	}
	if (block == nullptr)
	{
		size_t total = need < BlockSize ? BlockSize : SaturatingAdd(BlockSize / 2, need);
		block = (Block *)M_Malloc(total);
		block->Limit = (char *)block + total;
	}
	block->Reset();
	block->NextBlock = TopBlock;
	TopBlock = block;
	PushUsed(block);
	return block;
}

void FMemArena::FreeAll()
{
	while (TopBlock != nullptr)
	{
		Block *next = TopBlock->NextBlock;
		TopBlock->Reset();
		TopBlock->NextBlock = FreeBlocks;
		FreeBlocks = TopBlock;
		TopBlock = next;
	}
	UsedOrder.clear();
	std::fill(RoomBound.begin(), RoomBound.end(), 0);
}

void FMemArena::FreeAllBlocks()
{
	FreeBlockChain(TopBlock);
	FreeBlockChain(FreeBlocks);
	UsedOrder.clear();
	std::fill(RoomBound.begin(), RoomBound.end(), 0);
}

void FMemArena::FreeBlockChain(Block *&top)
{
	for (Block *next; top != nullptr; top = next)
	{
		next = top->NextBlock;
		M_Free(top);
	}
}

void FMemArena::DumpInfo()
{
	size_t allocated = 0;
	size_t used = 0;
	for (Block *block = TopBlock; block != nullptr; block = block->NextBlock)
	{
		// Oversized blocks count as one standard block; one that holds more
		// free bytes than a standard block has counts nothing in use.
		size_t free = (char *)block->Limit - (char *)block->Avail;
		allocated += BlockSize;
		if (free < BlockSize)
			used += BlockSize - free;
	}
	CorePrintf("%zu bytes allocated, %zu bytes in use\n", allocated, used);
}

//==========================================================================
// FSharedStringArena

FSharedStringArena::FSharedStringArena()
	: FMemArena(10 * 1024)
{
	memset(Buckets, 0, sizeof(Buckets));
}

FSharedStringArena::~FSharedStringArena()
{
	DestroyStrings();
	// The base destructor gives back the blocks.
}

FString *FSharedStringArena::Alloc(const FString &source)
{
	uint32_t hash;
	if (Node *node = FindString(source.GetChars(), source.Len(), hash))
		return &node->String;
	return Store(new (iAlloc(sizeof(Node))) Node{ nullptr, source, hash }, hash);
}

FString *FSharedStringArena::Alloc(const char *source)
{
	return Alloc(source, source != nullptr ? strlen(source) : 0);
}

FString *FSharedStringArena::Alloc(const char *source, size_t length)
{
	uint32_t hash;
	if (Node *node = FindString(source, length, hash))
		return &node->String;
	FString text = length != 0 ? FString(source, length) : FString();
	return Store(new (iAlloc(sizeof(Node))) Node{ nullptr, std::move(text), hash }, hash);
}

FString *FSharedStringArena::Store(Node *node, uint32_t hash)
{
	node->Next = Buckets[hash & 255];
	Buckets[hash & 255] = node;
	return &node->String;
}

FSharedStringArena::Node *FSharedStringArena::FindString(const char *str, size_t length, uint32_t &hash)
{
	hash = SuperFastHash(str, length);
	for (Node *node = Buckets[hash & 255]; node != nullptr; node = node->Next)
	{
		if (node->Hash == hash && node->String.Len() == length &&
			(length == 0 || memcmp(node->String.GetChars(), str, length) == 0))
			return node;
	}
	return nullptr;
}

void FSharedStringArena::FreeAll()
{
	DestroyStrings();
	FMemArena::FreeAll();
}

// Only whole entries are ever cut from this arena, so every used block holds
// a packed run of them from its usable area up to avail.
void FSharedStringArena::DestroyStrings()
{
	static_assert(sizeof(Node) % PieceStep == 0, "entries must pack without gaps");
	for (Block *block = TopBlock; block != nullptr; block = block->NextBlock)
	{
		for (char *entry = UsableStart(block); entry + sizeof(Node) <= (char *)block->Avail; entry += sizeof(Node))
			((Node *)entry)->~Node();
	}
	memset(Buckets, 0, sizeof(Buckets));
}

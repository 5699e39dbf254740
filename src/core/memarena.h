#pragma once
// Arenas for data that is born and dies together: pieces are cut from large
// blocks by advancing a pointer and are only ever freed all at once.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fstring.h"

class FMemArena
{
public:
	explicit FMemArena(size_t blocksize);
	~FMemArena();
	FMemArena(const FMemArena &) = delete;
	FMemArena &operator=(const FMemArena &) = delete;

	// Rounded up to 16 bytes so that every piece suits any type. Never null.
	void *Alloc(size_t size);
	// Forgets every piece but keeps the blocks for reuse.
	void FreeAll();
	// Forgets every piece and gives every block back to the heap.
	void FreeAllBlocks();
	void DumpInfo();

protected:
	// The header at the start of every block; the usable area follows it.
	struct Block
	{
		Block *NextBlock;
		void *Limit; // one past the block's last byte
		void *Avail; // first free byte

		void Reset();
		// Null when the piece does not fit.
		void *Alloc(size_t size);
	};

	// The header stretch, rounded so that the usable area keeps the 16-byte
	// alignment of the heap block.
	static constexpr size_t HeaderSize = (sizeof(Block) + 15) & ~size_t(15);
	// Pieces are packed at this step so that each stays pointer-aligned.
	static constexpr size_t PieceStep = alignof(void *);

	static char *UsableStart(Block *block) { return (char *)block + HeaderSize; }
	static size_t TotalSize(Block *block) { return (char *)block->Limit - (char *)block; }

	Block *AddBlock(size_t size);
	void FreeBlockChain(Block *&top);
	// Unrounded allocation, first fit over the used blocks, newest first.
	void *iAlloc(size_t size);

	Block *TopBlock = nullptr;   // blocks pieces are served from, newest first
	Block *FreeBlocks = nullptr; // blocks kept for reuse
	size_t BlockSize;            // standard size of a new block

private:
	// The first fit over thousands of blocks, as a compile of the largest
	// mods makes, without walking them: the used blocks in the order they
	// were pushed (the newest last) and a tree over them of the room each
	// range of blocks may still have. A bound is never below a block's true
	// room, so the newest block the tree admits, once checked, is the block
	// the walk from the newest would have taken.
	std::vector<Block *> UsedOrder;
	std::vector<size_t> RoomBound; // node 1 is the root, leaf i at RoomLeaves + i
	size_t RoomLeaves = 0;

	void PushUsed(Block *block);
	void SetRoomBound(size_t position, size_t room);
	// The newest used block whose bound admits size; SIZE_MAX when none.
	size_t NewestWithRoom(size_t size) const;
};

// Keeps each distinct text once; the pointers handed out stay valid until the
// arena is cleared or destroyed.
class FSharedStringArena : public FMemArena
{
public:
	FSharedStringArena();
	~FSharedStringArena();

	// Shares the caller's buffer unless it is locked.
	FString *Alloc(const FString &source);
	FString *Alloc(const char *source);
	FString *Alloc(const char *source, size_t length);
	void FreeAll();

protected:
	struct Node
	{
		Node *Next;
		FString String;
		uint32_t Hash;
	};

	// Never creates an entry; hash receives the text's hash either way.
	Node *FindString(const char *str, size_t length, uint32_t &hash);

	Node *Buckets[256];

private:
	FString *Store(Node *node, uint32_t hash);
	void DestroyStrings();
};

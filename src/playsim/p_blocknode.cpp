// The blockmap link nodes and their free list, and the freeing of both link
// pools with the level.

#include "playsim/p_blocknode.h"

#include <memory>
#include <vector>

#include "maploader/p_blockmap.h"
#include "maploader/p_setup.h"
#include "playsim/p_secnodes.h"

FBlockNode *FBlockNode::FreeBlocks;

namespace
{

// New nodes are cut from large blocks rather than allocated one by one: a
// position check in a crowd reads the nodes of other actors, and nodes
// packed side by side stay in far fewer cache lines and pages than nodes
// scattered between the actors allocated with them.
struct FBlockNodePool
{
	static constexpr size_t NodesPerBlock = 512;

	std::vector<std::unique_ptr<FBlockNode[]>> Blocks;
	size_t UsedInLast = NodesPerBlock;

	FBlockNode *Take()
	{
		if (UsedInLast == NodesPerBlock)
		{
			Blocks.emplace_back(new FBlockNode[NodesPerBlock]);
			UsedInLast = 0;
		}
		return &Blocks.back()[UsedInLast++];
	}

	size_t Made() const { return Blocks.empty() ? 0 : (Blocks.size() - 1) * NodesPerBlock + UsedInLast; }

	void Clear()
	{
		Blocks.clear();
		UsedInLast = NodesPerBlock;
	}
};

FBlockNodePool NodePool;

} // namespace

FBlockNode *FBlockNode::Create(AActor *who, int x, int y, int)
{
	FBlockNode *block;
	if (FreeBlocks != nullptr)
	{
		block = FreeBlocks;
		FreeBlocks = block->nextblock;
	}
	else
	{
		block = NodePool.Take();
	}
	block->actor = who;
	block->cellindex = x + y * bmapwidth;
	block->prevlink = nullptr;
	block->nextactor = nullptr;
	block->blockprevlink = nullptr;
	block->nextblock = nullptr;
	return block;
}

void FBlockNode::Release()
{
	actor = nullptr;
	nextblock = FreeBlocks;
	FreeBlocks = this;
}

// Every actor is gone by now, so every node made is on the free list and
// the blocks holding them can go. Should an actor still hold a node, the
// blocks and the free list stay as they are: freeing them would leave that
// actor's links pointing into freed memory.
void P_FreeExtraLevelData()
{
	size_t released = 0;
	for (FBlockNode *node = FBlockNode::FreeBlocks; node != nullptr; node = node->nextblock)
		released++;
	if (released == NodePool.Made())
	{
		FBlockNode::FreeBlocks = nullptr;
		NodePool.Clear();
	}
	secnodearena.FreeAllBlocks();
	headsecnode = nullptr;
}

// The blockmap link nodes and their free list, and the freeing of both link
// pools with the level.

#include "playsim/p_blocknode.h"

#include "maploader/p_blockmap.h"
#include "maploader/p_setup.h"
#include "playsim/p_secnodes.h"

FBlockNode *FBlockNode::FreeBlocks;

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
		// Owned by the free list once released; deleted by
		// P_FreeExtraLevelData.
		block = new FBlockNode;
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

// Every actor is gone by now, so no node is in use.
void P_FreeExtraLevelData()
{
	while (FBlockNode *node = FBlockNode::FreeBlocks)
	{
		FBlockNode::FreeBlocks = node->nextblock;
		delete node;
	}
	secnodearena.FreeAllBlocks();
	headsecnode = nullptr;
}

#pragma once
// One link of an actor into one blockmap cell. Each node sits in the cell's
// actor chain (prevlink, nextactor; the head in blocklinks) and in the
// actor's own chain of nodes (blockprevlink, nextblock; the head in the
// actor's BlockLinks).

class AActor;

struct FBlockNode
{
	AActor *actor;               // null once released
	int cellindex;               // x + y * bmapwidth
	FBlockNode **prevlink;       // what points at this node in the cell's chain
	FBlockNode *nextactor;
	FBlockNode **blockprevlink;  // what points at this node in the actor's chain
	FBlockNode *nextblock;

	// Off the free list when it has one, else a new node: nodes are never
	// given back to the system while the program runs a level.
	static FBlockNode *Create(AActor *who, int x, int y, int group = -1);
	// Puts the node on the free list, its actor cleared so that a walk still
	// holding the node never returns an actor that was unlinked.
	void Release();

	// Linked through nextblock.
	static FBlockNode *FreeBlocks;
};

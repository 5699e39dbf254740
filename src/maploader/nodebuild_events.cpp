// The node builder's event tree: the vertices on the current splitter,
// ordered by their distance along it.

#include "maploader/nodebuild.h"

// Nil is a sentinel whose links point back to itself. Every link test in the tree compares against
// &Nil rather than null, and an empty tree has Root at Nil.
FNodeBuilder::FEventTree::FEventTree()
{
	Nil.parent = Nil.left = Nil.right = &Nil;
	Root = &Nil;
}

FNodeBuilder::FEventTree::~FEventTree()
{
	DeleteAll();
	// The spare list is chained through each node's left link. DeleteAll first moves every tree
	// node onto it, so this loop frees every node the tree ever allocated.
	while (Spare != nullptr)
	{
		FEvent *next = Spare->left;
		delete Spare;
		Spare = next;
	}
}

void FNodeBuilder::FEventTree::DeleteAll()
{
	// Without recursion: events along a splitter often arrive in order, and
	// the unbalanced tree is then as deep as it is large.
	FEvent *node = Root;
	while (node != &Nil)
	{
		if (node->left != &Nil)
		{
			node = node->left;
		}
		else if (node->right != &Nil)
		{
			node = node->right;
		}
		else
		{
			// The walk only detaches leaves. Unlinking the leaf from its parent and then stepping
			// back to the parent lets the parent become a leaf in its turn, so the walk needs no
			// stack.
			FEvent *parent = node->parent;
			if (parent != &Nil)
			{
				if (parent->left == node)
					parent->left = &Nil;
				else
					parent->right = &Nil;
			}
			// Using left as the spare link is harmless here, because a leaf's left is already Nil.
			node->left = Spare;
			Spare = node;
			node = parent;
		}
	}
	Root = &Nil;
}

FNodeBuilder::FEvent *FNodeBuilder::FEventTree::GetNewNode()
{
	// A recycled node keeps its old distance and vertex, so the caller must set them before
	// inserting it. Insert itself resets the links.
	if (Spare != nullptr)
	{
		FEvent *node = Spare;
		Spare = node->left;
		return node;
	}
	NumAllocated++;
	return new FEvent;
}

void FNodeBuilder::FEventTree::Insert(FEvent *event)
{
	FEvent *parent = &Nil;
	FEvent *node = Root;
	while (node != &Nil)
	{
		parent = node;
		// Equal distances go right, so duplicates are kept, and a later insert sorts after an
		// earlier one.
		node = event->distance < node->distance ? node->left : node->right;
	}
	event->parent = parent;
	event->left = event->right = &Nil;
	if (parent == &Nil)
		Root = event;
	else if (event->distance < parent->distance)
		parent->left = event;
	else
		parent->right = event;
}

FNodeBuilder::FEvent *FNodeBuilder::FEventTree::Successor(FEvent *event) const
{
	if (event->right != &Nil)
	{
		event = event->right;
		while (event->left != &Nil)
			event = event->left;
		return event;
	}
	FEvent *parent = event->parent;
	// The loop climbs until it arrives from a left child. For the largest event it returns &Nil,
	// not nullptr.
	while (parent != &Nil && event == parent->right)
	{
		event = parent;
		parent = parent->parent;
	}
	return parent;
}

FNodeBuilder::FEvent *FNodeBuilder::FEventTree::Predecessor(FEvent *event) const
{
	if (event->left != &Nil)
	{
		event = event->left;
		while (event->right != &Nil)
			event = event->right;
		return event;
	}
	FEvent *parent = event->parent;
	while (parent != &Nil && event == parent->left)
	{
		event = parent;
		parent = parent->parent;
	}
	return parent;
}

FNodeBuilder::FEvent *FNodeBuilder::FEventTree::FindEvent(double distance) const
{
	FEvent *node = Root;
	while (node != &Nil)
	{
		// The distance must match exactly; a near value is not found and gives nullptr.
		if (node->distance == distance)
			return node;
		node = distance < node->distance ? node->left : node->right;
	}
	return nullptr;
}

FNodeBuilder::FEvent *FNodeBuilder::FEventTree::GetMinimum()
{
	if (Root == &Nil)
		return nullptr;
	FEvent *node = Root;
	while (node->left != &Nil)
		node = node->left;
	return node;
}

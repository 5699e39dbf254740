// The node pool and the lists of sectors and line portals an actor touches.

#include "playsim/p_secnodes.h"

#include <new>

#include "core/i_error.h"
#include "core/m_bbox.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "playsim/p_blockiterators.h"

// A node's storage is reused as either kind by placement new, so the two must match in size and
// alignment.
static_assert(sizeof(msecnode_t) == sizeof(portnode_t) && alignof(msecnode_t) == alignof(portnode_t),
    "both node kinds share one pool");

FMemArena secnodearena(10240);
msecnode_t *headsecnode;

// Pops the head of the free list, or else builds a fresh node in arena memory; the arena never
// takes nodes back one by one.
msecnode_t *P_GetSecnode()
{
	if (headsecnode != nullptr)
	{
		msecnode_t *node = headsecnode;
		headsecnode = node->ownernext;
		return node;
	}
	return ::new (secnodearena.Alloc(sizeof(msecnode_t))) msecnode_t();
}

// Only ownernext is written, to push the node onto the free list; its other fields keep their
// stale values until AddNode sets them.
void P_PutSecnode(msecnode_t *node)
{
	node->ownernext = headsecnode;
	headsecnode = node;
}

namespace
{

// A portal node lives in the storage of a pool node while it is in use.
portnode_t *GetPortnode()
{
	// The portal node is built over a pooled msecnode_t, and PutPortnode rebuilds an msecnode_t
	// there before the storage goes back on the free list.
	return ::new (static_cast<void *>(P_GetSecnode())) portnode_t();
}

void PutPortnode(portnode_t *node)
{
	P_PutSecnode(::new (static_cast<void *>(node)) msecnode_t());
}

// The unused pointer argument only picks the overload, so the AddNode template gets the allocator
// for its node type.
msecnode_t *NewNode(msecnode_t *)
{
	return P_GetSecnode();
}

portnode_t *NewNode(portnode_t *)
{
	return GetPortnode();
}

void FreeNode(msecnode_t *node)
{
	P_PutSecnode(node);
}

void FreeNode(portnode_t *node)
{
	PutPortnode(node);
}

// With reuse, the actor's list from nextnode is scanned for a node that already has this owner. If
// one is found, its thing is set again, which is the mark P_CreateSecNodeList sweeps by, and the
// head comes back unchanged. Otherwise a new node goes at the head of both lists and becomes the
// new head of the actor's list.
template<class Node, class Owner>
Node *AddNode(Owner *owner, AActor *thing, Node *nextnode, Node *&ownerhead, bool reuse)
{
	if (owner == nullptr)
	{
		I_FatalError("AddSecnode of 0 for %s\n", thing->GetClass()->TypeIdent.GetChars());
		return nextnode;
	}
	if (reuse)
	{
		for (Node *node = nextnode; node != nullptr; node = node->thingnext)
		{
			if (node->owner == owner)
			{
				// Marked as still in use.
				node->thing = thing;
				return nextnode;
			}
		}
	}
	Node *node = NewNode(static_cast<Node *>(nullptr));
	node->seen = false;
	node->owner = owner;
	node->thing = thing;
	node->thingprev = nullptr;
	node->thingnext = nextnode;
	if (nextnode != nullptr)
		nextnode->thingprev = node;
	node->ownerprev = nullptr;
	node->ownernext = ownerhead;
	if (ownerhead != nullptr)
		ownerhead->ownerprev = node;
	ownerhead = node;
	return node;
}

// Unlinks the node from both lists. When it heads the owner's list, the owner's head field named
// by listhead moves on. The actor's own head pointer is never touched, so the caller must advance
// it. Returning the next node lets a loop delete nodes while it walks.
template<class Node, class Owner>
Node *DelNode(Node *node, Node *Owner::*listhead)
{
	if (node == nullptr)
		return nullptr;
	Node *const next = node->thingnext;
	if (node->thingprev != nullptr)
		node->thingprev->thingnext = next;
	if (next != nullptr)
		next->thingprev = node->thingprev;
	if (node->ownerprev != nullptr)
		node->ownerprev->ownernext = node->ownernext;
	else
		node->owner->*listhead = node->ownernext;
	if (node->ownernext != nullptr)
		node->ownernext->ownerprev = node->ownerprev;
	FreeNode(node);
	return next;
}

} // namespace

msecnode_t *P_AddSecnode(sector_t *s, AActor *thing, msecnode_t *nextnode, msecnode_t *&sec_thinglist)
{
	return AddNode(s, thing, nextnode, sec_thinglist, true);
}

portnode_t *P_AddSecnode(FLinePortal *s, AActor *thing, portnode_t *nextnode, portnode_t *&sec_thinglist)
{
	return AddNode(s, thing, nextnode, sec_thinglist, true);
}

// There is no reuse scan here, so two calls for one portal give the actor two nodes.
portnode_t *P_AddPortalnode(FLinePortal *s, AActor *thing, portnode_t *nextnode)
{
	if (s == nullptr)
	{
		I_FatalError("AddSecnode of 0 for %s\n", thing->GetClass()->TypeIdent.GetChars());
		return nextnode;
	}
	return AddNode(s, thing, nextnode, s->mActorLinks, false);
}

msecnode_t *P_DelSecnode(msecnode_t *node, msecnode_t *sector_t::*listhead)
{
	return DelNode(node, listhead);
}

portnode_t *P_DelSecnode(portnode_t *node, portnode_t *FLinePortal::*listhead)
{
	return DelNode(node, listhead);
}

portnode_t *P_DelPortalnode(portnode_t *node)
{
	return DelNode(node, &FLinePortal::mActorLinks);
}

// Frees every node from node onward. The caller must null its head afterwards, as
// ClearRenderSectorList does.
void P_DelSeclist(msecnode_t *node, msecnode_t *sector_t::*listhead)
{
	while (node != nullptr)
		node = P_DelSecnode(node, listhead);
}

void P_DelSeclist(portnode_t *node, portnode_t *FLinePortal::*listhead)
{
	while (node != nullptr)
		node = P_DelSecnode(node, listhead);
}

// Mark and sweep. Every old node is first unmarked, then each sector touched now is re-marked or
// added at the head, and the unmarked ones are deleted. For example, old {A, B} with B and C now
// touched becomes {C, B}: C is new, B is kept, and A is freed.
msecnode_t *P_CreateSecNodeList(AActor *thing, double radius, msecnode_t *sector_list,
    msecnode_t *sector_t::*seclisthead, bool ownsectoronly)
{
	// Nodes whose thing is still null at the end touch no more.
	for (msecnode_t *node = sector_list; node != nullptr; node = node->thingnext)
		node->thing = nullptr;

	if (!ownsectoronly)
	{
		FBoundingBox box(thing->pos.X, thing->pos.Y, radius);
		FBlockLinesIterator it(box);
		while (line_t *ld = it.Next())
		{
			// Lines whose bounding box misses the actor's box are skipped cheaply before the exact
			// side test.
			if (box.Right() <= ld->bbox[BOXLEFT] || box.Left() >= ld->bbox[BOXRIGHT] ||
			    box.Top() <= ld->bbox[BOXBOTTOM] || box.Bottom() >= ld->bbox[BOXTOP])
				continue;
			// A result of -1 means the box straddles the line, so both of its sectors are touched.
			if (box.BoxOnLineSide(ld) != -1)
				continue;
			sector_list = P_AddSecnode(ld->frontsector, thing, sector_list, ld->frontsector->*seclisthead);
			if (ld->backsector != nullptr)
				sector_list = P_AddSecnode(ld->backsector, thing, sector_list, ld->backsector->*seclisthead);
		}
	}
	// The actor's own sector is always listed, including when ownsectoronly is set.
	sector_list = P_AddSecnode(thing->Sector, thing, sector_list, thing->Sector->*seclisthead);

	msecnode_t *node = sector_list;
	while (node != nullptr)
	{
		if (node->thing == nullptr)
		{
			// DelNode leaves the actor's head alone, so the head is moved on here when the head
			// node is freed.
			if (node == sector_list)
				sector_list = node->thingnext;
			node = P_DelSecnode(node, seclisthead);
		}
		else
		{
			node = node->thingnext;
		}
	}
	return sector_list;
}

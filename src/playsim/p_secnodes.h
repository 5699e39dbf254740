#pragma once
// The many-to-many links between actors and the sectors (or line portals)
// they touch. Each node sits in two doubly linked lists at once: the actor's
// list of owners (thingprev, thingnext) and the owner's list of actors
// (ownerprev, ownernext). Nodes come from secnodearena and are recycled
// through headsecnode; none goes back to the arena before the level is
// freed.

#include "core/memarena.h"

class AActor;
struct FLinePortal;
struct sector_t;

struct msecnode_t
{
	sector_t *owner;
	AActor *thing;
	msecnode_t *thingprev;
	msecnode_t *thingnext;
	msecnode_t *ownerprev;
	msecnode_t *ownernext;
	bool seen;               // for walks that change the list while they run
};

// The same shape, owned by a line portal.
struct portnode_t
{
	FLinePortal *owner;
	AActor *thing;
	portnode_t *thingprev;
	portnode_t *thingnext;
	portnode_t *ownerprev;
	portnode_t *ownernext;
	bool seen;
};

// Both node kinds share one pool, so a node's size is the larger one.
extern FMemArena secnodearena;
// The free list, linked through ownernext.
extern msecnode_t *headsecnode;

msecnode_t *P_GetSecnode();
void P_PutSecnode(msecnode_t *node);

// The actor's list gains a node for the owner unless it has one, whose
// thing is then set again to mark it in use; returns the list's head.
msecnode_t *P_AddSecnode(sector_t *s, AActor *thing, msecnode_t *nextnode, msecnode_t *&sec_thinglist);
portnode_t *P_AddSecnode(FLinePortal *s, AActor *thing, portnode_t *nextnode, portnode_t *&sec_thinglist);
// Always a new node at the head of both lists.
portnode_t *P_AddPortalnode(FLinePortal *s, AActor *thing, portnode_t *nextnode);

// Takes the node out of both lists (the owner's head in its listhead
// member) and frees it; returns the next node of the actor's list.
msecnode_t *P_DelSecnode(msecnode_t *node, msecnode_t *sector_t::*listhead);
portnode_t *P_DelSecnode(portnode_t *node, portnode_t *FLinePortal::*listhead);
portnode_t *P_DelPortalnode(portnode_t *node);
void P_DelSeclist(msecnode_t *node, msecnode_t *sector_t::*listhead);
void P_DelSeclist(portnode_t *node, portnode_t *FLinePortal::*listhead);

// The list of sectors within the square of that radius around the actor,
// reusing the nodes of the old list for sectors still touched; with
// ownsectoronly just the actor's own sector.
msecnode_t *P_CreateSecNodeList(AActor *thing, double radius, msecnode_t *sector_list,
    msecnode_t *sector_t::*seclisthead, bool ownsectoronly = false);

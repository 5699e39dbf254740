// Prediction: after the confirmed tics, the console player runs ahead over
// the commands this machine built but the others have not confirmed, and
// is put back exactly (its place in every list of the world included)
// before the next confirmed tics, so that the simulation stays the same on
// every node.

#include "player/p_predict.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "core/calltrace.h"
#include "gameflow/g_players.h"
#include "maploader/r_defs.h"
#include "mapspecials/portal.h"
#include "objects/dobjgc.h"
#include "objects/dobjtype.h"
#include "platform/d_runstate.h"
#include "player/d_player.h"
#include "player/p_user.h"
#include "player/p_userstate.h"
#include "playsim/p_blocknode.h"
#include "playsim/p_secnodes.h"

// Whether a predicting client runs the teleport lines it crosses itself.
CVAR(Bool, cl_predict_specials, true, CVF_ARCHIVE | CVF_GLOBAL)
// The client does not predict its own movement; the view then follows the
// tics as they arrive.
CVAR(Bool, cl_noprediction, false, CVF_ARCHIVE | CVF_GLOBAL)
// The part of a correction made up per smoothing step; below 0.01 a
// correction is shown at once.
CUSTOM_CVAR(Float, cl_predict_lerpscale, 0.05f, CVF_ARCHIVE | CVF_GLOBAL)
{
	P_PredictionLerpReset();
}
// The squared distance below which a correction is no longer smoothed.
CUSTOM_CVAR(Float, cl_predict_lerpthreshold, 2.00f, CVF_ARCHIVE | CVF_GLOBAL)
{
	if (self < 0.1f)
		self = 0.1f;
	P_PredictionLerpReset();
}

namespace
{

PredictPos PredictLast, PredictLerpFrom, PredictLerpResult;
int PredictLerpTics;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The pawn's field block: from its sector link to the end of the pawn. The
// object header and the thinker links before it stay the object's own.
const size_t PredictPawnStart = offsetof(APlayerPawn, snext);
#pragma GCC diagnostic pop
const size_t PredictPawnSize = sizeof(APlayerPawn) - PredictPawnStart;
// The pawn's own members are plain values and names, trivially copyable,
// and object pointers, whose write barrier a byte copy skips: the
// collector finds the restored targets again through the marks of the
// saved block while the prediction runs.
static_assert(std::is_trivially_copyable_v<FName> && std::is_trivially_copyable_v<FTextureID> &&
                  std::is_trivially_copyable_v<PalEntry> && std::is_trivially_copyable_v<DVector2>,
    "the pawn's field block is copied as bytes");
static_assert(sizeof(TGCPtr<AInventory>) == sizeof(AInventory *) && std::is_trivially_destructible_v<TGCPtr<AInventory>>,
    "an object pointer of the pawn is the pointer alone");

player_t PredictSavedPlayer;
TArray<uint8_t> PredictSavedPawn;
TArray<AActor *> PredictSectorThings;

// The owners an actor's node list links it into, and for each the node
// before the actor's in the owner's list (null: it was first).
template<class Node, class Owner>
struct FPredictNodes
{
	TArray<Owner *> Owners;
	TArray<Node *> Previous;
};
FPredictNodes<msecnode_t, sector_t> PredictTouchingSectors, PredictRenderSectors, PredictSectorPortals;
FPredictNodes<portnode_t, FLinePortal> PredictLinePortals;

template<class Node, class Owner>
void BackupNodeList(AActor *actor, Node *head, Node *Owner::*listhead, TArray<Node *> &prevbackup,
    TArray<Owner *> &otherbackup)
{
	prevbackup.Clear();
	otherbackup.Clear();
	for (Node *mnode = head; mnode != nullptr; mnode = mnode->thingnext)
	{
		Owner *owner = mnode->owner;
		otherbackup.Push(owner);
		Node *prev = nullptr;
		for (Node *snode = owner->*listhead; snode != nullptr; snode = snode->ownernext)
		{
			if (snode->thing == actor)
				break;
			prev = snode;
		}
		prevbackup.Push(prev);
	}
}

template<class Node, class Owner>
Node *RestoreNodeList(AActor *actor, Node *head, Node *Owner::*listhead, TArray<Node *> &prevbackup,
    TArray<Owner *> &otherbackup)
{
	// Every node of the current list goes.
	for (Node *mnode = head; mnode != nullptr; mnode = mnode->thingnext)
		mnode->thing = nullptr;
	P_DelSeclist(head, listhead);
	head = nullptr;

	// New nodes, each at the head of its owner's list; P_AddSecnode marks
	// them in use again.
	for (unsigned i = otherbackup.Size(); i-- > 0;)
		head = P_AddSecnode(otherbackup[i], actor, head, otherbackup[i]->*listhead);
	Node *node = head;
	while (node != nullptr)
	{
		if (node->thing == nullptr)
		{
			if (node == head)
				head = node->thingnext;
			node = P_DelSecnode(node, listhead);
		}
		else
		{
			node = node->thingnext;
		}
	}

	// Each node back behind the node it followed.
	for (unsigned i = otherbackup.Size(); i-- > 0;)
	{
		Node *prev = prevbackup[i];
		if (prev == nullptr)
			continue;
		Owner *owner = otherbackup[i];
		Node *mine = nullptr;
		for (Node *snode = owner->*listhead; snode != nullptr; snode = snode->ownernext)
		{
			if (snode->thing == actor)
			{
				mine = snode;
				break;
			}
		}
		if (mine == nullptr || mine == prev)
			continue;
		// Out of the owner's list...
		if (mine->ownerprev != nullptr)
			mine->ownerprev->ownernext = mine->ownernext;
		else
			owner->*listhead = mine->ownernext;
		if (mine->ownernext != nullptr)
			mine->ownernext->ownerprev = mine->ownerprev;
		// ...and in again after prev.
		mine->ownerprev = prev;
		mine->ownernext = prev->ownernext;
		if (prev->ownernext != nullptr)
			prev->ownernext->ownerprev = mine;
		prev->ownernext = mine;
	}
	return head;
}

bool PredictAllowed(const player_t *player)
{
	const bool netgame = WorldImports.PlayerThink.NetGame != nullptr && WorldImports.PlayerThink.NetGame();
	const bool demo = WorldImports.PlayerThink.DemoPlayback != nullptr && WorldImports.PlayerThink.DemoPlayback();
	return !cl_noprediction && !singletics && !demo && player->mo != nullptr && player == &players[consoleplayer] &&
	       player->playerstate == EPlayerState::Live && netgame && !(player->cheats & CHEAT_PREDICTING);
}

int PredictMakeTic()
{
	return WorldImports.PlayerThink.MakeTic != nullptr ? WorldImports.PlayerThink.MakeTic() : UserGameTic();
}

// The pawn leaves the actor chains of its blockmap cells; its nodes keep
// their own links for the way back.
void PredictUnlinkBlocks(AActor *act)
{
	for (FBlockNode *block = act->BlockLinks; block != nullptr; block = block->nextblock)
	{
		if (block->nextactor != nullptr)
			block->nextactor->prevlink = block->prevlink;
		*block->prevlink = block->nextactor;
	}
}

void PredictRelinkBlocks(AActor *act)
{
	for (FBlockNode *block = act->BlockLinks; block != nullptr; block = block->nextblock)
	{
		*block->prevlink = block;
		if (block->nextactor != nullptr)
			block->nextactor->prevlink = &block->nextactor;
	}
}

// The sector's thing list again in the saved order: each thing at the
// head, from the last to the first.
void PredictRebuildSectorThings(AActor *act)
{
	sector_t *sec = act->Sector;
	sec->thinglist = nullptr;
	for (unsigned i = PredictSectorThings.Size(); i-- > 0;)
	{
		AActor *link = PredictSectorThings[i];
		AActor *next = sec->thinglist;
		link->snext = next;
		if (next != nullptr)
			next->sprevlink = &link->snext;
		link->sprevlink = &sec->thinglist;
		sec->thinglist = link;
	}
}

} // namespace

// The three entry points note their calls in the trace, as the tic runner
// around them does, so that the order of a frame can be read back.
void P_PredictionLerpReset()
{
	CallTrace.Note("P_PredictionLerpReset");
	PredictLerpTics = PredictLast.gametic = PredictLerpFrom.gametic = PredictLerpResult.gametic = 0;
}

bool P_LerpCalculate(AActor *pmo, const PredictPos &from, const PredictPos &to, PredictPos &result, float scale)
{
	const DVector3 vecFrom = from.point;
	const DVector3 vecTo = to.point;
	const DVector3 vecResult = vecFrom + (vecTo - vecFrom) * double(scale);
	const DVector3 delta = vecResult - vecTo;
	const DVector2 moved = P_GetOffsetPosition(pmo->pos.X, pmo->pos.Y, delta.X, delta.Y);
	result.point = DVector3(moved.X, moved.Y, pmo->pos.Z + delta.Z);
	return delta.LengthSquared() > double(*cl_predict_lerpthreshold) && scale <= 1.f;
}

void P_PredictPlayer(player_t *player)
{
	CallTrace.Note("P_PredictPlayer");
	if (!PredictAllowed(player))
		return;
	const int maxtic = PredictMakeTic();
	const int gametic = UserGameTic();
	if (gametic == maxtic)
		return;

	APlayerPawn *act = player->mo;
	PredictSavedPlayer = *player;
	PredictSavedPawn.Resize(unsigned(PredictPawnSize));
	memcpy(PredictSavedPawn.Data(), reinterpret_cast<uint8_t *>(act) + PredictPawnStart, PredictPawnSize);

	act->flags &= ~MF_PICKUP;
	act->flags2 &= ~MF2_CANPUSHWALLS;
	player->cheats |= CHEAT_PREDICTING;

	BackupNodeList(act, act->touchingSectors, &sector_t::touching_thinglist, PredictTouchingSectors.Previous,
	    PredictTouchingSectors.Owners);
	BackupNodeList(act, act->renderSectors, &sector_t::touching_renderthings, PredictRenderSectors.Previous,
	    PredictRenderSectors.Owners);
	BackupNodeList(act, act->touchingSectorPortals, &sector_t::sectorportal_thinglist, PredictSectorPortals.Previous,
	    PredictSectorPortals.Owners);
	BackupNodeList(act, act->renderLinePortals, &FLinePortal::mActorLinks, PredictLinePortals.Previous,
	    PredictLinePortals.Owners);

	PredictSectorThings.Clear();
	if (!(act->flags & MF_NOSECTOR))
	{
		for (AActor *thing = act->Sector->thinglist; thing != nullptr; thing = thing->snext)
			PredictSectorThings.Push(thing);
	}

	PredictUnlinkBlocks(act);
	act->BlockLinks = nullptr;

	const bool cando = cl_predict_lerpscale >= 0.01f && WorldImports.PlayerThink.TicDup != nullptr &&
	                   WorldImports.PlayerThink.TicDup() == 1;
	const bool suppressed =
	    WorldImports.PlayerThink.ViewInterpolationSuppressed != nullptr && WorldImports.PlayerThink.ViewInterpolationSuppressed();
	bool dolerp = false;
	for (int i = gametic; i < maxtic; ++i)
	{
		if (!suppressed && WorldImports.PlayerThink.RebuildViewInterpolation != nullptr)
			WorldImports.PlayerThink.RebuildViewInterpolation(player);
		if (WorldImports.PlayerThink.LocalCmd != nullptr)
			player->cmd = *WorldImports.PlayerThink.LocalCmd(i);
		P_PlayerThink(player);
		player->mo->Tick();

		if (cando && !suppressed && PredictLast.gametic > 0 && i == PredictLast.gametic)
		{
			// Whole units only: a confirmed tic that ends within the same
			// unit as the prediction needs no smoothing.
			dolerp = int(PredictLast.point.X) != int(player->mo->pos.X) ||
			         int(PredictLast.point.Y) != int(player->mo->pos.Y);
			if (dolerp)
			{
				DPrintf(3, "Lerp! Ltic (%d) && Ptic (%d) | Lx (%f) && Px (%f) | Ly (%f) && Py (%f)\n",
				    PredictLast.gametic, i, PredictLast.point.X, player->mo->pos.X, PredictLast.point.Y,
				    player->mo->pos.Y);
			}
		}
	}

	if (!cando)
		return;
	if (suppressed)
	{
		P_PredictionLerpReset();
	}
	else if (dolerp)
	{
		PredictLerpFrom = PredictLerpTics == 0 ? PredictLast : PredictLerpResult;
		PredictLerpTics = 1;
	}

	PredictLast.gametic = maxtic - 1;
	PredictLast.point = player->mo->pos;

	if (PredictLerpTics > 0)
	{
		if (PredictLerpFrom.gametic > 0 &&
		    P_LerpCalculate(player->mo, PredictLerpFrom, PredictLast, PredictLerpResult,
		        float(PredictLerpTics) * cl_predict_lerpscale))
		{
			PredictLerpTics++;
			player->mo->pos = PredictLerpResult.point;
		}
		else
		{
			PredictLerpTics = 0;
		}
	}
}

void P_UnPredictPlayer()
{
	CallTrace.Note("P_UnPredictPlayer");
	player_t *player = &players[consoleplayer];
	if (!(player->cheats & CHEAT_PREDICTING))
		return;

	APlayerPawn *act = player->mo;
	AActor *savedcamera = player->camera;
	AInventory *savedinvsel = act->InvSel;
	const int inventorytics = player->inventorytics;

	*player = PredictSavedPlayer;
	player->camera = savedcamera;

	msecnode_t *sectorportals = act->touchingSectorPortals;
	portnode_t *lineportals = act->renderLinePortals;
	act->touchingSectorPortals = nullptr;
	act->renderLinePortals = nullptr;
	FLinkContext ctx;
	act->UnlinkFromWorld(&ctx);
	memcpy(reinterpret_cast<uint8_t *>(act) + PredictPawnStart, PredictSavedPawn.Data(), PredictPawnSize);

	if (!(act->flags & MF_NOSECTOR))
	{
		PredictRebuildSectorThings(act);
		act->touchingSectors = RestoreNodeList(act, ctx.sectorlist, &sector_t::touching_thinglist,
		    PredictTouchingSectors.Previous, PredictTouchingSectors.Owners);
		act->renderSectors = RestoreNodeList(act, ctx.renderlist, &sector_t::touching_renderthings,
		    PredictRenderSectors.Previous, PredictRenderSectors.Owners);
		act->touchingSectorPortals = RestoreNodeList(act, sectorportals, &sector_t::sectorportal_thinglist,
		    PredictSectorPortals.Previous, PredictSectorPortals.Owners);
		act->renderLinePortals = RestoreNodeList(act, lineportals, &FLinePortal::mActorLinks,
		    PredictLinePortals.Previous, PredictLinePortals.Owners);
	}

	PredictRelinkBlocks(act);

	act->InvSel = savedinvsel;
	player->inventorytics = inventorytics;
	// The saved copy shares the record's layers without owning them: left
	// in place, its destructor at exit would walk layers the final
	// collection has freed.
	PredictSavedPlayer.psprites = nullptr;
}

void P_MarkPredictionRoots()
{
	if (!(players[consoleplayer].cheats & CHEAT_PREDICTING) || PredictSavedPawn.Size() == 0)
		return;
	PredictSavedPlayer.PropagateMark();
	// The saved pawn's object pointers, at the class's pointer offsets
	// taken from the start of the block. A destroyed object clears its
	// saved pointer as it would the live one.
	PClass *cls = players[consoleplayer].mo != nullptr ? players[consoleplayer].mo->GetClass() : nullptr;
	if (cls == nullptr)
		return;
	cls->BuildFlatPointers();
	for (const uint32_t *offset = cls->FlatPointerOffsets; *offset != ~0u; ++offset)
	{
		if (*offset < PredictPawnStart || *offset + sizeof(DObject *) > PredictPawnStart + PredictPawnSize)
			continue;
		GC::Mark(reinterpret_cast<DObject **>(PredictSavedPawn.Data() + (*offset - PredictPawnStart)));
	}
}

// The spot state and the special spot actor. Spot choices draw from
// "SpecialSpot" and the failure rolls of a single item from "SpawnMace":
// both are part of the play simulation.

#include "combat/a_specialspot.h"

#include "actors/actions/actionargs.h"
#include "actors/info.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "objects/serializer.h"
#include "player/a_pickups.h"
#include "scripting/vm/vm.h"

IMPLEMENT_CLASS(ASpecialSpot, false, false)
IMPLEMENT_CLASS(DSpotState, false, false)

static FRandom pr_spot("SpecialSpot");
// Only the fail rolls of A_SpawnSingleItem draw from this source; the spot choice draws from
// "SpecialSpot".
static FRandom pr_spawnmace("SpawnMace");

// This is the live spot state, or null. GetSpotState forgets it once it is destroyed.
DSpotState *DSpotState::SpotState;

namespace
{

// Checked before the thinker links itself into its list.
int SpotStateList()
{
	// The check runs inside DThinker's constructor argument, before the new thinker exists.
	// Loading a savegame sets bSerialOverride, which skips the check, because the saved state
	// replaces the current one.
	if (!DThinker::bSerialOverride)
	{
		DSpotState *alive = DSpotState::GetSpotState(false);
		if (alive != nullptr)
			I_Error("Only one SpotState is allowed to exist at a time.\nCheck your code.");
	}
	// The 0 returned is the thinker list the spot state is put in.
	return 0;
}

FSerializer &SerializeSpotList(FSerializer &arc, FSpotList &list)
{
	::Serialize(arc, "type", list.Type, static_cast<PClassActor **>(nullptr));
	::Serialize(arc, "spots", list.Spots, static_cast<TArray<ASpecialSpot *> *>(nullptr));
	::Serialize(arc, "index", list.Index, static_cast<uint32_t *>(nullptr));
	::Serialize(arc, "skipcount", list.SkipCount, static_cast<uint32_t *>(nullptr));
	::Serialize(arc, "numcalls", list.numcalls, static_cast<uint32_t *>(nullptr));
	return arc;
}

} // namespace

DSpotState::DSpotState() : DThinker(SpotStateList())
{
	// While loading, Serialize registers the state instead, once its lists are read.
	if (!bSerialOverride)
		SpotState = this;
}

void DSpotState::OnDestroy()
{
	SpotLists.Clear();
	// The static pointer is cleared only when it names this object, so destroying a stray state
	// leaves the live one registered.
	if (SpotState == this)
		SpotState = nullptr;
	Super::OnDestroy();
}

size_t DSpotState::PropagateMark()
{
	for (FSpotList &list : SpotLists)
	{
		// Every listed spot is marked, so the garbage collector handles the spots the lists still
		// hold.
		for (ASpecialSpot *&spot : list.Spots)
			GC::Mark(spot);
	}
	return Super::PropagateMark();
}

void DSpotState::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	if (arc.isWriting())
	{
		// With no lists, no "spots" array is written, and reading such a save leaves the lists
		// empty.
		if (SpotLists.Size() > 0 && arc.BeginArray("spots"))
		{
			for (FSpotList &list : SpotLists)
			{
				arc.BeginObject(nullptr);
				SerializeSpotList(arc, list);
				arc.EndObject();
			}
			arc.EndArray();
		}
	}
	else if (arc.isReading())
	{
		SpotLists.Clear();
		if (arc.BeginArray("spots"))
		{
			const unsigned count = arc.ArraySize();
			for (unsigned i = 0; i < count; i++)
			{
				if (!arc.BeginObject(nullptr))
					continue;
				FSpotList list;
				SerializeSpotList(arc, list);
				arc.EndObject();
				// A list of no class or with lost spots is of no use.
				for (unsigned j = list.Spots.Size(); j-- > 0;)
				{
					// The list is walked backwards, so a deletion does not shift the entries still
					// to be checked.
					if (list.Spots[j] == nullptr)
						list.Spots.Delete(j);
				}
				if (list.Type != nullptr)
					SpotLists.Push(list);
			}
			arc.EndArray();
		}
		// The loaded state becomes the live one, whatever was registered before.
		SpotState = this;
	}
}

DSpotState *DSpotState::GetSpotState(bool create)
{
	// A destroyed state counts as none, so asking with create set makes a fresh one, whose
	// constructor registers it.
	if (SpotState != nullptr && (SpotState->ObjFlags & ObjDestroyed))
		SpotState = nullptr;
	if (SpotState == nullptr && create)
		new DSpotState();
	return SpotState;
}

FSpotList *DSpotState::FindSpotList(PClassActor *type)
{
	if (type == nullptr)
		return nullptr;
	for (FSpotList &list : SpotLists)
	{
		if (list.Type == type)
			return &list;
	}
	// An unknown class gets an empty list appended. Appending can move the array, so a pointer
	// returned earlier should not be kept across a later lookup of a new class.
	FSpotList &made = SpotLists[SpotLists.Reserve(1)];
	made.Type = type;
	return &made;
}

bool DSpotState::AddSpot(ASpecialSpot *spot)
{
	FSpotList *list = FindSpotList(static_cast<PClassActor *>(spot->GetClass()));
	// A spot already in its list is not added twice.
	if (list == nullptr || list->Spots.Find(spot) < list->Spots.Size())
		return false;
	list->Spots.Push(spot);
	return true;
}

bool DSpotState::RemoveSpot(ASpecialSpot *spot)
{
	FSpotList *list = FindSpotList(static_cast<PClassActor *>(spot->GetClass()));
	if (list == nullptr)
		return false;
	const unsigned at = list->Spots.Find(spot);
	if (at >= list->Spots.Size())
		return false;
	list->Spots.Delete(at);
	// Moving Index back keeps the same spot next in turn. For example, with A B C D and Index 2
	// (C), removing A leaves B C D with Index 1, which is still C.
	if (at < list->Index)
		list->Index--;
	return true;
}

ASpecialSpot *DSpotState::GetNextInList(PClassActor *type, int skip)
{
	FSpotList *list = FindSpotList(type);
	if (list == nullptr || list->Spots.Size() == 0)
		return nullptr;
	// With skip 2, the first two calls return null (SkipCount 1 and 2), and the third hands out a
	// spot and resets the count. A skip of 0 or less hands one out on every call.
	if (int64_t(++list->SkipCount) <= skip)
		return nullptr;
	list->SkipCount = 0;
	// The last spot removed while its turn was next, or a savegame's index,
	// may leave the turn past the end.
	if (list->Index >= list->Spots.Size())
		list->Index = 0;
	ASpecialSpot *spot = list->Spots[list->Index];
	list->numcalls++;
	if (++list->Index >= list->Spots.Size())
		list->Index = 0;
	return spot;
}

ASpecialSpot *DSpotState::GetSpotWithMinMaxDistance(PClassActor *type, double x, double y, double mindist,
    double maxdist)
{
	FSpotList *list = FindSpotList(type);
	if (list == nullptr || list->Spots.Size() == 0)
		return nullptr;
	const unsigned count = list->Spots.Size();
	// The start is the random draw modulo the list size. A circular scan from there returns the
	// first spot in range, and numcalls rises only when a spot is found.
	const unsigned start = unsigned(pr_spot() & 255) % count;
	for (unsigned k = 0; k < count; k++)
	{
		ASpecialSpot *spot = list->Spots[(start + k) % count];
		const double dist = DVector2(spot->pos.X - x, spot->pos.Y - y).Length();
		if (dist >= mindist && (maxdist == 0 || dist <= maxdist))
		{
			list->numcalls++;
			return spot;
		}
	}
	return nullptr;
}

ASpecialSpot *DSpotState::GetRandomSpot(PClassActor *type, bool)
{
	FSpotList *list = FindSpotList(type);
	// Once any selection has handed out a spot of this class, this always returns null.
	if (list == nullptr || list->Spots.Size() == 0 || list->numcalls != 0)
		return nullptr;
	list->numcalls++;
	return list->Spots[unsigned(pr_spot() & 255) % list->Spots.Size()];
}

void ASpecialSpot::BeginPlay()
{
	Super::BeginPlay();
	// Every spot registers with the level's spot state as it enters play, creating the state if
	// there is none.
	DSpotState::GetSpotState()->AddSpot(this);
}

void ASpecialSpot::OnDestroy()
{
	// The state is not created here just to remove a spot.
	if (DSpotState *state = DSpotState::GetSpotState(false))
		state->RemoveSpot(this);
	Super::OnDestroy();
}

// A_SpawnSingleItem(class<Actor> cls, int fail_sp, int fail_co, int fail_dm)
int ASpecialSpot_A_SpawnSingleItem(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int)
{
	AActor *self = ActionSelf(params);
	FActionArgs args = METHOD_ARGS;
	PClassActor *cls = args.Class(0);
	if (cls == nullptr)
		NullParam("\"cls\"");
	// The list used is the one for the class of the actor that runs this, not the item's class.
	FSpotList *list = DSpotState::GetSpotState()->FindSpotList(static_cast<PClassActor *>(self->GetClass()));
	// Only the first spot of the class that runs this spawns the item.
	if (list == nullptr || list->Spots.Size() == 0 || list->numcalls != 0)
		return 0;
	ASpecialSpot *spot = list->Spots[unsigned(pr_spot() & 255) % list->Spots.Size()];
	// The turn is used up before the fail rolls, so a cancelled spawn is not retried by later
	// spots.
	list->numcalls++;
	if (!multiplayer)
	{
		// A roll below the fail value cancels the spawn, so 0 never cancels. A single-player
		// deathmatch game rolls twice, first against fail_sp and then against fail_dm.
		if (pr_spawnmace() < args.Int(1))
			return 0;
		if (deathmatch && pr_spawnmace() < args.Int(3))
			return 0;
	}
	else if (pr_spawnmace() < (deathmatch ? args.Int(3) : args.Int(2)))
		return 0;
	AActor *item = AActor::StaticSpawn(cls, self->pos, ALLOW_REPLACE);
	if (item == nullptr)
		return 0;
	// The item is spawned at the running actor and then moved to the chosen spot, on its floor.
	item->SetOrigin(spot->pos, false);
	item->pos.Z = item->floorz;
	// The item keeps MF_DROPPED only when the spawning actor has it.
	if (!(self->flags & MF_DROPPED))
		item->flags &= ~MF_DROPPED;
	if (item->IsKindOf(RUNTIME_CLASS(AInventory)))
		static_cast<AInventory *>(item)->SpawnPointClass = static_cast<PClassActor *>(self->GetClass());
	return 0;
}
REGISTER_ACTION_NATIVE(ASpecialSpot, A_SpawnSingleItem);

namespace
{

int DSpotState_GetSpotState(VMValue *, TArray<VMValue> &, int, VMReturn *rets, int numrets)
{
	DSpotState *state = DSpotState::GetSpotState();
	// The state is fetched, and made if needed, even when the caller takes no return value.
	if (numrets < 1)
		return 0;
	rets[0].SetObject(state);
	return 1;
}

int DSpotState_GetNextInList(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	// Arguments are the state (self, never null), the class, then the skip count.
	auto *state = VMReadObjectNotNull<DSpotState>(params, defaults, numparams, 0, "self");
	auto *type = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 1));
	ASpecialSpot *spot = state->GetNextInList(type, VMReadInt(params, defaults, numparams, 2));
	if (numrets < 1)
		return 0;
	rets[0].SetObject(spot);
	return 1;
}

int DSpotState_GetSpotWithMinMaxDistance(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets,
    int numrets)
{
	auto *state = VMReadObjectNotNull<DSpotState>(params, defaults, numparams, 0, "self");
	auto *type = static_cast<PClassActor *>(VMReadPointer(params, defaults, numparams, 1));
	// The order is class, x, y, mindist, maxdist.
	ASpecialSpot *spot = state->GetSpotWithMinMaxDistance(type, VMReadFloat(params, defaults, numparams, 2),
	    VMReadFloat(params, defaults, numparams, 3), VMReadFloat(params, defaults, numparams, 4),
	    VMReadFloat(params, defaults, numparams, 5));
	if (numrets < 1)
		return 0;
	rets[0].SetObject(spot);
	return 1;
}

VMNativeFunction *DSpotState_GetSpotState_VMPtr;
VMNativeFunction *DSpotState_GetNextInList_VMPtr;
VMNativeFunction *DSpotState_GetSpotWithMinMaxDistance_VMPtr;
// These descriptors tie each script-visible method of DSpotState to its native wrapper;
// AREG_RECORD below lists them for the script system.
const AFuncDesc DSpotState_GetSpotState_Desc = {"DSpotState", "GetSpotState", DSpotState_GetSpotState,
    &DSpotState_GetSpotState_VMPtr};
const AFuncDesc DSpotState_GetNextInList_Desc = {"DSpotState", "GetNextInList", DSpotState_GetNextInList,
    &DSpotState_GetNextInList_VMPtr};
const AFuncDesc DSpotState_GetSpotWithMinMaxDistance_Desc = {"DSpotState", "GetSpotWithMinMaxDistance",
    DSpotState_GetSpotWithMinMaxDistance, &DSpotState_GetSpotWithMinMaxDistance_VMPtr};

} // namespace

AREG_RECORD(DSpotState_GetSpotState_Desc);
AREG_RECORD(DSpotState_GetNextInList_Desc);
AREG_RECORD(DSpotState_GetSpotWithMinMaxDistance_Desc);

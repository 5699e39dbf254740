#include "actors/info.h"

#include "actors/d_dehacked.h"

#include "actors/sprites.h"
#include "actors/statedefinitions.h"
#include "console/c_console.h"
#include "core/i_error.h"
#include "network/b_bot.h"
#include "objects/dthinker.h"
#include "platform/d_runstate.h"
#include "player/a_pickups.h"
#include "player/p_conversation.h"
#include "playsim/actor.h"
#include "scripting/vm/events.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmvirtualslot.h"

IMPLEMENT_CLASS(PClassActor, false, false)

TArray<PClassActor *> PClassActor::AllActorClasses;
double ActionCycles;

// Listing the descriptor is the last step, so that nothing of this
// constructor can fail after it.
PClassActor::PClassActor()
{
	AllActorClasses.Push(this);
}

PClassActor::~PClassActor()
{
	// The shutdown empties the list as a whole. Before it, a descriptor is
	// only destroyed when the constructor of a class derived from this one
	// threw: it must not stay listed.
	if (!bShutdown)
	{
		unsigned at = AllActorClasses.Find(this);
		if (at < AllActorClasses.Size())
			AllActorClasses.Delete(at);
	}
	delete[] StateArray;
	delete DamageFactors;
	delete PainChances;
	if (LabelList != nullptr)
	{
		LabelList->Destroy();
		M_Free(LabelList);
	}
}

namespace
{

template<class Map>
Map *CopyOfMap(const Map *map)
{
	return map != nullptr ? new Map(*map) : nullptr;
}

int ReplaceInArray(TArray<PClassActor *> &classes, DObject *old, DObject *notOld)
{
	int changed = 0;
	for (PClassActor *&cls : classes)
	{
		if (cls == old)
		{
			cls = static_cast<PClassActor *>(notOld);
			changed++;
		}
	}
	return changed;
}

} // namespace

// States, labels, replacement links, numbers and the source reach a subclass
// through its own definition, never from its parent.
void PClassActor::DeriveData(PClass *newclass)
{
	assert(newclass->IsKindOf(RUNTIME_CLASS(PClassActor)));
	auto *child = static_cast<PClassActor *>(newclass);

	child->DefaultStateUsage = DefaultStateUsage;
	child->DistanceCheck = DistanceCheck;
	// Shared until the child's definition sets a list of its own.
	child->DropItems = DropItems;
	child->VisibleToPlayerClass = VisibleToPlayerClass;
	child->DamageFactors = CopyOfMap(DamageFactors);
	child->PainChances = CopyOfMap(PainChances);
	child->ForbiddenTo = ForbiddenTo;
	child->RestrictedTo = RestrictedTo;
	child->DisplayName = DisplayName;
}

int PClassActor::PointerSubstitution(DObject *old, DObject *notOld)
{
	int changed = Super::PointerSubstitution(old, notOld);
	changed += ReplaceInArray(VisibleToPlayerClass, old, notOld);
	changed += ReplaceInArray(ForbiddenTo, old, notOld);
	changed += ReplaceInArray(RestrictedTo, old, notOld);

	// The default pickup flash is class data, not a pointer the object walk
	// finds; it is not counted.
	PClass *inventory = RUNTIME_CLASS(AInventory);
	if (DefaultInstance != nullptr && inventory != nullptr && InheritsFrom(inventory))
	{
		auto *defaults = reinterpret_cast<AInventory *>(DefaultInstance);
		if (defaults->PickupFlash == old)
			defaults->PickupFlash = static_cast<PClassActor *>(notOld);
	}
	return changed;
}

bool PClassActor::GetActorColumns(FActorColumns &columns) const
{
	columns.EditorNum = YelkEdNum;
	columns.SpawnID = SpawnID;
	columns.Filter = GameMask;
	columns.SourceLump = SourcePath;
	return true;
}

bool PClassActor::OwnsState(const FState *state) const
{
	// Pointer order is only defined inside one array, so the test compares
	// addresses as integers.
	auto begin = reinterpret_cast<uintptr_t>(StateArray);
	auto at = reinterpret_cast<uintptr_t>(state);
	return StateArray != nullptr && at >= begin && at < begin + uintptr_t(StateCount) * sizeof(FState);
}

FState *PClassActor::FindState(int numnames, FName *names, bool exact) const
{
	return FindStateInLabels(LabelList, numnames, names, exact);
}

FState *PClassActor::FindStateByString(const char *name, bool exact)
{
	TArray<FName> &names = MakeStateNameList(name);
	return FindState(int(names.Size()), names.Data(), exact);
}

void PClassActor::StaticInit()
{
	// Nothing compiled before a restart survives it: old label values would
	// point into freed state arrays, and keeping them would only grow the
	// storage at every start.
	StateLabels.Clear();
	// What patches of the previous start changed outside the classes goes
	// too: a restart must play as a fresh start with the same files.
	ResetDehackedState();

	// Their indices are fixed: 0 draws nothing, 1 and 2 keep the actor's
	// sprite and frame.
	sprites.Clear();
	for (const char *name : {"TNT1", "----", "####"})
	{
		spritedef_t def = {};
		memcpy(def.name, name, 4);
		sprites.Push(def);
	}

	if (!batchrun)
		Printf("LoadActors: Load actor definitions.\n");
	ClearCalvurTypes();
	LoadActors();
	InitBotStuff();
	E_InitStaticHandlers(false);
}

// The default instances of the actor classes, through the base walk of the
// object code; these replacements are not counted.
int SubstituteInDefaults(DObject *old, DObject *notOld, bool scandefaults)
{
	if (!scandefaults)
		return 0;
	for (PClassActor *cls : PClassActor::AllActorClasses)
	{
		if (cls->DefaultInstance != nullptr)
			reinterpret_cast<DObject *>(cls->DefaultInstance)->DObject::PointerSubstitution(old, notOld);
	}
	return 0;
}

void ClearAllActorClasses()
{
	PClassActor::AllActorClasses.Clear();
	// The override slots were numbered by the declarations of the classes
	// going now, and the callers keep the declaring classes beside them:
	// the next start's scripts have them looked up afresh.
	ForgetVirtualSlots();
}

AActor *GetDefaultByType(const PClass *cls)
{
	return reinterpret_cast<AActor *>(cls->DefaultInstance);
}

//===========================================================================
// Finishing a class's states
//===========================================================================

void AActor::Finalize(FStateDefinitions &statedef)
{
	auto *cls = static_cast<PClassActor *>(GetClass());
	try
	{
		statedef.FinishStates(cls, this);
	}
	catch (const CRecoverableError &)
	{
		// The next class starts from an empty builder.
		statedef.MakeStateDefines(nullptr);
		throw;
	}
	statedef.InstallStates(cls, this);
	statedef.MakeStateDefines(nullptr);
}

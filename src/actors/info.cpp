#include "actors/info.h"

#include "objects/dthinker.h"

IMPLEMENT_CLASS(PClassActor, false, false)

TArray<PClassActor *> PClassActor::AllActorClasses;
double ActionCycles;

PClassActor::PClassActor()
{
	AllActorClasses.Push(this);
}

// Nothing of the actor data a subclass inherits exists yet: states, numbers,
// the replacement links and the source are the class's own.
void PClassActor::DeriveData(PClass *)
{
}

bool PClassActor::GetActorColumns(FActorColumns &columns) const
{
	columns.EditorNum = YelkEdNum;
	columns.SpawnID = SpawnID;
	columns.Filter = GameMask;
	columns.SourceLump = SourcePath;
	return true;
}

namespace
{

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
}

struct FActorClassHookInstaller
{
	FActorClassHookInstaller()
	{
		ActorClassHooks.MetaClass = &PClassActor::RegistrationInfo;
		ActorClassHooks.ClearAllActorClasses = ClearAllActorClasses;
		TicCounters.ActionCycles = &ActionCycles;
	}
} ActorClassHookInstaller;

FSubstitutionHookReg DefaultsSubstitution(SUBST_ActorDefaults, SubstituteInDefaults);

} // namespace

#include "quilletscript/qs_script.h"

#include "playsim/actor.h"
#include "quilletscript/qs_scriptobj.h"

// No legacy script runs yet, so there is no global scope to close.
void QS_Close()
{
}

//===========================================================================
// The script thinker, least form: it keeps the map's things for the scripts
// and is the level's only one.
//===========================================================================

IMPLEMENT_CLASS(DQuilletThinker, false, false)

DQuilletThinker *DQuilletThinker::ActiveThinker;

DQuilletThinker::DQuilletThinker() : DThinker(STAT_SCRIPTS)
{
	ActiveThinker = this;
}

void DQuilletThinker::OnDestroy()
{
	if (ActiveThinker == this)
		ActiveThinker = nullptr;
	spawnedthings.Clear();
	Super::OnDestroy();
}

size_t DQuilletThinker::PropagateMark()
{
	for (TGCPtr<AActor> &thing : spawnedthings)
		GC::Mark(thing);
	return Super::PropagateMark();
}

void T_AddSpawnedThing(AActor *actor)
{
	if (DQuilletThinker::ActiveThinker != nullptr)
		DQuilletThinker::ActiveThinker->spawnedthings.Push(actor);
}

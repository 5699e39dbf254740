#include "quilletscript/qs_script.h"

FSpawnedThingsStandIn SpawnedThingsStandIn;

// No legacy script runs yet, so there is no global scope to close.
void QS_Close()
{
}

void T_AddSpawnedThing(AActor *actor)
{
	SpawnedThingsStandIn.Things.Push(actor);
}

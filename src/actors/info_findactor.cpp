// Looking up actor classes by name for the code that spawns or compares
// them: a name of a class that is no actor class is as good as unknown.

#include "actors/info.h"
#include "objects/dobjtype.h"

PClassActor *PClass::FindActor(FName name)
{
	return dyn_cast<PClassActor>(static_cast<DObject *>(FindClass(name)));
}

PClassActor *PClass::FindActor(const char *name)
{
	return dyn_cast<PClassActor>(static_cast<DObject *>(FindClass(name)));
}

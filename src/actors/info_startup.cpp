// The actor classes' start-up. The script front ends do not compile actor
// classes yet, so the classes stay those of the engine itself, and no class
// carries an editor or spawn number.

#include "actors/info.h"

void PClassActor::StaticInit()
{
}

void PClassActor::StaticSetActorNums()
{
}

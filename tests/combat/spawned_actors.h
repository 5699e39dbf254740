#pragma once
// Drops, flashes and morphed bodies are spawned by the engine, not by the
// case, so the fixtures' own list of actors does not hold them. They must
// leave the level before it is freed.

#include <vector>

#include "objects/dthinker.h"
#include "playsim/actor.h"

inline void DestroySpawnedActors()
{
	std::vector<AActor *> actors;
	FThinkerIterator it(RUNTIME_CLASS(AActor));
	while (DThinker *thinker = it.Next())
		actors.push_back(static_cast<AActor *>(thinker));
	// Destroying one may destroy another (a morphed body its hidden
	// monster); destroyed objects are freed only by the collector.
	for (AActor *actor : actors)
	{
		if (!(actor->ObjFlags & ObjDestroyed))
			actor->Destroy();
	}
}

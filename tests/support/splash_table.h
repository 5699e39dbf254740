#pragma once
// A splash table for tests of code that splashes: terrain 1 is a liquid
// whose splash throws one chunk of the given class and plays one sound, so
// that a splash shows as that chunk, spawned where the surface was met with
// the splashing actor as its target. The program's tables are back when the
// table goes.

#include <vector>

#include "actors/info.h"
#include "gameflow/g_level.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "playsim/actor.h"

class FTestSplashTable
{
public:
	static constexpr int LIQUID = 1;

	FTestSplashTable(PClassActor *chunk, FSoundID sound)
	    : Chunk(chunk), SavedTerrains(Terrains), SavedSplashes(Splashes)
	{
		reinterpret_cast<AActor *>(chunk->DefaultInstance)->flags &= ~(MF_NOSECTOR | MF_NOBLOCKMAP);
		FSplashDef splash;
		splash.ChunkClass = chunk;
		splash.SmallSound = splash.Sound = sound;
		Splashes.Clear();
		Splashes.Push(splash);
		FTerrainDef liquid;
		liquid.IsLiquid = true;
		liquid.Splash = 0;
		Terrains.Clear();
		Terrains.Push(FTerrainDef());
		Terrains.Push(liquid);
	}
	~FTestSplashTable()
	{
		Terrains = SavedTerrains;
		Splashes = SavedSplashes;
	}
	FTestSplashTable(const FTestSplashTable &) = delete;
	FTestSplashTable &operator=(const FTestSplashTable &) = delete;

	// Makes the floor of that one sector of the level liquid, every other
	// one solid.
	static void OnlyLiquid(const sector_t *liquid)
	{
		for (sector_t &sec : level.sectors)
			sec.terrainnum[sector_t::floor] = &sec == liquid ? LIQUID : 0;
	}

	// Where a chunk was thrown and by whom (even when that one is gone).
	struct FChunk
	{
		DVector3 pos;
		AActor *thrower;
	};
	// Takes the chunks out of the level, in no particular order.
	std::vector<FChunk> TakeChunks() const
	{
		std::vector<AActor *> found;
		for (sector_t &sec : level.sectors)
		{
			for (AActor *actor = sec.thinglist; actor != nullptr; actor = actor->snext)
			{
				if (actor->GetClass() == Chunk && !(actor->ObjFlags & ObjDestroyed))
					found.push_back(actor);
			}
		}
		std::vector<FChunk> chunks;
		for (AActor *chunk : found)
		{
			chunks.push_back({chunk->pos, chunk->target.ForceGet()});
			chunk->Destroy();
		}
		return chunks;
	}

private:
	PClassActor *Chunk;
	TArray<FTerrainDef> SavedTerrains;
	TArray<FSplashDef> SavedSplashes;
};

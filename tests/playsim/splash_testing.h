#pragma once
// The fixture of the splash tests: a grid level whose first cell has a
// liquid floor, a splash table with small, base and chunk classes, divers
// to drop in, and the splash actors found again in the level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/actor_random.h"
#include "playsim/spawn_testing.h"
#include "support/sound_harness.h"
#include "support/world_standins.h"

class SplashTest : public SpawnTest
{
protected:
	// Terrains of the table.
	enum
	{
		SOLID,
		WATER,       // liquid, the full splash
		SLUDGE,      // liquid, the splash with odd chunk shifts
		STILL,       // liquid without a splash
		GRAVEL,      // not liquid, yet it splashes
		QUIET,       // liquid, a splash that wakes nobody
		BARE,        // liquid, a splash of sounds only
	};
	// Splashes of the table.
	enum
	{
		SPLASH_FULL,
		SPLASH_ODD,
		SPLASH_QUIET,
		SPLASH_BARE,
	};

	void SetUp() override
	{
		SpawnTest::SetUp();
		SavedTerrains = Terrains;
		SavedSplashes = Splashes;
		Load();
		Drop = Class("Drop", Rows());
		Ripple = Class("Ripple", Rows());
		Spray = Class("Spray", Rows());
		Diver = Class("Diver", Rows());
		Defaults(Diver)->Height = 56;
		Defaults(Diver)->Mass = 100;

		Splashes.Clear();
		Splashes.Push(Splash(Drop, Ripple, Spray, 8, 8, 8));
		Splashes.Push(Splash(nullptr, nullptr, Spray, 40, 255, 255));
		Splashes.Push(Splash(nullptr, Ripple, nullptr, 8, 8, 8));
		Splashes.Last().NoAlert = true;
		Splashes.Push(Splash(nullptr, nullptr, nullptr, 8, 8, 8));

		Terrains.Clear();
		Terrains.Push(FTerrainDef());
		Terrains.Push(Terrain(true, SPLASH_FULL));
		Terrains.Push(Terrain(true, SPLASH_ODD));
		Terrains.Push(Terrain(true, -1));
		Terrains.Push(Terrain(false, SPLASH_FULL));
		Terrains.Push(Terrain(true, SPLASH_QUIET));
		Terrains.Push(Terrain(true, SPLASH_BARE));

		Pool = Grid->Cell(0, 0);
		Pool->terrainnum[sector_t::floor] = WATER;
		HeardLog().Clear();
	}
	void TearDown() override
	{
		// The splash actors were spawned by the code under test; they go
		// with the fixture's own before the level does.
		for (sector_t &sec : level.sectors)
		{
			if (sec.e != nullptr)
				sec.e->XFloor.ffloors.Clear();
		}
		for (AActor *actor : InLevel(nullptr))
			actor->Destroy();
		SpawnTest::TearDown();
		Terrains = SavedTerrains;
		Splashes = SavedSplashes;
		HeardLog().Clear();
	}

	static std::vector<StateRow> Rows() { return {{.Label = "Spawn", .Frames = "TNT1 A -1", .UseFlags = SUF_ACTOR}}; }

	static FSplashDef Splash(PClassActor *small, PClassActor *base, PClassActor *chunk, uint8_t xshift,
	    uint8_t yshift, uint8_t zshift)
	{
		FSplashDef splash;
		splash.SmallClass = small;
		splash.BaseClass = base;
		splash.ChunkClass = chunk;
		splash.ChunkXVelShift = xshift;
		splash.ChunkYVelShift = yshift;
		splash.ChunkZVelShift = zshift;
		splash.SmallSound = SmallSound;
		splash.Sound = BigSound;
		splash.ChunkBaseZVel = 2;
		splash.SmallClip = 12;
		return splash;
	}
	static FTerrainDef Terrain(bool liquid, int splash)
	{
		FTerrainDef terrain;
		terrain.IsLiquid = liquid;
		terrain.Splash = splash;
		return terrain;
	}

	// The linked actors of the class in the level (of any class for null),
	// in no particular order.
	static std::vector<AActor *> InLevel(PClassActor *cls)
	{
		std::vector<AActor *> found;
		for (sector_t &sec : level.sectors)
		{
			for (AActor *actor = sec.thinglist; actor != nullptr; actor = actor->snext)
			{
				if (!(actor->ObjFlags & ObjDestroyed) && (cls == nullptr || actor->GetClass() == cls))
					found.push_back(actor);
			}
		}
		return found;
	}
	static size_t Count(PClassActor *cls) { return InLevel(cls).size(); }
	// The one actor of the class; fails the test when there is not exactly one.
	static AActor *Only(PClassActor *cls)
	{
		const std::vector<AActor *> found = InLevel(cls);
		EXPECT_EQ(found.size(), 1u);
		return found.size() == 1 ? found[0] : nullptr;
	}
	// Takes every splash actor out of the level again.
	static void Clear()
	{
		for (PClassActor *cls : {Drop, Ripple, Spray})
		{
			for (AActor *actor : InLevel(cls))
				actor->Destroy();
		}
		HeardLog().Clear();
	}
	static std::vector<std::string> Sounds()
	{
		std::vector<std::string> sounds;
		for (const std::string &call : StandInCalls())
		{
			if (call.rfind("S_Sound(", 0) == 0)
				sounds.push_back(call);
		}
		return sounds;
	}
	static int CountPrefix(const char *prefix)
	{
		int count = 0;
		for (const std::string &call : StandInCalls())
			count += call.rfind(prefix, 0) == 0;
		return count;
	}
	// The splash sound: on the item channel, at full volume, with idle
	// attenuation.
	static std::string SplashSound(AActor *from, FSoundID sound)
	{
		return ExpectCall("S_Sound", from, 3, sound, 1., double(1.001f));
	}
	static std::string SplashSound(const DVector3 &at, FSoundID sound)
	{
		return ExpectCall("S_Sound", at, 3, sound, 1., double(1.001f));
	}

	// A diver standing in the middle of the pool's cell at height z.
	AActor *DiverAt(double z)
	{
		return Spawn(Diver, DVector3(Grid->CenterX(0), Grid->CenterY(0), z));
	}
	DVector3 PoolPoint(double z) const { return DVector3(Grid->CenterX(0), Grid->CenterY(0), z); }

	// A 3D floor of a sector between the heights, its top taking the terrain
	// of model's floor.
	struct XFloor
	{
		secplane_t top, bottom;
		FTextureID texture;
		F3DFloor rover;

		XFloor(sector_t *model, double bottomz, double topz, unsigned flags, int alpha = 0)
		{
			top.set(0, 0, 1, -topz);
			bottom.set(0, 0, -1, bottomz);
			texture.SetInvalid();
			rover.top = {&top, &texture, model, nullptr, 0};
			rover.bottom = {&bottom, &texture, model, nullptr, 1};
			rover.flags = flags;
			rover.alpha = alpha;
		}
	};

	static inline const FSoundID SmallSound{7};
	static inline const FSoundID BigSound{8};
	static inline PClassActor *Drop = nullptr, *Ripple = nullptr, *Spray = nullptr;
	PClassActor *Diver = nullptr;
	sector_t *Pool = nullptr;
	TArray<FTerrainDef> SavedTerrains;
	TArray<FSplashDef> SavedSplashes;
};

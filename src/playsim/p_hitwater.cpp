// Terrain splashes: what an actor meeting a liquid surface spawns and plays,
// and whether the surface it met is liquid.

#include "playsim/p_hitwater.h"

#include <cmath>
#include <cstdint>

#include "actors/info.h"
#include "combat/p_enemy.h"
#include "gameflow/g_players.h"
#include "maploader/p_terrain.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_3dfloors.h"
#include "playsim/actor.h"
#include "playsim/actor_nativeargs.h"
#include "playsim/actor_random.h"
#include "playsim/p_playdefs.h"
#include "sound/s_sound.h"

namespace
{


// MoreFlags of a height-transfer sector: its fake planes clip what is
// inside them, so its floor is the surface that splashes.
constexpr uint16_t SECMF_CLIPFAKEPLANES = 0x4;

constexpr int CHAN_ITEM = 3;

// A chunk velocity shift of this value leaves the axis still.
constexpr uint8_t NO_CHUNK_VELOCITY = 255;

// Things lighter than this make the small splash.
constexpr int SMALL_SPLASH_MASS = 10;

// Living things stepping in slower than this do not splash.
constexpr double STEP_IN_SPEED = -6;

// The velocity of a random value shifted left by a TERRAIN shift, in map
// units. Any byte may stand there, so the shift is done as the x86 does it:
// on the 32-bit two's-complement value, by the count's low five bits. This
// keeps levels with odd shifts splashing the same on every machine.
double ChunkVelocity(int value, uint8_t shift)
{
	const uint32_t shifted = uint32_t(value) << (shift & 31);
	return int32_t(shifted) / 65536.;
}

const FTerrainDef *TerrainAt(int terrainnum)
{
	if (terrainnum < 0 || unsigned(terrainnum) >= Terrains.Size())
		return nullptr;
	return &Terrains[terrainnum];
}

// Where the splash happens: the terrain, and whether the surface is the
// sector's own floor rather than a height-transfer sector's.
struct FWaterSurface
{
	int terrain = -1;
	bool ownfloor = true;
};

// The surface at pos among the sector's 3D floors and height transfer;
// false when the thing stands on something inside the water.
bool FindSurface(const AActor *thing, const sector_t *sec, const DVector3 &pos, bool force, FWaterSurface &surface)
{
	if (force)
	{
		surface.terrain = sec->GetTerrain(sector_t::floor);
		surface.ownfloor = sec->GetHeightSec() == nullptr;
		return true;
	}
	if (sec->e != nullptr)
	{
		for (const F3DFloor *rover : sec->e->XFloor.ffloors)
		{
			if (!(rover->flags & F3D_EXISTS))
				continue;
			const double top = rover->top.plane->ZatPoint(pos.X, pos.Y);
			if (std::fabs(pos.Z - top) <= 0.5 && ((rover->flags & (F3D_SOLID | F3D_LIQUID)) || rover->alpha != 0))
			{
				const F3DFloor::planeref &ref = rover->top;
				surface.terrain = ref.model->GetTerrain(ref.isCeiling ? sector_t::ceiling : sector_t::floor);
				surface.ownfloor = true;
				return true;
			}
			const double bottom = rover->bottom.plane->ZatPoint(pos.X, pos.Y);
			if (bottom < pos.Z && bottom >= thing->floorz)
				return false;
		}
	}
	const sector_t *hsec = sec->GetHeightSec();
	if (hsec != nullptr && (hsec->MoreFlags & SECMF_CLIPFAKEPLANES))
		surface.terrain = hsec->GetTerrain(sector_t::floor);
	else
		surface.terrain = sec->GetTerrain(sector_t::floor);
	surface.ownfloor = hsec == nullptr;
	return true;
}

// The chunk thrown out of the liquid toward a random direction; false when
// it could not be spawned.
bool SpawnChunk(AActor *thing, const FSplashDef &splash, const DVector3 &pos, AActor *&last)
{
	AActor *chunk = AActor::StaticSpawn(splash.ChunkClass, pos, ALLOW_REPLACE);
	if (chunk == nullptr)
		return false;
	last = chunk;
	chunk->target = thing;
	if (splash.ChunkXVelShift != NO_CHUNK_VELOCITY)
		chunk->Vel.X = ChunkVelocity(pr_chunk.Random2(), splash.ChunkXVelShift);
	if (splash.ChunkYVelShift != NO_CHUNK_VELOCITY)
		chunk->Vel.Y = ChunkVelocity(pr_chunk.Random2(), splash.ChunkYVelShift);
	chunk->Vel.Z = splash.ChunkBaseZVel + ChunkVelocity(pr_chunk(), splash.ChunkZVelShift);
	return true;
}

} // namespace

bool P_HitWater(AActor *thing, sector_t *sec, const DVector3 &pos, bool checkabove, bool alert, bool force)
{
	// A predicted tic is replayed for real later; it splashes nothing.
	if (Predicting(thing))
		return false;

	if (checkabove)
	{
		double compare = thing->pos.Z + thing->Height / 2;
		// A missile is checked where it was before this tic's move.
		if (thing->flags & MF_MISSILE)
			compare -= thing->Vel.Z;
		if (pos.Z > compare)
			return false;
	}

	FWaterSurface surface;
	if (!FindSurface(thing, sec, pos, force, surface))
		return false;
	const FTerrainDef *terrain = TerrainAt(surface.terrain);
	if (terrain == nullptr)
		return false;
	const bool liquid = terrain->IsLiquid;
	if (terrain->Splash < 0 || unsigned(terrain->Splash) >= Splashes.Size())
		return liquid;
	// Touching the bottom while already in the water.
	if (thing->waterlevel >= 1 && pos.Z <= thing->floorz)
		return liquid;
	if ((thing->player != nullptr || (thing->flags3 & MF3_ISMONSTER)) && !force && thing->Vel.Z >= STEP_IN_SPEED)
		return liquid;

	const FSplashDef &splash = Splashes[terrain->Splash];
	const bool small = thing->Mass < SMALL_SPLASH_MASS;
	if (!(thing->flags3 & MF3_DONTSPLASH))
	{
		AActor *last = nullptr;
		if (small && splash.SmallClass != nullptr)
		{
			last = AActor::StaticSpawn(splash.SmallClass, pos, ALLOW_REPLACE);
			if (last != nullptr)
				last->Floorclip += splash.SmallClip;
		}
		else
		{
			if (splash.ChunkClass != nullptr && !SpawnChunk(thing, splash, pos, last))
				return false;
			if (splash.BaseClass != nullptr)
			{
				if (AActor *base = AActor::StaticSpawn(splash.BaseClass, pos, ALLOW_REPLACE))
					last = base;
			}
			if (thing->player != nullptr && !splash.NoAlert && alert)
				P_NoiseAlert(thing, thing, true);
		}
		const FSoundID sound = small ? splash.SmallSound : splash.Sound;
		if (last != nullptr)
			S_Sound(last, CHAN_ITEM, sound, 1, ATTN_IDLE);
		else
			S_Sound(pos, CHAN_ITEM, sound, 1, ATTN_IDLE);
	}
	return surface.ownfloor && liquid;
}

// bool HitWater(Sector sec, vector3 pos, bool checkabove, bool alert, bool
// force)
ACTOR_NATIVE(HitWater)
{
	AActor *self = a.Self();
	auto *sec = a.Pointer<sector_t>(1);
	// A sector is needed to know what the surface is made of.
	if (sec == nullptr)
		NullParam("sec");
	return NativeReturn(rets, numrets, P_HitWater(self, sec, a.Vec3(2), a.Bool(5), a.Bool(6), a.Bool(7)));
}

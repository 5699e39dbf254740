#pragma once
// Splashes and terrains: what happens when something falls into a liquid,
// and how each floor flat behaves underfoot. Read from every TERRAIN lump
// once at start-up; movement, splashing, floor damage and scripts read the
// tables afterwards.

#include <cstdint>

#include "core/name.h"
#include "core/tarray.h"
#include "sound/s_sound.h"
#include "textures/textures.h"

class PClassActor;

struct FSplashDef
{
	FName Name;
	FSoundID SmallSound{};
	FSoundID Sound{};
	PClassActor *SmallClass = nullptr;
	PClassActor *BaseClass = nullptr;
	PClassActor *ChunkClass = nullptr;
	uint8_t ChunkXVelShift = 8;
	uint8_t ChunkYVelShift = 8;
	uint8_t ChunkZVelShift = 8;
	bool NoAlert = false;
	double ChunkBaseZVel = 1.0;
	double SmallClip = 12.0;
};

struct FTerrainDef
{
	FName TerrainName;
	int Splash = -1; // index into Splashes, -1 for none
	int DamageAmount = 0;
	FName DamageMOD;
	int DamageTimeMask = 0;
	double FootClip = 0;
	float StepVolume = 0;
	int WalkStepTics = 0;
	int RunStepTics = 0;
	FSoundID LeftStepSound{};
	FSoundID RightStepSound{};
	bool IsLiquid = false;
	bool AllowProtection = false;
	double Friction = 0;
	double MoveFactor = 0;
};

// The terrain of each texture number. Textures made after start-up lie past
// the end of the table and, like unassigned ones, get DefaultTerrainType.
class FTerrainTypeArray
{
public:
	static constexpr uint16_t NONE = 0xFFFF;

	int operator[](FTextureID texture) const { return operator[](texture.GetIndex()); }
	int operator[](int texnum) const;

	// count entries, all unassigned.
	void Reset(unsigned count);
	// Grows the table with unassigned entries when texnum lies past its end.
	void Set(int texnum, uint16_t terrain);
	unsigned Size() const { return Types.Size(); }
	// The raw entry, NONE when unassigned.
	uint16_t Entry(unsigned texnum) const { return Types[texnum]; }

private:
	TArray<uint16_t> Types;
};

extern TArray<FSplashDef> Splashes;
extern TArray<FTerrainDef> Terrains;
extern FTerrainTypeArray TerrainTypes;
extern int DefaultTerrainType;

// Rebuilds the three tables from every TERRAIN lump in load order. Terrain 0
// is always "Solid".
void P_InitTerrainTypes();

// The index of the first terrain of that name; -1 for "Null" and for names
// no terrain has.
int P_FindTerrain(FName name);
// The terrain's name; "Null" for a negative index or one past the table.
FName P_GetTerrainName(int terrainnum);

// TERRAIN lumps: splash and terrain blocks, flat assignments and game
// sections, read into the process-wide tables.

#include "maploader/p_terrain.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "actors/info.h"
#include "console/c_console.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "objects/dobjtype.h"
#include "playsim/actor.h"
#include "resourcefiles/w_wad.h"
#include "video/gi.h"

TArray<FSplashDef> Splashes;
TArray<FTerrainDef> Terrains;
FTerrainTypeArray TerrainTypes;
int DefaultTerrainType;

int FTerrainTypeArray::operator[](int texnum) const
{
	if (unsigned(texnum) >= Types.Size() || Types[texnum] == NONE)
		return DefaultTerrainType;
	return Types[texnum];
}

void FTerrainTypeArray::Reset(unsigned count)
{
	Types.Clear();
	Types.Resize(count);
	for (uint16_t &type : Types)
		type = NONE;
}

void FTerrainTypeArray::Set(int texnum, uint16_t terrain)
{
	assert(texnum >= 0);
	while (Types.Size() <= unsigned(texnum))
		Types.Push(NONE);
	Types[texnum] = terrain;
}

namespace
{

// How a block key reads its value.
enum ETerrainKeyKind
{
	KEY_Sound,
	KEY_Byte,
	KEY_Int,
	KEY_Float,
	KEY_Double,
	KEY_Time,  // seconds, stored as tics
	KEY_Bool,  // no value; its presence sets it
	KEY_Class,
	KEY_Splash,
	KEY_Custom,
};

struct FTerrainKey
{
	const char *Name; // first, for the scanner's table match
	ETerrainKeyKind Kind;
	size_t Offset;
	void (*Custom)(FScanner &sc, FTerrainDef *terrain);
};

// What the messages of a block name: its kind and its name.
struct FBlockContext
{
	const char *Kind;
	FName Name;
};

void ParseTerrainDamageType(FScanner &sc, FTerrainDef *terrain)
{
	sc.MustGetString();
	terrain->DamageMOD = sc.Compare("Lava") ? FName(NAME_Fire) : FName(sc.TokenText);
}

// The friction formula of sector friction, scaled from the lump's 0-to-1
// style value; the move factor is the speed kept under that friction.
void ParseTerrainFriction(FScanner &sc, FTerrainDef *terrain)
{
	sc.MustGetFloat();
	double f = sc.FloatValue * 100 * 7864 / 128 + 53249;
	if (f <= 0)
	{
		terrain->Friction = 0;
		terrain->MoveFactor = 32 / 65536.;
		return;
	}
	if (f >= 65536)
	{
		terrain->Friction = 1;
		terrain->MoveFactor = ((65682. - 65536) * 1024 / 4352 + 568) / 65536;
		return;
	}
	double m = f > 59392 ? (65682 - f) * 1024 / 4352 + 568 : (f - 56116) * 10 / 128;
	if (m < 32)
		m = 32;
	terrain->Friction = f / 65536;
	terrain->MoveFactor = m / 65536;
}

static_assert(std::is_standard_layout_v<FSplashDef> && std::is_standard_layout_v<FTerrainDef>,
	"the key tables address fields by offset");

const FTerrainKey SplashKeys[] = {
	{"smallsound", KEY_Sound, offsetof(FSplashDef, SmallSound), nullptr},
	{"smallclip", KEY_Double, offsetof(FSplashDef, SmallClip), nullptr},
	{"sound", KEY_Sound, offsetof(FSplashDef, Sound), nullptr},
	{"smallclass", KEY_Class, offsetof(FSplashDef, SmallClass), nullptr},
	{"baseclass", KEY_Class, offsetof(FSplashDef, BaseClass), nullptr},
	{"chunkclass", KEY_Class, offsetof(FSplashDef, ChunkClass), nullptr},
	{"chunkxvelshift", KEY_Byte, offsetof(FSplashDef, ChunkXVelShift), nullptr},
	{"chunkyvelshift", KEY_Byte, offsetof(FSplashDef, ChunkYVelShift), nullptr},
	{"chunkzvelshift", KEY_Byte, offsetof(FSplashDef, ChunkZVelShift), nullptr},
	{"chunkbasezvel", KEY_Double, offsetof(FSplashDef, ChunkBaseZVel), nullptr},
	{"noalert", KEY_Bool, offsetof(FSplashDef, NoAlert), nullptr},
	{nullptr, KEY_Bool, 0, nullptr},
};

const FTerrainKey TerrainKeys[] = {
	{"splash", KEY_Splash, offsetof(FTerrainDef, Splash), nullptr},
	{"damageamount", KEY_Int, offsetof(FTerrainDef, DamageAmount), nullptr},
	{"damagetype", KEY_Custom, 0, ParseTerrainDamageType},
	{"damagetimemask", KEY_Int, offsetof(FTerrainDef, DamageTimeMask), nullptr},
	{"footclip", KEY_Double, offsetof(FTerrainDef, FootClip), nullptr},
	{"stepvolume", KEY_Float, offsetof(FTerrainDef, StepVolume), nullptr},
	{"walkingsteptime", KEY_Time, offsetof(FTerrainDef, WalkStepTics), nullptr},
	{"runningsteptime", KEY_Time, offsetof(FTerrainDef, RunStepTics), nullptr},
	{"leftstepsounds", KEY_Sound, offsetof(FTerrainDef, LeftStepSound), nullptr},
	{"rightstepsounds", KEY_Sound, offsetof(FTerrainDef, RightStepSound), nullptr},
	{"liquid", KEY_Bool, offsetof(FTerrainDef, IsLiquid), nullptr},
	{"friction", KEY_Custom, 0, ParseTerrainFriction},
	{"allowprotection", KEY_Bool, offsetof(FTerrainDef, AllowProtection), nullptr},
	{nullptr, KEY_Bool, 0, nullptr},
};

int FindSplash(FName name)
{
	for (unsigned i = 0; i < Splashes.Size(); i++)
	{
		if (Splashes[i].Name == name)
			return int(i);
	}
	return -1;
}

// None for "None" and for a name that is no actor class, with a message for
// the latter.
PClassActor *ParseClassValue(FScanner &sc, const FBlockContext &block)
{
	sc.MustGetString();
	if (sc.Compare("None"))
		return nullptr;
	PClass *cls = PClass::FindClass(sc.TokenText);
	if (cls == nullptr)
	{
		Printf("Unknown actor %s in %s %s\n", sc.TokenText, block.Kind, block.Name.GetChars());
		return nullptr;
	}
	if (!cls->InheritsFrom(RUNTIME_CLASS(AActor)))
	{
		Printf("%s is not an Actor (in %s %s)\n", sc.TokenText, block.Kind, block.Name.GetChars());
		return nullptr;
	}
	return static_cast<PClassActor *>(cls);
}

int ParseSplashValue(FScanner &sc, const FBlockContext &block)
{
	sc.MustGetString();
	int splash = FindSplash(sc.TokenText);
	if (splash < 0)
		Printf("Splash %s is not defined yet (in %s %s)\n", sc.TokenText, block.Kind, block.Name.GetChars());
	return splash;
}

template<class T> T &FieldAt(void *record, size_t offset)
{
	return *reinterpret_cast<T *>(static_cast<uint8_t *>(record) + offset);
}

void ParseKeyValue(FScanner &sc, const FTerrainKey &key, void *record, const FBlockContext &block)
{
	switch (key.Kind)
	{
	case KEY_Sound:
		sc.MustGetString();
		FieldAt<FSoundID>(record, key.Offset) = FSoundID(S_FindSound(sc.TokenText));
		break;
	case KEY_Byte:
		sc.MustGetNumber();
		FieldAt<uint8_t>(record, key.Offset) = uint8_t(sc.IntValue);
		break;
	case KEY_Int:
		sc.MustGetNumber();
		FieldAt<int>(record, key.Offset) = sc.IntValue;
		break;
	case KEY_Float:
		sc.MustGetFloat();
		FieldAt<float>(record, key.Offset) = float(sc.FloatValue);
		break;
	case KEY_Double:
		sc.MustGetFloat();
		FieldAt<double>(record, key.Offset) = sc.FloatValue;
		break;
	case KEY_Time:
		sc.MustGetFloat();
		FieldAt<int>(record, key.Offset) = TruncToInt32(sc.FloatValue * 35);
		break;
	case KEY_Bool:
		FieldAt<bool>(record, key.Offset) = true;
		break;
	case KEY_Class:
		FieldAt<PClassActor *>(record, key.Offset) = ParseClassValue(sc, block);
		break;
	case KEY_Splash:
		FieldAt<int>(record, key.Offset) = ParseSplashValue(sc, block);
		break;
	case KEY_Custom:
		key.Custom(sc, static_cast<FTerrainDef *>(record));
		break;
	}
}

// The keys of one block, up to its closing brace.
void ParseTerrainBlock(FScanner &sc, const FTerrainKey *keys, void *record, const FBlockContext &block)
{
	for (;;)
	{
		sc.MustGetString();
		if (sc.Compare("}"))
			return;
		int index = sc.MustMatchString(&keys[0].Name, sizeof(FTerrainKey));
		ParseKeyValue(sc, keys[index], record, block);
	}
}

// After the block's name: without "modify" the record starts again from its
// defaults under the same name. Leaves the scanner on the opening brace.
template<class T> void ResetUnlessModify(FScanner &sc, T &record, FName T::*name)
{
	sc.MustGetString();
	if (sc.Compare("modify"))
	{
		sc.MustGetString();
	}
	else
	{
		FName keep = record.*name;
		record = T();
		record.*name = keep;
	}
	if (!sc.Compare("{"))
		sc.ScriptError("Expected {");
}

// A splash or terrain block: the record of that name, or a new one at the
// end of the table, gets the block's keys.
template<class T>
void ParseDefinition(FScanner &sc, TArray<T> &table, int (*find)(FName), FName T::*name, const FTerrainKey *keys,
	const char *kind)
{
	sc.MustGetString();
	FName blockname = sc.TokenText;
	int index = find(blockname);
	if (index < 0)
	{
		index = int(table.Reserve(1));
		table[index].*name = blockname;
	}
	ResetUnlessModify(sc, table[index], name);
	// The table does not grow while a block is read: no key makes a record.
	ParseTerrainBlock(sc, keys, &table[index], {kind, blockname});
}

// The terrain of that name, or terrain 0 with a message.
int TerrainOrSolid(const char *name)
{
	int terrain = P_FindTerrain(name);
	if (terrain == -1)
	{
		Printf("Unknown terrain %s\n", name);
		terrain = 0;
	}
	return terrain;
}

void ParseFloor(FScanner &sc)
{
	bool optional = sc.CheckString("optional");
	sc.MustGetString();
	FString flat = sc.TokenText;
	FTextureID texture = TexMan.CheckForTexture(flat.GetChars(), TEXUSE_Flat,
		TEXLOOKUP_TryAny | TEXLOOKUP_Overridable);
	sc.MustGetString();
	if (!texture.Exists())
	{
		if (!optional)
			Printf("Unknown flat %s\n", flat.GetChars());
		return;
	}
	TerrainTypes.Set(texture.GetIndex(), uint16_t(TerrainOrSolid(sc.TokenText)));
}

void ParseDefaultTerrain(FScanner &sc)
{
	sc.MustGetString();
	DefaultTerrainType = TerrainOrSolid(sc.TokenText);
}

// The game a section keyword names is the current one; the Quon game reads
// the Yelk sections.
bool IsCurrentGame(const char *gamename)
{
	const char *running = GameTypeName(gameinfo.gametype == GAME_Quon ? GAME_Yelk : gameinfo.gametype);
	return running != nullptr && strcasecmp(gamename, running) == 0;
}

enum
{
	OUT_Splash,
	OUT_Terrain,
	OUT_Floor,
	OUT_IfYelk,
	OUT_IfValtrin,
	OUT_IfOrsek,
	OUT_IfCalvur,
	OUT_Endif,
	OUT_DefaultTerrain,
};

const char *const OuterKeywords[] = {
	"splash", "terrain", "floor", "ifyelk", "ifvaltrin", "iforsek", "ifcalvur", "endif", "defaultterrain", nullptr,
};

void ParseOuter(FScanner &sc)
{
	// While a game section of another game is skipped, only braces and
	// "endif" outside them count.
	bool skipping = false;
	int depth = 0;
	while (sc.GetString())
	{
		if (skipping)
		{
			if (sc.Compare("{"))
				depth++;
			else if (sc.Compare("}") && depth == 0)
				sc.ScriptError("Too many left braces ('}')");
			else if (sc.Compare("}"))
				depth--;
			else if (depth == 0 && sc.Compare("endif"))
				skipping = false;
			continue;
		}
		switch (sc.MustMatchString(OuterKeywords))
		{
		case OUT_Splash: ParseDefinition(sc, Splashes, FindSplash, &FSplashDef::Name, SplashKeys, "splash"); break;
		case OUT_Terrain:
			ParseDefinition(sc, Terrains, P_FindTerrain, &FTerrainDef::TerrainName, TerrainKeys, "terrain");
			break;
		case OUT_Floor: ParseFloor(sc); break;
		case OUT_IfYelk:
		case OUT_IfValtrin:
		case OUT_IfOrsek:
		case OUT_IfCalvur:
			skipping = !IsCurrentGame(sc.TokenText + 2);
			depth = 0;
			break;
		case OUT_Endif: break;
		case OUT_DefaultTerrain: ParseDefaultTerrain(sc); break;
		}
	}
}

} // namespace

void P_InitTerrainTypes()
{
	Splashes.Clear();
	Terrains.Clear();
	// A default left from the tables of an earlier start would name a
	// terrain that may no longer exist.
	DefaultTerrainType = 0;
	TerrainTypes.Reset(unsigned(TexMan.NumTextures()) + 1);
	Terrains.Reserve(1);
	Terrains[0].TerrainName = "Solid";

	int lastlump = 0;
	int lump;
	while ((lump = Wads.FindLump("TERRAIN", &lastlump)) != -1)
	{
		FScanner sc(lump);
		ParseOuter(sc);
	}
	Splashes.ShrinkToFit();
	Terrains.ShrinkToFit();
}

int P_FindTerrain(FName name)
{
	if (name == NAME_Null)
		return -1;
	for (unsigned i = 0; i < Terrains.Size(); i++)
	{
		if (Terrains[i].TerrainName == name)
			return int(i);
	}
	return -1;
}

FName P_GetTerrainName(int terrainnum)
{
	if (terrainnum < 0 || unsigned(terrainnum) >= Terrains.Size())
		return NAME_Null;
	return Terrains[terrainnum].TerrainName;
}

// THINGS lumps of binary maps, in the Yelk and the Orsek layouts.

#include "maploader/mapthing.h"

#include "gameflow/g_editornums.h"
#include "gameflow/g_level.h"
#include "maploader/mapdata.h"
#include "maploader/maplumps.h"
#include "maploader/p_edata.h"
#include "video/gi.h"

TArray<FMapThing> MapThingsConverted;
TArray<FMapThingUserData> MapThingsUserData;
TMap<unsigned, unsigned> MapThingsUserDataIndex;

namespace
{

constexpr unsigned YELK_THING_SIZE = 10;
constexpr unsigned ORSEK_THING_SIZE = 20;

// The editor entry that hands a thing to its ExtraData record.
constexpr int SPECIAL_EDTHING = 25;

// Skill bits of both layouts.
enum
{
	BTF_EASY = 0x1,
	BTF_MEDIUM = 0x2,
	BTF_HARD = 0x4,
};

// Further bits of Yelk-layout records.
enum
{
	BTF_NOTSINGLE = 0x10,
	BTF_NOTDEATHMATCH = 0x20,
	BTF_NOTCOOPERATIVE = 0x40,
	BTF_FRIENDLY = 0x80,
	BTF_BADEDITORCHECK = 0x100, // the editor set bits it had no use for
};

// The Calvur game's own meanings of those bits.
enum
{
	STF_STANDSTILL = 0x8,
	STF_AMBUSH = 0x20,
	STF_FRIENDLY = 0x40,
	STF_SHADOW = 0x100,
	STF_ALTSHADOW = 0x200,
};

// Presence in every game mode and for every player class.
constexpr uint32_t MTF_EVERYWHERE = MTF_SINGLE | MTF_COOPERATIVE | MTF_DEATHMATCH | MTF_CLASS_MASK;

// The values both layouts share before their own fields.
FMapThing CommonThing(double x, double y, double z, int16_t angle, int16_t type, int flags)
{
	FMapThing mt = {};
	mt.gravity = 1;
	mt.conversation = 0;
	mt.renderstyle = 14;
	mt.floatbobphase = -1;
	mt.alpha = -1;
	mt.health = 1;
	mt.skillmask = uint16_t(MakeSkill(flags));
	mt.edentry = YelkEdMap.CheckKey(type);
	mt.pos = DVector3(x, y, z);
	mt.angle = angle;
	mt.type = type;
	return mt;
}

uint32_t CalvurThingFlags(int flags)
{
	uint32_t result = MTF_EVERYWHERE;
	if (flags & STF_SHADOW)
		result |= MTF_SHADOW;
	if (flags & STF_ALTSHADOW)
		result |= MTF_ALTSHADOW;
	if (flags & STF_STANDSTILL)
		result |= MTF_STANDSTILL;
	if (flags & STF_AMBUSH)
		result |= MTF_AMBUSH;
	if (flags & STF_FRIENDLY)
		result |= MTF_FRIENDLY;
	return result;
}

uint32_t YelkThingFlags(int flags)
{
	uint32_t result = (flags & MTF_AMBUSH) | MTF_EVERYWHERE;
	if (flags & BTF_BADEDITORCHECK)
		return result;
	if (flags & BTF_NOTDEATHMATCH)
		result &= ~MTF_DEATHMATCH;
	if (flags & BTF_NOTCOOPERATIVE)
		result &= ~MTF_COOPERATIVE;
	if (flags & BTF_FRIENDLY)
		result |= MTF_FRIENDLY;
	return result;
}

} // namespace

int MakeSkill(int flags)
{
	int skills = 0;
	if (flags & BTF_EASY)
		skills |= 0x03;
	if (flags & BTF_MEDIUM)
		skills |= 0x04;
	if (flags & BTF_HARD)
		skills |= 0x18;
	return skills;
}

namespace
{

// Each whole record of the THINGS lump, converted in place of the things of
// the last map.
template<class F> void ConvertThings(MapData *map, unsigned recordsize, F convert)
{
	TArray<uint8_t> data = ReadMapLump(map, ML_THINGS);
	unsigned count = data.Size() / recordsize;
	MapThingsConverted.Clear();
	MapThingsConverted.Resize(count);
	for (unsigned i = 0; i < count; i++)
		convert(&data[i * recordsize], MapThingsConverted[i]);
}

} // namespace

void P_LoadThings(MapData *map)
{
	ConvertThings(map, YELK_THING_SIZE, [](const uint8_t *record, FMapThing &mt) {
		int flags = LumpUShort(record + 8);
		mt = CommonThing(LumpShort(record), LumpShort(record + 2), 0, LumpShort(record + 4), LumpShort(record + 6),
			flags);
		mt.classmask = 0xFFFF;
		if (mt.edentry != nullptr && mt.edentry->SpecialNum == SPECIAL_EDTHING)
		{
			ProcessEDMapthing(&mt, flags);
			return;
		}
		mt.flags = gameinfo.gametype == GAME_Calvur ? CalvurThingFlags(flags) : YelkThingFlags(flags);
		if (flags & BTF_NOTSINGLE)
			mt.flags &= ~MTF_SINGLE;
	});
}

void P_LoadThings2(MapData *map)
{
	// Maps defined in the old map-definition format keep none of the
	// record's upper bits.
	const uint32_t keep = level.flags2 & LEVEL2_OLDMAPDEFINITION ? 0x718 : 0xFF18;
	ConvertThings(map, ORSEK_THING_SIZE, [keep](const uint8_t *record, FMapThing &mt) {
		int flags = LumpUShort(record + 12);
		mt = CommonThing(LumpShort(record + 2), LumpShort(record + 4), LumpShort(record + 6), LumpShort(record + 8),
			LumpShort(record + 10), flags);
		mt.id = LumpShort(record);
		mt.special = record[14];
		for (int arg = 0; arg < 5; arg++)
			mt.args[arg] = record[15 + arg];
		mt.flags = uint32_t(flags) & keep;
		mt.classmask = uint16_t((flags >> 5) & 7);
	});
}

// The "linedef" block of a text map: flags, activations, IDs and user keys,
// and in the translated namespaces the special through the map translator.

#include <climits>

#include "console/c_console.h"
#include "gameflow/g_level.h"
#include "maploader/p_uymf.h"
#include "maploader/p_uymfkeytable.h"
#include "maploader/p_xlat.h"

namespace
{

// The namespaces whose specials are the engine's own; not a bit of nsBit
// but a test of translatedNs.
constexpr uint32_t NS_UNTRANSLATED = 0x80000000;

enum ELineKey
{
	LINE_Id,
	LINE_V1,
	LINE_V2,
	LINE_Sidefront,
	LINE_Sideback,
	LINE_Special,
	LINE_Arg,        // value: the argument
	LINE_ArgStr,     // value: the argument
	LINE_Flag,       // value: the flag
	LINE_Activation, // value: the activation bit
	LINE_Translucent,
	LINE_Transparent,
	LINE_Passuse,
	LINE_Alpha,
	LINE_MoreIds,
	LINE_Locknumber,
	LINE_Renderstyle,
};

struct FLineKey
{
	const char *name;
	uint32_t namespaces;
	ELineKey key;
	uint32_t value;
};

const FLineKey LineKeys[] = {
	{"Id", NS_ALL, LINE_Id, 0},
	{"V1", NS_ALL, LINE_V1, 0},
	{"V2", NS_ALL, LINE_V2, 0},
	{"Sidefront", NS_ALL, LINE_Sidefront, 0},
	{"Sideback", NS_ALL, LINE_Sideback, 0},
	{"Special", NS_ALL, LINE_Special, 0},
	{"Arg0", NS_ALL, LINE_Arg, 0},
	{"Arg1", NS_ALL, LINE_Arg, 1},
	{"Arg2", NS_ALL, LINE_Arg, 2},
	{"Arg3", NS_ALL, LINE_Arg, 3},
	{"Arg4", NS_ALL, LINE_Arg, 4},
	{"Arg0Str", NS_QUORVANE, LINE_ArgStr, 0},
	{"Arg1Str", NS_QUORVANE, LINE_ArgStr, 1},
	{"Blocking", NS_ALL, LINE_Flag, 0x1},
	{"Blockmonsters", NS_ALL, LINE_Flag, 0x2},
	{"Twosided", NS_ALL, LINE_Flag, 0x4},
	{"Dontpegtop", NS_ALL, LINE_Flag, 0x8},
	{"Dontpegbottom", NS_ALL, LINE_Flag, 0x10},
	{"Secret", NS_ALL, LINE_Flag, 0x20},
	{"Blocksound", NS_ALL, LINE_Flag, 0x40},
	{"Dontdraw", NS_ALL, LINE_Flag, 0x80},
	{"Mapped", NS_ALL, LINE_Flag, 0x100},
	{"Translucent", NS_CALVURKEYS, LINE_Translucent, 0},
	{"Transparent", NS_CALVURKEYS, LINE_Transparent, 0},
	{"Jumpover", NS_CALVURKEYS, LINE_Flag, 0x20000},
	{"Blockfloaters", NS_CALVURKEYS, LINE_Flag, 0x40000},
	{"Passuse", NS_YELK | NS_EXT, LINE_Passuse, 0},
	{"Repeatspecial", NS_UNTRANSLATED, LINE_Flag, 0x200},
	{"Playercross", NS_UNTRANSLATED, LINE_Activation, 0x1},
	{"Playeruse", NS_UNTRANSLATED, LINE_Activation, 0x2},
	{"Monstercross", NS_UNTRANSLATED, LINE_Activation, 0x4},
	{"Impact", NS_UNTRANSLATED, LINE_Activation, 0x8},
	{"Playerpush", NS_UNTRANSLATED, LINE_Activation, 0x10},
	{"Missilecross", NS_UNTRANSLATED, LINE_Activation, 0x20},
	{"Monsteruse", NS_UNTRANSLATED, LINE_Activation, 0x100},
	{"Monsterpush", NS_UNTRANSLATED, LINE_Activation, 0x200},
	{"Playeruseback", NS_UNTRANSLATED, LINE_Activation, 0x400},
	{"Anycross", NS_EXT, LINE_Activation, 0x80},
	{"Alpha", NS_EXT, LINE_Alpha, 0},
	{"MoreIds", NS_EXT, LINE_MoreIds, 0},
	{"Locknumber", NS_EXT, LINE_Locknumber, 0},
	{"Monsteractivate", NS_EXT, LINE_Flag, 0x2000},
	{"Blockplayers", NS_EXT, LINE_Flag, 0x4000},
	{"Blockeverything", NS_EXT, LINE_Flag, 0x8000},
	{"Zoneboundary", NS_EXT, LINE_Flag, 0x10000},
	{"Clipmidtex", NS_EXT, LINE_Flag, 0x80000},
	{"Wrapmidtex", NS_EXT, LINE_Flag, 0x100000},
	{"Midtex3d", NS_EXT, LINE_Flag, 0x200000},
	{"Checkswitchrange", NS_EXT, LINE_Flag, 0x400000},
	{"Firstsideonly", NS_EXT, LINE_Flag, 0x800000},
	{"Midtex3dimpassible", NS_EXT, LINE_Flag, 0x10000000},
	{"blockprojectiles", NS_EXT, LINE_Flag, 0x1000000},
	{"blockuse", NS_EXT, LINE_Flag, 0x2000000},
	{"blocksight", NS_EXT, LINE_Flag, 0x4000000},
	{"blockhitscan", NS_EXT, LINE_Flag, 0x8000000},
	{"Renderstyle", NS_EXT, LINE_Renderstyle, 0},
};

constexpr uint32_t ML_MIDTEX3D = 0x200000;
constexpr uint32_t ML_MIDTEX3DIMPASSIBLE = 0x10000000;
// Of the flags the translator gives a text-map line, only these count; the
// rest come from the line's own keys.
constexpr uint32_t ML_TRANSLATED_FLAGS = 0x200 | 0x2000 | 0x800000;

// The line specials of the Orsek game; the others become 0 in its namespace.
const struct
{
	int first, last;
} OrsekLineSpecials[] = {
	{0, 8}, {10, 13}, {20, 32}, {35, 36}, {40, 46}, {60, 75}, {80, 83}, {90, 96}, {100, 103}, {109, 116},
	{120, 120}, {129, 138}, {140, 140},
};

bool IsOrsekLineSpecial(int special)
{
	for (const auto &range : OrsekLineSpecials)
	{
		if (special >= range.first && special <= range.last)
			return true;
	}
	return false;
}

// The side reference a "Sidefront" or "Sideback" value gives: the sidedef
// number plus one, 0 for none.
side_t *SideRef(int value)
{
	return UYMFNumberRef<side_t>(intptr_t(value) + 1);
}

// Before the first key: no vertices, no sides, fully opaque, and the
// level's own defaults for middle textures and switch range.
void StartLine(line_t *ld)
{
	*ld = line_t();
	ld->alpha = 1;
	ld->portalindex = UINT_MAX;
	if (level.flags2 & LEVEL2_CLIPMIDTEX)
		ld->flags |= ML_CLIP_MIDTEX;
	if (level.flags2 & LEVEL2_WRAPMIDTEX)
		ld->flags |= ML_WRAP_MIDTEX;
	if (level.flags2 & LEVEL2_CHECKSWITCHRANGE)
		ld->flags |= ML_CHECKSWITCHRANGE;
}

} // namespace

void UYMFParser::ParseLinedef(line_t *ld, int index)
{
	static const FUYMFKeyTable<FLineKey> keys(LineKeys);
	static const FName orsekName("Orsek");
	FString arg0str, arg1str, moreids;
	bool translucent = false, transparent = false, passuse = false;

	StartLine(ld);
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
	{
		FName key = ParseKey();
		const FLineKey *entry = keys.Find(key);
		const bool accepted =
		    entry != nullptr && (entry->namespaces == NS_UNTRANSLATED ? !translatedNs : Accepts(entry->namespaces));
		if (!accepted)
		{
			if (KeepsUserKeys() && IsUserKeyName(key))
				AddUserKey(key, UYMF_Line, index);
			continue;
		}
		switch (entry->key)
		{
		case LINE_Id:
			AddLineID(index, CheckInt(key));
			break;
		case LINE_V1:
			ld->v1 = UYMFNumberRef<vertex_t>(CheckInt(key));
			break;
		case LINE_V2:
			ld->v2 = UYMFNumberRef<vertex_t>(CheckInt(key));
			break;
		case LINE_Sidefront:
			ld->sidedef[0] = SideRef(CheckInt(key));
			break;
		case LINE_Sideback:
			ld->sidedef[1] = SideRef(CheckInt(key));
			break;
		case LINE_Special:
			ld->special = CheckInt(key);
			if (nsName == orsekName && (ld->special > 140 || !IsOrsekLineSpecial(ld->special)))
				ld->special = 0;
			break;
		case LINE_Arg:
			ld->args[entry->value] = CheckInt(key);
			break;
		case LINE_ArgStr:
			(entry->value == 0 ? arg0str : arg1str) = CheckString(key);
			break;
		case LINE_Flag:
			UYMFSetBit(ld->flags, entry->value, CheckBool(key));
			break;
		case LINE_Activation:
			UYMFSetBit(ld->activation, entry->value, CheckBool(key));
			break;
		case LINE_Translucent:
			translucent = CheckBool(key);
			break;
		case LINE_Transparent:
			transparent = CheckBool(key);
			break;
		case LINE_Passuse:
			passuse = CheckBool(key);
			break;
		case LINE_Alpha:
			ld->alpha = CheckFloat(key);
			break;
		case LINE_MoreIds:
			moreids = CheckString(key);
			break;
		case LINE_Locknumber:
			ld->locknumber = CheckInt(key);
			break;
		case LINE_Renderstyle:
		{
			FString style = CheckString(key);
			if (style.CompareNoCase("translucent") == 0)
				ld->flags &= ~ML_ADDTRANS;
			else if (style.CompareNoCase("add") == 0)
				ld->flags |= ML_ADDTRANS;
			else
				sc.ScriptMessage("Unknown value \"%s\" for 'renderstyle'\n", style.GetChars());
			break;
		}
		}
	}

	if (moreids.IsNotEmpty())
	{
		FScanner ids;
		ids.OpenString("tagstring", moreids);
		while (ids.CheckNumber())
		{
			if (ids.IntValue != 0)
				AddLineID(index, ids.IntValue);
		}
	}
	if (translatedNs)
	{
		// The special is a line type of the binary layout and args[0] its
		// tag; the translator gives the special, arguments and activation.
		maplinedef_t mld = {0, 0, 0, int16_t(ld->special), int16_t(ld->args[0] & 0xFFFF), {0, 0}};
		const uint32_t parsedflags = ld->flags;
		P_TranslateLineDef(ld, &mld, -1);
		ld->flags = parsedflags | (ld->flags & ML_TRANSLATED_FLAGS);
	}
	if (passuse && (ld->activation & SPAC_Use))
		ld->activation = (ld->activation & ~SPAC_Use) | SPAC_UseThrough;
	if (translucent && ld->alpha == 1.)
		ld->alpha = 0.75;
	else if (transparent && ld->alpha == 1.)
		ld->alpha = 0.25;
	if (ld->sidedef[0] == nullptr)
	{
		ld->sidedef[0] = SideRef(0);
		Printf("Line %d has no first side.\n", index);
	}
	UYMFSetArgStrings(ld->special, ld->args, arg0str, arg1str);
	if ((ld->flags & ML_MIDTEX3DIMPASSIBLE) && !(ld->flags & ML_MIDTEX3D))
		Printf("Line %d has midtex3dimpassible without midtex3d.\n", index);
}

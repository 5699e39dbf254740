// ExtraData: reading the lump of numbered records and applying them to the
// things, lines and sectors that name them.

#include "maploader/p_edata.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "acs/p_acs.h"
#include "actors/info.h"
#include "console/c_console.h"
#include "core/numconv.h"
#include "core/sc_man.h"
#include "gameflow/g_editornums.h"
#include "gameflow/g_mapinfo.h"
#include "maploader/mapthing.h"
#include "maploader/p_lineindex.h"
#include "maploader/p_setup.h"
#include "maploader/p_terrain.h"
#include "maploader/p_xlat.h"
#include "maploader/r_defs.h"
#include "mapspecials/p_lnspec.h"
#include "mapspecials/p_tags.h"
#include "objects/dargs.h"
#include "objects/dobjtype.h"
#include "resourcefiles/w_wad.h"
#include "video/v_colormaps.h"

// Each map keeps three tables of parsed records, one each for things, lines and sectors, keyed by
// the record's recordnum. InitED empties all three when the map changes.
TMap<int, EDMapthing> EDMapthingRecords;
TMap<int, EDLinedef> EDLinedefRecords;
TMap<int, EDSector> EDSectorRecords;

namespace
{

// The map name the records were read for.
FString EDMap;

// These are the line flag bits that a linedef record replaces, and they are exactly the bits its
// extflags words can set. ProcessEDLinedef clears them on the line before it ORs in the record's
// flags, so a record overrides the map's values instead of adding to them.
constexpr uint32_t ED_LINEFLAGS =
    ML_REPEAT_SPECIAL | ML_ADDTRANS | ML_BLOCKEVERYTHING | ML_ZONEBOUNDARY | ML_CLIP_MIDTEX | ML_FIRSTSIDEONLY;

// Sector Flags bits that "flags" and "damageflags" replace.
constexpr uint32_t ED_SECTORFLAGS = 0x1 | 0x10 | 0x20 | 0x40 | 0x40000000 | 0x80000000;
// When a record gives a plain "damageflags", ApplyEDSector clears these Flags bits. The mask
// covers every Flags bit that DamageFlagWords can set.
constexpr uint32_t ED_DAMAGEFLAGS = 0x780;
// Portal flag bits of a plane that a record replaces.
constexpr uint32_t ED_PORTALFLAGS = 0x7C;

// Entry of a flag-word table: the word's name and the bits it contributes.
struct FEDWord
{
	const char *name;
	uint32_t value;
};

// Reads a flag-word value: strings joined by "|", each split into words at
// ",", "+", blanks and tabs. Every word goes to apply with its table entry,
// which starts with the word's name.
template<class W, size_t N, class F> void ParseFlagWords(FScanner &sc, const W (&table)[N], F apply)
{
	// The "=" is optional here. ParseInt, ParseFloat and ParseName allow the same.
	sc.CheckString("=");
	// Each pass reads one string; a following "|" joins another. For example, "SECRET|PUSH" and
	// "SECRET,PUSH" give the same bits.
	do
	{
		sc.MustGetString();
		// The token is copied because strtok_r writes terminators into the buffer it splits, which
		// would corrupt the scanner's own token text.
		FString text = sc.TokenText;
		char *save = nullptr;
		for (char *word = strtok_r(text.LockBuffer(), ",+ \t", &save); word != nullptr;
		     word = strtok_r(nullptr, ",+ \t", &save))
		{
			// The search is a case-insensitive linear scan. If names repeat, the last entry with
			// the name wins.
			const W *found = nullptr;
			for (const W &entry : table)
			{
				if (strcasecmp(entry.name, word) == 0)
					found = &entry;
			}
			// A word not in the table stops parsing with a script error.
			if (found == nullptr)
				sc.ScriptError("Unknown option '%s'", word);
			apply(*found);
		}
		// This hands the buffer back to the FString after strtok_r has written into it.
		text.UnlockBuffer();
	} while (sc.CheckString("|"));
}

int ParseInt(FScanner &sc)
{
	sc.CheckString("=");
	sc.MustGetNumber();
	return sc.IntValue;
}

double ParseFloat(FScanner &sc)
{
	sc.CheckString("=");
	sc.MustGetFloat();
	return sc.FloatValue;
}

// The record holds five args; values after the fifth are read and dropped,
// so that a longer list neither breaks the syntax nor writes past them.
void StoreArg(int *args, int &count, int value)
{
	// With seven values, args[0] to args[4] hold the first five and count ends at 7.
	if (count < 5)
		args[count] = value;
	count++;
}

// --- Linedef records --------------------------------------------------------

// A word sets line flags, adds activation bits directly, or adds to the
// two sets, who and how, whose intersection is the activation.
struct FEDLineWord
{
	const char *name;
	uint32_t flags;
	uint32_t activation;
	uint32_t who;
	uint32_t how;
};

const FEDLineWord LinedefFlagWords[] = {
	{"REPEAT", ML_REPEAT_SPECIAL, 0, 0, 0},
	{"1SONLY", ML_FIRSTSIDEONLY, 0, 0, 0},
	{"ADDITIVE", ML_ADDTRANS, 0, 0, 0},
	{"BLOCKALL", ML_BLOCKEVERYTHING, 0, 0, 0},
	{"ZONEBOUNDARY", ML_ZONEBOUNDARY, 0, 0, 0},
	{"CLIPMIDTEX", ML_CLIP_MIDTEX, 0, 0, 0},
	{"IMPACT", 0, SPAC_Impact, 0, 0},
	{"PLAYER", 0, 0, 0x13, 0},
	{"MONSTER", 0, 0, 0x304, 0},
	{"MISSILE", 0, 0, 0x20, 0},
	{"USE", 0, 0, 0, 0x102},
	{"CROSS", 0, 0, 0, 0x25},
	{"PUSH", 0, 0, 0, 0x210},
};

// Activation is built as who AND how over the whole value, so that
// "PLAYER|MONSTER|CROSS" means crossings by players and monsters.
void ParseExtFlags(FScanner &sc, EDLinedef &ld)
{
	// who and how gather bits over the whole value, not per word. A word that gives only one of
	// them adds nothing until the other set is also non-empty.
	uint32_t who = 0, how = 0;
	ParseFlagWords(sc, LinedefFlagWords, [&](const FEDLineWord &word) {
		ld.flags |= word.flags;
		ld.activation |= word.activation;
		who |= word.who;
		how |= word.how;
	});
	// Worked example for "PLAYER|MONSTER|CROSS": who = 0x13 | 0x304 = 0x317, how = 0x25, so the
	// activation gains 0x317 & 0x25 = 0x05.
	ld.activation |= who & how;
}

// "{" integers separated by "," "}", at least one.
int ParseLinedefArgs(FScanner &sc, EDLinedef &ld)
{
	sc.CheckString("=");
	sc.MustGetStringName("{");
	int count = 0;
	do
	{
		// At least one number is required before the first "," or "}".
		sc.MustGetNumber();
		StoreArg(ld.args, count, sc.IntValue);
	} while (sc.CheckString(","));
	sc.MustGetStringName("}");
	return count;
}

// A positive special is a line type of the map's translator: the record
// takes what the translator makes of it, with the record's tag.
void TranslateLinedefType(EDLinedef &ld, int linetype, bool argsgiven)
{
	line_t line;
	maplinedef_t mld = {};
	mld.special = int16_t(linetype);
	mld.tag = int16_t(ld.tag);
	P_TranslateLineDef(&line, &mld, -1);
	ld.special = line.special;
	ld.activation = line.activation;
	// Only the repeat and first-side-only bits come from the translation. The other extflags bits
	// the record set are kept.
	const uint32_t translated = ML_REPEAT_SPECIAL | ML_FIRSTSIDEONLY;
	ld.flags = (ld.flags & ~translated) | (line.flags & translated);
	// Args listed in the record win over the translator's args, whatever order the properties
	// appear in, because translation runs only after the whole record is read.
	if (!argsgiven)
		memcpy(ld.args, line.args, sizeof(ld.args));
}

void ParseEDLinedef(FScanner &sc)
{
	EDLinedef ld;
	bool argsgiven = false;
	int linetype = 0;
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("recordnum"))
			ld.recordnum = ParseInt(sc);
		else if (sc.Compare("tag"))
			ld.tag = ParseInt(sc);
		else if (sc.Compare("id"))
			ld.id = ParseInt(sc);
		else if (sc.Compare("special"))
		{
			sc.CheckString("=");
			// Each "special" resets linetype, so a later special, numbered or named, replaces an
			// earlier one.
			linetype = 0;
			if (sc.CheckNumber())
			{
				// A positive number is a translator line type. Zero or a negative number is the
				// negated special number itself: "special = -80" gives special 80. INT32_MIN
				// cannot be negated and yields 0.
				if (sc.IntValue > 0)
					linetype = sc.IntValue;
				else
					ld.special = sc.IntValue == INT32_MIN ? 0 : -sc.IntValue;
			}
			else
			{
				// A name is looked up as a line special.
				sc.MustGetString();
				ld.special = P_FindLineSpecial(sc.TokenText);
			}
		}
		else if (sc.Compare("args"))
		{
			ParseLinedefArgs(sc, ld);
			argsgiven = true;
		}
		else if (sc.Compare("alpha"))
			ld.alpha = ParseFloat(sc);
		else if (sc.Compare("extflags"))
			ParseExtFlags(sc, ld);
		else
			sc.ScriptError("Unknown property '%s'", sc.TokenText);
	}
	// A record with no tag uses its id as the tag.
	if (ld.tag == 0)
		ld.tag = ld.id;
	// Translation happens after the loop, so it sees the record's final tag and the full set of
	// its extflags.
	if (linetype > 0)
		TranslateLinedefType(ld, linetype, argsgiven);
	EDLinedefRecords.Insert(ld.recordnum, ld);
}

// --- Mapthing records -------------------------------------------------------

// A word adds skill bits, or sets or clears thing flags.
struct FEDThingWord
{
	const char *name;
	// Skill bits collected from the option words; ProcessEDMapthing copies them to the thing's
	// skill mask.
	uint16_t skills;
	uint32_t set;
	uint32_t clear;
};

const FEDThingWord MapthingOptionWords[] = {
	{"EASY", 0x3, 0, 0},
	{"NORMAL", 0x4, 0, 0},
	{"HARD", 0x18, 0, 0},
	{"AMBUSH", 0, MTF_AMBUSH, 0},
	{"FRIEND", 0, MTF_FRIENDLY, 0},
	{"DORMANT", 0, MTF_DORMANT, 0},
	{"NOTSINGLE", 0, 0, MTF_SINGLE},
	{"NOTCOOP", 0, 0, MTF_COOPERATIVE},
	{"NOTDM", 0, 0, MTF_DEATHMATCH},
};

void ParseThingOptions(FScanner &sc, EDMapthing &mt)
{
	ParseFlagWords(sc, MapthingOptionWords, [&](const FEDThingWord &word) {
		mt.skillfilter |= word.skills;
		// Words apply in order onto the flags built so far. The NOT words only remove bits, so
		// they matter only where the record's flags already have them.
		mt.flags = (mt.flags | word.set) & ~word.clear;
	});
}

// The lowest editor number whose entry spawns the class, so that the
// choice does not depend on the table's order; -1 for none.
int EditorNumberOfClass(const PClass *cls)
{
	int found = -1;
	for (const auto &pair : YelkEdMap)
	{
		// Example: if a class is spawned by both 3004 and 9050, the result is 3004, whatever the
		// map's iteration order.
		if (static_cast<const PClass *>(pair.Value.ActorClass) == cls && (found < 0 || pair.Key < found))
			found = pair.Key;
	}
	return found;
}

void ParseThingType(FScanner &sc, EDMapthing &mt)
{
	sc.CheckString("=");
	// A numeric type is taken directly as the editor number.
	if (sc.CheckNumber())
	{
		mt.type = sc.IntValue;
		return;
	}
	sc.MustGetString();
	FString name = sc.TokenText;
	const long colon = name.IndexOf(':');
	// Everything up to and including the first colon is dropped, so "foo:Bar" looks up class
	// "Bar".
	if (colon >= 0)
		name = name.Mid(size_t(colon) + 1);
	const PClass *cls = PClass::FindClass(name.GetChars());
	if (cls == nullptr)
		sc.ScriptError("Unknown type '%s'", name.GetChars());
	const int ednum = EditorNumberOfClass(cls);
	// A class that no editor number spawns leaves the type unchanged.
	if (ednum >= 0)
		mt.type = ednum;
}

// "{" integers separated by blanks "}", possibly none.
void ParseThingArgs(FScanner &sc, EDMapthing &mt)
{
	sc.CheckString("=");
	sc.MustGetStringName("{");
	int count = 0;
	// Unlike linedef args, no commas are allowed, and "{}" gives no args.
	while (!sc.CheckString("}"))
	{
		sc.MustGetNumber();
		StoreArg(mt.args, count, sc.IntValue);
	}
}

void ParseEDMapthing(FScanner &sc)
{
	EDMapthing mt;
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("recordnum"))
			mt.recordnum = ParseInt(sc);
		else if (sc.Compare("tid"))
			mt.tid = ParseInt(sc);
		else if (sc.Compare("type"))
			ParseThingType(sc, mt);
		else if (sc.Compare("args"))
			ParseThingArgs(sc, mt);
		else if (sc.Compare("height"))
			mt.height = ParseFloat(sc);
		else if (sc.Compare("options"))
			ParseThingOptions(sc, mt);
		else
			sc.ScriptError("Unknown property '%s'", sc.TokenText);
	}
	EDMapthingRecords.Insert(mt.recordnum, mt);
}

// --- Sector records ---------------------------------------------------------

const FEDWord SectorFlagWords[] = {
	{"SECRET", 0xC0000000},
	{"FRICTION", 0x10},
	{"PUSH", 0x20},
	{"KILLSOUND", 0x1},
	{"KILLMOVESOUND", 0x40},
};

// Leak bits are below 0x80, the Flags bits of damage above.
const FEDWord DamageFlagWords[] = {
	{"LEAKYSUIT", 0x1},
	{"IGNORESUIT", 0x2},
	{"ENDGODMODE", 0x100},
	{"ENDLEVEL", 0x200},
	{"TERRAINHIT", 0x80},
};

// OVERLAY and USEGLOBALTEX are accepted but contribute no bits.
const FEDWord PortalFlagWords[] = {
	{"DISABLED", 0x40},
	{"NORENDER", 0x8},
	{"NOPASS", 0x10},
	{"BLOCKSOUND", 0x20},
	{"ADDITIVE", 0x4},
	{"OVERLAY", 0},
	{"USEGLOBALTEX", 0},
};

// After "flags" or "damageflags": nothing, or "." and "add" or "remove".
// 0 for the plain form, 1 for add, 2 for remove.
int ParseFlagsForm(FScanner &sc)
{
	if (!sc.CheckString("."))
		return 0;
	sc.MustGetString();
	if (sc.Compare("add"))
		return 1;
	if (sc.Compare("remove"))
		return 2;
	// Any other word after "." stops parsing with a script error.
	sc.ScriptError("Invalid property  'flags.%s'", sc.TokenText);
}

void ParseSectorFlags(FScanner &sc, EDSector &sec)
{
	const int form = ParseFlagsForm(sc);
	// form selects the field that receives the words: replace, add or remove.
	uint32_t *target[] = {&sec.flags, &sec.flagsAdd, &sec.flagsRemove};
	uint32_t &bits = *target[form];
	ParseFlagWords(sc, SectorFlagWords, [&](const FEDWord &word) { bits |= word.value; });
	// Only the plain form marks the flags as set. ApplyEDSector then clears the ED_SECTORFLAGS
	// bits before applying, while add and remove leave the sector's other bits alone.
	if (form == 0)
		sec.flagsSet = true;
}

void ParseDamageFlags(FScanner &sc, EDSector &sec)
{
	const int form = ParseFlagsForm(sc);
	uint32_t *flags[] = {&sec.damageflags, &sec.damageflagsAdd, &sec.damageflagsRemove};
	uint8_t *leak[] = {&sec.leak, &sec.leakyadd, &sec.leakyremove};
	ParseFlagWords(sc, DamageFlagWords, [&](const FEDWord &word) {
		// LEAKYSUIT and IGNORESUIT go to the record's leak bits. The other words go to sector
		// Flags bits.
		if (word.value < 0x80)
			*leak[form] |= uint8_t(word.value);
		else
			*flags[form] |= word.value;
	});
	if (form == 0)
		sec.damageflagsSet = true;
}

// "floor" or "ceiling" after a ".": 0 or 1, -1 for another word.
int ParsePlaneName(FScanner &sc)
{
	// The "." is required. A missing one is a script error raised here.
	sc.MustGetStringName(".");
	sc.MustGetString();
	if (sc.Compare("floor"))
		return sector_t::floor;
	if (sc.Compare("ceiling"))
		return sector_t::ceiling;
	return -1;
}

void ParseOverlayAlpha(FScanner &sc, EDSector &sec)
{
	const int plane = ParsePlaneName(sc);
	if (plane < 0)
		sc.ScriptError("Unknown property 'overlayalpha.%s'", sc.TokenText);
	// The floor's value is read as an integer, the ceiling's as a number
	// whose integer part counts.
	const int value = plane == sector_t::floor ? ParseInt(sc) : TruncToInt32(ParseFloat(sc));
	// Example: "overlayalpha.floor = 50%" gives 0.5, and "= 128" gives 128/255, about 0.502.
	sec.Overlayalpha[plane] = sc.CheckString("%") ? value / 100. : value / 255.;
}

void ParsePortalFlags(FScanner &sc, EDSector &sec)
{
	const int plane = ParsePlaneName(sc);
	if (plane < 0)
		sc.ScriptError("Unknown portal type '%s'", sc.TokenText);
	// Portal words accumulate across repeated "portalflags" properties for the same plane.
	ParseFlagWords(sc, PortalFlagWords, [&](const FEDWord &word) { sec.portalflags[plane] |= word.value; });
}

FString ParseName(FScanner &sc)
{
	sc.CheckString("=");
	sc.MustGetString();
	return sc.TokenText;
}

// A colormap's light colour is its blend colour. The alpha byte of the
// blend is no colour, so only red, green and blue are kept.
void ParseColormapMid(FScanner &sc, EDSector &sec)
{
	const FString name = ParseName(sc);
	const uint32_t map = R_ColormapNumForName(name.GetChars());
	// A colormap number of 0 leaves colorSet false, so the sector's colour stays as it is.
	if (map == 0)
		return;
	// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; ApplyEDSector unpacks them
	// in that order.
	sec.color = R_BlendForColormap(map) & 0x00FFFFFF;
	sec.colorSet = true;
}

void ParseEDSector(FScanner &sc)
{
	EDSector sec;
	sc.MustGetStringName("{");
	while (!sc.CheckString("}"))
	{
		sc.MustGetString();
		if (sc.Compare("recordnum"))
			sec.recordnum = ParseInt(sc);
		else if (sc.Compare("flags"))
			ParseSectorFlags(sc, sec);
		else if (sc.Compare("damage"))
			sec.damageamount = ParseInt(sc);
		else if (sc.Compare("damagemask"))
			sec.damageinterval = ParseInt(sc);
		else if (sc.Compare("damagemod"))
			sec.damagetype = FName(ParseName(sc).GetChars());
		else if (sc.Compare("damageflags"))
			ParseDamageFlags(sc, sec);
		else if (sc.Compare("floorterrain"))
			sec.floorterrain = P_FindTerrain(FName(ParseName(sc).GetChars()));
		else if (sc.Compare("ceilingterrain"))
			sec.ceilingterrain = P_FindTerrain(FName(ParseName(sc).GetChars()));
		else if (sc.Compare("floorangle"))
			sec.angle[sector_t::floor] = ParseFloat(sc);
		else if (sc.Compare("flooroffsetx"))
			sec.xoffs[sector_t::floor] = ParseFloat(sc);
		else if (sc.Compare("flooroffsety"))
			sec.yoffs[sector_t::floor] = ParseFloat(sc);
		else if (sc.Compare("ceilingangle"))
			sec.angle[sector_t::ceiling] = ParseFloat(sc);
		else if (sc.Compare("ceilingoffsetx"))
			sec.xoffs[sector_t::ceiling] = ParseFloat(sc);
		else if (sc.Compare("ceilingoffsety"))
			sec.yoffs[sector_t::ceiling] = ParseFloat(sc);
		else if (sc.Compare("colormaptop") || sc.Compare("colormapbottom"))
			ParseName(sc);
		else if (sc.Compare("colormapmid"))
			ParseColormapMid(sc, sec);
		else if (sc.Compare("overlayalpha"))
			ParseOverlayAlpha(sc, sec);
		else if (sc.Compare("portalflags"))
			ParsePortalFlags(sc, sec);
		else
			sc.ScriptError("Unknown property '%s'", sc.TokenText);
	}
	EDSectorRecords.Insert(sec.recordnum, sec);
}

void ParseEDLump(int lump)
{
	FScanner sc(lump);
	// C mode lets the scanner split punctuation such as "{", "=", "." and "|" into their own
	// tokens.
	sc.SetCMode(true);
	while (sc.GetString())
	{
		if (sc.Compare("linedef"))
			ParseEDLinedef(sc);
		else if (sc.Compare("mapthing"))
			ParseEDMapthing(sc);
		else if (sc.Compare("sector"))
			ParseEDSector(sc);
		else
			sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
	}
}

FEDOptions *MapEDOptions()
{
	// Returns null when the level has no map info.
	return level.info != nullptr ? level.info->GetOptData<FEDOptions>("EData", false) : nullptr;
}

// --- Applying sector records ------------------------------------------------

// The leak bits of a sector's leakydamage chance: 256 ignores the suit, 5
// leaks through it.
int LeakOf(const sector_t *sec)
{
	// Worked values: 300 gives 2, 10 gives 1, and 0 to 4 give 0.
	if (sec->leakydamage >= 256)
		return 2;
	if (sec->leakydamage >= 5)
		return 1;
	return 0;
}

void ApplyEDSector(sector_t *sec, const EDSector &rec)
{
	// A plain "flags" replaces the ED_SECTORFLAGS bits. After that, add and remove adjust them.
	if (rec.flagsSet)
		sec->Flags &= ~ED_SECTORFLAGS;
	sec->Flags |= rec.flags | rec.flagsAdd;
	sec->Flags &= ~rec.flagsRemove;

	int leak = 0;
	// Unless damageflags was given plainly, the sector's existing leak is kept and then adjusted.
	if (rec.damageflagsSet)
		sec->Flags &= ~ED_DAMAGEFLAGS;
	else
		leak = LeakOf(sec);
	sec->Flags |= rec.damageflags | rec.damageflagsAdd;
	sec->Flags &= ~rec.damageflagsRemove;
	leak |= rec.leak | rec.leakyadd;
	leak &= ~rec.leakyremove;
	// Example: a sector with leakydamage 5 has leak 1. A record adding IGNORESUIT makes the leak
	// 3, which maps to 256. Removing LEAKYSUIT from leak 1 instead gives 0.
	sec->leakydamage = leak == 0 ? 0 : leak == 1 ? 5 : 256;

	// Damage amount, interval, type and both terrains are written on every apply, whether or not
	// the record named them.
	sec->damageamount = rec.damageamount;
	sec->damageinterval = int16_t(rec.damageinterval);
	sec->damagetype = rec.damagetype;
	sec->terrainnum[sector_t::floor] = rec.floorterrain;
	sec->terrainnum[sector_t::ceiling] = rec.ceilingterrain;

	if (rec.colorSet)
		sec->SetColor(int(rec.color >> 16 & 0xFF), int(rec.color >> 8 & 0xFF), int(rec.color & 0xFF), 0);

	// Offsets, angles, overlay alpha and portal flags are likewise written for both planes. Portal
	// flags replace only the ED_PORTALFLAGS bits.
	for (int plane = sector_t::floor; plane <= sector_t::ceiling; plane++)
	{
		sector_t::splane &p = sec->planes[plane];
		p.xOffset = rec.xoffs[plane];
		p.yOffset = rec.yoffs[plane];
		p.Angle = rec.angle[plane];
		p.alpha = rec.Overlayalpha[plane];
		p.Flags = (p.Flags & ~ED_PORTALFLAGS) | rec.portalflags[plane];
	}
}

} // namespace

// --- Map definition keys ----------------------------------------------------

DEFINE_MAP_OPTION(edata, false)
{
	// Stores the map's ExtraData lump name. InitED reads it unless "-edf" is given on the command
	// line.
	FEDOptions *options = info->GetOptData<FEDOptions>("EData");
	parse.ParseAssign();
	parse.sc.MustGetString();
	options->EDName = parse.sc.TokenText;
}

DEFINE_MAP_OPTION(loadacs, false)
{
	// Stores the ACS lump name that LoadMapinfoACSLump loads.
	FEDOptions *options = info->GetOptData<FEDOptions>("EData");
	parse.ParseAssign();
	parse.sc.MustGetString();
	options->acsName = parse.sc.TokenText;
}

// --- Entry points -----------------------------------------------------------

void InitED()
{
	// Every Process call runs InitED first. The name comparison, which ignores case, means the
	// lump is parsed only once per map.
	if (EDMap.CompareNoCase(level.MapName) == 0)
		return;
	EDMapthingRecords.Clear();
	EDLinedefRecords.Clear();
	EDSectorRecords.Clear();
	EDMap = level.MapName;

	FString lumpname;
	// A "-edf" command-line value takes precedence over the map's own option.
	const char *arg = Args != nullptr ? Args->CheckValue("-edf") : nullptr;
	if (arg != nullptr)
		lumpname = arg;
	else if (const FEDOptions *options = MapEDOptions())
		lumpname = options->EDName;
	if (lumpname.IsEmpty())
		return;
	// A lump that is not found leaves all three tables empty, so every later record lookup reports
	// "not found".
	const int lump = Wads.CheckNumForFullName(lumpname.GetChars(), true);
	if (lump < 0)
		return;
	ParseEDLump(lump);
}

void ProcessEDMapthing(FMapThing *mt, int recordnum)
{
	InitED();
	const EDMapthing *rec = EDMapthingRecords.CheckKey(recordnum);
	if (rec == nullptr)
	{
		// A missing record makes the thing type 0.
		Printf("EDF Mapthing record %d not found\n", recordnum);
		mt->type = 0;
		return;
	}
	mt->id = rec->tid;
	// The type is truncated to 16 bits. edentry is looked up from the full value.
	mt->type = int16_t(rec->type);
	mt->edentry = YelkEdMap.CheckKey(rec->type);
	mt->pos.Z = rec->height;
	// All args of the thing are copied from the record, including any the record did not list.
	memcpy(mt->args, rec->args, sizeof(mt->args));
	mt->skillmask = rec->skillfilter;
	mt->flags = rec->flags;
}

void ProcessEDLinedef(line_t *line, int recordnum)
{
	InitED();
	const EDLinedef *rec = EDLinedefRecords.CheckKey(recordnum);
	if (rec == nullptr)
	{
		Printf("EDF Linedef record %d not found\n", recordnum);
		line->special = 0;
		return;
	}
	line->special = rec->special;
	line->activation = rec->activation;
	line->alpha = rec->alpha;
	memcpy(line->args, rec->args, sizeof(line->args));
	// Bits outside ED_LINEFLAGS keep the map's values.
	line->flags = (line->flags & ~ED_LINEFLAGS) | rec->flags;
	// The record's tag, or its id when tag was 0, is registered as the line's id.
	tagManager.AddLineID(LineIndex(line), rec->tag);
}

void ProcessEDSectors()
{
	InitED();
	// With no sector records, the Static_Init lines keep their special.
	if (EDSectorRecords.CountUsed() == 0)
		return;
	// -1 marks a sector with no record. Negative record numbers in args[0] are skipped as well.
	std::vector<int> recordnums(level.sectors.Size(), -1);
	for (line_t &line : level.lines)
	{
		// Only Static_Init lines whose second arg is Init_EDSector name a record. Their first arg
		// is the record number.
		if (line.special != Static_Init || line.args[1] != Init_EDSector)
			continue;
		// If several lines target one sector, the last line in line order decides. A line without
		// a front sector names no sector.
		if (line.frontsector != nullptr)
			recordnums[size_t(line.frontsector - level.sectors.Data())] = line.args[0];
		// The special is cleared even when the line has no front sector.
		line.special = 0;
	}
	for (unsigned i = 0; i < level.sectors.Size(); i++)
	{
		if (recordnums[i] >= 0)
			ProcessEDSector(&level.sectors[i], recordnums[i]);
	}
}

void ProcessEDSector(sector_t *sec, int recordnum)
{
	InitED();
	const EDSector *rec = EDSectorRecords.CheckKey(recordnum);
	if (rec == nullptr)
	{
		Printf("EDF Sector record %d not found\n", recordnum);
		// A missing sector record leaves the sector unchanged, unlike things and lines.
		return;
	}
	ApplyEDSector(sec, *rec);
}

void LoadMapinfoACSLump()
{
	const FEDOptions *options = MapEDOptions();
	if (options == nullptr || options->acsName.IsEmpty())
		return;
	// The ACS name is looked up in the global namespace only, and nothing is loaded when no lump
	// has that name.
	const int lump = Wads.CheckNumForName(options->acsName.GetChars(), NAMESPACE_GLOBAL);
	if (lump >= 0)
		FBehavior::StaticLoadModule(lump, nullptr, 0);
}

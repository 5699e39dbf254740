// The MAPINFO reader: the order in which the lumps are read, the top level,
// the map header and the map block. The statistics file is not read yet.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "actors/worldimports.h"
#include "core/i_error.h"
#include "gameflow/g_level.h"
#include "gameflow/g_mapinfo.h"
#include "gameflow/g_skill.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "scripting/vm/vm.h"

// Hidden, so that they always name this module's own section.
extern const FMapOptionRecord *const YRegSectionStart[] __asm__("__start_yreg") __attribute__((visibility("hidden")));
// The linker defines __start_yreg and __stop_yreg as the bounds of the "yreg" section. That
// section is the array of record pointers that DEFINE_MAP_OPTION fills. The array runs from the
// start symbol up to, but not including, the stop symbol.
extern const FMapOptionRecord *const YRegSectionStop[] __asm__("__stop_yreg") __attribute__((visibility("hidden")));

// An empty slot keeps the section, and so its bounds, in being.
__attribute__((section("yreg"), used, retain)) const FMapOptionRecord *const NoMapOption = nullptr;

namespace
{

// The engine's own records come first; a program that loads the engine as
// a library adds its own section after them.
struct MapOptionSections
{
	// Runs during static initialization. FindMapOptionRecord walks the sections in the order Add
	// received them.
	MapOptionSections() { FRecordSections<FMapOptionRecord>::Add(YRegSectionStart, YRegSectionStop); }
} mapOptionSections;

} // namespace

// Scans every registered section in order, and each slot within it, skipping null slots such as
// NoMapOption. The first case-insensitive name match wins, so an engine key hides a key of the
// same name from a section added later. The search is linear and runs once for each map key that
// no flag handler matched.
const FMapOptionRecord *FindMapOptionRecord(const char *key)
{
	using Sections = FRecordSections<FMapOptionRecord>;
	for (unsigned i = 0; i < Sections::Count; i++)
	{
		for (const FMapOptionRecord *const *slot = Sections::List[i].Head; slot < Sections::List[i].Tail; slot++)
		{
			if (*slot != nullptr && strcasecmp((*slot)->name, key) == 0)
				return *slot;
		}
	}
	return nullptr;
}

namespace
{

// Each lump gets a fresh parser, so its syntax starts unknown and its include stack starts empty.
// gamedefaults is shared across all lumps. defaultinfo, the running base that defaultmap and
// adddefaultmap build, lives only for this lump and its includes.
void ReadMapInfoLump(int lump, EMapinfoFormat format, level_info_t &gamedefaults)
{
	FMapInfoParser parser;
	parser.format = format;
	level_info_t defaultinfo;
	parser.ParseMapInfo(lump, gamedefaults, defaultinfo);
}

// The base game's own definitions must come from the engine archive: a mod
// may not replace them wholesale.
void ReadBaseMapInfo(const FString &basemapinfo, level_info_t &gamedefaults)
{
	if (basemapinfo.IsEmpty())
		return;
	int lump = Wads.GetNumForFullName(basemapinfo.GetChars());
	// Any file index other than 0 means the name resolved to a lump outside the engine archive.
	if (Wads.GetLumpFile(lump) != 0)
	{
		I_FatalError("File %s is overriding core lump %s.", Wads.GetWadFullName(Wads.GetLumpFile(lump)),
		    basemapinfo.GetChars());
	}
	// The syntax starts as unknown, so the base lump's first block decides between old and new.
	ReadMapInfoLump(lump, FormatUnknown, gamedefaults);
}

bool FileHasLump(int lump, const char *name)
{
	// Looks the name up only within the file that holds lump, so the answer is true only when that
	// one file carries both lumps.
	return Wads.CheckNumForName(name, NAMESPACE_GLOBAL, Wads.GetLumpFile(lump), true) >= 0;
}

// Level numbers of "MAPxx" and "ExMy" names; 0 for any other name.
int LevelNumOf(const FString &mapname)
{
	const char *name = mapname.GetChars();
	const size_t len = mapname.Len();
	// Only names of at most five characters can count as MAPxx. "MAP07" and "MAP7" both give 7,
	// while "MAP00" and "MAP" give 0. A longer name such as "MAP100" never reaches this branch.
	if (len <= 5 && strncasecmp(name, "MAP", 3) == 0)
	{
		int num = atoi(name + 3);
		return num >= 1 && num <= 99 ? num : 0;
	}
	// The E form is case sensitive and reads only the first four characters. "E2M3" gives (2 - 1)
	// * 10 + 3 = 13 and "E1M1" gives 1; digits after the fourth character are ignored, so "E1M10"
	// also gives 1.
	if (len >= 4 && name[0] == 'E' && isdigit(uint8_t(name[1])) && name[2] == 'M' && isdigit(uint8_t(name[3])))
		return (name[1] - '1') * 10 + (name[3] - '0');
	return 0;
}

} // namespace

// Empties every table the MAPINFO family fills, including the default skill. It also resets
// level.info and F1Pic, so a new read starts from nothing.
void ClearMapinfo()
{
	wadclusterinfos.Clear();
	wadlevelinfos.Clear();
	ClearEpisodes();
	AllSkills.Clear();
	DefaultSkill = -1;
	WorldImports.Intermission.DeinitIntermissions();
	level.info = nullptr;
	level.F1Pic = "";
}

void G_ParseMapInfo(FString basemapinfo)
{
	level_info_t gamedefaults;
	ClearMapinfo();
	addterm(ClearMapinfo, "ClearMapinfo");

	// The base definitions are read before any lump in the loop below, so every later lump starts
	// from the gamedefaults they set.
	ReadBaseMapInfo(basemapinfo, gamedefaults);

	// The null entry ends the name list for FindLumpMulti. nameindex reports which of the three
	// names the found lump has, and lastlump keeps the search position so each pass continues
	// after the previous hit.
	static const char *const names[] = {"MAPINFO", "YMAPINFO", "UMAPINFO", nullptr};
	int lastlump = 0;
	int nameindex = 0;
	int lump;
	while ((lump = Wads.FindLumpMulti(const_cast<const char **>(names), &lastlump, false, &nameindex)) != -1)
	{
		// The cases follow the order of names: 0 is MAPINFO, 1 is YMAPINFO, and anything else is
		// UMAPINFO.
		switch (nameindex)
		{
		case 0:
			// A file with both keeps only its YMAPINFO.
			if (FileHasLump(lump, "YMAPINFO"))
				break;
			// Committing the UMAPINFO entries read so far before each richer lump keeps load
			// order: a MAPINFO or YMAPINFO loaded later can still change the maps that an earlier
			// UMAPINFO defined.
			CommitUMapinfo(&gamedefaults);
			ReadMapInfoLump(lump, FormatUnknown, gamedefaults);
			break;
		case 1:
			CommitUMapinfo(&gamedefaults);
			// YMAPINFO demands the new syntax from its very first block.
			ReadMapInfoLump(lump, FormatNew, gamedefaults);
			break;
		default:
			// UMAPINFO is for files that bring no definitions of the richer kinds.
			if (FileHasLump(lump, "YMAPINFO") || FileHasLump(lump, "MAPINFO"))
				break;
			// ParseUMapInfo only collects entries; they become map definitions at the next commit.
			ParseUMapInfo(lump);
			break;
		}
	}
	// Catches UMAPINFO lumps that came after every richer lump.
	CommitUMapinfo(&gamedefaults);

	// Checked only once every lump has been read. A clearepisodes in one lump followed by new
	// episodes in a later lump is therefore accepted.
	if (AllEpisodes.Size() == 0)
		I_FatalError("You cannot use clearepisodes in a MAPINFO if you do not define any new episodes after it.");
	if (AllSkills.Size() == 0)
		I_FatalError("You cannot use clearskills in a MAPINFO if you do not define any new skills after it.");
}

//==========================================================================
//
// The syntax operations
//
//==========================================================================

void FMapInfoParser::ParseOpenBrace()
{
	// The first block of an unknown-syntax lump decides the syntax for the rest of this parser's
	// run. In the unknown case, CheckString leaves a word that is not "{" unread, so it becomes
	// the block's first key.
	switch (format)
	{
	case FormatOld:
		return;
	case FormatNew:
		sc.MustGetStringName("{");
		sc.SetCMode(true);
		return;
	case FormatUnknown:
		if (sc.CheckString("{"))
		{
			format = FormatNew;
			sc.SetCMode(true);
		}
		else
		{
			format = FormatOld;
		}
		return;
	}
}

bool FMapInfoParser::ParseCloseBrace()
{
	// In the new format the caller's loop has already read the token, so only "}" ends the block.
	// In other formats the unrecognised word is pushed back for the top level to read as its next
	// keyword, and the block counts as ended.
	if (format == FormatNew)
		return sc.Compare("}");
	sc.UnGet();
	return true;
}

bool FMapInfoParser::CheckAssign()
{
	// The old format never consumes anything here, so a following "=" is left for the caller.
	return format == FormatNew && sc.CheckString("=");
}

void FMapInfoParser::ParseAssign()
{
	if (format == FormatNew)
		sc.MustGetStringName("=");
}

void FMapInfoParser::MustParseAssign()
{
	if (format != FormatNew)
		sc.ScriptError(nullptr);
	sc.MustGetStringName("=");
}

void FMapInfoParser::ParseComma()
{
	if (format == FormatNew)
		sc.MustGetStringName(",");
}

bool FMapInfoParser::CheckNumber()
{
	// Old syntax takes a bare optional number, as in "key value 3"; new syntax needs "key = value,
	// 3". In the new format a "," commits the caller to a number, and anything else after it is an
	// error.
	if (format != FormatNew)
		return sc.CheckNumber();
	if (!sc.CheckString(","))
		return false;
	sc.MustGetNumber();
	return true;
}

bool FMapInfoParser::CheckFloat()
{
	if (format != FormatNew)
		return sc.CheckFloat();
	if (!sc.CheckString(","))
		return false;
	sc.MustGetFloat();
	return true;
}

void FMapInfoParser::CheckEndOfFile(const char *block)
{
	// Every block loop either breaks on "}" or runs out of tokens, and only running out leaves a
	// current token other than "}". This therefore reports a new-format block cut off by the end
	// of the lump; old blocks may end there freely.
	if (format == FormatNew && !sc.Compare("}"))
		sc.ScriptError("Unexpected end of file in %s definition", block);
}

void FMapInfoParser::SkipToNext()
{
	// Without "=", the key is taken as a bare flag and the next word is left alone.
	if (!sc.CheckString("="))
		return;
	// Reads one value, then one more for each ",": "= 1, 2, 3" consumes all three values.
	do
	{
		sc.MustGetString();
	} while (sc.CheckString(","));
}

void FMapInfoParser::SkipBlock(const char *block)
{
	ParseOpenBrace();
	if (format != FormatNew)
	{
		SkipOldBlock();
		return;
	}
	// Depth starts at 1 for the "{" that ParseOpenBrace took. For "{ a { b } c }" the depth goes
	// 1, 2, 1, 0, and the skip returns after the last "}".
	int depth = 1;
	while (sc.GetString())
	{
		if (sc.Compare("{"))
			depth++;
		else if (sc.Compare("}") && --depth == 0)
			return;
	}
	// Reached only when the lump ends before the braces balance.
	sc.ScriptError("Unexpected end of file in %s definition", block);
}

void FMapInfoParser::SkipOldBlock()
{
	static const char *const toplevel[] = {"include", "gamedefaults", "defaultmap", "adddefaultmap", "map",
	    "clusterdef", "cluster", "episode", "clearepisodes", "skill", "clearskills", "gameinfo", "intermission",
	    "yelkednums", "damagetype", "spawnnums", "conversationids", "automap", "automap_overlay", nullptr};
	// The list must hold every top-level keyword, or an old block would swallow the block that
	// follows it. The keyword found is pushed back for ParseMapInfo's loop; at the end of the lump
	// the skip just stops.
	while (sc.GetString())
	{
		if (sc.MatchString(toplevel) >= 0)
		{
			sc.UnGet();
			return;
		}
	}
}

void FMapInfoParser::SetNewFormatFor(const char *block)
{
	// Once this sets the new format, the lump's later map and cluster blocks need braces too.
	if (format == FormatOld)
		sc.ScriptError("%s definitions not supported with old MAPINFO syntax", block);
	format = FormatNew;
}

//==========================================================================
//
// Values
//
//==========================================================================

bool FMapInfoParser::ParseLookupName(FString &out)
{
	sc.MustGetString();
	// "lookup" introduces a string-table key, with a "," before the key in the new format: lookup,
	// KEY gives out = KEY and returns true.
	if (sc.Compare("lookup"))
	{
		if (format == FormatNew)
			sc.MustGetStringName(",");
		sc.MustGetString();
		out = sc.TokenText;
		return true;
	}
	// "$KEY" is the short form: out is KEY without the dollar sign, and the result is true.
	if (sc.TokenText[0] == '$')
	{
		out = sc.TokenText + 1;
		return true;
	}
	// Old syntax takes one word as literal text.
	if (format == FormatOld)
	{
		out = sc.TokenText;
		return false;
	}
	// In new syntax the first token is pushed back and reread, so the loop treats it like the
	// rest. Each comma-separated string becomes one line: "A", "B" gives "A\nB".
	sc.UnGet();
	out = "";
	do
	{
		sc.MustGetString();
		if (out.Len() != 0)
			out += "\n";
		out += sc.TokenText;
	} while (sc.CheckString(","));
	return false;
}

void FMapInfoParser::ParseLumpOrTextureName(FString &out)
{
	sc.MustGetString();
	out = sc.TokenText;
}

void FMapInfoParser::ParseMusic(FString &name, int &order)
{
	sc.MustGetString();
	const char *text = sc.TokenText;
	// "song:2" gives name song and order 2, and atoi turns a non-numeric order into 0. Without a
	// colon, the order may follow as a separate number (after a "," in the new format) and
	// defaults to 0.
	if (const char *colon = strchr(text, ':'))
	{
		order = atoi(colon + 1);
		name = FString(text, size_t(colon - text));
		return;
	}
	name = text;
	order = CheckNumber() ? sc.IntValue : 0;
}

void FMapInfoParser::ParseNextMap(FString &out)
{
	// A bare number stands for a map name: 7 gives MAP07, unless the lump uses numbered headers,
	// which select the other pattern.
	if (sc.CheckNumber())
	{
		out.Format(OrsekStyle ? "&wt@%02d" : "MAP%02d", sc.IntValue);
		return;
	}
	sc.MustGetString();
	// An end-sequence word is stored in the map-name slot as a name built from the sequence's
	// FName index in four hex digits. Any other word is used as the map name exactly as written.
	FName seq = CheckEndSequence();
	if (seq != NAME_None)
		out.Format("enDSeQ%04x", seq.GetIndex());
	else
		out = sc.TokenText;
}

//==========================================================================
//
// Maps
//
//==========================================================================

level_info_t *FMapInfoParser::ParseMapHeader(level_info_t &defaultinfo)
{
	FString name;
	// The new format keeps the number's text, so "map 5" names the map "5". The old format turns
	// it into "MAP05", marks the lump as using numbered headers, and fixes the lump's syntax as
	// old.
	if (sc.CheckNumber())
	{
		if (format == FormatNew)
		{
			name = sc.TokenText;
		}
		else
		{
			char buffer[8];
			snprintf(buffer, sizeof(buffer), "MAP%02d", sc.IntValue);
			name = buffer;
			OrsekStyle = true;
			format = FormatOld;
		}
	}
	else
	{
		sc.MustGetString();
		name = sc.TokenText;
	}
	// The first spelling of a name decides its letter case.
	const FName mapname(name.GetChars());
	name = mapname.GetChars();

	level_info_t *info = nullptr;
	// The search ignores case, so MAP01 and map01 share one definition.
	for (level_info_t &existing : wadlevelinfos)
	{
		if (existing.MapName.CompareNoCase(name) == 0)
		{
			info = &existing;
			break;
		}
	}
	// Whether found or newly appended, the entry is then overwritten as a whole by defaultinfo. A
	// map defined twice therefore keeps nothing from its first block.
	if (info == nullptr)
		info = &wadlevelinfos[wadlevelinfos.Push(level_info_t())];

	*info = defaultinfo;
	// Numbered-header lumps also give every map these fixed flags and zero wall shading, applied
	// on top of the defaults.
	if (OrsekStyle)
	{
		info->flags |= LEVEL_NOINTERMISSION | LEVEL_ACTIVATEOWNDEATHSPECIALS | LEVEL_SNDSEQTOTALCTRL | LEVEL_FALLDMG;
		info->flags2 |= LEVEL2_MISSILESACTIVATEIMPACTLINES | LEVEL2_MONSTERFALLINGDAMAGE | LEVEL2_INFINITEFLIGHT |
		    LEVEL2_OLDMAPDEFINITION;
		info->VertWallShade = info->HorizWallShade = 0;
	}
	info->MapName = name;
	info->MapName.ToUpper();

	// The level name follows the header. "$KEY" and "lookup KEY" both mark it as a string-table
	// key; here "lookup" takes no ",".
	sc.MustGetString();
	if (sc.TokenText[0] == '$')
	{
		info->LevelName = sc.TokenText + 1;
		info->flags |= LEVEL_LOOKUPLEVELNAME;
	}
	else if (sc.Compare("lookup"))
	{
		sc.MustGetString();
		info->LevelName = sc.TokenText;
		info->flags |= LEVEL_LOOKUPLEVELNAME;
	}
	else
	{
		info->LevelName = sc.TokenText;
	}

	// An OrsekMusic entry for the map's level number, if there is one, replaces the music copied
	// from the defaults.
	info->levelnum = LevelNumOf(info->MapName);
	if (const FString *music = OrsekMusic.CheckKey(info->levelnum))
		info->Music = *music;
	return info;
}

void FMapInfoParser::ParseMapDefinition(level_info_t &info)
{
	ParseOpenBrace();
	while (sc.GetString())
	{
		// MatchString steps through MapFlagHandlers one record size at a time, compares each
		// record's name, and stops at the null-named end record. Flags are checked before option
		// records, so a flag hides an option with the same name.
		const int flag = sc.MatchString(&MapFlagHandlers->name, sizeof(*MapFlagHandlers));
		if (flag >= 0)
		{
			ApplyMapFlag(*this, MapFlagHandlers[flag], info);
			continue;
		}
		// The handler reads the key's value itself, since only the key has been read so far.
		if (const FMapOptionRecord *option = FindMapOptionRecord(sc.TokenText))
		{
			if (!option->OldFormatAllowed && format != FormatNew)
				sc.ScriptError("MAPINFO option '%s' requires the new MAPINFO format", sc.TokenText);
			option->handler(*this, &info);
			continue;
		}
		// In old syntax an unrecognised word ends the block and is pushed back for the top level.
		if (format != FormatNew)
		{
			// Old blocks end at the first word that is not theirs.
			sc.UnGet();
			break;
		}
		if (sc.Compare("}"))
			break;
		// The new format only reports an unknown key as a message and skips its values, so parsing
		// continues.
		sc.ScriptMessage("Unknown property '%s' found in map definition\n", sc.TokenText);
		SkipToNext();
	}
	CheckEndOfFile("map");
}

//==========================================================================
//
// The top level
//
//==========================================================================

void FMapInfoParser::ParseInclude(level_info_t &gamedefaults, level_info_t &defaultinfo)
{
	sc.MustGetString();
	const FString name = sc.TokenText;
	const int inclump = Wads.CheckNumForFullName(name.GetChars(), true);
	if (inclump < 0)
		sc.ScriptError("include file '%s' not found", name.GetChars());
	const int infile = Wads.GetLumpFile(inclump);
	// A lump from the engine archive may only include lumps from that same archive.
	if (Wads.GetLumpFile(sc.TextLump) == 0 && infile != 0)
		I_FatalError("File %s is overriding core lump %s.", Wads.GetWadFullName(infile), name.GetChars());
	// Reading a lump that is already open would never come back.
	for (int open : LumpsBeingRead)
	{
		if (open == inclump)
			sc.ScriptError("include file '%s' is already being read", name.GetChars());
	}

	// ParseMapInfo reopens sc on the included lump, so the scanner is copied here and restored
	// afterwards to resume right after the include name. format, OrsekStyle, gamedefaults and
	// defaultinfo are not restored, so what the included lump leaves in them stays in force.
	const FScanner saved = sc;
	ParseMapInfo(inclump, gamedefaults, defaultinfo);
	sc = saved;
}

void FMapInfoParser::ParseMapInfo(int lump, level_info_t &gamedefaults, level_info_t &defaultinfo)
{
	sc.OpenLumpNum(lump);
	// Pushed before reading and popped at the end, so the stack holds exactly the chain of open
	// lumps that ParseInclude checks against.
	LumpsBeingRead.Push(lump);
	// Each lump starts its default map from the game defaults. An included lump therefore also
	// resets the includer's defaultmap.
	defaultinfo = gamedefaults;
	OrsekStyle = false;

	// The blocks that exist in the new syntax alone, and the name their
	// error gives them.
	struct NewFormatBlock
	{
		const char *Keyword;
		const char *Block;
	};
	// Both automap forms share one error name; the dispatch below tells them apart by keyword.
	static const NewFormatBlock newblocks[] = {
	    {"gameinfo", "gameinfo"},
	    {"intermission", "intermission"},
	    {"yelkednums", "yelkednums"},
	    {"damagetype", "damagetype"},
	    {"spawnnums", "spawnnums"},
	    {"conversationids", "conversationids"},
	    {"automap", "automap colorset"},
	    {"automap_overlay", "automap colorset"},
	};

	while (sc.GetString())
	{
		const NewFormatBlock *newblock = nullptr;
		// The keywords are distinct, so at most one entry matches.
		for (const NewFormatBlock &b : newblocks)
		{
			if (sc.Compare(b.Keyword))
				newblock = &b;
		}
		if (newblock != nullptr)
		{
			SetNewFormatFor(newblock->Block);
			const FString keyword = newblock->Keyword;
			if (keyword.CompareNoCase("gameinfo") == 0)
				ParseGameInfo();
			else if (keyword.CompareNoCase("intermission") == 0)
				ParseIntermission();
			else if (keyword.CompareNoCase("yelkednums") == 0)
				ParseYelkEdNums();
			else if (keyword.CompareNoCase("damagetype") == 0)
				ParseDamageDefinition();
			else if (keyword.CompareNoCase("spawnnums") == 0)
				ParseSpawnNums();
			else if (keyword.CompareNoCase("conversationids") == 0)
				ParseConversationIDs();
			else
				ParseAMColors(keyword.CompareNoCase("automap_overlay") == 0);
		}
		else if (sc.Compare("include"))
		{
			ParseInclude(gamedefaults, defaultinfo);
		}
		else if (sc.Compare("gamedefaults"))
		{
			// gamedefaults starts over from Reset rather than from its last value. defaultinfo
			// then follows it, which drops any defaultmap read so far.
			gamedefaults.Reset();
			ParseMapDefinition(gamedefaults);
			defaultinfo = gamedefaults;
		}
		else if (sc.Compare("defaultmap"))
		{
			// defaultmap rebuilds the default map from the game defaults, while adddefaultmap adds
			// to the current default map.
			defaultinfo = gamedefaults;
			ParseMapDefinition(defaultinfo);
		}
		else if (sc.Compare("adddefaultmap"))
		{
			ParseMapDefinition(defaultinfo);
		}
		else if (sc.Compare("map"))
		{
			level_info_t *info = ParseMapHeader(defaultinfo);
			ParseMapDefinition(*info);
			// A Sky2 of "-NOFLAT-" is replaced by Sky1.
			if (info->Sky2.CompareNoCase("-NOFLAT-") == 0)
				info->Sky2 = info->Sky1;
			// Only the latest map keeps a level number.
			for (level_info_t &other : wadlevelinfos)
			{
				// Maps whose level number is 0 are compared too, which simply leaves them at 0.
				if (&other != info && other.levelnum == info->levelnum)
					other.levelnum = 0;
			}
		}
		else if (sc.Compare("clusterdef") || (format != FormatOld && sc.Compare("cluster")))
		{
			// "cluster" is a block keyword only outside the old syntax; old lumps must write
			// clusterdef.
			ParseCluster();
		}
		else if (sc.Compare("episode"))
		{
			ParseEpisodeInfo();
		}
		else if (sc.Compare("clearepisodes"))
		{
			// clearepisodes and clearskills act at once; G_ParseMapInfo rejects the result only if
			// a list is still empty after every lump.
			ClearEpisodes();
		}
		else if (sc.Compare("skill"))
		{
			ParseSkill();
		}
		else if (sc.Compare("clearskills"))
		{
			AllSkills.Clear();
			DefaultSkill = -1;
		}
		else
		{
			// An unknown top-level keyword is a script error, unlike an unknown key inside a
			// block, which only gets a message.
			sc.ScriptError("%s: Unknown top level keyword", sc.TokenText);
		}
	}
	LumpsBeingRead.Pop();
}

#include "gameflow/umapinfo.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>

#include "core/cmdlib.h"
#include "core/sc_man.h"
#include "gameflow/g_mapinfo.h"
#include "maploader/p_xlat.h"
#include "maploader/xlat.h"
#include "video/gi.h"

TArray<UMapEntry> UMapEntries;

namespace
{

// Map names, keys, class names and "clear" are words; a word that the
// scanner knows as a keyword of the script languages ("map", "class") is
// still one here.
bool IsUMapWord(const FScanner &sc)
{
	return sc.TokenKind == TK_Identifier ||
	       (sc.TokenKind >= TK_Action && (isalpha((unsigned char)sc.TokenText[0]) || sc.TokenText[0] == '_'));
}

void MustGetUMapWord(FScanner &sc)
{
	sc.MustGetAnyToken();
	if (IsUMapWord(sc))
		sc.TokenKind = TK_Identifier;
	sc.TokenMustBe(TK_Identifier);
}

} // namespace

void ParseLumpName(FScanner &sc, char *buffer)
{
	sc.MustGetToken(TK_StringConst);
	if (strlen(sc.TokenText) > 8)
		sc.ScriptError("String too long. Maximum size is 8 characters.");
	memset(buffer, 0, 9);
	for (int i = 0; sc.TokenText[i] != 0; i++)
		buffer[i] = char(toupper((unsigned char)sc.TokenText[i]));
}

FString ParseMultiString(FScanner &sc)
{
	sc.MustGetAnyToken();
	if (IsUMapWord(sc))
	{
		if (strcasecmp(sc.TokenText, "clear") != 0)
			sc.ScriptError("Either 'clear' or string constant expected");
		return "-";
	}
	sc.UnGet();
	FString build;
	bool first = true;
	do
	{
		sc.MustGetToken(TK_StringConst);
		// Empty lines count: an episode's pieces are found by position.
		if (!first)
			build += "\n";
		build += sc.TokenText;
		first = false;
	} while (sc.CheckToken(','));
	return build;
}

namespace
{

// The value of a key the engine does not use: numbers, identifiers,
// strings and truth values, separated by commas.
void SkipUMapValueList(FScanner &sc)
{
	do
	{
		if (sc.CheckValue(true))
			continue;
		sc.MustGetAnyToken();
		// true and false are words too.
		if (!IsUMapWord(sc) && sc.TokenKind != TK_StringConst)
			sc.ScriptError("Identifier or value expected");
	} while (sc.CheckToken(','));
}

bool ParseUMapBool(FScanner &sc)
{
	sc.MustGetBoolToken();
	return sc.IntValue != 0;
}

void SetUMapEndPic(UMapEntry &entry, bool on, const char *marker)
{
	strcpy(entry.endpic, on ? marker : "-");
}

// Takes the episode list change at once, so it interleaves with MAPINFO's
// episode blocks in load order.
void ApplyUMapEpisode(const FString &text, const UMapEntry &entry)
{
	if (text.IsEmpty())
		return;
	if (text.Compare("-") == 0)
	{
		AllEpisodes.Clear();
		return;
	}
	std::vector<std::string> pieces;
	std::string all = text.GetChars();
	size_t start = 0;
	for (;;)
	{
		const size_t end = all.find('\n', start);
		pieces.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	FEpisode episode;
	episode.PicName = pieces[0].c_str();
	if (pieces.size() > 1)
		episode.Name = strbin1(pieces[1].c_str());
	if (pieces.size() > 2 && !pieces[2].empty())
		episode.Key = char(tolower((unsigned char)pieces[2][0]));
	episode.StartMap = entry.mapname;
	episode.NoSkillMenu = false;
	for (FEpisode &existing : AllEpisodes)
	{
		if (existing.StartMap.CompareNoCase(episode.StartMap) == 0)
		{
			existing = episode;
			return;
		}
	}
	AllEpisodes.Push(episode);
}

// A boss action translated like a binary-map line, so the special numbers
// are the game's own.
void ParseUMapBossAction(FScanner &sc, UMapEntry &entry)
{
	MustGetUMapWord(sc);
	if (strcasecmp(sc.TokenText, "clear") == 0)
	{
		entry.bossactions.Clear();
		return;
	}
	const FName type(sc.TokenText);
	sc.MustGetToken(',');
	sc.MustGetValue(false);
	const int special = sc.IntValue;
	sc.MustGetToken(',');
	sc.MustGetValue(false);
	const int tag = sc.IntValue;
	// Without a tag only the exit specials mean anything.
	if (tag == 0 && special != 11 && special != 51 && special != 52 && special != 124)
		return;

	line_t line{};
	maplinedef_t mld = {};
	mld.special = int16_t(special);
	mld.tag = int16_t(tag);
	P_TranslateLineDef(&line, &mld, -1);
	FMapSpecialAction action;
	action.Type = type;
	action.Action = uint8_t(line.special);
	for (int i = 0; i < 5; i++)
		action.Args[i] = line.args[i];
	entry.bossactions.Push(action);
}

void ParseUMapKey(FScanner &sc, UMapEntry &entry)
{
	MustGetUMapWord(sc);
	const FString key = sc.TokenText;
	sc.MustGetToken('=');
	const char *k = key.GetChars();
	auto is = [k](const char *name) { return strcasecmp(k, name) == 0; };

	struct LumpKey
	{
		const char *name;
		char *field;
	};
	const LumpKey lumpkeys[] = {
	    {"next", entry.next},
	    {"nextsecret", entry.nextsecret},
	    {"levelpic", entry.levelpic},
	    {"skytexture", entry.skytexture},
	    {"music", entry.music},
	    {"endpic", entry.endpic},
	    {"exitpic", entry.exitpic},
	    {"enterpic", entry.enterpic},
	    {"interbackdrop", entry.interbackdrop},
	    {"intermusic", entry.intermusic},
	};
	for (const LumpKey &lumpkey : lumpkeys)
	{
		if (is(lumpkey.name))
		{
			ParseLumpName(sc, lumpkey.field);
			return;
		}
	}

	if (is("levelname"))
	{
		sc.MustGetToken(TK_StringConst);
		entry.levelname = sc.TokenText;
	}
	else if (is("endcast"))
		SetUMapEndPic(entry, ParseUMapBool(sc), "$CAST");
	else if (is("endbunny"))
		SetUMapEndPic(entry, ParseUMapBool(sc), "$BUNNY");
	else if (is("endgame"))
		SetUMapEndPic(entry, ParseUMapBool(sc), "!");
	else if (is("nointermission"))
		entry.nointermission = ParseUMapBool(sc);
	else if (is("partime"))
	{
		sc.MustGetValue(false);
		entry.partime = sc.IntValue;
	}
	else if (is("intertext"))
		entry.intertext = ParseMultiString(sc);
	else if (is("intertextsecret"))
		entry.intertextsecret = ParseMultiString(sc);
	else if (is("episode"))
		ApplyUMapEpisode(ParseMultiString(sc), entry);
	else if (is("bossaction"))
		ParseUMapBossAction(sc, entry);
	else
		SkipUMapValueList(sc);
}

void ParseUMapBlock(FScanner &sc)
{
	MustGetUMapWord(sc);
	if (!sc.Compare("map"))
	{
		const FString found = FScanner::TokenName(sc.TokenKind, sc.TokenText);
		sc.ScriptError("Expected %s but got %s instead.", "'map'", found.GetChars());
	}
	UMapEntry entry;
	MustGetUMapWord(sc);
	entry.mapname = sc.TokenText;
	sc.MustGetToken('{');
	while (!sc.CheckToken('}'))
		ParseUMapKey(sc, entry);

	if (entry.endpic[0] != 0)
	{
		entry.next[0] = 0;
		entry.nextsecret[0] = 0;
		if (strcmp(entry.endpic, "!") == 0)
			entry.endpic[0] = 0;
	}
	for (UMapEntry &pending : UMapEntries)
	{
		if (pending.mapname.Compare(entry.mapname) == 0)
		{
			pending = std::move(entry);
			return;
		}
	}
	UMapEntries.Push(std::move(entry));
}

} // namespace

int ParseUMapInfo(int lumpnum)
{
	// A game without a translator has nothing to load; its boss actions
	// keep whatever translator is loaded.
	if (gameinfo.translator.IsNotEmpty())
		P_LoadTranslator(gameinfo.translator.GetChars());

	FScanner sc(lumpnum);
	while (sc.GetToken())
	{
		sc.UnGet();
		ParseUMapBlock(sc);
	}
	return 1;
}

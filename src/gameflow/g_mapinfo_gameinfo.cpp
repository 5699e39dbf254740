// The gameinfo block of the MAPINFO lumps, read into the game-wide settings.

#include <cstdlib>
#include <strings.h>

#include "console/v_getcolor.h"
#include "core/sc_man_tokens.h"
#include "gameflow/g_mapinfo.h"
#include "video/gi.h"

namespace
{

// Entries are chosen by position: the i-th name in GameInfoBorders selects PredefinedBorders[i],
// so the two lists must keep the same order.
const FGameBorder PredefinedBorders[] = {
	{8, 8, "brdr_tl", "brdr_t", "brdr_tr", "brdr_l", "brdr_r", "brdr_bl", "brdr_b", "brdr_br"},
	{4, 16, "bordtl", "bordt", "bordtr", "bordl", "bordr", "bordbl", "bordb", "bordbr"},
	{8, 8, "brdr_tl", "brdr_t", "brdr_tr", "brdr_l", "brdr_r", "brdr_bl", "brdr_b", "brdr_br"},
};

} // namespace

//===========================================================================
// The MAPINFO "gameinfo" block. Each key reads its value form; an unknown
// key is skipped with its values.
//===========================================================================

namespace
{

using FGameInfoReader = void (*)(FScanner &sc);

void ReadString(FScanner &sc, FString &out)
{
	// Values must be quoted string constants; a bare word is an error.
	sc.MustGetToken(TK_StringConst);
	out = sc.TokenText;
}

void ReadName(FScanner &sc, FName &out)
{
	sc.MustGetToken(TK_StringConst);
	out = FName(sc.TokenText);
}

void ReadBool(FScanner &sc, bool &out)
{
	// Any token other than false must be true, so "1" or "yes" is an error.
	sc.MustGetAnyToken();
	if (sc.TokenKind == TK_False)
		out = false;
	else
	{
		sc.TokenMustBe(TK_True);
		out = true;
	}
}

void ReadInt(FScanner &sc, int32_t &out)
{
	sc.MustGetNumber();
	out = sc.IntValue;
}

template<class T> void ReadNumber(FScanner &sc, T &out)
{
	// Integers are accepted where a float is read. The value is then converted to the field's
	// type, so an integral field gets 2.7 as 2.
	sc.MustGetFloat();
	out = T(sc.FloatValue);
}

// A colour by its X11 name or its hexadecimal components.
void ReadColor(FScanner &sc, PalEntry &out)
{
	sc.MustGetToken(TK_StringConst);
	// A known colour name gives its replacement string; otherwise the token itself is parsed as
	// the colour.
	FString text = V_GetColorStringByName(sc.TokenText);
	if (text.IsEmpty())
		text = sc.TokenText;
	const uint32_t rgb = uint32_t(V_GetColorFromString(nullptr, text.GetChars()));
	// The colour is taken as a 32-bit value, and its four bytes, lowest first, fill PalEntry's
	// fields in declaration order.
	out = PalEntry{uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), uint8_t(rgb >> 24)};
}

// A music name, with the order after the first colon.
void ReadMusic(FScanner &sc, FString &music, int32_t &order)
{
	sc.MustGetToken(TK_StringConst);
	FString text = sc.TokenText;
	// "song:3" gives song and order 3. Without a colon the order is 0, and atoi turns a
	// non-numeric order into 0 as well.
	const long colon = text.IndexOf(":");
	if (colon < 0)
	{
		music = text;
		order = 0;
		return;
	}
	order = atoi(text.GetChars() + colon + 1);
	music = text.Left(size_t(colon));
}

// Page names are lump names: at most 8 characters.
void ReadPages(FScanner &sc, TArray<FName> &pages, const char *listname, bool replace)
{
	// Replacing keys clear the list first, while the add keys append to it. A name of up to eight
	// characters such as "CREDIT" passes, but a nine-character name stops parsing with an error.
	if (replace)
		pages.Clear();
	do
	{
		sc.MustGetToken(TK_StringConst);
		if (strlen(sc.TokenText) > 8)
			sc.ScriptError("Value for '%s' can not be longer than %d characters.", listname, 8);
		pages.Push(FName(sc.TokenText));
	} while (sc.CheckToken(','));
}

template<class T> void ReadList(FScanner &sc, TArray<T> &list, bool replace)
{
	if (replace)
		list.Clear();
	do
	{
		sc.MustGetToken(TK_StringConst);
		// T is built straight from the text, so one reader serves both the name lists and the
		// string lists.
		list.Push(T(sc.TokenText));
	} while (sc.CheckToken(','));
}

void ReadSounds(FScanner &sc, TArray<FSoundID> &sounds)
{
	// Sounds are always appended, since no key replaces this list. Each name is resolved through
	// S_FindSound as it is read.
	do
	{
		sc.MustGetToken(TK_StringConst);
		sounds.Push(FSoundID(S_FindSound(sc.TokenText)));
	} while (sc.CheckToken(','));
}

void ReadWeaponSlot(FScanner &sc)
{
	sc.MustGetValue(false);
	const int slot = sc.IntValue;
	// The slot's list is emptied before its names are read, so weaponslot = 3, "A", "B" leaves
	// exactly A and B in slot 3. The names use MustGetString, so they need not be quoted.
	if (slot < 0 || slot > 9)
		sc.ScriptError("Weapon slot index must be in range [0..9].\n");
	sc.MustGetToken(',');
	TArray<FName> &list = gameinfo.DefaultWeaponSlots[slot];
	list.Clear();
	do
	{
		sc.MustGetString();
		list.Push(FName(sc.TokenText));
	} while (sc.CheckToken(','));
}

// A predefined border by a bare word, or offset, size and the eight pieces,
// each row of the frame from right to left.
void ReadBorder(FScanner &sc)
{
	// An identifier picks a predefined border by name, and an unknown name is an error. Otherwise
	// offset, size and the eight pieces follow.
	if (sc.CheckToken(TK_Identifier))
	{
		for (int i = 0; GameInfoBorders[i] != nullptr; i++)
		{
			if (strcasecmp(sc.TokenText, GameInfoBorders[i]) == 0)
			{
				gameinfo.border = PredefinedBorders[i];
				return;
			}
		}
		sc.ScriptError("Unknown keyword '%s'", sc.TokenText);
	}
	FGameBorder &border = gameinfo.border;
	sc.MustGetValue(false);
	// offset and size are stored as bytes, so a value above 255 wraps: 300 becomes 44.
	border.offset = uint8_t(sc.IntValue);
	sc.MustGetToken(',');
	sc.MustGetValue(false);
	border.size = uint8_t(sc.IntValue);
	// After offset and size the pieces come in the order tr, t, tl, r, l, br, b, bl, each preceded
	// by ",".
	FString *const order[] = {&border.tr, &border.t, &border.tl, &border.r, &border.l, &border.br, &border.b,
	    &border.bl};
	for (FString *piece : order)
	{
		sc.MustGetToken(',');
		sc.MustGetToken(TK_StringConst);
		*piece = sc.TokenText;
	}
}

void ReadArmorIcons(FScanner &sc)
{
	sc.MustGetToken(TK_StringConst);
	gameinfo.ArmorIcon1 = sc.TokenText;
	// Without a "," only ArmorIcon1 changes. Otherwise a float constant for the percentage, a ","
	// and the second icon name must all follow.
	if (!sc.CheckToken(','))
		return;
	sc.MustGetToken(TK_FloatConst);
	gameinfo.Armor2Percent = sc.FloatValue;
	sc.MustGetToken(',');
	sc.MustGetToken(TK_StringConst);
	gameinfo.ArmorIcon2 = sc.TokenText;
}

void ReadMapArrow(FScanner &sc)
{
	sc.MustGetToken(TK_StringConst);
	gameinfo.maparrow = sc.TokenText;
	// Cleared first, so a maparrow with one name drops a cheat arrow left by an earlier key.
	gameinfo.cheatmaparrow = "";
	if (sc.CheckToken(','))
	{
		sc.MustGetToken(TK_StringConst);
		gameinfo.cheatmaparrow = sc.TokenText;
	}
}

void ReadFont(FScanner &sc, FGameInfoFont &font)
{
	sc.MustGetToken(TK_StringConst);
	font.fontname = FName(sc.TokenText);
	// Without a colour the font form sets NAME_None, whereas ReadPatch sets NAME_Null.
	font.color = NAME_None;
	if (sc.CheckToken(','))
	{
		sc.MustGetToken(TK_StringConst);
		font.color = FName(sc.TokenText);
	}
}

void ReadPatch(FScanner &sc, FGameInfoFont &font)
{
	sc.MustGetToken(TK_StringConst);
	font.fontname = FName(sc.TokenText);
	font.color = NAME_Null;
}

struct FGameInfoKey
{
	const char *Key;
	FGameInfoReader Read;
};

// gi aliases gameinfo, so the table's lambdas stay short. The lambdas capture nothing, which lets
// them convert to FGameInfoReader.
gameinfo_t &gi = gameinfo;

// Each entry binds a key to the reader of its value form. Pairs such as addcreditPage and
// CreditPage share a reader and differ only in whether the list is cleared first.
// statscreen_finishedfont and statscreen_finishedpatch write the same field, so whichever key
// comes later wins.
const FGameInfoKey GameInfoKeys[] = {
	{"titlePage", [](FScanner &sc) { ReadString(sc, gi.titlePage); }},
	{"drawreadthis", [](FScanner &sc) { ReadBool(sc, gi.drawreadthis); }},
	{"noloopfinalemusic", [](FScanner &sc) { ReadBool(sc, gi.noloopfinalemusic); }},
	{"intermissioncounter", [](FScanner &sc) { ReadBool(sc, gi.intermissioncounter); }},
	{"nightmarefast", [](FScanner &sc) { ReadBool(sc, gi.nightmarefast); }},
	{"swapmenu", [](FScanner &sc) { ReadBool(sc, gi.swapmenu); }},
	{"dontcrunchcorpses", [](FScanner &sc) { ReadBool(sc, gi.dontcrunchcorpses); }},
	{"correctprintbold", [](FScanner &sc) { ReadBool(sc, gi.correctprintbold); }},
	{"addcreditPage", [](FScanner &sc) { ReadPages(sc, gi.creditPages, "creditPages", false); }},
	{"CreditPage", [](FScanner &sc) { ReadPages(sc, gi.creditPages, "creditPages", true); }},
	{"finalePage", [](FScanner &sc) { ReadPages(sc, gi.finalePages, "finalePages", true); }},
	{"addinfoPage", [](FScanner &sc) { ReadPages(sc, gi.infoPages, "infoPages", false); }},
	{"infoPage", [](FScanner &sc) { ReadPages(sc, gi.infoPages, "infoPages", true); }},
	{"weaponslot", ReadWeaponSlot},
	{"addplayerclasses", [](FScanner &sc) { ReadList(sc, gi.PlayerClassList, false); }},
	{"playerclasses", [](FScanner &sc) { ReadList(sc, gi.PlayerClassList, true); }},
	{"precacheclasses", [](FScanner &sc) { ReadList(sc, gi.PrecacheClasses, false); }},
	{"precachetextures", [](FScanner &sc) { ReadList(sc, gi.PrecacheTextures, false); }},
	{"precachesounds", [](FScanner &sc) { ReadSounds(sc, gi.PrecacheSounds); }},
	{"addeventhandlers", [](FScanner &sc) { ReadList(sc, gi.EventHandlers, false); }},
	{"eventhandlers", [](FScanner &sc) { ReadList(sc, gi.EventHandlers, true); }},
	{"titleMusic", [](FScanner &sc) { ReadMusic(sc, gi.titleMusic, gi.titleOrder); }},
	{"titleTime", [](FScanner &sc) { ReadNumber(sc, gi.titleTime); }},
	{"advisoryTime", [](FScanner &sc) { ReadNumber(sc, gi.advisoryTime); }},
	{"pageTime", [](FScanner &sc) { ReadNumber(sc, gi.pageTime); }},
	{"chatSound", [](FScanner &sc) { ReadString(sc, gi.chatSound); }},
	{"finaleMusic", [](FScanner &sc) { ReadMusic(sc, gi.finaleMusic, gi.finaleOrder); }},
	{"finaleFlat", [](FScanner &sc) { ReadString(sc, gi.finaleFlat); }},
	{"borderFlat", [](FScanner &sc) { ReadString(sc, gi.borderFlat); }},
	{"SkyFlatName", [](FScanner &sc) { ReadString(sc, gi.SkyFlatName); }},
	{"armoricons", ReadArmorIcons},
	{"pausesign", [](FScanner &sc) { ReadString(sc, gi.pausesign); }},
	{"enyelk", [](FScanner &sc) { ReadString(sc, gi.enyelk); }},
	{"quitSound", [](FScanner &sc) { ReadString(sc, gi.quitSound); }},
	{"border", ReadBorder},
	{"telefogheight", [](FScanner &sc) { ReadNumber(sc, gi.telefogheight); }},
	{"defKickback", [](FScanner &sc) { ReadInt(sc, gi.defKickback); }},
	{"translator", [](FScanner &sc) { ReadString(sc, gi.translator); }},
	{"defaultbloodcolor", [](FScanner &sc) { ReadColor(sc, gi.defaultbloodcolor); }},
	{"defaultbloodparticlecolor", [](FScanner &sc) { ReadColor(sc, gi.defaultbloodparticlecolor); }},
	{"backpacktype", [](FScanner &sc) { ReadName(sc, gi.backpacktype); }},
	{"statusbar", [](FScanner &sc) { ReadString(sc, gi.statusbar); }},
	{"intermissionMusic", [](FScanner &sc) { ReadMusic(sc, gi.intermissionMusic, gi.intermissionOrder); }},
	{"CursorPic", [](FScanner &sc) { ReadString(sc, gi.CursorPic); }},
	{"dimcolor", [](FScanner &sc) { ReadColor(sc, gi.dimcolor); }},
	{"dimamount", [](FScanner &sc) { ReadNumber(sc, gi.dimamount); }},
	{"definventorymaxamount", [](FScanner &sc) { ReadInt(sc, gi.definventorymaxamount); }},
	{"defaultrespawntime", [](FScanner &sc) { ReadInt(sc, gi.defaultrespawntime); }},
	{"defaultdropstyle", [](FScanner &sc) { ReadInt(sc, gi.defaultdropstyle); }},
	{"pickupcolor", [](FScanner &sc) { ReadColor(sc, gi.pickupcolor); }},
	{"addquitmessages", [](FScanner &sc) { ReadList(sc, gi.quitmessages, false); }},
	{"quitmessages", [](FScanner &sc) { ReadList(sc, gi.quitmessages, true); }},
	{"menufontcolor_title", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_title); }},
	{"menufontcolor_label", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_label); }},
	{"menufontcolor_value", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_value); }},
	{"menufontcolor_action", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_action); }},
	{"menufontcolor_header", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_header); }},
	{"menufontcolor_highlight", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_highlight); }},
	{"menufontcolor_selection", [](FScanner &sc) { ReadName(sc, gi.menufontcolor_selection); }},
	{"menubackbutton", [](FScanner &sc) { ReadString(sc, gi.mBackButton); }},
	{"gibfactor", [](FScanner &sc) { ReadNumber(sc, gi.gibfactor); }},
	{"textscreenx", [](FScanner &sc) { ReadInt(sc, gi.textscreenx); }},
	{"textscreeny", [](FScanner &sc) { ReadInt(sc, gi.textscreeny); }},
	{"defaultconversationmenuclass", [](FScanner &sc) { ReadName(sc, gi.defaultconversationmenuclass); }},
	{"defaultendsequence", [](FScanner &sc) { ReadName(sc, gi.defaultendsequence); }},
	{"maparrow", ReadMapArrow},
	{"easyKey", [](FScanner &sc) { ReadString(sc, gi.easyKey); }},
	{"cheatKey", [](FScanner &sc) { ReadString(sc, gi.cheatKey); }},
	{"dialogue", [](FScanner &sc) { ReadString(sc, gi.dialogue); }},
	{"statscreen_mapnamefont", [](FScanner &sc) { ReadFont(sc, gi.mStatscreenMapNameFont); }},
	{"statscreen_finishedfont", [](FScanner &sc) { ReadFont(sc, gi.mStatscreenFinishedFont); }},
	{"statscreen_enteringfont", [](FScanner &sc) { ReadFont(sc, gi.mStatscreenEnteringFont); }},
	{"statscreen_finishedpatch", [](FScanner &sc) { ReadPatch(sc, gi.mStatscreenFinishedFont); }},
	{"statscreen_enteringpatch", [](FScanner &sc) { ReadPatch(sc, gi.mStatscreenEnteringFont); }},
	{"norandomplayerclass", [](FScanner &sc) { ReadBool(sc, gi.norandomplayerclass); }},
	{"forcekillscripts", [](FScanner &sc) { ReadBool(sc, gi.forcekillscripts); }},
};

const FGameInfoKey *FindGameInfoKey(const char *key)
{
	// The search is linear and ignores case; the first matching entry wins.
	for (const FGameInfoKey &entry : GameInfoKeys)
	{
		if (strcasecmp(entry.Key, key) == 0)
			return &entry;
	}
	return nullptr;
}

} // namespace

void FMapInfoParser::ParseGameInfo()
{
	// ParseMapInfo calls SetNewFormatFor before this, so ParseOpenBrace here demands "{" and
	// switches the scanner to C mode.
	ParseOpenBrace();
	// Each key must be an identifier followed by "=". Reaching the end of the lump before "}" ends
	// the block without an error.
	while (sc.GetToken())
	{
		if (sc.TokenKind == '}')
			return;
		sc.TokenMustBe(TK_Identifier);
		const FString key = sc.TokenText;
		sc.MustGetToken('=');
		const FGameInfoKey *entry = FindGameInfoKey(key.GetChars());
		if (entry != nullptr)
		{
			entry->Read(sc);
		}
		else
		{
			// The "=" is pushed back so that SkipToNext sees it and skips the key's
			// comma-separated values.
			sc.UnGet();
			SkipToNext();
		}
	}
}

/*
 * Holds the running game's settings and the table of game names, and fills those settings from a
 * MAPINFO gameinfo block. ParseGameInfo reads key = value pairs until the closing brace. It looks
 * each key up in GameInfoKeys, whose entries tie a key name to a reader that writes the values
 * into one field of gameinfo. The table is the only link between key names and fields, so a new
 * key needs only a new entry.
 */
#include "gameflow/gi.h"

#include <cstdlib>
#include <strings.h>

#include "gameflow/g_mapinfo.h"

gameinfo_t gameinfo;

// Seventeen entries make index 16, the largest game bit, valid; the indexes that are no game's bit
// hold null.
const char *GameNames[17] = {
	nullptr, "Yelk", "Valtrin", nullptr, "Orsek", nullptr, nullptr, nullptr,
	"Calvur", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	"Quon",
};

//===========================================================================
// The MAPINFO "gameinfo" block, for the keys of the fields above. Any other
// key is skipped with its values, as an unknown key is.
//===========================================================================

namespace
{

using FGameInfoReader = void (*)(FScanner &sc);

void ReadString(FScanner &sc, FString &out)
{
	sc.MustGetString();
	out = sc.TokenText;
}

void ReadFloat(FScanner &sc, float &out)
{
	sc.MustGetFloat();
	// The scanner's double is narrowed to the float field.
	out = float(sc.FloatValue);
}

void ReadInt(FScanner &sc, int &out)
{
	sc.MustGetNumber();
	out = sc.IntValue;
}

// A music name, with the order after the first colon.
void ReadMusic(FScanner &sc, FString &music, int &order)
{
	sc.MustGetString();
	FString text = sc.TokenText;
	// Only the first colon splits: "theme:2" gives music "theme" and order 2. Text after the colon
	// that is not a number gives order 0 through atoi.
	long colon = text.IndexOf(":");
	if (colon < 0)
	{
		music = text;
		order = 0;
		return;
	}
	order = atoi(text.GetChars() + colon + 1);
	music = text.Left(size_t(colon));
}

template <class T> void ReadList(FScanner &sc, TArray<T> &list, bool replace)
{
	// The replacing keys drop every earlier value, including those from earlier blocks, while the
	// "add" keys keep them and append.
	if (replace)
		list.Clear();
	// Values are separated by commas; the loop ends at the first token after a value that is not a
	// comma.
	do
	{
		sc.MustGetString();
		list.Push(T(sc.TokenText));
	} while (sc.CheckString(","));
}

struct FGameInfoKey
{
	const char *Key;
	FGameInfoReader Read;
};

// The lambdas capture nothing, so each converts to the plain function pointer FGameInfoReader.
const FGameInfoKey GameInfoKeys[] = {
	{"titlePage", [](FScanner &sc) { ReadString(sc, gameinfo.TitlePage); }},
	{"titleMusic", [](FScanner &sc) { ReadMusic(sc, gameinfo.titleMusic, gameinfo.titleOrder); }},
	{"titleTime", [](FScanner &sc) { ReadFloat(sc, gameinfo.titleTime); }},
	{"advisoryTime", [](FScanner &sc) { ReadFloat(sc, gameinfo.advisoryTime); }},
	{"pageTime", [](FScanner &sc) { ReadFloat(sc, gameinfo.pageTime); }},
	{"addcreditPage", [](FScanner &sc) { ReadList(sc, gameinfo.creditPages, false); }},
	{"CreditPage", [](FScanner &sc) { ReadList(sc, gameinfo.creditPages, true); }},
	{"pausesign", [](FScanner &sc) { ReadString(sc, gameinfo.PauseSign); }},
	{"CursorPic", [](FScanner &sc) { ReadString(sc, gameinfo.CursorPic); }},
	{"addplayerclasses", [](FScanner &sc) { ReadList(sc, gameinfo.PlayerClassList, false); }},
	{"playerclasses", [](FScanner &sc) { ReadList(sc, gameinfo.PlayerClassList, true); }},
	{"definventorymaxamount", [](FScanner &sc) { ReadInt(sc, gameinfo.definventorymaxamount); }},
	{"defKickback", [](FScanner &sc) { ReadInt(sc, gameinfo.defKickback); }},
	{"borderFlat", [](FScanner &sc) { ReadString(sc, gameinfo.borderFlat); }},
	{"dimamount", [](FScanner &sc) { ReadFloat(sc, gameinfo.dimamount); }},
	{"addeventhandlers", [](FScanner &sc) { ReadList(sc, gameinfo.EventHandlers, false); }},
	{"eventhandlers", [](FScanner &sc) { ReadList(sc, gameinfo.EventHandlers, true); }},
};

const FGameInfoKey *FindGameInfoKey(const char *key)
{
	// A linear, case-insensitive search: "TITLEPAGE" finds "titlePage", and null comes back for a
	// key not in the table.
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
	ParseOpenBrace();
	// The loop also ends when the input runs out before a closing brace.
	while (sc.GetString() && !sc.Compare("}"))
	{
		const FGameInfoKey *key = FindGameInfoKey(sc.TokenText);
		// The "=" is required after every key, known or not, before any value is read.
		sc.MustGetStringName("=");
		if (key != nullptr)
		{
			key->Read(sc);
		}
		else
		{
			sc.UnGet();
			SkipToNext();
		}
	}
}

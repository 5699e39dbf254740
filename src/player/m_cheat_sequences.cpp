// The cheat words typed during play. Every word of the running game's list
// (or of all games with "allcheats") watches the keys on its own; a word
// typed to its end runs its handler, which mostly sends a numbered cheat
// through the net stream. Keys that continue a word past its second letter
// are taken, so that bound keys do not act while a word is being typed.

#include <cstdio>

#include "actors/worldimports.h"
#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_event.h"
#include "player/m_cheat.h"
#include "sound/s_sound.h"
#include "video/gi.h"

CVAR(Bool, allcheats, false, CVF_ARCHIVE)
CVAR(Bool, nocheats, false, CVF_ARCHIVE)

// The tic display of the frame.
EXTERN_CVAR(Bool, ticker)

namespace
{

constexpr uint8_t SequenceEnd = 255;

struct FCheatSequence;
using FCheatHandler = bool (*)(FCheatSequence &);

struct FCheatSequence
{
	// Lower-case letters, a 0 for each argument key, then SequenceEnd.
	uint8_t Sequence[20] = {};
	// The next byte to match; -1 until the word is first fed.
	int Pos = -1;
	bool DontCheck = false;
	uint8_t CurrentArg = 0;
	// The argument keys; a generic word keeps its cheat number in the first.
	uint8_t Args[2] = {};
	FCheatHandler Handler = nullptr;
};

FCheatSequence Word(const char *letters, int argcount, bool dontcheck, FCheatHandler handler, int cheat = 0)
{
	FCheatSequence seq;
	int i = 0;
	for (; letters[i] != '\0'; i++)
		seq.Sequence[i] = uint8_t(letters[i]);
	for (int a = 0; a < argcount; a++)
		seq.Sequence[i++] = 0;
	seq.Sequence[i] = SequenceEnd;
	seq.DontCheck = dontcheck;
	seq.Args[0] = uint8_t(cheat);
	seq.Handler = handler;
	return seq;
}

bool GenericCheat(FCheatSequence &seq)
{
	Net_WriteByte(DEM_GENERICCHEAT);
	Net_WriteByte(seq.Args[0]);
	return true;
}

// Runs the command with the two argument keys as its one argument.
bool CommandWithArguments(const char *command, const FCheatSequence &seq)
{
	char text[32];
	snprintf(text, sizeof(text), "%s %c%c", command, char(seq.Args[0]), char(seq.Args[1]));
	C_DoCommand(text);
	return true;
}

bool MusicCheat(FCheatSequence &seq)
{
	return CommandWithArguments("torqe", seq);
}

bool LevelCheat(FCheatSequence &seq)
{
	return CommandWithArguments("wostum", seq);
}

bool MapWarpCheat(FCheatSequence &seq)
{
	return CommandWithArguments("osgamon", seq);
}

bool StartSpotCheat(FCheatSequence &seq)
{
	char text[64];
	snprintf(text, sizeof(text), "changemap %s %c", level.MapName.GetChars(), char(seq.Args[0]));
	C_DoCommand(text);
	return true;
}

bool PositionCheat(FCheatSequence &)
{
	C_DoCommand("toggle quarnel");
	return true;
}

bool AutomapCheat(FCheatSequence &)
{
	if (!*WorldImports.Automap.automapactive)
		return false;
	FIntCVar &am_cheat = *WorldImports.Automap.am_cheat;
	am_cheat = (am_cheat + 1) % 3;
	return true;
}

bool BeholdMenu(FCheatSequence &)
{
	Printf("%s\n", GStrings("STSTR_BEHOLD"));
	return false;
}

bool PowerMenu(FCheatSequence &)
{
	Printf("Bzrk, Inviso, Mask, Health, Pack, Stats\n");
	return false;
}

bool TicDisplayCheat(FCheatSequence &)
{
	ticker = !ticker;
	Printf("%s\n", GStrings(ticker ? "TXT_CHEATSARBUMON" : "TXT_CHEATSARBUMOFF"));
	return true;
}

bool SoundCheat(FCheatSequence &)
{
	noisedebug = !noisedebug;
	Printf("%s\n", GStrings(noisedebug ? "TXT_CHEATSOUNDON" : "TXT_CHEATSOUNDOFF"));
	return true;
}

FCheatSequence Generic(const char *letters, int cheat)
{
	return Word(letters, 0, false, GenericCheat, cheat);
}

FCheatSequence YelkCheats[] = {
    Word("torqe", 2, true, MusicCheat),
    Word("kamfrusi", 0, true, BeholdMenu),
    Word("quarnel", 0, true, PositionCheat),
    Word("vupe", 0, false, AutomapCheat),
    Generic("palke", CHT_IDDQD),
    Generic("sumvo", CHT_WEAPONSKEYS),
    Generic("dwix", CHT_WEAPONS),
    Generic("glumvarest", CHT_NOCLIP),
    Generic("felvam", CHT_NOCLIP),
    Generic("kamfrusiv", CHT_POWERINVULNERABLE),
    Generic("kamfrusis", CHT_POWERSTRENGTH),
    Generic("kamfrusii", CHT_POWERINVISIBLE),
    Generic("kamfrusir", CHT_POWERIRONFEET),
    Generic("kamfrusia", CHT_ALLMAP),
    Generic("kamfrusil", CHT_POWERLIGHTAMP),
    Generic("vembrulast", CHT_CHAINSAW),
    Word("wostum", 2, true, LevelCheat),
};

// The last two are left out when every game's words are recognised: their
// letters belong to the Yelk list there.
FCheatSequence ValtrinCheats[] = {
    Word("glapt", 0, true, SoundCheat),
    Word("sarbum", 0, true, TicDisplayCheat),
    Word("dulbex", 0, false, AutomapCheat),
    Generic("bornalt", CHT_GOD),
    Generic("presk", CHT_NOCLIP),
    Generic("futle", CHT_WEAPONS),
    Generic("kelbor", CHT_POWER),
    Generic("druvi", CHT_HEALTH),
    Generic("wamo", CHT_KEYS),
    Generic("frimbaltosquev", CHT_MORPH),
    Generic("tiplorun", CHT_MASSACRE),
    Word("plovin", 2, true, LevelCheat),
    Generic("wurloa", 38),
    Generic("wurlob", 39),
    Generic("wurloc", 40),
    Generic("wurlod", 41),
    Generic("wurloe", 42),
    Generic("wurlof", 43),
    Generic("wurlog", 44),
    Generic("wurloh", 45),
    Generic("wurloi", 46),
    Generic("wurloj", 47),
    Generic("wurloz", CHT_ALLARTIFACTS),
    Generic("sumvo", CHT_TAKEWEAPONS),
    Generic("palke", CHT_SUICIDE),
};

FCheatSequence OrsekCheats[] = {
    Generic("kreug", CHT_GOD),
    Generic("molvin", CHT_NOCLIP),
    Generic("jyq", CHT_WEAPONS),
    Generic("seraphk", CHT_HEALTH),
    Generic("ambrevund", CHT_KEYS),
    Generic("polquet", CHT_ARTIFACTS),
    Generic("drumvale", CHT_PUZZLEPIECES),
    Word("gamon", 2, false, MapWarpCheat),
    Generic("frostampiku", CHT_MORPH),
    Generic("wolmasp", CHT_MASSACRE),
    Generic("tibre", CHT_TAKEWEAPONS),
    Word("bolix", 0, true, PositionCheat),
    Word("fenuld", 0, false, AutomapCheat),
};

FCheatSequence CalvurCheats[] = {
    Word("plif", 2, true, MusicCheat),
    Word("xoj", 0, true, PositionCheat),
    Word("kwob", 0, false, AutomapCheat),
    Word("pelk", 0, true, TicDisplayCheat),
    Generic("yalsquebir", CHT_IDDQD),
    Generic("saltomb", CHT_NOMOMENTUM),
    Generic("brofe", CHT_KEYS),
    Generic("calprenu", CHT_WEAPONS),
    Generic("velbo", CHT_NOCLIP),
    Generic("vexarlumb", CHT_MASSACRE),
    Word("gravel", 0, true, PowerMenu),
    Generic("gravelb", CHT_POWERSTRENGTH),
    Generic("graveli", CHT_POWERSHADOW),
    Generic("gravelm", CHT_POWERMASK),
    Generic("gravelh", CHT_MEDICALSUPPLIES),
    Generic("gravelp", CHT_AMMOSATCHEL),
    Generic("gravels", CHT_UPGRADES),
    Generic("gravelt", CHT_POWERTARGETER),
    Word("nobe", 2, true, LevelCheat),
    Generic("kevrostila", CHT_TRAINING),
    Word("mirva", 1, false, StartSpotCheat),
    Generic("fruz", CHT_SIGILPIECE),
};

// The last one is left out when every game's words are recognised.
FCheatSequence QuonCheats[] = {
    Word("bostrave", 0, true, PositionCheat),
    Word("vantriok", 0, false, AutomapCheat),
    Generic("queltomap", CHT_IDDQD),
    Generic("birnexatrum", CHT_WEAPONSKEYS),
    Generic("astrulvepon", CHT_WEAPONS),
    Generic("wembrotlinaxu", CHT_NOCLIP),
    Generic("grivolaptunx", CHT_POWERINVULNERABLE),
    Generic("klumvorta", CHT_POWERSTRENGTH),
    Generic("fonchulat", CHT_POWERINVISIBLE),
    Generic("tremp", CHT_POWERIRONFEET),
    Generic("sornbuxelti", CHT_ALLMAP),
    Generic("pelvikantroz", CHT_POWERLIGHTAMP),
    Generic("varsindumel", CHT_CHAINSAW),
    Word("muntarcob", 2, true, LevelCheat),
    Word("torqe", 2, true, MusicCheat),
};

// Recognised only with "allcheats".
FCheatSequence ExtraCheats[] = {
    Generic("qovar", CHT_MASSACRE),
};

struct FCheatList
{
	FCheatSequence *Words;
	int Count;
	int CountWithAllCheats;
};

template<size_t N>
constexpr FCheatList List(FCheatSequence (&words)[N], int withAllCheats = int(N))
{
	return {words, int(N), withAllCheats};
}

const FCheatList AllCheatLists[] = {List(YelkCheats), List(ValtrinCheats, 23), List(OrsekCheats),
    List(CalvurCheats), List(QuonCheats, 14), List(ExtraCheats)};

const FCheatList *GameCheatList()
{
	switch (gameinfo.gametype)
	{
	case GAME_Yelk: return &AllCheatLists[0];
	case GAME_Valtrin: return &AllCheatLists[1];
	case GAME_Orsek: return &AllCheatLists[2];
	case GAME_Calvur: return &AllCheatLists[3];
	case GAME_Quon: return &AllCheatLists[4];
	default: return nullptr;
	}
}

bool FeedCheatWord(FCheatSequence &seq, uint8_t key)
{
	if (seq.Pos < 0)
	{
		seq.Pos = 0;
		seq.CurrentArg = 0;
	}
	bool eat = false;
	const uint8_t expected = seq.Sequence[seq.Pos++];
	if (expected == 0)
	{
		if (seq.CurrentArg < sizeof(seq.Args))
			seq.Args[seq.CurrentArg++] = key;
		eat = true;
	}
	else if (expected != key)
	{
		// The wrong key does not begin a new attempt, even when it is the
		// word's first letter.
		seq.Pos = 0;
		seq.CurrentArg = 0;
	}
	if (seq.Sequence[seq.Pos] == SequenceEnd)
	{
		seq.Pos = 0;
		seq.CurrentArg = 0;
		if (seq.DontCheck || !CheckCheatmode(true))
			eat |= seq.Handler(seq);
	}
	else if (seq.Pos > 2)
	{
		eat = true;
	}
	return eat;
}

bool FeedCheatList(const FCheatList &list, int count, uint8_t key)
{
	bool eat = false;
	for (int i = 0; i < count; i++)
		eat |= FeedCheatWord(list.Words[i], key);
	return eat;
}

} // namespace

bool ST_Responder(event_t *ev)
{
	if (nocheats || ev->type != EV_KeyDown)
		return false;
	const auto key = uint8_t(ev->data2 & 0xFF);
	if (!allcheats)
	{
		const FCheatList *list = GameCheatList();
		return list != nullptr && FeedCheatList(*list, list->Count, key);
	}
	for (const FCheatList &list : AllCheatLists)
	{
		if (FeedCheatList(list, list.CountWithAllCheats, key))
			return true;
	}
	return false;
}

/*
 * Builds the statistics screen's test scene: fonts whose glyphs are solid blocks made on first
 * use, a scoped swap of the global intermission and big fonts, the engine archive opened with its
 * texts loaded, a level's results filled from per-player records, and the game's player slots set
 * for a case. Each scoped class saves the globals it changes in its constructor and sets them back
 * in its destructor, so a case holding them as locals gets the old state back when they go.
 */
#include "support/screens_harness.h"

#include <algorithm>

#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_players.h"
#include "network/d_netinfo.h"
#include "player/d_player.h"
#include "resourcefiles/w_wad.h"
#include "support/program_runner.h"
#include "support/texture_builder.h"

FScreensTestFont::FScreensTestFont(const char *name, int height, uint8_t index) : FFont(FName(name)), Index(index)
{
	// Height is set in the body, after FFont's constructor has run, and GetChar reads it for every
	// glyph it makes.
	Height = height;
	SpaceWidth = WidthOf(' ');
}

FScreensTestFont::~FScreensTestFont() = default;

int FScreensTestFont::WidthOf(int code)
{
	switch (code)
	{
	case '1':
		return 4;
	case '%':
		return 8;
	case ':':
		return 2;
	case '/':
		return 4;
	case ' ':
		return 4;
	default:
		return code >= '0' && code <= '9' ? 6 : 5;
	}
}

FTexture *FScreensTestFont::GetChar(int code, int *const width) const
{
	const int w = WidthOf(code);
	if (width != nullptr)
		*width = w;
	if (code == ' ')
		return nullptr;
	// Glyphs are cached by width, not by character, so characters of equal width share one
	// texture: '1' and '/' (both 4 wide) get the same glyph.
	std::unique_ptr<FTestTexture> &glyph = Glyphs[w];
	if (glyph == nullptr)
	{
		glyph = std::make_unique<FTestTexture>("SCRGLYPH", 0, w, Height,
		    std::vector<uint8_t>(size_t(w) * size_t(Height), Index));
	}
	return glyph.get();
}

int FScreensTestFont::GetCharWidth(int code) const
{
	return WidthOf(code);
}

// The current fonts are saved in the initialiser list before the body points the globals at this
// object's members, which are only valid while it lives.
FScreensFonts::FScreensFonts() : SavedIntermission(IntermissionFont), SavedBig(BigFont)
{
	IntermissionFont = &Intermission;
	BigFont = &Big;
}

FScreensFonts::~FScreensFonts()
{
	IntermissionFont = SavedIntermission;
	BigFont = SavedBig;
}

FEngineArchiveTexts::FEngineArchiveTexts(const std::vector<std::string> &more)
{
	TArray<FString> files;
	files.Push(FString(ProgramSandbox::EngineArchivePath().c_str()));
	for (const std::string &file : more)
		files.Push(FString(file.c_str()));
	Wads.InitMultipleFiles(files);
	// The engine archive is file 0 and the further archives follow in the given order; the strings
	// are read from the directory just opened.
	GStrings.LoadStrings(false);
}

FEngineArchiveTexts::~FEngineArchiveTexts()
{
	Wads.DeleteAll();
	// Reloading after the directory is emptied leaves the table without these archives' texts.
	GStrings.LoadStrings(false);
}

wbstartstruct_t MakeLevelResults(const char *current, const char *next, int maxkills, int maxitems, int maxsecret,
    const std::vector<FPlayerResults> &players, int partime, int sucktime, int totaltime)
{
	wbstartstruct_t wbs;
	wbs.current = current;
	wbs.next = next;
	wbs.maxkills = maxkills;
	wbs.maxitems = maxitems;
	wbs.maxsecret = maxsecret;
	wbs.partime = partime;
	wbs.sucktime = sucktime;
	wbs.totaltime = totaltime;
	// At most 8 players, and 8 frag entries each, are copied. Frags against others add to
	// fragcount and frags against oneself subtract: player 0 with Frags {2, 5, 1} gets 5 + 1 - 2 =
	// 4.
	for (size_t i = 0; i < players.size() && i < 8; i++)
	{
		wbplayerstruct_t &p = wbs.plyr[i];
		p.skills = players[i].Kills;
		p.sitems = players[i].Items;
		p.ssecret = players[i].Secrets;
		p.stime = players[i].Tics;
		for (size_t j = 0; j < players[i].Frags.size() && j < 8; j++)
		{
			p.frags[j] = players[i].Frags[j];
			if (j != i)
				p.fragcount += p.frags[j];
			else
				p.fragcount -= p.frags[j];
		}
	}
	return wbs;
}

FGamePlayers::FGamePlayers(int count, const std::vector<const char *> &names) : SavedMultiplayer(multiplayer)
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		SavedInGame[i] = playeringame[i];
		playeringame[i] = i < count;
		// Every slot's bot, command and old buttons are cleared, but only slots in the game get
		// fresh user info and a name.
		players[i].Bot = nullptr;
		players[i].cmd = {};
		players[i].oldbuttons = 0;
		if (i >= count)
			continue;
		// The record owns its copies: a later reset frees these.
		players[i].userinfo.Reset();
		// Names past the count are ignored; a slot without a name keeps the reset info; the name
		// is set only when the "Name" key exists.
		if (size_t(i) < names.size())
		{
			FBaseCVar **name = players[i].userinfo.CheckKey(FName("Name"));
			if (name != nullptr && *name != nullptr)
			{
				UCVarValue value;
				value.AsText = names[size_t(i)];
				(*name)->SetGenericRep(value, CVT_String);
			}
		}
	}
	// One player is a single-player game.
	multiplayer = count > 1;
}

FGamePlayers::~FGamePlayers()
{
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		playeringame[i] = SavedInGame[i];
		// Bots, commands and buttons are cleared again rather than restored, and user info is left
		// as the case left it.
		players[i].Bot = nullptr;
		players[i].cmd = {};
		players[i].oldbuttons = 0;
	}
	multiplayer = SavedMultiplayer;
}

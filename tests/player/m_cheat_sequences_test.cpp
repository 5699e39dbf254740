// Cheat words typed during play: which keys they take, what completing one
// sends or runs, the lists of the five games and of "allcheats", and the
// refusal when cheats are not allowed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/stringtable.h"
#include "gameflow/g_level.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "platform/d_event.h"
#include "player/m_cheat.h"
#include "screens/am_map.h"
#include "sound/s_sound.h"
#include "statusbar/sbar.h"
#include "support/music_requests.h"
#include "support/print_capture.h"
#include "video/gi.h"

EXTERN_CVAR(Bool, ticker)

namespace
{

constexpr int AllGames[] = {GAME_Yelk, GAME_Valtrin, GAME_Orsek, GAME_Calvur, GAME_Quon};

class CheatWordsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		SavedGame = gameinfo.gametype;
		SavedState = gamestate;
		// The commands the words run are kept for later while the game
		// starts.
		gamestate = InLevel;
		ForgetTyping();
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		ForgetTyping();
		allcheats = false;
		nocheats = false;
		netgame = false;
		automapactive = false;
		am_cheat = 0;
		quarnel = false;
		ticker = false;
		noisedebug = false;
		gameinfo.gametype = SavedGame;
		gamestate = SavedState;
		Net_ResetLocalStream();
	}

	// A key no word holds puts every word back to its start.
	static void ForgetTyping()
	{
		const bool saved = allcheats;
		for (int game : AllGames)
		{
			gameinfo.gametype = game;
			allcheats = false;
			Press('#');
			allcheats = true;
			Press('#');
		}
		allcheats = saved;
	}

	static bool Press(int key, int type = EV_KeyDown)
	{
		event_t ev = {};
		ev.type = uint8_t(type);
		ev.data1 = int16_t(key + 1000);
		ev.data2 = int16_t(key);
		return ST_Responder(&ev);
	}

	// The taken flags of the keys, as a string of 1 and 0.
	static std::string Type(const char *keys)
	{
		std::string taken;
		for (const char *k = keys; *k != '\0'; k++)
			taken += Press(uint8_t(*k)) ? '1' : '0';
		return taken;
	}

	static std::vector<uint8_t> Written()
	{
		const TArray<uint8_t> &stream = Net_LocalStream();
		std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Size());
		Net_ResetLocalStream();
		return bytes;
	}

	static std::vector<uint8_t> Generic(int cheat) { return {DEM_GENERICCHEAT, uint8_t(cheat)}; }

	int SavedGame = 0;
	int SavedState = 0;
};

struct TypedCase
{
	const char *What;
	int Game;
	bool AllCheats;
	const char *Keys;
	const char *Taken;
	std::vector<uint8_t> Sent;
};

TEST_F(CheatWordsTest, TypedWordsTakeTheirKeysAndSendTheirCheat)
{
	const std::vector<uint8_t> none;
	const std::vector<TypedCase> cases = {
	    {"the first two keys pass on", GAME_Yelk, false, "palke", "00111", Generic(CHT_IDDQD)},
	    {"a wrong key restarts", GAME_Yelk, false, "paxpalke", "00000111", Generic(CHT_IDDQD)},
	    {"the wrong key is not a new start", GAME_Yelk, false, "ppalke", "000000", none},
	    {"another game's word", GAME_Valtrin, false, "palke", "00111", Generic(CHT_SUICIDE)},
	    {"a word of no list", GAME_Orsek, false, "palke", "00000", none},
	    {"Orsek", GAME_Orsek, false, "kreug", "00111", Generic(CHT_GOD)},
	    {"Calvur", GAME_Calvur, false, "velbo", "00111", Generic(CHT_NOCLIP)},
	    {"Quon", GAME_Quon, false, "tremp", "00111", Generic(CHT_POWERIRONFEET)},
	    {"Valtrin artifact", GAME_Valtrin, false, "wurloa", "001111", Generic(38)},
	    {"no game", 0, false, "palke", "00000", none},
	    {"every list: Yelk first", GAME_Orsek, true, "palke", "00111", Generic(CHT_IDDQD)},
	    {"every list: Valtrin's last two are out", GAME_Valtrin, true, "sumvo", "00111",
	        Generic(CHT_WEAPONSKEYS)},
	    // The extra word takes its keys, but Quon's "varsindumel", fed
	    // first, takes the last one.
	    {"every list: the extra word", GAME_Yelk, true, "qovar", "00111", none},
	    {"the extra word needs every list", GAME_Yelk, false, "qovar", "00000", none},
	    {"every list: Orsek", GAME_Yelk, true, "wolmasp", "0011111", Generic(CHT_MASSACRE)},
	};
	for (const TypedCase &c : cases)
	{
		gameinfo.gametype = c.Game;
		allcheats = c.AllCheats;
		EXPECT_EQ(Type(c.Keys), c.Taken) << c.What;
		EXPECT_EQ(Written(), c.Sent) << c.What;
		ForgetTyping();
	}
}

TEST_F(CheatWordsTest, OnlyKeyDownEventsCountAndNoCheatsStopsEverything)
{
	gameinfo.gametype = GAME_Yelk;
	EXPECT_EQ(Type("pal"), "001");
	// A key release or mouse motion changes nothing.
	EXPECT_FALSE(Press('k', EV_KeyUp));
	EXPECT_FALSE(Press('k', EV_Mouse));
	EXPECT_EQ(Type("ke"), "11");
	EXPECT_EQ(Written(), Generic(CHT_IDDQD));

	nocheats = true;
	EXPECT_EQ(Type("palke"), "00000");
	EXPECT_EQ(Written(), std::vector<uint8_t>{});
	nocheats = false;

	// The key is the low byte of the character.
	EXPECT_EQ(Type("pa"), "00");
	EXPECT_TRUE(Press('l' + 0x300));
	EXPECT_EQ(Type("ke"), "11");
	EXPECT_EQ(Written(), Generic(CHT_IDDQD));
}

TEST_F(CheatWordsTest, RefusedWordsStartOverWithTheMessage)
{
	gameinfo.gametype = GAME_Yelk;
	netgame = true;
	FPrintCapture capture;
	EXPECT_EQ(Type("palke"), "00110");
	EXPECT_EQ(capture.Text(), "sv_cheats must be true to enable this command.\n");
	EXPECT_EQ(Written(), std::vector<uint8_t>{});
	// The word starts over: once allowed, it works at once.
	netgame = false;
	EXPECT_EQ(Type("palke"), "00111");
	EXPECT_EQ(Written(), Generic(CHT_IDDQD));
	// A word that needs no permission works in a network game.
	netgame = true;
	EXPECT_EQ(Type("quarnel"), "0011111");
	EXPECT_TRUE(quarnel);
}

TEST_F(CheatWordsTest, SharedBeginningsAdvanceTogether)
{
	gameinfo.gametype = GAME_Calvur;
	FPrintCapture capture;
	// The power menu prints and its handler takes nothing: the completing
	// key is taken by the longer words, which the next letter completes.
	EXPECT_EQ(Type("gravel"), "001111");
	EXPECT_EQ(Type("m"), "1");
	EXPECT_EQ(capture.Text(), "Bzrk, Inviso, Mask, Health, Pack, Stats\n");
	EXPECT_EQ(Written(), Generic(CHT_POWERMASK));

	gameinfo.gametype = GAME_Yelk;
	FPrintCapture behold;
	EXPECT_EQ(Type("kamfrusi"), "00111111");
	EXPECT_EQ(Type("a"), "1");
	EXPECT_EQ(behold.Text(), "STSTR_BEHOLD\n");
	EXPECT_EQ(Written(), Generic(CHT_ALLMAP));
}

TEST_F(CheatWordsTest, ArgumentKeysAreTakenWhateverTheyAre)
{
	gameinfo.gametype = GAME_Yelk;
	// The music command takes the two keys as episode and map digits: a
	// map named by them shows that they arrived as typed.
	const uint32_t savedFlags = gameinfo.flags;
	gameinfo.flags &= ~GI_MAPxx;
	const TArray<level_info_t> savedInfos = wadlevelinfos;
	level_info_t &map = wadlevelinfos[wadlevelinfos.Reserve(1)];
	map.MapName = "E#M7";
	map.Music = "D_KEYS";
	{
		FMusicRequests requests({"D_KEYS"});
		FPrintCapture capture;
		EXPECT_EQ(Type("torqe"), "00111");
		EXPECT_EQ(Type("#7"), "11");
		EXPECT_EQ(capture.Text(), std::string(GStrings("STSTR_MUS")) + "\n");
		EXPECT_EQ(requests.Name(), "D_KEYS");
	}
	wadlevelinfos = savedInfos;
	gameinfo.flags = savedFlags;

	// The start spot word runs the map change, which outside a game says
	// so.
	gameinfo.gametype = GAME_Calvur;
	FPrintCapture changemap;
	EXPECT_EQ(Type("mirva5"), "001111");
	EXPECT_EQ(changemap.Text(), "Use the map command when not in a game.\n");
}

TEST_F(CheatWordsTest, HandlersOfTheAutomapAndTheDisplays)
{
	gameinfo.gametype = GAME_Yelk;
	// The automap word only acts, and takes its last key, on the open map.
	EXPECT_EQ(Type("vupe"), "0010");
	EXPECT_EQ(am_cheat, 0);
	automapactive = true;
	for (int expected : {1, 2, 0})
	{
		EXPECT_EQ(Type("vupe"), "0011");
		EXPECT_EQ(am_cheat, expected);
	}

	gameinfo.gametype = GAME_Valtrin;
	FPrintCapture capture;
	Type("sarbum");
	EXPECT_TRUE(ticker);
	Type("sarbum");
	EXPECT_FALSE(ticker);
	Type("glapt");
	EXPECT_TRUE(noisedebug);
	Type("glapt");
	EXPECT_FALSE(noisedebug);
	EXPECT_EQ(capture.Text(), "TXT_CHEATSARBUMON\nTXT_CHEATSARBUMOFF\nTXT_CHEATSOUNDON\nTXT_CHEATSOUNDOFF\n");
}

} // namespace

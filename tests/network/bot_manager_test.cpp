// The bot manager: bots asked for by the console and at level start, the
// add command's bytes, joining a slot, removal, and the level's end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "objects/dobjtype.h"
#include "objects/dthinker.h"
#include "player/d_player.h"
#include "support/env_scope.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "support/stream_twin.h"
#include "support/temp_dir.h"

namespace
{

// Ash's isp of 300 does not fit a byte; the tests show it arrive as 44, that is 300 − 256.
const char *const TwoBots = "{ name Ash aiming 10 perfection 20 reaction 30 isp 300 }\n"
                            "{ name Wren playerclass Fighter }\n";

// The fixture makes slot 0 the only player in the game. That player is the console player, the
// arbitrator and a settings controller, inside a level, with two teams, Red and Blue.
class BotManager : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The brains are found by their class.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		setenv("HOME", Home.Path().c_str(), 1);
		SavedTeams = Teams;
		Teams.Clear();
		for (const char *name : {"Red", "Blue"})
		{
			FTeam team;
			team.mName = name;
			Teams.Push(team);
		}
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo.Reset();
			playeringame[i] = false;
		}
		playeringame[0] = true;
		consoleplayer = 0;
		Net_Arbitrator = 0;
		players[0].settings_controller = true;
		gamestate = InLevel;
		// 11 is the variable's default, and the colour cases show that it adds no colour to the
		// command.
		bot_next_color = 11;
		bglobal.WantedBots = 0;
		bglobal.SpawnNames.Clear();
		// The local stream is emptied so that Stream() shows only the commands this test writes.
		Net_ResetLocalStream();
	}

	void TearDown() override
	{
		// Bots are removed while the definitions still exist, since removal resets each
		// definition's inuse and lastteam.
		bglobal.RemoveAllBots(true);
		bglobal.ForgetBots();
		bglobal.SpawnNames.Clear();
		Net_ResetLocalStream();
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = false;
			players[i].userinfo = userinfo_t();
		}
		players[0].settings_controller = false;
		bglobal.Freeze = false;
		Net_Arbitrator = 0;
		multiplayer = netgame = false;
		gamestate = Startup;
		deathmatch = 0;
		teamplay = false;
		bot_next_color = 11;
		Teams = SavedTeams;
	}

	// Writes the definitions and starts the manager on them, as a level
	// start does.
	void Start(const std::string &config)
	{
		Home.Write(".config/thyrrel/bots.cfg", config);
		FPrintCapture quiet;
		// The list is dropped first because Init keeps a list that is already loaded, as the first
		// test shows, and reads the file only when there is none.
		bglobal.ForgetBots();
		bglobal.Init();
	}

	static std::string Command(const char *command)
	{
		// Console commands only write their network command into the local stream; nothing joins
		// or leaves until RunCommands.
		FPrintCapture out;
		C_DoCommand(command);
		return out.Text();
	}

	// The commands written so far run as they would on every machine.
	static std::string RunCommands()
	{
		FPrintCapture out;
		// The stream is executed as every machine would execute it, and the capture collects the
		// join and removal messages.
		RunLocalNetCommands();
		return out.Text();
	}

	static std::vector<uint8_t> Stream()
	{
		const TArray<uint8_t> &s = Net_LocalStream();
		return std::vector<uint8_t>(s.Data(), s.Data() + s.Size());
	}

	static botdef_t *Def(const char *name)
	{
		// Names match in any case; the result is nullptr when no definition has the name.
		for (botdef_t *def = bglobal.Definitions; def != nullptr; def = def->next)
		{
			if (def->name.CompareNoCase(name) == 0)
				return def;
		}
		return nullptr;
	}

	// The slot driven by the named bot; -1 none.
	static int SlotOf(const char *name)
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			// Unlike Def, the name here must match exactly, and the slot must be in the game and
			// have a brain.
			if (playeringame[i] && players[i].Bot != nullptr && strcmp(players[i].userinfo.GetName(), name) == 0)
				return i;
		}
		return -1;
	}

	FEnvScope Env{"HOME"};
	TempDir Home;
	TArray<FTeam> SavedTeams;
};

// Builds the expected bytes: the command byte, the definition's index in one byte, the info text
// with a closing NUL, then the skill bytes. For example, AddCommand(1, "\\name\\Ash", {1, 2, 3,
// 4}) is 2 + 9 + 1 + 4 = 16 bytes.
std::vector<uint8_t> AddCommand(int index, const std::string &info, std::vector<uint8_t> skill)
{
	std::vector<uint8_t> bytes = {DEM_ADDBOT, uint8_t(index)};
	bytes.insert(bytes.end(), info.begin(), info.end());
	bytes.push_back(0);
	bytes.insert(bytes.end(), skill.begin(), skill.end());
	return bytes;
}

TEST_F(BotManager, InitResetsTheLevelStateAndFreesEveryDefinition)
{
	Start(TwoBots);
	ASSERT_NE(Def("Ash"), nullptr) << "the first Init loads the definitions";
	Def("Ash")->inuse = BOTUSE_Yes;
	Def("Wren")->inuse = BOTUSE_Waiting;
	bglobal.BotCount = 3;
	bglobal.SpawnIndex = 2;
	bglobal.Freeze = true;
	bglobal.Observer = true;
	bglobal.WantedBots = 2;
	const botdef_t *head = bglobal.Definitions;
	// The second Init resets each definition's use and the per-level counters and flags, and it
	// sets JoinTimer to 240.
	bglobal.Init();
	EXPECT_EQ(bglobal.Definitions, head) << "kept, not read again";
	EXPECT_EQ(Def("Ash")->inuse, BOTUSE_No);
	EXPECT_EQ(Def("Wren")->inuse, BOTUSE_No);
	EXPECT_EQ(bglobal.BotCount, 0);
	EXPECT_EQ(bglobal.SpawnIndex, 0);
	EXPECT_FALSE(bglobal.Freeze);
	EXPECT_FALSE(bglobal.Observer);
	EXPECT_EQ(bglobal.ItemScanStart, nullptr);
	EXPECT_EQ(bglobal.JoinTimer, 240);
}

TEST_F(BotManager, TheAddCommandCarriesIndexInfoColourTeamAndSkill)
{
	Start(TwoBots);
	struct Case
	{
		int nextColor;
		int lastTeam;
		const char *appended;
	};
	// Colours 0 to 10 add a colour pair, while 11, -1 and 12 add none. A lastteam that names one
	// of the two teams adds a team pair followed by a newline; 2 names no team here.
	const Case cases[] = {
	    {11, 255, ""},
	    {0, 255, "\\color\\40 cf 00"},
	    {3, 255, "\\color\\8f 00 00"},
	    {10, 255, "\\color\\cf df 90"},
	    {-1, 255, ""},
	    {12, 255, ""},
	    {11, 1, "\\team\\1\n"},
	    {7, 0, "\\color\\00 00 ff\\team\\0\n"},
	    {11, 2, ""}, // no such team
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.appended);
		bot_next_color = c.nextColor;
		Def("Ash")->inuse = BOTUSE_No;
		Def("Ash")->lastteam = c.lastTeam;
		Net_ResetLocalStream();
		EXPECT_EQ(Command("addbot ash"), "");
		EXPECT_EQ(Def("Ash")->inuse, BOTUSE_Waiting);
		// Ash was read first, so it stands second in the list. The isp of
		// 300 travels as its low byte.
		EXPECT_EQ(Stream(), AddCommand(1, std::string(Def("Ash")->info.GetChars()) + c.appended, {10, 20, 30, 44}));
	}
}

TEST_F(BotManager, ARefusedRequestSendsNothing)
{
	Start(TwoBots);
	struct Case
	{
		const char *command;
		const char *printed;
	};
	// With Wren in the game and Ash waiting, no definition is free, so a request without a name
	// finds none.
	Def("Wren")->inuse = BOTUSE_Yes;
	Def("Ash")->inuse = BOTUSE_Waiting;
	const Case cases[] = {
	    {"addbot Nobody", "couldn't find Nobody in bots.cfg\n"},
	    {"addbot wren", "wren is already in the thick\n"},
	    {"addbot ash", ""}, // its command is on its way
	    {"addbot", "Couldn't spawn bot; no bot left in bots.cfg\n"},
	    {"addbot ash wren", "addbot [botname] : add a bot to the game\n"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		EXPECT_EQ(Command(c.command), c.printed);
		EXPECT_TRUE(Stream().empty());
	}

	// Both adding and removing need the settings controller flag.
	players[0].settings_controller = false;
	EXPECT_EQ(Command("addbot ash"), "Only setting controllers can add bots\n");
	EXPECT_EQ(Command("removebots"), "Only setting controllers can remove bots\n");
	players[0].settings_controller = true;
	// A request made outside a level is refused, whatever the state.
	for (int state : {int(Finale), int(FullConsole), int(DemoScreen)})
	{
		gamestate = state;
		EXPECT_EQ(Command("addbot ash"), "Bots cannot be added when not in a game!\n");
	}
	EXPECT_TRUE(Stream().empty());
}

TEST_F(BotManager, WithoutDefinitionsNoBotIsLeft)
{
	Start("");
	EXPECT_EQ(Command("addbot"), "Couldn't spawn bot; no bot left in bots.cfg\n");
	EXPECT_TRUE(Stream().empty());
}

TEST_F(BotManager, ANamelessRequestPicksAFreeDefinitionByTheBotSpawnStream)
{
	Start("{ name A } { name B } { name C } { name D }");
	Def("C")->inuse = BOTUSE_Yes;
	// Free in list order: D, B, A.
	const char *free[] = {"D", "B", "A"};
	for (uint32_t seed : {1u, 2u, 3u, 4u})
	{
		SCOPED_TRACE(seed);
		FRandom *spawn = FRandom::StaticFindRNG("BotSpawn");
		ASSERT_NE(spawn, nullptr);
		// The twin seeds the BotSpawn stream and predicts its next byte, and byte % 3 picks one of
		// the free definitions in list order. For example, a byte of 7 gives 7 % 3 = 1, which is
		// B.
		FStreamTwin twin(*spawn, seed);
		const char *expected = free[twin.Byte() % 3];
		Net_ResetLocalStream();
		EXPECT_EQ(Command("addbot"), "");
		EXPECT_EQ(Def(expected)->inuse, BOTUSE_Waiting);
		// The chosen definition is freed again so that each seed chooses among the same three.
		Def(expected)->inuse = BOTUSE_No;
	}
}

TEST_F(BotManager, ADefinitionTooLongForTheCommandIsRefusedAndStaysFree)
{
	// 512 bytes hold the text and its NUL: a definition exactly that long
	// fits, one byte more does not, nor does one that the colour pushes
	// over.
	const std::string head = "{ name Long skin ";
	Start(head + "x }");
	// The length of an info string with a one-byte skin, less that byte; adding n skin bytes then
	// gives exactly base + n.
	const size_t base = Def("Long")->info.Len() - 1;
	struct Case
	{
		size_t infoLength;
		int color;
		bool sent;
	};
	// Colour 0 adds "\\color\\40 cf 00", 15 bytes, so an info of 496 reaches 511 and fits, while
	// one of 497 reaches 512 and does not.
	const Case cases[] = {
	    {511, 11, true},
	    {512, 11, false},
	    {600, 11, false},
	    {511 - 15, 0, true},
	    {511 - 14, 0, false},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.infoLength);
		Start(head + std::string(c.infoLength - base, 'x') + " }");
		ASSERT_EQ(Def("Long")->info.Len(), c.infoLength);
		bot_next_color = c.color;
		Net_ResetLocalStream();
		const std::string printed = Command("addbot long");
		EXPECT_EQ(printed, c.sent ? "" : "Couldn't spawn bot Long: its definition is too long\n");
		EXPECT_EQ(Stream().empty(), !c.sent);
		// A refused definition stays free, so it can still be asked for.
		EXPECT_EQ(Def("Long")->inuse, c.sent ? BOTUSE_Waiting : BOTUSE_No);
	}
}

TEST_F(BotManager, AnAddedBotTakesTheLowestFreeSlotWithItsBrain)
{
	Start(TwoBots);
	// Slot 0 is the local player and slot 1 is taken, so Ash gets slot 2.
	playeringame[1] = true; // a human in slot 1
	EXPECT_EQ(Command("addbot ash"), "");
	EXPECT_EQ(RunCommands(), "Ash joined the game\n");
	ASSERT_TRUE(playeringame[2]);
	player_t &slot = players[2];
	ASSERT_NE(slot.Bot, nullptr);
	EXPECT_EQ(slot.Bot->player, &slot);
	EXPECT_EQ(slot.Bot->skill.aiming, 10);
	EXPECT_EQ(slot.Bot->skill.perfection, 20);
	EXPECT_EQ(slot.Bot->skill.reaction, 30);
	EXPECT_EQ(slot.Bot->skill.isp, 44);
	// The brain is a thinker kept under STAT_BOT, and it is the only one there.
	FThinkerIterator brains(RUNTIME_CLASS(DBot), STAT_BOT);
	EXPECT_EQ(brains.Next(), slot.Bot.Get());
	EXPECT_STREQ(slot.userinfo.GetName(), "Ash");
	EXPECT_TRUE(multiplayer);
	EXPECT_EQ(Def("Ash")->inuse, BOTUSE_Yes);
	EXPECT_EQ(bglobal.BotCount, 1);

	// Once in the game the same name is refused; another joins beside it.
	EXPECT_EQ(Command("addbot ash"), "ash is already in the thick\n") << "the name as asked for";
	SetServerVar(teamplay, true);
	EXPECT_EQ(Command("addbot wren"), "");
	const std::string joined = RunCommands();
	// Without a team of its own the bot is given one of the two.
	const size_t at = joined.find("Wren joined the ");
	ASSERT_NE(at, std::string::npos) << joined;
	const std::string team = joined.substr(at + 16);
	EXPECT_TRUE(team == "Red team\n" || team == "Blue team\n") << team;
	EXPECT_EQ(SlotOf("Wren"), 3);
	EXPECT_EQ(bglobal.BotCount, 2);
	// listbots lists Wren, added last, first.
	EXPECT_EQ(Command("listbots"), "Wren (active)\nAsh (active)\n> 2 bots\n");
}

TEST_F(BotManager, WithEverySlotTakenTheBotIsRefusedAndItsDefinitionFreed)
{
	Start(TwoBots);
	for (int i = 0; i < MAXPLAYERS; i++)
		playeringame[i] = true;
	// The request is written even though every slot is taken; the refusal comes only when the
	// command runs.
	EXPECT_EQ(Command("addbot wren"), "");
	EXPECT_EQ(RunCommands(), "The maximum of 8 players/bots has been reached\n");
	EXPECT_EQ(Def("Wren")->inuse, BOTUSE_No);
	EXPECT_EQ(bglobal.BotCount, 0);
}

TEST_F(BotManager, AnotherMachinesCommandCountsTheBotButTouchesNoDefinition)
{
	Start(TwoBots);
	// Sent by player 1 naming this machine's Ash: only the sender marks
	// its definition.
	std::vector<uint8_t> bytes = AddCommand(1, "\\name\\Ash", {1, 2, 3, 4});
	// p starts after the command byte, as Net_DoCommand expects, and must end just past the last
	// skill byte.
	uint8_t *p = bytes.data() + 1;
	FPrintCapture out;
	// The sender is player 1, not the console player 0, so this machine's Ash definition is not
	// marked. The bot is still counted, and it takes slot 1, the lowest free slot.
	Net_DoCommand(DEM_ADDBOT, &p, 1);
	EXPECT_EQ(p, bytes.data() + bytes.size());
	EXPECT_EQ(Def("Ash")->inuse, BOTUSE_No);
	EXPECT_EQ(bglobal.BotCount, 1);
	EXPECT_EQ(SlotOf("Ash"), 1);
}

TEST_F(BotManager, AnIndexPastTheListTouchesNoDefinition)
{
	// A demo recorded with more definitions than this machine has names an
	// index the list lacks: the bot still joins, and nothing else moves.
	Start(TwoBots);
	for (int index : {2, 200, 255})
	{
		SCOPED_TRACE(index);
		std::vector<uint8_t> bytes = AddCommand(index, "\\name\\Stray", {0, 0, 0, 0});
		uint8_t *p = bytes.data() + 1;
		FPrintCapture out;
		Net_DoCommand(DEM_ADDBOT, &p, consoleplayer);
		EXPECT_EQ(p, bytes.data() + bytes.size());
		EXPECT_EQ(Def("Ash")->inuse, BOTUSE_No);
		EXPECT_EQ(Def("Wren")->inuse, BOTUSE_No);
		// Each iteration's bot is removed so that the next one finds the same free slots.
		bglobal.RemoveAllBots(true);
	}
	Start("");
	std::vector<uint8_t> bytes = AddCommand(0, "\\name\\Stray", {0, 0, 0, 0});
	uint8_t *p = bytes.data() + 1;
	FPrintCapture out;
	Net_DoCommand(DEM_ADDBOT, &p, consoleplayer);
	// Even with an empty list, index 0 adds the bot and counts it.
	EXPECT_EQ(bglobal.BotCount, 1);
}

TEST_F(BotManager, RemovingAllBotsEmptiesTheirSlotsAndFreesTheDefinitions)
{
	Start(TwoBots);
	Command("addbot ash");
	Command("addbot wren");
	RunCommands();
	ASSERT_EQ(bglobal.BotCount, 2);
	const int ash = SlotOf("Ash");
	ASSERT_GE(ash, 0);
	bglobal.WantedBots = 2;
	// removebots also goes through the stream, and its message is printed when the command runs.
	EXPECT_EQ(Command("removebots"), "");
	EXPECT_EQ(RunCommands(), "Removed all bots\n");
	EXPECT_FALSE(playeringame[ash]);
	EXPECT_EQ(players[ash].Bot, nullptr);
	EXPECT_EQ(bglobal.BotCount, 0);
	EXPECT_EQ(bglobal.WantedBots, 0);
	EXPECT_EQ(Def("Ash")->inuse, BOTUSE_No);
	EXPECT_EQ(Def("Wren")->inuse, BOTUSE_No);
	EXPECT_TRUE(playeringame[0]) << "the human stays";
	FThinkerIterator brains(RUNTIME_CLASS(DBot), STAT_BOT);
	EXPECT_EQ(brains.Next(), nullptr);
	// The definitions stay listed after removal; neither is marked active.
	EXPECT_EQ(Command("listbots"), "Wren\nAsh\n> 2 bots\n");
}

TEST_F(BotManager, ABotRemovedKeepingTeamsRejoinsItsTeam)
{
	Start(TwoBots);
	Command("addbot wren");
	RunCommands();
	const int wren = SlotOf("Wren");
	ASSERT_GE(wren, 0);
	uint8_t team[] = {'\\', 't', 'e', 'a', 'm', '\\', '1', 0};
	uint8_t *p = team;
	// Sets the team through a userinfo string in the same backslash form that the info strings
	// use.
	D_ReadUserInfoStrings(wren, &p, false);
	ASSERT_EQ(players[wren].userinfo.GetTeam(), 1);
	bglobal.WantedBots = 1;
	// Removal with false keeps WantedBots and stores each bot's team in its definition's lastteam.
	bglobal.RemoveAllBots(false);
	EXPECT_EQ(bglobal.WantedBots, 1) << "kept when not removing from the list";
	EXPECT_EQ(Def("Wren")->lastteam, 1);
	Command("addbot wren");
	const std::vector<uint8_t> sent = Stream();
	const std::string text(sent.begin(), sent.end());
	// The stored team follows the info's own team 255; the joined bot ends up on team 1, so the
	// later pair wins.
	EXPECT_NE(text.find("\\team\\255\\team\\1\n"), std::string::npos);
	RunCommands();
	EXPECT_EQ(players[SlotOf("Wren")].userinfo.GetTeam(), 1);

	// Removed for good, it forgets the team.
	bglobal.RemoveAllBots(true);
	EXPECT_EQ(Def("Wren")->lastteam, 255);
}

TEST_F(BotManager, TheArbitratorPacesTheBotsWantedAtLevelStart)
{
	// The names are taken in order, one request every 80 tics from tic 81 after Init. An unknown
	// name uses its turn, prints a message and lowers WantedBots from 3 to 2.
	Start("{ name A } { name B }");
	bglobal.SpawnNames.Push("A");
	bglobal.SpawnNames.Push("Nobody");
	bglobal.SpawnNames.Push("B");
	bglobal.WantedBots = 3;
	bglobal.Init();
	std::vector<std::pair<int, std::string>> events;
	for (int tic = 1; tic <= 400; tic++)
	{
		FPrintCapture out;
		bglobal.Main();
		RunLocalNetCommands();
		const std::string text = out.Text();
		if (!text.empty())
			events.push_back({tic, text});
	}
	const std::vector<std::pair<int, std::string>> expected = {
	    {81, "A joined the game\n"},
	    {161, "couldn't find Nobody in bots.cfg\n"},
	    {241, "B joined the game\n"},
	};
	EXPECT_EQ(events, expected);
	EXPECT_EQ(bglobal.WantedBots, 2);
	EXPECT_EQ(bglobal.BotCount, 2);
}

TEST_F(BotManager, NothingIsPacedOffTheArbitratorInDemosOrOutsideALevelOrWhileFrozen)
{
	Start("{ name A }");
	struct Case
	{
		const char *name;
		void (*arrange)();
		void (*undo)();
	};
	const Case cases[] = {
	    {"another machine decides", [] { Net_Arbitrator = 1; }, [] { Net_Arbitrator = 0; }},
	    {"a demo", [] { demoplayback = true; }, [] { demoplayback = false; }},
	    {"the intermission", [] { gamestate = Intermission; }, [] { gamestate = InLevel; }},
	    {"frozen", [] { bglobal.Freeze = true; }, [] {}},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		bglobal.SpawnNames.Clear();
		bglobal.SpawnNames.Push("A");
		bglobal.WantedBots = 1;
		bglobal.Init();
		c.arrange();
		// BotThinkCycles is set to 1 so the test can see that Main clears it in every case.
		BotThinkCycles = 1;
		for (int tic = 0; tic < 200; tic++)
			bglobal.Main();
		EXPECT_EQ(BotThinkCycles, 0) << "cleared whatever happens";
		// Freeze has no undo because the next case's Init resets it, and so does TearDown.
		c.undo();
		EXPECT_TRUE(Stream().empty());
		EXPECT_EQ(bglobal.SpawnIndex, 0);
	}
}

TEST_F(BotManager, UsedUpNamesStopTheRequests)
{
	// A new game keeps the wanted count of the last one, whose names are
	// gone.
	Start("{ name A }");
	// SpawnNames is empty after SetUp, so there is no name to ask for. Main then sends nothing and
	// lowers WantedBots to 0.
	bglobal.WantedBots = 2;
	bglobal.Init();
	for (int tic = 0; tic < 400; tic++)
		bglobal.Main();
	EXPECT_TRUE(Stream().empty());
	EXPECT_EQ(bglobal.WantedBots, 0);
}

TEST_F(BotManager, TheLevelsEndKeepsDeathmatchBotsInSlotOrder)
{
	Start("{ name A } { name B }");
	Command("addbot b");
	Command("addbot a");
	RunCommands();
	bglobal.SpawnNames.Push("old");
	bglobal.WantedBots = 5;
	// Outside deathmatch, End clears the names and leaves the wanted count alone.
	bglobal.End();
	EXPECT_EQ(bglobal.SpawnNames.Size(), 0u);
	EXPECT_EQ(bglobal.WantedBots, 5) << "kept outside deathmatch";

	// The game mode waits for the next level in a level: set it as at
	// start-up.
	gamestate = Startup;
	deathmatch = 1;
	gamestate = InLevel;
	ASSERT_EQ(*deathmatch, 1);
	// In deathmatch, End lists the bots in slot order: B, added first, is in slot 1 and A in slot
	// 2. It then sets WantedBots to their number, 2.
	bglobal.End();
	ASSERT_EQ(bglobal.SpawnNames.Size(), 2u);
	EXPECT_STREQ(bglobal.SpawnNames[0].GetChars(), "B");
	EXPECT_STREQ(bglobal.SpawnNames[1].GetChars(), "A");
	EXPECT_EQ(bglobal.WantedBots, 2);
}

TEST_F(BotManager, FreezeIsACheatForSettingControllersOfANetworkGame)
{
	EXPECT_EQ(Command("freeze"), "");
	// Outside a network game, freeze goes out as a generic cheat command with the code 37.
	EXPECT_EQ(Stream(), (std::vector<uint8_t>{DEM_GENERICCHEAT, 37}));
	Net_ResetLocalStream();
	netgame = true;
	players[0].settings_controller = false;
	// In a network game, a player who is not a settings controller sends nothing and gets a
	// printed refusal.
	const std::string refused = Command("freeze");
	EXPECT_TRUE(Stream().empty());
	netgame = false;
	EXPECT_FALSE(refused.empty());
}

TEST_F(BotManager, ARebornBotThinksAfreshKeepingItsPlayerAndSkill)
{
	Start(TwoBots);
	Command("addbot ash");
	RunCommands();
	const int slot = SlotOf("Ash");
	ASSERT_GE(slot, 0);
	DBot *bot = players[slot].Bot;
	bot->respawn = 9;
	bot->roam = 4;
	bot->firstshot = false;
	bot->allround = true;
	bot->old = DVector2(3, 4);
	// Rebirth resets the per-life fields set above, but keeps the same brain, its player and its
	// skill.
	G_PlayerReborn(slot);
	EXPECT_EQ(players[slot].Bot, bot);
	EXPECT_EQ(bot->player, &players[slot]);
	EXPECT_EQ(bot->skill.aiming, 10);
	EXPECT_EQ(bot->skill.isp, 44);
	EXPECT_EQ(bot->respawn, 0);
	EXPECT_EQ(bot->roam, 0);
	EXPECT_TRUE(bot->firstshot);
	EXPECT_FALSE(bot->allround);
	EXPECT_EQ(bot->old, DVector2(0, 0));
}

TEST_F(BotManager, AControllerStaysOneThroughARebirth)
{
	// Else a single player who died could add no bot afterwards.
	G_PlayerReborn(0);
	// Rebirth keeps the flag in both directions: it neither sets nor clears it.
	EXPECT_TRUE(players[0].settings_controller);
	players[0].settings_controller = false;
	G_PlayerReborn(0);
	EXPECT_FALSE(players[0].settings_controller);
}

TEST_F(BotManager, TheVariablesHaveTheirDefaults)
{
	FBaseCVar *color = FindCVar("bot_next_color", nullptr);
	ASSERT_NE(color, nullptr);
	EXPECT_EQ(bot_next_color.GetDefault(), 11);
	// Apart from CVF_ATDEFAULT, neither variable has any flag set.
	EXPECT_EQ(color->GetFlags() & ~CVF_ATDEFAULT, 0u);
	FBaseCVar *observer = FindCVar("bot_observer", nullptr);
	ASSERT_NE(observer, nullptr);
	EXPECT_EQ(observer->GetFlags() & ~CVF_ATDEFAULT, 0u);
	EXPECT_FALSE(bot_observer.GetDefault());
}

} // namespace

// Demo files: the byte layout a recording writes, and how playback treats
// damaged and hostile files. Playback is started as the console starts it;
// the game it would go on to is not there, so a demo that is accepted ends
// at the map load ("Could not find map"), which shows how far it got.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/m_alloc.h"
#include "core/m_random.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/d_player.h"
#include "player/weaponslots.h"
#include "program/d_main.h"
#include "program/d_title.h"
#include "program/g_ticker.h"
#include "support/demo_bytes.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"

EXTERN_CVAR(Bool, demo_compress)

namespace
{

class DemoFileTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedCompress = demo_compress;
		ResetDemoState();
		// No weapon classes here: a numbering another case left may name
		// classes that are gone.
		Weapons_ntoh.Clear();
		Weapons_hton.Clear();
	}

	void TearDown() override
	{
		ResetDemoState();
		demo_compress = SavedCompress;
		// Ending a demo sets the local player's information up again.
		for (player_t &player : players)
			player.userinfo = userinfo_t();
		// Ending a playback numbers the weapons of the classes there are now.
		Weapons_ntoh.Clear();
		Weapons_hton.Clear();
		gamestate = Startup;
		advancedemo = false;
	}

	static void ResetDemoState()
	{
		M_Free(demobuffer);
		demobuffer = demo_p = demobodyend = nullptr;
		maxdemosize = 0;
		demorecording = demoplayback = stoprecording = false;
		singledemo = timingdemo = false;
		netgame = multiplayer = false;
		paused = 0;
		gamestate = FullConsole;
		gameaction = EGameAction::Nothing;
		gametic = 0;
		ticdup = 1;
		consoleplayer = 0;
		defdemoname = demoname = "";
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = i == 0;
			players[i].cmd = {};
		}
		memset(netcmds, 0, sizeof(netcmds));
		Net_ClearBuffers();
		level.MapName = "";
	}

	// One tic of the single-machine loop: the player's command and net
	// commands go where the network would put them, then the ticker runs.
	static void RunTic(int player, const usercmd_t &ucmd, const std::string &netcommands = "")
	{
		const int buf = (gametic / ticdup) % BACKUPTICS;
		netcmds[player][buf].ucmd = ucmd;
		if (!netcommands.empty())
			NetSpecs[player][buf].SetData(reinterpret_cast<const uint8_t *>(netcommands.data()), int(netcommands.size()));
		G_Ticker();
		gametic++;
	}

	// Plays the file as "playdemo" does; the recoverable error that ends the
	// attempt, or "" when there was none.
	std::string PlayFile(const std::string &bytes, std::string &printed)
	{
		Dir.Write("play.lmp", bytes);
		C_DoCommand(("playdemo \"" + Dir.File("play") + "\"").c_str());
		std::string error;
		FPrintCapture capture;
		try
		{
			G_Ticker();
		}
		catch (const CRecoverableError &err)
		{
			error = err.GetMessage();
		}
		printed = capture.Text();
		return error;
	}

	TempDir Dir;
	bool SavedCompress = true;
};

// The bytes the user-information and variable writers give for a header
// written now.
std::string UserInfoChunkData(int player)
{
	std::vector<uint8_t> buffer(0x10000);
	uint8_t *p = buffer.data();
	WriteByte(uint8_t(player), &p);
	D_WriteUserInfoStrings(player, &p, buffer.data() + buffer.size(), false);
	return std::string(reinterpret_cast<char *>(buffer.data()), size_t(p - buffer.data()));
}

std::string WeaponChunkData()
{
	std::string data = DemoBytes::Word(int(Weapons_ntoh.Size()));
	for (unsigned i = 1; i < Weapons_ntoh.Size(); i++)
		data += std::string(Weapons_ntoh[i]->TypeIdent.GetChars()) + '\0';
	return data;
}

TEST_F(DemoFileTest, AThreeTicRecordingHasThePinnedLayout)
{
	for (const bool compress : {false, true})
	{
		SCOPED_TRACE(compress ? "compressed" : "stored");
		ResetDemoState();
		demo_compress = compress;
		G_RecordDemo((Dir.File("runs\\golden")).c_str());
		EXPECT_EQ(demoname, (Dir.File("runs/golden") + ".lmp").c_str());
		EXPECT_EQ(maxdemosize, 0x20000u);
		Dir.Write("runs/placeholder", "");
		rngseed = 0x12345678;
		G_BeginRecording("MAP07");

		usercmd_t forward{};
		forward.forwardmove = 0x3200;
		RunTic(0, forward);
		RunTic(0, forward);
		players[0].DesiredFOV = 75;
		RunTic(0, forward, std::string{char(DEM_MYFOV), char(100)});
		EXPECT_EQ(players[0].DesiredFOV, 100);
		C_DoCommand("stop");
		FPrintCapture capture;
		RunTic(0, forward);
		EXPECT_EQ(capture.Text(), "Demo " + Dir.File("runs/golden.lmp") + " recorded\n");
		EXPECT_FALSE(demorecording);
		EXPECT_FALSE(stoprecording);
		EXPECT_EQ(gameaction, EGameAction::FullConsole);

		const std::string file = Dir.Read("runs/golden.lmp");
		// Every tic of the one player: a packed command (code 1, the flag
		// of forwardmove, its two bytes), an unchanged one (2), the field of
		// view (28, 100) before an unchanged one, and the end (7). Too short
		// to shrink, the body stays stored whatever the setting.
		const std::string body("\x01\x08\x32\x00\x02\x1C\x64\x02\x07", 9);
		const std::string header = DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x03", 4) + "MAP07" +
		                                                          std::string("\0\x12\x34\x56\x78\x00", 6));
		const std::string expected = DemoBytes::Form(header + DemoBytes::Chunk("UINF", UserInfoChunkData(0)) +
		                                             DemoBytes::Chunk("VARS", std::string(C_GetMassCVarString(0x44).GetChars()) + '\0') +
		                                             DemoBytes::Chunk("WEAP", WeaponChunkData()) +
		                                             DemoBytes::Chunk("COMP", DemoBytes::Long(0)) +
		                                             DemoBytes::Chunk("BODY", body));
		EXPECT_EQ(DemoBytes::Hex(file), DemoBytes::Hex(expected));
		// The header alone, as the fixture spells it: 15 bytes and a pad.
		ASSERT_GT(file.size(), 36u);
		EXPECT_EQ(DemoBytes::Hex(file.substr(0, 36)),
		    DemoBytes::Hex(std::string("FORM", 4) + DemoBytes::Long(int(file.size() - 8)) + "YDEMYDHD" +
		                   std::string("\0\0\0\x0F\x02\x1F\x02\x03MAP07\0\x12\x34\x56\x78\0\0", 20)));
	}
}

TEST_F(DemoFileTest, ANetworkGameRecordsEveryPlayerAndPlaysBackAPlayerLeaving)
{
	playeringame[1] = true;
	netgame = multiplayer = true;
	demo_compress = false;
	G_RecordDemo(Dir.File("two").c_str());
	G_BeginRecording("MAP01");
	usercmd_t turn{};
	turn.yaw = 512;
	usercmd_t forward{};
	forward.forwardmove = 0x100;
	const usercmd_t tics[3][2] = {{turn, usercmd_t{}}, {turn, forward}, {turn, forward}};
	for (int tic = 0; tic < 3; tic++)
	{
		netcmds[0][tic] = {};
		netcmds[0][tic].ucmd = tics[tic][0];
		netcmds[1][tic].ucmd = tics[tic][1];
		G_Ticker();
		gametic++;
		if (tic == 1)
		{
			// Player 1 leaves between tics 1 and 2.
			WriteByte(DEM_DROPPLAYER, &demo_p);
			WriteByte(1, &demo_p);
			playeringame[1] = false;
		}
	}
	stoprecording = true;
	G_Ticker();
	EXPECT_FALSE(demorecording);
	// A network game keeps running: no full console.
	EXPECT_EQ(gameaction, EGameAction::Nothing);

	const std::vector<DemoBytes::FChunk> chunks = DemoBytes::ReadForm(Dir.Read("two.lmp"));
	std::vector<std::string> ids;
	for (const DemoBytes::FChunk &chunk : chunks)
		ids.push_back(chunk.id);
	EXPECT_EQ(ids, (std::vector<std::string>{"YDHD", "UINF", "UINF", "NETD", "VARS", "WEAP", "COMP", "BODY"}));
	ASSERT_EQ(chunks.size(), 8u);
	EXPECT_EQ(chunks[1].data[0], 0);
	EXPECT_EQ(chunks[2].data[0], 1);
	EXPECT_EQ(chunks[3].data, "");
	// Tic 0: player 0 turns, 1 stands; tic 1: 0 unchanged, 1 moves; the
	// leave; tic 2: player 0 alone, unchanged; the end.
	std::string body = chunks[7].data;
	EXPECT_EQ(DemoBytes::Hex(body), DemoBytes::Hex(std::string("\x01\x04\x02\x00\x02"
	                                                           "\x02\x01\x08\x01\x00"
	                                                           "\x0D\x01"
	                                                           "\x02\x07",
	                                                 14)));

	// The body read back by the ticker gives each player its commands and
	// takes player 1 out at the leave.
	ResetDemoState();
	playeringame[1] = true;
	singledemo = true;
	demoplayback = true;
	demo_p = reinterpret_cast<uint8_t *>(body.data());
	demobodyend = demo_p + body.size();
	for (int tic = 0; tic < 3; tic++)
	{
		SCOPED_TRACE(tic);
		G_Ticker();
		EXPECT_EQ(players[0].cmd.ucmd.yaw, tics[tic][0].yaw);
		if (tic < 2)
		{
			EXPECT_EQ(players[1].cmd.ucmd.forwardmove, tics[tic][1].forwardmove);
		}
		EXPECT_EQ(playeringame[1], tic < 2);
	}
	FPrintCapture capture;
	G_Ticker();
	EXPECT_EQ(capture.Text(), "Demo ended.\n");
	EXPECT_FALSE(demoplayback);
	EXPECT_EQ(gameaction, EGameAction::FullConsole);
}

TEST_F(DemoFileTest, ALongRecordingGrowsItsBufferAndKeepsEveryByte)
{
	demo_compress = false;
	G_RecordDemo(Dir.File("long").c_str());
	G_BeginRecording("MAP01");
	// A save command whose description alone is larger than the buffer.
	const std::string description(200000, 'd');
	std::string save;
	save += char(DEM_SAVEGAME);
	save += "slot.qvs";
	save += '\0';
	save += description;
	save += '\0';
	// The save is carried out on the next tic outside any level, where it
	// writes nothing; the bytes are what counts here.
	usercmd_t cmd{};
	for (int tic = 0; tic < 40000; tic++)
	{
		cmd.yaw = int16_t(tic * 7 + 1);
		RunTic(0, cmd, tic == 3 ? save : "");
		gameaction = EGameAction::Nothing;
	}
	EXPECT_GT(maxdemosize, 0x40000u);
	EXPECT_EQ(maxdemosize % 0x20000, 0u);
	stoprecording = true;
	RunTic(0, cmd);

	const std::vector<DemoBytes::FChunk> chunks = DemoBytes::ReadForm(Dir.Read("long.lmp"));
	ASSERT_FALSE(chunks.empty());
	const std::string &body = chunks.back().data;
	// Each tic: code 1, the yaw flag and its two bytes; the save before
	// tic 3's command, and the end code.
	ASSERT_EQ(body.size(), 40000u * 4 + save.size() + 1);
	EXPECT_EQ(body.substr(12, save.size()), save);
	for (int tic : {0, 1, 2, 3, 20000, 39999})
	{
		const size_t at = size_t(tic) * 4 + (tic >= 3 ? save.size() : 0);
		const int yaw = int16_t(tic * 7 + 1);
		EXPECT_EQ(DemoBytes::Hex(body.substr(at, 4)),
		    DemoBytes::Hex(std::string("\x01\x04", 2) + DemoBytes::Word(yaw))) << tic;
	}
	EXPECT_EQ(body.back(), '\x07');
}

TEST_F(DemoFileTest, ACompressedBodyInflatesToTheStoredOne)
{
	std::string bodies[2];
	for (const bool compress : {false, true})
	{
		ResetDemoState();
		demo_compress = compress;
		G_RecordDemo(Dir.File(compress ? "packed" : "stored").c_str());
		G_BeginRecording("MAP01");
		usercmd_t cmd{};
		for (int tic = 0; tic < 500; tic++)
		{
			cmd.forwardmove = int16_t((tic % 3) * 0x1000);
			RunTic(0, cmd);
		}
		stoprecording = true;
		RunTic(0, cmd);
		const std::vector<DemoBytes::FChunk> chunks = DemoBytes::ReadForm(Dir.Read(compress ? "packed.lmp" : "stored.lmp"));
		ASSERT_EQ(chunks.size(), 6u);
		ASSERT_EQ(chunks[4].id, "COMP");
		const int complength = DemoBytes::ReadLong(chunks[4].data, 0);
		if (!compress)
		{
			EXPECT_EQ(complength, 0);
			bodies[0] = chunks[5].data;
			continue;
		}
		ASSERT_EQ(size_t(complength), bodies[0].size());
		EXPECT_LT(chunks[5].data.size(), bodies[0].size());
		std::string inflated(size_t(complength), '\0');
		uLongf length = uLongf(complength);
		ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &length,
		              reinterpret_cast<const Bytef *>(chunks[5].data.data()), uLong(chunks[5].data.size())),
		    Z_OK);
		bodies[1] = inflated;
	}
	EXPECT_EQ(bodies[0], bodies[1]);
}

TEST_F(DemoFileTest, AStopGivenBeforeARecordingDoesNotEndIt)
{
	C_DoCommand("stop");
	G_RecordDemo(Dir.File("later").c_str());
	G_BeginRecording("MAP01");
	RunTic(0, usercmd_t{});
	EXPECT_TRUE(demorecording);
	C_DoCommand("stop");
	RunTic(0, usercmd_t{});
	EXPECT_FALSE(demorecording);
	EXPECT_TRUE(Dir.Exists("later.lmp"));
}

TEST_F(DemoFileTest, ARecordingThatCannotBeWrittenSaysSo)
{
	G_RecordDemo(Dir.File("no/such/folder/demo").c_str());
	G_BeginRecording("MAP01");
	RunTic(0, usercmd_t{});
	FPrintCapture capture;
	EXPECT_FALSE(G_CheckDemoStatus());
	EXPECT_EQ(capture.Text(), "Demo " + Dir.File("no/such/folder/demo.lmp") + " could not be saved\n");
	EXPECT_FALSE(demorecording);
	EXPECT_EQ(demobuffer, nullptr);
}

// A demo of the given chunks, each given whole.
std::string DemoOf(std::initializer_list<std::string> chunks)
{
	std::string all;
	for (const std::string &chunk : chunks)
		all += chunk;
	return DemoBytes::Form(all);
}

std::string HeaderChunk(int version, int minimum, const std::string &map, int console = 0)
{
	return DemoBytes::Chunk("YDHD", DemoBytes::Word(version) + DemoBytes::Word(minimum) + map + '\0' +
	                                    DemoBytes::Long(0x2468) + char(console));
}

const std::string GoodHeader = HeaderChunk(543, 515, "MAP01");
const std::string GoodPlayer = DemoBytes::Chunk("UINF", std::string(1, '\0') + "\\name\\Visitor" + '\0');
const std::string GoodBody = DemoBytes::Chunk("BODY", "\x02\x07");

std::string CompressedBody(const std::string &body)
{
	uLongf length = compressBound(uLong(body.size()));
	std::string packed(length, '\0');
	compress2(reinterpret_cast<Bytef *>(packed.data()), &length, reinterpret_cast<const Bytef *>(body.data()),
	    uLong(body.size()), 9);
	packed.resize(length);
	return packed;
}

struct DemoRefusalCase
{
	const char *name;
	std::string file;
	const char *message; // printed, or the recoverable error
	bool error;
};

const std::string LongBody(600, '\x02');

const DemoRefusalCase DemoRefusalCases[] = {
    // Played alone, as the console plays it, a file that is no form at all
    // is an error.
    {"not a form", "JUNKJUNKJUNK", "Cannot play non-Thyrrel demos.\n", true},
    {"a three-byte file", "FOR", "Cannot play non-Thyrrel demos.\n", true},
    {"another form type", DemoBytes::Form("").replace(8, 4, "XDEM"), "Not a Thyrrel demo file!\n", false},
    {"a form length past the file", DemoOf({GoodHeader, GoodPlayer, GoodBody}).substr(0, 40),
        "Demo is mangled!\n", false},
    {"a form length of gigabytes",
        std::string("FORM\x7F\xFF\xFF\xF0YDEM", 12) + GoodHeader + GoodPlayer + GoodBody, "Demo is mangled!\n",
        false},
    {"a chunk past the form", DemoOf({GoodHeader, GoodPlayer, std::string("BODY\x00\x00\x00\x40\x02\x07", 10)}),
        "Demo is mangled!\n", false},
    {"a chunk of gigabytes", DemoOf({GoodHeader, std::string("VARS\x7F\xFF\xFF\xF0", 8), GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"a negative chunk length", DemoOf({GoodHeader, std::string("VARS\xFF\xFF\xFF\xF0", 8), GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"a header of 3 bytes", DemoOf({DemoBytes::Chunk("YDHD", "\x02\x1F\x02"), GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"a header without its seed", DemoOf({DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x03MAP01\0", 10)),
                                       GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"a map name cut by its chunk", DemoOf({DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x03", 4) + "MAP01"),
                                        GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"console player 12", DemoOf({HeaderChunk(543, 515, "MAP01", 12), GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"console player 8", DemoOf({HeaderChunk(543, 515, "MAP01", 8), GoodPlayer, GoodBody}),
        "Demo is mangled!\n", false},
    {"a newer minimum version", DemoOf({DemoBytes::Chunk("NETD", ""), HeaderChunk(543, 544, "MAP01"), GoodPlayer, GoodBody}),
        "Demo requires a newer version of Thyrrel!\n", false},
    {"no header", DemoOf({GoodPlayer, GoodBody}), "Demo has no header!\n", false},
    {"no player", DemoOf({GoodHeader, GoodBody}), "Demo has no players!\n", false},
    {"only player 9", DemoOf({GoodHeader, DemoBytes::Chunk("UINF", std::string("\x09\\name\\Nine", 11) + '\0'), GoodBody}),
        "Demo has no players!\n", false},
    {"no body", DemoOf({GoodHeader, GoodPlayer}), "Demo has no BODY chunk!\n", false},
    {"a negative COMP", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(-5)), GoodBody}),
        "Demo is mangled!\n", false},
    {"a short COMP", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", "\x01"), GoodBody}),
        "Demo is mangled!\n", false},
    {"a COMP shorter than the body", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(100)),
                                           DemoBytes::Chunk("BODY", CompressedBody(LongBody))}),
        "Could not decompress demo! ", false},
    {"a COMP longer than the body", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(601)),
                                          DemoBytes::Chunk("BODY", CompressedBody(LongBody))}),
        "Could not decompress demo! ", false},
    {"a COMP of gigabytes", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(0x7FFFFFF0)),
                                  DemoBytes::Chunk("BODY", CompressedBody(LongBody))}),
        "Could not decompress demo! ", false},
    {"a corrupt compressed body", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(600)),
                                        DemoBytes::Chunk("BODY", std::string(40, '\x5A'))}),
        "Could not decompress demo! ", false},
    {"an empty map without a level", DemoOf({HeaderChunk(543, 515, ""), GoodPlayer, GoodBody}),
        "Cannot play demo without its savegame\n", true},
};

TEST_F(DemoFileTest, DamagedAndHostileFilesAreRefusedAndTheGameGoesOn)
{
	for (const DemoRefusalCase &c : DemoRefusalCases)
	{
		SCOPED_TRACE(c.name);
		ResetDemoState();
		players[0].userinfo.Reset();
		std::string printed;
		const std::string error = PlayFile(c.file, printed);
		if (c.error)
		{
			EXPECT_EQ(error, c.message) << printed;
		}
		else
		{
			EXPECT_EQ(error, "") << printed;
			EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
		}
		EXPECT_NE(printed.find("Playing demo "), std::string::npos) << printed;
		// Nothing of the refused demo stays.
		EXPECT_FALSE(demoplayback);
		EXPECT_EQ(demobuffer, nullptr);
		EXPECT_TRUE(playeringame[0]);
		for (int i = 1; i < MAXPLAYERS; i++)
			EXPECT_FALSE(playeringame[i]) << i;
		EXPECT_EQ(consoleplayer, 0);
		EXPECT_FALSE(multiplayer);
		EXPECT_FALSE(netgame);
		EXPECT_STRNE(players[0].userinfo.GetName(), "Visitor");
		EXPECT_EQ(gameaction, EGameAction::Nothing);
	}
}

TEST_F(DemoFileTest, ANonDemoOfTheTitleLoopIsAMessage)
{
	Dir.Write("junk.lmp", "JUNKJUNK");
	G_DeferedPlayDemo(Dir.File("junk.lmp").c_str());
	EXPECT_FALSE(singledemo);
	FPrintCapture capture;
	G_Ticker();
	// After a line feed, at the bold level, which the console colours.
	EXPECT_NE(capture.Text().find("\n\034DCannot play non-Thyrrel demos.\n"), std::string::npos) << capture.Text();
	EXPECT_EQ(demobuffer, nullptr);
	EXPECT_FALSE(demoplayback);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

// Every cut of a good file, at each chunk's start and inside it.
TEST_F(DemoFileTest, AFileCutAnywhereIsRefused)
{
	const std::string good = DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("VARS", std::string(1, '\0')),
	    DemoBytes::Chunk("COMP", DemoBytes::Long(0)), GoodBody});
	for (size_t length = 0; length < good.size(); length++)
	{
		SCOPED_TRACE(length);
		ResetDemoState();
		std::string printed;
		const std::string error = PlayFile(good.substr(0, length), printed);
		if (length < 4)
		{
			EXPECT_EQ(error, "Cannot play non-Thyrrel demos.\n");
		}
		else
		{
			EXPECT_EQ(error, "");
			EXPECT_NE(printed.find("Demo is mangled!\n"), std::string::npos) << printed;
		}
		EXPECT_FALSE(demoplayback);
		EXPECT_EQ(demobuffer, nullptr);
	}
}

struct DemoAcceptedCase
{
	const char *name;
	std::string file;
	const char *printed;  // a message on the way, or ""
	const char *map;      // the map the playback goes on to
	bool network;
	uint32_t seed;        // the random seed the header gave
	int console;          // the console player the header gave
};

const DemoAcceptedCase DemoAcceptedCases[] = {
    {"this version", DemoOf({GoodHeader, GoodPlayer, GoodBody}), "", "MAP01", false, 0x2468, 0},
    {"an older version", DemoOf({HeaderChunk(541, 515, "MAP03"), GoodPlayer, GoodBody}),
        "Demo requires an older version of Thyrrel!\n", "MAP03", false, 0x2468, 0},
    // From version 538 on the map name ends with its NUL, here well before
    // 8 bytes.
    {"the first version with a terminated map name",
        DemoOf({HeaderChunk(538, 515, "MAP01", 1), GoodPlayer,
            DemoBytes::Chunk("UINF", std::string("\x01\\name\\Other", 12) + '\0'), GoodBody}),
        "Demo requires an older version of Thyrrel!\n", "MAP01", true, 0x2468, 1},
    // Old headers hold the map in 8 bytes, here without a terminator.
    {"an 8-byte map name", DemoOf({DemoBytes::Chunk("YDHD", std::string("\x02\x19\x02\x03", 4) + "LONGNAME" +
                                                               DemoBytes::Long(7) + '\0'),
                               GoodPlayer, GoodBody}),
        "Demo requires an older version of Thyrrel!\n", "LONGNAME", false, 7, 0},
    {"two players", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("UINF", std::string("\x01\\name\\Other", 12) + '\0'),
                        GoodBody}),
        "", "MAP01", true, 0x2468, 0},
    {"unknown chunks and variables without their end",
        DemoOf({GoodHeader, DemoBytes::Chunk("ZZZZ", "skipped"), GoodPlayer, DemoBytes::Chunk("VARS", "\\skill\\3"),
            GoodBody}),
        "", "MAP01", false, 0x2468, 0},
    {"a compressed body", DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("COMP", DemoBytes::Long(600)),
                              DemoBytes::Chunk("BODY", CompressedBody(LongBody))}),
        "", "MAP01", false, 0x2468, 0},
};

TEST_F(DemoFileTest, AcceptedFilesGoOnToTheirMap)
{
	for (const DemoAcceptedCase &c : DemoAcceptedCases)
	{
		SCOPED_TRACE(c.name);
		ResetDemoState();
		rngseed = 0;
		std::string printed;
		const std::string error = PlayFile(c.file, printed);
		if (*c.printed != '\0')
		{
			EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
		}
		if (*c.map == '\0')
		{
			EXPECT_EQ(error, "");
			EXPECT_FALSE(demoplayback);
			continue;
		}
		EXPECT_EQ(error, std::string("Could not find map ") + c.map + "\n") << printed;
		EXPECT_TRUE(demoplayback);
		EXPECT_EQ(netgame, c.network);
		EXPECT_EQ(multiplayer, c.network);
		EXPECT_EQ(playeringame[1], c.network);
		EXPECT_EQ(rngseed, c.seed);
		EXPECT_EQ(consoleplayer, c.console);
		EXPECT_TRUE(precache);
		// The error clean-up ends the playback as the main loop's does.
		singledemo = true;
		EXPECT_FALSE(G_CheckDemoStatus());
		EXPECT_FALSE(demoplayback);
		EXPECT_FALSE(netgame);
		EXPECT_FALSE(playeringame[1]);
		EXPECT_EQ(demobuffer, nullptr);
	}
}

TEST_F(DemoFileTest, ADemoStartedDuringAnotherOneGivesBackTheVariablesOfBeforeBoth)
{
	teamplay = false;
	std::string printed;
	const std::string first =
	    DemoOf({GoodHeader, GoodPlayer, DemoBytes::Chunk("VARS", std::string("\\teamplay\\true") + '\0'), GoodBody});
	EXPECT_EQ(PlayFile(first, printed), "Could not find map MAP01\n") << printed;
	ASSERT_TRUE(demoplayback);
	EXPECT_TRUE(teamplay);
	EXPECT_EQ(PlayFile(DemoOf({GoodHeader, GoodPlayer, GoodBody}), printed), "Could not find map MAP01\n") << printed;
	ASSERT_TRUE(demoplayback);
	EXPECT_FALSE(teamplay);
	singledemo = true;
	G_CheckDemoStatus();
	EXPECT_FALSE(teamplay);
	EXPECT_EQ(demobuffer, nullptr);
}

// The end of a demo that the title loop plays goes on to the loop's next
// step; only then is the result true.
TEST_F(DemoFileTest, TheEndOfATitleDemoAdvancesTheTitleLoop)
{
	Dir.Write("title.lmp", DemoOf({GoodHeader, GoodPlayer, GoodBody}));
	G_DeferedPlayDemo(Dir.File("title").c_str());
	EXPECT_THROW(G_Ticker(), CRecoverableError);
	ASSERT_TRUE(demoplayback);
	advancedemo = false;
	EXPECT_TRUE(G_CheckDemoStatus());
	EXPECT_TRUE(advancedemo);
	EXPECT_FALSE(demoplayback);
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	// Neither recording nor playing: nothing to end.
	EXPECT_FALSE(G_CheckDemoStatus());
}

TEST_F(DemoFileTest, TheConsoleCommandsRefuseDuringAGameOrARecording)
{
	struct Case
	{
		const char *command;
		bool net;
		bool recording;
		const char *printed;
		EGameAction action;
	};
	const Case cases[] = {
	    {"playdemo some", true, false, "End your current netgame first!\n", EGameAction::Nothing},
	    {"playdemo some", false, true, "End your current demo first!\n", EGameAction::Nothing},
	    {"timedemo some", true, false, "End your current netgame first!\n", EGameAction::Nothing},
	    {"playdemo", false, false, "", EGameAction::Nothing},
	    {"playdemo some", false, false, "", EGameAction::PlayDemo},
	    {"timedemo some", false, false, "", EGameAction::PlayDemo},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.command);
		ResetDemoState();
		netgame = c.net;
		demorecording = c.recording;
		FPrintCapture capture;
		C_DoCommand(c.command);
		EXPECT_EQ(capture.Text(), c.printed);
		EXPECT_EQ(gameaction, c.action);
		EXPECT_EQ(singledemo, c.action == EGameAction::PlayDemo);
		EXPECT_EQ(timingdemo, c.action == EGameAction::PlayDemo && c.command[0] == 't');
		EXPECT_EQ(singletics, timingdemo);
		singletics = false;
		netgame = demorecording = false;
	}
	// A savegame asked for first: the demo plays on top of it.
	gameaction = EGameAction::LoadGame;
	C_DoCommand("playdemo some");
	EXPECT_EQ(gameaction, EGameAction::LoadGamePlayDemo);
	EXPECT_EQ(defdemoname, "some");
	gameaction = EGameAction::Nothing;
}

} // namespace

// Demos of the project's test game, in-process: a game recorded from the
// console with scripted input, played back with "playdemo", and compared
// tic by tic; a refused demo during a level leaves the game as it was.

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "console/c_buttons.h"
#include "console/c_dispatch.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "player/weaponslots.h"
#include "program/g_ticker.h"
#include "resourcefiles/resourcefiles_testing.h"
#include "support/archive_builder.h"
#include "support/demo_bytes.h"
#include "support/print_capture.h"
#include "support/temp_dir.h"
#include "testgame_session_testing.h"

EXTERN_CVAR(Bool, demo_compress)

namespace
{

// What a tic left behind, to compare a recording with its playback.
struct FDemoTicState
{
	usercmd_t ucmd;
	int paused;
	DVector3 pos;
	DAngle angle;
};

class DemoTestGameTest : public TestGameSessionTest
{
protected:
	void SetUp() override
	{
		TestGameSessionTest::SetUp();
		SavedCompress = demo_compress;
		gametic = 0;
		ticdup = 1;
		paused = 0;
		// The local player is in the game from start-up on, as the network
		// set-up of a single machine puts it.
		consoleplayer = 0;
		playeringame[0] = true;
		D_SetupUserInfo();
		// Start-up numbers the weapons once the classes are built.
		P_SetupWeapons_ntohton();
	}

	void TearDown() override
	{
		ResetButtonStates();
		if (demorecording || demoplayback)
			G_CheckDemoStatus();
		demo_compress = SavedCompress;
		singledemo = false;
		stoprecording = false;
		paused = 0;
		gametic = 0;
		Net_ClearBuffers();
		for (player_t &player : players)
			player.userinfo = userinfo_t();
		// The session's classes go with it.
		Weapons_ntoh.Clear();
		Weapons_hton.Clear();
		TestGameSessionTest::TearDown();
	}

	void StartMap(const char *map)
	{
		C_DoCommand(FStringf("map %s", map).GetChars());
		G_Ticker();
		G_Ticker();
		ASSERT_EQ(gamestate, InLevel);
	}

	static FDemoTicState TicState()
	{
		FDemoTicState state{players[0].cmd.ucmd, paused, {}, {}};
		if (players[0].mo != nullptr)
		{
			state.pos = players[0].mo->pos;
			state.angle = players[0].mo->angle;
		}
		return state;
	}

	// The input of tic number tic: held keys, a pause and its end, and the
	// use of every item.
	static void ScriptInput(int tic)
	{
		switch (tic)
		{
		case 5: C_DoCommand("+forward"); break;
		case 30: C_DoCommand("+right"); break;
		case 50: C_DoCommand("-right"); break;
		case 70: C_DoCommand("pause"); break;
		case 80: C_DoCommand("pause"); break;
		case 90: C_DoCommand("+moveleft"); break;
		case 120: C_DoCommand("-moveleft"); break;
		case 140: C_DoCommand("invuseall"); break;
		case 150: C_DoCommand("-forward"); C_DoCommand("+left"); break;
		case 170: C_DoCommand("-left"); break;
		default: break;
		}
	}

	// One tic of the single-machine loop: the local command is built from
	// the input and its net commands are buffered as the network buffers
	// them; the ticker runs. The net commands go to netcommands.
	static void RunLiveTic(std::string &netcommands)
	{
		const int buf = (gametic / ticdup) % BACKUPTICS;
		Net_ResetLocalStream();
		G_BuildTiccmd(&netcmds[0][buf]);
		const TArray<uint8_t> &stream = Net_LocalStream();
		netcommands.assign(reinterpret_cast<const char *>(stream.Data()), stream.Size());
		NetSpecs[0][buf].SetData(stream.Data(), int(stream.Size()));
		Net_ResetLocalStream();
		G_Ticker();
		gametic++;
	}

	// Records 200 scripted tics of MAP01 to file.
	void RecordScripted(const std::string &file, std::vector<FDemoTicState> &states,
	    std::vector<std::string> &netcommands)
	{
		C_DoCommand(("recordmap \"" + file + "\" MAP01").c_str());
		ASSERT_EQ(gameaction, EGameAction::RecordDemo);
		std::string none;
		RunLiveTic(none);
		ASSERT_TRUE(demorecording);
		ASSERT_EQ(gamestate, InLevel);
		states.push_back(TicState());
		netcommands.push_back(none);
		for (int tic = 0; tic < 200; tic++)
		{
			ScriptInput(tic);
			std::string commands;
			RunLiveTic(commands);
			states.push_back(TicState());
			netcommands.push_back(commands);
		}
		ResetButtonStates();
		C_DoCommand("stop");
		FPrintCapture capture;
		std::string none2;
		RunLiveTic(none2);
		EXPECT_EQ(capture.Text(), "Demo " + file + " recorded\n");
		EXPECT_FALSE(demorecording);
		// Outside a network game the full console comes up.
		EXPECT_EQ(gameaction, EGameAction::FullConsole);
		G_Ticker();
		EXPECT_EQ(gamestate, FullConsole);
	}

	bool SavedCompress = true;
	TempDir Dir;
};

// The net commands of each tic of a body, in order.
std::vector<std::string> BodyNetCommands(std::string body)
{
	std::vector<std::string> tics;
	std::string current;
	uint8_t *p = reinterpret_cast<uint8_t *>(body.data());
	uint8_t *const end = p + body.size();
	while (p < end)
	{
		const int code = *p++;
		if (code == DEM_STOP)
			break;
		if (code == DEM_USERCMD || code == DEM_EMPTYUSERCMD)
		{
			if (code == DEM_USERCMD)
			{
				usercmd_t cmd{};
				if (UnpackUserCmd(&cmd, &cmd, &p, end) < 0)
					break;
			}
			tics.push_back(current);
			current.clear();
			continue;
		}
		uint8_t *args = p;
		if (!Net_SkipCommand(code, &args, end))
			break;
		current += char(code);
		current.append(reinterpret_cast<char *>(p), size_t(args - p));
		p = args;
	}
	return tics;
}

// The body of a demo file, inflated when it is compressed.
std::string DemoFileBody(const std::string &file, bool &compressed)
{
	const std::vector<DemoBytes::FChunk> chunks = DemoBytes::ReadForm(file);
	std::string body;
	int complength = 0;
	for (const DemoBytes::FChunk &chunk : chunks)
	{
		if (chunk.id == "COMP")
			complength = DemoBytes::ReadLong(chunk.data, 0);
		if (chunk.id == "BODY")
			body = chunk.data;
	}
	compressed = complength != 0;
	if (!compressed)
		return body;
	std::string inflated(size_t(complength), '\0');
	uLongf length = uLongf(complength);
	EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &length,
	              reinterpret_cast<const Bytef *>(body.data()), uLong(body.size())),
	    Z_OK);
	return inflated;
}

TEST_F(DemoTestGameTest, ARecordedGamePlaysBackTicForTic)
{
	ASSERT_EQ(Error, "") << Printed;
	for (const bool compress : {true, false})
	{
		SCOPED_TRACE(compress ? "compressed" : "stored");
		demo_compress = compress;
		const std::string file = Dir.File(compress ? "packed.lmp" : "stored.lmp");
		std::vector<FDemoTicState> recorded;
		std::vector<std::string> netcommands;
		RecordScripted(file, recorded, netcommands);
		if (HasFatalFailure())
			return;

		bool compressed = false;
		const std::vector<std::string> bodycommands = BodyNetCommands(DemoFileBody(Dir.Read(compress ? "packed.lmp" : "stored.lmp"), compressed));
		EXPECT_EQ(compressed, compress);
		// Every tic's net commands are in the body as the tic had them: the
		// pause, its end and the item use among them.
		EXPECT_EQ(bodycommands, netcommands);
		int pauses = 0;
		for (const std::string &commands : netcommands)
			pauses += commands.find(char(DEM_PAUSE)) != std::string::npos;
		EXPECT_EQ(pauses, 2);

		C_DoCommand(("playdemo \"" + file + "\"").c_str());
		std::vector<FDemoTicState> played;
		{
			FPrintCapture capture;
			for (int tic = 0; tic < 400 && (tic == 0 || demoplayback); tic++)
			{
				G_Ticker();
				gametic++;
				if (demoplayback)
					played.push_back(TicState());
				if (tic == 0)
				{
					EXPECT_TRUE(demoplayback);
					EXPECT_FALSE(usergame);
					EXPECT_TRUE(precache);
				}
			}
			const std::string text = capture.Text();
			EXPECT_NE(text.find("Playing demo " + file.substr(0, file.size() - 4)), std::string::npos) << text;
			EXPECT_NE(text.find("Demo ended.\n"), std::string::npos) << text;
		}
		EXPECT_FALSE(demoplayback);
		EXPECT_EQ(gameaction, EGameAction::FullConsole);
		ASSERT_EQ(played.size(), recorded.size());
		for (size_t i = 0; i < played.size(); i++)
		{
			SCOPED_TRACE(i);
			EXPECT_EQ(played[i].ucmd.buttons, recorded[i].ucmd.buttons);
			EXPECT_EQ(played[i].ucmd.yaw, recorded[i].ucmd.yaw);
			EXPECT_EQ(played[i].ucmd.forwardmove, recorded[i].ucmd.forwardmove);
			EXPECT_EQ(played[i].ucmd.sidemove, recorded[i].ucmd.sidemove);
			EXPECT_EQ(played[i].paused, recorded[i].paused);
			EXPECT_EQ(played[i].pos, recorded[i].pos);
			EXPECT_EQ(played[i].angle, recorded[i].angle);
			if (HasFailure())
				break;
		}
		// The game moved: the comparison is not of a standing player.
		EXPECT_NE(recorded.front().pos, recorded.back().pos);
		G_Ticker();
		paused = 0;
	}
}

TEST_F(DemoTestGameTest, ARefusedDemoDuringALevelLeavesThePlayersAsTheyWere)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP01");
	AActor *pawn = players[0].mo;
	ASSERT_NE(pawn, nullptr);
	const FString name = players[0].userinfo.GetName();
	// A newer minimum version, after chunks that make the demo a network
	// game of two other players.
	const std::string file = DemoBytes::Form(
	    DemoBytes::Chunk("NETD", "") + DemoBytes::Chunk("UINF", std::string("\x01\\name\\Visitor", 14) + '\0') +
	    DemoBytes::Chunk("UINF", std::string("\x03\\name\\Guest", 12) + '\0') +
	    DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x20MAP01\0\0\0\0\0\x02", 15)) +
	    DemoBytes::Chunk("BODY", "\x02\x07"));
	Dir.Write("newer.lmp", file);
	C_DoCommand(("playdemo \"" + Dir.File("newer.lmp") + "\"").c_str());
	FPrintCapture capture;
	G_Ticker();
	EXPECT_NE(capture.Text().find("Demo requires a newer version of Thyrrel!\n"), std::string::npos)
	    << capture.Text();
	EXPECT_FALSE(demoplayback);
	EXPECT_EQ(demobuffer, nullptr);
	EXPECT_TRUE(playeringame[0]);
	for (int i = 1; i < MAXPLAYERS; i++)
		EXPECT_FALSE(playeringame[i]) << i;
	EXPECT_EQ(consoleplayer, 0);
	EXPECT_FALSE(multiplayer);
	EXPECT_FALSE(netgame);
	EXPECT_STREQ(players[0].userinfo.GetName(), name.GetChars());
	EXPECT_EQ(players[0].mo, pawn);
	EXPECT_EQ(gamestate, InLevel);
	// The level goes on with its player.
	const int time = level.maptime;
	G_Ticker();
	EXPECT_EQ(level.maptime, time + 1);
}

// A demo recorded on top of a savegame has no map: it plays on the level
// that is there. Its body is cut inside a command, which ends it.
TEST_F(DemoTestGameTest, ADemoWithoutAMapPlaysOnTheLevelAndACutBodyEndsIt)
{
	ASSERT_EQ(Error, "") << Printed;
	StartMap("MAP01");
	const std::string header = DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x03\0\0\0\0\0\0", 10));
	const std::string player = DemoBytes::Chunk("UINF", std::string(1, '\0') + "\\name\\Visitor" + '\0');
	// Two tics walking, then a packed command cut after its flag byte.
	const std::string body("\x01\x08\x19\x00\x02\x01\x08", 7);
	Dir.Write("cut.lmp", DemoBytes::Form(header + player + DemoBytes::Chunk("BODY", body)));
	const DVector3 start = players[0].mo->pos;
	C_DoCommand(("playdemo \"" + Dir.File("cut.lmp") + "\"").c_str());
	FPrintCapture capture;
	G_Ticker();
	EXPECT_TRUE(demoplayback);
	EXPECT_EQ(players[0].cmd.ucmd.forwardmove, 0x1900);
	EXPECT_STREQ(players[0].userinfo.GetName(), "Visitor");
	G_Ticker();
	EXPECT_TRUE(demoplayback);
	G_Ticker();
	EXPECT_FALSE(demoplayback);
	EXPECT_NE(capture.Text().find("Demo ended.\n"), std::string::npos) << capture.Text();
	EXPECT_NE(players[0].mo->pos, start);
	// The local player's settings are back.
	EXPECT_STRNE(players[0].userinfo.GetName(), "Visitor");
}

// A demo shipped as a lump of a mod's archive, found by its short name.
class DemoLumpTestGameTest : public DemoTestGameTest
{
protected:
	std::vector<std::string> ExtraFiles() override
	{
		const std::string header = DemoBytes::Chunk("YDHD", std::string("\x02\x1F\x02\x03MAP01\0\0\0\0\x05\0", 15));
		const std::string player = DemoBytes::Chunk("UINF", std::string(1, '\0') + "\\name\\Runner" + '\0');
		// Three tics walking, then the end.
		const std::string body("\x01\x08\x32\x00\x02\x02\x07", 7);
		const std::string demo = DemoBytes::Form(header + player + DemoBytes::Chunk("BODY", body));
		WadBuilder mod;
		mod.Lump("RUNDEMO", Bytes(demo.begin(), demo.end()));
		return {WriteArchive(LumpDir, "demo.wad", mod.Build())};
	}

	TempDir LumpDir;
};

TEST_F(DemoLumpTestGameTest, ADemoLumpPlaysOnItsMap)
{
	ASSERT_EQ(Error, "") << Printed;
	C_DoCommand("playdemo rundemo");
	FPrintCapture capture;
	G_Ticker();
	ASSERT_TRUE(demoplayback) << capture.Text();
	ASSERT_EQ(gamestate, InLevel);
	EXPECT_EQ(level.MapName, "MAP01");
	EXPECT_STREQ(players[0].userinfo.GetName(), "Runner");
	EXPECT_EQ(rngseed, 5u);
	ASSERT_NE(players[0].mo, nullptr);
	const DVector3 start = players[0].mo->pos;
	G_Ticker();
	G_Ticker();
	EXPECT_TRUE(demoplayback);
	EXPECT_NE(players[0].mo->pos, start);
	G_Ticker();
	EXPECT_FALSE(demoplayback);
	const std::string text = capture.Text();
	EXPECT_NE(text.find("Playing demo rundemo\n"), std::string::npos) << text;
	EXPECT_NE(text.find("Demo ended.\n"), std::string::npos) << text;
}

} // namespace

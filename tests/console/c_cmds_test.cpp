// The game, cheat and map commands: the net commands they write, their
// refusals and usage messages, and the game-flow requests they make.

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "core/stringtable.h"
#include "core/version.h"
#include "gamecmds_testing.h"
#include "gameflow/d_dmflags.h"
#include "platform/i_system.h"
#include "resourcefiles/w_wad.h"
#include "support/archive_builder.h"
#include "support/temp_dir.h"
#include "support/texture_builder.h"
#include "support/zip_builder.h"
#include "textures/r_sky.h"
#include "textures/textures.h"
#include "video/gi.h"

namespace
{

using Bytes8 = std::vector<uint8_t>;

// Pairs one console command with the exact bytes it must leave on the local stream and the text it
// must print. Printed defaults to empty, so a case that leaves it out also checks that the command
// prints nothing.
struct Case
{
	const char *command;
	Bytes8 bytes;
	const char *printed = "";
};

class CmdsTest : public GameCommandTest
{
protected:
	// Unloads the archives from LoadMaps and clears the gameinfo flags set by the wostum test,
	// then lets the base fixture undo the rest.
	void TearDown() override
	{
		Wads.DeleteAll();
		gameinfo.flags = 0;
		GameCommandTest::TearDown();
	}

	// The stream is emptied before each case, so bytes are checked per command and never pile up
	// across the list.
	void RunCases(const std::vector<Case> &cases)
	{
		for (const Case &c : cases)
		{
			Net_ResetLocalStream();
			EXPECT_EQ(RunCmd(c.command), c.printed) << c.command;
			EXPECT_EQ(NetBytes(), c.bytes) << c.command;
		}
	}

	// A WAD with binary maps (MAP01 with every lump, MAP02 and E1M1 with the
	// required ones), a text map MAP03, a marker NOTMAP that lacks required
	// lumps, and last a text map BROKEN without its ENDMAP; then a zip with
	// a WAD stored as a map file (MAP12) and a map file that is no WAD (MAP11).
	void LoadMaps()
	{
		WadBuilder wad;
		wad.Marker("MAP01");
		for (const char *name : { "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
		         "REJECT", "BLOCKMAP", "BEHAVIOR" })
			wad.Lump(name, 4);
		for (const char *map : { "MAP02", "E1M1" })
		{
			wad.Marker(map);
			for (const char *name : { "THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SECTORS" })
				wad.Lump(name, 4);
		}
		// MAP03 ends properly with ENDMAP, unlike BROKEN below.
		wad.Marker("MAP03").Lump("TEXTMAP", 8).Lump("ZNODES", 4).Lump("ENDMAP", 0);
		wad.Marker("NOTMAP").Lump("THINGS", 4).Lump("LINEDEFS", 4).Lump("SECTORS", 4).Lump("PLAYPAL", 4);
		// BROKEN is added last, so no later lump can come after its TEXTMAP and ZNODES.
		wad.Marker("BROKEN").Lump("TEXTMAP", 8).Lump("ZNODES", 4);
		// The inner WAD is stored uncompressed in the zip under maps/ and is found by the file
		// name map12. map11 holds plain text, so looking it up as a map fails.
		Bytes mapwad = WadBuilder().Marker("MAP12").Lump("TEXTMAP", 4).Lump("ENDMAP", 0).Build();
		Bytes zip = ZipBuilder().Stored("maps/map12.map", mapwad).Stored("maps/map11.map", TextBytes("no wad")).Build();

		TArray<FString> files;
		for (const auto &[name, bytes] : { std::pair<const char *, Bytes>("maps.wad", wad.Build()),
		         std::pair<const char *, Bytes>("maps.pk3", zip) })
		{
			std::string path = Dir.File(name);
			// The archives are written to disk because InitMultipleFiles takes paths.
			FILE *f = fopen(path.c_str(), "wb");
			fwrite(bytes.data(), 1, bytes.size(), f);
			fclose(f);
			files.Push(FString(path.c_str()));
		}
		// Anything printed while loading is captured and dropped, so it does not mix into the
		// output the cases compare.
		testing::internal::CaptureStdout();
		Wads.InitMultipleFiles(files);
		testing::internal::GetCapturedStdout();
	}

	// Per-test directory that holds the archives, the exec scripts and the exit log.
	TempDir Dir;
};

//==========================================================================
//
// Cheats and the cheat gate
//
//==========================================================================

TEST_F(CmdsTest, CheatsWriteTheirNumbers)
{
	// Each plain cheat writes byte 10 followed by its own number. morphme with a class name
	// switches to command 43 and sends the name as a string.
	RunCases({
		{ "god", { 10, 0 } },
		{ "god2", { 10, 52 } },
		{ "palke", { 10, 18 } },
		{ "buddha", { 10, 49 } },
		{ "buddha2", { 10, 51 } },
		{ "notarget", { 10, 2 } },
		{ "fly", { 10, 21 } },
		{ "noclip", { 10, 1 } },
		{ "noclip2", { 10, 50 } },
		{ "powerup", { 10, 23 } },
		{ "morphme", { 10, 22 } },
		{ "morphme PigPlayer", NetCommand(43).String("PigPlayer") },
		{ "anubis", { 10, 31 } },
		{ "resurrect", { 10, 35 } },
		{ "thaw", { 10, 36 } },
	});
}

TEST_F(CmdsTest, GateRefusesWhereCheatsAreOff)
{
	// One combination of the four inputs the cheat gate reads, with whether god should be refused.
	struct Situation
	{
		bool netgame;
		int deathmatch;
		bool skillDisables;
		bool svCheats;
		bool refused;
	};
	// Cheats pass in a single-player, non-deathmatch game on a skill that allows them. A net game,
	// deathmatch or a DisableCheats skill each refuses on its own. The last two rows show that
	// sv_cheats lets cheats through despite all three.
	const Situation situations[] = {
		{ false, 0, false, false, false },
		{ true, 0, false, false, true },
		{ false, 1, false, false, true },
		{ false, 0, true, false, true },
		{ true, 1, true, true, false },
		{ false, 0, true, true, false },
	};
	for (const Situation &s : situations)
	{
		SCOPED_TRACE(testing::Message() << s.netgame << s.deathmatch << s.skillDisables << s.svCheats);
		netgame = s.netgame;
		SetInt(deathmatch, s.deathmatch);
		// A single skill at index 0, chosen by gameskill 0, so the gate reads exactly this
		// DisableCheats value.
		AllSkills.Clear();
		FSkillInfo skill;
		skill.DisableCheats = s.skillDisables;
		AllSkills.Push(skill);
		SetInt(gameskill, 0);
		SetBool(sv_cheats, s.svCheats);

		Net_ResetLocalStream();
		if (s.refused)
		{
			EXPECT_EQ(RunCmd("god"), "sv_cheats must be true to enable this command.\n");
			EXPECT_TRUE(NetBytes().empty());
		}
		else
		{
			EXPECT_EQ(RunCmd("god"), "");
			EXPECT_EQ(NetBytes(), Bytes8({ 10, 0 }));
		}

		// With false, CheckCheatmode returns the same verdict as the god command but prints
		// nothing.
		testing::internal::CaptureStdout();
		EXPECT_EQ(CheckCheatmode(false), s.refused);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	}
	// Restores gameskill to 2 for the tests that follow.
	SetInt(gameskill, 2);
}

TEST_F(CmdsTest, GiveAndTakeWriteClassAndAmount)
{
	// A missing or non-numeric amount is sent as 0 rather than left out. With no class name
	// nothing is sent and nothing is printed.
	RunCases({
		{ "give Shotgun 5", NetCommand(11).String("Shotgun").Long(5) },
		{ "give Shotgun", NetCommand(11).String("Shotgun").Long(0) },
		{ "give Shotgun lots", NetCommand(11).String("Shotgun").Long(0) },
		{ "give", {} },
		{ "take Shotgun -3", NetCommand(47).String("Shotgun").Long(-3) },
		// A 32-bit strtol saturates.
		{ "give Shotgun 99999999999", NetCommand(11).String("Shotgun").Long(INT_MAX) },
		{ "take Shotgun -99999999999", NetCommand(47).String("Shotgun").Long(INT_MIN) },
	});
	// In a net game with sv_cheats off, the same give is refused and nothing is queued.
	netgame = true;
	RunCases({ { "give Shotgun 5", {}, "sv_cheats must be true to enable this command.\n" } });
}

TEST_F(CmdsTest, ChaseInDemoFlipsEveryPlayersCamera)
{
	// During demo playback chase is handled locally. It toggles chasedemo and sets or clears the
	// chase-camera bit on every player without sending anything.
	demoplayback = true;
	gamestate = FullConsole;
	SetBool(chasedemo, false);
	// The 0x1 bit shows that other cheat bits survive. Adding the chase bit gives 0x21, so
	// CHEAT_CHASECAM is 0x20, and the second chase goes back to 0x1.
	players[3].cheats = 0x1;

	RunCases({ { "chase", {} } });
	EXPECT_TRUE(chasedemo);
	for (const player_t &player : players)
		EXPECT_TRUE(player.cheats & CHEAT_CHASECAM);
	EXPECT_EQ(players[3].cheats, 0x21);

	RunCases({ { "chase", {} } });
	EXPECT_FALSE(chasedemo);
	for (const player_t &player : players)
		EXPECT_FALSE(player.cheats & CHEAT_CHASECAM);
	EXPECT_EQ(players[3].cheats, 0x1);
}

TEST_F(CmdsTest, ChaseOutsideDemosIsACheatOfTheLevel)
{
	// In the fixture's starting game state, chase is sent as cheat number 20.
	RunCases({ { "chase", { 10, 20 } } });

	gamestate = Intermission;
	// At intermission chase sends nothing and prints nothing.
	RunCases({ { "chase", {} } });

	// Deathmatch refuses it unless its rules allow the chase camera.
	gamestate = InLevel;
	SetInt(deathmatch, 1);
	RunCases({ { "chase", {}, "sv_cheats must be true to enable this command.\n" } });
	SetInt(dmflags2, DF2_CHASECAM);
	RunCases({ { "chase", { 10, 20 } } });
	// 0x20 is a different dmflags2 bit, so the gate looks for DF2_CHASECAM itself and not for any
	// nonzero value.
	SetInt(dmflags2, 0x20);
	RunCases({ { "chase", {}, "sv_cheats must be true to enable this command.\n" } });
	SetInt(dmflags2, 0);

	// Cooperative network games do not ask the gate.
	SetInt(deathmatch, 0);
	// Deathmatch is off again here, so only netgame differs from the first case.
	netgame = true;
	RunCases({ { "chase", { 10, 20 } } });
}

//==========================================================================
//
// Scripts and specials
//
//==========================================================================

TEST_F(CmdsTest, PukeWritesScriptAndArguments)
{
	const char *usage = "Usage: puke <script> [arg1] [arg2] [arg3] [arg4]\n";
	// A negative script number selects command 40 and is sent as its absolute value, so -5 goes
	// out as 5; positive numbers use 32. A count byte comes next, then each argument as a 32-bit
	// value. Script 0 and non-numeric text send nothing and print nothing. No script, or more than
	// four arguments, prints the usage.
	RunCases({
		{ "puke -5 1 2", NetCommand(40).Word(5).Byte(2).Long(1).Long(2) },
		{ "puke 7", NetCommand(32).Word(7).Byte(0) },
		{ "puke 7 1 2 3 -4", NetCommand(32).Word(7).Byte(4).Long(1).Long(2).Long(3).Long(-4) },
		{ "puke 32767", NetCommand(32).Word(32767).Byte(0) },
		{ "puke -32767", NetCommand(40).Word(32767).Byte(0) },
		{ "puke 0", {} },
		{ "puke text", {} },
		{ "puke", {}, usage },
		{ "puke 1 2 3 4 5 6", {}, usage },
		// Numbers that do not fit the 16-bit field are refused, not wrapped.
		{ "puke 70000", {}, usage },
		{ "puke 32768", {}, usage },
		{ "puke -32768", {}, usage },
		{ "puke -2147483648", {}, usage },
		{ "puke -99999999999", {}, usage },
	});
}

TEST_F(CmdsTest, PukenameWritesFlagsAndAtMostFourArguments)
{
	const char *usage = "Usage: pukename \"<script>\" [\"always\"] [arg1] [arg2] [arg3] [arg4]\n";
	// The flag byte holds the argument count in its low bits and 0x80 for always, matched whatever
	// its case, so always with four arguments gives 0x84. Without always, a fifth argument is
	// dropped. With always, a fifth argument prints the usage.
	RunCases({
		{ "pukename n 1 2 3 4 5", NetCommand(65).String("n").Byte(4).Long(1).Long(2).Long(3).Long(4) },
		{ "pukename n always 1 2 3 4", NetCommand(65).String("n").Byte(0x84).Long(1).Long(2).Long(3).Long(4) },
		{ "pukename \"my script\" ALWAYS", NetCommand(65).String("my script").Byte(0x80) },
		{ "pukename n", NetCommand(65).String("n").Byte(0) },
		{ "pukename n always 1 2 3 4 5", {}, usage },
		{ "pukename", {}, usage },
	});
}

TEST_F(CmdsTest, SpecialByNumberOrName)
{
	const char *usage = "Usage: special <special-name> [arg1] [arg2] [arg3] [arg4] [arg5]\n";
	// A number is sent unchanged: 80 and 255 pass, 300 is refused. A name is matched whatever its
	// case, so door_open is sent as 11 and Floor_Stop as 275. Each named special's minimum
	// argument count is checked. A count byte and 32-bit arguments follow, as for puke.
	RunCases({
		{ "special 80 1", NetCommand(62).Word(80).Byte(1).Long(1) },
		{ "special 255", NetCommand(62).Word(255).Byte(0) },
		{ "special door_open 1 2 3", NetCommand(62).Word(11).Byte(3).Long(1).Long(2).Long(3) },
		{ "special Floor_Stop 9 1 2 3 4", NetCommand(62).Word(275).Byte(5).Long(9).Long(1).Long(2).Long(3).Long(4) },
		{ "special 300", {}, "Bad special number\n" },
		{ "special NoSuchSpecial", {}, "Unknown special\n" },
		// Specials only map lines may carry cannot be named.
		{ "special Polyobj_StartLine 1", {}, "Unknown special\n" },
		{ "special Door_Open 1", {}, "Door_Open needs at least 2 arguments\n" },
		{ "special Floor_Stop", {}, "Floor_Stop needs at least 1 argument\n" },
		{ "special", {}, usage },
		{ "special 80 1 2 3 4 5 6", {}, usage },
	});
}

TEST_F(CmdsTest, WarpWritesPositionInsideALevel)
{
	const char *usage = "Usage: warp <x> <y> [z]\n";
	// x and y are required. A missing z is sent as 0x8000, the same word that an explicit -32768
	// produces.
	RunCases({
		{ "warp 10 20", NetCommand(35).Word(10).Word(20).Word(0x8000) },
		{ "warp -10 20 30", NetCommand(35).Word(-10).Word(20).Word(30) },
		{ "warp -32768 32767 -32768", NetCommand(35).Word(-32768).Word(32767).Word(-32768) },
		{ "warp 10", {}, usage },
		{ "warp 1 2 3 4", {}, usage },
		// Coordinates that do not fit the 16-bit fields are refused.
		{ "warp 40000 0", {}, usage },
		{ "warp 0 -32769", {}, usage },
		{ "warp 0 0 32768", {}, usage },
	});
	// Outside a level, warp reports this and sends nothing.
	gamestate = FullConsole;
	RunCases({ { "warp 10 20", {}, "You can only warp inside a level.\n" } });
	// Still outside a level, but the gate's message is printed instead of the level message, so
	// the cheat gate is checked first.
	netgame = true;
	RunCases({ { "warp 10 20", {}, "sv_cheats must be true to enable this command.\n" } });
}

//==========================================================================
//
// Maps
//
//==========================================================================

TEST_F(CmdsTest, ChangemapChecksTheCallerAndTheMap)
{
	// Until a player is spawned and usergame is set, changemap sends nothing and points to the map
	// command.
	LoadMaps();
	const char *usage = "Usage: changemap <map name> [position]\n";
	const char *notInGame = "Use the map command when not in a game.\n";

	RunCases({ { "changemap MAP01", {}, notInGame } });
	SpawnPlayer();
	usergame = false;
	RunCases({ { "changemap MAP01", {}, notInGame } });
	usergame = true;

	// These give the shorthands their targets: * becomes MAP02, + becomes MAP01 and +$ becomes
	// MAP03.
	level.MapName = "MAP02";
	level.NextMap = "MAP01";
	level.NextSecretMap = "MAP03";
	// With a position, command 29 replaces 14, and the position byte comes before the name. The
	// name is sent as typed, so map01 stays lower case. NOTMAP lacks the required lumps and MAP11
	// is no WAD, so both are reported as missing.
	RunCases({
		{ "changemap MAP01", NetCommand(14).String("MAP01") },
		{ "changemap map01 3", NetCommand(29).Byte(3).String("map01") },
		{ "changemap MAP03 255", NetCommand(29).Byte(255).String("MAP03") },
		{ "changemap *", NetCommand(14).String("MAP02") },
		{ "changemap +", NetCommand(14).String("MAP01") },
		{ "changemap +$", NetCommand(14).String("MAP03") },
		{ "changemap E1M1", NetCommand(14).String("E1M1") },
		{ "changemap NOPE", {}, "No map NOPE\n" },
		{ "changemap NOTMAP", {}, "No map NOTMAP\n" },
		{ "changemap MAP12", NetCommand(14).String("MAP12") },
		{ "changemap MAP11", {}, "No map MAP11\n" },
		{ "changemap", {}, usage },
		// The position travels as one byte.
		{ "changemap MAP01 256", {}, usage },
		{ "changemap MAP01 -1", {}, usage },
		// An error while looking at the map is reported, nothing is sent.
		{ "changemap BROKEN", {}, "Invalid map definition for BROKEN" },
	});

	// Without a usable next map the argument is a map name.
	level.NextMap = "enDSeQ0001";
	// With a next map that is not a loaded map and no secret map, the shorthands are not expanded
	// and are looked up as names.
	level.NextSecretMap = "";
	RunCases({
		{ "changemap +", {}, "No map +\n" },
		{ "changemap +$", {}, "No map +$\n" },
	});

	// In a net game the map is changed only by a player marked settings_controller; marking player
	// 0 lets the same command through.
	netgame = true;
	RunCases({ { "changemap MAP01", {}, "Only setting controllers can change the map.\n" } });
	players[0].settings_controller = true;
	RunCases({ { "changemap MAP01", NetCommand(14).String("MAP01") } });
}

TEST_F(CmdsTest, WostumJumpsToNumberedMaps)
{
	LoadMaps();
	// The message comes from the string table, so it is given a known text here.
	GStrings.SetString("STSTR_CLEV", "Changing Level...");

	// The two digits are episode and map, so 11 gives E1M1. The change is made locally through
	// pendingmap and gameaction, not sent over the stream.
	EXPECT_EQ(RunCmd("wostum 11"), "Changing Level...\n");
	EXPECT_EQ(pendingmap, FString("E1M1"));
	EXPECT_EQ(pendingskill, -1);
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);

	// With GI_MAPxx set, the two digits name a MAPxx level instead, so 03 gives MAP03.
	gameinfo.flags = GI_MAPxx;
	EXPECT_EQ(RunCmd("wostum 03"), "Changing Level...\n");
	EXPECT_EQ(pendingmap, FString("MAP03"));

	// Missing maps, other lengths and network games do nothing.
	gameaction = EGameAction::Nothing;
	// Cleared so the loop can show nothing is set. MAP09 is not loaded, while 1 and 011 have the
	// wrong length.
	pendingmap = "";
	for (const char *command : { "wostum 09", "wostum 1", "wostum 011", "wostum" })
		EXPECT_EQ(RunCmd(command), "") << command;
	// In a net game wostum neither changes the map nor sends anything.
	netgame = true;
	EXPECT_EQ(RunCmd("wostum 01"), "");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_EQ(pendingmap, FString(""));
	EXPECT_TRUE(NetBytes().empty());
}

TEST_F(CmdsTest, OsgamonFindsMapsByWarpNumber)
{
	LoadMaps();
	GStrings.SetString("STSTR_CLEV", "Changing Level...");
	// Warp number 7 points to MAP02, which is loaded; 8 points to MAP77, which is not.
	level_info_t info;
	info.MapName = "MAP02";
	info.WarpTrans = 7;
	wadlevelinfos.Push(info);
	info.MapName = "MAP77";
	info.WarpTrans = 8;
	wadlevelinfos.Push(info);

	EXPECT_EQ(RunCmd("osgamon 07"), "Changing Level...\n");
	EXPECT_EQ(pendingmap, FString("MAP02"));
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);

	gameaction = EGameAction::Nothing;
	// No level info has warp number 9.
	EXPECT_EQ(RunCmd("osgamon 09"), "No such map found\n");
	// A warp number whose map is not in the data.
	EXPECT_EQ(RunCmd("osgamon 08"), "No such map found\n");
	// A one-digit argument is ignored without a message.
	EXPECT_EQ(RunCmd("osgamon 7"), "");
	netgame = true;
	EXPECT_EQ(RunCmd("osgamon 07"), "");
	EXPECT_EQ(gameaction, EGameAction::Nothing);
}

TEST_F(CmdsTest, NextmapAndNextsecret)
{
	// Both commands set pendingmap and gameaction directly and print nothing.
	level.NextMap = "MAP05";
	level.NextSecretMap = "MAP31";
	EXPECT_EQ(RunCmd("nextmap"), "");
	EXPECT_EQ(pendingmap, FString("MAP05"));
	EXPECT_EQ(gameaction, EGameAction::NewGameNextTic);
	EXPECT_EQ(RunCmd("nextsecret"), "");
	EXPECT_EQ(pendingmap, FString("MAP31"));

	gameaction = EGameAction::Nothing;
	// With a next map that is not a loaded map and no secret map, both commands print a message
	// and set no game action.
	level.NextMap = "enDSeQ0001";
	level.NextSecretMap = "";
	EXPECT_EQ(RunCmd("nextmap"), "no next map!\n");
	EXPECT_EQ(RunCmd("nextsecret"), "no next secret map!\n");
	EXPECT_EQ(gameaction, EGameAction::Nothing);

	// Standard output drops the colour escapes; the console keeps them.
	netgame = true;
	// A console is created so that its stored line can be compared with what reached standard
	// output.
	C_InitConsole(640, 200, false);
	EXPECT_EQ(RunCmd("nextmap"), "Use changemap instead. Nextmap is for single-player only.\n");
	EXPECT_EQ(RunCmd("nextsecret"), "Use changemap instead. Nextsecret is for single-player only.\n");
	// Each refusal stores one console line; only the first, for nextmap, is inspected.
	ASSERT_EQ(conbuffer->GetTextLineCount(), 2u);
	std::string stored = conbuffer->GetTextLine(0).GetChars();
	EXPECT_NE(stored.find("Use \034+changemap\034- instead. \034+Nextmap\034- is for single-player only."),
	    std::string::npos)
	    << stored;
	// Paired with the C_InitConsole above.
	C_DeinitConsole();
}

//==========================================================================
//
// Other commands
//
//==========================================================================

TEST_F(CmdsTest, GameversionAndPrint)
{
	// The expected text is built from the same version functions, so only the layout is tested.
	EXPECT_EQ(RunCmd("gameversion"),
	    std::string(GetVersionString()) + " @ " + GetGitTime() + "\nCommit " + GetGitHash() + "\n");

	GStrings.SetString("TXT_TESTHELLO", "Hello there");
	const char *usage = "print <name>: Print a string from the string table\n";
	// print takes exactly one name; no name or two names print the usage.
	RunCases({
		{ "print TXT_TESTHELLO", {}, "Hello there\n" },
		{ "print TXT_NOSUCHTEXT", {}, "TXT_NOSUCHTEXT unknown\n" },
		{ "print", {}, usage },
		{ "print a b", {}, usage },
	});
}

TEST_F(CmdsTest, ExecStopsAtTheFirstFailure)
{
	// Each script echoes one word, so the output shows which scripts ran and in what order.
	Dir.Write("a.cfg", "echo first\n");
	Dir.Write("b.cfg", "echo second\n");
	std::string a = Dir.File("a.cfg"), b = Dir.File("b.cfg"), missing = Dir.File("missing.cfg");

	EXPECT_EQ(RunCmd("exec \"" + a + "\" \"" + b + "\""), "first\nsecond\n");
	// The missing file prints both messages and ends the command, so b.cfg after it never runs.
	EXPECT_EQ(RunCmd("exec \"" + a + "\" \"" + missing + "\" \"" + b + "\""),
	    "first\nCould not open \"" + missing + "\"\nCould not exec \"" + missing + "\"\n");
	// exec with no file names prints nothing.
	EXPECT_EQ(RunCmd("exec"), "");
}

TEST_F(CmdsTest, ErrorRaisesTheFirstArgumentAsText)
{
	EXPECT_EQ(RunCmd("error"), "Usage: error <error text>\n");
	struct ErrorCase
	{
		const char *command;
		const char *message;
	};
	// The first argument becomes the CRecoverableError message as it stands: %d%n is not expanded,
	// and words after it are dropped.
	for (const ErrorCase &c : { ErrorCase{ "error \"%d%n\"", "%d%n" }, ErrorCase{ "error first second", "first" } })
	{
		try
		{
			C_DoCommand(c.command);
			// Reached only if no exception was thrown.
			ADD_FAILURE() << c.command << " returned";
		}
		catch (const CRecoverableError &error)
		{
			EXPECT_STREQ(error.GetMessage(), c.message);
		}
	}
}

TEST_F(CmdsTest, ErrorFatalEndsWithStatus255)
{
	EXPECT_EQ(RunCmd("error_fatal"), "Usage: error_fatal <error text>\n");
	// Runs in a child process. The status must be 255 and standard error must show the message
	// with %s left as typed.
	EXPECT_EXIT(C_DoCommand("error_fatal \"it broke %s\""), testing::ExitedWithCode(255), "it broke %s");
}

TEST_F(CmdsTest, QuitEndsWithStatusZeroUnlessSaving)
{
	// quit and exit, run outside a save, end the process with status 0.
	EXPECT_EXIT(C_DoCommand("quit"), testing::ExitedWithCode(0), "");
	EXPECT_EXIT(C_DoCommand("exit"), testing::ExitedWithCode(0), "");

	// A refused quit returns: the child goes on to its own end. (Run in a
	// child, so that a quit that is not refused cannot end the tests.)
	EXPECT_EXIT(
	    {
		    insave = true;
		    C_DoCommand("quit");
		    C_DoCommand("exit");
		    fprintf(stderr, "still running");
		    exit(7);
	    },
	    testing::ExitedWithCode(7), "still running");

	// While the exit functions run, an atexit command must not end the
	// process again from inside them.
	EXPECT_EXIT(
	    {
		    ExitStarted = true;
		    C_DoCommand("quit");
		    C_DoCommand("exit");
		    fprintf(stderr, "still running");
		    _exit(7);
	    },
	    testing::ExitedWithCode(7), "still running");
}

TEST_F(CmdsTest, QuitAmongTheAtexitCommandsLetsTheOthersRun)
{
	// The program's exit path: the exit functions run from exit(), and
	// I_Quit runs the atexit commands, newest first.
	std::string log = Dir.File("exit.log");
	// The child registers call_terms with atexit and I_Quit as a term, sends output to the log,
	// and then queues three atexit commands with quit in the middle. The last registered command
	// must appear before the first, and the first only once, so the nested quit neither cut the
	// list short nor ran it twice.
	EXPECT_EXIT(
	    {
		    atexit(call_terms);
		    addterm(I_Quit, "I_Quit");
		    execLogfile(log.c_str());
		    C_DoCommand("atexit \"echo registered first\" quit \"echo registered last\"");
		    C_DoCommand("quit");
	    },
	    testing::ExitedWithCode(0), "");
	// Read by the parent once the child has ended.
	std::string text = Dir.Read("exit.log");
	size_t last = text.find("registered last");
	size_t first = text.find("registered first");
	ASSERT_NE(last, std::string::npos) << text;
	ASSERT_NE(first, std::string::npos) << text;
	EXPECT_LT(last, first);
	EXPECT_EQ(text.find("registered first", first + 1), std::string::npos);
}

TEST_F(CmdsTest, CrashoutEndsAbnormally)
{
	// Passes for any end except a normal exit with status 0, whether a signal or a nonzero status.
	EXPECT_EXIT(C_DoCommand("crashout"),
	    [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "");
}

TEST_F(CmdsTest, LoadAndSaveAddTheSavegameExtension)
{
	// A wrong argument count prints the usage and leaves gameaction and sendsave as they were.
	RunCases({
		{ "load", {}, "usage: load <filename>\n" },
		{ "load a b", {}, "usage: load <filename>\n" },
		{ "save", {}, "usage: save <filename> [description]\n" },
		{ "save a b c", {}, "usage: save <filename> [description]\n" },
	});
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_FALSE(sendsave);

	// A name without an extension gets .qvs added; old.sav already has an extension and is kept
	// unchanged.
	EXPECT_EQ(RunCmd("load game1"), "");
	EXPECT_EQ(savename, FString("game1.qvs"));
	EXPECT_EQ(gameaction, EGameAction::LoadGame);
	EXPECT_EQ(RunCmd("load old.sav"), "");
	EXPECT_EQ(savename, FString("old.sav"));

	// Saving needs a game in a level with a living player.
	const bool olduser = usergame;
	// These values are restored at the end of the test.
	const int oldstate = gamestate;
	const int oldhealth = players[consoleplayer].health;
	usergame = true;
	gamestate = InLevel;
	// Saving needs usergame, the InLevel state and a living console player.
	players[consoleplayer].health = 100;
	EXPECT_EQ(RunCmd("save game1"), "");
	EXPECT_EQ(savegamefile, FString("game1.qvs"));
	EXPECT_EQ(savedescription, FString("game1"));
	EXPECT_TRUE(sendsave);
	// While sendsave is set, another save is refused. It is cleared by hand so the next save goes
	// through.
	EXPECT_EQ(RunCmd("save other"), "A game save is still pending.\n");
	sendsave = false;
	// A second argument becomes the description. Without one, the name without its extension is
	// used, as game1 above shows.
	EXPECT_EQ(RunCmd("save slot2 \"Before the boss\""), "");
	EXPECT_EQ(savegamefile, FString("slot2.qvs"));
	EXPECT_EQ(savedescription, FString("Before the boss"));

	gameaction = EGameAction::Nothing;
	netgame = true;
	// Loading is refused in a net game and gameaction stays Nothing.
	EXPECT_EQ(RunCmd("load game2"), "cannot load during a network game\n");
	EXPECT_EQ(gameaction, EGameAction::Nothing);

	sendsave = false;
	// Clears the globals the saves wrote, so later tests start empty.
	savegamefile = savedescription = savename = "";
	usergame = olduser;
	gamestate = oldstate;
	players[consoleplayer].health = oldhealth;
}

TEST_F(CmdsTest, UnsafeCommandsRefuseUnsafeContent)
{
	// In an unsafe context, each command prints the refusal with its own name, taken as the text
	// before the first space.
	UnsafeExecutionContext = true;
	for (const char *command : { "exec x", "error_fatal x", "crashout", "dir", "load x", "save x" })
	{
		std::string text(command);
		std::string name = text.substr(0, text.find(' '));
		EXPECT_EQ(RunCmd(command), "Cannot execute unsafe command " + name + "\n") << command;
	}
	UnsafeExecutionContext = false;
	// The refused load and save leave no pending action.
	EXPECT_EQ(gameaction, EGameAction::Nothing);
	EXPECT_FALSE(sendsave);
}

TEST_F(CmdsTest, ChangeskySetsBothSkies)
{
	// Registers a wall texture SKY2 and a flat FLATSKY. Both sky values start at id -1, so any
	// change shows.
	TexMan.Init();
	FTextureID sky2 = TexMan.AddTexture(new FTestTexture("SKY2", TEXUSE_Wall));
	FTextureID flatsky = TexMan.AddTexture(new FTestTexture("FLATSKY", TEXUSE_Flat));
	sky1texture = level.Sky1Texture = FTextureID(-1);

	EXPECT_EQ(RunCmd("changesky sky2"), "");
	EXPECT_EQ(sky1texture, sky2);
	EXPECT_EQ(level.Sky1Texture, sky2);

	// An empty name only sets the sky up again; no name, or a network
	// game, does nothing.
	sky1texture = FTextureID(-1);
	// level.Sky1Texture still holds sky2 from the first command, so neither form changes it, and
	// sky1texture stays -1.
	for (const char *command : { "changesky \"\"", "changesky" })
	{
		EXPECT_EQ(RunCmd(command), "") << command;
		EXPECT_EQ(sky1texture, FTextureID(-1));
		EXPECT_EQ(level.Sky1Texture, sky2);
	}

	// A texture of another use type stands in for a missing wall texture;
	// a missing name gives the default texture, or the command's message
	// when there is none.
	EXPECT_EQ(RunCmd("changesky FLATSKY"), "");
	// FLATSKY is a flat, yet it becomes the sky without any message.
	EXPECT_EQ(sky1texture, flatsky);
	// The default texture is the null id, which the sky set-up turns into
	// the placeholder; the level keeps the null id.
	FTextureID placeholder = TexMan.AddTexture(new FTestTexture("-noflat-", TEXUSE_Wall, 64, 128));
	// Id 0 is made the default texture, so a missing name falls back to it.
	TexMan.DefaultTexture = FTextureID(0);
	// The unknown-texture message is printed even though the fallback takes effect.
	EXPECT_EQ(RunCmd("changesky NOSKY"), "Unknown texture: \"NOSKY\"\n");
	EXPECT_EQ(sky1texture, placeholder);
	EXPECT_EQ(level.Sky1Texture, FTextureID(0));
	// With no default texture, the command adds its own message and leaves both skies at sky2.
	TexMan.DefaultTexture.SetInvalid();
	sky1texture = level.Sky1Texture = sky2;
	EXPECT_EQ(RunCmd("changesky NOSKY"), "Unknown texture: \"NOSKY\"\nchangesky: Texture 'NOSKY' not found\n");
	EXPECT_EQ(sky1texture, sky2);
	EXPECT_EQ(level.Sky1Texture, sky2);

	netgame = true;
	// In a net game changesky is ignored, so sky1texture keeps sky2.
	EXPECT_EQ(RunCmd("changesky FLATSKY"), "");
	EXPECT_EQ(sky1texture, sky2);
	// Clears the second sky and deletes every texture this test added.
	sky2texture = FTextureID();
	TexMan.DeleteAll();
}

TEST_F(CmdsTest, CurrentposReportsThePlayer)
{
	// Without a spawned player there is no position to report.
	EXPECT_EQ(RunCmd("currentpos"), "You are not in game!\n");

	// The sector array is grown so that index 4 exists and holds the number and light level
	// printed below.
	level.sectors.Resize(5);
	level.sectors[4].sectornum = 4;
	level.sectors[4].lightlevel = 160;
	APlayerPawn *pawn = SpawnPlayer();
	pawn->pos = DVector3(1.5, -2.25, 3);
	pawn->floorz = -8;
	pawn->Sector = &level.sectors[4];

	struct AngleCase
	{
		double degrees;
		const char *shown;
	};
	// The angle goes through the 32-bit angle unit, rounded.
	for (const AngleCase &c : { AngleCase{ -90, "270.000" }, AngleCase{ 720.5, "0.500" }, AngleCase{ 45, "45.000" },
	         AngleCase{ -0.0000001, "360.000" } })
	{
		// Angles are wrapped into one turn: -90 gives 270 and 720.5 gives 0.5. A tiny negative
		// angle rounds to the top of the unit range and shows as 360.000 rather than 0.
		pawn->angle = DAngle(c.degrees);
		EXPECT_EQ(RunCmd("currentpos"), std::string("Current player position: (1.500,-2.250,3.000), angle: ") + c.shown +
		                                 ", floorheight: -8.000, sector:4, lightlevel: 160\n");
	}
}

TEST_F(CmdsTest, AngleconvtestShowsTheThreeConversions)
{
	std::string printed = RunCmd("angleconvtest");
	std::vector<std::string> lines;
	// Each pass copies the text up to the next newline and then moves past it.
	for (size_t at = 0, end; at < printed.size(); at = end + 1)
	{
		end = printed.find('\n', at);
		lines.push_back(printed.substr(at, end - at));
	}
	// One header line, then 40 rows from -900 to 855 degrees in steps of 45. Row n therefore shows
	// -900 + 45 × (n − 1): row 22 is 45 and row 17 is -180.
	ASSERT_EQ(lines.size(), 41u);
	EXPECT_EQ(lines[0], "Testing degrees to angle conversion:");
	// -900 is two and a half turns back, so it wraps to half a turn, 80000000, just as 180 does.
	EXPECT_EQ(lines[1],
	    "Angle = -900.00000: xs_RoundToInt = 80000000, unsigned cast = 80000000, signed cast = 80000000");
	// -855 is 225 degrees after wrapping, a0000000, for the first two conversions, while the
	// signed cast gives 80000000.
	EXPECT_EQ(lines[2],
	    "Angle = -855.00000: xs_RoundToInt = a0000000, unsigned cast = a0000000, signed cast = 80000000");
	EXPECT_EQ(lines[22], "Angle = 45.00000: xs_RoundToInt = 20000000, unsigned cast = 20000000, signed cast = 20000000");
	EXPECT_EQ(lines[40],
	    "Angle = 855.00000: xs_RoundToInt = 60000000, unsigned cast = 60000000, signed cast = 80000000");
	// -180 is the last value a 32-bit signed conversion holds.
	EXPECT_EQ(lines[17],
	    "Angle = -180.00000: xs_RoundToInt = 80000000, unsigned cast = 80000000, signed cast = 80000000");
	EXPECT_EQ(lines[25],
	    "Angle = 180.00000: xs_RoundToInt = 80000000, unsigned cast = 80000000, signed cast = 80000000");
	EXPECT_EQ(lines[24],
	    "Angle = 135.00000: xs_RoundToInt = 60000000, unsigned cast = 60000000, signed cast = 60000000");
}

TEST_F(CmdsTest, WdirListsTheLumpsOfOneFile)
{
	LoadMaps();
	// wdir needs a file name, and the file must be one of the loaded files.
	EXPECT_EQ(RunCmd("wdir"), "usage: wdir <wadfile>\n");
	EXPECT_EQ(RunCmd("wdir other.wad"), "other.wad must be loaded to view its directory.\n");

	std::string expected;
	// The expected listing is every lump of file 0, maps.wad, in lump order.
	for (int i = 0; i < Wads.GetNumLumps(); i++)
	{
		if (Wads.GetLumpFile(i) == 0)
			expected += std::string(Wads.GetLumpFullName(i)) + "\n";
	}
	std::string printed = RunCmd("wdir maps.wad");
	EXPECT_EQ(printed, expected);
	// The WAD keeps its own order, with the MAP01 marker first and its lumps after it.
	EXPECT_EQ(printed.substr(0, 20), "MAP01\nTHINGS\nLINEDEF");
	// Directory order: path-based archives are sorted.
	EXPECT_EQ(RunCmd("wdir maps.pk3"), "maps/map11.map\nmaps/map12.map\n");
}

} // namespace

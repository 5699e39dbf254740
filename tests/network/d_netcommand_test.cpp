/*
 * Checks that each net command code reads exactly the bytes its writer put down, and what the
 * commands do to players, the level and the globals. A fixture table runs the Net_Write* writers
 * into the local stream, and NetCmdWritten collects those bytes. The tests then compare their
 * count with what the unbounded and bounded Net_SkipCommand and Net_DoCommand consume, in several
 * game states and at every cut length. RunNetSpecs is exercised through command lists that Store
 * puts into player 0's NetSpecs slots. The derived fixtures add a second player's user information
 * or set the summoned class's defaults, and each TearDown puts the shared globals back before the
 * base class's TearDown runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/g_state.h"
#include "console/gamecmds_testing.h"
#include "core/i_error.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "gameflow/g_levelexit.h"
#include "network/b_bot.h"
#include "network/d_net.h"
#include "network/d_protocol.h"
#include "player/m_cheat.h"
#include "player/weaponslots.h"
#include "core/standinlog.h"
#include "support/default_skill.h"
#include "support/developer_level.h"
#include "support/grid_level.h"
#include "support/item_scripts.h"
#include "support/print_capture.h"
#include "support/sound_harness.h"
#include "video/gi.h"

namespace
{

// One command as the writers put it into the stream, with the length its
// arguments take.
struct NetCmdFixture
{
	// The command code whose argument bytes follow; the code byte itself is not written by the
	// lambda.
	int code;
	// Run by NetCmdWritten, which resets the local stream on both sides of it, so the lambda must
	// write only through the Net_Write* functions.
	std::function<void()> write; // the arguments only
	// The expected byte count of the arguments. For example, DEM_GIVECHEAT writes "TestClip" as 8
	// characters plus a NUL and then a 4-byte long, giving 13.
	int arglength;
};

// One fixture per code that carries arguments or acts, and a few more for
// the codes whose length depends on their bytes.
const std::vector<NetCmdFixture> &NetCmdFixtures()
{
	// Built once, on the first call; the lambdas run only when a test calls NetCmdWritten. Sums
	// such as DEM_SUMMON2 follow the writers: "TestMonster" is 11 characters plus a NUL (12), two
	// words add 4, a byte adds 1 and five longs add 20, which makes 37. DEM_SUMMONFRIEND2 with
	// "Nothing" (8 with its NUL) makes 33.
	static const std::vector<NetCmdFixture> fixtures = {
	    {DEM_MUSICCHANGE, [] { Net_WriteString(""); }, 1},
	    {DEM_PRINT, [] { Net_WriteString("hi\n"); }, 4},
	    {DEM_CENTERPRINT, [] { Net_WriteString("mid"); }, 4},
	    {DEM_UINFCHANGED, [] { Net_WriteString("\\name\\Bob"); }, 10},
	    // Name of 5, then a 4-byte value.
	    {DEM_SINFCHANGED, [] { Net_WriteByte(0x45); Net_WriteBytes(reinterpret_cast<const uint8_t *>("sv_ab"), 5); Net_WriteLong(7); }, 10},
	    // Name of 3, then a string.
	    {DEM_SINFCHANGED, [] { Net_WriteByte(0xC3); Net_WriteBytes(reinterpret_cast<const uint8_t *>("abc"), 3); Net_WriteString("xy"); }, 7},
	    // Name of 2, then a byte.
	    {DEM_SINFCHANGED, [] { Net_WriteByte(0x02); Net_WriteBytes(reinterpret_cast<const uint8_t *>("ab"), 2); Net_WriteByte(1); }, 4},
	    {DEM_GENERICCHEAT, [] { Net_WriteByte(CHT_CHASECAM); }, 1},
	    {DEM_GIVECHEAT, [] { Net_WriteString("TestClip"); Net_WriteLong(5); }, 13},
	    {DEM_SAY, [] { Net_WriteByte(2); Net_WriteString("hi"); }, 4},
	    {DEM_DROPPLAYER, [] { Net_WriteByte(1); }, 1},
	    {DEM_CHANGEMAP, [] { Net_WriteString("MAP02"); }, 6},
	    {DEM_SUICIDE, [] {}, 0},
	    {DEM_ADDBOT, [] { Net_WriteByte(1); Net_WriteString("\\name\\bot"); Net_WriteLong(0x01020304); }, 15},
	    {DEM_KILLBOTS, [] {}, 0},
	    {DEM_INVUSEALL, [] {}, 0},
	    {DEM_INVUSE, [] { Net_WriteLong(0); }, 4},
	    {DEM_PAUSE, [] {}, 0},
	    {DEM_SAVEGAME, [] { Net_WriteString("dir/s.tsg"); Net_WriteString("desc"); }, 15},
	    {DEM_SUMMON, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_FOV, [] { Net_WriteByte(100); }, 1},
	    {DEM_MYFOV, [] { Net_WriteByte(110); }, 1},
	    {DEM_CHANGEMAP2, [] { Net_WriteByte(2); Net_WriteString("MAP03"); }, 7},
	    {DEM_RUNSCRIPT, [] { Net_WriteWord(5); Net_WriteByte(2); Net_WriteLong(1); Net_WriteLong(2); }, 11},
	    {DEM_SINFCHANGEDXOR, [] { Net_WriteByte(3); Net_WriteBytes(reinterpret_cast<const uint8_t *>("abc"), 3); Net_WriteByte(0x21); }, 5},
	    {DEM_INVDROP, [] { Net_WriteLong(1); Net_WriteLong(2); }, 8},
	    {DEM_WARPCHEAT, [] { Net_WriteWord(-236); Net_WriteWord(-136); Net_WriteWord(0); }, 6},
	    {DEM_CENTERVIEW, [] {}, 0},
	    {DEM_SUMMONFRIEND, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_SPRAY, [] { Net_WriteString("Blood"); }, 6},
	    {DEM_CROUCH, [] {}, 0},
	    {DEM_RUNSCRIPT2, [] { Net_WriteWord(6); Net_WriteByte(6); for (int i = 0; i < 6; i++) Net_WriteLong(i); }, 27},
	    {DEM_CHECKAUTOSAVE, [] {}, 0},
	    {DEM_DOAUTOSAVE, [] {}, 0},
	    {DEM_MORPHEX, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_SUMMONFOE, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_TAKECHEAT, [] { Net_WriteString("TestClip"); Net_WriteLong(1); }, 13},
	    {DEM_ADDCONTROLLER, [] { Net_WriteByte(0); }, 1},
	    {DEM_DELCONTROLLER, [] { Net_WriteByte(9); }, 1},
	    {DEM_KILLCLASSCHEAT, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_SUMMON2, [] { Net_WriteString("TestMonster"); Net_WriteWord(90); Net_WriteWord(7); Net_WriteByte(80); for (int i = 0; i < 5; i++) Net_WriteLong(i + 1); }, 37},
	    {DEM_SUMMONFRIEND2, [] { Net_WriteString("Nothing"); Net_WriteWord(0); Net_WriteWord(0); Net_WriteByte(0); for (int i = 0; i < 5; i++) Net_WriteLong(0); }, 33},
	    {DEM_SUMMONFOE2, [] { Net_WriteString("TestMonster"); Net_WriteWord(0); Net_WriteWord(0); Net_WriteByte(0); for (int i = 0; i < 5; i++) Net_WriteLong(0); }, 37},
	    {DEM_ADDSLOTDEFAULT, [] { Net_WriteByte(1); Net_WriteByte(0x05); }, 2},
	    {DEM_ADDSLOT, [] { Net_WriteByte(1); Net_WriteByte(0x85); Net_WriteByte(0x02); }, 3},
	    // Two weapons, the second with a two-byte index.
	    {DEM_SETSLOT, [] { Net_WriteByte(3); Net_WriteByte(2); Net_WriteByte(0x01); Net_WriteByte(0x81); Net_WriteByte(0x01); }, 5},
	    {DEM_SUMMONMBF, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_CONVREPLY, [] { Net_WriteWord(1); Net_WriteByte(0); }, 3},
	    {DEM_CONVCLOSE, [] {}, 0},
	    {DEM_CONVNULL, [] {}, 0},
	    {DEM_RUNSPECIAL, [] { Net_WriteWord(0); Net_WriteByte(6); for (int i = 0; i < 6; i++) Net_WriteLong(i); }, 27},
	    {DEM_SETPITCHLIMIT, [] { Net_WriteByte(30); Net_WriteByte(40); }, 2},
	    {DEM_ADVANCEINTER, [] {}, 0},
	    // Count byte 0x85: five longs, the "always" flag.
	    {DEM_RUNNAMEDSCRIPT, [] { Net_WriteString("scr"); Net_WriteByte(0x85); for (int i = 0; i < 5; i++) Net_WriteLong(i + 10); }, 25},
	    {DEM_REVERTCAMERA, [] {}, 0},
	    {DEM_SETSLOTPNUM, [] { Net_WriteByte(0); Net_WriteByte(2); Net_WriteByte(2); Net_WriteByte(0x82); Net_WriteByte(0x00); Net_WriteByte(0x03); }, 6},
	    {DEM_REMOVE, [] { Net_WriteString("TestMonster"); }, 12},
	    {DEM_FINISHGAME, [] {}, 0},
	    {DEM_NETEVENT, [] { Net_WriteString("hello"); Net_WriteByte(3); Net_WriteLong(1); Net_WriteLong(2); Net_WriteLong(3); Net_WriteByte(1); }, 5 + 15},
	    {DEM_MDK, [] { Net_WriteString("Fire"); }, 5},
	};
	return fixtures;
}

// The bytes of a command's arguments, without the code.
NetCommand NetArgs()
{
	// The constructor's bytes start with the code, as the whole commands stored in the RunNetSpecs
	// cases show. Clearing them leaves only what the chained Byte, Word, Long and String calls
	// append, which is the form Execute expects.
	NetCommand args(0);
	args.Bytes.clear();
	return args;
}

// The codes without a case.
constexpr int NetCmdUnknownCodes[] = {0, 1, 2, 3, 7, 13, 22, 23, 24, 25, 30, 31, 45, 46, 51, 72, 100, 255};

// Returns the bytes one fixture writes.
std::vector<uint8_t> NetCmdWritten(const NetCmdFixture &fixture)
{
	// Resetting first keeps bytes from an earlier writer or command out of the result.
	Net_ResetLocalStream();
	fixture.write();
	std::vector<uint8_t> bytes = NetBytes();
	// Resetting afterwards hands the next fixture or command an empty local stream.
	Net_ResetLocalStream();
	return bytes;
}

// Base fixture for every net command case here. It saves ticdup and gametic and, in TearDown,
// resets the many globals and per-player fields that the commands change, so no case leaks state
// into the next.
class NetCommandTest : public GameCommandTest
{
protected:
	void SetUp() override
	{
		// The base setup runs first, so everything after it builds on a prepared game.
		GameCommandTest::SetUp();
		// Summons read the class's defaults, which no script built here.
		if (RUNTIME_CLASS(ATestMonster)->DefaultInstance == nullptr)
			RUNTIME_CLASS(ATestMonster)->InitializeDefaults();
		InstallItemScripts();
		// The log is cleared after the installs above, so log checks see only the calls the
		// commands themselves make.
		HeardLog().Clear();
		// Kept so TearDown can undo the values that the RunNetSpecs cases assign.
		SavedTicdup = ticdup;
		SavedGametic = gametic;
	}
	void TearDown() override
	{
		// The actors are destroyed and collected before the grid level they stand in is released.
		DThinker::DestroyAllThinkers();
		GC::FullGC();
		Grid.reset();
		// Empties every slot of player 0's store, the only player Store writes for, so a list left
		// unrun by one case never runs in a later one.
		for (FDynamicBuffer &store : NetSpecs[0])
			store.SetData(nullptr, 0);
		HeardLog().Clear();
		ticdup = SavedTicdup;
		gametic = SavedGametic;
		// Pause, demo recording, multiplayer, save names, level flags and the per-player fields
		// below are all values that commands in these cases set.
		paused = 0;
		demorecording = false;
		multiplayer = false;
		savegamefile = "";
		savedescription = "";
		level.flags = 0;
		level.total_monsters = 0;
		for (player_t &player : players)
		{
			player.DesiredFOV = 0;
			player.MinPitch = player.MaxPitch = 0;
			player.centering = false;
			player.crouching = 0;
			player.playerstate = EPlayerState::Live;
			// Emptied because DEM_SETSLOT and DEM_SETSLOTPNUM cases fill or empty slots, and the
			// next case expects them empty.
			for (FWeaponSlot &slot : player.weapons.Slots)
				slot.Entries.Clear();
		}
		// The base teardown comes last, the mirror of SetUp's order.
		GameCommandTest::TearDown();
	}

	// A level with the console player's pawn standing in it.
	APlayerPawn *EnterLevel()
	{
		// Replaces any earlier grid, so each call starts a fresh level.
		Grid = std::make_unique<GridLevel>();
		APlayerPawn *pawn = SpawnPlayer();
		// A radius of 16 sets the summon distance. With NetSummonTest's monster radius of 20, a
		// summon lands 2 × 20 + 16 = 56 ahead.
		pawn->radius = 16;
		pawn->Height = 56;
		// The pawn stands at the centre of grid cell (1, 0).
		pawn->SetOrigin(Grid->CenterX(1), Grid->CenterY(0), 0, false);
		return pawn;
	}

	// Runs one command on a heap copy of exactly its bytes, so that any
	// read past them shows in the sanitizer build; returns the bytes taken.
	static long Execute(int code, const std::vector<uint8_t> &args, int player = 0)
	{
		// The copy has exactly the argument count, zero included, so a command that reads one byte
		// too many reads past the allocation.
		std::unique_ptr<uint8_t[]> copy(new uint8_t[args.size()]);
		std::copy(args.begin(), args.end(), copy.get());
		uint8_t *p = copy.get();
		// Net_DoCommand moves p over each byte it reads, so the pointer difference returned below
		// is the count consumed. DEM_SAY with a kind byte and "hello" gives 1 + 6 = 7.
		Net_DoCommand(code, &p, player);
		return p - copy.get();
	}

	// Stores a player's command list for a tic slot.
	static void Store(int player, int slot, const std::vector<uint8_t> &bytes)
	{
		// RunNetSpecs with the same player and slot later runs this list, and TearDown empties
		// player 0's slots again.
		NetSpecs[player][slot].SetData(bytes.data(), int(bytes.size()));
	}

	// Owned here and dropped in TearDown, and in the state loop after each state.
	std::unique_ptr<GridLevel> Grid;
	int SavedTicdup = 1;
	int SavedGametic = 0;
};

// For every fixture, the written length must match arglength, and both the unbounded and the
// bounded skip must stop exactly there.
TEST_F(NetCommandTest, SkipLengthsFollowEachCodesArguments)
{
	for (const NetCmdFixture &fixture : NetCmdFixtures())
	{
		std::vector<uint8_t> args = NetCmdWritten(fixture);
		ASSERT_EQ(int(args.size()), fixture.arglength) << "code " << fixture.code;
		args.push_back(0xEE); // the next command's byte stays unread
		uint8_t *p = args.data();
		Net_SkipCommand(fixture.code, &p);
		EXPECT_EQ(p - args.data(), fixture.arglength) << "code " << fixture.code;
		p = args.data();
		// The bounded form returns true only when the whole command fits before the end pointer;
		// the extra byte lies after that point.
		EXPECT_TRUE(Net_SkipCommand(fixture.code, &p, args.data() + args.size())) << "code " << fixture.code;
		EXPECT_EQ(p - args.data(), fixture.arglength) << "code " << fixture.code;
	}
	// Code 13 is no command, but its one byte is skippable.
	uint8_t one[] = {4, 0xEE};
	uint8_t *p = one;
	// The unbounded skip takes one byte for this code.
	Net_SkipCommand(DEM_DROPPLAYER, &p);
	EXPECT_EQ(p, one + 1);
	for (int code : NetCmdUnknownCodes)
	{
		// The unknown list also contains DEM_DROPPLAYER's code, whose one-byte skip was checked
		// just above, so it is left out here.
		if (code == DEM_DROPPLAYER)
			continue;
		p = one;
		// Every other code without a case skips zero bytes and still reports success.
		EXPECT_TRUE(Net_SkipCommand(code, &p, one + 2));
		EXPECT_EQ(p, one) << code;
	}
}

// However the command turns out, it takes exactly its arguments.
TEST_F(NetCommandTest, EveryCommandConsumesWhatSkippingDoesInEveryState)
{
	struct State
	{
		const char *what;
		bool inlevel;
		bool pawn;
	};
	// Every combination of level and pawn, since some commands act only in a level or only with a
	// pawn.
	const State states[] = {
	    {"level, pawn", true, true},
	    {"level, no pawn", true, false},
	    {"outside, pawn", false, true},
	    {"outside, no pawn", false, false},
	};
	// A bot joins an empty slot, whose user information the program sets
	// up at start as it does every slot's.
	std::vector<int> setUp;
	// Only the slots with no user information get the start-up set, and they are recorded so the
	// end of the test can clear them again.
	for (int i = 0; i < MAXPLAYERS; i++)
	{
		if (players[i].userinfo.CountUsed() == 0)
		{
			players[i].userinfo.Reset();
			setUp.push_back(i);
		}
	}
	for (const State &state : states)
	{
		APlayerPawn *pawn = EnterLevel();
		// The pawn is unlinked both ways, so no command reaches it through players[0] or through
		// pawn->player.
		if (!state.pawn)
		{
			players[0].mo = nullptr;
			players[0].camera = nullptr;
			pawn->player = nullptr;
		}
		gamestate = state.inlevel ? InLevel : FullConsole;
		// Each fixture runs in every state and must still consume exactly its arglength, whether
		// it acts or not.
		for (const NetCmdFixture &fixture : NetCmdFixtures())
		{
			if (fixture.code == DEM_DROPPLAYER)
				continue;
			const std::vector<uint8_t> args = NetCmdWritten(fixture);
			FPrintCapture capture;
			EXPECT_EQ(Execute(fixture.code, args), fixture.arglength) << state.what << ", code " << fixture.code;
			// Some commands write new commands into the local stream, as DEM_CHECKAUTOSAVE queues
			// DEM_DOAUTOSAVE, so the stream is reset before the next fixture's bytes.
			Net_ResetLocalStream();
		}
		// DEM_ADDBOT's bot is removed before the thinkers are destroyed, and the pawn pointers are
		// cleared so the next state's EnterLevel starts fresh.
		bglobal.RemoveAllBots(true);
		DThinker::DestroyAllThinkers();
		GC::FullGC();
		Grid.reset();
		players[0].mo = nullptr;
		players[0].camera = nullptr;
		paused = 0;
	}
	// Put back once after the loop, whichever command set it.
	multiplayer = false;
	for (int i : setUp)
		players[i].userinfo = userinfo_t();
}

TEST_F(NetCommandTest, CodesWithoutACaseAreErrors)
{
	// Each unknown code must throw CRecoverableError with its number in the message. Reaching
	// ADD_FAILURE means nothing was thrown.
	for (int code : NetCmdUnknownCodes)
	{
		uint8_t args[2] = {0, 0};
		uint8_t *p = args;
		try
		{
			Net_DoCommand(code, &p, 0);
			ADD_FAILURE() << code;
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_EQ(std::string(err.GetMessage()), "Unknown net command: " + std::to_string(code));
		}
	}
}

// Cut anywhere short of complete, no command fits, and the bounded skip
// reads nothing past the cut.
TEST_F(NetCommandTest, BoundedSkipRefusesEveryCutCommand)
{
	for (const NetCmdFixture &fixture : NetCmdFixtures())
	{
		const std::vector<uint8_t> args = NetCmdWritten(fixture);
		// Each cut from 0 up to one short of the full length gets a heap copy of exactly that
		// size. For DEM_PRINT's "hi\n" (4 bytes), cuts 0 to 3 must all be refused.
		for (size_t cut = 0; cut < args.size(); cut++)
		{
			std::unique_ptr<uint8_t[]> copy(new uint8_t[cut]);
			std::copy(args.begin(), args.begin() + long(cut), copy.get());
			uint8_t *p = copy.get();
			EXPECT_FALSE(Net_SkipCommand(fixture.code, &p, copy.get() + cut))
			    << "code " << fixture.code << " cut at " << cut;
			// Even a refused skip must leave p at or before the cut.
			EXPECT_LE(p, copy.get() + cut);
		}
		std::unique_ptr<uint8_t[]> whole(new uint8_t[args.size()]);
		std::copy(args.begin(), args.end(), whole.get());
		uint8_t *p = whole.get();
		// The uncut copy must be accepted, with p ending exactly at its end.
		EXPECT_TRUE(Net_SkipCommand(fixture.code, &p, whole.get() + args.size())) << "code " << fixture.code;
		EXPECT_EQ(p, whole.get() + args.size());
	}
}

TEST_F(NetCommandTest, RunNetSpecsRunsTheStoreInOrderAndEmptiesIt)
{
	// One stored list holds three commands back to back, each code followed by its arguments.
	Store(0, 3,
	    NetCommand(DEM_PRINT).String("one ").Byte(DEM_CENTERVIEW).Byte(DEM_PRINT).String("two\n").Bytes);
	// 6 is a multiple of ticdup 2, so this list runs; the next case stores at gametic 7, which
	// waits.
	gametic = 6;
	ticdup = 2;
	FPrintCapture capture;
	RunNetSpecs(0, 3);
	EXPECT_EQ(capture.Text(), "one two\n");
	EXPECT_TRUE(players[0].centering);
	// After running, the slot's data is gone.
	EXPECT_EQ(NetSpecs[0][3].GetData(), nullptr);
}

TEST_F(NetCommandTest, RunNetSpecsWaitsForATicOfTheDup)
{
	const std::vector<uint8_t> bytes = {DEM_CENTERVIEW};
	Store(0, 4, bytes);
	gametic = 7;
	ticdup = 2;
	// With gametic 7 and ticdup 2 nothing runs, and the one stored byte stays for a later tic.
	RunNetSpecs(0, 4);
	EXPECT_FALSE(players[0].centering);
	int len = 0;
	ASSERT_NE(NetSpecs[0][4].GetData(&len), nullptr);
	EXPECT_EQ(len, 1);
}

TEST_F(NetCommandTest, RunNetSpecsLeavesARecordedStoreToTheDemoWriter)
{
	Store(0, 5, {DEM_CENTERVIEW});
	// While a demo records, the commands still run, but the slot keeps its byte.
	demorecording = true;
	RunNetSpecs(0, 5);
	EXPECT_TRUE(players[0].centering);
	int len = 0;
	EXPECT_NE(NetSpecs[0][5].GetData(&len), nullptr);
	EXPECT_EQ(len, 1);
}

// A store that ends inside a command, as bytes from another machine or a
// damaged demo might: the whole commands run, the cut one is an error and
// nothing of it runs.
TEST_F(NetCommandTest, RunNetSpecsStopsAtACutCommand)
{
	struct Case
	{
		const char *what;
		std::vector<uint8_t> cut;
		int code;
	};
	const Case cases[] = {
	    {"string without its NUL", {DEM_PRINT, 't', 'w', 'o'}, DEM_PRINT},
	    {"count promising more longs", NetCommand(DEM_RUNNAMEDSCRIPT).String("scr").Byte(0x85).Long(1).Long(2).Bytes,
	        DEM_RUNNAMEDSCRIPT},
	    {"weapon list cut inside an index", {DEM_SETSLOT, 3, 2, 0x01, 0x81}, DEM_SETSLOT},
	    {"fixed tail cut short", NetCommand(DEM_NETEVENT).String("ev").Byte(3).Long(1).Bytes, DEM_NETEVENT},
	    {"name length past the end", {DEM_SINFCHANGEDXOR, 0x3F, 'a'}, DEM_SINFCHANGEDXOR},
	    {"code byte alone", {DEM_INVUSE}, DEM_INVUSE},
	};
	for (const Case &c : cases)
	{
		// Each case starts with a whole DEM_PRINT, so the capture proves that the complete command
		// ran before the cut one threw.
		std::vector<uint8_t> bytes = NetCommand(DEM_PRINT).String("one\n").Bytes;
		bytes.insert(bytes.end(), c.cut.begin(), c.cut.end());
		Store(0, 6, bytes);
		HeardLog().Clear();
		FPrintCapture capture;
		try
		{
			RunNetSpecs(0, 6);
			ADD_FAILURE() << c.what;
		}
		catch (const CRecoverableError &err)
		{
			// The error names the code of the cut command, not of the one before it.
			EXPECT_EQ(std::string(err.GetMessage()), "Truncated net command: " + std::to_string(c.code)) << c.what;
		}
		EXPECT_EQ(capture.Text(), "one\n") << c.what;
		// An empty log shows that nothing of the cut command ran.
		EXPECT_EQ(HeardLog().Size(), 0u) << c.what;
	}
}

TEST_F(NetCommandTest, RunNetSpecsRaisesUnknownCodes)
{
	// 45 is in the unknown list; the DEM_CENTERVIEW before it has already run when the error is
	// thrown, as the check after the catch shows.
	Store(0, 7, {DEM_CENTERVIEW, 45});
	try
	{
		RunNetSpecs(0, 7);
		ADD_FAILURE();
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_STREQ(err.GetMessage(), "Unknown net command: 45");
	}
	EXPECT_TRUE(players[0].centering);
}


// A second player with a name and, unless 255, a team; the console
// player's team too.
class NetChatTest : public NetCommandTest
{
protected:
	// Player 1 is made present and named "Bob", whose name the chat and controller messages print.
	void SetUp() override
	{
		NetCommandTest::SetUp();
		playeringame[1] = true;
		// Every inserted copy is recorded, so TearDown can remove it from the user information and
		// delete it.
		Copies.push_back(AddCopy(1, NAME_Name, CVT_String, "Bob"));
	}
	void TearDown() override
	{
		// Each copy is removed from its player's user information before it is deleted.
		for (auto &[player, name, cvar] : Copies)
		{
			players[player].userinfo.Remove(name);
			delete cvar;
		}
		Copies.clear();
		playeringame[1] = false;
		NetCommandTest::TearDown();
	}
	// Makes a cvar of the given type, sets it from the text form and inserts it under the name.
	// The returned tuple is what Copies records.
	std::tuple<int, FName, FBaseCVar *> AddCopy(int player, FName name, ECVarType type, const char *value)
	{
		FBaseCVar *cvar = C_CreateCVar(nullptr, type, 0);
		UCVarValue v;
		v.AsText = value;
		cvar->ForceSet(v, CVT_String);
		players[player].userinfo.Insert(name, cvar);
		return {player, name, cvar};
	}
	// A team of 255 adds no team copy, which leaves that player without a team.
	void SetTeams(int sender, int console)
	{
		if (sender != 255)
			Copies.push_back(AddCopy(1, NAME_Team, CVT_Int, std::to_string(sender).c_str()));
		if (console != 255)
			Copies.push_back(AddCopy(0, NAME_Team, CVT_Int, std::to_string(console).c_str()));
	}
	// The first entry is always SetUp's name copy; the chat test pops back down to it between
	// cases.
	std::vector<std::tuple<int, FName, FBaseCVar *>> Copies;
};

TEST_F(NetChatTest, ChatPrintsByKindAndTeam)
{
	struct Case
	{
		int kind, senderteam, consoleteam;
		const char *body; // null: nothing printed, no sound
	};
	// A null body means the message prints nothing and plays no sound. A team message reaches the
	// console player only on a shared team, or goes to everyone when the sender has none, as the
	// two team-1 cases and the teamless case show.
	const Case cases[] = {
	    {0, 255, 255, "Bob\x1c*: hello\x1c*"},
	    {2, 255, 255, "\x1c+* Bob\x1c+hello\x1c+"},
	    // A team message without a team goes to everyone.
	    {1, 255, 1, "Bob\x1c*: hello\x1c*"},
	    {1, 1, 1, "(Bob\x1c!): hello\x1c!"},
	    {3, 1, 1, "\x1c+* (Bob\x1c+)hello\x1c+"},
	    {1, 1, 2, nullptr},
	    {3, 1, 255, nullptr},
	};
	// Kept so the chat sound can be restored after the cases.
	const FString savedChatSound = gameinfo.chatSound;
	gameinfo.chatSound = "misc/chat";
	for (const Case &c : cases)
	{
		SetTeams(c.senderteam, c.consoleteam);
		FSoundHarness sound;
		sound.Playable({"misc/chat"});
		FPrintCapture capture;
		// The message is sent as player 1. The 7 bytes are one kind byte plus "hello" and its NUL.
		EXPECT_EQ(Execute(DEM_SAY, NetArgs().Byte(c.kind).String("hello").Bytes, 1), 7);
		const std::string text = capture.Text();
		if (c.body == nullptr)
		{
			EXPECT_EQ(text, "") << c.kind;
			EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{}) << c.kind;
		}
		else
		{
			EXPECT_NE(text.find(c.body), std::string::npos) << c.kind << ": " << text;
			EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(34, FSoundID("misc/chat"), 1., 0.)})
			    << c.kind;
		}
		// Drop the team copies for the next case.
		while (Copies.size() > 1)
		{
			auto [player, name, cvar] = Copies.back();
			players[player].userinfo.Remove(name);
			delete cvar;
			Copies.pop_back();
		}
	}
	gameinfo.chatSound = savedChatSound;
}

TEST_F(NetChatTest, ControllersChangeOnlyForRealPlayers)
{
	FPrintCapture capture;
	// An in-game player's byte sets that player's flag and prints a message naming the player.
	EXPECT_EQ(Execute(DEM_ADDCONTROLLER, {1}), 1);
	EXPECT_TRUE(players[1].settings_controller);
	// A player byte past the eight changes and prints nothing.
	EXPECT_EQ(Execute(DEM_ADDCONTROLLER, {8}), 1);
	// 255 is past the eight as well, and prints nothing.
	EXPECT_EQ(Execute(DEM_DELCONTROLLER, {255}), 1);
	EXPECT_EQ(Execute(DEM_DELCONTROLLER, {1}), 1);
	EXPECT_FALSE(players[1].settings_controller);
	EXPECT_EQ(capture.Text(),
	    "Bob has been added to the controller list.\nBob has been removed from the controller list.\n");

	// Neither the named player nor the arbitrator: silent.
	Net_Arbitrator = 1;
	FPrintCapture quiet;
	Execute(DEM_ADDCONTROLLER, {1});
	Net_Arbitrator = 0;
	EXPECT_TRUE(players[1].settings_controller);
	EXPECT_EQ(quiet.Text(), "");
}

TEST_F(NetChatTest, FovForEveryoneSetsEveryPlayer)
{
	players[0].DesiredFOV = 90;
	{
		FPrintCapture capture;
		// From the arbitrator, player 0, the value goes to every player in the game.
		Execute(DEM_FOV, {100});
		EXPECT_EQ(capture.Text(), "FOV for everyone set to 100\n");
	}
	EXPECT_EQ(players[0].DesiredFOV, 100.f);
	EXPECT_EQ(players[1].DesiredFOV, 100.f);
	EXPECT_EQ(players[2].DesiredFOV, 0.f); // not in the game
	{
		FPrintCapture capture;
		// Player 0 is no longer the arbitrator. The first call prints nothing, player 0's FOV
		// being 100 already; the second sets player 0's to 80 and prints the short message.
		Net_Arbitrator = 1;
		Execute(DEM_FOV, {100});
		Execute(DEM_FOV, {80});
		Net_Arbitrator = 0;
		EXPECT_EQ(capture.Text(), "FOV set to 80\n");
	}
	// DEM_MYFOV changes only the sending player's FOV.
	Execute(DEM_MYFOV, {120}, 1);
	EXPECT_EQ(players[1].DesiredFOV, 120.f);
	EXPECT_EQ(players[0].DesiredFOV, 80.f);
}

TEST_F(NetChatTest, SaveNamesFromOtherMachinesStayInTheSaveFolder)
{
	struct Case
	{
		int player;
		const char *file;
		const char *saved;
		bool rebuilt; // put in the save folder
	};
	// Player 0's own name is kept as written. Another player's name is cut to its last part, after
	// either kind of slash or "..", and rebuilt in the save folder.
	const Case cases[] = {
	    {0, "dir/own.tsg", "dir/own.tsg", false},
	    {1, "a\\b/c.tsg", "c.tsg", true},
	    {1, "../../x.tsg", "x.tsg", true},
	    // No folder at all is rebuilt too.
	    {1, "plain.tsg", "plain.tsg", true},
	};
	for (const Case &c : cases)
	{
		HeardLog().Clear();
		gameaction = EGameAction::Nothing;
		Execute(DEM_SAVEGAME, NetArgs().String(c.file).String("").Bytes, c.player);
		EXPECT_EQ(gameaction, EGameAction::SaveGame);
		// G_BuildSaveName with -1 is the reference for a rebuilt name.
		const FString expected = c.rebuilt ? G_BuildSaveName(c.saved, -1) : FString(c.saved);
		EXPECT_STREQ(savegamefile.GetChars(), expected.GetChars());
		// The save folder is never empty: a rebuilt name has a folder part.
		if (c.rebuilt)
		{
			EXPECT_GT(savegamefile.Len(), strlen(c.saved));
		}
		EXPECT_STREQ(savedescription.GetChars(), "");
	}
}

TEST_F(NetCommandTest, SaveOutsideALevelOnlySelectsTheAction)
{
	gamestate = Intermission;
	savegamefile = "kept";
	// 7 bytes: "n" with its NUL is 2, and "desc" with its NUL is 5. Outside a level the game
	// action is set, but the file name stays as it was.
	EXPECT_EQ(Execute(DEM_SAVEGAME, NetArgs().String("n").String("desc").Bytes), 7);
	EXPECT_EQ(gameaction, EGameAction::SaveGame);
	EXPECT_STREQ(savegamefile.GetChars(), "kept");
}

TEST_F(NetCommandTest, PauseTogglesOnlyInALevel)
{
	gamestate = FullConsole;
	// Outside a level no pause is made and no sound call is logged.
	Execute(DEM_PAUSE, {}, 2);
	EXPECT_EQ(paused, 0);
	EXPECT_EQ(HeardLog().Size(), 0u);

	gamestate = InLevel;
	// Player 2's pause sets paused to 3, and player 0's later call clears it.
	Execute(DEM_PAUSE, {}, 2);
	EXPECT_EQ(paused, 3);
	Execute(DEM_PAUSE, {}, 0);
	EXPECT_EQ(paused, 0);
	ASSERT_EQ(HeardLog().Size(), 2u);
	// Pausing and resuming each log one sound call, in that order.
	EXPECT_STREQ(HeardLog()[0].GetChars(), "S_PauseSound(false, false)");
	EXPECT_STREQ(HeardLog()[1].GetChars(), "S_ResumeSound(false)");
}

TEST_F(NetCommandTest, MapChangesMarkTheLevelAndChangeIt)
{
	struct Case
	{
		uint8_t command;
		std::vector<uint8_t> args;
		const char *destination;
		int position;
	};
	// Each case must end the level with Completed and a destination. Only the two map-change codes
	// mark the level with the change-map cheat flag.
	const Case cases[] = {
	    {DEM_CHANGEMAP, NetArgs().String("MAP02").Bytes, "MAP02", 0},
	    {DEM_CHANGEMAP2, NetArgs().Byte(3).String("MAP03").Bytes, "MAP03", 3},
	    // No map: the game ends with the game's default end sequence.
	    {DEM_FINISHGAME, {}, "enDSeQ0000", 0},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.destination);
		gameaction = EGameAction::Nothing;
		level.flags = 0;
		Execute(c.command, c.args);
		EXPECT_EQ(gameaction, EGameAction::Completed);
		EXPECT_EQ(exitmapname, c.destination);
		EXPECT_EQ(exitstartpos, c.position);
		EXPECT_EQ(level.flags & LEVEL_CHANGEMAPCHEAT, c.command == DEM_FINISHGAME ? 0u : LEVEL_CHANGEMAPCHEAT);
	}
	// TearDown resets level flags but not the game action, so it is cleared here.
	gameaction = EGameAction::Nothing;
	level.flags = 0;
}

TEST_F(NetCommandTest, ScriptsStartWithTheirFlagsAndAtMostFourArguments)
{
	level.MapName = "MAP01";
	// Without a pawn every long is still consumed, and nothing starts.
	EXPECT_EQ(Execute(DEM_RUNSCRIPT, NetArgs().Word(7).Byte(1).Long(4).Bytes), 7);
	EXPECT_EQ(HeardLog().Size(), 0u);

	SpawnPlayer();
	Execute(DEM_RUNSCRIPT, NetArgs().Word(7).Byte(2).Long(4).Long(-5).Bytes);
	Execute(DEM_RUNSCRIPT2, NetArgs().Word(256).Byte(0).Bytes);
	// Five longs after the 0x85 count byte, of which the log shows only the first four.
	std::vector<uint8_t> named = NetArgs().String("scr").Byte(0x85).Long(10).Long(11).Long(12).Long(13).Long(14).Bytes;
	EXPECT_EQ(Execute(DEM_RUNNAMEDSCRIPT, named), long(named.size()));
	// Index 4 is the count byte after "scr" and its NUL. Resizing to 9 keeps 4 + 1 + 4 bytes, that
	// is, one long.
	named[4] = 0x01;
	named.resize(9);
	Execute(DEM_RUNNAMEDSCRIPT, named);
	// A named script is started under the negative of its name's index, as the expected log lines
	// build it.
	const int index = FName("scr").GetIndex();
	const std::vector<std::string> expected = {
	    "P_StartScript(PlayerPawn, -1, 7, MAP01, 4 -5, 2, 8)",
	    "P_StartScript(PlayerPawn, -1, 256, MAP01, , 0, 10)",
	    "P_StartScript(PlayerPawn, -1, " + std::to_string(-index) + ", MAP01, 10 11 12 13, 4, 10)",
	    "P_StartScript(PlayerPawn, -1, " + std::to_string(-index) + ", MAP01, 10, 1, 8)",
	};
	ASSERT_EQ(HeardLog().Size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++)
		EXPECT_STREQ(HeardLog()[i].GetChars(), expected[i].c_str());
}

TEST_F(NetCommandTest, CrouchNeedsALiveUnfrozenPlayerInALevel)
{
	struct Case
	{
		const char *what;
		std::function<void()> setup;
		int crouchdir;
		int expected;
	};
	// Only a live, unfrozen pawn in a level, with crouch not held, gets a crouch opposite to its
	// crouch direction: 0 gives -1, -1 gives 1. Every refusal leaves 0.
	const Case cases[] = {
	    {"standing", [] {}, 0, -1},
	    {"crouched", [] {}, -1, 1},
	    {"no level", [] { gamestate = Intermission; }, 0, 0},
	    {"no pawn", [] { players[0].mo = nullptr; }, 0, 0},
	    {"dead", [] { players[0].health = 0; }, 0, 0},
	    {"crouch held", [] { players[0].oldbuttons = 4; }, 0, 0},
	    {"frozen", [] { players[0].cheats = CHEAT_TOTALLYFROZEN; }, 0, 0},
	};
	for (const Case &c : cases)
	{
		// A fresh pawn and fields for each case, so one case's setup does not carry over.
		SpawnPlayer();
		gamestate = InLevel;
		players[0].crouching = 0;
		players[0].crouchdir = int8_t(c.crouchdir);
		players[0].oldbuttons = 0;
		players[0].cheats = 0;
		c.setup();
		Execute(DEM_CROUCH, {});
		EXPECT_EQ(players[0].crouching, c.expected) << c.what;
	}
	// TearDown resets crouching only, so these two are put back here.
	players[0].oldbuttons = 0;
	players[0].crouchdir = 0;
}

TEST_F(NetCommandTest, AutosaveCheckQueuesTheSaveForALaterTic)
{
	struct Case
	{
		const char *what;
		std::function<void()> setup;
		bool queued;
	};
	// Where allowed, the check writes DEM_DOAUTOSAVE into the local stream instead of saving at
	// once. disableautosave 1 still queues it, and 2 does not.
	const Case cases[] = {
	    {"single player", [] {}, true},
	    {"level-start autosaves off", [] { disableautosave = 1; }, true},
	    {"all autosaves off", [] { disableautosave = 2; }, false},
	    {"no slots", [] { autosavecount = 0; }, false},
	    {"multiplayer", [] { multiplayer = true; }, false},
	    {"demo", [] { demoplayback = true; }, false},
	    {"dead", [] { players[0].playerstate = EPlayerState::Dead; }, false},
	};
	for (const Case &c : cases)
	{
		c.setup();
		// The reset lets NetBytes show only what this one command wrote.
		Net_ResetLocalStream();
		Execute(DEM_CHECKAUTOSAVE, {});
		EXPECT_EQ(NetBytes(), c.queued ? std::vector<uint8_t>{DEM_DOAUTOSAVE} : std::vector<uint8_t>{}) << c.what;
		// Each case's change is undone before the next case, which assumes the allowed state.
		disableautosave = 0;
		autosavecount = 4;
		multiplayer = false;
		demoplayback = false;
		players[0].playerstate = EPlayerState::Live;
	}
	// The queued command itself only selects the autosave action.
	Execute(DEM_DOAUTOSAVE, {});
	EXPECT_EQ(gameaction, EGameAction::AutoSave);
}

TEST_F(NetCommandTest, MorphReportsOnlyToTheConsolePlayer)
{
	playeringame[1] = true;
	FPrintCapture capture;
	// Player 1 is not the console player, so its result prints nothing. Player 0's unknown class
	// prints the failure.
	Execute(DEM_MORPHEX, NetArgs().String("TestMonster").Bytes, 1);
	Execute(DEM_MORPHEX, NetArgs().String("NoSuchClass").Bytes, 0);
	playeringame[1] = false;
	EXPECT_EQ(capture.Text(), "Morph failed.\n");
	// Neither player has a pawn: nobody is morphed.
	EXPECT_EQ(HeardLog().Size(), 0u);
}

TEST_F(NetCommandTest, WeaponSlotsAreEmptiedThenFilled)
{
	// Weapon indices 1 and 4 (one byte) and 129 (two bytes) name classes;
	// 132 is past the table.
	auto *actor = static_cast<PClassActor *>(RUNTIME_CLASS(AActor));
	// With 130 entries, 129 is the last valid index.
	Weapons_ntoh.Resize(130);
	for (PClassActor *&entry : Weapons_ntoh)
		entry = nullptr;
	Weapons_ntoh[1] = actor;
	Weapons_ntoh[4] = actor;
	Weapons_ntoh[129] = dyn_cast<PClassActor>(PClass::FindClass("TestMonster"));
	ASSERT_NE(Weapons_ntoh[129], nullptr);
	// The pre-filled entries make the emptying visible in the size checks.
	players[0].weapons.Slots[3].Entries.Push(FWeaponSlotEntry{});
	players[1].weapons.Slots[2].Entries.Push(FWeaponSlotEntry{});
	// The classes named are no weapons: each add is refused aloud, with the
	// slot reported only to the console player (player 0).
	FPrintCapture capture;
	// Slot 3, two weapons: index 1 in one byte, index 129 in two. Each refused add prints two
	// lines for the console player.
	Execute(DEM_SETSLOT, {3, 2, 0x01, 0x81, 0x01});
	EXPECT_EQ(players[0].weapons.Slots[3].Entries.Size(), 0u);
	// Another player's slots, and a player byte past the eight.
	Execute(DEM_SETSLOTPNUM, {1, 2, 1, 0x04});
	EXPECT_EQ(players[1].weapons.Slots[2].Entries.Size(), 0u);
	// Player 200 still consumes all 5 bytes, and prints nothing.
	EXPECT_EQ(Execute(DEM_SETSLOTPNUM, {200, 2, 1, 0x84, 0x01}), 5);
	// Cleared so later cases find an empty table.
	Weapons_ntoh.Clear();
	EXPECT_EQ(capture.Text(), "Can't add non-weapon Actor to weapon slots\n"
	                          "Could not add Actor to slot 3\n"
	                          "Can't add non-weapon TestMonster to weapon slots\n"
	                          "Could not add TestMonster to slot 3\n"
	                          "Can't add non-weapon Actor to weapon slots\n");
}

TEST_F(NetCommandTest, SmallCommandsSetThePlayer)
{
	APlayerPawn *pawn = SpawnPlayer();
	// The camera is cleared so that DEM_REVERTCAMERA's effect shows.
	players[0].camera = nullptr;
	Execute(DEM_SETPITCHLIMIT, {30, 40});
	// The first byte becomes a negative minimum pitch, and the second stays a positive maximum.
	EXPECT_EQ(players[0].MinPitch, -30.);
	EXPECT_EQ(players[0].MaxPitch, 40.);
	Execute(DEM_REVERTCAMERA, {});
	EXPECT_EQ(players[0].camera, pawn);
	Execute(DEM_CENTERVIEW, {});
	EXPECT_TRUE(players[0].centering);
	FPrintCapture capture;
	Execute(DEM_KILLBOTS, {});
	Execute(DEM_PRINT, NetArgs().String("x\n").Bytes);
	EXPECT_EQ(capture.Text(), "Removed all bots\nx\n");
}

TEST_F(NetCommandTest, KillAndRemoveNeedAnActorClass)
{
	FPrintCapture capture;
	Execute(DEM_KILLCLASSCHEAT, NetArgs().String("NoSuchClass").Bytes);
	// TestPlain is refused like an unknown name, since it is no actor class.
	Execute(DEM_REMOVE, NetArgs().String("TestPlain").Bytes);
	EXPECT_EQ(capture.Text(), "NoSuchClass is not an actor class.\nTestPlain is not an actor class.\n");
}

TEST_F(NetCommandTest, RemoveSparesPlayersAndHeldItems)
{
	APlayerPawn *pawn = SpawnPlayer();
	ATestClip *held = Give<ATestClip>(pawn, 1, 10);
	ATestClip *lying = Spawn<ATestClip>(0, 0, 0);
	{
		FPrintCapture capture;
		// Only the clip lying in the level is removed and counted; the one held in the pawn's
		// inventory stays.
		Execute(DEM_REMOVE, NetArgs().String("TestClip").Bytes);
		EXPECT_EQ(capture.Text(), "Removed 1 actors of type TestClip.\n");
	}
	EXPECT_TRUE(lying->ObjFlags & ObjDestroyed);
	EXPECT_FALSE(held->ObjFlags & ObjDestroyed);
	{
		FPrintCapture capture;
		// Players are refused with a message, and the count stays 0.
		Execute(DEM_REMOVE, NetArgs().String("PlayerPawn").Bytes);
		EXPECT_EQ(capture.Text(), "Cannot remove live players!\nRemoved 0 actors of type PlayerPawn.\n");
	}
	EXPECT_FALSE(pawn->ObjFlags & ObjDestroyed);
}


TEST_F(NetCommandTest, ItemUseFindsItemsByIdInALiveUnpausedLevel)
{
	APlayerPawn *pawn = SpawnPlayer();
	ATestMedikit *medikit = Give<ATestMedikit>(pawn, 10, 20); // id 0
	ATestClip *clip = Give<ATestClip>(pawn, 10, 50);        // id 1
	ATestShell *shell = Give<ATestShell>(pawn, 4, 50);      // id 2, not in the bar
	medikit->ItemFlags |= IF_INVBAR;
	clip->ItemFlags |= IF_INVBAR;
	shell->ItemFlags &= ~IF_INVBAR;
	medikit->UseSound = FSoundID(5);
	clip->UseSound = FSoundID(5);

	// Id 1 is the clip, and id 9 matches nothing.
	Execute(DEM_INVUSE, NetArgs().Long(1).Bytes);
	Execute(DEM_INVUSE, NetArgs().Long(9).Bytes); // no such id
	Execute(DEM_INVUSEALL, {});
	// While paused, neither use command reaches an item.
	paused = 1;
	Execute(DEM_INVUSE, NetArgs().Long(0).Bytes);
	Execute(DEM_INVUSEALL, {});
	paused = 0;
	players[0].playerstate = EPlayerState::Dead;
	Execute(DEM_INVUSE, NetArgs().Long(0).Bytes);
	// Using everything does not ask whether the player lives.
	Execute(DEM_INVUSEALL, {});
	players[0].playerstate = EPlayerState::Live;
	gamestate = Intermission;
	Execute(DEM_INVUSE, NetArgs().Long(0).Bytes);
	Execute(DEM_INVUSEALL, {});

	// Each use by the console player's pawn plays the item's use sound.
	const std::string sound = "S_Sound(PlayerPawn, 3, sound 5, 1, 1)";
	// The uses come from the first single use, the first use-all and the dead player's use-all,
	// which are five calls. Each use-all takes the medikit, then the clip, and never the shell,
	// which is not in the bar.
	const std::vector<std::string> expected = {
	    "AInventory::CallUse(TestClip, false)", sound,
	    "AInventory::CallUse(TestMedikit, false)", sound,
	    "AInventory::CallUse(TestClip, false)", sound,
	    "AInventory::CallUse(TestMedikit, false)", sound,
	    "AInventory::CallUse(TestClip, false)", sound,
	};
	std::vector<std::string> calls;
	for (const FString &call : HeardLog())
		calls.push_back(call.GetChars());
	EXPECT_EQ(calls, expected);
}

// The summoned class, with defaults that each case sets and that are put
// back afterwards.
class NetSummonTest : public NetCommandTest
{
protected:
	// Healing and spawn health go through the skill's factors.
	FDefaultSkillScope SkillScope;

	void SetUp() override
	{
		NetCommandTest::SetUp();
		// The class defaults are changed for each case, so their originals are saved first.
		Defaults = GetDefaultByType(RUNTIME_CLASS(ATestMonster));
		SavedFlags = Defaults->flags;
		SavedFlags3 = Defaults->flags3;
		SavedRadius = Defaults->radius;
		SavedHealth = Defaults->health;
		// Radius 20 and health 60 give the summon distance of 56 and the health the cases expect.
		Defaults->radius = 20;
		Defaults->health = 60;
		Pawn = EnterLevel();
		// Facing angle 0 puts "ahead" along +X.
		Pawn->angle = DAngle(0.);
		Pawn->pos.Z = 0;
	}
	void TearDown() override
	{
		// Restored before the base teardown, so later cases see the original defaults.
		Defaults->flags = SavedFlags;
		Defaults->flags3 = SavedFlags3;
		Defaults->radius = SavedRadius;
		Defaults->health = SavedHealth;
		NetCommandTest::TearDown();
	}
	// Lists the live ATestMonster actors by walking the thinker list.
	static std::vector<AActor *> Monsters()
	{
		std::vector<AActor *> found;
		FThinkerIterator it(RUNTIME_CLASS(ATestMonster));
		while (DThinker *thinker = it.Next())
			found.push_back(static_cast<AActor *>(thinker));
		return found;
	}
	AActor *Defaults = nullptr;
	uint32_t SavedFlags = 0, SavedFlags3 = 0;
	double SavedRadius = 0;
	int SavedHealth = 0;
	APlayerPawn *Pawn = nullptr;
};

TEST_F(NetSummonTest, SummonsStandInFrontOfThePawn)
{
	Defaults->flags = MF_COUNTKILL;
	const int before = level.total_monsters;
	Execute(DEM_SUMMON, NetArgs().String("TestMonster").Bytes);
	std::vector<AActor *> made = Monsters();
	ASSERT_EQ(made.size(), 1u);
	// Two of its radius and the pawn's radius ahead, 8 above the pawn.
	EXPECT_EQ(made[0]->pos, DVector3(Pawn->pos.X + 56, Pawn->pos.Y, 8));
	EXPECT_FALSE(made[0]->flags & MF_FRIENDLY);
	const int counted = level.total_monsters - before;

	// A friend does not count among the monsters to kill.
	Execute(DEM_SUMMONFRIEND, NetArgs().String("TestMonster").Bytes);
	made = Monsters();
	ASSERT_EQ(made.size(), 2u);
	// Only the friend has a nonzero FriendPlayer, which is how it is told apart from the plain
	// summon.
	AActor *buddy = made[0]->FriendPlayer != 0 ? made[0] : made[1];
	// The friend adds one less to the total than a plain summon.
	EXPECT_EQ(level.total_monsters - before, 2 * counted - 1);
	EXPECT_TRUE(buddy->flags & MF_FRIENDLY);
	// Player 0's friend stores 1 here.
	EXPECT_EQ(buddy->FriendPlayer, 1);
	EXPECT_EQ(buddy->LastHeard.Get(), Pawn);
	EXPECT_EQ(buddy->health, buddy->SpawnHealth());
	EXPECT_FALSE(buddy->flags3 & MF3_NOBLOCKMONST);
}

TEST_F(NetSummonTest, FriendsFoesAndExtras)
{
	struct Case
	{
		const char *what;
		int code;
		uint32_t defaultflags;
		uint32_t flags, flags3; // expected
		int friendplayer;
		int counted; // change of the monster total besides the spawn's own
	};
	const Case cases[] = {
	    {"friend of a friendly class", DEM_SUMMONFRIEND, MF_COUNTKILL | MF_FRIENDLY, MF_FRIENDLY, 0, 1, 0},
	    {"friend not counted", DEM_SUMMONFRIEND, 0, MF_FRIENDLY, 0, 1, 0},
	    {"friend that blocks no monster", DEM_SUMMONMBF, MF_COUNTKILL, MF_FRIENDLY, MF3_NOBLOCKMONST, 1, -1},
	    {"foe of a friendly class", DEM_SUMMONFOE, MF_FRIENDLY, 0, 0, 0, 0},
	};
	for (const Case &c : cases)
	{
		Defaults->flags = c.defaultflags;
		// What a plain summon of the class adds to the total.
		int before = level.total_monsters;
		Execute(DEM_SUMMON, NetArgs().String("TestMonster").Bytes);
		const int plain = level.total_monsters - before;
		for (AActor *each : Monsters())
			each->Destroy();

		before = level.total_monsters;
		Execute(c.code, NetArgs().String("TestMonster").Bytes);
		std::vector<AActor *> made = Monsters();
		ASSERT_EQ(made.size(), 1u) << c.what;
		EXPECT_EQ(made[0]->flags & MF_FRIENDLY, c.flags) << c.what;
		EXPECT_EQ(made[0]->flags3 & MF3_NOBLOCKMONST, c.flags3) << c.what;
		EXPECT_EQ(made[0]->FriendPlayer, c.friendplayer) << c.what;
		EXPECT_EQ(made[0]->health, 60) << c.what;
		EXPECT_EQ(level.total_monsters - before, plain + c.counted) << c.what;
		made[0]->Destroy();
	}

	Defaults->flags = 0;
	Pawn->angle = DAngle(30.);
	// The word 90 is an angle, 7 a tid and 80 a special, followed by five special arguments.
	Execute(DEM_SUMMONFOE2,
	    NetArgs().String("TestMonster").Word(90).Word(7).Byte(80).Long(1).Long(2).Long(3).Long(4).Long(5).Bytes);
	std::vector<AActor *> made = Monsters();
	ASSERT_EQ(made.size(), 1u);
	// The pawn's 30 minus the word's 90 gives -60.
	EXPECT_EQ(made[0]->angle.Degrees, -60.);
	EXPECT_EQ(made[0]->tid, 7);
	EXPECT_EQ(made[0]->special, 80);
	EXPECT_EQ(std::vector<int>(made[0]->args, made[0]->args + 5), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(NetSummonTest, NothingSummonedWithoutAClassOrAPawn)
{
	Execute(DEM_SUMMON, NetArgs().String("NoSuchClass").Bytes);
	// A class that is not an actor class summons nothing, even with the extra arguments.
	Execute(DEM_SUMMON2, NetArgs().String("TestPlain").Word(0).Word(0).Byte(0).Long(0).Long(0).Long(0).Long(0).Long(0).Bytes);
	// Without a pawn even a valid class spawns nothing, and the pawn is put back afterwards.
	players[0].mo = nullptr;
	Execute(DEM_SUMMON, NetArgs().String("TestMonster").Bytes);
	players[0].mo = Pawn;
	EXPECT_TRUE(Monsters().empty());
}

TEST_F(NetSummonTest, KillCountsOnlyLiveMonstersOfTheExactClass)
{
	Defaults->flags = MF_SHOOTABLE | MF_SOLID;
	Defaults->flags3 = MF3_ISMONSTER;
	for (int i = 0; i < 4; i++)
		Execute(DEM_SUMMON, NetArgs().String("TestMonster").Bytes);
	std::vector<AActor *> made = Monsters();
	ASSERT_EQ(made.size(), 4u);
	// A dormant monster and one that no longer counts as a monster are both spared, so 2 of the 4
	// die.
	made[1]->flags2 |= MF2_DORMANT;
	made[2]->flags3 &= ~MF3_ISMONSTER;
	FPrintCapture capture;
	Execute(DEM_KILLCLASSCHEAT, NetArgs().String("TestMonster").Bytes);
	EXPECT_EQ(capture.Text(), "Killed 2 monsters of type TestMonster.\n");
	EXPECT_LE(made[0]->health, 0);
	EXPECT_EQ(made[1]->health, 60);
	EXPECT_EQ(made[2]->health, 60);
	EXPECT_LE(made[3]->health, 0);
}


TEST_F(NetSummonTest, MissileClassesAreFiredFromThePawn)
{
	// A class flagged as a missile is fired from the pawn, with the pawn as its target, instead of
	// being placed.
	Defaults->flags = MF_MISSILE | MF_NOGRAVITY;
	const double savedspeed = Defaults->Speed;
	Defaults->Speed = 10;
	Execute(DEM_SUMMON, NetArgs().String("TestMonster").Bytes);
	std::vector<AActor *> made = Monsters();
	ASSERT_EQ(made.size(), 1u);
	EXPECT_EQ(made[0]->target.Get(), Pawn);
	// Fired, not placed at the summoning spot.
	EXPECT_NE(made[0]->pos, DVector3(Pawn->pos.X + 56, Pawn->pos.Y, 8));
	// The default speed is not saved in SetUp, so it is restored here.
	Defaults->Speed = savedspeed;
}


TEST_F(NetCommandTest, LineSpecialsAskTheCheatRuleQuietlyForOthers)
{
	netgame = true;
	playeringame[1] = true;
	// 31 bytes: a 2-byte special, a count byte of 7 and seven longs, all of them consumed.
	const std::vector<uint8_t> args = NetArgs().Word(0).Byte(7).Long(1).Long(2).Long(3).Long(4).Long(5).Long(6).Long(7).Bytes;
	FPrintCapture capture;
	EXPECT_EQ(Execute(DEM_RUNSPECIAL, args, 0), long(args.size()));
	// The same refusal for player 1, who is not the console player, prints nothing, so only one
	// line is captured.
	EXPECT_EQ(Execute(DEM_RUNSPECIAL, args, 1), long(args.size()));
	playeringame[1] = false;
	EXPECT_EQ(capture.Text(), "sv_cheats must be true to enable this command.\n");
}

} // namespace

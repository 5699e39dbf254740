/*
 * Tests how game data is encoded onto the local network command stream and how the "playerinfo"
 * console command prints player data. The raw writers put bytes, words, longs and floats out
 * big-endian and strings with a zero terminator. Server-info changes made in a level are queued as
 * commands and take effect only when the queued commands run, while flag changes and user-info
 * changes get their own command numbers. The NetInfoTest fixture empties the stream around each
 * test. The PlayerInfoTest fixture records every private copy it inserts so teardown can unhook
 * and delete it and restore the skins and player classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "console/gamecmds_testing.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "scripting/vm/thingdef.h"
#include "support/net_command_runner.h"
#include "textures/r_sprites.h"

namespace
{

// Narrows each int to a byte, so expected streams can mix character literals with numbers.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
	std::vector<uint8_t> out;
	for (int v : values)
		out.push_back(uint8_t(v));
	return out;
}

std::vector<uint8_t> Stream()
{
	// Copies the stream into a std::vector so gtest can compare it and print both sides on
	// failure.
	const TArray<uint8_t> &stream = Net_LocalStream();
	return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

class NetInfoTest : public ::testing::Test
{
protected:
	void SetUp() override { Net_ResetLocalStream(); }
	// Some tests switch to InLevel, so the game state goes back to Startup here so later tests see
	// it unchanged.
	void TearDown() override
	{
		Net_ResetLocalStream();
		gamestate = Startup;
	}
};

TEST_F(NetInfoTest, WritesAreBigEndian)
{
	Net_WriteByte(0xAB);
	Net_WriteWord(short(0x1234));
	Net_WriteLong(int(0x89ABCDEF));
	Net_WriteFloat(1.0f);
	Net_WriteString("hi");
	Net_WriteString("");
	// The float 1.0f comes out as its IEEE bytes 3F 80 00 00, and the empty string writes only its
	// terminator.
	EXPECT_EQ(Stream(), Bytes({ 0xAB, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0x3F, 0x80, 0x00, 0x00, 'h', 'i', 0, 0 }));
}

TEST_F(NetInfoTest, ServerChangeDuringAGameGoesOutAsCommandNine)
{
	FBoolCVar b("sv_b", false, CVF_SERVERINFO);
	FIntCVar i("sv_i", 0, CVF_SERVERINFO);
	FFloatCVar f("sv_f", 0.f, CVF_SERVERINFO);
	FStringCVar s("sv_s", "", CVF_SERVERINFO);
	gamestate = InLevel;

	struct Case
	{
		FBaseCVar *var;
		const char *text;
		std::vector<uint8_t> bytes;
	};
	// The second byte is the name length 4 with the type in its top two bits: 0 for bool, 0x40
	// int, 0x80 float, 0xC0 string. So 258 goes out as 00 00 01 02 and -2.0f as C0 00 00 00.
	const Case cases[] = {
		{ &b, "true", Bytes({ 9, 4, 's', 'v', '_', 'b', 1 }) },
		{ &i, "258", Bytes({ 9, 4 | 0x40, 's', 'v', '_', 'i', 0, 0, 1, 2 }) },
		{ &f, "-2", Bytes({ 9, 4 | 0x80, 's', 'v', '_', 'f', 0xC0, 0, 0, 0 }) },
		{ &s, "ab", Bytes({ 9, 4 | 0xC0, 's', 'v', '_', 's', 'a', 'b', 0 }) },
	};
	// Each variable is set as its own type, as typed assignments do.
	b = true;
	i = 258;
	f = -2.f;
	s = "ab";
	std::vector<uint8_t> expected;
	for (const Case &c : cases)
		expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
	EXPECT_EQ(Stream(), expected);
	// Nothing changes until the commands run, on the sender's machine too.
	EXPECT_FALSE(*b);
	// Running the queue applies all four queued commands, and only then do the values read back as
	// the expected text.
	EXPECT_EQ(RunLocalNetCommands(), 4);
	for (const Case &c : cases)
		EXPECT_STREQ(c.var->GetGenericRep(CVT_String).AsText, c.text) << c.var->GetName();

	// At start-up the change is made locally.
	Net_ResetLocalStream();
	// Outside a level the assignment is applied at once and nothing is queued.
	gamestate = Startup;
	i = 5;
	EXPECT_EQ(*i, 5);
	EXPECT_TRUE(Stream().empty());
}

TEST_F(NetInfoTest, ServerFlagChangeIsCommandThirtyThree)
{
	FIntCVar flags("sv_flags", 0x1, CVF_SERVERINFO);
	D_SendServerFlagChange(&flags, 3, true);
	D_SendServerFlagChange(&flags, 0, false);
	// The last byte holds a bit number, plus 32 when the bit is set. From 0x1, setting bit 3 gives
	// 0x9 and clearing bit 0 then gives 0x8.
	EXPECT_EQ(Stream(), Bytes({ 33, 8, 's', 'v', '_', 'f', 'l', 'a', 'g', 's', 3 + 32,
	                            33, 8, 's', 'v', '_', 'f', 'l', 'a', 'g', 's', 0 }));
	EXPECT_EQ(*flags, 0x1);
	EXPECT_EQ(RunLocalNetCommands(), 2);
	EXPECT_EQ(*flags, 0x8);
}

TEST_F(NetInfoTest, UserInfoChangeEscapesItsValue)
{
	FStringCVar name("test_uname", "", CVF_USERINFO);
	name = "a\\b%c";
	// The descriptor is "\key\value", with a backslash in the value escaped as "%/" and a percent
	// as "%%".
	std::string text = "\\test_uname\\a%/b%%c";
	std::vector<uint8_t> expected = Bytes({ 8 });
	expected.insert(expected.end(), text.begin(), text.end());
	expected.push_back(0);
	EXPECT_EQ(Stream(), expected);

	// Hidden variables and private copies announce nothing.
	Net_ResetLocalStream();
	FStringCVar hidden("test_uhidden", "", CVF_USERINFO | CVF_HIDDEN);
	// A variable with no name counts as a private copy.
	FStringCVar copy(nullptr, "", CVF_USERINFO);
	hidden = "x";
	copy = "y";
	EXPECT_TRUE(Stream().empty());
}

TEST_F(NetInfoTest, UserInfoDescriptorMustFit)
{
	FStringCVar name("test_ulong", "", CVF_USERINFO);
	// The name's 10 characters, the value and 4 may make 256: 242 fit.
	name.ForceSet(FBaseCVar::FromString(std::string(242, 'x').c_str(), CVT_String), CVT_String);
	// One command byte, then "\test_ulong\" (12 characters) plus 242 characters of value (254 in
	// all), then the terminator.
	EXPECT_EQ(Stream().size(), 1u + 254u + 1u);
	Net_ResetLocalStream();
	// One character more throws CRecoverableError before anything is written.
	EXPECT_THROW(name.ForceSet(FBaseCVar::FromString(std::string(243, 'x').c_str(), CVT_String), CVT_String),
	    CRecoverableError);
	EXPECT_TRUE(Stream().empty()) << "nothing is sent";
	// Escaping counts: 121 backslashes become 242 characters.
	name.ForceSet(FBaseCVar::FromString(std::string(121, '\\').c_str(), CVT_String), CVT_String);
	EXPECT_EQ(Stream().size(), 1u + 254u + 1u);
	Net_ResetLocalStream();
	// 121 percent signs escape to 242 characters, and the extra "x" makes 243, one past the limit.
	EXPECT_THROW(name.ForceSet(FBaseCVar::FromString((std::string(121, '%') + "x").c_str(), CVT_String), CVT_String),
	    CRecoverableError);
}

// The console command "playerinfo": the players in the game, one player's
// user information, and with one more argument the dump of the body.
class PlayerInfoTest : public GameCommandTest
{
protected:
	void SetUp() override
	{
		GameCommandTest::SetUp();
		savedSkins = Skins;
	}
	void TearDown() override
	{
		// Each copy is removed from the player's userinfo before it is deleted, so no player keeps
		// a pointer to freed memory.
		for (auto &[player, key, copy] : copies)
		{
			players[player].userinfo.Remove(key);
			delete copy;
		}
		// Tests may put slot 3 in the game, so it is taken out again.
		playeringame[3] = false;
		Skins = savedSkins;
		PlayerClasses.Clear();
		GameCommandTest::TearDown();
	}

	// Gives the player a private copy under the key.
	void Copy(int player, const char *key, ECVarType type, const char *value)
	{
		// An unnamed variable of the given type is created, its value is set from text, and it is
		// recorded for teardown.
		FBaseCVar *copy = C_CreateCVar(nullptr, type, 0);
		copy->ForceSet(FBaseCVar::FromString(value, CVT_String), CVT_String);
		players[player].userinfo.Insert(FName(key), copy);
		copies.push_back({player, FName(key), copy});
	}

	struct FCopy
	{
		int player;
		FName key;
		FBaseCVar *copy;
	};
	std::vector<FCopy> copies;
	TArray<FPlayerSkin> savedSkins;
};

TEST_F(PlayerInfoTest, WithoutANumberItListsThePlayersInTheGame)
{
	EXPECT_EQ(RunCmd("playerinfo"), "0. Hero\n");
	playeringame[3] = true;
	Copy(3, "Name", CVT_String, "Second");
	// Slot 3 is listed under the name taken from its Name copy.
	EXPECT_EQ(RunCmd("playerinfo"), "0. Hero\n3. Second\n");
}

TEST_F(PlayerInfoTest, NumbersOutsideTheSlotsAndEmptySlotsPrintOneLine)
{
	struct Case
	{
		const char *command;
		const char *printed;
	};
	// Standard output drops the colour escape of the empty slot's line.
	const Case cases[] = {
	    {"playerinfo 8", "Bad player number\n"},
	    {"playerinfo -1", "Bad player number\n"},
	    {"playerinfo 2", "Player 2 is not in the game\n"},
	    {"playerinfo 7 1", "Player 7 is not in the game\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(RunCmd(c.command), c.printed) << c.command;
}

TEST_F(PlayerInfoTest, APlayersUserInformationAndBody)
{
	SetupFlagTables();
	FPlayerSkin skin;
	skin.SkinName = "base";
	Skins.Clear();
	Skins.Push(skin);
	skin.SkinName = "lean";
	Skins.Push(skin);
	Copy(0, "Team", CVT_Int, "255");
	Copy(0, "Skin", CVT_Int, "1");
	Copy(0, "Gender", CVT_Int, "1");
	Copy(0, "PlayerClass", CVT_Int, "-1");
	Copy(0, "MoveBob", CVT_Float, "0.5");

	// Keys are right-aligned to 20 columns. Numeric keys show their meaning and then the number,
	// so Team 255 is None, Skin 1 is the second skin "lean" and PlayerClass -1 is Random.
	const std::string info = "                Name: Hero\n"
	                         "                Team: None (255)\n"
	                         "                Skin: lean (1)\n"
	                         "              Gender: female (1)\n"
	                         "         PlayerClass: Random (-1)\n"
	                         "             MoveBob: 0.5\n";
	EXPECT_EQ(RunCmd("playerinfo 0"), info);
	EXPECT_EQ(RunCmd("playerinfo 0 x"), info) << "no body, no dump";

	// One more argument, whatever it says, adds the dump of the body.
	APlayerPawn *pawn = SpawnPlayer();
	pawn->pos = DVector3(64, -32, 8);
	pawn->flags = MF_SOLID | MF_SHOOTABLE;
	pawn->flags2 = 0;
	pawn->flags3 = 0;
	pawn->flags4 = 0;
	pawn->flags5 = 0;
	pawn->flags6 = 0;
	pawn->flags7 = 0;
	pawn->flags8 = 0;
	pawn->bounceflags = 0;
	pawn->bouncefactor = 0.5;
	pawn->wallbouncefactor = 0.25;
	pawn->RenderStyle = LegacyRenderStyles[STYLE_Normal];
	pawn->Alpha = 1;
	pawn->renderflags = 0;
	pawn->special = 0;
	for (int &arg : pawn->args)
		arg = 0;
	pawn->special1 = 0;
	pawn->special2 = 0;
	pawn->tid = 0;
	pawn->floorz = 0;
	pawn->ceilingz = 128;
	pawn->Height = 56;
	pawn->Speed = 1;
	pawn->Vel = DVector3(0, 6, 8);
	pawn->Scale = DVector2(1, 1);
	FString address;
	// The dump begins with the pawn's address printed with %p, so the expected text is built the
	// same way.
	address.Format("%p", static_cast<void *>(pawn));
	// The combined velocity is the length of (0, 6, 8): sqrt(36 + 64) = 10.
	const std::string body = std::string("PlayerPawn @ ") + address.GetChars() +
	    " has the following flags:\n"
	    "   flags: 6 SOLID SHOOTABLE\n"
	    "   flags2: 0\n"
	    "   flags3: 0\n"
	    "   flags4: 0\n"
	    "   flags5: 0\n"
	    "   flags6: 0\n"
	    "   flags7: 0\n"
	    "   flags8: 0\n"
	    "Bounce flags: 0\n"
	    "Bounce factors: f:0.500000, w:0.250000\n"
	    "Render style = 1:Normal, alpha 1.000000\n"
	    "Render flags: 0\n"
	    "Special+args: None(0, 0, 0, 0, 0)\n"
	    "special1: 0, special2: 0.\n"
	    "TID: 0\n"
	    "Coord= x: 64.000000, y: -32.000000, z:8.000000, floor:0.000000, ceiling:128.000000, height= 56.000000\n"
	    "Speed= 1.000000, velocity= x:0.000000, y:6.000000, z:8.000000, combined:10.000000.\n"
	    "Scale: x:1.000000, y:1.000000\n";
	EXPECT_EQ(RunCmd("playerinfo 0"), info);
	EXPECT_EQ(RunCmd("playerinfo 0 x"), info + body);
	// Any extra argument, even "0", adds the dump once a body exists.
	EXPECT_EQ(RunCmd("playerinfo 0 0"), info + body);
}

TEST_F(PlayerInfoTest, TeamsShowTheirNames)
{
	const TArray<FTeam> savedTeams = Teams;
	Teams.Clear();
	for (const char *teamname : {"Red", "Blue"})
	{
		FTeam t;
		t.mName = teamname;
		Teams.Push(t);
	}
	Copy(0, "Team", CVT_Int, "1");
	const std::string blue = RunCmd("playerinfo 0");
	// A saved number that names no team shows as none.
	(*players[0].userinfo.CheckKey(FName("Team")))->ForceSet(FBaseCVar::FromString("7", CVT_String), CVT_String);
	// The output is captured first and Teams is restored before the checks.
	const std::string none = RunCmd("playerinfo 0");
	Teams = savedTeams;
	EXPECT_EQ(blue, "                Name: Hero\n"
	                "                Team: Blue (1)\n");
	EXPECT_EQ(none, "                Name: Hero\n"
	                "                Team: None (7)\n");
}

TEST_F(PlayerInfoTest, ASlotWithoutCopiesShowsAnEmptyName)
{
	playeringame[3] = true;
	// A slot with no copies still prints a Name line, empty, and no other keys.
	EXPECT_EQ(RunCmd("playerinfo"), "0. Hero\n3. \n");
	EXPECT_EQ(RunCmd("playerinfo 3"), "                Name: \n");
}

TEST_F(PlayerInfoTest, NumbersThatNameNothingShowAsNone)
{
	Skins.Clear();
	// With no skins and no player classes, the numbers 4, 7 and 2 each show as None.
	Copy(0, "Skin", CVT_Int, "4");
	Copy(0, "Gender", CVT_Int, "7");
	Copy(0, "PlayerClass", CVT_Int, "2");
	EXPECT_EQ(RunCmd("playerinfo 0"), "                Name: Hero\n"
	                                  "                Skin: None (4)\n"
	                                  "              Gender: None (7)\n"
	                                  "         PlayerClass: None (2)\n");

	// A known class shows its display name.
	PClassActor *cls = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
	const FString savedName = cls->DisplayName;
	cls->DisplayName = "Wanderer";
	// Three entries make index 2 exist, so class 2 resolves to the pawn class.
	for (int i = 0; i < 3; i++)
		PlayerClasses.Push(FPlayerClass{cls});
	const std::string printed = RunCmd("playerinfo 0");
	// The display name is restored before checking, so a failed check leaves the class unchanged.
	cls->DisplayName = savedName;
	EXPECT_NE(printed.find("         PlayerClass: Wanderer (2)\n"), std::string::npos) << printed;
}

} // namespace

// Every slot's copies of the user-information variables, their setters,
// the announcement of a local change, the two user-info string forms and
// the savegame form.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actors/info.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "gameflow/g_game.h"
#include "gameflow/g_players.h"
#include "gameflow/teaminfo.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "network/d_protocol.h"
#include "objects/serializer.h"
#include "platform/i_system.h"
#include "player/d_player.h"
#include "statusbar/sbar.h"
#include "support/compressed_text.h"
#include "support/net_command_runner.h"
#include "support/print_capture.h"
#include "textures/r_sprites.h"

namespace
{

// A status bar of the game data: which players it was attached to.
struct UserInfoRecordingBar : DBaseStatusBar
{
	void AttachToPlayer(player_t *player) override
	{
		Attached.push_back(player);
		DBaseStatusBar::AttachToPlayer(player);
	}
	std::vector<player_t *> Attached;
};

// Slots 0 to 2 with their copies, two skins, three classes with display
// names and three teams; everything is put back afterwards.
class UserInfoFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		SavedSkins = Skins;
		SavedTeams = Teams;
		SavedClasses = PlayerClasses;
		SavedConsolePlayer = consoleplayer;
		for (int i = 0; i < MAXPLAYERS; i++)
			SavedInGame[i] = playeringame[i];
		consoleplayer = 0;
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			playeringame[i] = i < 3;
			players[i].userinfo.Reset();
		}
		Net_ResetLocalStream();
	}
	void TearDown() override
	{
		for (int i = 0; i < MAXPLAYERS; i++)
		{
			players[i].userinfo = userinfo_t();
			players[i].CurrentPlayerClass = 0;
			playeringame[i] = SavedInGame[i];
		}
		// Newest first, so the first saved name is the one that stays.
		for (auto it = SavedDisplayNames.rbegin(); it != SavedDisplayNames.rend(); ++it)
			it->first->DisplayName = it->second;
		Skins = SavedSkins;
		Teams = SavedTeams;
		PlayerClasses = SavedClasses;
		consoleplayer = SavedConsolePlayer;
		UCVarValue off;
		off.AsBool = false;
		teamplay.ForceSet(off, CVT_Bool);
		Net_ResetLocalStream();
		gamestate = Startup;
	}

	void UserInfoSkins()
	{
		Skins.Clear();
		for (const char *skinname : {"first", "second", "third", "lean", "broad"})
		{
			FPlayerSkin skin;
			skin.SkinName = skinname;
			Skins.Push(skin);
		}
	}

	// Two class slots without types, the second of which may wear every
	// skin UserInfoSkins makes: a skin is found for a class that has it.
	void UserInfoSkinClasses()
	{
		PlayerClasses.Clear();
		PlayerClasses.Push(FPlayerClass{nullptr});
		PlayerClasses.Push(FPlayerClass{nullptr});
		for (int skin = 0; skin < 5; skin++)
			PlayerClasses[1].Skins.Push(skin);
	}

	// Three class slots; only the first has a type, displayed "Wanderer".
	void UserInfoClasses()
	{
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		PClassActor *cls = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
		SavedDisplayNames.push_back({cls, cls->DisplayName});
		PlayerClasses.Clear();
		for (int i = 0; i < 3; i++)
		{
			PClassActor *type = i == 0 ? cls : static_cast<PClassActor *>(nullptr);
			PlayerClasses.Push(FPlayerClass{type});
		}
		// The first class may wear every skin UserInfoSkins makes.
		for (int skin = 0; skin < 5; skin++)
			PlayerClasses[0].Skins.Push(skin);
		cls->DisplayName = "Wanderer";
	}

	void UserInfoTeams()
	{
		Teams.Clear();
		for (const char *teamname : {"Red", "Blue", "Gold"})
		{
			FTeam t;
			t.mName = teamname;
			Teams.Push(t);
		}
	}

	static FBaseCVar *UserInfoCopyOf(int player, const char *key)
	{
		FBaseCVar **copy = players[player].userinfo.CheckKey(FName(key));
		return copy != nullptr ? *copy : nullptr;
	}
	static std::string UserInfoText(int player, const char *key)
	{
		return UserInfoCopyOf(player, key)->GetGenericRep(CVT_String).AsText;
	}

	// Reads the string for the player as a command's bytes, checking that
	// the cursor ends just past its NUL.
	static void UserInfoRead(int player, const std::string &str, bool update = false)
	{
		std::vector<uint8_t> bytes(str.begin(), str.end());
		bytes.push_back(0);
		bytes.push_back(0xEE);
		uint8_t *p = bytes.data();
		D_ReadUserInfoStrings(player, &p, update);
		EXPECT_EQ(p, bytes.data() + str.size() + 1) << str;
	}

	static std::string UserInfoWrite(int player, bool compact)
	{
		std::vector<uint8_t> bytes(4096, 0xEE);
		uint8_t *p = bytes.data();
		D_WriteUserInfoStrings(player, &p, compact);
		EXPECT_EQ(p[-1], 0);
		return std::string(reinterpret_cast<const char *>(bytes.data()), size_t(p - bytes.data() - 1));
	}

	TArray<FPlayerSkin> SavedSkins;
	TArray<FTeam> SavedTeams;
	TArray<FPlayerClass> SavedClasses;
	std::vector<std::pair<PClassActor *, FString>> SavedDisplayNames;
	int SavedConsolePlayer = 0;
	bool SavedInGame[MAXPLAYERS] = {};
};

TEST_F(UserInfoFixture, EverySlotHasACopyOfEveryBuiltInVariable)
{
	struct Case
	{
		const char *key;
		ECVarType type;
		const char *text;
	};
	// Skin, gender and class are numbers whose defaults read as 0.
	const Case cases[] = {
	    {"Name", CVT_String, "Player"},
	    {"Team", CVT_Int, "255"},
	    {"Color", CVT_Color, "40 cf 00"},
	    {"ColorSet", CVT_Int, "0"},
	    {"Skin", CVT_Int, "0"},
	    {"Gender", CVT_Int, "0"},
	    {"Autoaim", CVT_Float, "35"},
	    {"NeverSwitchOnPickup", CVT_Bool, "false"},
	    {"MoveBob", CVT_Float, "0.25"},
	    {"StillBob", CVT_Float, "0"},
	    {"WBobSpeed", CVT_Float, "1"},
	    {"PlayerClass", CVT_Int, "0"},
	};
	for (const Case &c : cases)
	{
		FBaseCVar *copy = UserInfoCopyOf(2, c.key);
		ASSERT_NE(copy, nullptr) << c.key;
		EXPECT_EQ(copy->GetName(), nullptr) << c.key;
		EXPECT_EQ(copy->GetRealType(), c.type) << c.key;
		EXPECT_EQ(copy->GetFlags() & (CVF_USERINFO | CVF_ARCHIVE | CVF_MODDEFINED), 0u) << c.key;
		EXPECT_STREQ(copy->GetGenericRep(CVT_String).AsText, c.text) << c.key;
	}

	const userinfo_t &info = players[2].userinfo;
	EXPECT_STREQ(info.GetName(), "Player");
	EXPECT_EQ(info.GetTeam(), 255);
	EXPECT_EQ(info.GetColor(), 0x40cf00) << "red 64, green 207, blue 0";
	EXPECT_EQ(info.GetColorSet(), 0);
	EXPECT_EQ(info.GetSkin(), 0);
	EXPECT_EQ(info.GetGender(), 0);
	EXPECT_EQ(info.GetPlayerClassNum(), 0);
	EXPECT_EQ(info.GetAutoaim(), 35.);
	EXPECT_FALSE(info.GetNeverSwitch());
	EXPECT_EQ(info.GetMoveBob(), 0.25);
	EXPECT_EQ(info.GetStillBob(), 0.);
	EXPECT_EQ(info.GetWBobSpeed(), 1.);

	// Setting a copy announces nothing.
	gamestate = InLevel;
	UserInfoCopyOf(2, "Name")->SetGenericRep(FBaseCVar::FromString("Quiet", CVT_String), CVT_String);
	EXPECT_EQ(Net_LocalStream().Size(), 0u);
	EXPECT_STREQ(info.GetName(), "Quiet");
}

TEST_F(UserInfoFixture, GameDefinedUserVariablesGetCopiesAndHiddenOnesNone)
{
	FIntCVar modvar("test_uinfo_modvar", 7, CVF_USERINFO | CVF_MODDEFINED);
	FIntCVar hidden("test_uinfo_hidden", 8, CVF_USERINFO | CVF_HIDDEN);
	FIntCVar plain("test_uinfo_plain", 9, CVF_ARCHIVE);
	players[1].userinfo.Reset();
	FBaseCVar *copy = UserInfoCopyOf(1, "test_uinfo_modvar");
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->GetFlags() & (CVF_MODDEFINED | CVF_USERINFO), unsigned(CVF_MODDEFINED));
	EXPECT_EQ(copy->GetGenericRep(CVT_Int).AsInt, 7);
	EXPECT_EQ(UserInfoCopyOf(1, "test_uinfo_hidden"), nullptr);
	EXPECT_EQ(UserInfoCopyOf(1, "test_uinfo_plain"), nullptr);
	// The copies go before the variables they copy.
	players[1].userinfo = userinfo_t();
}

TEST_F(UserInfoFixture, TheLocalPlayerIsSetUpFromTheLocalVariables)
{
	UserInfoSkins();
	UserInfoSkinClasses();
	FBaseCVar *skin = FindCVar("skin");
	FBaseCVar *gender = FindCVar("gender");
	FBaseCVar *name = FindCVar("name");
	consoleplayer = 1;
	players[1].CurrentPlayerClass = 1;
	skin->ForceSet(FBaseCVar::FromString("lean", CVT_String), CVT_String, true);
	gender->ForceSet(FBaseCVar::FromString("Cyborg", CVT_String), CVT_String, true);
	name->ForceSet(FBaseCVar::FromString("Local", CVT_String), CVT_String, true);

	D_SetupUserInfo();
	skin->ForceSet(FBaseCVar::FromString("base", CVT_String), CVT_String, true);
	gender->ForceSet(FBaseCVar::FromString("male", CVT_String), CVT_String, true);
	name->ForceSet(FBaseCVar::FromString("Player", CVT_String), CVT_String, true);

	EXPECT_STREQ(players[1].userinfo.GetName(), "Local");
	EXPECT_EQ(players[1].userinfo.GetSkin(), 3);
	EXPECT_EQ(players[1].userinfo.GetGender(), 2);
	// Every other slot has its defaults.
	EXPECT_STREQ(players[0].userinfo.GetName(), "Player");
	EXPECT_EQ(players[5].userinfo.GetGender(), 0);
}

TEST_F(UserInfoFixture, SettersStoreWhatTheirRulesGive)
{
	UserInfoTeams();
	userinfo_t &info = players[0].userinfo;

	// Out of team play any number is kept, in team play a number that
	// names no team becomes a team with the fewest players.
	EXPECT_EQ(info.TeamChanged(9), 9);
	EXPECT_EQ(info.GetTeam(), 9);
	UCVarValue on;
	on.AsBool = true;
	teamplay.ForceSet(on, CVT_Bool);
	EXPECT_EQ(info.TeamChanged(1), 1);
	const int picked = info.TeamChanged(255);
	EXPECT_TRUE(picked == 0 || picked == 2) << picked;
	EXPECT_EQ(info.GetTeam(), picked);

	// The colour from text drops the colour set; a packed colour keeps it.
	info.ColorSetChanged(3);
	EXPECT_EQ(info.ColorChanged(0x102030u), 0x102030u);
	EXPECT_EQ(info.GetColorSet(), 3);
	EXPECT_EQ(info.ColorChanged("ff 00 80"), 0xff0080u);
	EXPECT_EQ(info.GetColor(), 0xff0080);
	EXPECT_EQ(info.GetColorSet(), -1);

	EXPECT_EQ(info.GenderChanged("FEMALE"), 1);
	EXPECT_EQ(info.GetGender(), 1);
	EXPECT_EQ(info.SkinNumChanged(4), 4);
	EXPECT_EQ(info.GetSkin(), 4);
	EXPECT_EQ(info.PlayerClassNumChanged(-1), -1);
	EXPECT_EQ(info.GetPlayerClassNum(), -1);
}

TEST_F(UserInfoFixture, GenderWordsAndClassNames)
{
	struct GenderCase
	{
		const char *word;
		int number;
	};
	const GenderCase genders[] = {
	    {"male", 0}, {"female", 1}, {"Female", 1}, {"other", 2}, {"OTHER", 2},
	    {"cyborg", 2}, {"CyBoRg", 2}, {"", 0}, {"robot", 0}, {"females", 0},
	};
	for (const GenderCase &c : genders)
		EXPECT_EQ(D_GenderToInt(c.word), c.number) << c.word;

	// With fewer than two classes every name is class 0.
	PlayerClasses.Clear();
	EXPECT_EQ(D_PlayerClassToInt("anything"), 0);
	UserInfoClasses();
	PlayerClasses.Resize(1);
	EXPECT_EQ(D_PlayerClassToInt("nothing"), 0);

	UserInfoClasses();
	// Two slots show one type, so the first of them matches; slots without
	// a type or display name match nothing.
	PlayerClasses[1].Type = PlayerClasses[0].Type;
	EXPECT_EQ(D_PlayerClassToInt("wanderer"), 0);
	EXPECT_EQ(D_PlayerClassToInt("WANDERER"), 0);
	EXPECT_EQ(D_PlayerClassToInt("Scout"), -1);
	EXPECT_EQ(D_PlayerClassToInt(""), -1);
}

TEST_F(UserInfoFixture, ALocalChangeGoesOutAsCommandEight)
{
	FStringCVar var("test_uinfo_sent", "", CVF_USERINFO);
	var = "a\\b%c";
	const std::string text = "\\test_uinfo_sent\\a%/b%%c";
	std::vector<uint8_t> expected = {DEM_UINFCHANGED};
	expected.insert(expected.end(), text.begin(), text.end());
	expected.push_back(0);
	const TArray<uint8_t> &stream = Net_LocalStream();
	EXPECT_EQ(std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size()), expected);
}

TEST_F(UserInfoFixture, AutoaimOutOfRangeIsClampedBeforeItIsSent)
{
	FBaseCVar *autoaim = FindCVar("autoaim");
	struct Case
	{
		float set;
		float stored;
		const char *sent;
	};
	const Case cases[] = {{50.f, 35.f, "\\autoaim\\35"}, {-3.f, 0.f, "\\autoaim\\0"}, {20.f, 20.f, "\\autoaim\\20"}};
	for (const Case &c : cases)
	{
		Net_ResetLocalStream();
		UCVarValue v;
		v.AsFloat = c.set;
		autoaim->SetGenericRep(v, CVT_Float);
		EXPECT_EQ(autoaim->GetGenericRep(CVT_Float).AsFloat, c.stored);
		std::vector<uint8_t> expected = {DEM_UINFCHANGED};
		expected.insert(expected.end(), c.sent, c.sent + strlen(c.sent) + 1);
		const TArray<uint8_t> &stream = Net_LocalStream();
		EXPECT_EQ(std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size()), expected) << c.set;
	}
	UCVarValue v;
	v.AsFloat = 35.f;
	autoaim->ForceSet(v, CVT_Float, true);
}

TEST_F(UserInfoFixture, EscapingBothWays)
{
	struct Case
	{
		const char *plain;
		const char *escaped;
	};
	const Case cases[] = {
	    {"", ""}, {"abc", "abc"}, {"\\", "%/"}, {"%", "%%"}, {"a\\%b", "a%/%%b"}, {"%/", "%%/"},
	};
	for (const Case &c : cases)
	{
		EXPECT_STREQ(D_EscapeUserInfo(c.plain).GetChars(), c.escaped) << c.plain;
		EXPECT_STREQ(D_UnescapeUserInfo(c.escaped, strlen(c.escaped)).GetChars(), c.plain) << c.escaped;
	}
	// A lone percent sign stays and takes only itself; the length and a NUL
	// both end the text.
	EXPECT_STREQ(D_UnescapeUserInfo("%x%", 3).GetChars(), "%x%");
	EXPECT_STREQ(D_UnescapeUserInfo("ab%/cd", 3).GetChars(), "ab%");
	EXPECT_STREQ(D_UnescapeUserInfo("ab\0cd", 5).GetChars(), "ab");
}

TEST_F(UserInfoFixture, TheVerboseFormWritesEveryCopyAndReadsKeysInAnyCase)
{
	UserInfoSkins();
	UserInfoClasses();
	userinfo_t &info = players[1].userinfo;
	// Skins past the classes' own are found by name.
	info.SkinNumChanged(3);
	info.GenderChanged("cyborg");
	info.PlayerClassNumChanged(-1);
	const std::string verbose = UserInfoWrite(1, false);
	EXPECT_NE(verbose.find("\\Name\\Player"), std::string::npos) << verbose;
	EXPECT_NE(verbose.find("\\Skin\\lean"), std::string::npos) << verbose;
	EXPECT_NE(verbose.find("\\Gender\\other"), std::string::npos) << verbose;
	EXPECT_NE(verbose.find("\\PlayerClass\\Random"), std::string::npos) << verbose;
	EXPECT_NE(verbose.find("\\Color\\40 cf 00"), std::string::npos) << verbose;

	// Read into another slot, the same values.
	UserInfoRead(2, verbose);
	EXPECT_EQ(UserInfoWrite(2, false), verbose);

	// Keys in any case; a key that names no copy is skipped and the fields
	// after it still apply.
	UserInfoRead(2, "\\NAME\\Upper\\nosuchkey\\x\\gender\\female\\playerclass\\wanderer");
	EXPECT_STREQ(players[2].userinfo.GetName(), "Upper");
	EXPECT_EQ(players[2].userinfo.GetGender(), 1);
	EXPECT_EQ(players[2].userinfo.GetPlayerClassNum(), 0);
	// A key without its value's backslash ends the string.
	UserInfoRead(2, "\\name\\Kept\\gender");
	EXPECT_STREQ(players[2].userinfo.GetName(), "Kept");
	EXPECT_EQ(players[2].userinfo.GetGender(), 1);
}

TEST_F(UserInfoFixture, TheCompactFormFollowsTheSortedNames)
{
	userinfo_t &info = players[1].userinfo;
	info.GenderChanged("female");
	// Every value in the lower-cased name order of the user variables: the
	// built-in ones, the field of view and the level-end screen's wish to
	// wait for a button.
	const std::string compact = UserInfoWrite(1, true);
	EXPECT_EQ(compact, "\\\\35\\40 cf 00\\0\\90\\female\\0.25\\Player\\false\\\\base\\0\\255\\1\\false");

	// Fewer values leave the rest; surplus values are ignored.
	UserInfoRead(2, "\\\\20\\10 20 30\\2");
	EXPECT_EQ(players[2].userinfo.GetAutoaim(), 20.);
	EXPECT_EQ(players[2].userinfo.GetColor(), 0x102030);
	EXPECT_EQ(players[2].userinfo.GetColorSet(), 2);
	EXPECT_EQ(players[2].userinfo.GetGender(), 0);
	EXPECT_STREQ(players[2].userinfo.GetName(), "Player");
	UserInfoRead(2, compact + "\\surplus\\more");
	EXPECT_EQ(UserInfoWrite(2, true), compact);
}

TEST_F(UserInfoFixture, ANameWithBackslashAndPercentTravelsUnchanged)
{
	const char *const odd = "a\\b%c%/d";
	UserInfoCopyOf(1, "Name")->SetGenericRep(FBaseCVar::FromString(odd, CVT_String), CVT_String);
	for (bool compact : {false, true})
	{
		UserInfoCopyOf(2, "Name")->SetGenericRep(FBaseCVar::FromString("x", CVT_String), CVT_String);
		UserInfoRead(2, UserInfoWrite(1, compact));
		EXPECT_STREQ(players[2].userinfo.GetName(), odd) << compact;
	}

	// Through command 8: the local variable's change, run as a command.
	FBaseCVar *name = FindCVar("name");
	gamestate = InLevel;
	Net_ResetLocalStream();
	name->SetGenericRep(FBaseCVar::FromString(odd, CVT_String), CVT_String);
	FPrintCapture capture;
	EXPECT_EQ(RunLocalNetCommands(), 1);
	EXPECT_EQ(capture.Text(), std::string("Player is now known as ") + odd + "\n");
	EXPECT_STREQ(players[0].userinfo.GetName(), odd);
	name->ForceSet(FBaseCVar::FromString("Player", CVT_String), CVT_String, true);
}

TEST_F(UserInfoFixture, RenamesPrintOnlyWhenAnnouncedAndChanged)
{
	struct Case
	{
		const char *str;
		bool update;
		const char *printed;
	};
	const Case cases[] = {
	    {"\\name\\Second", false, ""},
	    {"\\name\\Third", true, "Second is now known as Third\n"},
	    {"\\name\\Third", true, ""},
	    // A trailing unfinished colour escape is cut off.
	    {"\\name\\Fourth\034", true, "Third is now known as Fourth\n"},
	};
	for (const Case &c : cases)
	{
		FPrintCapture capture;
		UserInfoRead(1, c.str, c.update);
		EXPECT_EQ(capture.Text(), c.printed) << c.str;
	}
	EXPECT_STREQ(players[1].userinfo.GetName(), "Fourth");
}

TEST_F(UserInfoFixture, HostileStringsChangeNothing)
{
	const std::string before = UserInfoWrite(1, false);
	// No leading backslash: skipped whole, the cursor still past the NUL.
	UserInfoRead(1, "name\\Evil\\gender\\female");
	UserInfoRead(1, "");
	// Players past the slots apply nothing.
	UserInfoRead(8, "\\name\\Evil");
	UserInfoRead(-1, "\\name\\Evil");
	EXPECT_EQ(UserInfoWrite(1, false), before);

	// A player past the slots writes a single NUL.
	std::vector<uint8_t> bytes(8, 0xEE);
	uint8_t *p = bytes.data();
	D_WriteUserInfoStrings(8, &p, true);
	EXPECT_EQ(p, bytes.data() + 1);
	EXPECT_EQ(bytes[0], 0);
	EXPECT_EQ(bytes[1], 0xEE);
}

TEST_F(UserInfoFixture, TheBoundedWriterNeverPassesItsEnd)
{
	const std::string compact = UserInfoWrite(1, true);
	std::vector<uint8_t> bytes(compact.size() + 1 + 4, 0xEE);
	uint8_t *p = bytes.data();
	EXPECT_FALSE(D_WriteUserInfoStrings(1, &p, bytes.data() + compact.size(), true));
	EXPECT_EQ(p, bytes.data());
	for (uint8_t b : bytes)
		EXPECT_EQ(b, 0xEE);
	EXPECT_TRUE(D_WriteUserInfoStrings(1, &p, bytes.data() + compact.size() + 1, true));
	EXPECT_EQ(p, bytes.data() + compact.size() + 1);
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data())), compact);
	EXPECT_EQ(bytes[compact.size() + 1], 0xEE);
}

TEST_F(UserInfoFixture, ReceivedSkinAndColours)
{
	UserInfoSkins();
	UserInfoSkinClasses();
	players[1].CurrentPlayerClass = 1;
	UserInfoRead(1, "\\skin\\BROAD");
	EXPECT_EQ(players[1].userinfo.GetSkin(), 4);
	// A name that is no skin (and "base") gives the class's own.
	UserInfoRead(1, "\\skin\\nothing");
	EXPECT_EQ(players[1].userinfo.GetSkin(), 1);

	// A status bar that shows the player takes its new colours.
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	auto *bar = new UserInfoRecordingBar;
	bar->ShownPlayer = &players[1];
	DBaseStatusBar *savedBar = StatusBar;
	StatusBar = bar;
	players[1].userinfo.ColorSetChanged(2);
	UserInfoRead(1, "\\colorset\\4");
	EXPECT_EQ(players[1].userinfo.GetColorSet(), 4);
	UserInfoRead(1, "\\color\\00 00 ff");
	EXPECT_EQ(players[1].userinfo.GetColor(), 0x0000ff);
	EXPECT_EQ(players[1].userinfo.GetColorSet(), -1);
	UserInfoRead(1, "\\colorset\\1");
	EXPECT_EQ(players[1].userinfo.GetColor(), 0x0000ff);
	UserInfoRead(1, "\\name\\Plain");
	UserInfoRead(2, "\\color\\00 00 ff");
	StatusBar = savedBar;
	EXPECT_EQ(bar->Attached, (std::vector<player_t *>{&players[1], &players[1], &players[1]}));
	bar->Destroy();
}

// A received skin dresses the pawn at once while it shows its class's
// spawn sprite; a pawn in another state, or one that takes no skins, keeps
// its sprite, and a player without a pawn only stores the skin.
TEST_F(UserInfoFixture, AReceivedSkinDressesThePawnShowingItsSpawnSprite)
{
	UserInfoSkins();
	UserInfoSkinClasses();
	for (unsigned i = 0; i < Skins.Size(); i++)
		Skins[i].sprite = int(20 + i);
	if (RUNTIME_CLASS(DObject) == nullptr)
		PClass::StaticInit();
	auto *cls = static_cast<PClassActor *>(RUNTIME_CLASS(APlayerPawn));
	if (cls->DefaultInstance == nullptr)
		cls->InitializeDefaults();
	AActor *defaults = GetDefaultByType(cls);
	FState spawn{}, other{};
	spawn.sprite = 5;
	other.sprite = 6;
	FState *const savedSpawn = defaults->SpawnState;
	defaults->SpawnState = &spawn;
	player_t &player = players[1];
	player.CurrentPlayerClass = 1;
	player.cls = cls;

	struct Case
	{
		const char *what;
		FState *state;
		bool noskin;
		int sprite;
	};
	const Case cases[] = {
	    {"in its spawn sprite", &spawn, false, 24},
	    {"in another state", &other, false, 1},
	    {"taking no skins", &spawn, true, 1},
	};
	for (const Case &c : cases)
	{
		auto *pawn = static_cast<APlayerPawn *>(cls->CreateNew());
		pawn->curstate = c.state;
		pawn->sprite = 1;
		if (c.noskin)
			pawn->flags4 |= MF4_NOSKIN;
		player.mo = pawn;
		player.userinfo.SkinNumChanged(0);
		UserInfoRead(1, "\\skin\\broad");
		EXPECT_EQ(player.userinfo.GetSkin(), 4) << c.what;
		EXPECT_EQ(pawn->sprite, c.sprite) << c.what;
		player.mo = nullptr;
		pawn->Destroy();
	}
	UserInfoRead(1, "\\skin\\lean");
	EXPECT_EQ(player.userinfo.GetSkin(), 3);

	player.cls = nullptr;
	defaults->SpawnState = savedSpawn;
}

TEST_F(UserInfoFixture, TheSavegameFormKeepsNamesAndNumbers)
{
	UserInfoSkins();
	UserInfoClasses();
	UserInfoTeams();
	userinfo_t &info = players[1].userinfo;
	info.SkinNumChanged(3);
	info.GenderChanged("female");
	info.PlayerClassNumChanged(0);
	info.TeamChanged(1);

	FSerializer out;
	ASSERT_TRUE(out.OpenWriter(false));
	WriteUserInfo(out, info);
	FCompressedBuffer buffer = out.GetCompressedOutput();
	const std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	out.Close();
	for (const char *member : {"\"name\":\"Player\"", "\"skin\":\"lean\"", "\"gender\":\"1\"",
	         "\"playerclass\":\"Wanderer\"", "\"team\":\"1\"", "\"neverswitchonpickup\":\"false\"",
	         "\"wbobspeed\":\"1\""})
		EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;

	// Loaded with another skin list: the skin comes back by name, for the
	// caller to resolve; the class by name, the team through its rule.
	FPlayerSkin added;
	added.SkinName = "added";
	Skins.Insert(3, added);
	FSerializer in;
	ASSERT_TRUE(in.OpenReader(text.c_str(), text.size()));
	FString skinname;
	ReadUserInfo(in, players[2].userinfo, skinname);
	in.Close();
	EXPECT_STREQ(skinname.GetChars(), "lean");
	EXPECT_EQ(players[2].userinfo.SkinChanged(skinname.GetChars(), 0), 4);
	EXPECT_EQ(players[2].userinfo.GetGender(), 1);
	EXPECT_EQ(players[2].userinfo.GetPlayerClassNum(), 0);
	EXPECT_EQ(players[2].userinfo.GetTeam(), 1);
}

} // namespace

// Script-declared fields of actors and each player's copies of the user
// variables, as scripts read and set them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acs/p_acs.h"
#include "acs/p_acsopframe.h"
#include "console/c_cvars.h"
#include "console/g_state.h"
#include "core/foundationimports.h"
#include "gameflow/g_players.h"
#include "network/d_net.h"
#include "network/d_netinfo.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "objects/varflags.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/state_table_driver.h"
#include "support/world_standins.h"

namespace
{

// The fixture derives a class from the root actor class and adds script fields of several types: a
// read-only int, a four-int array and a bool. It then makes one actor of that class for each test.
class ACSUserVarsTest : public testing::Test
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		ResetWorldStandIns();
		PClass *root = RootActorClass();
		// The new class starts at the root class's size, so the added fields come after the root
		// actor's own data.
		PClass *cls = root->CreateDerivedClass("ScriptFieldThing", root->Size);
		cls->AddField("counter", TypeSInt32);
		cls->AddField("speed", TypeFloat64);
		cls->AddField("ratio", TypeFloat32);
		cls->AddField("label", TypeName);
		cls->AddField("fixedcount", TypeSInt32, VFLAG_ReadOnly);
		cls->AddField("slots", NewArray(TypeSInt32, 4));
		cls->AddField("flag", TypeBool);
		// Defaults are built after all fields are added and before the actor is made, so the actor
		// has room for every field.
		cls->InitializeDefaults();
		Scripted = static_cast<PClassActor *>(cls);
		Actor = MakeActor(Scripted, "fields");
	}
	void TearDown() override
	{
		DThinker::DestroyAllThinkers();
		ResetWorldStandIns();
	}

	// Finds the named field in the class's symbols and reads it directly at the actor's address
	// plus the field's offset. element picks an array slot.
	template<class T>
	T &Field(const char *name, int element = 0)
	{
		auto *field = dyn_cast<PField>(Scripted->TypeSymbols.FindSymbol(FName(name), true));
		EXPECT_NE(field, nullptr) << name;
		return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(Actor) + field->FieldOffset)[element];
	}

	PClassActor *Scripted = nullptr;
	AActor *Actor = nullptr;
};

TEST_F(ACSUserVarsTest, FieldsReadAndWriteByTheirType)
{
	DLevelScript::DoSetUserVariable(Actor, "counter", 0, 41);
	EXPECT_EQ(Field<int>("counter"), 41);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "counter", 0), 41);
	// Doubles take a 16.16 fixed-point value: 3 * 65536 + 16384 is 3.25. Reading converts back to
	// the same fixed value.
	DLevelScript::DoSetUserVariable(Actor, "speed", 0, 3 * 65536 + 16384);
	EXPECT_DOUBLE_EQ(Field<double>("speed"), 3.25);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "speed", 0), 3 * 65536 + 16384);
	// Floats convert the same way: 32768 is 0.5.
	DLevelScript::DoSetUserVariable(Actor, "ratio", 0, 32768);
	EXPECT_FLOAT_EQ(Field<float>("ratio"), 0.5f);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "ratio", 0), 32768);
	// Names read as pool strings and are never written.
	Field<int>("label") = FName("Sentry").GetIndex();
	// A name field reads as a pool string handle for the name's text. The write of 5 below leaves
	// the name unchanged.
	EXPECT_STREQ(ACS_HandleText(DLevelScript::DoGetUserVariable(Actor, "label", 0)), "Sentry");
	DLevelScript::DoSetUserVariable(Actor, "label", 0, 5);
	EXPECT_EQ(Field<int>("label"), FName("Sentry").GetIndex());
	// Read-only fields are read but skipped by writes.
	Field<int>("fixedcount") = 7;
	DLevelScript::DoSetUserVariable(Actor, "fixedcount", 0, 99);
	EXPECT_EQ(Field<int>("fixedcount"), 7);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "fixedcount", 0), 7);
	// Fields of other types, missing fields and missing actors read 0.
	Field<bool>("flag") = true;
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "flag", 0), 0);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "nosuchfield", 0), 0);
	EXPECT_EQ(DLevelScript::DoGetUserVariable(nullptr, "counter", 0), 0);
	DLevelScript::DoSetUserVariable(nullptr, "counter", 0, 1);
	// A plain field takes element 0 only.
	DLevelScript::DoSetUserVariable(Actor, "counter", 1, 5);
	EXPECT_EQ(Field<int>("counter"), 41);
	// Element 1 of a plain field is neither written (the value stays 41) nor read (it reads 0).
	EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "counter", 1), 0);
}

TEST_F(ACSUserVarsTest, ArrayElementsStayInsideTheField)
{
	for (int i = 0; i < 4; i++)
		DLevelScript::DoSetUserVariable(Actor, "slots", i, 10 + i);
	for (int i = 0; i < 4; i++)
	{
		EXPECT_EQ(Field<int>("slots", i), 10 + i);
		EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "slots", i), 10 + i);
	}
	// Indexes outside 0..3, negative ones included, neither read nor write
	// the memory around the field.
	const int counter = Field<int>("counter");
	// The checks use both ends of the int range, so a negative or overflowing index cannot reach
	// the bytes next to slots.
	for (int index : {4, 5, -1, -4, 0x7FFFFFFF, int(0x80000000)})
	{
		EXPECT_EQ(DLevelScript::DoGetUserVariable(Actor, "slots", index), 0) << index;
		DLevelScript::DoSetUserVariable(Actor, "slots", index, 777);
	}
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(Field<int>("slots", i), 10 + i);
	// counter sits next to slots in the class, so an unchanged counter shows no stray writes.
	EXPECT_EQ(Field<int>("counter"), counter);
}

class ACSUserCVarTest : public testing::Test
{
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override
	{
		// Five console variables cover each flag mix: user, server, hidden user, user and server,
		// and a user variable with no CVF_MODDEFINED.
		Console.reset(C_CreateCVar("acstest_uservar", CVT_Int, CVF_USERINFO | CVF_MODDEFINED));
		Server.reset(C_CreateCVar("acstest_servervar", CVT_Int, CVF_SERVERINFO | CVF_MODDEFINED));
		Hidden.reset(C_CreateCVar("acstest_hiddenuser", CVT_Int, CVF_USERINFO | CVF_MODDEFINED | CVF_HIDDEN));
		ServerUser.reset(C_CreateCVar("acstest_serveruser", CVT_Int, CVF_USERINFO | CVF_SERVERINFO | CVF_MODDEFINED));
		Engine.reset(C_CreateCVar("acstest_engineuser", CVT_Int, CVF_USERINFO));
		SavedConsolePlayer = consoleplayer;
		SavedArbitrator = Net_Arbitrator;
		SavedInGame = playeringame[3];
		// Player 3's info is moved out and reset, so the reset fills it with copies of the
		// variables just made. TearDown moves the original back.
		Saved = std::move(players[3].userinfo);
		players[3].userinfo.Reset();
		playeringame[3] = true;
	}
	void TearDown() override
	{
		players[3].userinfo = std::move(Saved);
		playeringame[3] = SavedInGame;
		consoleplayer = SavedConsolePlayer;
		Net_Arbitrator = SavedArbitrator;
	}

	int Copy(const char *name = "acstest_uservar")
	{
		FBaseCVar **copy = players[3].userinfo.CheckKey(FName(name));
		EXPECT_NE(copy, nullptr) << name;
		// Returns -1 when the player has no copy, after the failed expectation.
		return copy != nullptr ? (*copy)->GetGenericRep(CVT_Int).AsInt : -1;
	}
	int Own() { return Console->GetGenericRep(CVT_Int).AsInt; }

	std::unique_ptr<FBaseCVar> Console, Server, Hidden, ServerUser, Engine;
	userinfo_t Saved;
	int SavedConsolePlayer = 0, SavedArbitrator = 0;
	bool SavedInGame = false;
};

TEST_F(ACSUserCVarTest, APlayersCopyAndTheConsolesOwnOnlyOnItsMachine)
{
	ASSERT_NE(players[3].userinfo.CheckKey(FName("acstest_uservar")), nullptr);
	consoleplayer = 0;
	// DoSetUserCVar returns 1 when it sets a variable. With consoleplayer 0, only player 3's copy
	// changes, not this machine's console variable.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_uservar", 5, false), 1);
	EXPECT_EQ(Copy(), 5);
	EXPECT_EQ(Own(), 0); // another machine's player
	consoleplayer = 3;
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_uservar", 6, false), 1);
	EXPECT_EQ(Copy(), 6);
	EXPECT_EQ(Own(), 6);
	// Player 2 is not in the game, so the call returns 0.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(2, "acstest_uservar", 1, false), 0); // not in the game
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_missing", 1, false), 0);
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_uservar", 1, false), 0); // no player to set it for
}

TEST_F(ACSUserCVarTest, ServerVariablesChangeOnlyOnTheArbitrator)
{
	consoleplayer = 1;
	Net_Arbitrator = 0;
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_servervar", 8, false), 1);
	// The call reports success, but the value changes only when consoleplayer equals
	// Net_Arbitrator.
	EXPECT_EQ(Server->GetGenericRep(CVT_Int).AsInt, 0);
	Net_Arbitrator = 1;
	EXPECT_EQ(DLevelScript::DoSetCVar(nullptr, "acstest_servervar", 8, false), 1);
	EXPECT_EQ(Server->GetGenericRep(CVT_Int).AsInt, 8);
}

TEST_F(ACSUserCVarTest, ACopyFollowsTheRulesOfItsConsoleVariable)
{
	consoleplayer = 3;
	Net_Arbitrator = 0;
	// Hidden variables (players get no copies of them) and ones no game
	// data defined are refused, copy and console variable unchanged.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_hiddenuser", 4, false), 0);
	EXPECT_EQ(Hidden->GetGenericRep(CVT_Int).AsInt, 0);
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_engineuser", 4, false), 0);
	EXPECT_EQ(Copy("acstest_engineuser"), 0);
	// A server variable is reported set but left alone off the arbitrator.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_serveruser", 4, false), 1);
	EXPECT_EQ(Copy("acstest_serveruser"), 0);
	EXPECT_EQ(ServerUser->GetGenericRep(CVT_Int).AsInt, 0);
	Net_Arbitrator = 3;
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_serveruser", 4, false), 1);
	EXPECT_EQ(Copy("acstest_serveruser"), 4);
	EXPECT_EQ(ServerUser->GetGenericRep(CVT_Int).AsInt, 4);
	// Through the activator's player; an activator that is no player's
	// sets nothing.
	AActor *self = MakeActor(RootActorClass(), "self");
	self->player = &players[3];
	// DoSetCVar sets the copy of the activator's player.
	EXPECT_EQ(DLevelScript::DoSetCVar(self, "acstest_uservar", 12, false), 1);
	EXPECT_EQ(Copy(), 12);
	self->player = nullptr;
	// With no player on the activator, the call returns 0 and the copy keeps 12.
	EXPECT_EQ(DLevelScript::DoSetCVar(self, "acstest_uservar", 13, false), 0);
	EXPECT_EQ(Copy(), 12);
	self->Destroy();
}

} // namespace

namespace
{

// Counts calls to the console player's change hook while a test has swapped it in.
int AnnouncedChanges = 0;
void CountAnnouncement(FBaseCVar *)
{
	AnnouncedChanges++;
}

TEST_F(ACSUserCVarTest, TheConsolesOwnVariableChangesWithoutBeingAnnounced)
{
	// Every machine runs the script and sets the copy itself: announcing
	// the console's own change would send it to every machine again.
	auto *const saved = FoundationImports.ConsolePlayer.UserInfoChanged;
	FoundationImports.ConsolePlayer.UserInfoChanged = CountAnnouncement;
	AnnouncedChanges = 0;
	consoleplayer = 3;
	// Set by a script for the console player, the console's own variable takes 9 without calling
	// the hook.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_uservar", 9, false), 1);
	EXPECT_EQ(Own(), 9);
	EXPECT_EQ(AnnouncedChanges, 0);
	// Set by the console, the same variable is announced: the counter sees it.
	UCVarValue value;
	value.AsInt = 10;
	Console->SetGenericRep(value, CVT_Int);
	EXPECT_EQ(AnnouncedChanges, 1);
	// The original hook is put back so later tests announce as before.
	FoundationImports.ConsolePlayer.UserInfoChanged = saved;
}

TEST_F(ACSUserCVarTest, TextUserVariablesTakeTheScriptsText)
{
	// A text variable defined by game data, so a reset gives player 3 a copy of it.
	std::unique_ptr<FBaseCVar> text(C_CreateCVar("acstest_usertext", CVT_String, CVF_USERINFO | CVF_MODDEFINED));
	players[3].userinfo.Reset();
	consoleplayer = 0;
	FBaseCVar **copy = players[3].userinfo.CheckKey(FName("acstest_usertext"));
	ASSERT_NE(copy, nullptr);
	// true marks the value as a pool handle, so the copy takes that handle's text.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_usertext", GlobalACSStrings.AddString("scarlet"), true), 1);
	EXPECT_STREQ((*copy)->GetGenericRep(CVT_String).AsText, "scarlet");
	EXPECT_STREQ(text->GetGenericRep(CVT_String).AsText, ""); // another machine's player
	// A handle naming no text leaves an empty text, not a crash.
	EXPECT_EQ(DLevelScript::DoSetUserCVar(3, "acstest_usertext", 0x7FFFFFF0, true), 1);
	EXPECT_STREQ((*copy)->GetGenericRep(CVT_String).AsText, "");
	players[3].userinfo.Reset();
}

} // namespace

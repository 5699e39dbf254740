// Started scripts and their thinker: starting by number and by type,
// deferring to other maps, suspending, terminating, list order, the
// thinker's tick and the savegame form.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acs/acs_testing.h"
#include "acs/p_acsdefered.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "core/name.h"
#include "gameflow/g_level.h"
#include "gameflow/g_players.h"
#include "objects/serializer.h"
#include "player/d_player.h"
#include "playsim/actor.h"
#include "support/compressed_text.h"
#include "support/developer_level.h"
#include "support/print_capture.h"
#include "video/v_font.h"

// Exercises the ACS script runner through its public calls: starting, suspending and terminating
// by number on the current map, deferring those actions to other maps' level infos and replaying
// them with P_DoDeferedScripts, and starting or stopping scripts by type. The scripts live in the
// one active DACSThinker, whose Scripts list and RunningScripts table ListOrder and Registered
// read directly. The fixture points the level at MAP01 with a second level info for MAP02, saves
// every global it changes, and restores them in TearDown after all thinkers are gone.
// ACSRunObserver is set to NoteRun, so Runs collects the number of each script as it is run. Later
// tests cover scriptstat, savegames and the collection of pooled strings.
EXTERN_CVAR(Bool, sv_cheats)

namespace
{

// Returns the message of a CRecoverableError thrown by body, or an empty string when body throws
// none; other exceptions pass through.
std::string ErrorOf(const std::function<void()> &body)
{
	try
	{
		body();
	}
	catch (const CRecoverableError &error)
	{
		return error.GetMessage();
	}
	return "";
}

// The scripts of the list from head to tail, as "number:state".
std::vector<std::string> ListOrder()
{
	std::vector<std::string> order;
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return order;
	// Walks next from Scripts, the head, to the end of the list.
	for (DLevelScript *script = thinker->Scripts; script != nullptr; script = script->next)
		order.push_back(std::to_string(script->script) + ":" + ScriptStateName(script->state));
	return order;
}

// The script numbers the runs were asked for, in order.
std::vector<int> Runs;

// Installed as ACSRunObserver in SetUp; tests swap in lambdas that call it and then add their own
// step.
void NoteRun(DLevelScript *script)
{
	Runs.push_back(script->script);
}

std::vector<int> RunRecord()
{
	return Runs;
}

// An actor outside any level.
AActor *NewActor()
{
	return static_cast<AActor *>(RUNTIME_CLASS(AActor)->CreateNew());
}

APlayerPawn *NewPawn()
{
	return static_cast<APlayerPawn *>(RUNTIME_CLASS(APlayerPawn)->CreateNew());
}

// Looks the number up in RunningScripts. Instances started with ACS_ALWAYS or by a typed start
// with always set are not entered there, as the tests below show.
DLevelScript *Registered(int number)
{
	DACSThinker *thinker = DACSThinker::Active();
	if (thinker == nullptr)
		return nullptr;
	DLevelScript **found = thinker->RunningScripts.CheckKey(number);
	return found != nullptr ? *found : nullptr;
}

class ACSScriptsTest : public ACSTest
{
protected:
	void SetUp() override
	{
		// Classes are set up only if no earlier test has done it.
		if (RUNTIME_CLASS(DObject) == nullptr)
			PClass::StaticInit();
		// Every global changed below is saved here and restored in TearDown.
		SavedMapName = level.MapName;
		SavedInfo = level.info;
		SavedFlags2 = level.flags2;
		SavedInfos = wadlevelinfos;
		SavedDefault = TheDefaultLevelInfo.deferred;
		level.MapName = "MAP01";
		level_info_t here;
		here.MapName = "MAP01";
		level_info_t there;
		there.MapName = "MAP02";
		wadlevelinfos.Clear();
		wadlevelinfos.Push(here);
		wadlevelinfos.Push(there);
		// The level's info is the MAP01 entry, so starts aimed at MAP02 go to the second entry's
		// deferred list.
		level.info = &wadlevelinfos[0];
		level.flags2 = 0;
		// Deferrals to maps with no level info land in this shared list, emptied so that counts
		// start at zero.
		TheDefaultLevelInfo.deferred.Clear();
		Runs.clear();
		ACSRunObserver = NoteRun;
	}

	void TearDown() override
	{
		ACSRunObserver = nullptr;
		DThinker::DestroyAllThinkers();
		// The string builder stack is global, and one test leaves entries on it on purpose.
		ACS_StringBuilderStack.Clear();
		level.MapName = SavedMapName;
		wadlevelinfos = SavedInfos;
		level.info = SavedInfo;
		level.flags2 = SavedFlags2;
		TheDefaultLevelInfo.deferred = SavedDefault;
		netgame = false;
		sv_cheats = false;
		playeringame[0] = false;
		players[0].mo = nullptr;
		ACSTest::TearDown();
	}

	// Scripts 1 to 3 (closed), 5 (closed, 3 arguments, 4 locals), 9 (open,
	// console flag), a named closed script "intro", and 12 (lightning).
	FBehavior *LoadScripts()
	{
		AcsAssembler acs;
		AcsAssembler::ScriptDef five;
		five.Number = 5;
		five.Args = 3;
		five.VarCount = 4;
		// Every script waits a tic at a time, for ever.
		acs.Label("code").Op(56).Int(1).Op(52).LabelRef("code");
		five.Code = "code";
		acs.Script(1).Script(2).Script(3).Script(five);
		AcsAssembler::ScriptDef nine;
		nine.Number = 9;
		nine.Type = SCRIPT_Open;
		// Flag 1 lets a networked console start of script 9 through without cheats, as the
		// refused-start cases show.
		nine.Flags = 1;
		acs.Script(nine).Script(12, SCRIPT_Lightning, 1);
		// Number -1 with a name: it is started as minus the name's index.
		acs.Script(-1).ScriptName("intro");
		FBehavior *module = LoadBehavior(acs.Build());
		EXPECT_NE(module, nullptr);
		return module;
	}

	// A second module after the map's: a library.
	FBehavior *LoadLibrary(const AcsAssembler &library)
	{
		// Loaded after the map's module, the library becomes module 1, which the saved text shows
		// as "lib":1.
		LoadArchive({{"SECOND", library.Build()}});
		FBehavior *module = FBehavior::StaticLoadModule(Wads.CheckNumForName("SECOND", NAMESPACE_ACS));
		EXPECT_NE(module, nullptr);
		return module;
	}

	FString SavedMapName;
	level_info_t *SavedInfo = nullptr;
	uint32_t SavedFlags2 = 0;
	TArray<level_info_t> SavedInfos;
	TArray<acsdefered_t> SavedDefault;
};

TEST_F(ACSScriptsTest, NamesOfTypesStatesAndScripts)
{
	// 9, 11, 19, -1 and 65535 have no type name and all give Unknown.
	const std::vector<std::pair<int, const char *>> types = {{0, "Closed"}, {1, "Open"}, {2, "Respawn"},
	    {3, "Death"}, {4, "Enter"}, {5, "Pickup"}, {6, "BlueReturn"}, {7, "RedReturn"}, {8, "WhiteReturn"},
	    {9, "Unknown"}, {11, "Unknown"}, {12, "Lightning"}, {13, "Unloading"}, {14, "Disconnect"}, {15, "Return"},
	    {16, "Event"}, {17, "Kill"}, {18, "Reopen"}, {19, "Unknown"}, {-1, "Unknown"}, {65535, "Unknown"}};
	for (const auto &[type, name] : types)
		EXPECT_STREQ(ScriptTypeName(type), name) << type;
	const char *states[] = {"Running", "Suspended", "Delayed", "TagWait", "PolyWait", "ScriptWaitPre",
	    "ScriptWait", "PleaseRemove"};
	for (int state = 0; state < 8; state++)
		EXPECT_STREQ(ScriptStateName(state), states[state]);

	// Named scripts are quoted by name; any other number prints as "script N", even INT_MIN.
	const int intro = -FName("intro").GetIndex();
	EXPECT_EQ(std::string(DescribeScript(5).GetChars()), "script 5");
	EXPECT_EQ(std::string(DescribeScript(intro).GetChars()), "\"intro\"");
	EXPECT_EQ(std::string(DescribeScript(-99999999).GetChars()), "script -99999999");
	EXPECT_EQ(std::string(DescribeScript(INT_MIN).GetChars()), "script -2147483648");
}

TEST_F(ACSScriptsTest, ANewScriptTakesItsEntrysSettings)
{
	FBehavior *module = LoadScripts();
	ASSERT_EQ(DACSThinker::Active(), nullptr);
	const int args[] = {7, 8, 9, 10, 11};
	FPrintCapture capture;
	{
		// Developer level 4 makes the start print its message.
		DeveloperLevel dev(4);
		// Arguments: activator, line, script 5, no map meaning this one, five arguments, no flags;
		// 1 means it was started.
		ASSERT_EQ(P_StartScript(nullptr, nullptr, 5, nullptr, args, 5, 0), 1);
	}
	EXPECT_EQ(capture.Text(), "script 5 started.\n");
	DACSThinker *thinker = DACSThinker::Active();
	ASSERT_NE(thinker, nullptr);
	DLevelScript *script = Registered(5);
	ASSERT_NE(script, nullptr);
	FBehavior *found = nullptr;
	const ScriptPtr *code = FBehavior::StaticFindScript(5, found);
	ASSERT_NE(code, nullptr);
	// Three arguments of five are copied; the other locals are zero.
	EXPECT_EQ(std::vector<int32_t>(script->localvars.begin(), script->localvars.end()),
	    (std::vector<int32_t>{7, 8, 9, 0}));
	// A new script starts at its entry's address, with the small font and zero HUD, clip and wrap
	// widths.
	EXPECT_EQ(script->pc, int(code->Address));
	EXPECT_EQ(script->state, SCRIPT_Running);
	EXPECT_EQ(script->activefont, SmallFont);
	EXPECT_EQ(script->hudwidth, 0);
	EXPECT_EQ(script->cliprectwidth, 0);
	EXPECT_EQ(script->wrapwidth, 0);
	EXPECT_TRUE(script->HandleAspect);
	EXPECT_EQ(script->activeBehavior, module);
	// The in-module number is the entry's index in the module's script array, found by pointer
	// difference.
	EXPECT_EQ(script->InModuleScriptNumber, int(code - module->GetScriptPtr(0)));
	EXPECT_FALSE(script->backside);
	// Fewer arguments than the script takes leave the rest zero.
	ASSERT_EQ(P_StartScript(nullptr, nullptr, 5, nullptr, args, 1, ACS_ALWAYS | ACS_BACKSIDE), 1);
	EXPECT_EQ(std::vector<int32_t>(thinker->Scripts->localvars.begin(), thinker->Scripts->localvars.end()),
	    (std::vector<int32_t>{7, 0, 0, 0}));
	EXPECT_TRUE(thinker->Scripts->backside);
	EXPECT_EQ(Registered(5), script);
}

TEST_F(ACSScriptsTest, StartingByNumber)
{
	LoadScripts();
	const int args[] = {1, 2, 3};
	// Started, then refused while it runs, resumed when suspended.
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 5, "map01", args, 3, 0), 1);
	DLevelScript *five = Registered(5);
	ASSERT_NE(five, nullptr);
	// 0 because script 5 is already registered and running.
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 5, nullptr, args, 3, 0), 0);
	P_SuspendScript(5, nullptr);
	EXPECT_EQ(five->state, SCRIPT_Suspended);
	// A start of a registered, suspended script resumes it and answers 1.
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 5, nullptr, args, 3, 0), 1);
	EXPECT_EQ(five->state, SCRIPT_Running);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"5:Running"}));

	// An always-start makes a second instance that the number does not
	// reach.
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 5, nullptr, args, 3, ACS_ALWAYS), 1);
	EXPECT_EQ(ListOrder().size(), 2u);
	// Suspend reaches only the registered instance, second in the list; the unregistered one at
	// the head keeps running.
	P_SuspendScript(5, nullptr);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"5:Running", "5:Suspended"}));
	// Terminate only marks the instance; the thinker's tick unlinks it later.
	P_TerminateScript(5, nullptr);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"5:Running", "5:PleaseRemove"}));
	// Nothing registered: nothing happens.
	P_SuspendScript(3, nullptr);
	P_TerminateScript(3, nullptr);
	EXPECT_EQ(ListOrder().size(), 2u);

	// A run at once answers the run's result; a resumed one runs too.
	Runs.clear();
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, nullptr, nullptr, 0, ACS_WANTRESULT), 1);
	P_SuspendScript(2, nullptr);
	EXPECT_EQ(P_StartScript(nullptr, nullptr, 2, nullptr, nullptr, 0, ACS_WANTRESULT), 1);
	// Script 2 is recorded twice: once for the new start and once for the resume.
	EXPECT_EQ(RunRecord(), (std::vector<int>{2, 2}));
}

TEST_F(ACSScriptsTest, UnknownScriptsAndRefusedConsoleStarts)
{
	LoadScripts();
	APlayerPawn *pawn = NewPawn();
	// Player 0 is in the game with pawn as its body and is the console player, so a console start
	// can be traced to a name.
	playeringame[0] = true;
	players[0].mo = pawn;
	pawn->player = &players[0];
	players[0].userinfo.Reset();
	consoleplayer = 0;
	const int args[] = {1, 2, 3};
	struct Case
	{
		const char *Name;
		int Script;
		int Flags;
		bool Net;
		bool Cheats;
		AActor *Who;
		int Result;
		std::string Printed;
	};
	const std::string name = players[0].userinfo.GetName();
	// ACS_NET marks a console start. An unknown script is reported only when the activator is this
	// console's player; in a netgame without sv_cheats the start is refused and its arguments
	// listed, unless the script's flag allows it; outside a netgame it goes through.
	const std::vector<Case> cases = {
	    {"unknown", 77, 0, false, false, nullptr, 0, "P_StartScript: Unknown script 77\n"},
	    {"unknown from another's console", 77, ACS_NET, false, false, nullptr, 0, ""},
	    {"unknown from this console", 77, ACS_NET, false, false, pawn, 0, "P_StartScript: Unknown script 77\n"},
	    {"refused", 5, ACS_NET, true, false, pawn, 0,
	        "\034D" + name + " tried to puke script 5 (\n\034D1, 2, 3)\n"},
	    {"cheats allow it", 5, ACS_NET, true, true, pawn, 1, ""},
	    {"the script allows it", 9, ACS_NET, true, false, pawn, 1, ""},
	    {"alone", 3, ACS_NET, false, false, pawn, 1, ""},
	};
	for (const Case &c : cases)
	{
		netgame = c.Net;
		sv_cheats = c.Cheats;
		FPrintCapture capture;
		EXPECT_EQ(P_StartScript(c.Who, nullptr, c.Script, nullptr, args, 3, c.Flags), c.Result) << c.Name;
		EXPECT_EQ(capture.Text(), c.Printed) << c.Name;
		// Each case gets a fresh thinker, so an earlier start cannot make a later one count as
		// already running.
		if (DACSThinker *thinker = DACSThinker::Active())
			thinker->Destroy();
	}
	pawn->player = nullptr;
}

TEST_F(ACSScriptsTest, DeferringToOtherMaps)
{
	LoadScripts();
	AActor *pawn = NewActor();
	pawn->player = &players[0];
	const int args[] = {4, 5, 6, 7};
	FPrintCapture capture;
	{
		DeveloperLevel dev(4);
		// An always-start to MAP02 is stored as defexealways with the first three arguments and
		// the activator's player number, 0.
		EXPECT_EQ(P_StartScript(pawn, nullptr, 5, "map02", args, 4, ACS_ALWAYS), 1);
		// Unknown script 77 is deferred all the same, keeping one argument with the rest zero, and
		// player -1 since there is no activator.
		EXPECT_EQ(P_StartScript(nullptr, nullptr, 77, "MAP02", args, 1, 0), 1);
		// A map with no level info prints an empty name and goes to the shared list.
		EXPECT_EQ(P_StartScript(nullptr, nullptr, 3, "ELSEWHERE", args, 2, 0), 1);
		P_SuspendScript(6, "map02");
		P_TerminateScript(7, "nowhere");
	}
	EXPECT_EQ(capture.Text(), "script 5 on map MAP02 deferred\nscript 77 on map MAP02 deferred\n"
	                          "script 3 on map  deferred\nscript 6 on map MAP02 deferred\n"
	                          "script 7 on map  deferred\n");
	// Only deferrals happened, so no thinker was made.
	EXPECT_EQ(DACSThinker::Active(), nullptr);
	const TArray<acsdefered_t> &there = wadlevelinfos[1].deferred;
	ASSERT_EQ(there.Size(), 3u);
	EXPECT_EQ(there[0].type, acsdefered_t::defexealways);
	EXPECT_EQ(there[0].script, 5);
	EXPECT_EQ(std::vector<int>(there[0].args, there[0].args + 3), (std::vector<int>{4, 5, 6}));
	EXPECT_EQ(there[0].playernum, 0);
	EXPECT_EQ(there[1].type, acsdefered_t::defexecute);
	EXPECT_EQ(std::vector<int>(there[1].args, there[1].args + 3), (std::vector<int>{4, 0, 0}));
	EXPECT_EQ(there[1].playernum, -1);
	EXPECT_EQ(there[2].type, acsdefered_t::defsuspend);
	EXPECT_EQ(std::vector<int>(there[2].args, there[2].args + 3), (std::vector<int>{0, 0, 0}));
	const TArray<acsdefered_t> &shared = TheDefaultLevelInfo.deferred;
	ASSERT_EQ(shared.Size(), 2u);
	EXPECT_EQ(shared[0].script, 3);
	EXPECT_EQ(shared[1].type, acsdefered_t::defterminate);
	EXPECT_EQ(shared[1].playernum, -1);
	pawn->player = nullptr;
}

TEST_F(ACSScriptsTest, DeferredActionsRunLastFirstWhenTheMapIsEntered)
{
	LoadScripts();
	APlayerPawn *pawn = NewPawn();
	pawn->player = &players[0];
	const int args[] = {4, 5, 6};
	// Deferred from another map: start 5, then end it; start 3 twice
	// always; the absent player 1's start of 2; an unknown 77.
	level.MapName = "MAP02";
	P_StartScript(pawn, nullptr, 5, "MAP01", args, 3, 0);
	P_TerminateScript(5, "MAP01");
	P_StartScript(nullptr, nullptr, 3, "MAP01", args, 1, ACS_ALWAYS);
	P_StartScript(nullptr, nullptr, 3, "MAP01", args, 1, ACS_ALWAYS);
	P_StartScript(nullptr, nullptr, 77, "MAP01", args, 1, 0);
	// Player 0 is what the replay turns back into an activator, pawn, once it is in the game
	// below.
	wadlevelinfos[0].deferred[0].playernum = 0;
	level.MapName = "MAP01";
	playeringame[0] = true;
	players[0].mo = pawn;

	FPrintCapture capture;
	{
		DeveloperLevel dev(4);
		P_DoDeferedScripts();
	}
	// The terminate ran first and found nothing; the start came after.
	EXPECT_EQ(capture.Text(), "P_DoDeferredScripts: Unknown script 77\n"
	                          "script 3 started.\nscript 3 started.\n"
	                          "Deferred terminate of script 5\nscript 5 started.\n");
	// Both starts of 3 were always-starts, so both run and neither is registered; 5, started last,
	// is at the head.
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"5:Running", "3:Running", "3:Running"}));
	DLevelScript *five = Registered(5);
	ASSERT_NE(five, nullptr);
	EXPECT_EQ(five->activator, pawn);
	EXPECT_EQ(std::vector<int32_t>(five->localvars.begin(), five->localvars.begin() + 3),
	    (std::vector<int32_t>{4, 5, 6}));
	EXPECT_EQ(Registered(3), nullptr);
	// The replayed list is emptied.
	EXPECT_EQ(wadlevelinfos[0].deferred.Size(), 0u);

	// A plain deferred start only resumes a suspended instance; a suspend
	// and a terminate reach the registered one.
	P_SuspendScript(5, nullptr);
	// A default entry acts as a plain start of the given script.
	acsdefered_t resume;
	resume.script = 5;
	wadlevelinfos[0].deferred.Push(resume);
	P_DoDeferedScripts();
	EXPECT_EQ(five->state, SCRIPT_Running);
	EXPECT_EQ(ListOrder().size(), 3u);
	acsdefered_t suspend;
	suspend.type = acsdefered_t::defsuspend;
	suspend.script = 5;
	wadlevelinfos[0].deferred.Push(suspend);
	P_DoDeferedScripts();
	EXPECT_EQ(five->state, SCRIPT_Suspended);
	pawn->player = nullptr;
}

TEST_F(ACSScriptsTest, ListOrderWithoutAndWithTheStartOrderFlag)
{
	LoadScripts();
	struct Case
	{
		bool InOrder;
		// Script 1 starts script 3 while it runs.
		std::vector<int> FirstTic, SecondTic;
	};
	const std::vector<Case> cases = {
	    {false, {2, 1}, {3, 2, 1}},
	    {true, {1, 2, 3}, {1, 2, 3}},
	};
	for (const Case &c : cases)
	{
		// Without LEVEL2_OLDMAPDEFINITION new scripts go to the head, so the list runs newest
		// first and 3, added at the head during 1's run, waits a tic. With the flag they go to the
		// tail, so 3 runs in the same tic, after 1 and 2.
		level.flags2 = c.InOrder ? uint32_t(LEVEL2_OLDMAPDEFINITION) : 0u;
		P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, 0);
		P_StartScript(nullptr, nullptr, 2, nullptr, nullptr, 0, 0);
		ACSRunObserver = [](DLevelScript *script) {
			NoteRun(script);
			if (script->script == 1)
				P_StartScript(nullptr, nullptr, 3, nullptr, nullptr, 0, 0);
		};
		Runs.clear();
		DACSThinker::Active()->Tick();
		EXPECT_EQ(RunRecord(), c.FirstTic) << c.InOrder;
		Runs.clear();
		DACSThinker::Active()->Tick();
		EXPECT_EQ(RunRecord(), c.SecondTic) << c.InOrder;
		ACSRunObserver = NoteRun;
		// Clears the thinker so the next case builds its own list.
		DThinker::DestroyAllThinkers();
	}
	// With the flag, a script started by the last one waits for the next
	// tic.
	level.flags2 = LEVEL2_OLDMAPDEFINITION;
	P_StartScript(nullptr, nullptr, 2, nullptr, nullptr, 0, 0);
	P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, 0);
	ACSRunObserver = [](DLevelScript *script) {
			NoteRun(script);
		if (script->script == 1)
			P_StartScript(nullptr, nullptr, 3, nullptr, nullptr, 0, 0);
	};
	Runs.clear();
	DACSThinker::Active()->Tick();
	// Script 3 lands after 1 at the tail but does not run in this tic.
	EXPECT_EQ(RunRecord(), (std::vector<int>{2, 1}));
}

TEST_F(ACSScriptsTest, TheTickEndsScriptsAskedToLeaveAndTimesItself)
{
	LoadScripts();
	for (int number : {1, 2, 3})
		P_StartScript(nullptr, nullptr, number, nullptr, nullptr, 0, 0);
	// Only marked here; the tick below unlinks 2 and removes its number from the table.
	P_TerminateScript(2, nullptr);
	// Set below zero so the check after the tick shows that the tick wrote a time.
	ACSTime = -1;
	DACSThinker::Active()->Tick();
	// The two left ran up to their one-tic wait and are now Delayed.
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"3:Delayed", "1:Delayed"}));
	EXPECT_EQ(Registered(2), nullptr);
	EXPECT_GE(ACSTime, 0.0);
	// The number now names another instance, which the end of the first
	// one must not unregister.
	P_StartScript(nullptr, nullptr, 3, nullptr, nullptr, 0, ACS_ALWAYS);
	DLevelScript *always = DACSThinker::Active()->Scripts;
	// Marked by hand, since P_TerminateScript would reach the registered instance instead.
	always->state = SCRIPT_PleaseRemove;
	DACSThinker::Active()->Tick();
	ASSERT_NE(Registered(3), nullptr);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"3:Delayed", "1:Delayed"}));

	// Two entries left on the string builder stack make the tick throw a recoverable error that
	// gives the count, and the stack is emptied all the same.
	ACS_StringBuilderStack.Push("left");
	ACS_StringBuilderStack.Push("over");
	EXPECT_EQ(ErrorOf([] { DACSThinker::Active()->Tick(); }),
	    "Error: 2 garbage entries on ACS string builder stack.");
	EXPECT_EQ(ACS_StringBuilderStack.Size(), 0u);
}

TEST_F(ACSScriptsTest, OneThinkerAtATime)
{
	// A second MakeActive while this thinker exists throws, and the first stays active.
	DACSThinker *first = DACSThinker::MakeActive();
	EXPECT_EQ(ErrorOf([] { DACSThinker::MakeActive(); }),
	    "Only one ACSThinker is allowed to exist at a time.\nCheck your code.");
	EXPECT_EQ(DACSThinker::Active(), first);
	// The thinker sits in the STAT_SCRIPTS list.
	EXPECT_EQ(DThinker::FirstThinker(DACSThinker::STAT_SCRIPTS), first);
	first->Destroy();
	// Destroying the thinker clears Active, so a new one can be made.
	EXPECT_EQ(DACSThinker::Active(), nullptr);
	EXPECT_NE(DACSThinker::MakeActive(), nullptr);
}

TEST_F(ACSScriptsTest, TypedStartsAndStops)
{
	LoadScripts();
	AcsAssembler second;
	second.Label("code").Op(56).Int(1).Op(52).LabelRef("code");
	second.Script(40, SCRIPT_Open, 0, "code").Script(41, SCRIPT_Lightning, 0, "code");
	ASSERT_NE(LoadLibrary(second), nullptr);
	AActor *who = NewActor();

	FPrintCapture capture;
	{
		DeveloperLevel dev(3);
		// Every module's open scripts start with who as activator; the library's 40 ends up at the
		// head, ahead of the map's 9.
		FBehavior::StaticStartTypedScripts(SCRIPT_Open, who, false, 6);
	}
	EXPECT_EQ(capture.Text(), "Starting all scripts of type 1 (Open)\n");
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"40:Running", "9:Running"}));
	ASSERT_NE(Registered(9), nullptr);
	EXPECT_EQ(Registered(9)->activator, who);
	// Script 9 takes no argument, so the 6 does not reach its first local.
	EXPECT_EQ(Registered(9)->localvars.Size() > 0 ? Registered(9)->localvars[0] : -1, 0); // takes no argument

	// Not always: a running one is left alone, a suspended one resumes and
	// runs at once with runNow.
	P_SuspendScript(40, nullptr);
	Runs.clear();
	// 40 was suspended, so it resumes and runs now, reaching its wait; 9 is running and is left
	// alone.
	FBehavior::StaticStartTypedScripts(SCRIPT_Open, nullptr, false, 0, true);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"40:Delayed", "9:Running"}));
	EXPECT_EQ(RunRecord(), (std::vector<int>{40}));

	// Always: new unregistered instances with the argument.
	Runs.clear();
	// New, unregistered instances get 33 as their first argument; with runNow both run at once,
	// the map's 12 before the library's 41.
	FBehavior::StaticStartTypedScripts(SCRIPT_Lightning, who, true, 33, true);
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"41:Delayed", "12:Delayed", "40:Delayed", "9:Running"}));
	EXPECT_EQ(RunRecord(), (std::vector<int>{12, 41}));
	EXPECT_EQ(Registered(12), nullptr);
	EXPECT_EQ(DACSThinker::Active()->Scripts->next->localvars[0], 33);

	// All four were started with who as activator, so all four are marked.
	FBehavior::StaticStopMyScripts(who);
	EXPECT_EQ(ListOrder(),
	    (std::vector<std::string>{"41:PleaseRemove", "12:PleaseRemove", "40:PleaseRemove", "9:PleaseRemove"}));
	// Scripts without an activator are nobody's: a missing actor stops
	// none of them.
	P_StartScript(nullptr, nullptr, 1, nullptr, nullptr, 0, 0);
	FBehavior::StaticStopMyScripts(nullptr);
	EXPECT_EQ(ListOrder()[0], "1:Running");
	// A destroyed activator is cleared first.
	FBehavior::StaticStartTypedScripts(SCRIPT_Lightning, who, true, 0);
	who->Destroy();
	FBehavior::StaticStopMyScripts(nullptr);
	EXPECT_EQ(DACSThinker::Active()->Scripts->activator.ForceGet(), nullptr);
	// The new lightning pair is at the head and still running, and 1 follows them.
	EXPECT_EQ(ListOrder()[0], "41:Running");
	EXPECT_EQ(ListOrder()[2], "1:Running");
}

TEST_F(ACSScriptsTest, ScriptStatus)
{
	// Commands run at once once the game is up.
	gamestate = FullConsole;
	{
		FPrintCapture capture;
		C_DoCommand("scriptstat");
		EXPECT_EQ(capture.Text(), "No scripts are running.\n");
	}
	LoadScripts();
	P_StartScript(nullptr, nullptr, 5, nullptr, nullptr, 0, 0);
	P_StartScript(nullptr, nullptr, -FName("intro").GetIndex(), nullptr, nullptr, 0, 0);
	// Set by hand to show that scriptstat prints each state by name.
	Registered(5)->state = SCRIPT_ScriptWait;
	FPrintCapture capture;
	C_DoCommand("scriptstat");
	// gamestate is put back before the check, so a failure does not leave it set.
	gamestate = Startup;
	// Listed from the head: "intro", started last, comes first.
	EXPECT_EQ(capture.Text(), "\"intro\": Running\nscript 5: ScriptWait\n");
}

// The thinkers with the scripts as a saved level holds them.
std::string SaveThinkers()
{
	FSerializer arc;
	EXPECT_TRUE(arc.OpenWriter(false));
	DThinker::SerializeThinkers(arc, false);
	FCompressedBuffer buffer = arc.GetCompressedOutput();
	std::string text = Unpack(buffer);
	delete[] buffer.Payload;
	return text;
}

// Destroys all thinkers first, so only what the text holds exists afterwards. Read errors counted
// by the serializer are raised through I_Error, and ErrorOf turns them into the returned message,
// which is empty when the load succeeded.
std::string LoadThinkers(const std::string &text)
{
	DThinker::DestroyAllThinkers();
	return ErrorOf([&] {
		FSerializer arc;
		ASSERT_TRUE(arc.OpenReader(text.data(), text.size()));
		arc.ReadObjects(false);
		DThinker::SerializeThinkers(arc, false);
		const int errors = arc.ErrorCount;
		arc.Close();
		if (errors != 0)
			I_Error("%d errors", errors);
	});
}

TEST_F(ACSScriptsTest, SavingAndLoadingScripts)
{
	LoadScripts();
	AcsAssembler library;
	// The library defines 5 as well; starts by number reach the map's 5, whose module is 0, as
	// checked below.
	library.Script(5).Script(60);
	FBehavior *second = LoadLibrary(library);
	ASSERT_NE(second, nullptr);
	const int args[] = {11, 12, 13};
	P_StartScript(nullptr, nullptr, 5, nullptr, args, 3, 0);
	P_StartScript(nullptr, nullptr, 60, nullptr, nullptr, 0, 0);
	// The always-started named script is not registered, so only 5 and 60 are in the table.
	P_StartScript(nullptr, nullptr, -FName("intro").GetIndex(), nullptr, nullptr, 0, ACS_ALWAYS);
	DLevelScript *five = Registered(5);
	five->state = SCRIPT_Delayed;
	five->statedata = 17;
	five->pc = 123456; // kept as saved, whatever it is
	five->hudwidth = 320;
	five->wrapwidth = 9;
	// HandleAspect is not written, so it comes back true whatever it was.
	five->HandleAspect = false;
	const std::string text = SaveThinkers();
	// The named script is saved by name, the library's script by module index 1, with the number
	// table and the in-module index written too.
	for (const char *key : {"\"scriptnum\":\"intro\"", "\"lib\":1", "\"runningscripts\":", "\"inmodulescriptnum\""})
		EXPECT_NE(text.find(key), std::string::npos) << key;
	EXPECT_EQ(text.find("HandleAspect"), std::string::npos);

	ASSERT_EQ(LoadThinkers(text), "");
	DACSThinker *thinker = DACSThinker::Active();
	ASSERT_NE(thinker, nullptr);
	// The list comes back in its saved order, head first, and LastScript points at its tail,
	// script 5.
	EXPECT_EQ(ListOrder(), (std::vector<std::string>{"-" + std::to_string(FName("intro").GetIndex()) + ":Running",
	                           "60:Running", "5:Delayed"}));
	DLevelScript *loaded = Registered(5);
	ASSERT_NE(loaded, nullptr);
	EXPECT_EQ(thinker->LastScript.Get(), loaded);
	EXPECT_EQ(loaded->statedata, 17);
	EXPECT_EQ(loaded->pc, 123456);
	EXPECT_EQ(loaded->hudwidth, 320);
	EXPECT_EQ(loaded->wrapwidth, 9);
	EXPECT_TRUE(loaded->HandleAspect);
	EXPECT_EQ(loaded->activefont, SmallFont);
	EXPECT_EQ(loaded->localvars[2], 13);
	EXPECT_EQ(Registered(60)->activeBehavior, second);
	EXPECT_EQ(loaded->activeBehavior, FBehavior::StaticGetModule(0));
	EXPECT_EQ(thinker->RunningScripts.CountUsed(), 2u);

	// A module index that no loaded module has, a negative one included.
	for (const char *lib : {"\"lib\":7", "\"lib\":-1"})
	{
		std::string damaged = text;
		const size_t at = damaged.find("\"lib\":1");
		ASSERT_NE(at, std::string::npos);
		// 7 is the length of "lib":1, so only that key and its value are replaced.
		damaged.replace(at, 7, lib);
		// The reader reports the script's error and gives up on the
		// document.
		FPrintCapture capture;
		EXPECT_NE(LoadThinkers(damaged), "") << lib;
		EXPECT_NE(capture.Text().find("Could not find ACS module"), std::string::npos) << lib;
	}
}

TEST_F(ACSScriptsTest, StringsInRunningScriptsLocalsSurviveCollection)
{
	LoadScripts();
	// kept is handed to script 5 as its first argument and so sits in its locals; dropped is held
	// by nothing.
	const int kept = GlobalACSStrings.AddString("held by a script");
	const int dropped = GlobalACSStrings.AddString("held by nobody");
	const int args[] = {kept, 0, 0};
	P_StartScript(nullptr, nullptr, 5, nullptr, args, 3, 0);
	// Collection keeps strings found in running scripts' locals; a string nobody holds reads back
	// as "(null)".
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(kept), "held by a script");
	EXPECT_EQ(PoolText(dropped), "(null)");

	// Locked for the level: the string outlives the script.
	FBehavior::StaticLockLevelVarStrings();
	DThinker::DestroyAllThinkers();
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(kept), "held by a script");
	FBehavior::StaticUnlockLevelVarStrings();
	P_CollectACSGlobalStrings();
	EXPECT_EQ(PoolText(kept), "(null)");
}

} // namespace

// The global script's registry and the control, output and arithmetic
// built-ins, called from script text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/g_state.h"
#include "core/standinlog.h"
#include "gameflow/g_game.h"
#include "gameflow/g_level.h"
#include "mapspecials/p_lnspec.h"
#include "quilletscript/qs_run_testing.h"
#include "quilletscript/qs_testing.h"
#include "sound/s_sound.h"
#include "support/sound_harness.h"
#include "support/special_recorder.h"

// The cvar is reached directly so that PrintAndGameState can set it to 1 and read gamemode() as 2,
// then put it back.
EXTERN_CVAR(Int, deathmatch)

namespace
{

// Tests for the built-ins of the global script. They run against QsRunTest's level script, either
// as single statements through Eval or as whole programs through Start and Tick.
class QsFunctionsTest : public QsRunTest
{
protected:
	// One statement evaluated in the level script: the value, or the
	// reported fault.
	std::string Eval(const char *text)
	{
		// A fresh value for each call. On a fault, the error string is returned and the value is
		// not read.
		svalue_t result;
		const std::string error = EvaluateStatement(Level(), text, result);
		return error.empty() ? Describe(result) : error;
	}
};

TEST_F(QsFunctionsTest, TheRegistryHoldsEveryNameInOrder)
{
	// The names in the order they are registered. The ordering check below depends on this order,
	// so a new built-in must go in at its registration position.
	const char *const names[] = {"break", "continue", "return", "goto", "include", "print", "rnd", "prnd", "input",
	    "beep", "clock", "wait", "tagwait", "scriptwait", "startscript", "scriptrunning", "startskill", "exitlevel",
	    "tip", "timedtip", "message", "gameskill", "gamemode", "playermsg", "playertip", "playeringame",
	    "playername", "playeraddfrag", "playerobj", "isplayerobj", "isobjplayer", "skincolor", "playerkeys",
	    "playerammo", "maxplayerammo", "playerweapon", "playerselwep", "spawn", "spawnexplosion", "radiusattack",
	    "kill", "removeobj", "objx", "objy", "objz", "testlocation", "teleport", "silentteleport", "damageobj",
	    "healobj", "player", "objsector", "objflag", "pushobj", "pushthing", "objangle", "objhealth", "objdead",
	    "reactiontime", "objreactiontime", "objtarget", "objmomx", "objmomy", "objmomz", "spawnmissile",
	    "mapthings", "objtype", "mapthingnumexist", "objstate", "resurrect", "lineattack", "setobjposition",
	    "floorheight", "floortext", "floortexture", "movefloor", "ceilheight", "ceilingheight", "moveceil",
	    "moveceiling", "ceilingtexture", "ceiltext", "lightlevel", "fadelight", "colormap", "setcamera",
	    "clearcamera", "movecamera", "pointtoangle", "pointtodist", "startsound", "startsectorsound",
	    "ambientsound", "startambiantsound", "changemusic", "changehublevel", "opendoor", "closedoor", "newhupic",
	    "createpic", "deletehupic", "modifyhupic", "modifypic", "sethupicdisplay", "setpicvisible", "playdemo",
	    "runcommand", "checkcvar", "setlinetexture", "linetrigger", "lineflag", "max", "min", "abs", "sin", "asin",
	    "cos", "acos", "tan", "atan", "exp", "log", "sqrt", "floor", "pow", "setlineblocking", "setlinetrigger",
	    "setlinemnblock", "scriptwaitpre", "exitsecret", "objawaken", "mobjvalue", "stringvalue", "intvalue",
	    "fixedvalue", "spawnshot2", "setcolor", "objradius", "objheight", "thingcount", "killinsector", "levelnum",
	    "giveinventory", "takeinventory", "checkinventory", "setweapon", "setcorona"};
	// Pins the count, so that a name dropped from or added to this table is noticed.
	ASSERT_EQ(std::size(names), 147u);
	for (const char *name : names)
	{
		// Each name must resolve to a callable function with a handler. A plain variable or an
		// empty slot fails here.
		DQsVariable *variable = global_script->VariableForName(name);
		ASSERT_NE(variable, nullptr) << name;
		EXPECT_EQ(variable->type, SV_FUNCTION) << name;
		EXPECT_NE(variable->handler, nullptr) << name;
	}
	// Registered in order: within a chain the newest comes first, so of two
	// names of one chain the later-registered is met first.
	const auto position = [&](const char *name) {
		// The distance from the head of the name's hash chain. Every lookup walks this chain.
		int index = 0;
		for (DQsVariable *v = global_script->variables[DQsScript::HashName(name)]; v != nullptr; v = v->next, index++)
		{
			if (v->name.Compare(name) == 0)
				return index;
		}
		// The name is not in its chain.
		return -1;
	};
	// Only neighbours that share a bucket are compared. Names in different chains have no relative
	// order to check.
	for (size_t i = 0; i + 1 < std::size(names); i++)
	{
		if (DQsScript::HashName(names[i]) == DQsScript::HashName(names[i + 1]))
		{
			// The earlier-registered name sits deeper in the chain, so its index is larger.
			EXPECT_GT(position(names[i]), position(names[i + 1])) << names[i];
		}
	}

	struct Pair
	{
		const char *a, *b;
	};
	// Each pair is an alias: both names call the same handler.
	for (const Pair &p : {Pair{"rnd", "prnd"}, Pair{"isplayerobj", "isobjplayer"}, Pair{"pushobj", "pushthing"},
	         Pair{"reactiontime", "objreactiontime"}, Pair{"floortext", "floortexture"},
	         Pair{"ceilheight", "ceilingheight"}, Pair{"moveceil", "moveceiling"}, Pair{"ceilingtexture", "ceiltext"},
	         Pair{"ambientsound", "startambiantsound"}, Pair{"newhupic", "createpic"},
	         Pair{"modifyhupic", "modifypic"}, Pair{"sethupicdisplay", "setpicvisible"}})
		EXPECT_TRUE(global_script->VariableForName(p.a)->handler == global_script->VariableForName(p.b)->handler)
		    << p.a;
	// Distinct handlers must compare unequal, which shows that the equality checks above can fail.
	EXPECT_FALSE(global_script->VariableForName("min")->handler == global_script->VariableForName("max")->handler);
}

TEST_F(QsFunctionsTest, EngineVariablesAndLineSpecials)
{
	struct Case
	{
		const char *name;
		int kind;
	};
	// Engine values that scripts read through references rather than through calls.
	for (const Case &c : {Case{"consoleplayer", SV_INTREF}, Case{"displayplayer", SV_INTREF},
	         Case{"zoom", SV_INTREF}, Case{"fov", SV_INTREF}, Case{"trigger", SV_MOBJREF}})
	{
		DQsVariable *variable = global_script->VariableForName(c.name);
		ASSERT_NE(variable, nullptr) << c.name;
		EXPECT_EQ(variable->type, c.kind) << c.name;
	}
	EXPECT_EQ(global_script->VariableForName("consoleplayer")->intref, &consoleplayer);
	// displayplayer is bound to the same int as consoleplayer, so both names read and write the
	// local player's number.
	EXPECT_EQ(global_script->VariableForName("displayplayer")->intref, &consoleplayer);
	// zoom and fov share one int, and it starts at 1.
	EXPECT_EQ(global_script->VariableForName("zoom")->intref, global_script->VariableForName("fov")->intref);
	EXPECT_EQ(*global_script->VariableForName("zoom")->intref, 1);
	EXPECT_EQ(global_script->VariableForName("trigger")->mobjref, &trigger_obj);

	int specials = 0;
	int maponly = 0;
	// Line special numbers run from 0 up to and including the maximum. Unused numbers give null
	// and are skipped.
	for (int number = 0; number <= P_GetMaxLineSpecial(); number++)
	{
		const FLineSpecial *special = P_GetLineSpecialInfo(number);
		if (special == nullptr)
			continue;
		DQsVariable *variable = global_script->VariableForName(special->name);
		// Specials with a negative maximum argument count are for maps only and are never
		// registered as script names.
		if (special->max_args < 0)
		{
			maponly++;
			EXPECT_EQ(variable, nullptr) << special->name;
			continue;
		}
		specials++;
		ASSERT_NE(variable, nullptr) << special->name;
		EXPECT_EQ(variable->type, SV_LINESPECIAL) << special->name;
		EXPECT_EQ(variable->special, special) << special->name;
	}
	// Lower bounds only, so that adding specials does not break the test.
	EXPECT_GT(specials, 100);
	EXPECT_GT(maponly, 0);
	ASSERT_NE(global_script->VariableForName("ACS_Execute"), nullptr);
}

TEST_F(QsFunctionsTest, LineSpecialsRunWithTheFirstFiveArguments)
{
	// The number is taken from the registry entry, not hard-coded.
	const int number = global_script->VariableForName("ACS_Execute")->special->number;
	// The recorder takes over only this special, stores the call, and returns SpecialResult.
	FSpecialRecorder recorder({number});
	SpecialResult = 9;
	SpecialCallCount = 0;
	// Too few arguments is a fault raised before the special runs, so the call count stays 0.
	EXPECT_EQ(Eval("ACS_Execute();"), "Script -1, line 0: Insufficient parameters for 'ACS_Execute'\n");
	EXPECT_EQ(SpecialCallCount, 0);
	// A sixth argument is dropped: only five reach the special. The call has no line and uses the
	// front side.
	EXPECT_EQ(Eval("ACS_Execute(1, 2, 3, 4, 5, 6);"), "int 9");
	EXPECT_EQ(LastSpecialCall.Special, number);
	EXPECT_EQ(LastSpecialCall.Line, nullptr);
	EXPECT_FALSE(LastSpecialCall.BackSide);
	EXPECT_EQ(std::vector<int>(LastSpecialCall.Args, LastSpecialCall.Args + 5), (std::vector<int>{1, 2, 3, 4, 5}));
	// A string argument is converted to an int ("7" gives 7), and the missing arguments are
	// zero-filled.
	EXPECT_EQ(Eval("ACS_Execute(\"7\");"), "int 9");
	EXPECT_EQ(std::vector<int>(LastSpecialCall.Args, LastSpecialCall.Args + 5), (std::vector<int>{7, 0, 0, 0, 0}));
}

TEST_F(QsFunctionsTest, Arithmetic)
{
	struct Case
	{
		const char *text;
		std::string result;
	};
	// Results are 16.16 fixed, so 3 is 3×65536 = 196608. floor(-1.5) goes down to -2, giving
	// -131072. pointtoangle gives degrees in the same scale: straight down, (0,-1), is 270×65536.
	const Case cases[] = {
	    {"abs(-3);", "fixed 196608"},
	    {"abs(fixedvalue(-1.5));", "fixed 98304"},
	    {"floor(fixedvalue(-1.5));", "fixed -131072"},
	    {"floor(2.75);", "fixed 131072"},
	    {"max(2, 3);", "fixed 196608"},
	    {"min(2, 3);", "fixed 131072"},
	    {"min(2);", "Script -1, line 0: Insufficient parameters for 'min'\n"},
	    {"abs();", "Script -1, line 0: Insufficient parameters for 'abs'\n"},
	    {"sin(0);", "fixed 0"},
	    {"cos(0);", "fixed 65536"},
	    {"sqrt(4);", "fixed 131072"},
	    {"pow(2, 3);", "fixed 524288"},
	    {"exp(0);", "fixed 65536"},
	    {"log(1);", "fixed 0"},
	    {"tan(0);", "fixed 0"},
	    {"atan(0);", "fixed 0"},
	    {"asin(0);", "fixed 0"},
	    {"acos(1);", "fixed 0"},
	    {"intvalue(2.5);", "int 2"},
	    {"fixedvalue(2);", "fixed 131072"},
	    {"stringvalue(12);", "string '12'"},
	    {"stringvalue(\"ab\");", "string 'ab'"},
	    {"mobjvalue(-1);", "mobj"},
	    {"pointtoangle(0, 0, 0, -1);", "fixed " + std::to_string(270 * 65536)},
	    {"pointtoangle(0, 0, 1, 0);", "fixed 0"},
	    {"pointtoangle(0, 0, -1, 0);", "fixed " + std::to_string(180 * 65536)},
	    {"pointtodist(0, 0, 3, 4);", "fixed " + std::to_string(5 * 65536)},
	    {"pointtodist(0, 0, 3);", "Script -1, line 0: Insufficient parameters for 'pointtodist'\n"},
	    {"setcorona(1, 2, 3);", "int 0"},
	    {"setcorona(1, 2);", "Script -1, line 0: incorrect arguments to function\n"},
	    {"newhupic(1, 2);", "int 0"},
	    {"checkcvar();", "int 0"},
	    // Without the game's classes the legacy number names nothing.
	    {"spawn(1, 2, 3);", "Script -1, line 0: unknown object type: 1\n"},
	    // Without a level no sector has the tag.
	    {"floorheight(1);", "Script -1, line 0: sector not found with tagnum 1\n"},
	};
	// Each case is a separate statement, so an error in one does not affect the next.
	for (const Case &c : cases)
		EXPECT_EQ(Eval(c.text), c.result) << c.text;

	// The sine of a quarter turn, and a NaN angle as 0.
	EXPECT_EQ(Eval("sin(1.5707963);"), "fixed 65535");
	// rnd() is random, so only its kind and range are checked: an int from 0 to 255, over 20
	// draws.
	for (int i = 0; i < 20; i++)
	{
		const std::string r = Eval("rnd();");
		// rfind at position 0 is a prefix test for "int ".
		ASSERT_EQ(r.rfind("int ", 0), 0u) << r;
		const int v = std::stoi(r.substr(4));
		EXPECT_GE(v, 0);
		EXPECT_LE(v, 255);
	}
}

TEST_F(QsFunctionsTest, ControlErrors)
{
	struct Case
	{
		const char *text;
		const char *result;
	};
	// The messages differ by function ("incorrect", "insufficient", "not enough"), and the test
	// matches each one exactly. startscript accepts numbers 0 to 256: 257 and -1 are out of range,
	// while 9 is in range but undefined.
	const Case cases[] = {
	    {"wait();", "Script -1, line 0: incorrect arguments to function\n"},
	    {"wait(1, 2);", "Script -1, line 0: incorrect arguments to function\n"},
	    {"tagwait();", "Script -1, line 0: incorrect arguments to function\n"},
	    {"scriptwait();", "Script -1, line 0: insufficient arguments to function\n"},
	    {"scriptwaitpre(1, 2);", "Script -1, line 0: insufficient arguments to function\n"},
	    {"startscript();", "Script -1, line 0: incorrect arguments to function\n"},
	    {"startscript(257);", "Script -1, line 0: script number 257 out of range\n"},
	    {"startscript(-1);", "Script -1, line 0: script number -1 out of range\n"},
	    {"startscript(9);", "Script -1, line 0: script 9 not defined\n"},
	    {"scriptrunning();", "Script -1, line 0: not enough arguments to function\n"},
	    {"scriptrunning(9);", "int 0"},
	    {"startskill(1);", "Script -1, line 0: startskill is not supported by this implementation!\n"},
	    {"changehublevel(1);", "Script -1, line 0: QS hub system permanently disabled\n"},
	    {"goto(1);", "Script -1, line 0: goto argument not a label\n"},
	    {"goto();", "Script -1, line 0: Insufficient parameters for 'goto'\n"},
	    {"input();", "int 0"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Eval(c.text), c.result) << c.text;
}

TEST_F(QsFunctionsTest, StartScriptQueuesWithTheTriggerAndTheRunGoesOn)
{
	// startscript only queues script 3, so the main run goes on and sets r to 10 first.
	// scriptrunning already counts the queued script.
	ASSERT_EQ(Start("int r; script 3 { r = r + 1; } startscript(3); r = 10; int running = scriptrunning(3);"), "");
	EXPECT_EQ(Var("r"), "10");
	EXPECT_EQ(Var("running"), "1");
	EXPECT_EQ(Waiting(), "3:0");
	// One tick runs the queued script once, so r goes from 10 to 11.
	Tick(1);
	EXPECT_EQ(Var("r"), "11");
}

TEST_F(QsFunctionsTest, PrintAndGameState)
{
	// These globals are shared with other tests, so they are saved here and restored at the end.
	const int savedtic = gametic;
	const bool savedmulti = multiplayer;
	const int saveddm = deathmatch;
	// 70 tics read by clock() give 200, which is two seconds in hundredths.
	gametic = 70;
	multiplayer = false;
	// Start returns what the run printed. Only print writes here: the message and tip calls run
	// with no trigger and add nothing. print joins its arguments with no separator and ends the
	// line.
	const std::string printed = Start("int c = clock(), m1 = gamemode(); print(\"a\", 1, \"b\"); message(\"no\"); "
	                                  "tip(\"no\"); playermsg(0, \"no\"); message();");
	EXPECT_EQ(printed, "a1b\n");
	EXPECT_EQ(Var("c"), "200");
	EXPECT_EQ(Var("m1"), "0");
	// gamemode() is 0 for single play, 1 for multiplayer, and 2 when deathmatch is also set.
	multiplayer = true;
	EXPECT_EQ(Eval("gamemode();"), "int 1");
	deathmatch = 1;
	EXPECT_EQ(Eval("gamemode();"), "int 2");
	gametic = savedtic;
	multiplayer = savedmulti;
	deathmatch = saveddm;
}

TEST_F(QsFunctionsTest, RunCommandJoinsItsArguments)
{
	const PalEntry saved = level.FadeColor;
	// The arguments are joined into one console line, "gr_fogcolor 404040", which runs at once.
	// The call itself returns int 0.
	EXPECT_EQ(Eval("runcommand(\"gr_fogcolor \", 404040);"), "int 0");
	EXPECT_EQ(ArgbOf(level.FadeColor), 0x404040u);
	level.FadeColor = saved;
}

TEST_F(QsFunctionsTest, BeepPlaysTheChatSound)
{
	// Only "misc/chat" can play, so the check sees this single start.
	FSoundHarness sound;
	sound.Playable({"misc/chat"});
	EXPECT_EQ(Eval("beep();"), "int 0");
	EXPECT_EQ(sound.Sounds(), std::vector<FSoundStart>{ExpectSound(0, S_FindSound("misc/chat"), 1.0, 1.001)});
}

TEST_F(QsFunctionsTest, TheThingTypesResolveByName)
{
	// Fixed positions at both ends of the table: index 0 and index 138.
	EXPECT_STREQ(ThingTypeNames[0], "YelkPlayer");
	EXPECT_STREQ(ThingTypeNames[138], "PointPuller");
	// Both tables are indexed by the same legacy number, so entry i of ThingTypes must be the
	// class named by entry i of ThingTypeNames.
	for (int i = 0; i < NUMTHINGTYPES; i++)
		EXPECT_EQ(ThingTypes[i], PClass::FindActor(ThingTypeNames[i])) << ThingTypeNames[i];
}

} // namespace

// The script thinker: starting numbered scripts, waits of every kind, the
// order of resumes, locals kept across a wait, and the level script's
// start with its errors.

#include <gtest/gtest.h>

#include <string>

#include "console/c_dispatch.h"
#include "console/g_state.h"
#include "core/i_error.h"
#include "objects/serializer_testing.h"
#include "quilletscript/qs_run_testing.h"

namespace
{

using QsThinkerTest = QsRunTest;

TEST_F(QsThinkerTest, TheThinkerOwnsTheLevelScriptAndIsTheOnlyOne)
{
	EXPECT_EQ(DThinker::FirstThinker(DQuilletThinker::STAT_SCRIPTS), Thinker);
	EXPECT_EQ(DQuilletThinker::ActiveThinker, Thinker);
	ASSERT_NE(Level(), nullptr);
	EXPECT_EQ(Level()->scriptnum, -1);
	EXPECT_EQ(Level()->parent, global_script);
	ASSERT_NE(Thinker->runningscripts, nullptr);
	EXPECT_EQ(Thinker->runningscripts->script, nullptr);

	try
	{
		new DQuilletThinker;
		ADD_FAILURE() << "a second thinker was made";
	}
	catch (const CYelkError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Only one QuilletThinker is allowed to exist at a time.\nCheck your code.");
	}

	ASSERT_EQ(Start("script 1 { wait(100); }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	DQsScript *level = Level();
	DRunningScript *sentinel = Thinker->runningscripts;
	DRunningScript *waiting = sentinel->next;
	ASSERT_NE(waiting, nullptr);
	Thinker->Destroy();
	EXPECT_EQ(DQuilletThinker::ActiveThinker, nullptr);
	for (DObject *object : {static_cast<DObject *>(level), static_cast<DObject *>(sentinel),
	         static_cast<DObject *>(waiting)})
		EXPECT_TRUE(object->ObjFlags & ObjDestroyed);
	// Now a new one may be made.
	Thinker = new DQuilletThinker;
	EXPECT_EQ(DQuilletThinker::ActiveThinker, Thinker);
}

TEST_F(QsThinkerTest, RunScriptQueuesForTheNextTick)
{
	ASSERT_EQ(Start("int r; script 2 { r++; }"), "");
	for (int snum : {-1, 1, 257, 100000})
		EXPECT_FALSE(T_RunScript(snum, nullptr)) << snum;
	EXPECT_TRUE(T_RunScript(2, nullptr));
	EXPECT_TRUE(T_RunScript(2, nullptr));
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Waiting(), "2:0 2:0");
	Tick(1);
	EXPECT_EQ(Var("r"), "2");
	EXPECT_EQ(Waiting(), "");

	Thinker->Destroy();
	EXPECT_FALSE(T_RunScript(2, nullptr));
}

TEST_F(QsThinkerTest, TheLaterStartedOfOneTicRunsFirst)
{
	ASSERT_EQ(Start("string order; script 1 { order = order + \"x\"; wait(1); order = order + \"y\"; }"), "");
	DRunningScript *first = nullptr;
	EXPECT_TRUE(T_RunScript(1, nullptr));
	first = Thinker->runningscripts->next;
	EXPECT_TRUE(T_RunScript(1, nullptr));
	DRunningScript *later = Thinker->runningscripts->next;
	EXPECT_NE(first, later);
	EXPECT_EQ(later->next, first);
	EXPECT_EQ(first->prev, later);
	Tick(1);
	EXPECT_EQ(Var("order"), "'xx'");
	// Both wait again; the one that suspended last is at the head.
	EXPECT_EQ(Waiting(), "1:1 1:1");
	Tick(1);
	EXPECT_EQ(Var("order"), "'xxyy'");
}

TEST_F(QsThinkerTest, WaitsInTics)
{
	ASSERT_EQ(Start("int r; script 1 { r = 1; wait(100); r = 2; } script 2 { r = 10; wait(1); r = 20; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "1");
	EXPECT_EQ(Thinker->runningscripts->next->wait_data, 35);
	Tick(34);
	EXPECT_EQ(Var("r"), "1");
	Tick(1);
	EXPECT_EQ(Var("r"), "2");

	// wait(1) stores 0 tics: the next tick resumes it.
	EXPECT_TRUE(T_RunScript(2, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "10");
	EXPECT_EQ(Thinker->runningscripts->next->wait_data, 0);
	Tick(1);
	EXPECT_EQ(Var("r"), "20");
}

TEST_F(QsThinkerTest, ALocalKeepsItsValueAcrossAWait)
{
	ASSERT_EQ(Start("int r; script 1 { int l = r + 5; wait(1); r = l; } script 2 { int l; r = l + 100; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	DQsScript *one = Level()->children[1];
	// The local went with the waiting run; the script has only labels.
	EXPECT_EQ(one->VariableForName("l"), nullptr);
	Tick(1);
	EXPECT_EQ(Var("r"), "5");
	EXPECT_EQ(one->VariableForName("l"), nullptr);
	EXPECT_TRUE(T_RunScript(2, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "100");
}

TEST_F(QsThinkerTest, ANewStartSeesTheLabelsButNoLocals)
{
	ASSERT_EQ(Start("int r; script 1 { int l = 3; wait(1); top: r = r + l; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	// Started again while the first run waits: it declares its own l.
	EXPECT_TRUE(T_RunScript(1, nullptr));
	EXPECT_EQ(Ticks(1), "");
	Tick(1);
	EXPECT_EQ(Var("r"), "6");
	ASSERT_NE(Level()->children[1]->VariableForName("top"), nullptr);
}

TEST_F(QsThinkerTest, ScriptWaitAndScriptWaitPre)
{
	ASSERT_EQ(Start("int r; script 1 { scriptwait(5); r = r + 1; } script 2 { scriptwaitpre(5); r = r + 10; }"
	                "script 5 { wait(300); }"),
	    "");
	// Script 5 is not waiting: scriptwait resumes at the next tick.
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(2);
	EXPECT_EQ(Var("r"), "1");
	// scriptwaitpre waits until a run of 5 is listed.
	EXPECT_TRUE(T_RunScript(2, nullptr));
	Tick(3);
	EXPECT_EQ(Var("r"), "1");
	EXPECT_TRUE(T_RunScript(5, nullptr));
	Tick(1);
	EXPECT_EQ(Var("r"), "11");
	// Now script 5 waits, and so does a scriptwait on it.
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(5);
	EXPECT_EQ(Var("r"), "11");
	EXPECT_EQ(Waiting(), "1:3 5:1");
}

TEST_F(QsThinkerTest, AReplacedScriptLivesWhileARunWaitsOnIt)
{
	ASSERT_EQ(Start("int r; script 1 { wait(1); r = 1; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	DQsScript *old = Level()->children[1];
	// The level script runs again with a new definition of script 1.
	Level()->SetText("script 1 { r = 2; }");
	Level()->Preprocess();
	Level()->ParseScript(nullptr);
	EXPECT_NE(Level()->children[1].Get(), old);
	GC::FullGC();
	EXPECT_FALSE(old->ObjFlags & ObjDestroyed);
	Tick(1);
	EXPECT_EQ(Var("r"), "1");
}

TEST_F(QsThinkerTest, ARunWhoseScriptIsGoneEndsWithoutRunning)
{
	ASSERT_EQ(Start("int r; script 1 { wait(100); r = 1; } script 2 { scriptwait(1); r = 2; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	EXPECT_TRUE(T_RunScript(2, nullptr));
	Tick(1);
	Level()->children[1]->Destroy();
	EXPECT_EQ(Waiting(), "2:3 -99:1");
	// The gone run counts for no number, so script 2 resumes, and it ends
	// at its turn without waiting out its time.
	EXPECT_EQ(Ticks(1), "");
	EXPECT_EQ(Var("r"), "2");
	EXPECT_EQ(Waiting(), "");
}

TEST_F(QsThinkerTest, ResumingOutsideTheTextIsRefused)
{
	ASSERT_EQ(Start("int r; script 1 { wait(1); r = 1; }"), "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	Thinker->runningscripts->next->save_point = 100000;
	EXPECT_EQ(Ticks(1), "script 1: trying to continue from point outside script!\n");
	EXPECT_EQ(Var("r"), "0");
	EXPECT_EQ(Waiting(), "");
}

TEST_F(QsThinkerTest, QpukeStartsAScript)
{
	ASSERT_EQ(Start("int r; script 4 { r = 4; } script 6 { }"), "");
	// Commands run at once only once the game runs.
	const auto savedstate = gamestate;
	gamestate = InLevel;
	{
		FPrintCapture capture;
		C_DoCommand("qpuke");
		EXPECT_EQ(capture.Text(), " qpuke <script>\n");
	}
	C_DoCommand("qpuke 4");
	C_DoCommand("qpuke 6");
	C_DoCommand("qpuke 99999999999999");
	C_DoCommand("qpuke 7");
	gamestate = savedstate;
	EXPECT_EQ(Waiting(), "6:0 4:0");
	EXPECT_EQ(Ticks(1), "");
	EXPECT_EQ(Var("r"), "4");
	EXPECT_EQ(Waiting(), "");
}

TEST_F(QsThinkerTest, LevelStartErrorsAreReportedAndTheLevelGoesOn)
{
	struct Case
	{
		const char *text;
		const char *printed;
	};
	const Case cases[] = {
	    {"int a; /* never closed", "Script -1, line 0: script terminated inside comment\n\n"},
	    {"int a; a = \"x", "Script -1, line 0: missing ';'\n\n"},
	    {"int a; x = 1;", "Script -1, line 0: unknown variable 'x'\n\n"},
	    {"}", "Script -1, line 0: section not found!\n\n"},
	};
	for (const Case &c : cases)
	{
		TearDown();
		SetUp();
		EXPECT_EQ(Start(c.text), c.printed) << c.text;
		EXPECT_FALSE(T_RunScript(0, nullptr));
	}
	// An unclosed brace stays an engine error, which the level's loader
	// reports.
	TearDown();
	SetUp();
	try
	{
		Start("script 1 { int a;");
		ADD_FAILURE() << "no error";
	}
	catch (const CYelkError &error)
	{
		EXPECT_STREQ(error.GetMessage(), "Script -1: section error: no ending brace\n");
	}
}

TEST_F(QsThinkerTest, PreprocessingWithoutAThinkerDoesNothing)
{
	Thinker->Destroy();
	FPrintCapture capture;
	T_PreprocessScripts();
	EXPECT_EQ(capture.Text(), "");
}

TEST_F(QsThinkerTest, TheGlobalScriptIsMadeOnceAndClosed)
{
	DQsScript *global = global_script;
	ASSERT_NE(global, nullptr);
	EXPECT_EQ(global->scriptnum, -1);
	T_Init();
	EXPECT_EQ(global_script, global);
	QS_Close();
	EXPECT_EQ(global_script, nullptr);
	EXPECT_TRUE(global->ObjFlags & ObjDestroyed);
	QS_Close();
	T_Init();
	EXPECT_NE(global_script, nullptr);
	EXPECT_NE(DQsScript::FindVariable(global_script, "print"), nullptr);
}

TEST_F(QsThinkerTest, WaitingRunsSurviveASaveRoundTrip)
{
	ASSERT_EQ(Start("int r; script 1 { int l = 7; wait(100); r = l; } script 2 { if (r == 0) { scriptwait(1); } "
	                "r = r + 100; }"),
	    "");
	EXPECT_TRUE(T_RunScript(1, nullptr));
	Tick(1);
	EXPECT_TRUE(T_RunScript(2, nullptr));
	Tick(1);
	EXPECT_EQ(Waiting(), "2:3 1:1");
	T_AddSpawnedThing(nullptr);
	T_AddSpawnedThing(nullptr);
	Thinker->nocheckposition = true;
	Thinker->setcolormaterial = true;
	// As a saved level holds it: among the thinkers.
	const std::string text = WriteDocument([&](FSerializer &arc) { DThinker::SerializeThinkers(arc, false); });
	for (const char *key : {"levelscript", "runningscripts", "spawnedthings", "nocheckposition", "save_point",
	         "wait_type", "wait_data"})
		EXPECT_NE(text.find(std::string("\"") + key + "\":"), std::string::npos) << key;
	EXPECT_EQ(text.find("setcolormaterial"), std::string::npos);
	DThinker::DestroyAllThinkers();
	GC::FullGC();
	EXPECT_EQ(DQuilletThinker::ActiveThinker, nullptr);

	FSerializer arc;
	OpenDocument(arc, text);
	DThinker::SerializeThinkers(arc, false);
	arc.Close();
	DQuilletThinker *read = DQuilletThinker::ActiveThinker;
	ASSERT_NE(read, nullptr);
	EXPECT_EQ(DThinker::FirstThinker(DQuilletThinker::STAT_SCRIPTS), read);
	Thinker = read;
	EXPECT_EQ(Level()->parent, global_script);
	EXPECT_EQ(read->spawnedthings.Size(), 2u);
	EXPECT_TRUE(read->nocheckposition);
	EXPECT_FALSE(read->setcolormaterial);
	EXPECT_EQ(Waiting(), "2:3 1:1");
	EXPECT_EQ(read->runningscripts->next->next->wait_data, 34);
	// The local comes back with its run, and the run resumes where it
	// stopped.
	Tick(33);
	EXPECT_EQ(Var("r"), "0");
	Tick(1);
	EXPECT_EQ(Var("r"), "7");
	Tick(1);
	EXPECT_EQ(Var("r"), "107");
	EXPECT_EQ(Waiting(), "");
}

TEST_F(QsThinkerTest, HostileWaitingListsInASaveAreRefused)
{
	// A save edited so that the waiting list has a node without its "prev",
	// or a "next" that leads back into the list: the walks of Tick and
	// wait_finished would follow a null or never end.
	struct Case
	{
		const char *name;
		void (*spoil)(DRunningScript *sentinel);
		const char *field;
	};
	const Case cases[] = {
	    {"null prev", [](DRunningScript *sentinel) { sentinel->next->next->prev = nullptr; }, "next"},
	    {"cycle in next", [](DRunningScript *sentinel) { sentinel->next->next->next = sentinel->next; }, "next"},
	    {"back to the sentinel",
	        [](DRunningScript *sentinel) {
		        sentinel->next->next->next = sentinel;
		        sentinel->prev = sentinel->next->next;
	        },
	        "prev"},
	    {"no sentinel", [](DRunningScript *) {}, "runningscripts"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.name);
		if (DQuilletThinker::ActiveThinker == nullptr)
			Thinker = new DQuilletThinker;
		ASSERT_EQ(Start("script 1 { wait(100); } script 2 { wait(200); }"), "");
		EXPECT_TRUE(T_RunScript(1, nullptr));
		EXPECT_TRUE(T_RunScript(2, nullptr));
		Tick(1);
		ASSERT_EQ(Waiting(), "1:1 2:1");
		DRunningScript *sentinel = Thinker->runningscripts;
		DRunningScript *first = sentinel->next;
		DRunningScript *second = first->next;
		c.spoil(sentinel);
		if (std::string(c.field) == "runningscripts")
			Thinker->runningscripts = nullptr;
		const std::string text = WriteDocument([&](FSerializer &arc) { DThinker::SerializeThinkers(arc, false); });
		// Mended in memory, so that this level's teardown walks a sound list.
		Thinker->runningscripts = sentinel;
		sentinel->prev = nullptr;
		first->prev = sentinel;
		second->prev = first;
		second->next = nullptr;
		DThinker::DestroyAllThinkers();
		GC::FullGC();

		FSerializer arc;
		OpenDocument(arc, text);
		try
		{
			DThinker::SerializeThinkers(arc, false);
			ADD_FAILURE() << "the list was trusted";
		}
		catch (const CRecoverableError &err)
		{
			EXPECT_EQ(std::string(err.GetMessage()), std::string("Invalid object reference for '") + c.field + "'\n");
		}
		arc.Close();
		DThinker::DestroyAllThinkers();
		GC::FullGC();
		EXPECT_EQ(DQuilletThinker::ActiveThinker, nullptr);
	}
}

TEST_F(QsThinkerTest, DeepBracesPreprocessInLinearTime)
{
	// Every closing brace is looked up by the dry run; a walk of every
	// section for each made this take minutes.
	const int depth = 200000;
	std::string text(depth, '{');
	text += std::string(depth, '}');
	EXPECT_EQ(Start(text.c_str()), "");
}

} // namespace

// State blocks: state lines into the builder, flow keywords, usage, and the
// actions of state lines.

#include "ycc_compiler_testing.h"

#include "actors/info.h"
#include "actors/sprites.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/vmfunction.h"
#include "support/state_table_driver.h"
#include "scripting/vm/vmbuildlist.h"
#include "support/name_spellings.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace
{

// Spellings the messages below print.
const FNameSpellings StatesSpellings{"POS"};

// This is the least the compiler needs for Mon to derive from Actor. It is the first line of every
// compiled text, so message line numbers count from it.
const char *const YccStatesNatives = "class Actor native {}\n";

class YCCStatesTest : public YCCCompilerTest
{
protected:
	// InitThingdef runs after the actor classes exist and before any case compiles states.
	void SetUp() override
	{
		YCCCompilerTest::SetUp();
		EnsureActorClasses();
		InitThingdef();
	}
	void TearDown() override
	{
		// Each compile leaves VM functions behind, and they are destroyed so the next case starts
		// without them.
		VMFunction::DestroyAll();
		YCCCompilerTest::TearDown();
	}

	// Class Mon with the states block text from line 4 on.
	static std::unique_ptr<YCCCompileRun> States(const std::string &block, const char *usage = "",
	    const std::function<void(YCCCompileRun &)> &before = nullptr)
	{
		auto run = YCCCompile(std::string(YccStatesNatives) + "class Mon : Actor {\nstates" + usage + "\n{\n" + block + "\n}\n}\n",
		    YCCStep::Defaults);
		if (before)
			before(*run);
		run->RunSteps(YCCStep::Defaults, YCCStep::States);
		return run;
	}
	static PClassActor *Mon(const YCCCompileRun &run)
	{
		return static_cast<PClassActor *>(ClassOf(run, "Mon"));
	}
};

TEST_F(YCCStatesTest, StateLinesFillTheTemplate)
{
	auto run = States("Spawn:\n"
	                  "TNT1 A 4 nodelay;\n"
	                  "POSS B Random(8, 4);\n"
	                  "POSS C Random(-3, 5);\n"
	                  "POSS D Random(5);\n"
	                  "POSS E 40000;\n"
	                  "POSS F -5;\n"
	                  "POSS G -1 bright fast slow canraise offset(3, 4);\n"
	                  "POS H 2;\n"
	                  "POSS I 1 nodelay;\n"
	                  "loop;");
	EXPECT_THAT(run->Messages, ElementsAre(Err(9, "Random duration requires exactly 2 parameters"),
	                               Err(13, "Sprite name must be exactly 4 characters. Found 'POS'"),
	                               Warning(14, "NODELAY only has an effect on the first state after 'Spawn:'")));
	PClassActor *mon = Mon(*run);
	ASSERT_EQ(mon->StateCount, 9);
	const FState *s = mon->StateArray;
	struct Expect
	{
		int Tics;
		int TicRange;
		int Flags;
	};
	// Random(8, 4) takes the smaller bound as Tics and the gap as TicRange, which gives 4 and 8 -
	// 4 = 4. Random(-3, 5) gets the range 5 - (-3) = 8 but keeps Tics at 0. The rejected Random(5)
	// keeps 5. 40000 is held at 32767, and -5 becomes -1. The last nodelay keeps its flag even
	// though it was warned about.
	const Expect expect[] = {
	    {4, 0, FState::bNoDelay}, {4, 4, 0}, {0, 8, 0}, {5, 0, 0}, {32767, 0, 0}, {-1, 0, 0},
	    {-1, 0, FState::bFullbright | FState::bFast | FState::bSlow | FState::bCanRaise}, {2, 0, 0},
	    {1, 0, FState::bNoDelay},
	};
	for (int i = 0; i < 9; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(s[i].Tics, expect[i].Tics);
		EXPECT_EQ(s[i].TicRange, expect[i].TicRange);
		EXPECT_EQ(s[i].FlagBits, expect[i].Flags);
		// No usage qualifier was given, so every state takes the class's default usage.
		EXPECT_EQ(s[i].UseFlags, mon->DefaultStateUsage);
	}
	// offset(3, 4) is stored in Misc1 and Misc2.
	EXPECT_EQ(s[6].Misc1, 3);
	EXPECT_EQ(s[6].Misc2, 4);
	// The three-letter sprite was refused, so this state keeps sprite index 0.
	EXPECT_EQ(s[7].sprite, 0);
	EXPECT_EQ(s[1].sprite, GetSpriteIndex("POSS", false));
	// loop sends the last state back to the first state under Spawn.
	EXPECT_EQ(s[8].NextState, &s[0]); // loop
}

TEST_F(YCCStatesTest, FlowBeforeFirstStateAndGotoTexts)
{
	auto run = States("Fail;\nWait;\nStop;\nLoop;\nGoto See;\nSee:\nTNT1 A 1;\nGoto See + 0;\nPain:\nTNT1 B 1;\n"
	                  "Goto See + -1;\nTNT1 C 1 A_Nothing;\n TNT1 D 1;\n TNT1 D 1;\n TNT1 ! 1;\n");
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(5, "Fail before first state"), Err(6, "Wait before first state"), Err(7, "STOP before first state"),
	        Err(8, "LOOP before first state"), Err(9, "GOTO before first state"),
	        Err(15, "GOTO offset must be positive"), Err(16, "A_Nothing: action function not found in Mon"),
	        Err(19, "Invalid frame character string '!'")));
}

TEST_F(YCCStatesTest, ADurationThatCallsANonNameIsReportedAndTheBlockGoesOn)
{
	auto run = States("Spawn:\nTNT1 A 6 (1);\nTNT1 B 3;\nstop;");
	// The duration's conversion reports that it had no number to convert.
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(6, "Invalid function identifier"),
	        "\034GScript error, \"yscript/test.ys\" line 6:\n\034GNumeric type expected"));
	PClassActor *mon = Mon(*run);
	ASSERT_EQ(mon->StateCount, 2);
	EXPECT_EQ(mon->StateArray[0].Tics, 0);
	EXPECT_EQ(mon->StateArray[1].Tics, 3);
}

TEST_F(YCCStatesTest, UsageNamesAndNonActorClasses)
{
	// Mon has two states blocks: the first names two usages and the second names an unknown one.
	// Plain is not an actor, and Heir has no states of its own.
	auto run = YCCCompile(std::string(YccStatesNatives) +
	                          "class Mon : Actor { states(Weapon, item) { Ready: TNT1 A 1; } states(Bogus) { TNT1 B 1; } }\n"
	                          "class Plain { states { TNT1 A 1; } }\n"
	                          "class Heir : Mon {}\n",
	    YCCStep::States);
	EXPECT_THAT(run->Messages,
	    ElementsAre(Err(2, "Unknown States qualifier Bogus"), Err(3, "Plain: States can only be defined for actors.")));
	PClassActor *mon = static_cast<PClassActor *>(ClassOf(*run, "Mon"));
	ASSERT_EQ(mon->StateCount, 2);
	// Weapon and item combine into the usage of the first block. The Bogus block gets no usage
	// bits at all.
	EXPECT_EQ(mon->StateArray[0].UseFlags, SUF_WEAPON | SUF_ITEM);
	EXPECT_EQ(mon->StateArray[1].UseFlags, 0);
	// A class without states takes over its parent's labels.
	auto *heir = static_cast<PClassActor *>(ClassOf(*run, "Heir"));
	EXPECT_EQ(heir->FindStateByString("Ready", true), &mon->StateArray[0]);
}

// A label with nothing after it names no state, never one past the
// class's own.
TEST_F(YCCStatesTest, LabelAtTheEndOfABlockNamesNoState)
{
	// Dangling is the block's last line and comes after stop, so no state follows it.
	auto run = States("Spawn:\nTNT1 A 1;\nstop;\nDangling:");
	EXPECT_THAT(run->Messages, IsEmpty());
	PClassActor *mon = Mon(*run);
	ASSERT_EQ(mon->StateCount, 1);
	EXPECT_EQ(mon->FindStateByString("Spawn", true), &mon->StateArray[0]);
	EXPECT_EQ(mon->FindStateByString("Dangling", true), nullptr);
}

TEST_F(YCCStatesTest, GotoWithOffsetAndQualifier)
{
	// Heir's first state jumps two states into Mon's See, which lands on Mon's third state. Heir's
	// second state jumps to its own Idle with no offset.
	auto run = YCCCompile(std::string(YccStatesNatives) +
	                          "class Mon : Actor { states { See: TNT1 A 1; TNT1 B 1; TNT1 C 1; stop; } }\n"
	                          "class Heir : Mon { states { Idle: TNT1 D 1; Goto Super::See + 2; Other: TNT1 E 1;"
	                          " Goto Idle + 0; } }\n",
	    YCCStep::States);
	EXPECT_THAT(run->Messages, IsEmpty());
	auto *mon = static_cast<PClassActor *>(ClassOf(*run, "Mon"));
	auto *heir = static_cast<PClassActor *>(ClassOf(*run, "Heir"));
	ASSERT_EQ(heir->StateCount, 2);
	EXPECT_EQ(heir->StateArray[0].NextState, &mon->StateArray[2]);
	EXPECT_EQ(heir->StateArray[1].NextState, &heir->StateArray[0]);
}

// Functions as the function step declares them: a native action and two
// that a state cannot call directly.
void DeclareActions(YCCCompileRun &run, VMFunction *&direct)
{
	// Each function gets an empty prototype and is added to Mon's symbol table, as the function
	// step would leave it. A_Direct is a final action with usage 15. A_Narrow is limited to
	// SUF_ACTOR. A_Virt is virtual and not an action.
	auto *sym = dyn_cast<PSymbolType>(run.Find("Mon"));
	PClass *mon = dyn_cast<PClass>(sym->NamedType);
	auto declare = [&](const char *name, uint32_t flags, uint32_t usage, VMFunction *impl) {
		auto *f = new PFunction(mon, FName(name));
		TArray<PType *> rets, args;
		TArray<uint32_t> argflags;
		TArray<FName> argnames;
		f->AddVariant(NewPrototype(rets, args), argflags, argnames, impl, flags, usage);
		mon->TypeSymbols.AddSymbol(f);
	};
	// The direct function is handed back so the test can check that state 0 holds this very
	// object.
	direct = new VMNativeFunction(nullptr, FName("A_Direct"));
	declare("A_Direct", VFLAG_Method | VFLAG_Action | VFLAG_Final, 15, direct);
	declare("A_Narrow", VFLAG_Method | VFLAG_Action | VFLAG_Final, SUF_ACTOR,
	    new VMNativeFunction(nullptr, FName("A_Narrow")));
	declare("A_Virt", VFLAG_Method | VFLAG_Virtual, 15, new VMNativeFunction(nullptr, FName("A_Virt")));
}

TEST_F(YCCStatesTest, ActionsDirectOrWrapped)
{
	VMFunction *direct = nullptr;
	auto run = States("TNT1 A 1 A_Direct;\nTNT1 BC 1 A_Direct(1);\nTNT1 D 1 A_Narrow;\nTNT1 E 1 A_Virt;\n"
	                  "TNT1 F 1 Door_Open;\nTNT1 G 1 { A_Direct(); }\nTNT1 H 1 A_Gone;\n",
	    "(Weapon)", [&](YCCCompileRun &r) { DeclareActions(r, direct); });
	EXPECT_THAT(run->Messages, ElementsAre(Err(7, "Cannot use non-action function A_Narrow here."),
	                               Err(11, "A_Gone: action function not found in Mon")));
	PClassActor *mon = static_cast<PClassActor *>(ClassOf(*run, "Mon"));
	ASSERT_EQ(mon->StateCount, 8);
	const FState *s = mon->StateArray;
	// The bare A_Direct becomes the state's action itself. Each other call below gets a generated
	// wrapper, named after the index of the first state it serves.
	EXPECT_EQ(s[0].Action, direct);
	EXPECT_EQ(s[0].UseFlags, SUF_WEAPON);
	auto wrapper = [&](int i) -> std::string {
		auto *f = dynamic_cast<VMScriptFunction *>(s[i].Action);
		return f != nullptr ? f->PrintableName.GetChars() : "";
	};
	EXPECT_EQ(wrapper(1), "Mon.StateFunction.1");
	EXPECT_EQ(s[2].Action, s[1].Action); // one function for the line's frames
	EXPECT_EQ(wrapper(3), "Mon.StateFunction.3");
	EXPECT_EQ(wrapper(4), "Mon.StateFunction.4");
	EXPECT_EQ(wrapper(5), "Mon.StateFunction.5");
	EXPECT_EQ(wrapper(6), "Mon.StateFunction.6");
	// A_Gone was not found, so its state has no action.
	EXPECT_EQ(s[7].Action, nullptr);
	YCCMessageSink quiet; // the bodies only need to leave the list
	FunctionBuildList.Build();
}

// The script's own functions run when a state is entered, whether the
// state calls them directly or through a wrapper, and whether they are
// declared before or after the states block.
TEST_F(YCCStatesTest, StateActionsCallScriptFunctionsEndToEnd)
{
	// The whole compile is run by hand here rather than step by step. Early is declared before the
	// states block, and Bump and Add after it.
	auto run = YCCCompile(std::string(YccStatesNatives) +
	                          "class Mon : Actor {\n"
	                          "int hits;\n"
	                          "int last;\n"
	                          "void Early(int n) { last = n; }\n"
	                          "states {\n"
	                          "Spawn:\n"
	                          "TNT1 A 1 Bump;\n"
	                          "TNT1 B 1 Add(5);\n"
	                          "TNT1 C 1 Early(9);\n"
	                          "TNT1 D 1 { hits += 100; Add(2); }\n"
	                          "stop;\n"
	                          "}\n"
	                          "action(Actor) void Bump() { hits++; }\n"
	                          "void Add(int n) { hits += n; last = n; }\n"
	                          "}\n",
	    YCCStep::None);
	{
		// The sink takes the messages of both the compile and the build. The error counter checked
		// afterwards shows whether any error was reported.
		YCCMessageSink sink;
		EXPECT_EQ(run->Compiler->Compile(), 0);
		FunctionBuildList.Build();
	}
	ASSERT_EQ(FScriptPosition::ErrorCounter, 0);
	PClassActor *mon = static_cast<PClassActor *>(ClassOf(*run, "Mon"));
	ASSERT_EQ(mon->StateCount, 4);
	FState *s = mon->StateArray;
	// The bare call is the state's action itself; the calls with arguments
	// and the block are wrapped.
	EXPECT_EQ(s[0].Action, FindVMFunction(mon, "Bump"));
	for (int i = 1; i < 4; ++i)
	{
		auto *wrapper = dynamic_cast<VMScriptFunction *>(s[i].Action);
		ASSERT_NE(wrapper, nullptr) << i;
		EXPECT_EQ(std::string(wrapper->PrintableName.GetChars()), "Mon.StateFunction." + std::to_string(i));
	}

	auto *hits = dyn_cast<PField>(mon->TypeSymbols.FindSymbol(FName("hits"), false));
	auto *last = dyn_cast<PField>(mon->TypeSymbols.FindSymbol(FName("last"), false));
	ASSERT_NE(hits, nullptr);
	ASSERT_NE(last, nullptr);
	// The class's default instance serves as the actor. Each field is read as an int at its offset
	// inside that instance.
	AActor *self = reinterpret_cast<AActor *>(mon->DefaultInstance);
	auto field = [self](PField *f) { return *reinterpret_cast<int *>(reinterpret_cast<char *>(self) + f->FieldOffset); };
	struct Step
	{
		int Hits, Last;
	};
	// The states run in order on one instance, so the values build up. Bump makes hits 1. Add(5)
	// gives hits 6 and last 5. Early(9) sets last to 9. The block adds 100, and then Add(2) gives
	// hits 108 and last 2.
	const Step after[] = {{1, 0}, {6, 5}, {6, 9}, {108, 2}};
	for (int i = 0; i < 4; ++i)
	{
		// Each call is described as made from the actor's own state, with the state being run.
		FStateParamInfo info = {&s[i], STATE_Actor, 1};
		EXPECT_TRUE(s[i].CallAction(self, self, &info)) << i;
		EXPECT_EQ(field(hits), after[i].Hits) << i;
		EXPECT_EQ(field(last), after[i].Last) << i;
	}
}

} // namespace

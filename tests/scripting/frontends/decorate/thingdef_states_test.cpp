// DECORATE states blocks and actions: lines into the builder's states and
// labels, actions into trees and queued functions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/sprites.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/decorate/decorate_testing.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

class DecorateStatesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Cls = NewDecorateTestClass("DecoStates");
		// Optional parameters are marked with this flag; A_Chase takes only optional labels, so
		// the cases below can call it bare, with empty parentheses or with one or two labels.
		const uint32_t opt = VFLAG_Optional;
		AddTestFunction(Cls, "A_Look", {});
		// The cases below pass A_Jump more arguments than the two typed ones, as in A_Jump(128, 2,
		// "See", 3), so the list ends in a null type entry rather than a third typed argument.
		AddTestFunction(Cls, "A_Jump", {{TypeSInt32}, {TypeStateLabel}, {nullptr}});
		AddTestFunction(Cls, "A_Chase", {{TypeStateLabel, opt}, {TypeStateLabel, opt}});
		AddTestFunction(Cls, "A_Args",
		    {{TypeSInt32}, {TypeFloat64}, {TypeBool}, {TypeName}, {TypeString}, {TypeColor}, {TypeSound},
		        {NewClassPointer(RootActorClass())}});
		// Registered with no flags; the Int(2.5) case expects DECORATE's Int cast to be turned
		// into a call to this function.
		AddTestFunction(Cls, "__decorate_internal_int__", {{TypeSInt32}}, 0);
		StartTestBaggage(Bag, Cls);
		// The counter is global and some cases add to it, so its value is kept here and put back
		// in TearDown to stop errors leaking into the next test.
		Errors = FScriptPosition::ErrorCounter;
	}
	void TearDown() override
	{
		// The queued state functions are built, as start-up builds them,
		// which also empties the queue.
		testing::internal::CaptureStdout();
		// Build prints what it compiles; the capture keeps that out of the test output. The error
		// counter is restored after the build, since building may count errors too.
		FunctionBuildList.Build();
		testing::internal::GetCapturedStdout();
		FScriptPosition::ErrorCounter = Errors;
		VMFunction::DestroyAll();
	}

	// Reads a states block ("states" already read) into the bag's builder.
	void ReadStates(const char *text)
	{
		FScanner sc;
		OpenTestScript(sc, text);
		sc.SetCMode(true);
		ParseStates(sc, Cls, nullptr, Bag);
		// The block is read with escapes off, so a token read after it shows whether they were
		// turned back on; an empty string means nothing followed the block.
		Escape = sc.GetString() ? sc.TokenText : "";
	}

	// The tree of one action at the start of the text, for a line with
	// these frame letters.
	std::string Action(const char *text, const char *frames = "A", bool *endswithret = nullptr)
	{
		FScanner sc;
		OpenTestScript(sc, text);
		sc.SetCMode(true);
		// Escapes are off as they are inside a states block; MustGetString then reads the action's
		// name as the current token, where ParseActions expects it.
		sc.SetEscape(false);
		sc.MustGetString();
		FState state{};
		bool ret = false;
		FxExpression *x = ParseActions(sc, state, frames, Bag, ret);
		if (endswithret != nullptr)
			*endswithret = ret;
		// A sequence is dumped only as "block", because these cases check just whether a body came
		// back and whether it ends in a return. The caller owns the tree and deletes it.
		std::string dump = x == nullptr ? "null" : x->Kind == EFX_Sequence ? "block" : DumpExpression(x);
		delete x;
		return dump;
	}

	// Each new state as "sprite frame tics[+range] [flags] [offset] [action]".
	std::vector<std::string> States() const
	{
		std::vector<std::string> out;
		for (const FState &s : Bag.StateBuilder.NewStates)
		{
			// Sprite names are exactly four characters and need not end in a null, so four bytes
			// are copied; Frame is an offset from 'A'.
			std::string text = std::string(sprites[s.sprite].name, 4) + " " + char('A' + s.Frame) + " " +
			                   std::to_string(s.Tics);
			if (s.TicRange != 0)
				text += "+" + std::to_string(s.TicRange);
			// Names are picked by bit, not by the order they were written, so "BRIGHT FAST BRIGHT
			// SLOW" prints as "slow fast bright". Bit 4 has no name.
			const char *flagnames[] = {"slow", "fast", "bright", "nodelay", "", "canraise"};
			for (int bit = 0; bit < 6; bit++)
			{
				if (s.FlagBits & (1 << bit))
					text += std::string(" ") + flagnames[bit];
			}
			if (s.Misc1 != 0 || s.Misc2 != 0)
				text += " offset(" + std::to_string(s.Misc1) + "," + std::to_string(s.Misc2) + ")";
			if (s.Action != nullptr)
				text += std::string(" ") + s.Action->PrintableName.GetChars();
			out.push_back(text);
		}
		return out;
	}

	std::string Prefix() const { return Cls->TypeIdent.GetChars(); }

	PClassActor *Cls = nullptr;
	Baggage Bag;
	std::string Escape;
	int Errors = 0;
};

TEST_F(DecorateStatesTest, LinesGiveStatesLabelsAndDurations)
{
	ReadStates("{\n"
	           "Spawn:\n"
	           "See: POSS AB 4\n"
	           "  POSS C RANDOM(2, 8)\n"
	           "  POSS D random(8, 2)\n"
	           "  POSS E 40000\n"
	           "  POSS F -5\n"
	           "Missile: Pain: POSS G 3 BRIGHT FAST BRIGHT SLOW CANRAISE OFFSET(3, 4) LIGHT(\"one\", \"two\")\n"
	           "  Loop\n"
	           "}");
	// "AB 4" makes one state per frame letter. RANDOM(2, 8) keeps the low end in Tics and the span
	// in TicRange (2+6), and random(8, 2) is put in order first. 40000 is capped at 32767, -5
	// becomes -1, the repeated BRIGHT sets one bit, and LIGHT leaves no mark on the state.
	const std::vector<std::string> expected = {
		"POSS A 4", "POSS B 4", "POSS C 2+6", "POSS D 2+6", "POSS E 32767", "POSS F -1",
		"POSS G 3 slow fast bright canraise offset(3,4)",
	};
	EXPECT_EQ(States(), expected);
	// Labels stacked in front of a line all point at that line's first state: Spawn and See at 0,
	// Missile and Pain at 6, after A, B, C, D, E and F.
	EXPECT_EQ(Bag.StateBuilder.GetStateLabelIndex(FName("Spawn")), 0);
	EXPECT_EQ(Bag.StateBuilder.GetStateLabelIndex(FName("See")), 0);
	EXPECT_EQ(Bag.StateBuilder.GetStateLabelIndex(FName("Missile")), 6);
	EXPECT_EQ(Bag.StateBuilder.GetStateLabelIndex(FName("Pain")), 6);
}

TEST_F(DecorateStatesTest, GotoHandsTheBuilderTheJoinedTarget)
{
	ReadStates("{\n"
	           "Spawn: TNT1 A 1\n"
	           "  Goto Super::See.Fire + 2\n"
	           "Death: TNT1 B 1\n"
	           "  goto Death\n"
	           "}");
	ASSERT_EQ(Bag.StateBuilder.NewStates.Size(), 2u);
	const FState &first = Bag.StateBuilder.NewStates[0];
	ASSERT_EQ(first.BuildKind, LinkLabel);
	// Until linking, NextState holds the target's text instead of a state. The text has the spaces
	// taken out of the written target.
	EXPECT_STREQ(reinterpret_cast<const char *>(first.NextState), "Super::See.Fire+2");
	const FState &second = Bag.StateBuilder.NewStates[1];
	ASSERT_EQ(second.BuildKind, LinkLabel);
	EXPECT_STREQ(reinterpret_cast<const char *>(second.NextState), "Death");
}

TEST_F(DecorateStatesTest, FlowWordsAfterALabelAreSpriteNames)
{
	ReadStates("{\n"
	           "Spawn: Wait A 2\n"
	           "Death: LOOP B 3\n"
	           "XDeath: Stop\n"
	           "}");
	// After a label, a flow word with a frame is read as a sprite and gives a state. "XDeath:
	// Stop" adds none, so only two states come out.
	EXPECT_EQ(States(), (std::vector<std::string>{"WAIT A 2", "LOOP B 3"}));
}

TEST_F(DecorateStatesTest, NoDelayCountsOnlyRightAfterSpawn)
{
	testing::internal::CaptureStdout();
	ReadStates("{\n"
	           "Spawn: TNT1 A 1 NODELAY\n"
	           "  TNT1 B 1 NODELAY\n"
	           "}");
	const std::string printed = testing::internal::GetCapturedStdout();
	// Only the state right after Spawn: keeps NODELAY. The second one is dropped and a message is
	// printed, but the block is still read.
	EXPECT_EQ(States(), (std::vector<std::string>{"TNT1 A 1 nodelay", "TNT1 B 1"}));
	EXPECT_NE(printed.find("NODELAY may only be used immediately after Spawn:"), std::string::npos) << printed;
}

TEST_F(DecorateStatesTest, ABraceOnTheNextLineBelongsToTheState)
{
	const unsigned queued = FunctionBuildList.Size();
	ReadStates("{\n"
	           "Spawn: TNT1 A 1 A_Jump(128, 1)\n"
	           "  TNT1 B 2\n"
	           "  TNT1 C 3\n"
	           "  { A_Look; }\n"
	           "  TNT1 D 4 {}\n"
	           "}");
	const std::vector<std::string> expected = {
		"TNT1 A 1 " + Prefix() + ".StateFunction.0",
		"TNT1 B 2",
		"TNT1 C 3 " + Prefix() + ".StateFunction.2",
		"TNT1 D 4",
	};
	EXPECT_EQ(States(), expected);
	EXPECT_EQ(FunctionBuildList.Size(), queued + 2);
}

TEST_F(DecorateStatesTest, EscapesAreOffInsideTheBlockAndOnAfterIt)
{
	ReadStates("{\n"
	           "Spawn: TNT1 A 1\n"
	           "}\n"
	           "\"a\\\"b\"");
	EXPECT_EQ(Escape, "a\"b");
}

TEST_F(DecorateStatesTest, BlockErrorsAreFatal)
{
	struct Case
	{
		const char *text;
		int line;
		const char *message;
	};
	const Case cases[] = {
		{"(Actor, Spell) {}", 1, "Unknown state block qualifier Spell"},
		{"{\nWAIT\n}", 2, "WAIT before first state"},
		{"{\nfail\n}", 2, "fail before first state"},
		{"{\nGoto Spawn\n}", 2, "GOTO before first state"},
		{"{\nSTOP\n}", 2, "STOP before first state"},
		{"{\nLoop\n}", 2, "LOOP before first state"},
		{"{\nSpawn: SPRITE A 1\n}", 2, "Sprite names must be exactly 4 characters\n"},
		{"{\nSpawn: SPR A 1\n}", 2, "Sprite names must be exactly 4 characters\n"},
		{"{\nSpawn: TNT1 \"A?\" 1\n}", 2, "Invalid frame character string 'A?'"},
		{"{\nSpawn: TNT1 A 1 A_Nothing\n}", 2, "Invalid parameter 'a_nothing'\n"},
	};
	for (const Case &c : cases)
	{
		// Each case gets a fresh bag, so states left by an earlier case that failed cannot affect
		// the next one.
		Baggage bag;
		StartTestBaggage(bag, Cls);
		const std::string error = FatalErrorOf([&] {
			FScanner sc;
			OpenTestScript(sc, c.text);
			sc.SetCMode(true);
			ParseStates(sc, Cls, nullptr, bag);
		});
		EXPECT_EQ(error, ScriptErrorText(c.line, c.message)) << c.text;
	}
}

TEST_F(DecorateStatesTest, QualifiersSetTheScopeAndDefaultStateUsageStandsWithoutThem)
{
	ReadStates("(actor, ITEM) {\nSpawn: TNT1 A 1\n}");
	ASSERT_EQ(Bag.StateBuilder.NewStates.Size(), 1u);
	// Qualifiers are matched whatever their case; with them, the class's default usage is not
	// used.
	EXPECT_EQ(Bag.StateBuilder.NewStates[0].UseFlags, SUF_ACTOR | SUF_ITEM);

	// With no qualifier list, the states take the class's DefaultStateUsage.
	Cls->DefaultStateUsage = SUF_WEAPON | SUF_OVERLAY;
	Baggage bag;
	StartTestBaggage(bag, Cls);
	FScanner sc;
	OpenTestScript(sc, "{\nReady: TNT1 A 1\n}");
	sc.SetCMode(true);
	ParseStates(sc, Cls, nullptr, bag);
	ASSERT_EQ(bag.StateBuilder.NewStates.Size(), 1u);
	EXPECT_EQ(bag.StateBuilder.NewStates[0].UseFlags, SUF_WEAPON | SUF_OVERLAY);
}

TEST_F(DecorateStatesTest, SingleCallsReadTheirArgumentsByType)
{
	struct Case
	{
		const char *text;
		const char *frames;
		const char *tree;
	};
	// A_Look has no parameters and is matched whatever its case. A label of "None" or "" becomes
	// label0. An empty name becomes 'None', and the color strings "none" and "" give color-1 and
	// color0. Line specials become A_CallSpecial with the special's number first.
	const Case cases[] = {
		{"A_Look", "A", "return(vmcall A_Look())"},
		{"A_LOOK()", "A", "return(vmcall A_Look())"},
		{"A_Chase", "A", "return(vmcall A_Chase())"},
		// Empty parentheses on an all-optional list: every default.
		{"A_Chase()", "A", "return(vmcall A_Chase())"},
		{"A_Chase(\"See\")", "A", "return(vmcall A_Chase([label None See]))"},
		{"A_Chase(\"None\", \"\")", "A", "return(vmcall A_Chase(label0, label0))"},
		// With a builder an integer is a jump offset; anything else an index.
		{"A_Chase(v + 1)", "A", "return(vmcall A_Chase(stateindex((v + 1))))"},
		{"A_Jump(128, 0)", "A", "return(vmcall A_Jump(int(128), label0))"},
		{"A_Jump(128, 2)", "A", "return(vmcall A_Jump(int(128), state#2))"},
		{"A_Jump(128, 2, \"See\", 3)", "A", "return(vmcall A_Jump(int(128), state#2, [label None See], state#3))"},
		{"A_Args(1 + 1, 2, 0, \"\", \"a\\tb\", \"none\", \"\", \"Actor\")", "A",
		    "return(vmcall A_Args(int((1 + 1)), float(2), bool(0), 'None', const, color-1, const, kind53))"},
		{"A_Args(1, 2, 1, \"Some\", \"\", \"\", \"\", \"Actor\")", "A",
		    "return(vmcall A_Args(int(1), float(2), bool(1), 'Some', const, color0, const, kind53))"},
		{"Int(2.5)", "A", "return(vmcall __decorate_internal_int__(int(2.5f)))"},
		{"Door_Open(1, 2)", "A", "return(vmcall A_CallSpecial(11, int(1), int(2)))"},
		{"teleport(5)", "A", "return(vmcall A_CallSpecial(70, int(5)))"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Action(c.text, c.frames), c.tree) << c.text;
}

TEST_F(DecorateStatesTest, CallErrorsAreFatal)
{
	struct Case
	{
		const char *text;
		const char *frames;
		const char *message;
	};
	const Case cases[] = {
		{"A_Jump(128, -1)", "A", "Negative jump offsets are not allowed"},
		{"A_Jump(128, 1)", "AB", "You cannot use state jumps commands with a jump offset on multistate definitions\n"},
		{"A_Look(1)", "A", "You cannot pass parameters to 'A_Look'\n"},
		{"A_Chase(\"*\")", "A", "Invalid state name '*'"},
		{"A_Jump", "A", "Missing string (unexpected end of file)."},
		{"Door_Open(1)", "A", "Too few arguments to door_open"},
		{"Teleport(1, 2, 3, 4)", "A", "Too many arguments to teleport"},
		{"Line_Horizon", "A", "Invalid parameter 'line_horizon'\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FatalErrorOf([&] { Action(c.text, c.frames); }), ScriptErrorText(1, c.message)) << c.text;
}

TEST_F(DecorateStatesTest, BlocksEndWithAReturnOnlyWhenEveryPathDoes)
{
	struct Case
	{
		const char *text;
		const char *tree;
		bool endswithret;
	};
	const Case cases[] = {
		{"{ A_Look; return; }", "block", true},
		{"{ if (1) { return; } else { return; } }", "block", true},
		{"{ if (1) { return; } else if (2) { return; } else { return; } }", "block", true},
		{"{ if (1) { return; } }", "block", false},
		{"{ A_Look; }", "block", false},
		{"{ while (1) { break; } do { continue; } while (0); for (;;) { } return 1; }", "block", true},
		{"{ for (a = 1; a < 2; a++) { A_Look; } }", "block", false},
		{"{ }", "null", false},
	};
	for (const Case &c : cases)
	{
		// The flag starts at the opposite of the expected value, so a case passes only if
		// ParseActions really writes it.
		bool ret = !c.endswithret;
		EXPECT_EQ(Action(c.text, "A", &ret), c.tree) << c.text;
		// An empty block gives no tree, and the flag is not checked for it.
		if (std::string(c.tree) != "null")
		{
			EXPECT_EQ(ret, c.endswithret) << c.text;
		}
	}
}

// The integer arguments after self, invoker and state of every call.
std::vector<std::vector<int>> Calls;

// Serves as the native body of both A_Record and A_CallSpecial. It returns no values, and it
// copies each argument as an integer, so labels arrive as their encoded numbers.
int RecordCall(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	std::vector<int> args;
	for (int i = 3; i < numparams; i++)
		args.push_back(params[i].i);
	Calls.push_back(args);
	return 0;
}

TEST_F(DecorateStatesTest, QueuedActionsBuildAndRunWithSpecialsAndJumpOffsets)
{
	const uint32_t action = VFLAG_Action | VFLAG_Method;
	const uint32_t opt = VFLAG_Optional;
	AddTestFunction(Cls, "A_Record", {{TypeSInt32}, {TypeStateLabel}}, action, RecordCall);
	// Specials are turned into calls to A_CallSpecial, so one is registered on the root actor
	// class: the special's number plus five optional arguments.
	AddTestFunction(RootActorClass(), "A_CallSpecial",
	    {{TypeSInt32}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}, {TypeSInt32, opt}},
	    action, RecordCall);
	ReadStates("{\n"
	           "Spawn: TNT1 A 1 Door_Open(4, 16 + 1)\n"
	           "  TNT1 B 1 A_Record(7, 2)\n"
	           "  TNT1 C 1\n"
	           "  TNT1 D 1\n"
	           "  Stop\n"
	           "}");
	AActor *defaults = reinterpret_cast<AActor *>(Cls->DefaultInstance);
	// Finalize moves the builder's states into the class's StateArray. It has to come before
	// Build, so the queued functions and jump offsets have states to resolve against.
	defaults->Finalize(Bag.StateBuilder);
	const std::string printed = [] {
		testing::internal::CaptureStdout();
		FunctionBuildList.Build();
		return testing::internal::GetCapturedStdout();
	}();
	ASSERT_EQ(FScriptPosition::ErrorCounter, Errors) << printed;
	// Four states: Stop ends the sequence without adding one.
	ASSERT_EQ(Cls->StateCount, 4);

	Calls.clear();
	// RunningState is the calling state, because jump offsets count from it; it is moved to state
	// 1 before the second call.
	FStateParamInfo info = {&Cls->StateArray[0], STATE_Actor, 1};
	EXPECT_TRUE(Cls->StateArray[0].CallAction(defaults, defaults, &info));
	info.RunningState = &Cls->StateArray[1];
	EXPECT_TRUE(Cls->StateArray[1].CallAction(defaults, defaults, &info));
	ASSERT_EQ(Calls.size(), 2u);
	// The special's number comes first, then its arguments; 16 + 1 arrives as 17.
	EXPECT_EQ(Calls[0], (std::vector<int>{11, 4, 17}));
	ASSERT_EQ(Calls[1].size(), 2u);
	EXPECT_EQ(Calls[1][0], 7);
	// The offset names the state two after the calling one.
	EXPECT_EQ(StateLabels.GetState(Calls[1][1], Cls), &Cls->StateArray[3]);
}

} // namespace

// The state-definition builder: frame texts, labels and flow keywords, and
// finishing a class into its state array and label tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/info.h"
#include "actors/statedefinitions.h"
#include "core/i_error.h"
#include "playsim/actor.h"
#include "scripting/vm/thingdef.h"
#include "scripting/vm/thingdef_compile.h"
#include "support/state_table_driver.h"

namespace
{

class StateDefinitionsTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	void SetUp() override { EnsureActorClasses(); }

	static PClassActor *NewClass(const char *stem = "Built") { return NewActorClass(RootActorClass(), stem); }

	// The index of a state in the class's own array, or -1.
	static int IndexIn(PClassActor *cls, const FState *state)
	{
		// OwnsState guards the subtraction, so a state of another class, or nullptr, gives -1
		// instead of a meaningless offset.
		return cls->OwnsState(state) ? int(state - cls->StateArray) : -1;
	}

	// Resolves a label path such as Death.Fire and returns its index in cls's own array; exact is
	// passed on to FindStateByString.
	static int Label(PClassActor *cls, const char *path, bool exact = true)
	{
		return IndexIn(cls, cls->FindStateByString(path, exact));
	}

	// Returns the message of the CRecoverableError that DefineStates throws, or an empty string
	// when it succeeds, so failures can be compared as text.
	static std::string ErrorOf(PClassActor *cls, const std::vector<StateRow> &rows)
	{
		try
		{
			DefineStates(cls, rows);
		}
		catch (const CRecoverableError &err)
		{
			return err.GetMessage();
		}
		return "";
	}
};

// Fixes the numeric value of each link kind; reordering them fails this test.
TEST_F(StateDefinitionsTest, StateLinkValues)
{
	EXPECT_EQ(LinkNext, 0);
	EXPECT_EQ(LinkState, 1);
	EXPECT_EQ(LinkStop, 2);
	EXPECT_EQ(LinkWait, 3);
	EXPECT_EQ(LinkLabel, 4);
	EXPECT_EQ(LinkIndex, 5);
}

// AddStates makes one state per character of the frame text, each copied from the template. It
// returns the count, or minus the count when any character is invalid; an invalid character still
// makes a state, with frame 0.
TEST_F(StateDefinitionsTest, FrameTextsGiveFramesAndFlags)
{
	struct Case
	{
		const char *text;
		uint16_t templateflags;
		int result;
		std::vector<int> frames;
		std::vector<uint16_t> flags;
	};
	const uint16_t same = FState::bSameFrame, nodelay = FState::bNoDelay;
	// Letters A to Z give 0 to 25 in either case, and [\] and {|} both give 26 to 28. # repeats
	// the previous frame with bSameFrame (frame 0 if it comes first), and ^ gives 27 without
	// keeping the template's bSameFrame. A template's bNoDelay stays only on the first new state.
	const Case cases[] = {
		{"A", 0, 1, {0}, {0}},
		{"a", 0, 1, {0}, {0}},
		{"Zz", 0, 2, {25, 25}, {0, 0}},
		{"[\\]", 0, 3, {26, 27, 28}, {0, 0, 0}},
		{"{|}", 0, 3, {26, 27, 28}, {0, 0, 0}},
		{"^", same, 1, {27}, {0}},
		{"A#", 0, 2, {0, 0}, {0, same}},
		{"C#D", 0, 3, {2, 2, 3}, {0, same, 0}},
		{"#", 0, 1, {0}, {same}},
		{"1", 0, -1, {0}, {0}},
		{"A1B", 0, -3, {0, 0, 1}, {0, 0, 0}},
		{"AB", nodelay, 2, {0, 1}, {nodelay, 0}},
	};
	for (const Case &c : cases)
	{
		FStateDefinitions statedef;
		FState templ = {};
		templ.FlagBits = c.templateflags;
		// Tics of 7 in the template must reach every new state.
		templ.Tics = 7;
		EXPECT_EQ(statedef.AddStates(&templ, c.text, FScriptPosition("t", 1)), c.result) << c.text;
		ASSERT_EQ(statedef.NewStates.Size(), c.frames.size()) << c.text;
		// Each state gets a script position, so NewStatePositions grows in step with NewStates.
		EXPECT_EQ(statedef.NewStatePositions.Size(), c.frames.size()) << c.text;
		for (unsigned i = 0; i < c.frames.size(); i++)
		{
			EXPECT_EQ(statedef.NewStates[i].Frame, c.frames[i]) << c.text << " " << i;
			EXPECT_EQ(statedef.NewStates[i].FlagBits, c.flags[i]) << c.text << " " << i;
			EXPECT_EQ(statedef.NewStates[i].Tics, 7);
		}
		// After a single AddStates call, both SequenceEnd and OpenEnd point at the last new state.
		EXPECT_EQ(statedef.SequenceEnd, &statedef.NewStates.Last()) << c.text;
		EXPECT_EQ(statedef.OpenEnd, &statedef.NewStates.Last()) << c.text;
	}
}

TEST_F(StateDefinitionsTest, FlowKeywordsNeedSomethingToActOn)
{
	// On an empty builder all four flow keywords return false.
	FStateDefinitions statedef;
	EXPECT_FALSE(statedef.SetGotoLabel("Spawn"));
	EXPECT_FALSE(statedef.SetStop());
	EXPECT_FALSE(statedef.SetWait());
	EXPECT_FALSE(statedef.SetLoop());

	// A label alone is something for goto and stop, not for wait and loop.
	statedef.AddStateLabel("See");
	EXPECT_FALSE(statedef.SetWait());
	EXPECT_FALSE(statedef.SetLoop());
	EXPECT_TRUE(statedef.SetStop());
	EXPECT_TRUE(statedef.SetGotoLabel("Spawn"));
}

// Without flow keywords the states chain in order, 0 to 1 to 2, and the last one, with nothing
// after it, wraps back to 0.
TEST_F(StateDefinitionsTest, SequencesFallThroughAndTheLastStateToTheFirst)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 AB 3"},
	    {.Label = "See", .Frames = "TNT1 C 2"},
	});
	ASSERT_EQ(cls->StateCount, 3);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[0].NextState), 1);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[1].NextState), 2);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[2].NextState), 0);
	EXPECT_EQ(Label(cls, "Spawn"), 0);
	EXPECT_EQ(Label(cls, "See"), 2);
	// Frame letter B gives 1, and the tics come from the number after the letters.
	EXPECT_EQ(cls->StateArray[1].Frame, 1);
	EXPECT_EQ(cls->StateArray[2].Tics, 2);
}

// Stop leaves NextState null. Loop sends See's last state, 2, back to its first, 1, and Wait makes
// Pain's only state, 3, point to itself.
TEST_F(StateDefinitionsTest, FlowKeywordsEndSequences)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	    {.Label = "See", .Frames = "TNT1 BC 1", .Loop = true},
	    {.Label = "Pain", .Frames = "TNT1 D 1", .Wait = true},
	});
	ASSERT_EQ(cls->StateCount, 4);
	EXPECT_EQ(cls->StateArray[0].NextState, nullptr);
	// Back to the first state after the most recent label, not the first of
	// the class.
	EXPECT_EQ(IndexIn(cls, cls->StateArray[2].NextState), 1);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[1].NextState), 2);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[3].NextState), 3);
}

// See has no frames of its own, so it waits for the next states and binds to state 1 together with
// Missile.
TEST_F(StateDefinitionsTest, TwoLabelsInARowPointAtOneState)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	    {.Label = "See"},
	    {.Label = "Missile", .Frames = "TNT1 B 1", .Stop = true},
	});
	EXPECT_EQ(Label(cls, "See"), 1);
	EXPECT_EQ(Label(cls, "Missile"), 1);
}

// A label followed directly by a goto or a stop still closes the open sequence. With the goto,
// Spawn's last state (1) goes to 0 and See names that target; with the stop, state 1 gets null and
// Death names nothing.
TEST_F(StateDefinitionsTest, AGotoAfterLabelsAlsoEndsTheOpenSequence)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 AB 1"},
	    {.Label = "See", .Goto = "Spawn"},
	});
	EXPECT_EQ(Label(cls, "See"), 0);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[1].NextState), 0);

	PClassActor *stops = NewClass();
	DefineStates(stops, {
	    {.Label = "Spawn", .Frames = "TNT1 AB 1"},
	    {.Label = "Death", .Stop = true},
	});
	EXPECT_EQ(stops->FindStateByString("Death"), nullptr);
	EXPECT_EQ(stops->StateArray[1].NextState, nullptr);
}

// A loop before any label goes back to the first state added, so state 1 links to 0.
TEST_F(StateDefinitionsTest, ALoopBeforeAnyLabelReturnsToTheFirstNewState)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Frames = "TNT1 AB 1", .Loop = true},
	    {.Label = "Spawn", .Frames = "TNT1 C 1", .Stop = true},
	});
	ASSERT_EQ(cls->StateCount, 3);
	EXPECT_EQ(IndexIn(cls, cls->StateArray[1].NextState), 0);
}

// Row flags apply to every state of their row, '#' adds bSameFrame to the second state, and the
// next row has no flags. Each state records the file statetable and its row number as the line.
TEST_F(StateDefinitionsTest, FlagsSurviveAndEveryStateGetsItsPosition)
{
	PClassActor *cls = NewClass();
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 A# 1", .Flags = FState::bFullbright},
	    {.Frames = "TNT1 B 1", .Loop = true},
	});
	ASSERT_EQ(cls->StateCount, 3);
	EXPECT_EQ(cls->StateArray[0].FlagBits, FState::bFullbright);
	EXPECT_EQ(cls->StateArray[1].FlagBits, FState::bFullbright | FState::bSameFrame);
	EXPECT_EQ(cls->StateArray[2].FlagBits, 0);
	const int lines[] = {1, 1, 2};
	for (int i = 0; i < 3; i++)
	{
		FScriptPosition pos = GetStateSource(&cls->StateArray[i]);
		EXPECT_STREQ(pos.ScriptFile.GetChars(), "statetable");
		EXPECT_EQ(pos.Line, lines[i]);
	}
}

// An offset counts states from the target label in the parent's array: Spawn+2 is 2, hex 0x1 is 1,
// and a leading 0 makes 010 octal, so 8.
TEST_F(StateDefinitionsTest, GotoTargetsAndOffsets)
{
	PClassActor *parent = NewClass("GotoParent");
	DefineStates(parent, {
	    {.Label = "Spawn", .Frames = "TNT1 ABCDEFGHIJ 1", .Loop = true},
	    {.Label = "Death", .Frames = "TNT1 K 1", .Stop = true},
	    {.Label = "Death.Fire", .Frames = "TNT1 L 1", .Stop = true},
	});
	PClassActor *child = NewActorClass(parent, "GotoChild");
	// A class-qualified path names the parent by its TypeIdent.
	const std::string named = std::string(parent->TypeIdent.GetChars()) + "::Death.Fire";
	DefineStates(child, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Goto = "Spawn"},
	    {.Label = "Two", .Goto = "Super::Spawn+2"},
	    {.Label = "Hex", .Goto = "Super::Spawn+0x1"},
	    {.Label = "Octal", .Goto = "Super::Spawn+010"},
	    {.Label = "Named", .Goto = named.c_str()},
	    {.Label = "Burning", .Goto = "Super::Burn"},
	});
	struct Case
	{
		const char *label;
		int index;
	};
	// Super::Burn lands on the parent's Death.Fire state, 11, after the ten Spawn states (0 to 9)
	// and Death at 10.
	const Case cases[] = {{"Two", 2}, {"Hex", 1}, {"Octal", 8}, {"Burning", 11}};
	for (const Case &c : cases)
		EXPECT_EQ(IndexIn(parent, child->FindStateByString(c.label)), c.index) << c.label;
	EXPECT_EQ(child->FindStateByString("Named"), parent->FindStateByString("Death.Fire"));
	// A label's own goto to itself finds the own state.
	EXPECT_EQ(IndexIn(child, child->StateArray[0].NextState), 0);
}

// With only gotos and no frames the child gets no states. Its labels point into the parent's
// array, and a label it does not define, Spawn, comes from the parent.
TEST_F(StateDefinitionsTest, AClassWithoutNewStatesResolvesToItsParent)
{
	PClassActor *parent = NewClass("Deathly");
	DefineStates(parent, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	    {.Label = "Death", .Frames = "TNT1 B 1", .Stop = true},
	});
	PClassActor *child = NewActorClass(parent, "Deathless");
	// Pain goes to the child's own Death, which resolves to the parent's Death, so both end at
	// state 1.
	DefineStates(child, {{.Label = "Death", .Goto = "Super::Death"}, {.Label = "Pain", .Goto = "Death"}});
	EXPECT_EQ(child->StateCount, 0);
	EXPECT_EQ(child->FindStateByString("Death"), parent->StateArray + 1);
	EXPECT_EQ(child->FindStateByString("Pain"), parent->StateArray + 1);
	EXPECT_EQ(child->FindStateByString("Spawn"), parent->StateArray);
}

// Each bad target throws a message naming the class, with %s replaced by the erring class's name;
// Spawn has two states, so +2 is already out of range.
TEST_F(StateDefinitionsTest, GotoErrors)
{
	PClassActor *other = NewClass("Unrelated");
	DefineStates(other, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}});
	const std::string othername = other->TypeIdent.GetChars();

	struct Case
	{
		std::string target;
		std::string message;
	};
	const Case cases[] = {
		{"Nowhere::Spawn", "Nowhere is an unknown class."},
		{"Object::Spawn", "Object is not an actor class, so it has no states."},
		{othername + "::Spawn", "%s is not derived from " + othername + " so cannot access its states."},
		{"Missing+1", "Attempt to get invalid state Missing from actor %s."},
		{"Spawn+2", "Attempt to get invalid state Spawn from actor %s."}, // one past the last
		{"Spawn+5", "Attempt to get invalid state Spawn from actor %s."},
	};
	for (const Case &c : cases)
	{
		// A new class for each case, so each message names its own class.
		PClassActor *cls = NewClass("Erring");
		std::string expected = c.message;
		if (size_t at = expected.find("%s"); at != std::string::npos)
			expected.replace(at, 2, cls->TypeIdent.GetChars());
		EXPECT_EQ(ErrorOf(cls, {{.Label = "Spawn", .Frames = "TNT1 AB 1", .Goto = c.target.c_str()}}), expected)
		    << c.target;
		// The error leaves no text behind as a next state.
		for (int i = 0; i < cls->StateCount; i++)
			EXPECT_TRUE(cls->StateArray[i].NextState == nullptr || cls->OwnsState(cls->StateArray[i].NextState));
	}
}

// A missing label without an offset prints the message instead of throwing, and NextState stays
// null.
TEST_F(StateDefinitionsTest, AMissingLabelWithoutOffsetWarnsAndStops)
{
	PClassActor *cls = NewClass("Warned");
	testing::internal::CaptureStdout();
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Goto = "Nowhere"}});
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(out.find(std::string("Attempt to get invalid state Nowhere from actor ") + cls->TypeIdent.GetChars() + ".\n"),
	    std::string::npos)
	    << out;
	EXPECT_EQ(cls->StateArray[0].NextState, nullptr);
}

// Gotos from labels may name labels defined later: See, Missile and Melee all end at Spawn's state
// 0. Ping and Pong only name each other, so they find no state and a warning is printed.
TEST_F(StateDefinitionsTest, GotoChainsResolveInAnyOrderAndCyclesFindNothing)
{
	PClassActor *cls = NewClass("Chained");
	testing::internal::CaptureStdout();
	DefineStates(cls, {
	    {.Label = "See", .Goto = "Missile"},
	    {.Label = "Missile", .Goto = "Melee"},
	    {.Label = "Melee", .Goto = "Spawn"},
	    {.Label = "Spawn", .Frames = "TNT1 AB 1", .Goto = "See"},
	    {.Label = "Ping", .Goto = "Pong"},
	    {.Label = "Pong", .Goto = "Ping"},
	});
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Label(cls, "See"), 0);
	EXPECT_EQ(Label(cls, "Missile"), 0);
	// Spawn's goto to See follows the chain back to Spawn's first state.
	EXPECT_EQ(IndexIn(cls, cls->StateArray[1].NextState), 0);
	EXPECT_EQ(cls->FindStateByString("Ping"), nullptr);
	EXPECT_EQ(cls->FindStateByString("Pong"), nullptr);
	EXPECT_NE(out.find("Attempt to get invalid state"), std::string::npos);

	// With an offset the same kind of cycle throws instead of warning.
	PClassActor *offset = NewClass("Cyclic");
	EXPECT_EQ(ErrorOf(offset, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	                              {.Label = "Ping", .Goto = "Pong+1"},
	                              {.Label = "Pong", .Goto = "Ping"}}),
	    std::string("Attempt to get invalid state Pong from actor ") + offset->TypeIdent.GetChars() + ".");
}

// A trailing label with no frames after it names nothing and is left out of the label tree; a
// class with only a label ends up with no states at all.
TEST_F(StateDefinitionsTest, ALabelWithoutStatesAfterItNamesNothing)
{
	PClassActor *cls = NewClass("Dangling");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}, {.Label = "Dangling"}});
	EXPECT_EQ(cls->FindStateByString("Dangling"), nullptr);
	EXPECT_EQ(cls->LabelList->FindLabel(FName("Dangling")), nullptr);

	PClassActor *empty = NewClass("NoStates");
	DefineStates(empty, {{.Label = "Lonely"}});
	EXPECT_EQ(empty->StateCount, 0);
	EXPECT_EQ(empty->FindStateByString("Lonely"), nullptr);
}

// Installing copies the Spawn, See and Missile states into the default instance; Melee stays null
// because it has no label.
TEST_F(StateDefinitionsTest, InstallingSetsTheShortcutsAndDropsEmptyLabels)
{
	PClassActor *cls = NewClass("Shortcuts");
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	    {.Label = "See", .Frames = "TNT1 B 1", .Stop = true},
	    {.Label = "Missile", .Frames = "TNT1 C 1", .Stop = true},
	    {.Label = "Death.Fire", .Frames = "TNT1 D 1", .Stop = true},
	});
	auto *defaults = reinterpret_cast<AActor *>(cls->DefaultInstance);
	EXPECT_EQ(defaults->SpawnState, cls->StateArray);
	EXPECT_EQ(defaults->SeeState, cls->StateArray + 1);
	EXPECT_EQ(defaults->MeleeState, nullptr);
	EXPECT_EQ(defaults->MissileState, cls->StateArray + 2);
	// "Death" has no state of its own but keeps its sub-label.
	FStateLabel *death = cls->LabelList->FindLabel(NAME_Death);
	ASSERT_NE(death, nullptr);
	EXPECT_EQ(death->State, nullptr);
	// Burn resolves to Death.Fire's state.
	EXPECT_EQ(cls->FindStateByString("Burn"), cls->StateArray + 3);

	// The tree is sorted by name index.
	for (int i = 1; i < cls->LabelList->Count; i++)
		EXPECT_LT(cls->LabelList->Labels()[i - 1].Name.GetIndex(), cls->LabelList->Labels()[i].Name.GetIndex());
}

// A Spawn that only stops, or no Spawn at all, makes the class use the root class's spawn state,
// both in its defaults and in label lookup.
TEST_F(StateDefinitionsTest, AStoppingOrMissingSpawnTakesTheRootActorsSpawnState)
{
	PClassActor *root = RootActorClass();
	// The defaults are made only if the root has none yet, so the test has a place to write
	// SpawnState.
	if (root->DefaultInstance == nullptr)
		root->InitializeDefaults();
	auto *rootdefaults = reinterpret_cast<AActor *>(root->DefaultInstance);
	// A local state, which is why the root's SpawnState is set back to nullptr before the test
	// returns.
	FState rootspawn = {};
	rootdefaults->SpawnState = &rootspawn;

	for (const std::vector<StateRow> &rows : {std::vector<StateRow>{{.Label = "Spawn", .Stop = true}},
	         std::vector<StateRow>{{.Label = "See", .Frames = "TNT1 A 1", .Stop = true}}})
	{
		PClassActor *cls = NewClass("Spawnless");
		DefineStates(cls, rows);
		EXPECT_EQ(reinterpret_cast<AActor *>(cls->DefaultInstance)->SpawnState, &rootspawn);
		EXPECT_EQ(cls->FindStateByString("Spawn"), &rootspawn);
	}
	rootdefaults->SpawnState = nullptr;
}

// InstallStates with null defaults throws a message that names the class.
TEST_F(StateDefinitionsTest, InstallingWithoutDefaultsIsAnError)
{
	PClassActor *cls = NewClass("Defaultless");
	FStateDefinitions statedef;
	try
	{
		statedef.InstallStates(cls, nullptr);
		FAIL();
	}
	catch (const CRecoverableError &err)
	{
		EXPECT_EQ(std::string(err.GetMessage()),
		    std::string("Called InstallStates without actor defaults in ") + cls->TypeIdent.GetChars());
	}
}

TEST_F(StateDefinitionsTest, InstallingAgainReplacesTheTree)
{
	PClassActor *cls = NewClass("Twice");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}, {.Label = "Pain.Fire", .Frames = "TNT1 B 1"}});
	FStateDefinitions statedef;
	// Loads the class's current label tree into the builder, so the second install keeps Spawn and
	// Pain.Fire and adds Death at state 1.
	statedef.MakeStateDefines(cls);
	statedef.SetStateLabel("Death", cls->StateArray + 1);
	statedef.InstallStates(cls, reinterpret_cast<AActor *>(cls->DefaultInstance));
	EXPECT_EQ(cls->FindStateByString("Death"), cls->StateArray + 1);
	EXPECT_EQ(cls->FindStateByString("Pain.Fire"), cls->StateArray + 1);
	EXPECT_EQ(cls->FindStateByString("Spawn"), cls->StateArray);
}

// MakeStateDefines fills the builder from a class's label tree and marks every node LinkState.
// AddStateDefines merges in a label list without overwriting a label already set, so See stays at
// own.
TEST_F(StateDefinitionsTest, DefinesFromAClassAndFromALabelList)
{
	PClassActor *cls = NewClass("Source");
	DefineStates(cls, {
	    {.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true},
	    {.Label = "See", .Frames = "TNT1 B 1", .Stop = true},
	    {.Label = "Death.Fire", .Frames = "TNT1 C 1", .Stop = true},
	});

	FStateDefinitions statedef;
	statedef.MakeStateDefines(cls);
	EXPECT_EQ(statedef.FindState("Spawn"), cls->StateArray);
	EXPECT_EQ(statedef.FindState("Death.Fire"), cls->StateArray + 2);
	EXPECT_EQ(statedef.FindState("Death.Ice"), nullptr);
	for (const FStateDefine &node : statedef.Defines)
		EXPECT_EQ(node.Kind, LinkState);

	FStateDefinitions other;
	FState own = {};
	other.SetStateLabel("See", &own);
	other.AddStateDefines(cls->LabelList);
	EXPECT_EQ(other.FindState("See"), &own);
	EXPECT_EQ(other.FindState("Spawn"), cls->StateArray);
	EXPECT_EQ(other.FindState("Death"), nullptr);

	// Only a label that waits for new states has an index.
	EXPECT_EQ(statedef.GetStateLabelIndex(NAME_Spawn), -1);
	FStateDefinitions fresh;
	FState templ = {};
	fresh.AddStates(&templ, "AB", FScriptPosition("t", 1));
	fresh.AddStateLabel("Spawn");
	// Two states were added before the label, so Spawn waits at index 2, the position of the next
	// state to come.
	EXPECT_EQ(fresh.GetStateLabelIndex(NAME_Spawn), 2);
	EXPECT_EQ(fresh.GetStateLabelIndex(NAME_See), -1);
}

// When Finalize throws, the builder is emptied: no nodes, no states and LabelStart -1. No state
// keeps an unresolved goto text as its NextState.
TEST_F(StateDefinitionsTest, AFailedFinishClearsTheBuilderAndKeepsNoText)
{
	PClassActor *cls = NewClass("Failing");
	FStateDefinitions statedef;
	// Prepares the builder without a source class.
	statedef.MakeStateDefines(nullptr);
	FeedStates(statedef, {
	    {.Label = "Spawn", .Frames = "TNT1 AB 1", .Goto = "See"},
	    {.Label = "See", .Frames = "TNT1 C 1", .Goto = "Nowhere+1"},
	    {.Label = "Pain", .Goto = "Spawn"},
	});
	// Nowhere+1 has an offset, so it throws instead of warning.
	EXPECT_THROW(reinterpret_cast<AActor *>(cls->DefaultInstance)->Finalize(statedef), CRecoverableError);
	EXPECT_EQ(statedef.Defines.Size(), 0u);
	EXPECT_EQ(statedef.NewStates.Size(), 0u);
	EXPECT_EQ(statedef.LabelStart, -1);
	for (int i = 0; i < cls->StateCount; i++)
		EXPECT_TRUE(cls->StateArray[i].NextState == nullptr || cls->OwnsState(cls->StateArray[i].NextState)) << i;

	// The next class starts from an empty builder.
	PClassActor *next = NewClass("AfterFailure");
	FeedStates(statedef, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}});
	reinterpret_cast<AActor *>(next->DefaultInstance)->Finalize(statedef);
	EXPECT_EQ(next->StateCount, 1);
	EXPECT_EQ(next->FindStateByString("See"), nullptr);
}

// The error comes from Pain's goto while the states' own gotos are still unresolved; afterwards no
// state is left with BuildKind LinkLabel.
TEST_F(StateDefinitionsTest, ALabelFailingBeforeTheStatesFreesTheirTexts)
{
	// The label's goto fails while the states' gotos are still texts; the
	// leak checker watches them.
	PClassActor *cls = NewClass("FailingLabel");
	EXPECT_EQ(ErrorOf(cls, {{.Label = "Spawn", .Frames = "TNT1 AB 1", .Goto = "See"},
	                           {.Label = "See", .Frames = "TNT1 C 1", .Goto = "Spawn"},
	                           {.Label = "Pain", .Goto = "Nowhere+1"}}),
	    std::string("Attempt to get invalid state Nowhere from actor ") + cls->TypeIdent.GetChars() + ".");
	ASSERT_EQ(cls->StateCount, 3);
	for (int i = 0; i < cls->StateCount; i++)
	{
		EXPECT_NE(cls->StateArray[i].BuildKind, LinkLabel) << i;
		EXPECT_TRUE(cls->StateArray[i].NextState == nullptr || cls->OwnsState(cls->StateArray[i].NextState)) << i;
	}
}

TEST_F(StateDefinitionsTest, AnAbandonedBuilderFreesItsTexts)
{
	// Left with gotos pending in nodes and states: the leak checker watches.
	FStateDefinitions statedef;
	FeedStates(statedef, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Goto = "See"}, {.Label = "Pain", .Goto = "Spawn"}});
	// Adds a pending goto node on top of the rows that were fed in.
	statedef.SetGotoLabel("Death");
	statedef.SetStateLabel("Pain", nullptr);
}

} // namespace

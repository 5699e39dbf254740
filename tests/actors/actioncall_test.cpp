// Calling a state's action and running item state chains.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actionparams.h"
#include "actors/info.h"
#include "objects/symbols.h"
#include "objects/types.h"
#include "player/a_pickups.h"
#include "player/a_weapons.h"
#include "playsim/actor.h"
#include "scripting/vm/vmframe.h"
#include "scripting/vm/vmfunction.h"
#include "support/native_records.h"
#include "support/state_table_driver.h"

namespace
{

// What the recording actions saw, call by call.
struct FCallRecord
{
	int NumParams;
	std::vector<VMValue> Cells;
	int NumRets;
	FState *ItemState; // the invoker's current state at the call
	FStateParamInfo Info;
};
std::vector<FCallRecord> Calls;
// What the actions return: the jump and the success.
FState *JumpTo;
int Success;

// Records one call into Calls and reports no results (returns 0), so CallAction sees an action
// that wrote nothing.
int RecordingAction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *, int numrets)
{
	// Item state and info start empty, so calls passing fewer than three cells are logged with a
	// null state and a zeroed info.
	FCallRecord call = {numparams, {}, numrets, nullptr, {}};
	for (int i = 0; i < numparams; i++)
		call.Cells.push_back(params[i]);
	// The first explicit argument, from the defaults when not given.
	if (unsigned(defaults.Size()) > 3)
		call.Cells.push_back(VMArgument(params, defaults, numparams, 3));
	// The invoker and the state info are read from the implicit cells, so they are only looked for
	// when three cells came in; a plain method passes just one.
	if (numparams >= 3)
	{
		if (AActor *invoker = ActionInvoker(params))
			call.ItemState = invoker->curstate;
		if (FStateParamInfo *info = ActionStateInfo(params))
			call.Info = *info;
	}
	Calls.push_back(call);
	return 0;
}

// Writes the jump into pointer slots and the success into the others.
int ReturningAction(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	RecordingAction(params, defaults, numparams, rets, numrets);
	for (int i = 0; i < numrets; i++)
	{
		if (rets[i].RegType == REGT_POINTER)
			rets[i].SetPointer(JumpTo);
		else
			rets[i].SetInt(Success);
	}
	// Reporting numrets tells the caller each offered slot was written.
	return numrets;
}

int AbortingAction(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	// It never returns; the "on purpose" message is looked for in the captured standard output.
	ThrowAbortException(VMABORT_OTHER, "on purpose");
}

class ActionCallTest : public ::testing::Test
{
	// Taken before SetUp, taken down after TearDown.
	FActorClassesScope ActorClasses;

protected:
	// Calls, JumpTo, Success and the abort trace are shared statics, so each test resets them: an
	// empty log, no jump, success 1, an empty trace.
	void SetUp() override
	{
		EnsureActorClasses();
		Calls.clear();
		JumpTo = nullptr;
		Success = 1;
		// Clearing the trace keeps an earlier abort's text out of later exact comparisons.
		CVMAbortException::stacktrace = "";
	}

	// A native with the given results and implicit arguments.
	static VMNativeFunction *Native(VMNativeCall call, std::vector<PType *> rets, int implicit = 3, const char *name = "Act")
	{
		// The prototype has no explicit argument types; ImplicitArgs alone decides how many cells
		// CallAction passes, three by default and one for a plain method.
		auto *func = new VMNativeFunction(call, FName(name));
		TArray<PType *> rettypes, argtypes;
		for (PType *type : rets)
			rettypes.Push(type);
		func->Proto = NewPrototype(rettypes, argtypes);
		func->ImplicitArgs = uint8_t(implicit);
		func->PrintableName = name;
		return func;
	}

	// Tests use each class's default instance as self or owner rather than spawning actors.
	static AActor *Defaults(PClassActor *cls) { return reinterpret_cast<AActor *>(cls->DefaultInstance); }

	// Used to look up a registered native by class and method name.
	FScopedFunctions Functions;
};

TEST_F(ActionCallTest, AStateWithoutActionDoesNothing)
{
	FState state = {};
	FState marker;
	FState *out = &marker;
	AActor *self = Defaults(RootActorClass());
	// A zeroed state has no Action, so CallAction reports false and leaves the out pointer
	// unwritten, still on marker.
	EXPECT_FALSE(state.CallAction(self, self, nullptr, &out));
	EXPECT_EQ(out, &marker);
}

TEST_F(ActionCallTest, ImplicitCellsOnly)
{
	PClassActor *cls = NewActorClass(RootActorClass(), "Caller");
	DefineStates(cls, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}});
	AActor *self = Defaults(cls);
	AActor *owner = Defaults(RootActorClass());
	// The running state is the class's first state, of actor kind, on layer 1.
	FStateParamInfo info = {cls->StateArray, STATE_Actor, 1};

	VMNativeFunction *action = Native(RecordingAction, {});
	// Four defaults, so index 3 exists and RecordingAction reads it.
	action->DefaultArgs.Resize(4);
	action->DefaultArgs[3] = VMValue(42);
	cls->StateArray[0].Action = action;
	EXPECT_TRUE(cls->StateArray[0].CallAction(self, owner, &info));
	ASSERT_EQ(Calls.size(), 1u);
	// Only the three implicit cells are passed, so Cells[3] can only have come from the defaults.
	EXPECT_EQ(Calls[0].NumParams, 3);
	EXPECT_EQ(Calls[0].Cells[0].a, self);
	EXPECT_EQ(Calls[0].Cells[0].atag, ATAG_OBJECT);
	EXPECT_EQ(Calls[0].Cells[1].a, owner);
	EXPECT_EQ(Calls[0].Cells[1].atag, ATAG_OBJECT);
	// The state info goes as an untagged pointer, while self and owner carry object tags.
	EXPECT_EQ(Calls[0].Cells[2].a, &info);
	EXPECT_EQ(Calls[0].Cells[2].atag, ATAG_PLAIN);
	// Every explicit argument takes its declared default.
	EXPECT_EQ(Calls[0].Cells[3].i, 42);

	// A plain method gets self alone.
	cls->StateArray[0].Action = Native(RecordingAction, {}, 1);
	EXPECT_TRUE(cls->StateArray[0].CallAction(self, owner, nullptr));
	// With no defaults declared, this call logs a single cell.
	EXPECT_EQ(Calls[1].NumParams, 1);
}

TEST_F(ActionCallTest, AReturnedStateIsTheJump)
{
	FState target = {};
	FState marker;
	// Each case pairs a result prototype with the slot count CallAction offers and the out pointer
	// it leaves: one slot when the first result is a state, even with a bool after it, none
	// otherwise; out is cleared to nullptr when there is no state result, and left on marker when
	// no out pointer is passed.
	struct Case
	{
		const char *name;
		std::vector<PType *> rets;
		bool output;
		int numrets;
		FState *expected;
	};
	const Case cases[] = {
		{"state", {TypeState}, true, 1, &target},
		{"state and bool", {TypeState, TypeBool}, true, 1, &target},
		{"int", {TypeSInt32}, true, 0, nullptr},
		{"nothing", {}, true, 0, nullptr},
		{"no output", {TypeState}, false, 0, &marker},
	};
	AActor *self = Defaults(RootActorClass());
	for (const Case &c : cases)
	{
		Calls.clear();
		JumpTo = &target;
		FState state = {};
		state.Action = Native(ReturningAction, c.rets);
		FState *out = &marker;
		// The state has an action, so CallAction reports true whatever the prototype.
		EXPECT_TRUE(state.CallAction(self, self, nullptr, c.output ? &out : nullptr)) << c.name;
		EXPECT_EQ(out, c.expected) << c.name;
		ASSERT_EQ(Calls.size(), 1u);
		EXPECT_EQ(Calls[0].NumRets, c.numrets) << c.name;
	}
}

TEST_F(ActionCallTest, ActionTimeIsCountedEvenWhenAnActionAborts)
{
	AActor *self = Defaults(RootActorClass());
	FState state = {};
	state.Action = Native(RecordingAction, {});
	// The counter is reset here and then checked within [0, 1) after a normal call and again after
	// an aborting one.
	ActionCycles = 0;
	state.CallAction(self, self, nullptr);
	EXPECT_GE(ActionCycles, 0);
	EXPECT_LT(ActionCycles, 1);

	state.Action = Native(AbortingAction, {});
	// The abort prints its message; capturing keeps it out of the test run's output.
	testing::internal::CaptureStdout();
	EXPECT_THROW(state.CallAction(self, self, nullptr), CVMAbortException);
	testing::internal::GetCapturedStdout();
	EXPECT_GE(ActionCycles, 0);
	EXPECT_LT(ActionCycles, 1);
}

TEST_F(ActionCallTest, AnAbortNamesTheStateItCameFrom)
{
	PClassActor *weapon = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AWeapon)), "Blaster");
	PClassActor *pawn = NewActorClass(RootActorClass(), "Pawn");
	PClassActor *other = NewActorClass(RootActorClass(), "Emitter");
	// Ready has two frames, so the aborting state at index 1 is Ready's second frame and is named
	// ".1" in the traces.
	DefineStates(weapon, {{.Label = "Ready", .Frames = "TNT1 AB 1", .Loop = true}, {.Label = "Select", .Goto = "Ready"},
	                         {.Label = "Deselect", .Goto = "Ready"}, {.Label = "Fire", .Goto = "Ready"}});
	FState *state = weapon->StateArray + 1;
	state->Action = Native(AbortingAction, {});
	const std::string w = weapon->TypeIdent.GetChars(), o = other->TypeIdent.GetChars();

	// A layer on the psprite kind and a plain actor info, both running the same weapon state.
	FStateParamInfo layer = {state, STATE_Psprite, 1000};
	FStateParamInfo actor = {state, STATE_Actor, 1};
	struct Case
	{
		AActor *self, *owner;
		FStateParamInfo *info;
		std::string trace;
	};
	// The trace wording follows the info and the actors: psprite kind with a weapon owner reads
	// "weapon state" unless self is that weapon, when it reads "overlay state"; psprite kind with
	// any other owner reads "overlay state"; actor kind or no info reads "state". The class after
	// "in" is the owner's, the state is named by the weapon class that holds it.
	const Case cases[] = {
		{Defaults(pawn), Defaults(weapon), &layer, "Called from weapon state " + w + ".1 in " + w + "\n"},
		{Defaults(weapon), Defaults(weapon), &layer, "Called from overlay state " + w + ".1 in " + w + "\n"},
		{Defaults(pawn), Defaults(other), &layer, "Called from overlay state " + w + ".1 in " + o + "\n"},
		{Defaults(other), Defaults(other), &actor, "Called from state " + w + ".1 in " + o + "\n"},
		{Defaults(other), Defaults(other), nullptr, "Called from state " + w + ".1 in " + o + "\n"},
	};
	for (const Case &c : cases)
	{
		// Reset per case so each comparison sees only that case's trace.
		CVMAbortException::stacktrace = "";
		testing::internal::CaptureStdout();
		EXPECT_THROW(state->CallAction(c.self, c.owner, c.info), CVMAbortException);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(std::string(CVMAbortException::stacktrace.GetChars()), c.trace);
		EXPECT_NE(out.find("on purpose"), std::string::npos) << out;
	}
}

TEST_F(ActionCallTest, SetActionFindsActorFunctionsByName)
{
	VMNativeFunction *impl = Native(RecordingAction, {}, 3, "A_Settable");
	auto *symbol = new PFunction(RUNTIME_CLASS(AActor), FName("A_Settable"));
	TArray<uint32_t> flags;
	TArray<FName> names;
	// One variant bound to impl, with no argument flags or names.
	symbol->AddVariant(impl->Proto, flags, names, impl, 0, 0);
	RUNTIME_CLASS(AActor)->TypeSymbols.AddSymbol(symbol);

	FState state = {};
	// The lower-case name still finds A_Settable, so the lookup ignores case.
	EXPECT_EQ(state.SetAction("a_settable"), impl);
	EXPECT_EQ(state.Action, impl);
	// A failed lookup returns nullptr and also clears any action the state had.
	EXPECT_EQ(state.SetAction("A_NoSuchFunction"), nullptr);
	EXPECT_EQ(state.Action, nullptr);
}

TEST_F(ActionCallTest, RandomDurations)
{
	EXPECT_EQ(FRandom::StaticFindRNG("StateTics"), &FState::pr_statetics);
	FState state = {};
	state.Tics = 5;
	EXPECT_EQ(state.GetTics(), 5);
	// With a range of 3, GetTics gives Tics plus 0 to 3, both ends included: 5 to 8.
	state.TicRange = 3;
	std::vector<bool> seen(4);
	// 400 draws are expected to hit each of the four values at least once.
	for (int i = 0; i < 400; i++)
	{
		int tics = state.GetTics();
		ASSERT_GE(tics, 5);
		ASSERT_LE(tics, 8);
		// Maps 5..8 onto indices 0..3.
		seen[size_t(tics - 5)] = true;
	}
	EXPECT_EQ(seen, std::vector<bool>(4, true));
	// The draw is unsigned: the largest range never gives a negative count.
	state.TicRange = 65535;
	for (int i = 0; i < 100; i++)
		EXPECT_GE(state.GetTics(), 5);
}

//===========================================================================
// Item state chains
//===========================================================================

class StateChainTest : public ActionCallTest
{
protected:
	// Item derives from AStateProvider so it has CallStateChain; its current state is set to
	// Before so tests can check the chain puts it back.
	void SetUp() override
	{
		ActionCallTest::SetUp();
		Item = NewActorClass(static_cast<PClassActor *>(RUNTIME_CLASS(AStateProvider)), "Chained");
		User = Defaults(NewActorClass(RootActorClass(), "User"));
		ItemDefaults()->curstate = &Before;
	}

	AStateProvider *ItemDefaults() { return reinterpret_cast<AStateProvider *>(Item->DefaultInstance); }

	// Standard output is captured around each chain so tests can compare the messages it prints
	// through Output.
	bool Run(FState *first)
	{
		testing::internal::CaptureStdout();
		bool result = ItemDefaults()->CallStateChain(User, first);
		Output = testing::internal::GetCapturedStdout();
		return result;
	}

	// Builds the "Class.index" text the chain uses to name a state in its messages.
	std::string Where(int index) { return std::string(Item->TypeIdent.GetChars()) + "." + std::to_string(index); }

	PClassActor *Item = nullptr;
	AActor *User = nullptr;
	// Never run; it only marks the item's state before and after a chain.
	FState Before = {};
	std::string Output;
};

TEST_F(StateChainTest, ResultsByPrototype)
{
	FState other = {};
	struct Case
	{
		const char *name;
		std::vector<PType *> rets;
		FState *jump;
		int success;
		bool result;
	};
	// Each case is the whole chain's result for one state with that prototype: with a state and a
	// bool, the bool decides; a state alone with no jump gives false; an int result gives false
	// for 0 and a uint result true for 7; no results or a float result give true; a jump to a
	// state with no action gives false.
	const Case cases[] = {
		{"state and bool, no jump", {TypeState, TypeBool}, nullptr, 1, true},
		{"state and bool, no jump, failed", {TypeState, TypeBool}, nullptr, 0, false},
		{"state and int, jump", {TypeState, TypeSInt32}, &other, 1, false},
		{"state alone, no jump", {TypeState}, nullptr, 1, false},
		{"int alone", {TypeSInt32}, nullptr, 0, false},
		{"uint alone", {TypeUInt32}, nullptr, 7, true},
		{"nothing", {}, nullptr, 0, true},
		{"another type", {TypeFloat64}, nullptr, 0, true},
	};
	for (const Case &c : cases)
	{
		// States are rebuilt each case, so the action set below lands on a fresh array.
		DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 A 1", .Stop = true, .UseFlags = SUF_ITEM}});
		other.UseFlags = SUF_ITEM;
		// other is flagged for chains and has no next state, so a jump to it ends the chain there.
		other.NextState = nullptr;
		JumpTo = c.jump;
		Success = c.success;
		Item->StateArray[0].Action = Native(ReturningAction, c.rets);
		EXPECT_EQ(Run(Item->StateArray), c.result) << c.name;
		EXPECT_EQ(ItemDefaults()->curstate, &Before) << c.name;
	}
}

TEST_F(StateChainTest, EachStateRunsAsTheItemsCurrentState)
{
	// Three frames flagged for chains, each with a recording action.
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 ABC 1", .Stop = true, .UseFlags = SUF_ITEM}});
	for (int i = 0; i < 3; i++)
		Item->StateArray[i].Action = Native(RecordingAction, {});
	EXPECT_TRUE(Run(Item->StateArray));
	ASSERT_EQ(Calls.size(), 3u);
	for (int i = 0; i < 3; i++)
	{
		// Each action gets User as self and the item as invoker, runs with the item's current
		// state set to that state, and sees a state chain info on layer 1.
		EXPECT_EQ(Calls[i].Cells[0].a, User);
		EXPECT_EQ(Calls[i].Cells[1].a, ItemDefaults());
		EXPECT_EQ(Calls[i].ItemState, Item->StateArray + i);
		EXPECT_EQ(Calls[i].Info.RunningState, Item->StateArray + i);
		EXPECT_EQ(Calls[i].Info.StateKind, STATE_StateChain);
		EXPECT_EQ(Calls[i].Info.LayerID, 1);
	}
	EXPECT_EQ(ItemDefaults()->curstate, &Before);
	// A chain of flagged states prints nothing.
	EXPECT_EQ(Output, "");
}

// Standard output, which these tests read, drops the messages' colour
// escape.
TEST_F(StateChainTest, StatesNotFlaggedForChainsEndThem)
{
	// A null first state gives false and leaves the item's state alone.
	EXPECT_FALSE(Run(nullptr));
	EXPECT_EQ(ItemDefaults()->curstate, &Before);

	// Use is not flagged for chains; Pickup is, with two frames at indices 1 and 2.
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 A 1", .Stop = true},
	                       {.Label = "Pickup", .Frames = "TNT1 BC 1", .Stop = true, .UseFlags = SUF_ITEM}});
	Item->StateArray[0].Action = Native(RecordingAction, {});
	Item->StateArray[1].Action = Native(RecordingAction, {});
	// The unflagged first state is refused before its action runs, so nothing is logged and only
	// its message prints.
	EXPECT_FALSE(Run(Item->StateArray));
	EXPECT_EQ(Output, "State " + Where(0) + " not flagged for use in CustomInventory state chains.\n");
	EXPECT_TRUE(Calls.empty());

	// A next state without the item bit: the first ran, then the message.
	Item->StateArray[2].UseFlags = 0;
	EXPECT_FALSE(Run(Item->StateArray + 1));
	EXPECT_EQ(Output, "State " + Where(2) + " not flagged for use in CustomInventory state chains.\n");
	// Only state 1's action ran; state 2 was refused.
	EXPECT_EQ(Calls.size(), 1u);
	EXPECT_EQ(ItemDefaults()->curstate, &Before);
}

TEST_F(StateChainTest, LoopsAndEndlessJumps)
{
	// A waiting state loops on itself: its action runs once and the chain ends false.
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 A 1", .Wait = true, .UseFlags = SUF_ITEM}});
	Item->StateArray[0].Action = Native(RecordingAction, {});
	EXPECT_FALSE(Run(Item->StateArray));
	EXPECT_EQ(Calls.size(), 1u);

	// Two states that jump to each other for ever: 10,000 states run, and
	// the success before the jumps stands.
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 ABC 1", .Stop = true, .UseFlags = SUF_ITEM}});
	Calls.clear();
	Item->StateArray[0].Action = Native(RecordingAction, {});
	// JumpTo is the same for both returning states, so state 1 jumps back to itself with success 0
	// on every run, while state 0, returning nothing, left success set.
	Item->StateArray[1].Action = Native(ReturningAction, {TypeState, TypeBool});
	Item->StateArray[2].Action = Native(ReturningAction, {TypeState, TypeBool});
	JumpTo = Item->StateArray + 1;
	Success = 0;
	EXPECT_TRUE(Run(Item->StateArray));
	// One call from state 0 and the rest from state 1, up to the 10,000-state limit.
	EXPECT_EQ(Calls.size(), 10000u);
	EXPECT_EQ(ItemDefaults()->curstate, &Before);
}

TEST_F(StateChainTest, UnsafeActionsAreRemovedOnce)
{
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 A 1", .Stop = true, .UseFlags = SUF_ITEM}});
	VMNativeFunction *unsafe = Native(RecordingAction, {}, 3, "A_Reckless");
	unsafe->Unsafe = true;
	Item->StateArray[0].Action = unsafe;
	// With the action gone, nothing ran that could succeed.
	EXPECT_FALSE(Run(Item->StateArray));
	EXPECT_EQ(Output, "Unsafe state call in state " + Where(0) +
	                      " to A_Reckless which accesses user variables. The action function has been removed from "
	                      "this state\n");
	EXPECT_EQ(Item->StateArray[0].Action, nullptr);
	EXPECT_TRUE(Calls.empty());
	// The action is already gone, so this second run prints no message: the removal is reported
	// once.
	Run(Item->StateArray);
	EXPECT_EQ(Output, "");
}

TEST_F(StateChainTest, AnAbortNamesTheChainAndRestoresTheState)
{
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 AB 1", .Stop = true, .UseFlags = SUF_ITEM}});
	// The first state runs; the second throws.
	Item->StateArray[1].Action = Native(AbortingAction, {});
	testing::internal::CaptureStdout();
	EXPECT_THROW(ItemDefaults()->CallStateChain(User, Item->StateArray), CVMAbortException);
	testing::internal::GetCapturedStdout();
	// The trace names the aborting state and the item's class, marked as an inventory state chain.
	EXPECT_EQ(std::string(CVMAbortException::stacktrace.GetChars()),
	    "Called from state " + Where(1) + " in inventory state chain in " + Item->TypeIdent.GetChars() + "\n");
	// The item's state is put back even though the chain threw.
	EXPECT_EQ(ItemDefaults()->curstate, &Before);
}

TEST_F(StateChainTest, TheNativeRunsTheChainForAnActor)
{
	DefineStates(Item, {{.Label = "Use", .Frames = "TNT1 A 1", .Stop = true, .UseFlags = SUF_ITEM}});
	Item->StateArray[0].Action = Native(RecordingAction, {});
	VMNativeFunction *native = Functions.Native("ACustomInventory", "CallStateChain");
	ASSERT_NE(native, nullptr);

	struct Case
	{
		AActor *actor;
		int result;
		size_t calls;
	};
	// With User the chain runs its one state and gives 1; with no actor it runs nothing and gives
	// 0.
	const Case cases[] = {{User, 1, 1}, {nullptr, 0, 0}};
	for (const Case &c : cases)
	{
		Calls.clear();
		VMValue params[] = {VMValue(static_cast<DObject *>(ItemDefaults())), VMValue(static_cast<DObject *>(c.actor)),
			VMValue(static_cast<void *>(Item->StateArray))};
		// A value no case expects, so a result left unwritten would show.
		int result = 12345;
		VMReturn ret;
		ret.IntAt(&result);
		// The call reports one result when one slot is offered.
		EXPECT_EQ(GlobalVMStack.Call(native, params, 3, &ret, 1), 1);
		EXPECT_EQ(result, c.result);
		EXPECT_EQ(Calls.size(), c.calls);
		// With no result slot the native reports zero results.
		EXPECT_EQ(GlobalVMStack.Call(native, params, 3, nullptr, 0), 0);
	}
}

} // namespace

// State references: every value they produce is decoded again through the
// label storage and must name the right state. The storage is never
// emptied, so the tests work relative to its size.

#include "actors/info.h"
#include "actors/states.h"
#include "scripting/compiler/codegen_states.h"
#include "support/state_table_driver.h"
#include "codegen_body_testing.h"

namespace
{

// The four classes are built by the first SetUp and kept in static pointers for the later tests;
// each test records the label storage size so TearDown can cut back what it added.
class StatesRefTest : public CodegenTest
{
protected:
	void SetUp() override
	{
		CodegenTest::SetUp();
		EnsureActorClasses();
		if (Parent == nullptr)
		{
			Parent = NewActorClass(RootActorClass(), "RefParent");
			DefineStates(Parent, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}});
			Child = NewActorClass(Parent, "RefChild");
			// Child owns eight states: two Spawn frames, three Death and three Death.Fire.
			DefineStates(Child, {
			    {.Label = "Spawn", .Frames = "TNT1 AB 1", .Loop = true},
			    {.Label = "Death", .Frames = "TNT1 CDE 1", .Stop = true},
			    {.Label = "Death.Fire", .Frames = "TNT1 FGH 1", .Stop = true},
			});
			Other = NewActorClass(RootActorClass(), "RefOther");
			DefineStates(Other, {{.Label = "Spawn", .Frames = "TNT1 A 1", .Stop = true}});
			// RefEmpty gets no states.
			Empty = NewActorClass(RootActorClass(), "RefEmpty");
		}
		Words = StateLabels.Words.Size();
	}
	void TearDown() override
	{
		// What a test stored, filler included, goes: a storage grown too
		// large for computed indices would fail every later compile of one.
		if (StateLabels.Words.Size() > Words)
			StateLabels.Words.Resize(Words);
		CodegenTest::TearDown();
	}

	// Resolves in a fresh context for the class; StateIndex is the state the code belongs to, and
	// a null result means the resolve failed, with its output kept in Messages.
	FxExpression *Resolve(FxExpression *x, PStruct *cls, bool decorate = false, int stateindex = -1)
	{
		FCompileContext ctx(nullptr, cls, decorate);
		ctx.StateIndex = stateindex;
		ctx.StateCount = 1;
		FxExpression *out = nullptr;
		Messages = Printed([&] { out = x->Resolve(ctx); });
		return out;
	}

	// The label value a resolved node became.
	int Label(FxExpression *x)
	{
		EXPECT_TRUE(x != nullptr && x->isConstant()) << Messages;
		if (x == nullptr || !x->isConstant())
			return -1;
		EXPECT_EQ(x->ValueType, TypeStateLabel);
		const int value = ConstantValue(x).Int;
		delete x;
		return value;
	}

	// A label scoped by the class's generated name.
	static std::string Scoped(PClassActor *cls, const char *label)
	{
		return std::string(cls->TypeIdent.GetChars()) + "::" + label;
	}
	static std::string Named(PClassActor *cls) { return cls->TypeIdent.GetChars(); }

	FState *Own(PClassActor *cls, int i) { return &cls->StateArray[i]; }
	FState *Labelled(PClassActor *cls, const char *label) { return cls->FindStateByString(label, true); }

	static PClassActor *Parent, *Child, *Other, *Empty;
	unsigned Words = 0;
	std::string Messages;
};
PClassActor *StatesRefTest::Parent;
PClassActor *StatesRefTest::Child;
PClassActor *StatesRefTest::Other;
PClassActor *StatesRefTest::Empty;

TEST_F(StatesRefTest, TheFixtureHasEightOwnStates)
{
	ASSERT_EQ(Child->StateCount, 8);
	ASSERT_NE(Labelled(Child, "Death.Fire"), nullptr);
	ASSERT_NE(Labelled(Parent, "Spawn"), Labelled(Child, "Spawn"));
}

// A single name adds nothing to the storage; the expected value is 0x10000000 plus the name's
// index, and the same value finds Child's Spawn for Child and Parent's Spawn for Parent.
TEST_F(StatesRefTest, ASingleNameIsLookedUpAtRunTime)
{
	const int value = Label(Resolve(new FxMultiNameState("Spawn", Here), Child));
	EXPECT_EQ(value, 0x10000000 + int(NAME_Spawn));
	EXPECT_EQ(StateLabels.Words.Size(), Words);
	EXPECT_EQ(StateLabels.GetState(value, Child), Labelled(Child, "Spawn"));
	EXPECT_EQ(StateLabels.GetState(value, Parent), Labelled(Parent, "Spawn"));
}

// The path adds three words, the count 2 and the two names' indices, and the value is the position
// of the first name, one past the count.
TEST_F(StatesRefTest, APathIsStoredAsNames)
{
	const int value = Label(Resolve(new FxMultiNameState("Death.Fire", Here), Child));
	EXPECT_EQ(value, int(Words) + 1);
	ASSERT_EQ(StateLabels.Words.Size(), Words + 3);
	EXPECT_EQ(StateLabels.Words[Words], 2);
	EXPECT_EQ(StateLabels.Words[Words + 1], int(NAME_Death));
	EXPECT_EQ(StateLabels.Words[Words + 2], int(FName("Fire").GetIndex()));
	EXPECT_EQ(StateLabels.GetState(value, Child), Labelled(Child, "Death.Fire"));
}

TEST_F(StatesRefTest, AScopedLabelIsAPointer)
{
	struct Case
	{
		std::string label;
		FState *expected;
	} cases[] = {
		{"Super::Spawn", Labelled(Parent, "Spawn")},
		{Scoped(Parent, "Spawn"), Labelled(Parent, "Spawn")},
		{Scoped(Child, "Death.Fire"), Labelled(Child, "Death.Fire")},
	};
	for (const Case &c : cases)
	{
		const unsigned before = StateLabels.Words.Size();
		const int value = Label(Resolve(new FxMultiNameState(c.label.c_str(), Here), Child));
		EXPECT_EQ(value, int(before) + 1) << c.label;
		ASSERT_EQ(StateLabels.Words.Size(), before + 3) << c.label; // 0 and two halves
		EXPECT_EQ(StateLabels.Words[before], 0);
		// Decoded for the unrelated RefOther, each value still names the scoped state, so it does
		// not depend on the class that reads it.
		EXPECT_EQ(StateLabels.GetState(value, Other), c.expected) << c.label;
	}
	// A scoped empty label resolves to 0.
	EXPECT_EQ(Label(Resolve(new FxMultiNameState(Scoped(Parent, "").c_str(), Here), Child)), 0);
}

TEST_F(StatesRefTest, ScopeErrors)
{
	struct Case
	{
		std::string label;
		PStruct *cls;
		std::string message;
	} cases[] = {
		{Scoped(Other, "Spawn"), Child, "'" + Named(Other) + "' is not an ancestor of '" + Named(Child) + "'"},
		{Scoped(Child, "Spawn"), Parent, "'" + Named(Child) + "' is not an ancestor of '" + Named(Parent) + "'"},
		{"NoSuchClassHere::Spawn", Child, "Unknown class 'NoSuchClassHere' in state label"},
		{"Super::Spawn", RUNTIME_CLASS(DTestNode), "'Super' is not an ancestor of '"},
		{Scoped(Parent, "Missile"), Child, "Unknown state jump destination"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Resolve(new FxMultiNameState(c.label.c_str(), Here), c.cls), nullptr) << c.label;
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
	}
	// With no class, the resolve fails and prints nothing.
	EXPECT_EQ(Resolve(new FxMultiNameState("Spawn", Here), nullptr), nullptr);
	EXPECT_EQ(Messages, "");
}

TEST_F(StatesRefTest, AnUnknownScopedLabelInLaxCodeIsNoState)
{
	const int errors = FScriptPosition::ErrorCounter;
	// Lax code still prints the message but counts no error and yields 0.
	EXPECT_EQ(Label(Resolve(new FxMultiNameState(Scoped(Parent, "Missile").c_str(), Here), Child, true)), 0);
	EXPECT_NE(Messages.find("Unknown state jump destination"), std::string::npos);
	EXPECT_EQ(FScriptPosition::ErrorCounter, errors);
}

// Child's own states run 0 to 7, so index 3 resolves and index 8 fails; index 0 of RefEmpty gives
// 0, and a class that is not an actor fails.
TEST_F(StatesRefTest, ByIndex)
{
	const int value = Label(Resolve(new FxStateByIndex(3, Here), Child));
	EXPECT_EQ(StateLabels.GetState(value, Child), Own(Child, 3));
	EXPECT_EQ(Label(Resolve(new FxStateByIndex(0, Here), Empty)), 0);
	EXPECT_EQ(Resolve(new FxStateByIndex(8, Here), Child), nullptr);
	EXPECT_NE(Messages.find(Named(Child) + ": Attempt to jump to non existing state index 8"), std::string::npos);
	EXPECT_EQ(Resolve(new FxStateByIndex(1, Here), RUNTIME_CLASS(DTestNode)), nullptr);
}

TEST_F(StatesRefTest, ConstantOffsets)
{
	// With StateIndex 5 an offset of 2 names own state 7; in lax code offset 0 gives 0, while
	// strict code rejects 0, lax code rejects -1, and 5 + 3 = 8 is past the end.
	const int value = Label(Resolve(new FxRuntimeStateIndex(Int(2)), Child, false, 5));
	EXPECT_EQ(StateLabels.GetState(value, Child), Own(Child, 7));
	EXPECT_EQ(Label(Resolve(new FxRuntimeStateIndex(Int(0)), Child, true, 5)), 0);
	struct Case
	{
		FxExpression *offset;
		bool decorate;
		const char *message;
	} cases[] = {
		{Int(0), false, "State index must be positive"},
		{Int(-1), true, "State index must be positive"},
		{Int(3), false, ": Attempt to jump to non existing state index 8"},
		{new FxConstant(FString("x"), Here), false, "Numeric type expected"},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(Resolve(new FxRuntimeStateIndex(c.offset), Child, c.decorate, 5), nullptr);
		EXPECT_NE(Messages.find(c.message), std::string::npos) << Messages;
	}
}

TEST_F(StatesRefTest, ComputedOffsetsAreClampedAndDecoded)
{
	FBody body({TypeStateLabel});
	body.Ctx.Class = Child;
	body.Ctx.StateIndex = 5;
	body.Ctx.StateCount = 1;
	auto *i = body.Arg(TypeSInt32, "i");
	auto *node = new FxRuntimeStateIndex(Use(i));
	ASSERT_TRUE(body.Compile(Block({Return(node)}))) << body.Messages;
	// The offset is clamped with MAX and MIN, shifted left 16 and ORed with a constant, without
	// writing the argument's own register.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_MAX_RK, OP_MIN_RK, OP_SLL_RI, OP_OR_RK, OP_RET));
	EXPECT_NE(body.Build.Code[0].a, i->RegNumber); // the variable is not written
	EXPECT_EQ(body.Build.Code[2].c, 16);
	struct Case
	{
		int offset;
		FState *expected;
	} cases[] = {
		{-3, Own(Child, 5)},
		{1, Own(Child, 6)},
		{2, Own(Child, 7)},
		{3, nullptr}, // past the owner's states
		{40000, nullptr},
	};
	// -3 is raised to state 5 and 40000 is capped; an offset that reaches past state 7 decodes to
	// no state.
	for (const Case &c : cases)
	{
		const int value = body.Run({VMValue(c.offset)}).D;
		EXPECT_LT(value, 0);
		EXPECT_EQ(StateLabels.GetState(value, Child), c.expected) << c.offset;
	}
	// The capped offset of 40000 sits in bits 16 to 30 as 32767.
	EXPECT_EQ((body.Run({VMValue(40000)}).D >> 16) & 0x7FFF, 32767);
}

TEST_F(StatesRefTest, AComputedOffsetOutsideTheOwnStatesIsAnError)
{
	// StateIndex 8 is already past Child's last own state, so even an unknown offset is rejected.
	EXPECT_EQ(Resolve(new FxRuntimeStateIndex(new FxRegisterLeaf(TypeSInt32, 0)), Child, false, 8), nullptr);
	EXPECT_NE(Messages.find("Attempt to jump to non existing state index 8"), std::string::npos);
}

// Runs last in this file: the storage stays longer than the 16 bits a
// computed offset can name.
TEST_F(StatesRefTest, ZComputedOffsetsNeedASmallStorage)
{
	// Filler words push the storage past 0x10000.
	while (StateLabels.Words.Size() <= 0x10000)
		StateLabels.Words.Push(1);
	EXPECT_EQ(Resolve(new FxRuntimeStateIndex(new FxRegisterLeaf(TypeSInt32, 0)), Child, false, 5), nullptr);
	EXPECT_NE(Messages.find("Too many state labels for a computed state index"), std::string::npos) << Messages;
	// Constant labels are unaffected.
	const int value = Label(Resolve(new FxStateByIndex(4, Here), Child));
	EXPECT_EQ(StateLabels.GetState(value, Child), Own(Child, 4));
}

} // namespace

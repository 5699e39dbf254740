// Switch statements: labels, the compare chain, the fold on a constant
// selector, and what the code does.

#include "codegen_body_testing.h"

namespace
{

using SwitchTest = CodegenTest;

// Wraps a value in a case node at the shared test position; Default below passes a null value
// instead, which is how every test in this file writes the default label.
FxExpression *Label(FxExpression *value)
{
	return new FxCaseStatement(value, Here);
}

FxExpression *Default()
{
	return new FxCaseStatement(nullptr, Here);
}

// Copies the statements into the list the switch node takes; line sets the position that
// switch-level messages report, 3 unless given.
FxSwitchStatement *Switch(FxExpression *selector, const std::vector<FxExpression *> &content, int line = 3)
{
	TArray<FxExpression *> list;
	for (FxExpression *x : content)
		list.Push(x);
	return new FxSwitchStatement(selector, list, At(line));
}

// Name and Text build a name constant and a string constant; the label tests expect both to end up
// as names.
FxConstant *Name(const char *text)
{
	return new FxConstant(FName(text), Here);
}

FxConstant *Text(const char *text)
{
	return new FxConstant(FString(text), Here);
}

//==========================================================================
//
// Labels
//
//==========================================================================

TEST_F(SwitchTest, LabelValues)
{
	// Each case resolves one label on its own, then checks the label's stored integer, the type
	// its condition has afterwards and that it stays constant: 2.75 is expected to become 2 and
	// true to become 1, and a string constant is expected to become a name, stored as that name's
	// index.
	struct Case
	{
		const char *what;
		FxExpression *value;
		int label;
		PType *type; // of the label's value afterwards
	} cases[] = {
		{"int", Int(-70000), -70000, TypeSInt32},
		{"bool", new FxConstant(true, Here), 1, TypeSInt32},
		{"float truncates", new FxConstant(2.75, Here), 2, TypeSInt32},
		{"name", Name("LabelName"), FName("LabelName").GetIndex(), TypeName},
		{"string is a name", Text("LabelText"), FName("LabelText").GetIndex(), TypeName},
		{"empty string", Text(""), 0, TypeName},
	};
	for (const Case &c : cases)
	{
		FBody body;
		auto *label = new FxCaseStatement(c.value, Here);
		// ASSERT ends the whole test at the first case that fails to resolve; c.what names the
		// case in every failure message.
		ASSERT_TRUE(body.Resolve(label)) << c.what;
		EXPECT_EQ(label->LabelValue, c.label) << c.what;
		EXPECT_EQ(label->Condition->ValueType, c.type) << c.what;
		EXPECT_TRUE(label->Condition->isConstant()) << c.what;
	}
}

TEST_F(SwitchTest, LabelsMustBeConstant)
{
	FBody body;
	EXPECT_FALSE(body.Resolve(new FxCaseStatement(new FxRegisterLeaf(TypeSInt32, 0), At(12))));
	auto messages = ParseMessages(body.Messages);
	ASSERT_EQ(messages.size(), 1u);
	EXPECT_EQ(messages[0].Text, "Case label must be a constant value");
	EXPECT_EQ(messages[0].Line, 12);
}

//==========================================================================
//
// The compare chain
//
//==========================================================================

TEST_F(SwitchTest, ComparesByLabelRange)
{
	// Each label returns its own index; the default returns 99.
	const int values[] = {-65536, -65535, -1, 0, 65535, 65536};
	// Six labels sit on both sides of the 16-bit edge. Magnitudes up to 65535 are expected to
	// compile to an immediate test, TEST for 0 and up and TESTN with the magnitude for negatives,
	// so -1 gives TESTN 1. Values past that, -65536 and 65536, need BEQ_RK against a pooled
	// integer constant.
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	TArray<FxExpression *> content;
	for (int i = 0; i < 6; ++i)
	{
		content.Push(Label(Int(values[i])));
		content.Push(Return(Int(i)));
	}
	content.Push(Default());
	content.Push(Return(Int(99)));
	ASSERT_TRUE(body.Compile(Block({new FxSwitchStatement(Use(x), content, Here)})));
	EXPECT_TRUE(WordsAreWellFormed(body.Build));

	const auto &code = body.Build.Code;
	const int r = x->RegNumber;
	struct Word
	{
		// For TEST and TESTN, b is checked against the 16-bit immediate; for BEQ_RK it is checked
		// against the value in IntConstants.
		int op, a, b; // b: the immediate, or the constant's value
	} words[] = {
		{OP_BEQ_RK, 1, -65536},
		{OP_TESTN, r, 65535},
		{OP_TESTN, r, 1},
		{OP_TEST, r, 0},
		{OP_TEST, r, 65535},
		{OP_BEQ_RK, 1, 65536},
	};
	for (int i = 0; i < 6; ++i)
	{
		// Each label takes two words, its compare and its jump, so label i's compare sits at word
		// 2*i, its jump at 2*i+1, and the default jump follows at word 12.
		const VMOP &op = code[unsigned(2 * i)];
		EXPECT_EQ(op.op, words[i].op) << i;
		EXPECT_EQ(op.a, words[i].a) << i;
		if (op.op == OP_BEQ_RK)
		{
			// BEQ_RK reads the selector from register b and its constant from c, the index into
			// IntConstants.
			EXPECT_EQ(op.b, r) << i;
			EXPECT_EQ(body.Build.IntConstants[op.c], words[i].b) << i;
		}
		else
		{
			EXPECT_EQ(op.i16u, words[i].b) << i;
		}
		EXPECT_EQ(code[unsigned(2 * i + 1)].op, OP_JMP) << i;
	}
	EXPECT_EQ(code[12].op, OP_JMP); // the default jump

	for (int i = 0; i < 6; ++i)
		EXPECT_EQ(body.Run({VMValue(values[i])}).D, i) << values[i];
	// These are near misses next to the labels, plus -65537 and 100000 past the immediate range;
	// none of them may match, so each one reaches the default's 99.
	for (int other : {1, -2, 65534, -65537, 100000})
		EXPECT_EQ(body.Run({VMValue(other)}).D, 99) << other;
}

TEST_F(SwitchTest, TheChainOfLabelsOneMinusFiveAndALargeOne)
{
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	// Expected layout: TEST 1, TESTN 5 and BEQ_RK on a pooled 100000, each followed by its jump in
	// words 0 to 5. Word 6 is the default jump and words 7 to 10 hold the four returns in source
	// order.
	auto *sw = Switch(Use(x), {Label(Int(1)), Return(Int(10)), Label(Int(-5)), Return(Int(20)), Label(Int(100000)),
	                              Return(Int(30)), Default(), Return(Int(40))});
	ASSERT_TRUE(body.Compile(Block({sw})));
	// Compiling empties the switch's statement list.
	EXPECT_EQ(sw->Statements.Size(), 0u); // emitted once, then gone
	// The body returns on every path: no implicit return follows.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_TEST, OP_JMP, OP_TESTN, OP_JMP, OP_BEQ_RK, OP_JMP, OP_JMP, OP_RET,
	                            OP_RET, OP_RET, OP_RET));
	const auto &code = body.Build.Code;
	EXPECT_EQ(code[0].i16u, 1);
	EXPECT_EQ(code[2].i16u, 5);
	EXPECT_EQ(body.Build.IntConstants[code[4].c], 100000);
	// Each jump to its label's code.
	EXPECT_EQ(JumpTarget(body.Build, 1), 7);
	EXPECT_EQ(JumpTarget(body.Build, 3), 8);
	EXPECT_EQ(JumpTarget(body.Build, 5), 9);
	EXPECT_EQ(JumpTarget(body.Build, 6), 10);
	struct Case
	{
		int x, result;
	} cases[] = {{1, 10}, {-5, 20}, {100000, 30}, {0, 40}, {5, 40}};
	for (const Case &c : cases)
		EXPECT_EQ(body.Run({VMValue(c.x)}).D, c.result) << c.x;
}

TEST_F(SwitchTest, WithoutDefaultTheDefaultJumpGoesToTheEnd)
{
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	// Expected words: TEST, its JMP, the default JMP at word 2, the label's return at 3, then the
	// return after the switch at 4. So the default jump must land on word 4, past the switch.
	ASSERT_TRUE(body.Compile(Block({Switch(Use(x), {Label(Int(3)), Return(Int(1))}), Return(Int(2))})));
	EXPECT_EQ(JumpTarget(body.Build, 2), 4);
	EXPECT_EQ(body.Run({VMValue(3)}).D, 1);
	EXPECT_EQ(body.Run({VMValue(4)}).D, 2);
}

TEST_F(SwitchTest, DuplicateLabelsAndDefaultsRunCorrectly)
{
	// Both labels 1 patch the first record's jump, so 1 reaches the later
	// one; the second record's jump stays a fall-through. Only the last
	// default receives the default jump.
	FBody body({TypeSInt32});
	auto *x = body.Arg(TypeSInt32, "x");
	ASSERT_TRUE(body.Compile(Block({Switch(Use(x), {Label(Int(1)), Return(Int(10)), Label(Int(1)), Return(Int(20)),
	                                                   Default(), Return(Int(30)), Label(Int(2)), Return(Int(50)),
	                                                   Default(), Return(Int(40))})})));
	// Repeated labels and defaults are accepted without any error.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 0);
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	// 1 reaches the second label's return of 20, and 3 reaches the last default's 40, not the
	// first default's 30.
	EXPECT_EQ(body.Run({VMValue(1)}).D, 20);
	EXPECT_EQ(body.Run({VMValue(2)}).D, 50);
	EXPECT_EQ(body.Run({VMValue(3)}).D, 40);
}

TEST_F(SwitchTest, NamesCompareByIndex)
{
	// The selector is a name argument and the labels mix a name and a string constant; the
	// lowercase "second" is expected to match the label written "Second".
	FBody body({TypeSInt32});
	auto *n = body.Arg(TypeName, "n");
	ASSERT_TRUE(body.Compile(Block({Switch(Use(n), {Label(Name("First")), Return(Int(1)), Label(Text("Second")),
	                                                   Return(Int(2)), Default(), Return(Int(3))})})));
	EXPECT_EQ(body.Run({VMValue(FName("First").GetIndex())}).D, 1);
	EXPECT_EQ(body.Run({VMValue(FName("second").GetIndex())}).D, 2);
	EXPECT_EQ(body.Run({VMValue(FName("Third").GetIndex())}).D, 3);
}

// while (true) { i += 1; if (i < n) else break;
//   switch (i) { case 2: continue; case 3: sum += 100; break; default: sum += i; } }
TEST_F(SwitchTest, BreakLeavesTheSwitchAndContinueRestartsTheLoop)
{
	FBody body({TypeSInt32});
	auto *n = body.Arg(TypeSInt32, "n");
	auto *sum = new FxLocalVariableDeclaration(TypeSInt32, FName("sum"), Int(0), 0, Here);
	auto *i = new FxLocalVariableDeclaration(TypeSInt32, FName("i"), Int(0), 0, Here);
	auto *sw = Switch(Use(i), {Label(Int(2)), Continue(), Label(Int(3)), new FxAddTo(sum, Int(100)), Break(), Default(),
	                              new FxAddTo(sum, Use(i))});
	auto *loop = new FxWhileLoop(nullptr,
	    Block({new FxAddTo(i, Int(1)), new FxIfStatement(new FxIntTest(Use(i), FxIntTest::Less, Use(n)), nullptr, Break(), Here), sw}),
	    Here);
	ASSERT_TRUE(body.Compile(Block({sum, i, loop, Return(Use(sum))}))) << body.Messages;
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	// Trace for n = 6: i = 1 adds 1; i = 2 continues; i = 3 adds 100, and break leaves only the
	// switch; i = 4 and 5 add themselves; i = 6 fails i < n and leaves the loop, for 110. For n =
	// 3 only i = 1 adds anything.
	EXPECT_EQ(body.Run({VMValue(6)}).D, 1 + 4 + 5 + 100);
	EXPECT_EQ(body.Run({VMValue(3)}).D, 1);
}

TEST_F(SwitchTest, ManySwitchesOnComputedSelectorsKeepFewRegisters)
{
	FBody body({TypeSInt32});
	auto *f = body.Arg(TypeFloat64, "f");
	auto *sum = new FxLocalVariableDeclaration(TypeSInt32, FName("sum"), Int(0), 0, Here);
	auto *block = Block({sum});
	for (int s = 0; s < 300; ++s)
		block->Add(Switch(new FxIntCast(Use(f), true), {Label(Int(2)), new FxAddTo(sum, Int(1))}));
	block->Add(Return(Use(sum)));
	ASSERT_TRUE(body.Compile(block));
	// The int register high-water mark staying at 3 or fewer shows that each selector's register
	// is freed after its switch. 2.5 truncates to 2, so every switch adds 1.
	EXPECT_LE(body.Build.Registers[REGT_INT].GetMostUsed(), 3);
	EXPECT_EQ(body.Run({VMValue(2.5)}).D, 300);
	EXPECT_EQ(body.Run({VMValue(1.5)}).D, 0);
}

//==========================================================================
//
// Resolving
//
//==========================================================================

TEST_F(SwitchTest, EmptySwitches)
{
	for (bool constant : {true, false})
	{
		FBody body;
		auto *x = body.Arg(TypeSInt32, "x");
		// The constant selector 4 has no effect, while x += 1 does, and the two outcomes differ
		// below.
		FxExpression *selector = constant ? static_cast<FxExpression *>(Int(4)) : new FxAddTo(x, Int(1));
		ASSERT_TRUE(body.Resolve(Switch(selector, {}, 8)));
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_EQ(messages[0].Kind, "warning");
		EXPECT_EQ(messages[0].Text, "Empty switch statement");
		EXPECT_EQ(messages[0].Line, 8);
		// The selector's effect stays.
		EXPECT_EQ(body.Tree->Kind, constant ? EFX_Nop : EFX_AssignSelf);
		// When the add-assign is kept, it must not claim to need a result.
		EXPECT_FALSE(body.Tree->NeedResult && !constant);
	}
}

// The marks of what a fold kept: empty for nothing.
std::vector<int> Marks(FxExpression *x)
{
	// Collects the mark of each marker node, recognised by its function-call kind, in a sequence;
	// any other tree, including a no-op, yields an empty list.
	std::vector<int> out;
	if (x->Kind == EFX_Sequence)
	{
		for (FxExpression *stmt : static_cast<FxSequence *>(x)->Statements)
		{
			if (stmt->Kind == EFX_FunctionCall)
				out.push_back(static_cast<FxMarker *>(stmt)->Mark);
		}
	}
	return out;
}

TEST_F(SwitchTest, ConstantSelectorsFold)
{
	auto M = [](int mark) { return static_cast<FxExpression *>(new FxMarker(mark)); };
	struct Case
	{
		const char *what;
		FxExpression *selector;
		std::vector<FxExpression *> content;
		std::vector<int> kept;
	} cases[] = {
		{"second label", Int(2), {Label(Int(1)), M(1), Break(), Label(Int(2)), M(2), Break()}, {2}},
		{"first label", Int(2), {Label(Int(2)), M(2), Break(), Label(Int(1)), M(1), Break()}, {2}},
		{"truncated selector", new FxConstant(2.5, Here), {Label(Int(1)), M(1), Break(), Label(Int(2)), M(2), Break()}, {2}},
		{"default", Int(3), {Label(Int(1)), M(1), Break(), Default(), M(9), M(8), Break(), Label(Int(2)), M(2)}, {9, 8}},
		{"no match", Int(3), {Label(Int(1)), M(1), Break()}, {}},
		{"no break: to the end", Int(2), {Label(Int(1)), M(1), Break(), Label(Int(2)), M(2), Label(Int(3)), M(3)}, {2, 3}},
		{"last equal label", Int(1), {Label(Int(1)), M(1), Label(Int(1)), M(5), Break()}, {5}},
		{"first break ends", Int(1), {Label(Int(1)), M(1), Break(), Label(Int(1)), M(5), Break()}, {1}},
		{"labels left out", Int(1), {Label(Int(1)), Label(Int(2)), M(2), Break()}, {2}},
		{"label right before break", Int(1), {Label(Int(1)), Break(), M(1)}, {}},
		{"names", Name("Second"), {Label(Name("First")), M(1), Break(), Label(Text("Second")), M(2), Break()}, {2}},
	};
	for (const Case &c : cases)
	{
		FBody body;
		ASSERT_TRUE(body.Resolve(Switch(c.selector, c.content, 6))) << c.what << body.Messages;
		EXPECT_EQ(Marks(body.Tree), c.kept) << c.what;
		// Nothing kept folds to a no-op; anything kept folds to a sequence.
		EXPECT_EQ(body.Tree->Kind, c.kept.empty() ? EFX_Nop : EFX_Sequence) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_GE(messages.size(), 1u) << c.what;
		EXPECT_EQ(messages.back().Text, "Case expression is constant") << c.what;
		EXPECT_EQ(messages.back().Line, 6) << c.what;
		EXPECT_EQ(FScriptPosition::ErrorCounter, 0) << c.what;
	}
}

TEST_F(SwitchTest, FoldedLabelsMustMatchTheSelectorsType)
{
	FBody body;
	EXPECT_FALSE(body.Resolve(Switch(Name("Some"), {Label(new FxConstant(3, At(9))), new FxMarker(1), Break()})));
	auto messages = ParseMessages(body.Messages);
	ASSERT_EQ(messages.size(), 2u);
	EXPECT_EQ(messages[1].Text, "Type mismatch in case statement");
	EXPECT_EQ(messages[1].Line, 9);
}

TEST_F(SwitchTest, FoldedCodeRuns)
{
	// switch (2) { case 2: if (flag) break; n += 1; case 3: n += 10; break; } return n;
	// and switch (2) { case 2: return 5; } return 7;
	FBody body({TypeSInt32});
	auto *n = body.Arg(TypeSInt32, "n");
	auto *flag = body.Arg(TypeBool, "flag");
	// The folded code keeps a break nested in an if and falls through into case 3. With flag 0, n
	// goes 0 + 1 + 10 = 11; with flag 1, the break skips both adds and n stays 0.
	auto *sw = Switch(Int(2), {Label(Int(2)), new FxIfStatement(Use(flag), Break(), nullptr, Here), new FxAddTo(n, Int(1)),
	                              Label(Int(3)), new FxAddTo(n, Int(10)), Break()});
	ASSERT_TRUE(body.Compile(Block({sw, Return(Use(n))}))) << body.Messages;
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	EXPECT_EQ(body.Run({VMValue(0), VMValue(0)}).D, 11);
	EXPECT_EQ(body.Run({VMValue(0), VMValue(1)}).D, 0);

	FBody early({TypeSInt32});
	// A return inside the folded code still ends the function before the return of 7 after the
	// switch.
	ASSERT_TRUE(early.Compile(Block({Switch(Int(2), {Label(Int(2)), Return(Int(5))}), Return(Int(7))})));
	EXPECT_EQ(early.Run({}).D, 5);
}

TEST_F(SwitchTest, CheckReturn)
{
	struct Case
	{
		const char *what;
		std::vector<FxExpression *> content;
		bool returns;
	} cases[] = {
		{"empty", {}, false},
		{"default, returning", {Label(Int(1)), Return(), Default(), Return()}, true},
		{"no default", {Label(Int(1)), Return()}, false},
		{"a break", {Label(Int(1)), Break(), Default(), Return()}, false},
		{"not ending in return", {Default(), Return(), Label(Int(1)), new FxMarker(1)}, false},
	};
	for (const Case &c : cases)
	{
		// CheckReturn runs on the unresolved node, which the test then deletes itself.
		FxSwitchStatement *sw = Switch(new FxRegisterLeaf(TypeSInt32, 0), c.content);
		EXPECT_EQ(sw->CheckReturn(), c.returns) << c.what;
		delete sw;
	}
}

} // namespace

// Statement lists, blocks, if, the loops, break, continue and return: what
// they resolve to, the words they emit, and what that code does.

#include <cmath>

#include "codegen_body_testing.h"

namespace
{

using StatementTest = CodegenTest;

// A node that resolves to the error type.
class FxErrorTyped : public FxExpression
{
public:
	FxErrorTyped() : FxExpression(EFX_Identifier, Here) {}
	FxExpression *Resolve(FCompileContext &) override
	{
		Resolved = true;
		ValueType = TypeError;
		return this;
	}
};

// A forwarding call: a node whose direct function is known.
class FxForwarded : public FxExpression
{
public:
	explicit FxForwarded(VMFunction *func) : FxExpression(EFX_VMFunctionCall, Here), Func(func) {}
	VMFunction *GetDirectFunction(const VersionInfo &) override { return Func; }
	VMFunction *Func;
};

// A value whose code ended the function already, as a tail call's does.
class FxTailCall : public FxExpression
{
public:
	FxTailCall() : FxExpression(EFX_VMFunctionCall, Here) { ValueType = TypeSInt32; }
	ExpEmit Emit(VMFunctionBuilder *build) override
	{
		build->Emit(OP_NOP, 99, 0, 0);
		ExpEmit out;
		out.Final = true;
		return out;
	}
};

//==========================================================================
//
// Statement lists and blocks
//
//==========================================================================

TEST_F(StatementTest, ListsResolveEveryStatementAndFailAsAWhole)
{
	FBody body;
	const int destroyed = FxRegisterLeaf::Destroyed;
	auto *last = new FxRegisterLeaf(TypeSInt32, 0);
	EXPECT_FALSE(body.Resolve(Block<FxSequence>({Break(4), new FxErrorTyped, last})));
	auto messages = ParseMessages(body.Messages);
	ASSERT_EQ(messages.size(), 2u) << body.Messages;
	EXPECT_EQ(messages[0].Text, "'break' outside of a loop");
	EXPECT_EQ(messages[0].Line, 4);
	EXPECT_EQ(messages[1].Text, "Invalid statement");
	EXPECT_EQ(messages[1].Line, 2); // the list's own line
	EXPECT_EQ(last->Resolves, 1);   // resolved after the failures
	EXPECT_EQ(FxRegisterLeaf::Destroyed, destroyed + 1);
	EXPECT_EQ(FScriptPosition::ErrorCounter, 2);
}

TEST_F(StatementTest, BlocksSetAndRestoreTheCurrentBlock)
{
	for (bool fail : {false, true})
	{
		FBody body;
		FxCompoundStatement outer(Here);
		body.Ctx.Block = &outer;
		auto *decl = new FxLocalVariableDeclaration(TypeSInt32, FName("x"), nullptr, 0, Here);
		auto *block = Block({decl});
		if (fail)
			block->Add(Break());
		EXPECT_EQ(body.Resolve(block), !fail);
		EXPECT_EQ(body.Ctx.Block, &outer);
		if (!fail)
		{
			EXPECT_EQ(block->OuterBlock, &outer);
			ASSERT_EQ(block->LocalVariables.Size(), 1u);
			EXPECT_EQ(block->LocalVariables[0], decl);
			EXPECT_TRUE(block->CheckLocalVariable(FName("x")));
			EXPECT_FALSE(outer.CheckLocalVariable(FName("x")));
			// Resolved again, it still sets and restores.
			EXPECT_EQ(block->Resolve(body.Ctx), block);
			EXPECT_EQ(body.Ctx.Block, &outer);
		}
	}
}

TEST_F(StatementTest, EachStatementHasItsLine)
{
	FBody body;
	ASSERT_TRUE(body.Compile(Block({new FxMarker(1, 5), new FxMarker(2, 6), Block({new FxMarker(3, 8)}, 7)})));
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_NOP, OP_NOP, OP_NOP, OP_RET));
	std::vector<int> lines = LinesOf(body.Build);
	EXPECT_EQ(lines[0], 5);
	EXPECT_EQ(lines[1], 6);
	EXPECT_EQ(lines[2], 8);
}

TEST_F(StatementTest, CheckReturn)
{
	struct Case
	{
		const char *what;
		FxExpression *node;
		bool returns;
	} cases[] = {
		{"return", Return(), true},
		{"empty list", Block({}), false},
		{"list ending in return", Block({new FxMarker(1), Return()}), true},
		{"list with return first", Block({Return(), new FxMarker(1)}), false},
		{"if with both returning", new FxIfStatement(Int(1), Return(), Return(), Here), true},
		{"if without else", new FxIfStatement(Int(1), Return(), nullptr, Here), false},
		{"if with one returning", new FxIfStatement(Int(1), Return(), new FxMarker(1), Here), false},
		{"while", new FxWhileLoop(nullptr, Return(), Here), false},
		{"break", Break(), false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.node->CheckReturn(), c.returns) << c.what;
		delete c.node;
	}
}

TEST_F(StatementTest, DirectFunctionPassesThroughSingleElements)
{
	auto *target = new VMNativeFunction(nullptr, FName("Target"));
	const VersionInfo ver = FBody::Version();
	struct Case
	{
		const char *what;
		FxExpression *node;
		VMFunction *direct;
	} cases[] = {
		{"list of one", Block({new FxForwarded(target)}), target},
		{"list of two", Block({new FxForwarded(target), new FxMarker(1)}), nullptr},
		{"return of one", Return(new FxForwarded(target)), target},
		{"return of none", Return(), nullptr},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(c.node->GetDirectFunction(ver), c.direct) << c.what;
		delete c.node;
	}
}

//==========================================================================
//
// if
//
//==========================================================================

TEST_F(StatementTest, IfShapes)
{
	// then marker 1, else marker 2; a then branch may return instead.
	struct Case
	{
		const char *what;
		bool then, thenreturns, otherwise;
		std::vector<int> ops;
		std::vector<std::pair<int, int>> jumps; // (index, target)
		int comparecheck;                      // a of the compare
	} cases[] = {
		{"then", true, false, false, {OP_BEQ_RK, OP_JMP, OP_NOP, OP_RET}, {{1, 3}}, CMP_CHECK},
		{"then, else", true, false, true, {OP_BEQ_RK, OP_JMP, OP_NOP, OP_JMP, OP_NOP, OP_RET}, {{1, 4}, {3, 5}},
		    CMP_CHECK},
		{"returning then, else", true, true, true, {OP_BEQ_RK, OP_JMP, OP_RET, OP_NOP, OP_RET}, {{1, 3}}, CMP_CHECK},
		{"else only", false, false, true, {OP_BEQ_RK, OP_JMP, OP_NOP, OP_RET}, {{1, 3}}, 0},
	};
	for (const Case &c : cases)
	{
		FBody body;
		auto *flag = body.Arg(TypeBool, "flag");
		FxExpression *then = c.then ? (c.thenreturns ? Return() : new FxMarker(1)) : nullptr;
		FxExpression *otherwise = c.otherwise ? new FxMarker(2) : nullptr;
		ASSERT_TRUE(body.Compile(Block({new FxIfStatement(Use(flag), then, otherwise, Here)}))) << c.what;
		EXPECT_TRUE(WordsAreWellFormed(body.Build)) << c.what;
		EXPECT_EQ(body.Ops(), c.ops) << c.what;
		EXPECT_EQ(body.Build.Code[0].a, c.comparecheck) << c.what;
		for (auto [index, target] : c.jumps)
			EXPECT_EQ(JumpTarget(body.Build, unsigned(index)), target) << c.what << " jump " << index;
	}
}

TEST_F(StatementTest, IfRunsTheChosenBranch)
{
	FBody body({TypeSInt32});
	auto *flag = body.Arg(TypeBool, "flag");
	ASSERT_TRUE(body.Compile(Block({new FxIfStatement(Use(flag), Return(Int(10)), Return(Int(20)), Here)})));
	EXPECT_EQ(body.Run({VMValue(1)}).D, 10);
	EXPECT_EQ(body.Run({VMValue(0)}).D, 20);
}

TEST_F(StatementTest, ConstantConditionsKeepOneBranch)
{
	struct Case
	{
		const char *what;
		FxExpression *cond;
		bool then, otherwise;
		int kept; // marker kept; 0 for FxNop
	} cases[] = {
		{"true", Int(1), true, true, 1},
		{"false", Int(0), true, true, 2},
		{"false without else", Int(0), true, false, 0},
		{"true without then", new FxConstant(true, Here), false, true, 0},
		{"float", new FxConstant(0.5, Here), true, true, 1},
		{"zero float", new FxConstant(0.0, Here), true, true, 2},
		{"NaN", new FxConstant(std::nan(""), Here), true, true, 1},
	};
	for (const Case &c : cases)
	{
		FBody body;
		body.Ctx.Block = nullptr;
		auto *stmt = new FxIfStatement(c.cond, c.then ? new FxMarker(1) : nullptr, c.otherwise ? new FxMarker(2) : nullptr, Here);
		ASSERT_TRUE(body.Resolve(stmt)) << c.what;
		if (c.kept == 0)
		{
			EXPECT_EQ(body.Tree->Kind, EFX_Nop) << c.what;
		}
		else
		{
			ASSERT_EQ(body.Tree->Kind, EFX_FunctionCall) << c.what;
			EXPECT_EQ(static_cast<FxMarker *>(body.Tree)->Mark, c.kept) << c.what;
		}
		EXPECT_EQ(body.Messages, "") << c.what;
	}
}

TEST_F(StatementTest, EmptyIfWarnsAndKeepsAConditionWithEffects)
{
	// A plain variable or constant is dropped; a condition with an effect
	// still runs.
	for (bool effect : {false, true})
	{
		FBody body({TypeSInt32});
		auto *n = body.Arg(TypeSInt32, "n");
		FxExpression *cond = effect ? static_cast<FxExpression *>(new FxAddTo(n, Int(5))) : Use(n);
		auto *stmt = new FxIfStatement(cond, nullptr, nullptr, At(9));
		auto *block = Block({stmt, Return(Use(n))});
		ASSERT_TRUE(body.Compile(block));
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_EQ(messages[0].Kind, "warning");
		EXPECT_EQ(messages[0].Text, "empty if statement");
		EXPECT_EQ(messages[0].Line, 9);
		if (effect)
		{
			EXPECT_EQ(block->Statements[0]->Kind, EFX_AssignSelf);
			EXPECT_FALSE(block->Statements[0]->NeedResult);
		}
		else
		{
			EXPECT_EQ(block->Statements[0]->Kind, EFX_Nop);
		}
		EXPECT_EQ(body.Run({VMValue(1)}).D, effect ? 6 : 1);
	}
}

TEST_F(StatementTest, SideEffectTest)
{
	FBody body;
	auto *n = body.Arg(TypeSInt32, "n");
	struct Case
	{
		FxExpression *node;
		bool none;
	} cases[] = {
		{Int(1), true},
		{Use(n), true},
		{new FxIntCast(new FxRegisterLeaf(TypeFloat64, 0), true), true},
		{new FxBoolCast(new FxIntCast(new FxMarker(1), true)), false},
		{new FxMarker(1), false},
		{new FxAddTo(n, Int(1)), false},
		{Block({}), false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(HasNoSideEffects(c.node), c.none) << c.node->Kind;
		delete c.node;
	}
}

//==========================================================================
//
// Loops
//
//==========================================================================

// Condition kinds of the loop table.
enum ECond
{
	Variable,
	ConstTrue,
	ConstFalse,
	Absent
};

FxExpression *MakeCondition(ECond cond, FxLocalVariableDeclaration *flag)
{
	switch (cond)
	{
	case Variable: return Use(flag);
	case ConstTrue: return new FxConstant(true, Here);
	case ConstFalse: return new FxConstant(false, Here);
	default: return nullptr;
	}
}

TEST_F(StatementTest, LoopShapes)
{
	// Body marker 1, initializer 2, step 3; the implicit return ends every
	// function.
	enum ELoop
	{
		While,
		Do,
		For
	};
	struct Case
	{
		const char *what;
		ELoop loop;
		ECond cond;
		bool body, init, step;
		std::vector<int> ops;
		std::vector<std::pair<int, int>> jumps;
		const char *warning;
	} cases[] = {
		{"while", While, Variable, true, false, false, {OP_BEQ_RK, OP_JMP, OP_NOP, OP_JMP, OP_RET}, {{1, 4}, {3, 0}},
		    nullptr},
		{"while true", While, ConstTrue, true, false, false, {OP_NOP, OP_JMP, OP_RET}, {{1, 0}}, nullptr},
		{"while false", While, ConstFalse, true, false, false, {OP_RET}, {}, nullptr},
		{"while true, empty", While, ConstTrue, false, false, false, {OP_JMP, OP_RET}, {{0, 0}},
		    "Infinite empty loop"},
		{"while, no condition, empty", While, Absent, false, false, false, {OP_JMP, OP_RET}, {{0, 0}},
		    "Infinite empty loop"},
		{"do", Do, Variable, true, false, false, {OP_NOP, OP_BEQ_RK, OP_JMP, OP_RET}, {{2, 0}}, nullptr},
		{"do true", Do, ConstTrue, true, false, false, {OP_NOP, OP_JMP, OP_RET}, {{1, 0}}, nullptr},
		{"do false", Do, ConstFalse, true, false, false, {OP_NOP, OP_RET}, {}, nullptr},
		{"do true, empty", Do, ConstTrue, false, false, false, {OP_JMP, OP_RET}, {{0, 0}}, "Infinite empty loop"},
		{"for", For, Variable, true, true, true,
		    {OP_NOP, OP_BEQ_RK, OP_JMP, OP_NOP, OP_NOP, OP_JMP, OP_RET}, {{2, 6}, {5, 1}}, nullptr},
		{"for true", For, ConstTrue, true, true, true, {OP_NOP, OP_NOP, OP_NOP, OP_JMP, OP_RET}, {{3, 1}}, nullptr},
		{"for false", For, ConstFalse, true, false, true, {OP_RET}, {}, nullptr},
		{"for, nothing", For, Absent, false, false, false, {OP_JMP, OP_RET}, {{0, 0}}, "Infinite empty loop"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		auto *flag = body.Arg(TypeBool, "flag");
		FxExpression *cond = MakeCondition(c.cond, flag);
		FxExpression *loopbody = c.body ? new FxMarker(1) : nullptr;
		FxExpression *loop;
		if (c.loop == While)
			loop = new FxWhileLoop(cond, loopbody, Here);
		else if (c.loop == Do)
			loop = new FxDoWhileLoop(cond, loopbody, Here);
		else
			loop = new FxForLoop(c.init ? new FxMarker(2) : nullptr, cond, c.step ? new FxMarker(3) : nullptr, loopbody, Here);
		ASSERT_TRUE(body.Compile(Block({loop}))) << c.what;
		EXPECT_TRUE(WordsAreWellFormed(body.Build)) << c.what;
		EXPECT_EQ(body.Ops(), c.ops) << c.what;
		for (auto [index, target] : c.jumps)
			EXPECT_EQ(JumpTarget(body.Build, unsigned(index)), target) << c.what << " jump " << index;
		auto messages = ParseMessages(body.Messages);
		EXPECT_EQ(messages.size(), c.warning != nullptr ? 1u : 0u) << c.what;
		if (c.warning != nullptr && !messages.empty())
		{
			EXPECT_EQ(messages[0].Text, c.warning) << c.what;
		}
	}
}

TEST_F(StatementTest, ForWithAFalseConditionKeepsAnInitializerWithEffects)
{
	for (bool effect : {false, true})
	{
		FBody body({TypeSInt32});
		auto *n = body.Arg(TypeSInt32, "n");
		FxExpression *init = effect ? static_cast<FxExpression *>(new FxAddTo(n, Int(7))) : Use(n);
		auto *block = Block({new FxForLoop(init, new FxConstant(false, Here), new FxAddTo(n, Int(100)),
		                         new FxAddTo(n, Int(1000)), Here),
		    Return(Use(n))});
		ASSERT_TRUE(body.Compile(block));
		EXPECT_EQ(block->Statements[0]->Kind, effect ? EFX_AssignSelf : EFX_Nop);
		EXPECT_EQ(body.Run({VMValue(1)}).D, effect ? 8 : 1);
	}
}

TEST_F(StatementTest, DoWhileFalseWithAJumpStays)
{
	// do { if (flag) break; marker } while (false): the break lands after
	// the loop, and the constant test emits nothing.
	FBody body;
	auto *flag = body.Arg(TypeBool, "flag");
	auto *loop = new FxDoWhileLoop(new FxConstant(false, Here),
	    Block({new FxIfStatement(Use(flag), Break(), nullptr, Here), new FxMarker(1)}), Here);
	auto *block = Block({loop});
	ASSERT_TRUE(body.Compile(block));
	EXPECT_EQ(block->Statements[0], loop);
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQ_RK, OP_JMP, OP_JMP, OP_NOP, OP_RET));
	EXPECT_EQ(JumpTarget(body.Build, 2), 4);
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
}

TEST_F(StatementTest, AJumpRemovedWithItsBranchLeavesTheLoop)
{
	// do { if (false) continue; } while (false): the continue goes with its
	// branch, so the loop has no jump left and is its body alone.
	FBody body;
	auto *loop = new FxDoWhileLoop(new FxConstant(false, Here),
	    Block({new FxIfStatement(new FxConstant(false, Here), Continue(), nullptr, Here), new FxMarker(1)}), Here);
	auto *block = Block({loop});
	ASSERT_TRUE(body.Compile(block));
	EXPECT_EQ(block->Statements[0]->Kind, EFX_Sequence);
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_NOP, OP_RET));
}

TEST_F(StatementTest, JumpsOutsideLoops)
{
	TArray<FxExpression *> switchbody = List({new FxCaseStatement(Int(1), Here), Continue()});
	struct Case
	{
		const char *what;
		FxExpression *body;
		const char *message;
	} cases[] = {
		{"break", Break(), "'break' outside of a loop"},
		{"continue", Continue(), "'continue' outside of a loop"},
		{"continue in a switch", new FxSwitchStatement(new FxRegisterLeaf(TypeSInt32, 0), switchbody, Here),
		    "'continue' outside of a loop"},
	};
	for (const Case &c : cases)
	{
		FBody body;
		EXPECT_FALSE(body.Resolve(Block({c.body}))) << c.what;
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u) << c.what << body.Messages;
		EXPECT_EQ(messages[0].Text, c.message) << c.what;
	}
}

// The sum of the even numbers below both n and k, counted by each loop
// with a continue on odd numbers and a break at k:
//   for (int i = 1; i < n; i += 1) { if (i & 1) continue; if (i < k) else break; sum += i; }
//   int i = 0; while (true) { i += 1; if (i < n) else break; <same> }
//   int i = 0; do { i += 1; if (i < n) else break; <same> } while (i < n);
TEST_F(StatementTest, LoopsRunWithBreakAndContinue)
{
	enum ELoop
	{
		For,
		While,
		Do
	};
	for (ELoop kind : {For, While, Do})
	{
		FBody body({TypeSInt32});
		auto *n = body.Arg(TypeSInt32, "n");
		auto *k = body.Arg(TypeSInt32, "k");
		auto *sum = new FxLocalVariableDeclaration(TypeSInt32, FName("sum"), Int(0), 0, Here);
		auto *i = new FxLocalVariableDeclaration(TypeSInt32, FName("i"), Int(kind == For ? 1 : 0), 0, Here);
		auto *inner = Block({
		    new FxIfStatement(new FxIntTest(Use(i), FxIntTest::BitSet, Int(1)), Continue(), nullptr, Here),
		    new FxIfStatement(new FxIntTest(Use(i), FxIntTest::Less, Use(k)), nullptr, Break(), Here),
		    new FxAddTo(sum, Use(i)),
		});
		auto *outer = Block({sum});
		if (kind == For)
		{
			outer->Add(new FxForLoop(i, new FxIntTest(Use(i), FxIntTest::Less, Use(n)), new FxAddTo(i, Int(1)), inner, Here));
		}
		else
		{
			outer->Add(i);
			inner->Statements.Insert(0, new FxIfStatement(new FxIntTest(Use(i), FxIntTest::Less, Use(n)), nullptr, Break(), Here));
			inner->Statements.Insert(0, new FxAddTo(i, Int(1)));
			if (kind == While)
				outer->Add(new FxWhileLoop(new FxConstant(true, Here), inner, Here));
			else
				outer->Add(new FxDoWhileLoop(new FxIntTest(Use(i), FxIntTest::Less, Use(n)), inner, Here));
		}
		outer->Add(Return(Use(sum)));
		ASSERT_TRUE(body.Compile(outer)) << body.Messages;
		EXPECT_TRUE(WordsAreWellFormed(body.Build));
		struct Case
		{
			int n, k, sum;
		} cases[] = {{10, 100, 20}, {10, 5, 6}, {0, 5, 0}, {7, 7, 12}, {9, 1, 0}};
		for (const Case &c : cases)
			EXPECT_EQ(body.Run({VMValue(c.n), VMValue(c.k)}).D, c.sum) << kind << " " << c.n << " " << c.k;
	}
}

} // namespace

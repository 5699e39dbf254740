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
	// The constructor makes a plain identifier node at the fixture's position; Resolve marks it
	// resolved with TypeError as its value type and returns the node itself, so the failure shows
	// only when a caller inspects the type, as the statement list does with "Invalid statement".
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
	// GetDirectFunction returns the stored pointer whatever version is asked, so the tests can see
	// whether a list or a return passes its element's direct function through.
	explicit FxForwarded(VMFunction *func) : FxExpression(EFX_VMFunctionCall, Here), Func(func) {}
	VMFunction *GetDirectFunction(const VersionInfo &) override { return Func; }
	VMFunction *Func;
};

// A value whose code ended the function already, as a tail call's does.
class FxTailCall : public FxExpression
{
public:
	// Typed as int so a return must take its value; Emit writes one NOP with a of 99 and hands
	// back an ExpEmit with Final set, after which the return test expects no RET word at all.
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
	// The count before resolving; the only FxRegisterLeaf here is the last statement, and exactly
	// one more destruction is expected once the failed list is resolved.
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
	// Both messages are errors, so the counter rises by two.
	EXPECT_EQ(FScriptPosition::ErrorCounter, 2);
}

// Runs once resolving cleanly and once with a stray break that makes the block fail; in both runs
// Ctx.Block must be back at outer afterwards, so a failing inner block does not leave the context
// pointing at itself.
TEST_F(StatementTest, BlocksSetAndRestoreTheCurrentBlock)
{
	for (bool fail : {false, true})
	{
		FBody body;
		FxCompoundStatement outer(Here);
		// Seeding an outer compound statement gives the block something to record as its
		// OuterBlock and something to restore.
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
			// The local is found through the inner block but not through outer, so declarations
			// stay in the block that holds them.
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
	// One NOP per marker; the RET is the implicit return that compiling appends.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_NOP, OP_NOP, OP_NOP, OP_RET));
	std::vector<int> lines = LinesOf(body.Build);
	EXPECT_EQ(lines[0], 5);
	EXPECT_EQ(lines[1], 6);
	EXPECT_EQ(lines[2], 8);
}

// CheckReturn holds only when every path ends in a return: a list when its last statement does, an
// if when both branches do, and a while never, even with a returning body; an empty list and a
// break do not count.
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
		// Nothing else holds these nodes, so each is deleted once checked.
		delete c.node;
	}
}

// A list passes its element's direct function through only when it has exactly one statement, and
// a return only when it has a value; two statements or no value give null.
TEST_F(StatementTest, DirectFunctionPassesThroughSingleElements)
{
	// Only the pointer's identity is compared; the function is never called.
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
		// then and otherwise say whether each branch exists; thenreturns replaces the then marker
		// with a bare return.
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
	// In "then, else" the compare sits at 0, the JMP at 1 goes to 4 (the else marker), the then
	// marker is 2 and the JMP at 3 skips to the RET at 5; a returning then branch ends in its own
	// RET, so that jump over the else is not emitted.
	for (const Case &c : cases)
	{
		FBody body;
		auto *flag = body.Arg(TypeBool, "flag");
		FxExpression *then = c.then ? (c.thenreturns ? Return() : new FxMarker(1)) : nullptr;
		FxExpression *otherwise = c.otherwise ? new FxMarker(2) : nullptr;
		ASSERT_TRUE(body.Compile(Block({new FxIfStatement(Use(flag), then, otherwise, Here)}))) << c.what;
		EXPECT_TRUE(WordsAreWellFormed(body.Build)) << c.what;
		EXPECT_EQ(body.Ops(), c.ops) << c.what;
		// An else-only if keeps the same word layout as a then-only one, with the compare's a at 0
		// instead of CMP_CHECK.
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
	// A flag of 1 takes the then branch and returns 10; 0 takes the else and returns 20.
	EXPECT_EQ(body.Run({VMValue(1)}).D, 10);
	EXPECT_EQ(body.Run({VMValue(0)}).D, 20);
}

// A constant condition resolves the if to the kept branch alone, or to FxNop when that branch is
// missing; a float counts as true when nonzero, so 0.5 and NaN keep marker 1 and 0.0 keeps marker
// 2, all without any message.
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
			// A kept marker reports EFX_FunctionCall as its kind, so the cast below reads its
			// Mark.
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
		// The cast gives both arms of the conditional the same FxExpression pointer type.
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

// HasNoSideEffects accepts constants, variable reads and casts over them; a marker, even under two
// casts, an assignment and even an empty block are all treated as having effects.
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
	// A read of the flag argument.
	Variable,
	ConstTrue,
	ConstFalse,
	// No condition at all.
	Absent
};

// Builds a fresh condition for each case; Absent gives null, which a loop treats like a true
// condition, as the empty no-condition while compiles to the same jump-to-itself as while true.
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

// A constant true drops the loop's test, a constant false drops the whole loop, and an empty loop
// that can never end compiles to one jump to itself with an "Infinite empty loop" warning.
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
	// In "for" the initializer NOP is 0, the test 1, the exit JMP at 2 goes to the RET at 6, body
	// 3, step 4, and the JMP at 5 returns to the test at 1, so the initializer runs once; "while"
	// loops its JMP at 3 back to the test at 0.
	struct Case
	{
		const char *what;
		ELoop loop;
		ECond cond;
		bool body, init, step;
		std::vector<int> ops;
		std::vector<std::pair<int, int>> jumps;
		// The one expected message text, or null when compiling must print nothing.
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
		// Guarded so a missing warning fails only the size check instead of indexing an empty
		// vector.
		if (c.warning != nullptr && !messages.empty())
		{
			EXPECT_EQ(messages[0].Text, c.warning) << c.what;
		}
	}
}

// With a false condition the step and body never run, but an initializer with an effect takes the
// loop's place: n of 1 plus 7 returns 8, with neither 100 nor 1000 added; a plain read as
// initializer leaves FxNop and 1.
TEST_F(StatementTest, ForWithAFalseConditionKeepsAnInitializerWithEffects)
{
	for (bool effect : {false, true})
	{
		FBody body({TypeSInt32});
		auto *n = body.Arg(TypeSInt32, "n");
		// The cast gives both arms of the conditional the same type.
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
	// The break keeps the loop node itself in place rather than replacing it with its body.
	EXPECT_EQ(block->Statements[0], loop);
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_BEQ_RK, OP_JMP, OP_JMP, OP_NOP, OP_RET));
	// The JMP at 2 is the break; it lands on 4, past the marker at 3, where the RET is.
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
	// The loop is replaced by its body block, an EFX_Sequence.
	EXPECT_EQ(block->Statements[0]->Kind, EFX_Sequence);
	// Only the marker and the implicit return remain: no compare and no jump.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_NOP, OP_RET));
}

// A case inside a switch does not make continue legal: with no loop around it, it fails with the
// same message as a bare continue.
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
		// Each jump is the only statement of a block, and resolving must fail with exactly one
		// message.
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
		// The for loop tests before it increments, so i starts at 1; the while and do forms
		// increment first, so they start at 0, and all three see 1, 2, 3 and so on.
		auto *i = new FxLocalVariableDeclaration(TypeSInt32, FName("i"), Int(kind == For ? 1 : 0), 0, Here);
		auto *inner = Block({
		    new FxIfStatement(new FxIntTest(Use(i), FxIntTest::BitSet, Int(1)), Continue(), nullptr, Here),
		    new FxIfStatement(new FxIntTest(Use(i), FxIntTest::Less, Use(k)), nullptr, Break(), Here),
		    new FxAddTo(sum, Use(i)),
		});
		auto *outer = Block({sum});
		if (kind == For)
		{
			// The declaration of i is the for loop's initializer; the other forms declare it in
			// the outer block before the loop.
			outer->Add(new FxForLoop(i, new FxIntTest(Use(i), FxIntTest::Less, Use(n)), new FxAddTo(i, Int(1)), inner, Here));
		}
		else
		{
			outer->Add(i);
			inner->Statements.Insert(0, new FxIfStatement(new FxIntTest(Use(i), FxIntTest::Less, Use(n)), nullptr, Break(), Here));
			// Inserted second at the front, the increment ends up before the bound check.
			inner->Statements.Insert(0, new FxAddTo(i, Int(1)));
			// while (true) leaves only through the inserted break; the do form also tests i < n at
			// its end.
			if (kind == While)
				outer->Add(new FxWhileLoop(new FxConstant(true, Here), inner, Here));
			else
				outer->Add(new FxDoWhileLoop(new FxIntTest(Use(i), FxIntTest::Less, Use(n)), inner, Here));
		}
		outer->Add(Return(Use(sum)));
		ASSERT_TRUE(body.Compile(outer)) << body.Messages;
		EXPECT_TRUE(WordsAreWellFormed(body.Build));
		// For n 10 and k 5 the even numbers 2 and 4 give 6; n 7 and k 7 give 2 + 4 + 6 = 12; n 9
		// and k 1 break at i = 2, before any sum, giving 0; n 0 stops on the first bound check.
		struct Case
		{
			int n, k, sum;
		} cases[] = {{10, 100, 20}, {10, 5, 6}, {0, 5, 0}, {7, 7, 12}, {9, 1, 0}};
		for (const Case &c : cases)
			EXPECT_EQ(body.Run({VMValue(c.n), VMValue(c.k)}).D, c.sum) << kind << " " << c.n << " " << c.k;
	}
}

} // namespace

namespace
{

//==========================================================================
//
// return
//
//==========================================================================

struct FRetWord
{
	// a and b are the a and b operands of one RET word; only these two are compared.
	int a, b;
	bool konst; // c is a pool index rather than a register
};

// Every RET word is collected: one value gives one word with a of 0x80, two values give a word
// with a of 0 and then one with 0x81, and a tail call gives none, its NOP being the only word.
TEST_F(StatementTest, ReturnWords)
{
	enum EValue
	{
		None,
		IntConstant,
		FloatArg,
		Vec2Arg,
		Vec3Arg,
		AddressedInt,
		TailCall,
		VoidValue,
		IntAndFloat
	};
	struct Case
	{
		const char *what;
		EValue value;
		std::vector<PType *> rets;
		std::vector<FRetWord> words;
	} cases[] = {
		{"nothing", None, {}, {{0x80, REGT_NIL, false}}},
		{"int constant", IntConstant, {TypeSInt32}, {{0x80, REGT_INT | REGT_KONST, true}}},
		{"float into int", FloatArg, {TypeSInt32}, {{0x80, REGT_INT, false}}},
		{"2D vector", Vec2Arg, {TypeVector2}, {{0x80, REGT_FLOAT | REGT_MULTIREG2, false}}},
		{"3D vector", Vec3Arg, {TypeVector3}, {{0x80, REGT_FLOAT | REGT_MULTIREG3, false}}},
		{"addressed variable", AddressedInt, {TypeSInt32}, {{0x80, REGT_INT | REGT_ADDROF, false}}},
		{"tail call", TailCall, {TypeSInt32}, {}},
		{"void value", VoidValue, {}, {{0x80, REGT_NIL, false}}},
		{"two values", IntAndFloat, {TypeSInt32, TypeFloat64}, {{0, REGT_INT | REGT_KONST, true}, {0x81, REGT_FLOAT, false}}},
	};
	for (const Case &c : cases)
	{
		FBody body(c.rets);
		FxExpression *ret = nullptr;
		switch (c.value)
		{
		case None: ret = Return(); break;
		case IntConstant: ret = Return(Int(5)); break;
		case FloatArg: ret = Return(Use(body.Arg(TypeFloat64, "f"))); break;
		case Vec2Arg: ret = Return(Use(body.Arg(TypeVector2, "v"))); break;
		case Vec3Arg: ret = Return(Use(body.Arg(TypeVector3, "v"))); break;
		case AddressedInt:
		{
			auto *use = new FxLocalVariable(body.Arg(TypeSInt32, "n"), Here);
			use->RequestAddress(body.Ctx, nullptr);
			ret = Return(use);
			break;
		}
		case TailCall: ret = Return(new FxTailCall); break;
		case VoidValue:
		{
			auto *marker = new FxMarker(7);
			ret = Return(marker);
			// The type is set to void after Return has taken the marker, and the return emits
			// REGT_NIL as for no value.
			marker->ValueType = TypeVoid;
			break;
		}
		case IntAndFloat:
		{
			TArray<FxExpression *> values = List({Int(5), Use(body.Arg(TypeFloat64, "f"))});
			ret = new FxReturnStatement(values, Here);
			// The constructor takes the values out of the passed array, leaving it empty.
			EXPECT_EQ(values.Size(), 0u);
			break;
		}
		}
		ASSERT_TRUE(body.Compile(Block({ret}))) << c.what << body.Messages;
		std::vector<FRetWord> words;
		for (const VMOP &op : body.Build.Code)
		{
			if (op.op != OP_RET)
				continue;
			words.push_back({op.a, op.b, false});
			// The c operand must be below 256 when b has REGT_KONST and below 8 otherwise.
			EXPECT_LT(op.c, (op.b & REGT_KONST) ? 256 : 8) << c.what;
		}
		ASSERT_EQ(words.size(), c.words.size()) << c.what;
		for (size_t i = 0; i < words.size(); ++i)
		{
			EXPECT_EQ(words[i].a, c.words[i].a) << c.what << " " << i;
			EXPECT_EQ(words[i].b, c.words[i].b) << c.what << " " << i;
		}
		if (c.value == TailCall)
		{
			EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_NOP));
		}
	}
}

TEST_F(StatementTest, ReturnedValuesRun)
{
	FBody body({TypeSInt32});
	ASSERT_TRUE(body.Compile(Block({Return(Use(body.Arg(TypeFloat64, "f")))})));
	// The float argument is converted to the declared int toward zero: -7.75 comes back as -7.
	EXPECT_EQ(body.Run({VMValue(-7.75)}).D, -7);

	FBody vec({TypeVector2});
	ASSERT_TRUE(vec.Compile(Block({Return(Use(vec.Arg(TypeVector2, "v")))})));
	// The second argument is the return register type; a two-float vector comes back in F2.
	FOutcome out = vec.Run({VMValue(1.5), VMValue(-2.0)}, REGT_FLOAT | REGT_MULTIREG2);
	EXPECT_EQ(out.F2[0], 1.5);
	EXPECT_EQ(out.F2[1], -2.0);
}

// In a function called "Named" the one float return value becomes the declared int; with "None",
// which is NAME_None, it stays float and resolution reports "Return type mismatch" as one error.
TEST_F(StatementTest, OneReturnValueIsConvertedInNamedFunctionsOnly)
{
	for (const char *name : {"Named", "None"})
	{
		FBody body({TypeSInt32}, name);
		auto *ret = static_cast<FxReturnStatement *>(Return(Use(body.Arg(TypeFloat64, "f"))));
		ASSERT_TRUE(body.Resolve(Block({ret})));
		const bool named = FName(name) != NAME_None;
		EXPECT_EQ(ret->Values[0]->ValueType, named ? static_cast<PType *>(TypeSInt32) : TypeFloat64) << name;
		// Unconverted, the float disagrees with the declared int.
		EXPECT_EQ(FScriptPosition::ErrorCounter, named ? 0 : 1) << name << body.Messages;
		EXPECT_EQ(body.Messages.find("Return type mismatch") != std::string::npos, !named) << name;
		// Reset so the second name starts from a clean counter.
		FScriptPosition::ErrorCounter = 0;
	}
}

// A body with no declared returns starts with no prototype; resolving a bare return sets one with
// no return types.
TEST_F(StatementTest, TheFirstReturnFixesThePrototype)
{
	FBody body;
	ASSERT_EQ(body.Ctx.ReturnPrototype, nullptr);
	ASSERT_TRUE(body.Resolve(Block({Return()})));
	ASSERT_NE(body.Ctx.ReturnPrototype, nullptr);
	EXPECT_EQ(body.Ctx.ReturnPrototype->RetTypes.Size(), 0u);
}

// Two values against declared counts of one, three or none each fail with a single message naming
// both counts.
TEST_F(StatementTest, ReturnValueCounts)
{
	struct Case
	{
		std::vector<PType *> rets;
		const char *message;
	} cases[] = {
		{{TypeSInt32}, "Incorrect number of return values. Got 2, but expected 1"},
		{{TypeSInt32, TypeSInt32, TypeSInt32}, "Incorrect number of return values. Got 2, but expected 3"},
		// No return has declared a count yet.
		{{}, "Incorrect number of return values. Got 2, but expected 0"},
	};
	for (const Case &c : cases)
	{
		FBody body(c.rets);
		TArray<FxExpression *> values = List({Int(1), Int(2)});
		EXPECT_FALSE(body.Resolve(Block({new FxReturnStatement(values, Here)})));
		auto messages = ParseMessages(body.Messages);
		ASSERT_EQ(messages.size(), 1u);
		EXPECT_EQ(messages[0].Text, c.message);
	}
}

//==========================================================================
//
// Struct locals
//
//==========================================================================

// What the struct's constructor and destructor saw, in order.
std::vector<std::pair<std::string, void *>> StructCalls;

// The one parameter is the struct's address, which is also that of its first field, the string
// Text; the constructor writes "made" there and records the address.
int RecordConstruction(VMValue *params, TArray<VMValue> &, int numparams, VMReturn *, int)
{
	EXPECT_EQ(numparams, 1);
	auto *text = static_cast<FString *>(params[0].a);
	*text = "made";
	StructCalls.emplace_back("ctor", params[0].a);
	return 0;
}

// Reading the text back as "made" shows that the storage the constructor wrote is still intact at
// destruction.
int RecordDestruction(VMValue *params, TArray<VMValue> &, int, VMReturn *, int)
{
	// The text the constructor left is still there.
	auto *text = static_cast<FString *>(params[0].a);
	StructCalls.emplace_back(std::string("dtor ") + text->GetChars(), params[0].a);
	return 0;
}

class StructLocalTest : public StatementTest
{
protected:
	// Each test gets a new TestPair with a string and an int field and native constructor and
	// destructor, and an empty call record.
	void SetUp() override
	{
		StatementTest::SetUp();
		StructCalls.clear();
		Pair = new PStruct(FName("TestPair"));
		Pair->AddField(FName("Text"), TypeString);
		Pair->AddField(FName("Count"), TypeSInt32);
		Pair->mConstructor = new VMNativeFunction(RecordConstruction, FName("PairCtor"));
		Pair->mDestructor = new VMNativeFunction(RecordDestruction, FName("PairDtor"));
	}
	FxLocalVariableDeclaration *Local(const char *name)
	{
		// No initializer, so only the struct's constructor sets the local up.
		return new FxLocalVariableDeclaration(Pair, FName(name), nullptr, 0, Here);
	}
	// The calls of one run by the order of construction: "ctor 0",
	// "dtor made 1", ... Both interpreters ran the function, the same way.
	static std::vector<std::string> Calls()
	{
		// Each run records its calls twice; the two halves must match by call name alone, since
		// the addresses differ, and the first half is kept.
		const size_t half = StructCalls.size() / 2;
		EXPECT_TRUE(std::equal(StructCalls.begin(), StructCalls.begin() + half, StructCalls.begin() + half,
		    StructCalls.end(), [](auto &x, auto &y) { return x.first == y.first; }));
		StructCalls.resize(half);
		std::vector<void *> made;
		std::vector<std::string> out;
		// Calls are renumbered by which construction made their address: construct at A, construct
		// at B, destroy B, destroy A becomes "ctor 0", "ctor 1", "dtor made 1", "dtor made 0".
		for (auto &[what, where] : StructCalls)
		{
			if (what == "ctor")
				made.push_back(where);
			auto found = std::find(made.begin(), made.end(), where);
			out.push_back(what + " " + std::to_string(found - made.begin()));
		}
		return out;
	}
	PStruct *Pair = nullptr;
};

TEST_F(StructLocalTest, ConstructedWhereDeclaredAndDestroyedAtBlockEnd)
{
	FBody body;
	auto *local = Local("pair");
	ASSERT_TRUE(body.Compile(Block({local, new FxMarker(1)})));
	// The one struct local sits at stack offset 0, and the frame's extra space is exactly the
	// struct's size.
	EXPECT_EQ(local->StackOffset, 0);
	EXPECT_EQ(body.Impl->ExtraSpace, int(Pair->Size));
	// Compiling ends with no struct local left live.
	EXPECT_EQ(body.Build.LiveStructLocals.Size(), 0u);
	// LF loads the register named fp, ADDA_RK adds constant offset 0 to it, PARAM passes the
	// result as a pointer and CALL_K calls the constructor with one parameter and no results; the
	// same three words after the marker call the destructor.
	const std::vector<int> call = {OP_ADDA_RK, OP_PARAM, OP_CALL_K};
	std::vector<int> expected = {OP_LF};
	expected.insert(expected.end(), call.begin(), call.end());
	expected.push_back(OP_NOP);
	expected.insert(expected.end(), call.begin(), call.end());
	expected.push_back(OP_RET);
	EXPECT_EQ(body.Ops(), expected);
	const auto &code = body.Build.Code;
	const int fp = code[0].a;
	EXPECT_EQ(code[1].b, fp);
	EXPECT_EQ(body.Build.IntConstants[code[1].c], 0);
	EXPECT_EQ(code[2].b, REGT_POINTER);
	EXPECT_EQ(code[2].c, code[1].a);
	EXPECT_EQ(code[3].b, 1);
	EXPECT_EQ(code[3].c, 0);
	EXPECT_EQ(body.Build.AddressConstants[code[3].a], Pair->mConstructor);
	EXPECT_EQ(body.Build.AddressTags[code[3].a], ATAG_OBJECT);
	EXPECT_EQ(body.Build.AddressConstants[code[7].a], Pair->mDestructor);

	// No return value, so REGT_NIL is given as the return type.
	body.Run({}, REGT_NIL);
	EXPECT_THAT(Calls(), testing::ElementsAre("ctor 0", "dtor made 0"));
}

// Each return destroys only the locals already constructed, innermost first: taking return 2
// destroys b and then a, and c is never constructed.
TEST_F(StructLocalTest, ReturnsDestroyInnermostFirst)
{
	// { a; if (f1) return 1; { b; if (f2) return 2; { c; if (f3) return 3; } } return 4; }
	FBody body({TypeSInt32});
	auto *f1 = body.Arg(TypeBool, "f1");
	auto *f2 = body.Arg(TypeBool, "f2");
	auto *f3 = body.Arg(TypeBool, "f3");
	auto *innermost = Block({Local("c"), new FxIfStatement(Use(f3), Return(Int(3)), nullptr, Here)});
	auto *middle = Block({Local("b"), new FxIfStatement(Use(f2), Return(Int(2)), nullptr, Here), innermost});
	auto *outer = Block({Local("a"), new FxIfStatement(Use(f1), Return(Int(1)), nullptr, Here), middle, Return(Int(4))});
	ASSERT_TRUE(body.Compile(outer)) << body.Messages;
	EXPECT_TRUE(WordsAreWellFormed(body.Build));
	struct Case
	{
		int f1, f2, f3, result;
		std::vector<std::string> calls;
	} cases[] = {
		{1, 0, 0, 1, {"ctor 0", "dtor made 0"}},
		{0, 1, 0, 2, {"ctor 0", "ctor 1", "dtor made 1", "dtor made 0"}},
		{0, 0, 1, 3, {"ctor 0", "ctor 1", "ctor 2", "dtor made 2", "dtor made 1", "dtor made 0"}},
		{0, 0, 0, 4, {"ctor 0", "ctor 1", "ctor 2", "dtor made 2", "dtor made 1", "dtor made 0"}},
	};
	for (const Case &c : cases)
	{
		StructCalls.clear();
		EXPECT_EQ(body.Run({VMValue(c.f1), VMValue(c.f2), VMValue(c.f3)}).D, c.result);
		EXPECT_EQ(Calls(), c.calls) << c.f1 << c.f2 << c.f3;
	}
}

TEST_F(StructLocalTest, WithoutFunctionsNothingIsCalled)
{
	Pair->mConstructor = nullptr;
	Pair->mDestructor = nullptr;
	FBody body;
	ASSERT_TRUE(body.Compile(Block({Local("pair"), Return()})));
	// With neither function set, only the frame load and the return remain.
	EXPECT_THAT(body.Ops(), testing::ElementsAre(OP_LF, OP_RET));
}

} // namespace

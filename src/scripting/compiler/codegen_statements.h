#pragma once
// Statements: lists, blocks with their local variables, if, the three
// loops, break and continue, and return. Each emits a fixed code shape;
// jumps are emitted with offset 0 and patched by whoever owns the target.

#include "scripting/compiler/codegen.h"
#include "scripting/compiler/codegen_locals.h"

class FxJumpStatement;

// Statements in source order.
class FxSequence : public FxExpression
{
public:
	explicit FxSequence(const FScriptPosition &pos) : FxExpression(EFX_Sequence, pos) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	bool CheckReturn() override;
	VMFunction *GetDirectFunction(const VersionInfo &ver) override;

	void Add(FxExpression *x)
	{
		if (x != nullptr)
			Statements.Push(x);
	}

	TDeletingArray<FxExpression *> Statements;

protected:
	// Every statement, even after a failure; false when one failed.
	bool ResolveStatements(FCompileContext &ctx);
	void EmitStatements(VMFunctionBuilder *build);
};

// A block: a list that owns the local variables declared in it.
class FxCompoundStatement : public FxSequence
{
public:
	explicit FxCompoundStatement(const FScriptPosition &pos) : FxSequence(pos) {}
	// Before the statements go: the declarations among them must not
	// reach back into this block's list.
	~FxCompoundStatement() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	// This block, then each one around it, then the function's arguments.
	FxLocalVariableDeclaration *FindLocalVariable(FName name, FCompileContext &ctx);
	// Whether this block itself declares the name.
	bool CheckLocalVariable(FName name);

	// Declared directly in this block, in order; not owned (they are also
	// statements of the block).
	TArray<FxLocalVariableDeclaration *> LocalVariables;
	FxCompoundStatement *OuterBlock = nullptr;
};

class FxIfStatement : public FxExpression
{
public:
	FxIfStatement(FxExpression *cond, FxExpression *then, FxExpression *elsebranch, const FScriptPosition &pos);
	~FxIfStatement() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	bool CheckReturn() override;

	FxExpression *Condition;
	FxExpression *ThenBranch;
	FxExpression *ElseBranch;
};

// While its parts resolve, a loop is both the innermost control statement
// and the innermost loop.
class FxLoopStatement : public FxExpression
{
public:
	~FxLoopStatement() override;
	FxExpression *Resolve(FCompileContext &ctx) final;
	// break to end, continue to start.
	void Backpatch(VMFunctionBuilder *build, unsigned start, unsigned end);

	// The breaks and continues of this loop, not of an inner one; not owned.
	TArray<FxJumpStatement *> PendingJumps;

protected:
	FxLoopStatement(EFxType kind, const FScriptPosition &pos) : FxExpression(kind, pos) { ValueType = TypeVoid; }
	virtual FxExpression *DoResolve(FCompileContext &ctx) = 0;
};

class FxWhileLoop : public FxLoopStatement
{
public:
	FxWhileLoop(FxExpression *condition, FxExpression *body, const FScriptPosition &pos);
	~FxWhileLoop() override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Condition;
	FxExpression *Body;

protected:
	FxExpression *DoResolve(FCompileContext &ctx) override;
};

class FxDoWhileLoop : public FxLoopStatement
{
public:
	FxDoWhileLoop(FxExpression *condition, FxExpression *body, const FScriptPosition &pos);
	~FxDoWhileLoop() override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Condition;
	FxExpression *Body;

protected:
	FxExpression *DoResolve(FCompileContext &ctx) override;
};

class FxForLoop : public FxLoopStatement
{
public:
	FxForLoop(FxExpression *init, FxExpression *condition, FxExpression *step, FxExpression *body,
	    const FScriptPosition &pos);
	~FxForLoop() override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Initializer;
	FxExpression *Condition;
	FxExpression *Step;
	FxExpression *Body;

protected:
	FxExpression *DoResolve(FCompileContext &ctx) override;
};

// break or continue, by the lexer's token code.
class FxJumpStatement : public FxExpression
{
public:
	FxJumpStatement(int token, const FScriptPosition &pos);
	// Takes itself off the list it joined, so that no loop or switch
	// patches a jump that is gone.
	~FxJumpStatement() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	int Keyword;
	// The emitted jump, patched by the loop or switch it leaves.
	unsigned JumpAddress = 0;
	// The PendingJumps or BreakJumps list the jump joined; not owned.
	TArray<FxJumpStatement *> *Owner = nullptr;
};

class FxReturnStatement : public FxExpression
{
public:
	// Takes the values over and leaves the list empty.
	FxReturnStatement(TArray<FxExpression *> &values, const FScriptPosition &pos);
	// One value, or none for null.
	FxReturnStatement(FxExpression *value, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	bool CheckReturn() override { return true; }
	VMFunction *GetDirectFunction(const VersionInfo &ver) override;

	TDeletingArray<FxExpression *> Values;

private:
	FxExpression *ResolveSeveral(FCompileContext &ctx);
};

// Whether a node can be left out without losing an effect: constants,
// variables and self, and conversions of them. Every other kind counts as
// having side effects.
bool HasNoSideEffects(FxExpression *x);

// The truth of a constant condition as the emitted test would see it: a
// NaN is true.
bool ConstantTruth(FxExpression *x);

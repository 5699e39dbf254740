#pragma once
// The switch statement: a chain of compare-and-jump instructions, then the
// body, in which the case labels only mark positions.

#include "scripting/compiler/codegen.h"

class FxJumpStatement;

// case value: or default: (no value).
class FxCaseStatement : public FxExpression
{
public:
	FxCaseStatement(FxExpression *cond, const FScriptPosition &pos) : FxExpression(EFX_CaseStatement, pos), Condition(cond) {}
	~FxCaseStatement() override { delete Condition; }
	FxExpression *Resolve(FCompileContext &ctx) override;

	FxExpression *Condition;
	// A name label's name index; an integer label's value.
	int LabelValue = 0;
};

class FxSwitchStatement : public FxExpression
{
public:
	struct CaseAddr
	{
		int Value;
		unsigned JumpAddress;
	};

	// Takes the statements over and leaves the list empty.
	FxSwitchStatement(FxExpression *cond, TArray<FxExpression *> &content, const FScriptPosition &pos);
	~FxSwitchStatement() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	bool CheckReturn() override;

	FxExpression *Condition;
	// The top-level statements of the body, labels included.
	TDeletingArray<FxExpression *> Statements;
	TArray<CaseAddr> CaseJumps;
	// The breaks that leave this switch; not owned.
	TArray<FxJumpStatement *> BreakJumps;

private:
	// The emitted body, kept until the switch goes: the loops around it
	// still patch the continues in it, and its block still releases the
	// locals declared in it.
	TDeletingArray<FxExpression *> EmittedBody;

	bool ResolveStatements(FCompileContext &ctx);
	FxExpression *Fold(FCompileContext &ctx);
	void EmitCompares(VMFunctionBuilder *build, int reg);
};

#pragma once
// Calls as written: by bare name, and on an object, Super or a type name.
// Resolving one decides what the call really is (a script or native
// function, a line special, a float operation, a class cast or one of the
// builtins) and puts that node in its place.

#include "scripting/compiler/codegen.h"

class FRandom;

class FxFunctionCall : public FxExpression
{
public:
	// Takes the arguments over; rngname, when not none, names the random
	// generator of a random builtin.
	FxFunctionCall(FName methodname, FName rngname, TArray<FxExpression *> &args, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;

	FName MethodName;
	FRandom *RNG;
	TDeletingArray<FxExpression *> ArgList;
};

class FxMemberFunctionCall : public FxExpression
{
public:
	// Takes the arguments over.
	FxMemberFunctionCall(FxExpression *self, FName methodname, TArray<FxExpression *> &args,
	    const FScriptPosition &pos);
	~FxMemberFunctionCall() override { delete Self; }
	FxExpression *Resolve(FCompileContext &ctx) override;

	FxExpression *Self;
	FName MethodName;
	TDeletingArray<FxExpression *> ArgList;
};

// Whether the callee may be called with the caller's self pointer; reports
// why not.
bool CheckFunctionCompatibility(FScriptPosition &scriptPosition, PFunction *caller, PFunction *callee);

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

private:
	// Where the method is looked up and how it is called.
	struct FCall
	{
		PStruct *Struct = nullptr;
		bool StaticOnly = false;  // through a type name: no self
		bool NoVirtual = false;
		bool ReadOnly = false;    // on a struct value that may not change
		bool ClassLookup = false; // on an object, where read-only is moot
	};

	// Each step below that fails has reported and deleted the node.
	FxExpression *Failed(const char *message);
	bool ResolveTypeName(FCompileContext &ctx, PStruct *named, FCall &call);
	// With handled set, the result is final: a builtin, or null.
	FxExpression *ResolveBuiltin(FCompileContext &ctx, bool &handled);
	bool ResolveDynArrayArguments(FCompileContext &ctx, PDynArray *array);
	bool ResolveObjectStruct(FCompileContext &ctx, FCall &call);
	FxExpression *ResolveMethod(FCompileContext &ctx, FCall &call);
};

// Whether the callee may be called with the caller's self pointer; reports
// why not.
bool CheckFunctionCompatibility(FScriptPosition &scriptPosition, PFunction *caller, PFunction *callee);

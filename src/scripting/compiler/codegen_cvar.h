#pragma once
// A console variable read by script code. The value is loaded from the
// variable's storage when the code runs, so later changes are seen.

#include "scripting/compiler/codegen.h"

class FBaseCVar;

class FxCVar : public FxExpression
{
public:
	FxCVar(FBaseCVar *var, const FScriptPosition &pos) : FxExpression(EFX_CVar, pos), CVar(var) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FBaseCVar *CVar;
};

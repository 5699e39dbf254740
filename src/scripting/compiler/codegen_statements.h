#pragma once
// Blocks and local-variable declarations, as far as the compile context
// reads them: a block's own declarations and the block around it.

#include "scripting/compiler/codegen.h"

class FxLocalVariableDeclaration : public FxExpression
{
public:
	FxLocalVariableDeclaration(PType *type, FName name, const FScriptPosition &pos)
	    : FxExpression(EFX_LocalVariableDeclaration, pos), Name(name)
	{
		ValueType = type;
	}

	FName Name;
};

class FxCompoundStatement : public FxExpression
{
public:
	explicit FxCompoundStatement(const FScriptPosition &pos) : FxExpression(EFX_Sequence, pos) {}

	// This block, then each one around it, then the function's arguments.
	FxLocalVariableDeclaration *FindLocalVariable(FName name, FCompileContext &ctx);

	// Declared directly in this block, in order; not owned.
	TArray<FxLocalVariableDeclaration *> LocalVariables;
	FxCompoundStatement *OuterBlock = nullptr;
};

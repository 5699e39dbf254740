#pragma once
// A named call argument, "name: value". The front ends make it; only a
// direct function call takes it apart, so anywhere else it is an error.

#include "scripting/compiler/codegen.h"

class FxNamedNode : public FxExpression
{
public:
	FxNamedNode(FName name, FxExpression *value, const FScriptPosition &pos)
	    : FxExpression(EFX_NamedNode, pos), name(name), value(value)
	{
	}
	~FxNamedNode() override { delete value; }
	FxExpression *Resolve(FCompileContext &ctx) override;

	FName name;
	FxExpression *value;
};

#pragma once
// Class references as values: conversions of names, strings and other
// class references to a class reference restricted to one class.

#include "scripting/compiler/codegen.h"

class FxClassTypeCast : public FxExpression
{
public:
	FxClassTypeCast(PClassPointer *dtype, FxExpression *x, bool isExplicit = false);
	~FxClassTypeCast() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;

	PClass *DestType;
	FxExpression *Operand;
	bool Explicit;
};

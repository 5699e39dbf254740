#pragma once
// Small steps that many expression nodes take while resolving and emitting.

#include "scripting/compiler/codegen.h"

constexpr double DegreesPerRadian = 57.29577951308232;

// Deletes a node that failed to resolve; the caller returns the null.
inline FxExpression *Fail(FxExpression *node)
{
	delete node;
	return nullptr;
}

// Takes a child out of its parent, which no longer deletes it.
inline FxExpression *Detach(FxExpression *&child)
{
	FxExpression *x = child;
	child = nullptr;
	return x;
}

// Resolves a child where it stands; false when it failed and is gone.
inline bool ResolveInPlace(FxExpression *&child, FCompileContext &ctx)
{
	child = child->Resolve(ctx);
	return child != nullptr;
}

// Puts a conversion of an operand in its place and resolves it.
inline bool Convert(FxExpression *&operand, FxExpression *conversion, FCompileContext &ctx)
{
	operand = conversion->Resolve(ctx);
	return operand != nullptr;
}

inline bool IsFloatScalar(PType *type)
{
	return type->VmRegKind == REGT_FLOAT && type->VmRegCount == 1;
}

inline bool IsVector(PType *type)
{
	return type == TypeVector2 || type == TypeVector3;
}

// The form of a two-operand instruction: its plain form, or the one that
// takes the first or the second operand as a constant.
inline int FormOf(int rr, const ExpEmit &op1, const ExpEmit &op2)
{
	return op1.Constant ? rr + 2 : op2.Constant ? rr + 1 : rr;
}

// The struct whose "self" the function being compiled takes, if any.
inline PStruct *SelfClassOf(FCompileContext &ctx)
{
	if (ctx.Function == nullptr || ctx.Function->VariantList.Size() == 0)
		return nullptr;
	return ctx.Function->VariantList[0].SelfStruct;
}

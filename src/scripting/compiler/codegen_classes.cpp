// Class-reference conversions as far as the general conversion hands work
// to them: the node is built, typed and its operand resolved; the lookups
// by name come with the class queries.

#include "scripting/compiler/codegen_classes.h"

#include "objects/dobjtype.h"

FxClassTypeCast::FxClassTypeCast(PClassPointer *dtype, FxExpression *x, bool isExplicit)
    : FxExpression(EFX_ClassTypeCast, x->Position), DestType(dtype->RestrictedTo), Operand(x), Explicit(isExplicit)
{
	ValueType = dtype;
}

FxExpression *FxClassTypeCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Operand = Operand->Resolve(ctx);
	if (Operand == nullptr)
	{
		delete this;
		return nullptr;
	}
	return this;
}

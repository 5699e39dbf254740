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

ExpEmit FxClassTypeCast::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxClassPtrCast::FxClassPtrCast(PClass *dtype, FxExpression *x)
    : FxExpression(EFX_ClassPtrCast, x->Position), DestType(dtype), Operand(x)
{
	ValueType = NewClassPointer(dtype);
}

FxExpression *FxClassPtrCast::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A class cast");
	delete this;
	return nullptr;
}

ExpEmit FxClassPtrCast::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxDynamicCast::FxDynamicCast(PClass *cls, FxExpression *x)
    : FxExpression(EFX_DynamicCast, x->Position), CastType(cls), Operand(x)
{
}

FxExpression *FxDynamicCast::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "A dynamic cast");
	delete this;
	return nullptr;
}

ExpEmit FxDynamicCast::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

FxTypeCheck::FxTypeCheck(FxExpression *left, FxExpression *right)
    : FxExpression(EFX_TypeCheck, left->Position), Left(left), Right(right)
{
	ValueType = TypeBool;
}

FxTypeCheck::~FxTypeCheck()
{
	delete Left;
	delete Right;
}

FxExpression *FxTypeCheck::Resolve(FCompileContext &)
{
	Position.Message(MSGSEV_Error, "%s cannot be compiled yet", "is");
	delete this;
	return nullptr;
}

ExpEmit FxTypeCheck::Emit(VMFunctionBuilder *)
{
	return ExpEmit();
}

void FxTypeCheck::EmitCompare(VMFunctionBuilder *, bool, TArray<unsigned> &, TArray<unsigned> &) {}

int BuiltinClassCast(VMValue *, TArray<VMValue> &, int, VMReturn *, int)
{
	return 0;
}

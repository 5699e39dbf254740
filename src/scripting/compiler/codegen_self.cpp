/*
 * Resolves self, super and class defaults against the function being compiled. self and super need
 * the function's first variant to have a self struct and fail with an error otherwise. self emits
 * register 0, optionally behind a run-time check against register 1 that aborts with a bad-self
 * error. super only passes that check and types itself as an error. Class defaults load an
 * object's class, then the default instance at a fixed offset.
 */
#include "scripting/compiler/codegen_self.h"

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_classqueries.h"

PStruct *FxSelf::SelfClass(FCompileContext &ctx)
{
	if (ctx.Function == nullptr || ctx.Function->VariantList.Size() == 0)
		return nullptr;
	return ctx.Function->VariantList[0].SelfStruct;
}

FxExpression *FxSelf::Resolve(FCompileContext &ctx)
{
	Resolved = true;
	PStruct *cls = SelfClass(ctx);
	if (cls == nullptr)
	{
		Position.Message(MSGSEV_Error, "self used outside of a member function");
		delete this;
		return nullptr;
	}
	ValueType = NewPointer(cls);
	return this;
}

ExpEmit FxSelf::Emit(VMFunctionBuilder *build)
{
	if (check)
	{
		// Self (register 0) must be the invoker (register 1).
		build->Emit(OP_BEQA_RR, CMP_CHECK, 0, 1);
		build->Emit(OP_JMP, 1);
		build->Emit(OP_THROW, 2, short(VMABORT_BAD_SELF));
	}
	return ExpEmit(0, REGT_POINTER, false, true);
}

FxExpression *FxSuper::Resolve(FCompileContext &ctx)
{
	Resolved = true;
	if (SelfClass(ctx) == nullptr)
	{
		Position.Message(MSGSEV_Error, "super used outside of a member function");
		delete this;
		return nullptr;
	}
	ValueType = TypeError;
	return this;
}

FxExpression *FxClassDefaults::Resolve(FCompileContext &ctx)
{
	Resolved = true;
	obj = obj->Resolve(ctx);
	if (obj == nullptr)
	{
		delete this;
		return nullptr;
	}
	// obj must be of pointer type; the result points to the same target, read-only.
	ValueType = NewPointer(static_cast<PPointer *>(obj->ValueType)->TargetType, true);
	return this;
}

ExpEmit FxClassDefaults::Emit(VMFunctionBuilder *build)
{
	ExpEmit ob = obj->Emit(build);
	ob.Free(build);
	ExpEmit meta(build, REGT_POINTER);
	build->Emit(OP_CLSS, meta.RegNumber, ob.RegNumber, 0);
	build->Emit(OP_LOS, meta.RegNumber, meta.RegNumber, int(build->GetConstantInt(ClassDefaultsOffset())));
	return meta;
}

#pragma once
// self and super: the object a method runs on, always in address
// register 0.

#include "scripting/compiler/codegen.h"

class FxSelf : public FxExpression
{
public:
	explicit FxSelf(const FScriptPosition &pos, bool deferredcheck = false)
	    : FxSelf(EFX_Self, pos, deferredcheck)
	{
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	// Code of another class than self's (a state of a weapon run by its
	// owner): self must be the invoker, or the function aborts.
	bool check;

protected:
	FxSelf(EFxType kind, const FScriptPosition &pos, bool deferredcheck)
	    : FxExpression(kind, pos), check(deferredcheck)
	{
	}
	// The class self points to; null outside a method.
	static PStruct *SelfClass(FCompileContext &ctx);
};

// Only the object of a member call, which it keeps from dispatching
// virtually.
class FxSuper : public FxSelf
{
public:
	explicit FxSuper(const FScriptPosition &pos) : FxSelf(EFX_Super, pos, false) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
};

// The defaults of self's class, read-only: the class of the object, then
// its default instance.
class FxClassDefaults : public FxExpression
{
public:
	FxClassDefaults(FxExpression *obj, const FScriptPosition &pos) : FxExpression(EFX_ClassDefaults, pos), obj(obj) {}
	~FxClassDefaults() override { delete obj; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *obj;
};

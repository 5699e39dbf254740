#pragma once
// Built-in functions that compile to a few instructions (absolute value,
// arc tangent, minimum and maximum, string and vector length, unit vector)
// or to one call of a native the compiler makes itself (the random draws).
// Every draw comes from a named generator so that sequences repeat in
// demos, savegames and network games.

#include "core/m_random.h"
#include "scripting/compiler/codegen.h"
#include "scripting/vm/vm.h"

class PSymbolVMFunction;

// The native of a compiler builtin, made on first use and kept as a symbol
// of the root namespace.
PSymbolVMFunction *LookupBuiltinNative(FName funcname, VMNativeCall func);
// Pushes one call parameter; returns the number of registers it takes.
int EmitCallParameter(VMFunctionBuilder *build, FxExpression *operand, const FScriptPosition &pos);

int BuiltinRandom(VMValue *param, TArray<VMValue> &defaultparam, int numparam, VMReturn *ret, int numret);
int BuiltinFRandom(VMValue *param, TArray<VMValue> &defaultparam, int numparam, VMReturn *ret, int numret);

class FxAbs : public FxExpression
{
public:
	explicit FxAbs(FxExpression *v);
	~FxAbs() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Operand;
};

// atan2 in degrees.
class FxATan2 : public FxExpression
{
public:
	FxATan2(FxExpression *y, FxExpression *x, const FScriptPosition &pos)
	    : FxExpression(EFX_ATan2, pos), YValue(y), XValue(x)
	{
	}
	~FxATan2() override
	{
		delete YValue;
		delete XValue;
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	// The operand's value in a float register.
	ExpEmit ToReg(VMFunctionBuilder *build, FxExpression *val);

	FxExpression *YValue;
	FxExpression *XValue;
};

class FxMinMax : public FxExpression
{
public:
	// Takes the choices over; the caller's entries become null.
	FxMinMax(TArray<FxExpression *> &expr, FName type, const FScriptPosition &pos);
	~FxMinMax() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	TArray<FxExpression *> Choices;
	FName Which;
};

class FxStrLen : public FxExpression
{
public:
	explicit FxStrLen(FxExpression *operand) : FxExpression(EFX_StrLen, operand->Position), Operand(operand) {}
	~FxStrLen() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Operand;
};

// Length or Unit of a vector.
class FxVectorBuiltin : public FxExpression
{
public:
	FxVectorBuiltin(FxExpression *self, FName name)
	    : FxExpression(EFX_VectorBuiltin, self->Position), Function(name), Operand(self)
	{
	}
	~FxVectorBuiltin() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FName Function;
	FxExpression *Operand;
};

// An integer in [min, max], or 0 to 255 without bounds.
class FxRandom : public FxExpression
{
public:
	FxRandom(FRandom *rng, FxExpression *mi, FxExpression *ma, const FScriptPosition &pos, bool nowarn);
	~FxRandom() override
	{
		delete MinValue;
		delete MaxValue;
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	PPrototype *ReturnProto() override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	bool TailCall = false;
	FRandom *Generator;
	FxExpression *MinValue;
	FxExpression *MaxValue;

protected:
	FxRandom(EFxType kind, FRandom *rng, const FScriptPosition &pos);
	// The call of the native with the given parameters after the generator.
	ExpEmit EmitDraw(VMFunctionBuilder *build, FxExpression *first, FxExpression *second, bool isfloat);
};

// A float in [min, max), or in [0, 1) without bounds.
class FxFRandom : public FxRandom
{
public:
	FxFRandom(FRandom *rng, FxExpression *mi, FxExpression *ma, const FScriptPosition &pos);
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// One of the choices, by a draw.
class FxRandomPick : public FxExpression
{
public:
	FxRandomPick(FRandom *rng, TArray<FxExpression *> &expr, bool floaty, const FScriptPosition &pos, bool nowarn);
	~FxRandomPick() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FRandom *Generator;
	TArray<FxExpression *> Choices;
};

// The difference of two masked random bytes.
class FxRandom2 : public FxRandom
{
public:
	FxRandom2(FRandom *rng, FxExpression *m, const FScriptPosition &pos, bool nowarn);
	~FxRandom2() override { delete Mask; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Mask;
};

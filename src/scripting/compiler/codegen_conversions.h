#pragma once
// Conversion nodes: one per target kind, each owning the converted
// operand. A constant operand folds, so a converted constant is again a
// constant.

#include "scripting/compiler/codegen.h"

// The base of the conversions: one owned operand.
class FxConversion : public FxExpression
{
public:
	~FxConversion() override { delete Operand; }

	FxExpression *Operand;

protected:
	FxConversion(EFxType kind, FxExpression *operand, PType *type)
	    : FxExpression(kind, operand != nullptr ? operand->Position : FScriptPosition(FString(), 0)), Operand(operand)
	{
		ValueType = type;
	}
	// Steps every conversion starts with: false when the node is gone. An
	// operand left without a value type (an earlier error put a placeholder
	// in its place) cannot be converted: that is reported as failure, the
	// conversion's message for an operand it cannot take.
	bool ResolveOperand(FCompileContext &ctx, const char *failure);
	// The operand takes the node's place.
	FxExpression *ReplacedByOperand();
	// The operand, with this node's type, takes its place.
	FxExpression *Retyped();
	FxExpression *ReplacedBy(FxExpression *replacement);
	FxExpression *Failed(const char *message);
};

class FxBoolCast : public FxConversion
{
public:
	FxBoolCast(FxExpression *x, bool needvalue = true) : FxConversion(EFX_BoolCast, x, TypeBool), NeedValue(needvalue) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no) override;

	bool NeedValue;
};

class FxIntCast : public FxConversion
{
public:
	FxIntCast(FxExpression *x, bool nowarn, bool explicitly = false)
	    : FxConversion(EFX_IntCast, x, TypeSInt32), NoWarn(nowarn), Explicit(explicitly)
	{
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	bool NoWarn;
	bool Explicit;
};

class FxFloatCast : public FxConversion
{
public:
	explicit FxFloatCast(FxExpression *x) : FxConversion(EFX_FloatCast, x, TypeFloat64) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxNameCast : public FxConversion
{
public:
	FxNameCast(FxExpression *x, bool allowclassname = false)
	    : FxConversion(EFX_NameCast, x, TypeName), AllowClassName(allowclassname)
	{
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	bool AllowClassName;
};

class FxStringCast : public FxConversion
{
public:
	explicit FxStringCast(FxExpression *x) : FxConversion(EFX_StringCast, x, TypeString) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxColorCast : public FxConversion
{
public:
	explicit FxColorCast(FxExpression *x) : FxConversion(EFX_ColorCast, x, TypeColor) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxSoundCast : public FxConversion
{
public:
	explicit FxSoundCast(FxExpression *x) : FxConversion(EFX_SoundCast, x, TypeSound) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// Never stays in a resolved tree: a font constant or the operand itself.
class FxFontCast : public FxConversion
{
public:
	explicit FxFontCast(FxExpression *x) : FxConversion(EFX_FontCast, x, TypeFont) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
};

// Makes a value of any type a value of the given type: picks the
// conversion, accepts the value as it is, or reports why it cannot.
// Never stays in a resolved tree.
class FxTypeCast : public FxConversion
{
public:
	FxTypeCast(FxExpression *x, PType *type, bool nowarn, bool explicitly = false)
	    : FxConversion(EFX_TypeCast, x, type), NoWarn(nowarn), Explicit(explicitly)
	{
	}
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *) override { return ExpEmit(); }

	bool NoWarn;
	bool Explicit;

private:
	// The operand leaves this node for the given conversion, resolved.
	FxExpression *HandedTo(FCompileContext &ctx, FxExpression *(*make)(FxExpression *, FxTypeCast *));
	FxExpression *ToStateLabel(FCompileContext &ctx);
	FxExpression *Impossible();
};

#pragma once
// Constant nodes: literals, named constants and the results of folding.
// A constant is resolved from the start.

#include "scripting/compiler/codegen.h"

class FFont;
class FSoundID;
struct FState;

class FxConstant : public FxExpression
{
public:
	FxConstant(bool val, const FScriptPosition &pos) : FxConstant(TypeBool, pos) { value.Int = val; }
	FxConstant(int val, const FScriptPosition &pos) : FxConstant(TypeSInt32, pos) { value.Int = val; }
	FxConstant(double val, const FScriptPosition &pos) : FxConstant(TypeFloat64, pos) { value.Float = val; }
	FxConstant(FName val, const FScriptPosition &pos) : FxConstant(TypeName, pos) { value.Int = val.GetIndex(); }
	FxConstant(const FString &str, const FScriptPosition &pos) : FxExpression(EFX_Constant, pos)
	{
		value.SetString(str);
		ValueType = TypeString;
		Resolved = true;
	}
	FxConstant(FSoundID val, const FScriptPosition &pos);
	// A class reference: the descriptor with the class-pointer type it has.
	FxConstant(PClass *cls, PClassPointer *type, const FScriptPosition &pos) : FxConstant(type, pos)
	{
		value.pointer = cls;
	}
	FxConstant(FState *state, const FScriptPosition &pos) : FxConstant(TypeState, pos) { value.pointer = state; }
	FxConstant(FFont *font, const FScriptPosition &pos) : FxConstant(TypeFont, pos) { value.pointer = font; }
	// The null pointer.
	explicit FxConstant(const FScriptPosition &pos) : FxConstant(TypeNullPtr, pos) { value.pointer = nullptr; }
	FxConstant(const ExpVal &val, const FScriptPosition &pos) : FxExpression(EFX_Constant, pos), value(val)
	{
		ValueType = val.Type;
		Resolved = true;
	}
	// A sound index, a class descriptor with its class-pointer type, a state
	// or a font: a typed integer or pointer.
	static FxConstant *MakeTyped(PType *type, int val, const FScriptPosition &pos);
	static FxConstant *MakeTyped(PType *type, void *ptr, const FScriptPosition &pos);

	// The constant a named constant symbol stands for; null after an error.
	static FxExpression *MakeConstant(PSymbol *sym, const FScriptPosition &pos);

	bool isConstant() const override { return true; }
	ExpEmit Emit(VMFunctionBuilder *build) override;

	ExpVal GetValue() const { return value; }

	ExpVal value;

private:
	// Numbers and pointers only: a string value needs SetString.
	FxConstant(PType *type, const FScriptPosition &pos) : FxExpression(EFX_Constant, pos)
	{
		value.Type = type;
		ValueType = type;
		Resolved = true;
	}
};

// The value of a node that isConstant() (only FxConstant is).
inline const ExpVal &ConstantValue(FxExpression *x)
{
	return static_cast<FxConstant *>(x)->value;
}

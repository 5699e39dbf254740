#pragma once
// Class references as values: conversions of names, strings and other
// class references to a class reference restricted to one class, checked
// down-casts of class references and of objects, and the is test.

#include "scripting/compiler/codegen.h"
#include "scripting/vm/vm.h"

class FxClassTypeCast : public FxExpression
{
public:
	FxClassTypeCast(PClassPointer *dtype, FxExpression *x, bool isExplicit = false);
	~FxClassTypeCast() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	PClass *DestType;
	FxExpression *Operand;
	bool Explicit;
};

// A class reference to a narrower one: checked when the code runs.
class FxClassPtrCast : public FxExpression
{
public:
	FxClassPtrCast(PClass *dtype, FxExpression *x);
	~FxClassPtrCast() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	PClass *DestType;
	FxExpression *Operand;
};

// An object as one of class CastType, or null when it is of another.
class FxDynamicCast : public FxExpression
{
public:
	FxDynamicCast(PClass *cls, FxExpression *x);
	~FxDynamicCast() override { delete Operand; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	PClass *CastType;
	FxExpression *Operand;
};

// left is right: an object, or a class reference, of the class right or a
// descendant.
class FxTypeCheck : public FxExpression
{
public:
	FxTypeCheck(FxExpression *left, FxExpression *right);
	~FxTypeCheck() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
	void EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &patchspots_yes,
	    TArray<unsigned> &patchspots_no) override;

	FxExpression *Left;
	FxExpression *Right;
	bool ClassCheck = false;

private:
	// The cast instruction; the register holds the operand when it passed
	// and null otherwise.
	ExpEmit EmitCommon(VMFunctionBuilder *build);
};

// The first parameter when it is the second class or descends from it,
// else null.
int BuiltinClassCast(VMValue *param, TArray<VMValue> &defaultparam, int numparam, VMReturn *ret, int numret);

#pragma once
// Objects and their classes: creating an object of a class, the class of
// an object, the parent of a class and the defaults of an actor class.

#include "scripting/compiler/codegen.h"

class FxNew : public FxExpression
{
public:
	explicit FxNew(FxExpression *v);
	~FxNew() override { delete val; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *val;
	PFunction *CallingFunction = nullptr;
};

class FxGetClass : public FxExpression
{
public:
	explicit FxGetClass(FxExpression *self);
	~FxGetClass() override { delete Self; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Self;
};

class FxGetParentClass : public FxExpression
{
public:
	explicit FxGetParentClass(FxExpression *self);
	~FxGetParentClass() override { delete Self; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Self;
};

class FxGetDefaultByType : public FxExpression
{
public:
	explicit FxGetDefaultByType(FxExpression *self);
	~FxGetDefaultByType() override { delete Self; }
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *Self;
};

// Where the parent class and the default instance lie in a class
// descriptor, for code that loads them.
int ClassParentOffset();
int ClassDefaultsOffset();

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

// A query about the object or class Self.
class FxClassQuery : public FxExpression
{
public:
	~FxClassQuery() override { delete Self; }

	FxExpression *Self;

protected:
	FxClassQuery(EFxType kind, FxExpression *self) : FxExpression(kind, self->Position), Self(self) {}
	// Resolves Self; false after the node deleted itself.
	bool ResolveSelf(FCompileContext &ctx);
};

class FxGetClass : public FxClassQuery
{
public:
	explicit FxGetClass(FxExpression *self);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxGetParentClass : public FxClassQuery
{
public:
	explicit FxGetParentClass(FxExpression *self);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

class FxGetDefaultByType : public FxClassQuery
{
public:
	explicit FxGetDefaultByType(FxExpression *self);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// Where the parent class and the default instance lie in a class
// descriptor, for code that loads them.
int ClassParentOffset();
int ClassDefaultsOffset();

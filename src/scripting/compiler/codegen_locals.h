#pragma once
// Local variables: their declarations (also the function's arguments),
// their uses, and constant arrays kept in the function's constant pools.
// A variable of a register type lives in registers of the builder; a struct
// or fixed array lives in the frame's extra space behind FramePointer.

#include "scripting/compiler/codegen.h"

class FxCompoundStatement;

class FxLocalVariableDeclaration : public FxExpression
{
public:
	FxLocalVariableDeclaration(PType *type, FName name, FxExpression *initval, int varflags,
	    const FScriptPosition &pos);
	// Takes itself off its block's list, so that no block releases a
	// declaration a fold removed.
	~FxLocalVariableDeclaration() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	// The build list gives each argument its registers before the body
	// emits.
	void SetReg(ExpEmit reginfo) { RegNumber = reginfo.RegNumber; }
	// The end of the variable's block: registers back, a struct destroyed.
	void Release(VMFunctionBuilder *build);
	// Calls a struct's constructor or destructor with the local's address.
	void EmitStructCall(VMFunctionBuilder *build, VMFunction *func);
	// Whether the local is a struct on the extra stack whose destructor has
	// to run when it goes.
	bool HasStructDestructor() const;

	FName Name;
	FxExpression *InitialValue;
	int VarFlags;
	int RegCount;
	// The byte offset in the extra space; for a constant array the pool
	// index of its first element. -1 for none.
	int StackOffset = -1;
	int RegNumber = -1;
	// The block whose LocalVariables list this declaration; not owned.
	FxCompoundStatement *OwnerBlock = nullptr;

protected:
	FxLocalVariableDeclaration(EFxType kind, PType *type, FName name, int varflags, const FScriptPosition &pos);

private:
	// The struct the local is, when it is exactly a struct on the extra stack.
	PStruct *ExtraStackStruct() const;
	void EmitInitialValue(VMFunctionBuilder *build);
	bool CheckNameInBlock(FCompileContext &ctx);

protected:
	void JoinBlock(FxCompoundStatement *block);
};

// A read-only list of constants of one element type.
class FxStaticArray : public FxLocalVariableDeclaration
{
public:
	// Takes the values over and leaves the list empty.
	FxStaticArray(PType *elementtype, FName name, TArray<FxExpression *> &values, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	PType *ElementType;
	TDeletingArray<FxExpression *> Values;
};

// A use of a local variable or argument.
class FxLocalVariable : public FxExpression
{
public:
	FxLocalVariable(FxLocalVariableDeclaration *decl, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxLocalVariableDeclaration *Declaration; // not owned
	bool AddressTaken = false;
	// Registers past the first (a vector's component); for an out
	// variable a byte offset from the address it holds.
	int RegisterOffset = 0;
};

// A use of a constant array: its first element's pool index.
class FxStaticArrayVariable : public FxExpression
{
public:
	FxStaticArrayVariable(FxStaticArray *decl, const FScriptPosition &pos);
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxStaticArray *Declaration; // not owned
	bool AddressTaken = false;
};

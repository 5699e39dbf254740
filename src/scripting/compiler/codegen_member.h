#pragma once
// Fields: of an object through a pointer, of a struct value, and of a
// struct local in the frame's stack area. Chains of struct members fold
// into one field at the summed offset, so that they load with one word.

#include "scripting/compiler/codegen.h"

class PField;

class FxMemberBase : public FxExpression
{
public:
	FxMemberBase(EFxType kind, PField *field, const FScriptPosition &pos);
	int GetBitValue() override;

	PField *membervar;
	bool AddressRequested = false;
	bool AddressWritable = true;
	int BarrierSide = -1; // the play/ui side the access chain ends on
};

class FxStructMember : public FxMemberBase
{
public:
	FxStructMember(FxExpression *object, PField *field, const FScriptPosition &pos);
	~FxStructMember() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	FxExpression *classx;

protected:
	FxStructMember(EFxType kind, FxExpression *object, PField *field, const FScriptPosition &pos);

private:
	FxExpression *Failed();
	// A member of a struct value held in a vector or colour local.
	FxExpression *ResolveLocalComponent(FCompileContext &ctx);
	// The holder is itself a field: its field becomes this member's.
	FxExpression *FoldIntoHolder(FCompileContext &ctx);
};

class FxClassMember : public FxStructMember
{
public:
	FxClassMember(FxExpression *object, PField *field, const FScriptPosition &pos)
	    : FxStructMember(EFX_ClassMember, object, field, pos)
	{
	}
};

// A struct local in the frame's extra space; owns the unnamed field that
// places it.
class FxStackVariable : public FxMemberBase
{
public:
	FxStackVariable(PType *type, int offset, const FScriptPosition &pos);
	~FxStackVariable() override;
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;

	// Replaces the owned field by one made for a fold.
	void ReplaceField(PField *field);
};

// An engine global: the field's offset is its absolute address.
class FxGlobalVariable : public FxMemberBase
{
public:
	FxGlobalVariable(PField *field, const FScriptPosition &pos) : FxMemberBase(EFX_GlobalVariable, field, pos) {}
	FxExpression *Resolve(FCompileContext &ctx) override;
	bool RequestAddress(FCompileContext &ctx, bool *writable) override;
	ExpEmit Emit(VMFunctionBuilder *build) override;
};

// The flags of the code accessing a member: its function's, with a
// virtual-scope function taking its class's side.
int AccessingFlags(FCompileContext &ctx);
// Whether the member kind holds a field that a fold may replace.
bool IsFieldHolder(FxExpression *x);
// A field the compiler makes to read part of a member in its place:
// unnamed, kept by the collector.
PField *FoldedField(PType *type, uint32_t flags, uintptr_t offset, int bit);

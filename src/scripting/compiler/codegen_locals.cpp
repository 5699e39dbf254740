/*
 * Manages local variables from declaration to end of block. Resolve gives a declaration its type:
 * an auto type is taken from the initializer, a struct or other non-register type gets room in the
 * implementation's extra stack, and any other initializer is cast to the declared type. The
 * declaration then joins the current block's LocalVariables list. Emit gives a register variable
 * its registers, or runs a struct's constructor and records it in LiveStructLocals. Release, at
 * the end of the block, hands the registers back or runs the destructor. FxLocalVariable uses read
 * the declaration's registers directly, or go through the stored address for out variables.
 * Constant arrays put their values in the constant pools and are used by pool index.
 */
#include "scripting/compiler/codegen_locals.h"

#include <cassert>

#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/compiler/codegen_statements.h"

namespace
{

// A Vector2 takes two registers and a Vector3 three; every other type takes one.
int RegCountOf(PType *type)
{
	return type == TypeVector2 ? 2 : type == TypeVector3 ? 3 : 1;
}

// Pointers to what is no collected object carry no object tag.
uint8_t AddressTagFor(PType *type)
{
	return type->VmLoadOp == OP_LP ? ATAG_PLAIN : ATAG_OBJECT;
}

// The function whose frame holds the extra space.
VMScriptFunction *ImplementationOf(FCompileContext &ctx)
{
	// Only a script function's frame has extra space, so the first variant's implementation must
	// be a non-native function.
	assert(ctx.Function != nullptr && ctx.Function->VariantList.Size() != 0);
	VMFunction *impl = ctx.Function->VariantList[0].Impl;
	assert(impl != nullptr && !(impl->VarFlags & VFLAG_Native));
	return static_cast<VMScriptFunction *>(impl);
}

// The widths a local never has: small integers and single floats widen.
PType *WidenedForLocal(PType *type)
{
	// A small integer such as a byte becomes a 32-bit int, and a 32-bit float becomes a double, so
	// an auto local from such an initializer gets a full register type.
	if (type->isNumeric() && type->VmRegKind == REGT_INT && type->Align <= 3)
		return TypeSInt32;
	if (type->VmRegKind == REGT_FLOAT && type->VmRegCount == 1 && type->Align <= 7)
		return TypeFloat64;
	return type;
}

} // namespace

//==========================================================================
//
// Declarations
//
//==========================================================================

FxLocalVariableDeclaration::FxLocalVariableDeclaration(PType *type, FName name, FxExpression *initval, int varflags,
    const FScriptPosition &pos)
    : FxLocalVariableDeclaration(EFX_LocalVariableDeclaration, type, name, varflags, pos)
{
	InitialValue = initval;
}

FxLocalVariableDeclaration::FxLocalVariableDeclaration(EFxType kind, PType *type, FName name, int varflags,
    const FScriptPosition &pos)
    : FxExpression(kind, pos), Name(name), InitialValue(nullptr), VarFlags(varflags), RegCount(RegCountOf(type))
{
	// RegCount follows the declared type; Resolve recomputes it for an auto type once that type is
	// known.
	ValueType = type;
}

FxLocalVariableDeclaration::~FxLocalVariableDeclaration()
{
	delete InitialValue;
	if (OwnerBlock == nullptr)
		return;
	// An index at or past Size means the declaration is not in the list.
	const unsigned index = OwnerBlock->LocalVariables.Find(this);
	if (index < OwnerBlock->LocalVariables.Size())
		OwnerBlock->LocalVariables.Delete(index);
}

void FxLocalVariableDeclaration::JoinBlock(FxCompoundStatement *block)
{
	OwnerBlock = block;
	block->LocalVariables.Push(this);
}

bool FxLocalVariableDeclaration::CheckNameInBlock(FCompileContext &ctx)
{
	// Only this block: an inner declaration may shadow an outer one.
	for (FxLocalVariableDeclaration *decl : ctx.Block->LocalVariables)
	{
		if (decl->Name == Name)
		{
			Position.Message(MSGSEV_Error, "Local variable %s already defined", Name.GetChars());
			decl->Position.Message(MSGSEV_Error, "Original definition is here ");
			return false;
		}
	}
	return true;
}

FxExpression *FxLocalVariableDeclaration::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// A declaration needs a block to register in; without one it cannot be released.
	if (ctx.Block == nullptr)
	{
		Position.Message(MSGSEV_Error, "Variable declaration outside compound statement");
		return Fail(this);
	}
	if (ValueType == TypeAuto)
	{
		if (InitialValue == nullptr)
		{
			Position.Message(MSGSEV_Error, "Automatic type deduction requires an initializer for variable %s",
			    Name.GetChars());
			return Fail(this);
		}
		// An auto type depends on the initializer, so the initializer is resolved here before any
		// type is fixed. A struct value (REGT_NIL) gives nothing to deduce.
		InitialValue = InitialValue->Resolve(ctx);
		if (InitialValue == nullptr)
			return Fail(this);
		if (InitialValue->ValueType->VmRegKind == REGT_NIL)
		{
			Position.Message(MSGSEV_Error, "Cannot initialize non-scalar variable %s here", Name.GetChars());
			return Fail(this);
		}
		// The value keeps its own type; the move or load widens it.
		ValueType = WidenedForLocal(InitialValue->ValueType);
		RegCount = RegCountOf(ValueType);
	}
	else if (ValueType->VmRegKind == REGT_NIL)
	{
		// A negative offset means the extra space would grow past MAX_EXTRA_SPACE. Such a variable
		// also takes no initializer.
		StackOffset = ImplementationOf(ctx)->AllocExtraStack(ValueType);
		if (StackOffset < 0)
		{
			Position.Message(MSGSEV_Error, "Local variables of function %s are too large (more than %u bytes)",
			    ctx.Function->Ident.GetChars(), unsigned(VMScriptFunction::MAX_EXTRA_SPACE));
			return Fail(this);
		}
		if (InitialValue != nullptr)
		{
			Position.Message(MSGSEV_Error, "Cannot initialize non-scalar variable %s here", Name.GetChars());
			return Fail(this);
		}
	}
	else if (InitialValue != nullptr)
	{
		// The initializer is converted to the declared type; if the conversion fails, the
		// declaration fails too.
		InitialValue = (new FxTypeCast(InitialValue, ValueType, false, false))->Resolve(ctx);
		if (InitialValue == nullptr)
			return Fail(this);
	}
	// An unnamed declaration skips the duplicate check, so several unnamed ones can share a block.
	if (Name != NAME_None && !CheckNameInBlock(ctx))
		return Fail(this);
	// The declaration joins the block only after every check has passed, so a failed one is never
	// released.
	JoinBlock(ctx.Block);
	return this;
}

PStruct *FxLocalVariableDeclaration::ExtraStackStruct() const
{
	// A static array's StackOffset is a pool index, not stack space, so it never counts as a
	// struct here.
	if (ValueType->VmRegKind != REGT_NIL || StackOffset < 0 || Kind == EFX_StaticArray)
		return nullptr;
	return exact_cast<PStruct>(ValueType);
}

bool FxLocalVariableDeclaration::HasStructDestructor() const
{
	PStruct *type = ExtraStackStruct();
	return type != nullptr && type->mDestructor != nullptr;
}

void FxLocalVariableDeclaration::EmitStructCall(VMFunctionBuilder *build, VMFunction *func)
{
	assert(StackOffset >= 0);
	ExpEmit address(build, REGT_POINTER);
	// The address is the frame pointer plus StackOffset. It is passed as the only parameter, and
	// the call expects no results.
	build->Emit(OP_ADDA_RK, address.RegNumber, build->FramePointer.RegNumber, int(build->GetConstantInt(StackOffset)));
	build->Emit(OP_PARAM, 0, REGT_POINTER, address.RegNumber);
	build->Emit(OP_CALL_K, int(build->GetConstantAddress(func, ATAG_OBJECT)), 1, 0);
	address.Free(build);
}

void FxLocalVariableDeclaration::EmitInitialValue(VMFunctionBuilder *build)
{
	ExpEmit value = InitialValue->Emit(build);
	// A register type above REGT_POINTER has no value that can be stored in a variable.
	if (value.RegType > REGT_POINTER)
	{
		Position.Message(MSGSEV_Error, "Attempted to assign a non-value");
		return;
	}
	// A constant's emit gives a pool index, not a register. A fresh register is loaded from the
	// pool: by value when the expression is known constant, or else from the index it returned.
	if (value.Constant)
	{
		ExpEmit reg(build, value.RegType);
		RegNumber = reg.RegNumber;
		const bool known = InitialValue->isConstant();
		const ExpVal &val = known ? ConstantValue(InitialValue) : ExpVal();
		switch (value.RegType)
		{
		case REGT_INT:
			build->Emit(OP_LK, RegNumber, short(known ? build->GetConstantInt(val.GetInt()) : value.RegNumber));
			break;
		case REGT_FLOAT:
			build->Emit(OP_LKF, RegNumber, short(known ? build->GetConstantFloat(val.GetFloat()) : value.RegNumber));
			break;
		case REGT_STRING:
			build->Emit(OP_LKS, RegNumber, short(known ? build->GetConstantString(val.GetString()) : value.RegNumber));
			break;
		default:
			build->Emit(OP_LKA, RegNumber,
			    short(known ? build->GetConstantAddress(val.GetPointer(), AddressTagFor(ValueType)) : value.RegNumber));
			break;
		}
		return;
	}
	if (value.Fixed)
	{
		// Another variable: this one gets its own copy.
		ExpEmit reg(build, value.RegType, value.RegCount);
		RegNumber = reg.RegNumber;
		build->Emit(ValueType->VmMoveOp, RegNumber, value.RegNumber, 0);
		return;
	}
	// A temporary's registers are taken over without a move; Release frees them at the end of the
	// block.
	RegNumber = value.RegNumber;
}

ExpEmit FxLocalVariableDeclaration::Emit(VMFunctionBuilder *build)
{
	// A struct lives in the extra space, not in registers. It is constructed where it is declared
	// and stays in LiveStructLocals until Release removes it.
	if (ValueType->VmRegKind == REGT_NIL)
	{
		if (PStruct *type = ExtraStackStruct())
		{
			if (type->mConstructor != nullptr)
				EmitStructCall(build, type->mConstructor);
			if (type->mDestructor != nullptr)
				build->LiveStructLocals.Push(this);
		}
		return ExpEmit();
	}
	// An argument already holds registers from SetReg, so it gets none here.
	if (InitialValue != nullptr)
	{
		EmitInitialValue(build);
	}
	else if (RegNumber == -1)
	{
		// Not cleared: a frame starts zeroed, and a reused register keeps
		// what the last statement left.
		if (VarFlags & VFLAG_Out)
			RegNumber = ExpEmit(build, REGT_POINTER).RegNumber;
		else
			RegNumber = ExpEmit(build, ValueType->VmRegKind, RegCount).RegNumber;
	}
	return ExpEmit();
}

void FxLocalVariableDeclaration::Release(VMFunctionBuilder *build)
{
	// A register variable frees RegCount registers of its kind, starting at RegNumber.
	if (RegNumber != -1)
	{
		ExpEmit regs(RegNumber, ValueType->VmRegKind);
		regs.RegCount = uint8_t(RegCount);
		regs.Free(build);
		return;
	}
	if (ExtraStackStruct() == nullptr)
		return;
	// The destructor runs before the local leaves LiveStructLocals.
	if (HasStructDestructor())
		EmitStructCall(build, static_cast<PStruct *>(ValueType)->mDestructor);
	const unsigned index = build->LiveStructLocals.Find(this);
	if (index < build->LiveStructLocals.Size())
		build->LiveStructLocals.Delete(index);
}

//==========================================================================
//
// Uses
//
//==========================================================================

FxLocalVariable::FxLocalVariable(FxLocalVariableDeclaration *decl, const FScriptPosition &pos)
    : FxExpression(EFX_LocalVariable, pos), Declaration(decl)
{
	ValueType = decl->ValueType;
}

FxExpression *FxLocalVariable::Resolve(FCompileContext &)
{
	Resolved = true;
	return this;
}

bool FxLocalVariable::RequestAddress(FCompileContext &ctx, bool *writable)
{
	AddressTaken = true;
	if (writable != nullptr)
		*writable = !ctx.CheckWritable(Declaration->VarFlags);
	return true;
}

ExpEmit FxLocalVariable::Emit(VMFunctionBuilder *build)
{
	// A plain local is used in place: its own registers, offset by RegisterOffset, with no move.
	// The kind comes from the declared type and the count from this use's type. For example, .z of
	// a Vector3 at f4 is f6 with a count of one.
	const int base = Declaration->RegNumber;
	if (!(Declaration->VarFlags & VFLAG_Out))
	{
		ExpEmit own(base + RegisterOffset, Declaration->ValueType->VmRegKind, false, true);
		own.RegCount = ValueType->VmRegCount;
		own.Target = AddressTaken;
		return own;
	}
	// An out variable holds the address of the caller's value.
	if (AddressTaken)
	{
		// With no offset, the held pointer register is the address itself; otherwise ADDA forms a
		// new address from it.
		if (RegisterOffset == 0)
			return ExpEmit(base, REGT_POINTER, false, true);
		ExpEmit address(build, REGT_POINTER);
		build->Emit(OP_ADDA_RK, address.RegNumber, base, int(build->GetConstantInt(RegisterOffset)));
		return address;
	}
	ExpEmit value(build, ValueType->VmRegKind, ValueType->VmRegCount);
	// The value is loaded through the held address; for example, .y of an out Vector3 reads a
	// float at the address plus 8.
	build->Emit(ValueType->VmLoadOp, value.RegNumber, base, int(build->GetConstantInt(RegisterOffset)));
	return value;
}

//==========================================================================
//
// Constant arrays
//
//==========================================================================

FxStaticArray::FxStaticArray(PType *elementtype, FName name, TArray<FxExpression *> &values, const FScriptPosition &pos)
    : FxLocalVariableDeclaration(EFX_StaticArray, NewArray(elementtype, values.Size()), name,
          VFLAG_Static | VFLAG_ReadOnly, pos),
      ElementType(elementtype)
{
	// The values move into the base TArray, so Values owns and later deletes them.
	static_cast<TArray<FxExpression *> &>(Values) = std::move(values);
}

FxExpression *FxStaticArray::Resolve(FCompileContext &ctx)
{
	// Once only: its block lists it when it resolves.
	if (Resolved)
		return this;
	Resolved = true;
	if (ctx.Block == nullptr)
	{
		Position.Message(MSGSEV_Error, "Variable declaration outside compound statement");
		return Fail(this);
	}
	bool fail = false;
	// Every value is checked before failing, so each bad initializer is reported.
	for (FxExpression *&value : Values)
	{
		value = (new FxTypeCast(value, ElementType, false, false))->Resolve(ctx);
		if (value == nullptr)
		{
			fail = true;
		}
		else if (!value->isConstant())
		{
			Position.Message(MSGSEV_Error, "Initializer must be constant");
			fail = true;
		}
	}
	if (fail)
		return Fail(this);
	// Element types that need no registers, such as structs, have no pool to live in.
	if (ElementType->VmRegKind == REGT_NIL)
	{
		Position.Message(MSGSEV_Error, "Invalid type for constant array");
		return Fail(this);
	}
	JoinBlock(ctx.Block);
	return this;
}

ExpEmit FxStaticArray::Emit(VMFunctionBuilder *build)
{
	const unsigned count = Values.Size();
	// Each register kind has its own pool. StackOffset keeps the first element's pool index, and
	// the values take consecutive slots from there.
	switch (ElementType->VmRegKind)
	{
	case REGT_INT:
	{
		TArray<int> konst;
		for (FxExpression *value : Values)
			konst.Push(ConstantValue(value).GetInt());
		StackOffset = int(build->AllocConstantsInt(count, konst.Data()));
		break;
	}
	case REGT_FLOAT:
	{
		TArray<double> konst;
		for (FxExpression *value : Values)
			konst.Push(ConstantValue(value).GetFloat());
		StackOffset = int(build->AllocConstantsFloat(count, konst.Data()));
		break;
	}
	case REGT_STRING:
	{
		// A name constant gives its text.
		TArray<FString> konst;
		for (FxExpression *value : Values)
			konst.Push(ConstantValue(value).GetString());
		StackOffset = int(build->AllocConstantsString(count, konst.Data()));
		break;
	}
	default:
	{
		TArray<void *> konst;
		for (FxExpression *value : Values)
			konst.Push(ConstantValue(value).GetPointer());
		StackOffset = int(build->AllocConstantsAddress(count, konst.Data(), AddressTagFor(ElementType)));
		break;
	}
	}
	return ExpEmit();
}

FxStaticArrayVariable::FxStaticArrayVariable(FxStaticArray *decl, const FScriptPosition &pos)
    : FxExpression(EFX_StaticArrayVariable, pos), Declaration(decl)
{
	ValueType = decl->ValueType;
}

FxExpression *FxStaticArrayVariable::Resolve(FCompileContext &)
{
	Resolved = true;
	return this;
}

bool FxStaticArrayVariable::RequestAddress(FCompileContext &, bool *writable)
{
	AddressTaken = true;
	if (writable != nullptr)
		*writable = false;
	return true;
}

ExpEmit FxStaticArrayVariable::Emit(VMFunctionBuilder *)
{
	// The use is a constant whose index is the array's first pool slot, in the pool of the
	// element's register kind.
	return ExpEmit(Declaration->StackOffset, Declaration->ElementType->VmRegKind, true);
}

#include "scripting/compiler/codegen_arrayelement.h"

#include <cassert>

#include "objects/symbols.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_member.h"

namespace
{

// Makes field the one the holder reads.
void SetHolderField(FxExpression *holder, PField *field)
{
	if (holder->Kind == EFX_StackVariable)
		static_cast<FxStackVariable *>(holder)->ReplaceField(field);
	else
		static_cast<FxMemberBase *>(holder)->membervar = field;
}

// The plain constant loads, OP_LK to OP_LKA, and their register-indexed
// forms follow the register sets.
int ConstantLoadOp(int first, int regtype)
{
	return first + (regtype & REGT_TYPE);
}

} // namespace

FxArrayElement::FxArrayElement(FxExpression *base, FxExpression *index)
    : FxExpression(EFX_ArrayElement, base->Position), Array(base), index(index)
{
}

FxArrayElement::~FxArrayElement()
{
	delete Array;
	delete index;
}

FxExpression *FxArrayElement::Failed(const char *message)
{
	if (message != nullptr)
		Position.Message(MSGSEV_Error, "%s", message);
	delete this;
	return nullptr;
}

PArray *FxArrayElement::ArrayType() const
{
	PType *type = Array->ValueType;
	if (arrayispointer)
		type = static_cast<PPointer *>(type)->TargetType;
	return static_cast<PArray *>(type);
}

FxExpression *FxArrayElement::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Array = Array->Resolve(ctx);
	index = index->Resolve(ctx);
	if (Array == nullptr || index == nullptr)
		return Failed();
	if (index->ValueType->VmRegKind == REGT_FLOAT && index->ValueType->VmRegCount == 1)
	{
		index = (new FxIntCast(index, ctx.FromDecorate))->Resolve(ctx);
		if (index == nullptr)
			return Failed();
	}
	if (!index->ValueType->isNumeric() || index->ValueType->VmRegKind != REGT_INT)
		return Failed("Array index must be integer");

	PType *type = Array->ValueType;
	if (auto *dyn = dyn_cast<PDynArray>(type))
	{
		Array->ValueType = NewPointer(NewResizableArray(dyn->ItemType));
		arrayispointer = true;
	}
	else if (type->IsKindOf(RUNTIME_CLASS(PArray)))
	{
	}
	else if (auto *ptr = dyn_cast<PPointer>(type); ptr != nullptr && ptr->TargetType != nullptr &&
	         ptr->TargetType->IsKindOf(RUNTIME_CLASS(PArray)))
	{
		arrayispointer = true;
	}
	else
	{
		return Failed("'[]' can only be used with arrays.");
	}
	PArray *arraytype = ArrayType();

	if (arrayispointer && arraytype->IsKindOf(RUNTIME_CLASS(PResizableArray)))
	{
		if (!IsFieldHolder(Array))
			return Failed("Invalid resizable array");
		// The count follows the data pointer. An engine global's offset is
		// its address, which needs the pointer's width.
		SizeAddr = intptr_t(static_cast<FxMemberBase *>(Array)->membervar->FieldOffset + sizeof(void *));
		ValueType = arraytype->ItemType;
		if (!Array->RequestAddress(ctx, &AddressWritable))
			return Failed("Unable to dereference array.");
		return this;
	}

	if (index->isConstant())
	{
		// Compared unsigned, so that a negative index is out of bounds too;
		// through a pointer as well, since no run-time test follows.
		const unsigned at = unsigned(ConstantValue(index).GetInt());
		if (at >= arraytype->ItemCount)
			return Failed("Array index out of bounds");
		if (!arrayispointer && IsFieldHolder(Array))
		{
			PField *field = static_cast<FxMemberBase *>(Array)->membervar;
			auto *element = new PField(NAME_None, arraytype->ItemType, field->FieldFlags,
			    field->FieldOffset + uintptr_t(at) * arraytype->ItemStride);
			SetHolderField(Array, element);
			FxExpression *holder = Array;
			Array = nullptr;
			holder->Resolved = false;
			delete this;
			return holder->Resolve(ctx);
		}
	}
	ValueType = arraytype->ItemType;
	if (!Array->RequestAddress(ctx, &AddressWritable))
		return Failed("Unable to dereference array.");
	return this;
}

bool FxArrayElement::RequestAddress(FCompileContext &, bool *writable)
{
	AddressRequested = true;
	if (writable != nullptr)
		*writable = AddressWritable;
	return true;
}

ExpEmit FxArrayElement::Emit(VMFunctionBuilder *build)
{
	if (SizeAddr >= 0)
	{
		const bool held = OperandsHeld;
		if (!held)
			HoldOperands(build);
		ExpEmit element = LocateDynamicElement(build);
		if (!held)
			ReleaseOperands(build);
		return element;
	}
	PArray *arraytype = ArrayType();
	ExpEmit start = Array->Emit(build);
	if (index->isConstant())
		return EmitConstantIndex(build, arraytype, start, ExpEmit());
	return EmitVariableIndex(build, arraytype, start, ExpEmit(), index->Emit(build));
}

void FxArrayElement::HoldOperands(VMFunctionBuilder *build)
{
	assert(SizeAddr >= 0 && !OperandsHeld);
	// The address of the array's record stays put while the elements move.
	HeldRecord = Array->Emit(build);
	HeldIndex = ExpEmit();
	if (!index->isConstant())
	{
		ExpEmit ix = index->Emit(build);
		if (ix.Fixed)
		{
			// A variable's own register may change before the element is
			// reached; the index is the value it had here.
			ExpEmit copy(build, REGT_INT);
			build->Emit(OP_MOV, copy.RegNumber, ix.RegNumber, 0);
			ix = copy;
		}
		HeldIndex = ix;
	}
	OperandsHeld = true;
}

void FxArrayElement::ReleaseOperands(VMFunctionBuilder *build)
{
	assert(OperandsHeld);
	HeldIndex.Free(build);
	HeldRecord.Free(build);
	OperandsHeld = false;
}

ExpEmit FxArrayElement::LocateDynamicElement(VMFunctionBuilder *build)
{
	// The data pointer and the count are read only now, after everything
	// that could grow, clear or move the array has run.
	PArray *arraytype = ArrayType();
	ExpEmit data(build, REGT_POINTER);
	build->Emit(OP_LP, data.RegNumber, HeldRecord.RegNumber, int(build->GetConstantInt(0)));
	ExpEmit bound(build, REGT_INT);
	build->Emit(TypeUInt32->VmLoadOp, bound.RegNumber, HeldRecord.RegNumber,
	    int(build->GetConstantInt(int(sizeof(void *)))));
	if (index->isConstant())
		return EmitConstantIndex(build, arraytype, data, bound);
	// Marked fixed so that scaling and freeing leave the held register as
	// it is for a second use.
	ExpEmit ix = HeldIndex;
	ix.Fixed = true;
	return EmitVariableIndex(build, arraytype, data, bound, ix);
}

ExpEmit FxArrayElement::EmitConstantIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound)
{
	PType *element = arraytype->ItemType;
	const int at = ConstantValue(index).GetInt();
	const int offset = at * int(arraytype->ItemStride);
	if (SizeAddr >= 0)
	{
		ExpEmit indexreg(build, REGT_INT);
		build->EmitLoadInt(indexreg.RegNumber, at);
		build->Emit(OP_BOUND_R, indexreg.RegNumber, bound.RegNumber, 0);
		indexreg.Free(build);
		bound.Free(build);
	}
	if (AddressRequested)
	{
		if (at == 0)
			return start;
		ExpEmit to = start.Fixed ? ExpEmit(build, REGT_POINTER) : start;
		build->Emit(OP_ADDA_RK, to.RegNumber, start.RegNumber, int(build->GetConstantInt(offset)));
		return to;
	}
	if (start.Constant)
	{
		ExpEmit to(build, start.RegType);
		build->Emit(ConstantLoadOp(OP_LK, start.RegType), to.RegNumber, short(start.RegNumber + at));
		return to;
	}
	start.Free(build);
	ExpEmit to(build, element->VmRegKind, element->VmRegCount);
	build->Emit(element->VmLoadOp, to.RegNumber, start.RegNumber, int(build->GetConstantInt(offset)));
	return to;
}

ExpEmit FxArrayElement::EmitVariableIndex(VMFunctionBuilder *build, PArray *arraytype, ExpEmit start, ExpEmit bound,
    ExpEmit ix)
{
	PType *element = arraytype->ItemType;
	if (SizeAddr >= 0)
	{
		build->Emit(OP_BOUND_R, ix.RegNumber, bound.RegNumber, 0);
		bound.Free(build);
	}
	else if (arraytype->ItemCount < 65536)
	{
		build->Emit(OP_BOUND, ix.RegNumber, short(arraytype->ItemCount));
	}
	else
	{
		build->Emit(OP_BOUND_K, ix.RegNumber, short(build->GetConstantInt(int(arraytype->ItemCount))));
	}

	if (start.Constant)
	{
		// The pool holds the elements from the start's entry on. A base
		// beyond the 8-bit operand is added to the index first, never into
		// a variable's own register.
		int base = start.RegNumber;
		if (base >= 256)
		{
			ExpEmit sum = ix.Fixed ? ExpEmit(build, REGT_INT) : ix;
			build->Emit(OP_ADD_RK, sum.RegNumber, ix.RegNumber, int(build->GetConstantInt(base)));
			ix = sum;
			base = 0;
		}
		ix.Free(build);
		ExpEmit to(build, start.RegType);
		build->Emit(ConstantLoadOp(OP_LK_R, start.RegType), to.RegNumber, ix.RegNumber, base);
		return to;
	}

	const unsigned size = arraytype->ItemStride;
	if (size > 1)
	{
		unsigned shift = 1;
		while ((1u << shift) < size)
			++shift;
		ExpEmit scaled = ix.Fixed ? ExpEmit(build, REGT_INT) : ix;
		if ((1u << shift) == size)
			build->Emit(OP_SLL_RI, scaled.RegNumber, ix.RegNumber, int(shift));
		else
			build->Emit(OP_MUL_RK, scaled.RegNumber, ix.RegNumber, int(build->GetConstantInt(int(size))));
		ix = scaled;
	}
	ix.Free(build);
	start.Free(build);
	if (AddressRequested)
	{
		ExpEmit to(build, REGT_POINTER);
		build->Emit(OP_ADDA_RR, to.RegNumber, start.RegNumber, ix.RegNumber);
		return to;
	}
	ExpEmit to(build, element->VmRegKind, element->VmRegCount);
	build->Emit(element->VmLoadOp + 1, to.RegNumber, start.RegNumber, ix.RegNumber);
	return to;
}

/*
 * Compiles assignments and the increment and decrement operators into VM instructions. FxAssign
 * resolves its destination, then its source, converts the source to the destination's type and
 * asks for the destination's address; when emitting, it either writes straight into the
 * destination register or stores through an address, using a single-bit store for flag fields. In
 * a compound assignment, the source tree holds an FxAssignSelf that reads the current destination
 * value through the DestinationEmit the FxAssign keeps while it emits. FxMultiAssign turns each
 * result of a call into an unnamed local and one FxAssign per destination. A destination that is a
 * dynamic array element is handled in a fixed order: its operands are held, the source is emitted,
 * and the element is found again before the store.
 */
#include "scripting/compiler/codegen_assign.h"

#include "core/sc_man.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_locals.h"
#include "scripting/compiler/codegen_statements.h"

namespace
{

// The plain constant loads, OP_LK to OP_LKA, follow the register sets.
int ConstantLoadOp(int regtype)
{
	// Masking with REGT_TYPE leaves only the register set bits, so flag bits set on a register
	// type do not shift the opcode.
	return OP_LK + (regtype & REGT_TYPE);
}

// A constant in the pool, moved into a register of its set so that it
// can be stored.
ExpEmit LoadedConstant(VMFunctionBuilder *build, const ExpEmit &konst)
{
	// konst.RegNumber is an index into the constant pool, not a register. Store instructions take
	// a register, so the constant is first loaded into a fresh register of the same set.
	ExpEmit reg(build, konst.RegType);
	build->Emit(ConstantLoadOp(konst.RegType), reg.RegNumber, short(konst.RegNumber));
	return reg;
}

// Loads the value at address + 0, or the one bit of the flag byte.
void EmitLoadThrough(VMFunctionBuilder *build, PType *type, int bit, const ExpEmit &to, const ExpEmit &address)
{
	// A negative bit means a whole value, loaded from offset constant 0. Otherwise OP_LBIT tests
	// one mask bit; bit 3, for example, gives mask 8.
	if (bit < 0)
		build->Emit(type->VmLoadOp, to.RegNumber, address.RegNumber, int(build->GetConstantInt(0)));
	else
		build->Emit(OP_LBIT, to.RegNumber, address.RegNumber, 1 << bit);
}

// Mirrors EmitLoadThrough: a whole-value store at offset 0, or OP_SBIT, which writes only the
// masked bit of the flag byte.
void EmitStoreThrough(VMFunctionBuilder *build, PType *type, int bit, const ExpEmit &address, const ExpEmit &value)
{
	if (bit < 0)
		build->Emit(type->VmStoreOp, address.RegNumber, value.RegNumber, int(build->GetConstantInt(0)));
	else
		build->Emit(OP_SBIT, address.RegNumber, value.RegNumber, 1 << bit);
}

// ++ and -- change a register in place or into another one.
void EmitStep(VMFunctionBuilder *build, PType *type, int token, int to, int from)
{
	// Float operands add or subtract a pooled 1.0 constant; integer operands use the immediate
	// form of OP_ADDI.
	const bool up = token == TK_Incr;
	if (type->VmRegKind == REGT_FLOAT)
		build->Emit(up ? OP_ADDF_RK : OP_SUBF_RK, to, from, int(build->GetConstantFloat(1.0)));
	else
		build->Emit(OP_ADDI, to, from, up ? 1 : 255);
}

// What both forms of ++ and -- check of their operand; false after an
// error.
bool CheckStepOperand(FCompileContext &ctx, FxExpression *node, FxExpression *operand, int token, bool *writable)
{
	PType *type = operand->ValueType;
	// Bool passes the numeric test, so it is rejected by name after it; writability is checked
	// last because it needs the address request.
	if (!type->isNumeric())
	{
		node->Position.Message(MSGSEV_Error, "Numeric type expected");
		return false;
	}
	if (type == TypeBool)
	{
		node->Position.Message(MSGSEV_Error, "%s is not allowed on type bool", FScanner::TokenName(token).GetChars());
		return false;
	}
	// A failed address request and a read-only operand give the same error; writable receives what
	// RequestAddress reports.
	if (!operand->RequestAddress(ctx, writable) || !*writable)
	{
		node->Position.Message(MSGSEV_Error, "Expression must be a modifiable value");
		return false;
	}
	return true;
}

// The resolve of both forms: the node itself, or null when it failed
// and is gone.
FxExpression *ResolveStep(FCompileContext &ctx, FxExpression *node, FxExpression *&operand, int token, bool *writable)
{
	// operand refers to the node's own field, so the resolved operand (or null) is stored where
	// the node's destructor will delete it. A failure therefore frees everything once.
	node->Resolved = true;
	operand = operand->Resolve(ctx);
	if (operand != nullptr)
	{
		// The node takes its operand's type, so ++ on a double yields a double.
		node->ValueType = operand->ValueType;
		if (CheckStepOperand(ctx, node, operand, token, writable))
			return node;
	}
	delete node;
	return nullptr;
}

} // namespace

//==========================================================================
//
// Assignment
//
//==========================================================================

FxAssign::FxAssign(FxExpression *dest, FxExpression *src, bool compound)
    : FxExpression(EFX_Assign, dest->Position), Destination(dest), Source(src), IsCompound(compound)
{
}

// The assignment owns both sides; FxMultiAssign relies on this when it hands each resolved
// destination to an FxAssign.
FxAssign::~FxAssign()
{
	delete Destination;
	delete Source;
}

// Deletes this node, so a caller must return the null it gives back at once and touch no member
// afterwards.
FxExpression *FxAssign::Failed(const char *message)
{
	Position.Message(MSGSEV_Error, "%s", message);
	delete this;
	return nullptr;
}

bool FxAssign::ConvertSource(FCompileContext &ctx)
{
	PType *dest = Destination->ValueType;
	PType *src = Source->ValueType;
	FxExpression *conversion;
	// Numeric pairs choose a cast by the destination: bool gets FxBoolCast, a non-integer register
	// set gets FxFloatCast, and the rest get FxIntCast. For example, an int assigned to a double
	// gets FxFloatCast.
	if (dest->isNumeric() && src->isNumeric())
	{
		if (dest == src)
			return true;
		if (dest == TypeBool)
			conversion = new FxBoolCast(Source, true);
		else if (dest->VmRegKind != REGT_INT)
			conversion = new FxFloatCast(Source);
		else
			conversion = new FxIntCast(Source, ctx.FromDecorate, false);
	}
	else if (dest == src)
	{
		// Identical non-numeric types need no cast, but arrays and structs are refused; only the
		// two vector structs are copied as values.
		if (dest->IsKindOf(RUNTIME_CLASS(PArray)))
		{
			Position.Message(MSGSEV_Error, "Cannot assign arrays");
			return false;
		}
		if (dest->IsKindOf(RUNTIME_CLASS(PStruct)) && dest != TypeVector2 && dest != TypeVector3)
		{
			Position.Message(MSGSEV_Error, "Struct assignment not implemented yet");
			return false;
		}
		return true;
	}
	else if (src->GetClass() == RUNTIME_CLASS(PNativeStruct) && dest->IsKindOf(RUNTIME_CLASS(PPointer)) &&
	    static_cast<PPointer *>(dest)->TargetType == src)
	{
		// A native struct value stands for its address.
		bool ignored;
		// The native struct is used by address, and relabelling its type as the pointer type makes
		// the store treat it as a pointer value. Whether the request succeeds is not checked.
		Source->RequestAddress(ctx, &ignored);
		Source->ValueType = dest;
		return true;
	}
	else
	{
		conversion = new FxTypeCast(Source, dest, false, false);
	}
	// The cast wraps the old Source, so Source becomes the resolved cast; on null, Resolve deletes
	// the whole assignment.
	Source = conversion->Resolve(ctx);
	return Source != nullptr;
}

FxExpression *FxAssign::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (Destination != nullptr)
		Destination = Destination->Resolve(ctx);
	if (Destination == nullptr)
	{
		delete this;
		return nullptr;
	}
	// ValueType must be set before Source resolves, because an FxAssignSelf inside a compound
	// source copies Assignment->ValueType in its own Resolve.
	ValueType = Destination->ValueType;
	Source = Source->Resolve(ctx);
	if (Source == nullptr)
	{
		delete this;
		return nullptr;
	}
	// A compound operation on a bool destination needs a bool source, so b |= 1 is refused before
	// any conversion.
	if (IsCompound && ValueType == TypeBool && Source->ValueType != TypeBool)
		return Failed("Invalid modify/assign operation with a boolean operand");
	if (!ConvertSource(ctx))
	{
		delete this;
		return nullptr;
	}
	// The address is requested only after conversion succeeded; DestinationWritable receives the
	// writability that RequestAddress reports.
	if (!Destination->RequestAddress(ctx, &DestinationWritable) || !DestinationWritable)
		return Failed("Expression must be a modifiable value");
	// Kept for EmitStore and FxAssignSelf, where a negative value selects whole-value loads and
	// stores.
	BitNumber = Destination->GetBitValue();
	return this;
}

void FxAssign::EmitStore(VMFunctionBuilder *build, const ExpEmit &dest, const ExpEmit &value)
{
	EmitStoreThrough(build, Destination->ValueType, BitNumber, dest, value);
}

ExpEmit FxAssign::EmitToDynamicElement(VMFunctionBuilder *build, FxArrayElement *element, FxPreIncrDecr *step)
{
	// Holding the element's operands in registers lets element->Emit compute the address again
	// after the source has run.
	element->HoldOperands(build);
	if (step != nullptr)
		step->EmitHeldStep(build);
	ExpEmit result;
	// The held operands let the step write the element before the source is evaluated, matching
	// the order of ++arr[i] = value.
	if (IsCompound)
	{
		// The source reads the current value first; the element is found
		// again below, since the rest of the source may have moved it.
		DestinationEmit = element->Emit(build);
		result = Source->Emit(build);
		DestinationEmit.Free(build);
		DestinationEmit = ExpEmit();
	}
	else
	{
		result = Source->Emit(build);
	}
	// The store below needs a register, not a pool index.
	if (result.Constant)
		result = LoadedConstant(build, result);
	ExpEmit dest = element->Emit(build);
	EmitStore(build, dest, result);
	dest.Free(build);
	element->ReleaseOperands(build);
	// The value register is not freed here; the caller owns it as the value of the assignment.
	return result;
}

ExpEmit FxAssign::Emit(VMFunctionBuilder *build)
{
	// An element of a dynamic array always takes the held-operand path, whether or not a step
	// comes first.
	if (Destination->Kind == EFX_ArrayElement && static_cast<FxArrayElement *>(Destination)->IsDynamic())
		return EmitToDynamicElement(build, static_cast<FxArrayElement *>(Destination), nullptr);
	if (Destination->Kind == EFX_PreIncrDecr)
	{
		// ++arr[i] = value: the step, then the source, then the element
		// found again.
		auto *step = static_cast<FxPreIncrDecr *>(Destination);
		if (FxArrayElement *element = step->DynamicElementAddressed())
			return EmitToDynamicElement(build, element, step);
	}
	ExpEmit dest = Destination->Emit(build);
	// Set before the source emits, so an FxAssignSelf in a compound source sees the destination.
	DestinationEmit = dest;
	ExpEmit result;
	// Integer constants skip the source's own emission: EmitLoadInt puts the value straight into
	// the target register, or into a temporary that is then stored.
	if (Source->isConstant() && Source->ValueType->VmRegKind == REGT_INT)
	{
		// An integer constant goes straight into the register: OP_LI for
		// small values.
		const int value = ConstantValue(Source).GetInt();
		// A Target destination is the variable's own register, so loading into it completes the
		// assignment without any store.
		if (dest.Target)
		{
			build->EmitLoadInt(dest.RegNumber, value);
			result = ExpEmit(dest.RegNumber, dest.RegType, false, true);
		}
		else
		{
			result = ExpEmit(build, REGT_INT);
			build->EmitLoadInt(result.RegNumber, value);
			EmitStore(build, dest, result);
		}
	}
	else
	{
		result = Source->Emit(build);
		if (dest.Target)
		{
			// A constant result still names a pool slot, so it is loaded into the destination
			// register; any other result is copied with the type's move opcode.
			if (result.Constant)
				build->Emit(ConstantLoadOp(result.RegType), dest.RegNumber, short(result.RegNumber));
			else
				build->Emit(Source->ValueType->VmMoveOp, dest.RegNumber, result.RegNumber, 0);
		}
		else
		{
			if (result.Constant)
				result = LoadedConstant(build, result);
			EmitStore(build, dest, result);
		}
	}
	// Only the destination is released; result stays live as the value of the expression.
	dest.Free(build);
	return result;
}

//==========================================================================
//
// The current value of a compound assignment's destination
//
//==========================================================================

FxExpression *FxAssignSelf::Resolve(FCompileContext &)
{
	Resolved = true;
	// Copies the type from the owning assignment, which FxAssign::Resolve sets before it resolves
	// the source that contains this node.
	ValueType = Assignment->ValueType;
	return this;
}

ExpEmit FxAssignSelf::Emit(VMFunctionBuilder *build)
{
	// Valid only while the owning FxAssign is emitting its source; outside that window
	// DestinationEmit is empty.
	const ExpEmit &dest = Assignment->DestinationEmit;
	// A register variable is read in place, with no copy.
	if (dest.Target)
		return dest;
	// Otherwise the value is loaded through the kept address, using the assignment's BitNumber so
	// a flag field reads only its bit.
	ExpEmit value(build, ValueType->VmRegKind, ValueType->VmRegCount);
	EmitLoadThrough(build, ValueType, Assignment->BitNumber, value, dest);
	return value;
}

//==========================================================================
//
// Multiple assignment
//
//==========================================================================

FxMultiAssign::FxMultiAssign(TArray<FxExpression *> &dests, FxExpression *call, const FScriptPosition &pos)
    : FxExpression(EFX_MultiAssign, pos), Temporaries(new FxCompoundStatement(pos)), Call(call)
{
	// Destinations is a TDeletingArray; the cast reaches its TArray base so the caller's list can
	// be moved in.
	static_cast<TArray<FxExpression *> &>(Destinations) = std::move(dests);
	// The caller's list is left empty, so it no longer holds the moved destinations.
	dests.Clear();
}

FxMultiAssign::~FxMultiAssign()
{
	delete Temporaries;
	delete Call;
}

FxExpression *FxMultiAssign::Failed()
{
	delete this;
	return nullptr;
}

FxExpression *FxMultiAssign::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	Call = Call->Resolve(ctx);
	if (Call == nullptr)
		return Failed();
	if (Call->Kind != EFX_VMFunctionCall)
	{
		Call->Position.Message(MSGSEV_Error, "Function call expected on right side of multi-assigment");
		return Failed();
	}
	auto *call = static_cast<FxVMFunctionCall *>(Call);
	// Return types come from the first variant's prototype. Extra returns are allowed: three
	// returns and two destinations gives WantedResults 2 below.
	const TArray<PType *> &rets = call->Function->VariantList[0].Prototype->RetTypes;
	if (rets.Size() < Destinations.Size())
	{
		Call->Position.Message(MSGSEV_Error, "Insufficient returns in function %s", call->Function->Ident.GetChars());
		return Failed();
	}
	for (unsigned i = 0; i < Destinations.Size(); ++i)
	{
		// Each destination gets an unnamed local of the matching return type. Temporaries owns the
		// declaration, and LocalVarContainer keeps it so Emit can patch its register.
		auto *decl = new FxLocalVariableDeclaration(rets[i], NAME_None, nullptr, 0, Position);
		decl->NeedResult = false;
		Temporaries->Add(decl);
		LocalVarContainer.Push(decl);
		FxExpression *dest = Destinations[i]->Resolve(ctx);
		// The slot is cleared because the resolved destination now belongs to the FxAssign built
		// below, or it has already been freed by a failed resolve.
		Destinations[i] = nullptr;
		if (dest == nullptr)
			return Failed();
		// Each local is cast to its destination's type, so a returned int can be assigned to a
		// double destination.
		auto *value = new FxTypeCast(new FxLocalVariable(decl, dest->Position), dest->ValueType, false, false);
		auto *assign = new FxAssign(dest, value);
		assign->NeedResult = false;
		Temporaries->Add(assign);
	}
	// Resolving the block resolves the declarations and assignments in the order they were added,
	// so each declaration comes before the assignment that reads it.
	FxExpression *temps = Temporaries->Resolve(ctx);
	Temporaries = static_cast<FxCompoundStatement *>(temps);
	if (temps == nullptr)
		return Failed();
	call->WantedResults = int(Destinations.Size());
	ValueType = TypeVoid;
	return this;
}

ExpEmit FxMultiAssign::Emit(VMFunctionBuilder *build)
{
	auto *call = static_cast<FxVMFunctionCall *>(Call);
	// The call must be emitted first so that ResultRegisters is filled before the locals are bound
	// to it.
	Call->Emit(build);
	// The temporaries are the result registers; the block gives them back.
	for (unsigned i = 0; i < LocalVarContainer.Size(); ++i)
		LocalVarContainer[i]->RegNumber = call->ResultRegisters[i].RegNumber;
	// Clearing the list leaves the result registers to the locals alone; the block releases them
	// when it ends.
	call->ResultRegisters.Clear();
	Temporaries->Emit(build);
	return ExpEmit();
}

//==========================================================================
//
// ++ and --
//
//==========================================================================

FxPreIncrDecr::FxPreIncrDecr(FxExpression *operand, int token)
    : FxExpression(EFX_PreIncrDecr, operand->Position), Operator(token), Operand(operand)
{
}

FxPreIncrDecr::~FxPreIncrDecr()
{
	delete Operand;
}

FxExpression *FxPreIncrDecr::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	// OperandWritable is kept on the node so that a later RequestAddress can report the operand's
	// writability.
	return ResolveStep(ctx, this, Operand, Operator, &OperandWritable);
}

bool FxPreIncrDecr::RequestAddress(FCompileContext &, bool *writable)
{
	// Taking the address of ++x makes Emit return the operand's location instead of the stepped
	// value.
	AddressTaken = true;
	if (writable != nullptr)
		*writable = OperandWritable;
	return true;
}

FxArrayElement *FxPreIncrDecr::DynamicElementAddressed() const
{
	// Returns the element only when both hold: the address was taken and the operand is a dynamic
	// element. Otherwise it returns null and FxAssign uses its ordinary path.
	if (!AddressTaken || Operand->Kind != EFX_ArrayElement)
		return nullptr;
	auto *element = static_cast<FxArrayElement *>(Operand);
	return element->IsDynamic() ? element : nullptr;
}

void FxPreIncrDecr::EmitHeldStep(VMFunctionBuilder *build)
{
	// Always goes through an address: load, step, store, then free both registers. The caller
	// finds the element again from the held operands, so nothing is returned.
	ExpEmit dest = Operand->Emit(build);
	ExpEmit value(build, ValueType->VmRegKind);
	EmitLoadThrough(build, ValueType, -1, value, dest);
	EmitStep(build, ValueType, Operator, value.RegNumber, value.RegNumber);
	EmitStoreThrough(build, ValueType, -1, dest, value);
	value.Free(build);
	dest.Free(build);
}

ExpEmit FxPreIncrDecr::Emit(VMFunctionBuilder *build)
{
	ExpEmit dest = Operand->Emit(build);
	ExpEmit value = dest;
	// A register variable is stepped in place; any other operand is loaded, stepped and stored
	// back.
	if (!dest.Target)
	{
		value = ExpEmit(build, ValueType->VmRegKind);
		EmitLoadThrough(build, ValueType, -1, value, dest);
	}
	EmitStep(build, ValueType, Operator, value.RegNumber, value.RegNumber);
	if (!dest.Target)
		EmitStoreThrough(build, ValueType, -1, dest, value);
	// With the address taken, the caller receives the location, so only the temporary value
	// register is released.
	if (AddressTaken)
	{
		if (!dest.Target)
			value.Free(build);
		return dest;
	}
	if (!dest.Target)
		dest.Free(build);
	return value;
}

FxPostIncrDecr::FxPostIncrDecr(FxExpression *operand, int token)
    : FxExpression(EFX_PostIncrDecr, operand->Position), Operator(token), Operand(operand)
{
}

FxPostIncrDecr::~FxPostIncrDecr()
{
	delete Operand;
}

FxExpression *FxPostIncrDecr::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	// The writability result is discarded because this node has no RequestAddress override here.
	bool writable = false;
	return ResolveStep(ctx, this, Operand, Operator, &writable);
}

ExpEmit FxPostIncrDecr::Emit(VMFunctionBuilder *build)
{
	ExpEmit dest = Operand->Emit(build);
	// In memory: the old value and the stepped value live in separate registers, and the old one
	// is returned, so x++ yields x as it was before the step.
	if (!dest.Target)
	{
		ExpEmit old(build, ValueType->VmRegKind);
		EmitLoadThrough(build, ValueType, -1, old, dest);
		ExpEmit stepped(build, ValueType->VmRegKind);
		EmitStep(build, ValueType, Operator, stepped.RegNumber, old.RegNumber);
		EmitStoreThrough(build, ValueType, -1, dest, stepped);
		dest.Free(build);
		stepped.Free(build);
		return old;
	}
	// In a register: the old value is copied out first only when the result is used. A statement
	// such as x++; emits just the single step.
	if (NeedResult)
	{
		ExpEmit old(build, ValueType->VmRegKind);
		build->Emit(ValueType->VmRegKind == REGT_FLOAT ? OP_MOVF : OP_MOV, old.RegNumber, dest.RegNumber, 0);
		EmitStep(build, ValueType, Operator, dest.RegNumber, dest.RegNumber);
		dest.Free(build);
		return old;
	}
	EmitStep(build, ValueType, Operator, dest.RegNumber, dest.RegNumber);
	dest.Free(build);
	return ExpEmit();
}

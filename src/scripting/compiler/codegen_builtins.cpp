/*
 * Compiles the builtins abs, atan2, min and max, string length, vector length and unit vector, and
 * the random draws, together with the natives that perform the draws. Each Resolve folds constant
 * arguments into an FxConstant where it can and inserts float casts so that each emitted opcode
 * sees a single register set. A random node emits a call to a native that LookupBuiltinNative
 * finds or creates in the root namespace. The generator is passed first as a constant address and
 * the bounds after it, each through EmitCallParameter. BuiltinRandom tells the forms apart by how
 * many parameters it receives.
 */
#include "scripting/compiler/codegen_builtins.h"

#include <cmath>

#include "objects/namespaces.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/vm/vmfunction.h"

namespace
{


bool IsIntegerValue(PType *type)
{
	return type->isNumeric() && type->VmRegKind == REGT_INT;
}

// Deletes the node, so any child moved into the replacement must be detached from the node first.
FxExpression *Replaced(FxExpression *node, FxExpression *replacement)
{
	delete node;
	return replacement;
}

FxExpression *Failed(FxExpression *node, const char *message)
{
	node->Position.Message(MSGSEV_Error, "%s", message);
	delete node;
	return nullptr;
}

// An operand computed into fresh registers unless it is a temporary that
// may be overwritten in place.
ExpEmit InPlaceOrNew(VMFunctionBuilder *build, const ExpEmit &from)
{
	// A Fixed register, such as a variable's own register, gets a fresh register of the same set
	// and size so the variable is not overwritten.
	if (!from.Fixed)
		return from;
	ExpEmit to(build, from.RegType, from.RegCount);
	return to;
}

} // namespace

//==========================================================================
//
// Abs
//
//==========================================================================

FxAbs::FxAbs(FxExpression *v) : FxExpression(EFX_Abs, v->Position), Operand(v)
{
	ValueType = v->ValueType;
}

FxExpression *FxAbs::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveInPlace(Operand, ctx))
	{
		delete this;
		return nullptr;
	}
	PType *type = Operand->ValueType;
	if (type == TypeBool)
	{
		// The operand is detached so that deleting this node does not delete it; abs of a bool is
		// the bool itself.
		FxExpression *operand = Operand;
		Operand = nullptr;
		return Replaced(this, operand);
	}
	if (!type->isNumeric())
		return Failed(this, "Numeric type expected");
	if (!Operand->isConstant())
	{
		ValueType = type;
		return this;
	}
	ExpVal value = ConstantValue(Operand);
	if (type->VmRegKind == REGT_INT)
	{
		// Two's complement: the most negative value stays itself.
		if (value.Int < 0)
			value.Int = int(0u - uint32_t(value.Int));
	}
	else
	{
		value.Float = fabs(value.Float);
	}
	return Replaced(this, new FxConstant(value, Position));
}

ExpEmit FxAbs::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = Operand->Emit(build);
	ExpEmit to = InPlaceOrNew(build, from);
	// The result is marked as a temporary, so it can be freed or reused in place by whoever
	// consumes it.
	to.Fixed = false;
	if (ValueType->VmRegKind == REGT_INT)
		build->Emit(OP_ABS, to.RegNumber, from.RegNumber, 0);
	else
		build->Emit(OP_FLOP, to.RegNumber, from.RegNumber, FLOP_ABS);
	return to;
}

//==========================================================================
//
// ATan2
//
//==========================================================================

FxExpression *FxATan2::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveInPlace(YValue, ctx) || !ResolveInPlace(XValue, ctx))
	{
		delete this;
		return nullptr;
	}
	if (!YValue->ValueType->isNumeric() || !XValue->ValueType->isNumeric())
		return Failed(this, "numeric value expected for parameter");
	if (YValue->isConstant() && XValue->isConstant())
	{
		// With both values constant, the angle is folded in degrees: atan2(1, 1) gives 45.
		const double y = ConstantValue(YValue).GetFloat();
		const double x = ConstantValue(XValue).GetFloat();
		return Replaced(this, new FxConstant(atan2(y, x) * DegreesPerRadian, Position));
	}
	for (FxExpression **operand : {&YValue, &XValue})
	{
		// Only non-constant integer operands are wrapped in FxFloatCast; ToReg loads constants as
		// floats itself.
		if ((*operand)->ValueType->VmRegKind != REGT_FLOAT && !(*operand)->isConstant() &&
		    !ResolveInPlace(*operand = new FxFloatCast(*operand), ctx))
		{
			delete this;
			return nullptr;
		}
	}
	ValueType = TypeFloat64;
	return this;
}

ExpEmit FxATan2::ToReg(VMFunctionBuilder *build, FxExpression *val)
{
	if (!val->isConstant())
		return val->Emit(build);
	ExpEmit reg(build, REGT_FLOAT);
	// GetFloat converts an integer constant, so a constant 2 is loaded as 2.0.
	build->Emit(OP_LKF, reg.RegNumber, int(build->GetConstantFloat(ConstantValue(val).GetFloat())));
	return reg;
}

ExpEmit FxATan2::Emit(VMFunctionBuilder *build)
{
	ExpEmit y = ToReg(build, YValue);
	ExpEmit x = ToReg(build, XValue);
	// Both are freed before out is allocated, so out may reuse one of their registers.
	y.Free(build);
	x.Free(build);
	ExpEmit out(build, REGT_FLOAT);
	build->Emit(OP_ATAN2, out.RegNumber, y.RegNumber, x.RegNumber);
	return out;
}

//==========================================================================
//
// Min and Max
//
//==========================================================================

FxMinMax::FxMinMax(TArray<FxExpression *> &expr, FName type, const FScriptPosition &pos)
    : FxExpression(EFX_MinMax, pos), Which(type)
{
	for (FxExpression *&choice : expr)
	{
		// The caller's slots are set to null, so ownership of each expression moves to Choices.
		Choices.Push(choice);
		choice = nullptr;
	}
}

FxMinMax::~FxMinMax()
{
	for (FxExpression *choice : Choices)
		delete choice;
}

FxExpression *FxMinMax::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	bool floaty = false;
	for (FxExpression *&choice : Choices)
	{
		if (!ResolveInPlace(choice, ctx))
		{
			delete this;
			return nullptr;
		}
		PType *type = choice->ValueType;
		// Any float argument makes the result float, and the integer arguments are then wrapped in
		// FxFloatCast. Vectors and other types are refused.
		if (!IsFloatScalar(type) && !IsIntegerValue(type))
			return Failed(this, "Arguments must be of type int or float");
		floaty |= IsFloatScalar(type);
	}
	ValueType = floaty ? static_cast<PType *>(TypeFloat64) : static_cast<PType *>(TypeSInt32);
	if (floaty)
	{
		for (FxExpression *&choice : Choices)
		{
			if (choice->ValueType->VmRegKind == REGT_INT && !ResolveInPlace(choice = new FxFloatCast(choice), ctx))
			{
				delete this;
				return nullptr;
			}
		}
	}

	// Every constant folds into the first one.
	const bool isMin = Which == NAME_Min;
	int first = -1;
	ExpVal running;
	// The first constant keeps its slot; every later constant is compared against the running
	// value and removed, and i does not advance because Delete shifts the next element down.
	// min(x, 3, 1, y, 2) leaves the list as x, 1, y.
	for (unsigned i = 0; i < Choices.Size();)
	{
		if (!Choices[i]->isConstant())
		{
			++i;
			continue;
		}
		if (first < 0)
		{
			first = int(i);
			running = ConstantValue(Choices[i]);
			++i;
			continue;
		}
		const ExpVal &value = ConstantValue(Choices[i]);
		bool take;
		if (value.Type->VmRegKind == REGT_FLOAT)
			take = isMin ? value.Float < running.Float : value.Float > running.Float;
		else
			take = isMin ? value.Int < running.Int : value.Int > running.Int;
		if (take)
			running = value;
		delete Choices[i];
		Choices.Delete(i);
	}
	if (first >= 0)
	{
		// The folded constant takes the type of the first constant's slot.
		running.Type = ConstantValue(Choices[first]).Type;
		auto *folded = new FxConstant(running, Position);
		// When only the folded constant remains, the node itself is replaced by it.
		if (first == 0 && Choices.Size() == 1)
			return Replaced(this, folded);
		delete Choices[first];
		Choices[first] = folded;
	}
	// A constant never stands first: it can only be operand C.
	if (Choices.Size() > 1 && Choices[0]->isConstant())
		std::swap(Choices[0], Choices[1]);
	return this;
}

ExpEmit FxMinMax::Emit(VMFunctionBuilder *build)
{
	const bool floaty = ValueType->VmRegKind == REGT_FLOAT;
	const int opcode = Which == NAME_Min ? (floaty ? OP_MINF_RR : OP_MIN_RR) : (floaty ? OP_MAXF_RR : OP_MAX_RR);
	ExpEmit first = Choices[0]->Emit(build);
	// A single variable is its own minimum: no copy into a register that
	// nothing would fill.
	if (Choices.Size() == 1)
		return first;
	ExpEmit out = InPlaceOrNew(build, first);
	out.Fixed = false;
	for (unsigned i = 1; i < Choices.Size(); ++i)
	{
		ExpEmit v = Choices[i]->Emit(build);
		// The first step reads the first choice's register; later steps accumulate in out, and
		// constants use the K form at opcode + 1. For a, b, c this gives out = min(a, b), then out
		// = min(out, c).
		build->Emit(opcode + (v.Constant ? 1 : 0), out.RegNumber, i == 1 ? first.RegNumber : out.RegNumber,
		    v.RegNumber);
		v.Free(build);
	}
	return out;
}

//==========================================================================
//
// String and vector length, unit vector
//
//==========================================================================

FxExpression *FxStrLen::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveInPlace(Operand, ctx))
	{
		delete this;
		return nullptr;
	}
	// The length is typed as an unsigned 32-bit integer.
	ValueType = TypeUInt32;
	return this;
}

ExpEmit FxStrLen::Emit(VMFunctionBuilder *build)
{
	ExpEmit out(build, REGT_INT);
	ExpEmit v = Operand->Emit(build);
	// A pooled string is loaded into a register first, because OP_LENS reads a register.
	if (v.Constant)
	{
		ExpEmit loaded(build, REGT_STRING);
		build->Emit(OP_LKS, loaded.RegNumber, v.RegNumber);
		v = loaded;
	}
	build->Emit(OP_LENS, out.RegNumber, v.RegNumber);
	v.Free(build);
	return out;
}

FxExpression *FxVectorBuiltin::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveInPlace(Operand, ctx))
	{
		delete this;
		return nullptr;
	}
	// Length yields a float; the unit vector keeps the operand's vector type.
	ValueType = Function == NAME_Length ? static_cast<PType *>(TypeFloat64) : Operand->ValueType;
	return this;
}

ExpEmit FxVectorBuiltin::Emit(VMFunctionBuilder *build)
{
	// Sized by ValueType: one float register for a length, two or three for a unit vector.
	ExpEmit out(build, REGT_FLOAT, ValueType->VmRegCount);
	ExpEmit v = Operand->Emit(build);
	const bool two = Operand->ValueType == TypeVector2;
	if (Function == NAME_Length)
	{
		build->Emit(two ? OP_LENV2 : OP_LENV3, out.RegNumber, v.RegNumber);
	}
	else
	{
		// Dividing by a zero length gives NaN components: the VM does not
		// check vector division.
		ExpEmit len(build, REGT_FLOAT);
		// The unit vector is the vector divided by its own length, which is computed into a
		// temporary first.
		build->Emit(two ? OP_LENV2 : OP_LENV3, len.RegNumber, v.RegNumber);
		build->Emit(two ? OP_DIVV2_R : OP_DIVV3_R, out.RegNumber, v.RegNumber, len.RegNumber);
		len.Free(build);
	}
	v.Free(build);
	return out;
}

//==========================================================================
//
// Call natives and their parameters
//
//==========================================================================

PSymbolVMFunction *LookupBuiltinNative(FName funcname, VMNativeCall func)
{
	PSymbolTable &globals = Namespaces.RootNamespace->NamespaceSymbols;
	// An existing symbol is reused, so each native is created at most once and added where later
	// lookups will find it.
	if (auto *sym = dyn_cast<PSymbolVMFunction>(globals.FindSymbol(funcname, false)))
		return sym;
	// Functions live in the class data arena and on the function list;
	// both are emptied with the type system.
	auto *native = new VMNativeFunction(func, funcname);
	native->PrintableName = funcname.GetChars();
	auto *sym = new PSymbolVMFunction(funcname);
	sym->Function = native;
	globals.AddSymbol(sym);
	return sym;
}

int EmitCallParameter(VMFunctionBuilder *build, FxExpression *operand, const FScriptPosition &pos)
{
	ExpEmit where = operand->Emit(build);
	// A value-less operand is reported as an error, but one OP_PARAM is still emitted and 1 is
	// returned, so the caller's count matches the parameters pushed.
	if (where.RegType == REGT_NIL)
	{
		pos.Message(MSGSEV_Error, "Attempted to pass a non-value");
		build->Emit(OP_PARAM, 0, where.RegType, where.RegNumber);
		return 1;
	}
	int regtype = where.RegType;
	// A Fixed Target register is passed with REGT_ADDROF.
	if (where.Fixed && where.Target)
		regtype |= REGT_ADDROF;
	// Constants carry REGT_KONST and never a multi-register flag; a vector in registers is marked
	// by its count, so a Vector3 gets REGT_MULTIREG3.
	if (where.Constant)
		regtype |= REGT_KONST;
	else if (where.RegCount == 2)
		regtype |= REGT_MULTIREG2;
	else if (where.RegCount == 3)
		regtype |= REGT_MULTIREG3;
	build->Emit(OP_PARAM, 0, regtype, where.RegNumber);
	where.Free(build);
	// Returns the number of registers the parameter used.
	return where.RegCount;
}

//==========================================================================
//
// Random draws
//
//==========================================================================

FxRandom::FxRandom(EFxType kind, FRandom *rng, const FScriptPosition &pos)
    : FxExpression(kind, pos), Generator(rng), MinValue(nullptr), MaxValue(nullptr)
{
	ValueType = TypeSInt32;
}

FxRandom::FxRandom(FRandom *rng, FxExpression *mi, FxExpression *ma, const FScriptPosition &pos, bool nowarn)
    : FxRandom(EFX_Random, rng, pos)
{
	// Bounds are kept only when both are given; otherwise the draw passes just the generator, and
	// BuiltinRandom returns 0..255.
	if (mi != nullptr && ma != nullptr)
	{
		MinValue = new FxIntCast(mi, nowarn);
		MaxValue = new FxIntCast(ma, nowarn);
	}
}

FxExpression *FxRandom::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (MinValue == nullptr || MaxValue == nullptr)
		return this;
	if (!ResolveInPlace(MinValue, ctx) || !ResolveInPlace(MaxValue, ctx))
	{
		delete this;
		return nullptr;
	}
	return this;
}

PPrototype *FxRandom::ReturnProto()
{
	// Asking for the return prototype marks the draw as a tail call, which EmitDraw may still
	// cancel.
	TailCall = true;
	return FxExpression::ReturnProto();
}

ExpEmit FxRandom::EmitDraw(VMFunctionBuilder *build, FxExpression *first, FxExpression *second, bool isfloat)
{
	PSymbolVMFunction *callee = isfloat ? LookupBuiltinNative(NAME_BuiltinFRandom, BuiltinFRandom)
	                                    : LookupBuiltinNative(NAME_BuiltinRandom, BuiltinRandom);
	// A frame with extra space must run its own epilogue.
	if (build->FramePointer.Fixed)
		TailCall = false;
	// The generator always goes first, as a constant address; BuiltinRandom reads it from
	// param[0].
	build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(Generator, ATAG_RANDOM)));
	int count = 1;
	// count ends up as 1, 2 or 3, the parameter count BuiltinRandom switches on: random() passes
	// 1, random2 passes 2, random(1, 6) passes 3.
	for (FxExpression *param : {first, second})
	{
		if (param != nullptr)
		{
			EmitCallParameter(build, param, Position);
			count++;
		}
	}
	const int target = int(build->GetConstantAddress(callee->Function, ATAG_OBJECT));
	// A tail call wants no result and returns an ExpEmit marked Final; an ordinary call takes one
	// result with OP_RESULT.
	build->Emit(TailCall ? OP_TAIL_K : OP_CALL_K, target, count, TailCall ? 0 : 1);
	if (TailCall)
	{
		ExpEmit done;
		done.Final = true;
		return done;
	}
	const int regtype = isfloat ? REGT_FLOAT : REGT_INT;
	ExpEmit out(build, regtype);
	build->Emit(OP_RESULT, 0, regtype, out.RegNumber);
	return out;
}

ExpEmit FxRandom::Emit(VMFunctionBuilder *build)
{
	return EmitDraw(build, MinValue, MaxValue, false);
}

FxFRandom::FxFRandom(FRandom *rng, FxExpression *mi, FxExpression *ma, const FScriptPosition &pos)
    : FxRandom(EFX_FRandom, rng, pos)
{
	// With no bounds, only the generator is passed, and BuiltinFRandom returns a value in [0, 1).
	ValueType = TypeFloat64;
	if (mi != nullptr && ma != nullptr)
	{
		MinValue = new FxFloatCast(mi);
		MaxValue = new FxFloatCast(ma);
	}
}

ExpEmit FxFRandom::Emit(VMFunctionBuilder *build)
{
	return EmitDraw(build, MinValue, MaxValue, true);
}

FxRandom2::FxRandom2(FRandom *rng, FxExpression *m, const FScriptPosition &pos, bool nowarn)
    : FxRandom(EFX_Random2, rng, pos)
{
	// Without a mask, the constant -1 is passed, which keeps every bit, so the native masks only
	// to 8 bits.
	Mask = m != nullptr ? static_cast<FxExpression *>(new FxIntCast(m, nowarn)) : new FxConstant(-1, pos);
}

FxExpression *FxRandom2::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	if (!ResolveInPlace(Mask, ctx))
	{
		delete this;
		return nullptr;
	}
	return this;
}

ExpEmit FxRandom2::Emit(VMFunctionBuilder *build)
{
	return EmitDraw(build, Mask, nullptr, false);
}

FxRandomPick::FxRandomPick(FRandom *rng, TArray<FxExpression *> &expr, bool floaty, const FScriptPosition &pos,
    bool nowarn)
    : FxExpression(EFX_RandomPick, pos), Generator(rng)
{
	for (FxExpression *&choice : expr)
	{
		// Each choice is cast to the pick's type when it is taken over.
		Choices.Push(floaty ? static_cast<FxExpression *>(new FxFloatCast(choice)) : new FxIntCast(choice, nowarn));
		choice = nullptr;
	}
	ValueType = floaty ? static_cast<PType *>(TypeFloat64) : static_cast<PType *>(TypeSInt32);
}

FxRandomPick::~FxRandomPick()
{
	for (FxExpression *choice : Choices)
		delete choice;
}

FxExpression *FxRandomPick::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	for (FxExpression *&choice : Choices)
	{
		if (!ResolveInPlace(choice, ctx))
		{
			delete this;
			return nullptr;
		}
	}
	return this;
}

ExpEmit FxRandomPick::Emit(VMFunctionBuilder *build)
{
	const bool floaty = ValueType->VmRegKind == REGT_FLOAT;
	// With no choices, the result is zero loaded directly.
	if (Choices.Size() == 0)
	{
		// Nothing to pick from: the zero of the type, without a draw.
		ExpEmit out(build, floaty ? REGT_FLOAT : REGT_INT);
		if (floaty)
			build->Emit(OP_LKF, out.RegNumber, int(build->GetConstantFloat(0.0)));
		else
			build->EmitLoadInt(out.RegNumber, 0);
		return out;
	}
	PSymbolVMFunction *callee = LookupBuiltinNative(NAME_BuiltinRandom, BuiltinRandom);
	build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(Generator, ATAG_RANDOM)));
	// The index is drawn from 0 to n - 1 with the three-parameter form. OP_IJMP then jumps into
	// the jump table that follows: with three choices, index 1 reaches the second OP_JMP, which is
	// patched to the second choice's code.
	build->EmitParamInt(0);
	build->EmitParamInt(int(Choices.Size()) - 1);
	build->Emit(OP_CALL_K, int(build->GetConstantAddress(callee->Function, ATAG_OBJECT)), 3, 1);
	ExpEmit index(build, REGT_INT);
	build->Emit(OP_RESULT, 0, REGT_INT, index.RegNumber);
	build->Emit(OP_IJMP, index.RegNumber, short(0));

	// The result register stays free while the choices are emitted, so a
	// choice may compute straight into it.
	index.Free(build);
	// An integer pick writes into the index register. A float pick allocates a float register and
	// frees it at once, so a choice may compute straight into it.
	ExpEmit out = index;
	if (floaty)
	{
		out = ExpEmit(build, REGT_FLOAT);
		out.Free(build);
	}
	TArray<unsigned> table;
	for (unsigned i = 0; i < Choices.Size(); ++i)
		table.Push(build->Emit(OP_JMP, 0));
	TArray<unsigned> toend;
	for (unsigned i = 0; i < Choices.Size(); ++i)
	{
		build->BackpatchToHere(table[i]);
		FxExpression *choice = Choices[i];
		if (choice->isConstant())
		{
			const ExpVal &value = ConstantValue(choice);
			if (floaty)
				build->Emit(OP_LKF, out.RegNumber, int(build->GetConstantFloat(value.GetFloat())));
			else
				build->EmitLoadInt(out.RegNumber, value.GetInt());
		}
		else
		{
			ExpEmit v = choice->Emit(build);
			// When a choice's value lands in some other register, out is reclaimed for the move
			// and released again, so the next choice may use it.
			if (v.RegNumber != out.RegNumber)
			{
				out.Reuse(build);
				build->Emit(floaty ? OP_MOVF : OP_MOV, out.RegNumber, v.RegNumber, 0);
				out.Free(build);
			}
			v.Free(build);
		}
		// No jump follows the last choice; its code falls through to the end.
		if (i + 1 < Choices.Size())
			toend.Push(build->Emit(OP_JMP, 0));
	}
	build->BackpatchListToHere(toend);
	// out is taken back here for the caller, who receives it as the result of the pick.
	out.Reuse(build);
	// Emitting consumes the choices.
	for (FxExpression *choice : Choices)
		delete choice;
	Choices.Clear();
	Choices.ShrinkToFit();
	return out;
}

//==========================================================================
//
// The natives of the draws
//
//==========================================================================

int BuiltinRandom(VMValue *param, TArray<VMValue> &, int numparam, VMReturn *ret, int numret)
{
	// param[0] holds the generator, which EmitDraw and FxRandomPick always pass first.
	auto *rng = static_cast<FRandom *>(param[0].a);
	int result = 0;
	switch (numparam)
	{
	case 1:
		// With the generator alone, the result is the low 8 bits of one draw: 0 to 255.
		result = int(rng->GenRand32() & 255);
		break;
	case 2:
	{
		// With a mask: the difference of two draws, each masked by mask and by 255. Mask 15 gives
		// values from -15 to 15.
		const int mask = param[1].i;
		const int first = int(rng->GenRand32()) & mask & 255;
		const int second = int(rng->GenRand32()) & mask & 255;
		result = first - second;
		break;
	}
	case 3:
	{
		int lo = param[1].i;
		int hi = param[2].i;
		// Reversed bounds are swapped, so (6, 1) draws like (1, 6).
		if (hi < lo)
			std::swap(lo, hi);
		// The width is computed unsigned: lo 1 and hi 6 give range 6, so the result is 1 + draw %
		// 6, from 1 to 6.
		const uint32_t range = uint32_t(hi) - uint32_t(lo) + 1;
		// The full 32-bit span has no modulus: the output itself is the
		// draw, not a constant minimum.
		const uint32_t draw = rng->GenRand32();
		result = int(range == 0 ? draw : uint32_t(lo) + draw % range);
		break;
	}
	// Any other parameter count returns no result.
	default:
		return 0;
	}
	// The result is written only when the caller asked for one.
	if (numret > 0)
	{
		ret[0].SetInt(result);
		return 1;
	}
	return 0;
}

int BuiltinFRandom(VMValue *param, TArray<VMValue> &, int numparam, VMReturn *ret, int numret)
{
	auto *rng = static_cast<FRandom *>(param[0].a);
	// The low 30 bits are scaled into [0, 1): the largest, 0x3FFFFFFF, times the factor stays just
	// below 1.
	double result = (rng->GenRand32() & 0x3FFFFFFF) * 9.313225746154785e-10;
	if (numparam == 3)
	{
		double lo = param[1].f;
		double hi = param[2].f;
		if (lo > hi)
			std::swap(lo, hi);
		// With bounds, the fraction is scaled into the range: frandom(2, 4) with a fraction of 0.5
		// gives 3.0.
		result = lo + result * (hi - lo);
	}
	if (numret > 0)
	{
		ret[0].SetFloat(result);
		return 1;
	}
	return 0;
}

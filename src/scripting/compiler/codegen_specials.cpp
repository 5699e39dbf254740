/*
 * Compiles two kinds of pseudo-calls and the natives behind them. A line special call resolves its
 * self and arguments to ints, with a name first when the special number is negative. It then
 * passes the special number, self and each argument to the BuiltinCallLineSpecial native, as a
 * tail call once ReturnProto was asked and the frame allows. A float function call picks an
 * FxFlops entry by index. A constant argument folds through the entry's evaluator, and anything
 * else becomes one OP_FLOP instruction with the entry's opcode. BuiltinNameToClass looks up a
 * class by name at run time.
 */
#include "scripting/compiler/codegen_specials.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "core/cmath.h"
#include "core/foundationimports.h"
#include "core/vectors.h"
#include "objects/dobjtype.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"
#include "scripting/vm/vmfunction.h"

namespace
{

constexpr double RadiansPerDegree = 0.017453292519943295;

// Degrees of the sine table wrap at a full turn of 2^32 binary units.
double FastCosDeg(double deg)
{
	return fasttrig.cos(DAngle(deg).BAMs());
}

double FastSinDeg(double deg)
{
	return fasttrig.sin(DAngle(deg).BAMs());
}

} // namespace

// Each entry pairs a name, its OP_FLOP code and an evaluator that folds constant arguments at
// compile time. The trigonometric entries take or give degrees, and cos and sin use the fast
// lookup table.
const FFlopEntry FxFlops[15] = {
	{NAME_Exp, FLOP_EXP, [](double v) { return c_exp(v); }},
	{NAME_Log, FLOP_LOG, [](double v) { return c_log(v); }},
	{NAME_Log10, FLOP_LOG10, [](double v) { return c_log10(v); }},
	{NAME_Sqrt, FLOP_SQRT, [](double v) { return c_sqrt(v); }},
	{NAME_Ceil, FLOP_CEIL, [](double v) { return ceil(v); }},
	{NAME_Floor, FLOP_FLOOR, [](double v) { return floor(v); }},
	{NAME_ACos, FLOP_ACOS_DEG, [](double v) { return c_acos(v) * DegreesPerRadian; }},
	{NAME_ASin, FLOP_ASIN_DEG, [](double v) { return c_asin(v) * DegreesPerRadian; }},
	{NAME_ATan, FLOP_ATAN_DEG, [](double v) { return c_atan(v) * DegreesPerRadian; }},
	{NAME_Cos, FLOP_COS_DEG, FastCosDeg},
	{NAME_Sin, FLOP_SIN_DEG, FastSinDeg},
	{NAME_Tan, FLOP_TAN_DEG, [](double v) { return c_tan(v * RadiansPerDegree); }},
	{NAME_CosH, FLOP_COSH, [](double v) { return c_cosh(v); }},
	{NAME_SinH, FLOP_SINH, [](double v) { return c_sinh(v); }},
	{NAME_TanH, FLOP_TANH, [](double v) { return c_tanh(v); }},
};

//==========================================================================
//
// Line specials called like functions
//
//==========================================================================

FxActionSpecialCall::FxActionSpecialCall(FxExpression *self, int special, TArray<FxExpression *> &args,
    const FScriptPosition &pos)
    : FxExpression(EFX_ActionSpecialCall, pos), Special(special), Self(self)
{
	// The node takes the arguments over, nulling the caller's entries so that its array no longer
	// holds them.
	for (FxExpression *&arg : args)
	{
		ArgList.Push(arg);
		arg = nullptr;
	}
}

FxExpression *FxActionSpecialCall::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Every argument is resolved even after a failure, so all errors are reported in one pass.
	bool failed = !ResolveInPlace(Self, ctx);
	for (unsigned i = 0; i < ArgList.Size(); ++i)
	{
		FxExpression *&arg = ArgList[i];
		if (!ResolveInPlace(arg, ctx))
		{
			failed = true;
			continue;
		}
		PType *type = arg->ValueType;
		// For a negative special, the first argument must be a name, and a string is converted to
		// one.
		if (i == 0 && Special < 0)
		{
			if (type == TypeString)
				failed |= !ResolveInPlace(arg = new FxNameCast(arg), ctx);
			else if (type != TypeName)
			{
				Position.Message(MSGSEV_Error, "Name expected for parameter %d", i);
				failed = true;
			}
		}
		else if (!type->isNumeric())
		{
			Position.Message(MSGSEV_Error, "Integer expected for parameter %d", i);
			failed = true;
		}
		else if (type->VmRegKind != REGT_INT && !arg->isConstant())
		{
			// A constant float is truncated by Emit; wrapping it would
			// hide it as a constant.
			failed |= !ResolveInPlace(arg = new FxIntCast(arg, ctx.FromDecorate), ctx);
		}
	}
	if (failed)
	{
		delete this;
		return nullptr;
	}
	// The call yields the special's int result.
	ValueType = TypeSInt32;
	return this;
}

PPrototype *FxActionSpecialCall::ReturnProto()
{
	// Asked for a return prototype, the call marks itself to run as a tail call.
	TailCall = true;
	return FxExpression::ReturnProto();
}

void FxActionSpecialCall::EmitArgument(VMFunctionBuilder *build, unsigned i)
{
	FxExpression *arg = ArgList[i];
	if (i == 0 && Special < 0)
	{
		// Special 84 reads a negative script number as a name.
		if (arg->isConstant())
		{
			const ExpVal &value = ConstantValue(arg);
			int index = 0;
			if (value.Type == TypeString)
				index = value.GetString().IsEmpty() ? 0 : FName(value.GetString().GetChars()).GetIndex();
			else if (value.Type == TypeName)
				index = value.Int;
			// An empty string gives index 0. The negated index is passed, so name index 5 goes as
			// -5.
			build->EmitParamInt(-index);
			return;
		}
		ExpEmit name = arg->Emit(build);
		// The name register is freed before the negated one is taken, so the two may share a
		// register.
		name.Free(build);
		ExpEmit negated(build, REGT_INT);
		build->Emit(OP_NEG, negated.RegNumber, name.RegNumber, 0);
		build->Emit(OP_PARAM, 0, REGT_INT, negated.RegNumber);
		negated.Free(build);
		return;
	}
	if (arg->isConstant())
	{
		build->EmitParamInt(ConstantValue(arg).GetInt());
		return;
	}
	ExpEmit where = arg->Emit(build);
	build->Emit(OP_PARAM, 0, where.RegType, where.RegNumber);
	where.Free(build);
}

ExpEmit FxActionSpecialCall::Emit(VMFunctionBuilder *build)
{
	// Parameters go in order: the special number, then self, then the arguments. A constant self
	// passes a null address.
	build->Emit(OP_PARAMI, abs(Special));
	if (Self->isConstant())
	{
		build->Emit(OP_PARAM, 0, REGT_POINTER | REGT_KONST, int(build->GetConstantAddress(nullptr, ATAG_PLAIN)));
	}
	else
	{
		ExpEmit self = Self->Emit(build);
		build->Emit(OP_PARAM, 0, REGT_POINTER, self.RegNumber);
		self.Free(build);
	}
	for (unsigned i = 0; i < ArgList.Size(); ++i)
		EmitArgument(build, i);
	// The count is two more than the arguments: three arguments give 5.
	const int count = int(ArgList.Size()) + 2;
	// Emitting consumes the arguments.
	for (FxExpression *&arg : ArgList)
	{
		delete arg;
		arg = nullptr;
	}
	ArgList.Clear();

	VMFunction *callee = LookupBuiltinNative(NAME_BuiltinCallLineSpecial, BuiltinCallLineSpecial)->Function;
	const int target = int(build->GetConstantAddress(callee, ATAG_OBJECT));
	// A frame with extra space must run its own epilogue.
	if (build->FramePointer.Fixed)
		TailCall = false;
	// A tail call returns the callee's result directly, and the Final result carries no register.
	if (TailCall)
	{
		build->Emit(OP_TAIL_K, target, count, 0);
		ExpEmit done;
		done.Final = true;
		return done;
	}
	ExpEmit out(build, REGT_INT);
	// A normal call takes one int result into a new register.
	build->Emit(OP_CALL_K, target, count, 1);
	build->Emit(OP_RESULT, 0, REGT_INT, out.RegNumber);
	return out;
}

int BuiltinCallLineSpecial(VMValue *param, TArray<VMValue> &, int numparam, VMReturn *ret, int numret)
{
	// Takes up to five special arguments after the special number and actor; absent ones stay 0.
	// Example: numparam 4 fills args[0] and args[1].
	int args[5] = {};
	for (int i = 2; i < numparam && i < 7; ++i)
		args[i - 2] = param[i].i;
	const int result = FoundationImports.ScriptValue.ExecuteSpecial(param[0].i, static_cast<AActor *>(param[1].a),
	    args[0], args[1], args[2], args[3], args[4]);
	// Returns how many results it wrote.
	if (numret > 0)
	{
		ret[0].SetInt(result);
		return 1;
	}
	return 0;
}

int BuiltinNameToClass(VMValue *param, TArray<VMValue> &, int, VMReturn *ret, int numret)
{
	// param[0] holds a name index, and NAME_None gives no class.
	const FName name = ENamedName(param[0].i);
	auto *required = static_cast<PClass *>(param[1].a);
	PClass *cls = name != NAME_None ? PClass::FindClass(name) : nullptr;
	if (cls != nullptr && (required == nullptr || !cls->InheritsFrom(required)))
		cls = nullptr;
	if (numret > 0)
	{
		ret[0].SetTaggedPointer(cls, ATAG_OBJECT);
		return 1;
	}
	return 0;
}

//==========================================================================
//
// Float operations
//
//==========================================================================

FxFlopFunctionCall::FxFlopFunctionCall(size_t index, TArray<FxExpression *> &args, const FScriptPosition &pos)
    : FxExpression(EFX_FlopFunctionCall, pos), Index(unsigned(index))
{
	assert(index < sizeof(FxFlops) / sizeof(FxFlops[0]));
	for (FxExpression *&arg : args)
	{
		ArgList.Push(arg);
		arg = nullptr;
	}
}

FxExpression *FxFlopFunctionCall::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	const FFlopEntry &entry = FxFlops[Index];
	// Exactly one argument is allowed; other counts are reported with the function's name.
	if (ArgList.Size() != 1)
	{
		Position.Message(MSGSEV_Error, "%s only has one parameter", entry.Name.GetChars());
		delete this;
		return nullptr;
	}
	if (!ResolveInPlace(ArgList[0], ctx))
	{
		delete this;
		return nullptr;
	}
	FxExpression *&arg = ArgList[0];
	if (!arg->ValueType->isNumeric())
	{
		Position.Message(MSGSEV_Error, "numeric value expected for parameter");
		delete this;
		return nullptr;
	}
	// A constant argument folds to a constant double through the table's evaluator, and the node
	// is gone.
	if (arg->isConstant())
	{
		auto *folded = new FxConstant(entry.Evaluate(ConstantValue(arg).GetFloat()), Position);
		delete this;
		return folded;
	}
	// An int argument is cast to float, so the instruction gets a float operand.
	if (arg->ValueType->VmRegKind == REGT_INT && !ResolveInPlace(arg = new FxFloatCast(arg), ctx))
	{
		delete this;
		return nullptr;
	}
	ValueType = TypeFloat64;
	return this;
}

ExpEmit FxFlopFunctionCall::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = ArgList[0]->Emit(build);
	ExpEmit to = from;
	// A fixed source belongs to a variable, so the result gets a new register. Otherwise the
	// result overwrites the source's temporary.
	if (from.Fixed)
		to = ExpEmit(build, from.RegType);
	// The result is never marked fixed.
	to.Fixed = false;
	build->Emit(OP_FLOP, to.RegNumber, from.RegNumber, FxFlops[Index].Flop);
	return to;
}

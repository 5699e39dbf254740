/*
 * Resolves conversion nodes and emits their code. Each Resolve first runs ResolveOperand. It then
 * gives the node's place to the operand (unchanged or retyped), folds a constant operand into a
 * new FxConstant, keeps itself for a run-time cast, or fails with an error. Every outcome except
 * keeping itself deletes the node, so callers must use the returned pointer. Emit is reached only
 * by nodes that were kept, so it deals only with the sources Resolve left for run time; most use
 * EmitCast for a single cast instruction.
 */
#include "scripting/compiler/codegen_conversions.h"

#include <cmath>

#include "console/v_getcolor.h"
#include "core/foundationimports.h"
#include "objects/dobjtype.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/vm/vmexec.h"

namespace
{

// Whether the type's class is exactly the plain integer kind (every width
// and signedness), not one of the integers with a meaning of their own.
bool IsPlainInt(PType *type)
{
	return type != nullptr && type->GetClass() == RUNTIME_CLASS(PInt);
}

int RegKindOf(FxExpression *x)
{
	return x->ValueType->VmRegKind;
}

bool IsSingleFloat(FxExpression *x)
{
	// A register count of one leaves out float values that span several registers.
	return RegKindOf(x) == REGT_FLOAT && x->ValueType->VmRegCount == 1;
}

// Emits the operand, releases it and converts it into a new register.
ExpEmit EmitCast(VMFunctionBuilder *build, FxExpression *operand, int regtype, int opcode, int code)
{
	ExpEmit from = operand->Emit(build);
	// The source is released before the result is allocated, so the result may get the same
	// register number.
	from.Free(build);
	ExpEmit to(build, regtype);
	build->Emit(opcode, to.RegNumber, from.RegNumber, code);
	return to;
}

} // namespace

//==========================================================================
//
// Shared steps
//
//==========================================================================

bool FxConversion::ResolveOperand(FCompileContext &ctx, const char *failure)
{
	// Marked before the operand is resolved, so a repeat call to Resolve returns the node as it
	// is.
	Resolved = true;
	if (Operand != nullptr)
		Operand = Operand->Resolve(ctx);
	if (Operand == nullptr)
	{
		// The operand is already null, so the destructor deletes nothing; the caller must return
		// null.
		delete this;
		return false;
	}
	if (Operand->ValueType == nullptr)
	{
		Failed(failure);
		return false;
	}
	return true;
}

FxExpression *FxConversion::ReplacedByOperand()
{
	FxExpression *x = Operand;
	// Cleared first so that the destructor, which deletes Operand, leaves the returned operand
	// alive.
	Operand = nullptr;
	delete this;
	return x;
}

FxExpression *FxConversion::Retyped()
{
	// No instruction remains: for example, a plain int operand of FxColorCast simply becomes a
	// TypeColor value.
	Operand->ValueType = ValueType;
	return ReplacedByOperand();
}

FxExpression *FxConversion::ReplacedBy(FxExpression *replacement)
{
	// The operand dies with the node. Callers build the replacement from the operand's value as
	// the call's argument, which is evaluated before this runs.
	delete this;
	return replacement;
}

FxExpression *FxConversion::Failed(const char *message)
{
	Position.Message(MSGSEV_Error, "%s", message);
	// Deleting the node also deletes its operand.
	delete this;
	return nullptr;
}

namespace
{

// What the integer and float conversions do with an integer-register value
// that is no number: an optional error, and zero in its place.
void ReportNotNumeric(FxExpression *self, FxExpression *operand)
{
	// A constant operand shows its text in the message. Callers then put a zero constant of their
	// own kind in the node's place.
	if (operand->isConstant())
	{
		self->Position.Message(MSGSEV_OptError, "Numeric type expected, got \"%s\"",
		    ConstantValue(operand).GetString().GetChars());
	}
	else
	{
		self->Position.Message(MSGSEV_OptError, "Numeric type expected, got a name");
	}
}

} // namespace

//==========================================================================
//
// Truth values
//
//==========================================================================

FxExpression *FxBoolCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	if (Operand->ValueType == TypeBool)
		return ReplacedByOperand();
	const int kind = RegKindOf(Operand);
	// Apart from bool, only integer, float and pointer values held in one register are accepted.
	if (Operand->ValueType->VmRegCount == 1 && (kind == REGT_INT || kind == REGT_FLOAT || kind == REGT_POINTER))
	{
		if (!Operand->isConstant())
			return this;
		const ExpVal &val = ConstantValue(Operand);
		// The same truth as the value would have at run time: an address
		// constant (a class, a font) is true unless it is null.
		const bool truth =
		    kind == REGT_INT ? val.Int != 0 : kind == REGT_FLOAT ? val.Float != 0.0 : val.pointer != nullptr;
		return ReplacedBy(new FxConstant(truth, Position));
	}
	return Failed("Numeric type expected");
}

ExpEmit FxBoolCast::Emit(VMFunctionBuilder *build)
{
	ExpEmit from = Operand->Emit(build);
	// When only a branch is needed, the operand's own register is returned unconverted. Otherwise
	// the result register is allocated before the source is freed, so the two differ.
	if (!NeedValue)
		return from;
	ExpEmit to(build, REGT_INT);
	from.Free(build);
	const int code = from.RegType == REGT_INT ? CASTB_I : from.RegType == REGT_FLOAT ? CASTB_F : CASTB_A;
	build->Emit(OP_CASTB, to.RegNumber, from.RegNumber, code);
	return to;
}

void FxBoolCast::EmitCompare(VMFunctionBuilder *build, bool invert, TArray<unsigned> &yes, TArray<unsigned> &no)
{
	// The operand's own comparison drives the branches, so no 0 or 1 is materialised.
	Operand->EmitCompare(build, invert, yes, no);
}

//==========================================================================
//
// Numbers
//
//==========================================================================

FxExpression *FxIntCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	const int kind = RegKindOf(Operand);
	if (kind == REGT_INT)
	{
		// An integer-register value is only retyped if it is numeric or the cast is explicit.
		// Anything else, such as a name, is replaced by the constant 0 after an optional error.
		if (Operand->ValueType->isNumeric() || Explicit)
			return Retyped();
		ReportNotNumeric(this, Operand);
		return ReplacedBy(new FxConstant(0, Position));
	}
	if (IsSingleFloat(Operand))
	{
		if (!Operand->isConstant())
		{
			if (!NoWarn)
				Position.Message(MSGSEV_DebugWarn2, "Truncation of floating point value");
			return this;
		}
		const double v = ConstantValue(Operand).Float;
		// Exactly what the cast instruction would give the same value.
		const bool asunsigned = ValueType == TypeUInt32;
		const int result = asunsigned ? VMFloatToUnsigned(v) : VMFloatToInt(v);
		const double back = asunsigned ? double(uint32_t(result)) : double(result);
		if (back != v && !Explicit)
			Position.Message(MSGSEV_Warning, "Truncation of floating point constant %f", v);
		return ReplacedBy(new FxConstant(result, Position));
	}
	return Failed("Numeric type expected");
}

ExpEmit FxIntCast::Emit(VMFunctionBuilder *build)
{
	// Only a non-constant single float reaches this point. The unsigned opcode is chosen under the
	// same TypeUInt32 test that Resolve's folding uses.
	return EmitCast(build, Operand, REGT_INT, OP_CAST, ValueType == TypeUInt32 ? CAST_F2U : CAST_F2I);
}

FxExpression *FxFloatCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Numeric type expected"))
		return nullptr;
	if (IsSingleFloat(Operand))
		return ReplacedByOperand();
	if (RegKindOf(Operand) == REGT_INT)
	{
		if (!Operand->ValueType->isNumeric())
		{
			ReportNotNumeric(this, Operand);
			return ReplacedBy(new FxConstant(0.0, Position));
		}
		if (!Operand->isConstant())
			return this;
		return ReplacedBy(new FxConstant(ConstantValue(Operand).GetFloat(), Position));
	}
	return Failed("Numeric type expected");
}

ExpEmit FxFloatCast::Emit(VMFunctionBuilder *build)
{
	// Only a non-constant numeric integer reaches this point; a TypeUInt32 source is converted as
	// unsigned.
	return EmitCast(build, Operand, REGT_FLOAT, OP_CAST, Operand->ValueType == TypeUInt32 ? CAST_U2F : CAST_I2F);
}

//==========================================================================
//
// Names and strings
//
//==========================================================================

FxExpression *FxNameCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Cannot convert to name"))
		return nullptr;
	PType *source = Operand->ValueType;
	// With AllowClassName, a constant class pointer folds to its class's type name, or to
	// NAME_None for a null class. A non-constant one is left for Emit to read at run time.
	if (AllowClassName && source->IsKindOf(RUNTIME_CLASS(PClassPointer)))
	{
		if (!Operand->isConstant())
			return this;
		auto *cls = static_cast<PClass *>(ConstantValue(Operand).pointer);
		return ReplacedBy(new FxConstant(cls != nullptr ? cls->TypeIdent : FName(NAME_None), Position));
	}
	if (source == TypeName)
		return ReplacedByOperand();
	if (source == TypeString)
	{
		if (!Operand->isConstant())
			return this;
		return ReplacedBy(new FxConstant(ConstantValue(Operand).GetName(), Position));
	}
	return Failed("Cannot convert to name");
}

ExpEmit FxNameCast::Emit(VMFunctionBuilder *build)
{
	if (Operand->ValueType == TypeString)
		return EmitCast(build, Operand, REGT_INT, OP_CAST, CAST_S2N);
	// A class descriptor: its type name, read where this build keeps it.
	PClass *any = RUNTIME_CLASS(DObject);
	// This is the byte distance from a class descriptor's start to its TypeIdent, measured on
	// DObject's descriptor and applied to every class. LW then loads the word at that distance
	// from the operand's address.
	const int offset = int(reinterpret_cast<const uint8_t *>(&any->TypeIdent) - reinterpret_cast<const uint8_t *>(any));
	ExpEmit from = Operand->Emit(build);
	from.Free(build);
	ExpEmit to(build, REGT_INT);
	build->Emit(OP_LW, to.RegNumber, from.RegNumber, int(build->GetConstantInt(offset)));
	return to;
}

FxExpression *FxStringCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Cannot convert to string"))
		return nullptr;
	PType *source = Operand->ValueType;
	if (source == TypeString)
		return ReplacedByOperand();
	if (source == TypeName || source == TypeSound)
	{
		if (!Operand->isConstant())
			return this;
		const ExpVal &val = ConstantValue(Operand);
		FString text;
		// A name constant converts through its string. A sound index gets its name from the
		// imported script-value helpers.
		if (source == TypeName)
			text = val.GetString();
		else
			text = FoundationImports.ScriptValue.SoundName(unsigned(val.Int));
		return ReplacedBy(new FxConstant(text, Position));
	}
	return Failed("Cannot convert to string");
}

ExpEmit FxStringCast::Emit(VMFunctionBuilder *build)
{
	// Only a non-constant name or sound reaches this point; anything that is not a name is cast as
	// a sound.
	return EmitCast(build, Operand, REGT_STRING, OP_CAST, Operand->ValueType == TypeName ? CAST_N2S : CAST_SOUND2S);
}

//==========================================================================
//
// Colours and sounds
//
//==========================================================================

FxExpression *FxColorCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Cannot convert to color"))
		return nullptr;
	PType *source = Operand->ValueType;
	if (source == TypeColor)
		return ReplacedByOperand();
	// Only integers whose class is exactly PInt are retyped. Integer types with a class of their
	// own fail unless they are strings.
	if (IsPlainInt(source))
		return Retyped();
	if (source == TypeString)
	{
		if (!Operand->isConstant())
			return this;
		const FString text = ConstantValue(Operand).GetString();
		// An empty string folds to -1 without a lookup. Other text goes to GetColor, along with
		// the position for its messages.
		const int color = text.Len() == 0 ? -1 : FoundationImports.ScriptValue.GetColor(text.GetChars(), &Position);
		return ReplacedBy(FxConstant::MakeTyped(TypeColor, color, Position));
	}
	return Failed("Cannot convert to color");
}

ExpEmit FxColorCast::Emit(VMFunctionBuilder *build)
{
	// Resolve leaves only a non-constant string for run time, so the string-to-colour cast is the
	// only one needed.
	return EmitCast(build, Operand, REGT_INT, OP_CAST, CAST_S2COLOR);
}

FxExpression *FxSoundCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Cannot convert to sound"))
		return nullptr;
	PType *source = Operand->ValueType;
	if (source == TypeSound)
		return ReplacedByOperand();
	if (IsPlainInt(source))
		return Retyped();
	if (source == TypeString)
	{
		if (!Operand->isConstant())
			return this;
		const FString text = ConstantValue(Operand).GetString();
		// FindSound turns the text into a sound index, and MakeTyped gives that int the TypeSound
		// type.
		return ReplacedBy(FxConstant::MakeTyped(TypeSound, FoundationImports.ScriptValue.FindSound(text.GetChars()), Position));
	}
	return Failed("Cannot convert to sound");
}

ExpEmit FxSoundCast::Emit(VMFunctionBuilder *build)
{
	// As with colours, only a non-constant string reaches this point.
	return EmitCast(build, Operand, REGT_INT, OP_CAST, CAST_S2SOUND);
}

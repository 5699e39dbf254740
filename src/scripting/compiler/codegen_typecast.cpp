// The general conversion to a given type, and the font conversion it may
// hand a value to.

#include "scripting/compiler/codegen_conversions.h"

#include "core/foundationimports.h"
#include "objects/dobjtype.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_states.h"

// Folds a constant string or name into a font constant by looking the font up at compile time; a
// font operand passes through unchanged. A string that is not constant, or any other type, is an
// error. On every failure path the node deletes itself, so the caller must use only the returned
// pointer.
FxExpression *FxFontCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Cannot convert to font"))
		return nullptr;
	PType *source = Operand->ValueType;
	if (source == TypeFont)
		return ReplacedByOperand();
	if ((source == TypeString || source == TypeName) && Operand->isConstant())
	{
		const FString text = static_cast<FxConstant *>(Operand)->value.GetString();
		FFont *font = FoundationImports.ScriptValue.GetFont(text.GetChars());
		if (font == nullptr)
		{
			Position.Message(MSGSEV_Error, "Unknown font '%s'", text.GetChars());
			delete this;
			return nullptr;
		}
		return ReplacedBy(new FxConstant(font, Position));
	}
	return Failed("Cannot convert to font");
}

// The factory builds the specialised conversion around the operand, which then belongs to the new
// node. Operand is cleared before this node is deleted, and the new node is resolved and returned
// in the cast's place, so the result may be a folded constant, another node or null.
FxExpression *FxTypeCast::HandedTo(FCompileContext &ctx, FxExpression *(*make)(FxExpression *, FxTypeCast *))
{
	FxExpression *x = make(Operand, this);
	Operand = nullptr;
	delete this;
	return x->Resolve(ctx);
}

// Reads the operand's type name for the message, so it must run while Operand is still attached;
// the node is gone afterwards.
FxExpression *FxTypeCast::Impossible()
{
	Position.Message(MSGSEV_Error, "Cannot convert %s to %s", Operand->ValueType->DescriptiveName(),
	    ValueType->DescriptiveName());
	delete this;
	return nullptr;
}

// The order of the checks decides the outcome. Void is tested before equality, so void to void is
// still an error. A null pointer becomes any pointer type by retyping alone. A target held in one
// float register goes to the float conversion before any other case is tried, and the font case
// comes last, after pointer compatibility. For example, an int operand cast to a float target
// becomes an FxFloatCast, resolved in place.
FxExpression *FxTypeCast::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	if (!ResolveOperand(ctx, "Trying to cast to invalid type."))
		return nullptr;
	PType *target = ValueType;
	PType *source = Operand->ValueType;

	if (target == TypeError || source == nullptr || source == TypeError)
		return Failed("Trying to cast to invalid type.");
	if (source == TypeVoid || target == TypeVoid)
		return Impossible();
	if (source == target)
		return ReplacedByOperand();
	if (source == TypeNullPtr && target->IsKindOf(RUNTIME_CLASS(PPointer)))
		return Retyped();
	if (target->VmRegKind == REGT_FLOAT && target->VmRegCount == 1)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxFloatCast(x); });
	// Only a type whose class is exactly PInt goes to the int conversion.
	if (target->GetClass() == RUNTIME_CLASS(PInt))
	{
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *self) -> FxExpression * {
			return new FxIntCast(x, self->NoWarn, self->Explicit);
		});
	}
	if (target == TypeBool)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxBoolCast(x); });
	if (target == TypeString)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxStringCast(x); });
	if (target == TypeName)
	{
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *self) -> FxExpression * {
			return new FxNameCast(x, self->Explicit);
		});
	}
	if (target == TypeSound)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxSoundCast(x); });
	if (target == TypeColor)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxColorCast(x); });
	if (target == TypeSpriteID && Operand->IsInteger())
		return Retyped();
	if (target == TypeStateLabel)
		return ToStateLabel(ctx);
	if (auto *clsptr = dyn_cast<PClassPointer>(target))
	{
		FxExpression *x = new FxClassTypeCast(clsptr, Operand, Explicit);
		Operand = nullptr;
		delete this;
		return x->Resolve(ctx);
	}
	// A class target takes only a class source that inherits from it, and only the value type
	// changes; any other source is refused here without trying the later cases.
	if (auto *cls = dyn_cast<PClass>(target))
	{
		auto *from = dyn_cast<PClass>(source);
		if (from != nullptr && from->InheritsFrom(cls))
			return Retyped();
		return Impossible();
	}
	if (source->GetClass() == RUNTIME_CLASS(PNativeStruct))
	{
		auto *ptr = dyn_cast<PPointer>(target);
		if (ptr != nullptr && ptr->TargetType == source)
		{
			// A native struct becomes a pointer to itself only where it has
			// an address; a value used as a pointer would be garbage.
			if (Operand->RequestAddress(ctx, nullptr))
				return Retyped();
			return Impossible();
		}
	}
	if (ArePointerTypesCompatible(target, source))
		return Retyped();
	if (target == TypeFont)
		return HandedTo(ctx, [](FxExpression *x, FxTypeCast *) -> FxExpression * { return new FxFontCast(x); });
	return Impossible();
}

// Null becomes a constant 0 typed as a state label. A constant string or name becomes a name
// lookup of that label. A numeric value counts states on from the current one: StateIndex 5 with
// constant 2 gives FxStateByIndex(7), and a value not known at compile time becomes a run-time
// index.
FxExpression *FxTypeCast::ToStateLabel(FCompileContext &ctx)
{
	PType *source = Operand->ValueType;
	if (source == TypeNullPtr)
	{
		FxConstant *none = new FxConstant(0, Position);
		none->ValueType = TypeStateLabel;
		return ReplacedBy(none);
	}
	if ((source == TypeString || source == TypeName) && Operand->isConstant())
	{
		const FString label = static_cast<FxConstant *>(Operand)->value.GetString();
		// An empty label is accepted only from DECORATE.
		if (label.Len() == 0 && !ctx.FromDecorate)
			return Failed("State jump to empty label.");
		// The label text was copied into label above, so it outlives the operand once this node is
		// deleted.
		FxExpression *x = new FxMultiNameState(label.GetChars(), Operand->Position);
		delete this;
		return x->Resolve(ctx);
	}
	if (source->isNumeric() && source != TypeSound && source != TypeColor)
	{
		if (ctx.StateIndex < 0)
			return Failed("State jumps with index can only be used in anonymous state functions.");
		if (ctx.StateCount != 1)
			return Failed("State jumps with index cannot be used on multistate definitions");
		if (!Operand->isConstant())
		{
			FxExpression *x = new FxRuntimeStateIndex(Operand);
			Operand = nullptr;
			delete this;
			return x->Resolve(ctx);
		}
		const int index = static_cast<FxConstant *>(Operand)->value.GetInt();
		// Index 1 is the next state, so zero and negative values are refused.
		if (index <= 0)
			return Failed("State index must be positive");
		// Wraps instead of overflowing; no class has that many states.
		FxExpression *x = new FxStateByIndex(int(unsigned(ctx.StateIndex) + unsigned(index)), Position);
		delete this;
		return x->Resolve(ctx);
	}
	return Impossible();
}

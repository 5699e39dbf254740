// State references. A label the class may redefine is kept as names and
// looked up in the running actor's class; a fixed state is stored as a
// pointer entry of StateLabels.

#include "scripting/compiler/codegen_states.h"

#include <cstring>

#include "actors/info.h"
#include "actors/states.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_helpers.h"

// Null gives null; otherwise the class as an actor class, or null when dyn_cast finds it is not
// one. Every resolver below relies on this null to reject a context that is not an actor class.
PClassActor *ActorClassOf(PStruct *cls)
{
	return cls != nullptr ? dyn_cast<PClassActor>(static_cast<DObject *>(cls)) : nullptr;
}

namespace
{

// A state-label value: an int constant of the state-label type.
FxExpression *LabelConstant(int value, const FScriptPosition &pos)
{
	// The value is a plain int, but its type is set to TypeStateLabel so later code treats it as a
	// state label rather than a number.
	auto *label = new FxConstant(value, pos);
	label->ValueType = TypeStateLabel;
	return label;
}

// The argument order is the reverse of InheritsFrom: this asks whether cls derives from ancestor.
bool IsAncestorOrSelf(PClass *ancestor, PClass *cls)
{
	return cls->InheritsFrom(ancestor);
}

} // namespace

//==========================================================================
//
// Labels by name
//
//==========================================================================

FxMultiNameState::FxMultiNameState(const char *statestring, const FScriptPosition &pos)
    : FxExpression(EFX_MultiNameState, pos)
{
	// Names[0] always holds the scope, NAME_None when there is no "::". For "Super::Death" the
	// scope is Super and only "Death" goes to MakeStateNameList, whose names follow at index 1 and
	// up.
	FName scope = NAME_None;
	const char *label = statestring;
	if (const char *sep = strstr(statestring, "::"); sep != nullptr)
	{
		scope = FName(FString(statestring, sep - statestring).GetChars());
		label = sep + 2;
	}
	Names.Push(scope);
	for (FName name : MakeStateNameList(label))
		Names.Push(name);
}

FxExpression *FxMultiNameState::Resolve(FCompileContext &ctx)
{
	// Resolved is set before any check, so a failed node is also marked and a second call returns
	// the node unchanged.
	if (Resolved)
		return this;
	Resolved = true;
	// A label outside any class has nothing to look in; it fails without a message.
	if (ctx.Class == nullptr)
		return Fail(this);
	PClassActor *cls = ActorClassOf(ctx.Class);
	const FName scope = Names[0];
	if (scope != NAME_None)
	{
		// A scope was given but the current class is not an actor class, so no scope can be its
		// ancestor.
		if (cls == nullptr)
		{
			Position.Message(MSGSEV_Error, "'%s' is not an ancestor of '%s'", scope.GetChars(),
			    ctx.Class->TypeIdent.GetChars());
			return Fail(this);
		}
		// Super means the direct parent of the class being compiled. The named-class branch below
		// also accepts the class itself.
		if (scope == NAME_Super)
		{
			ScopeClass = ActorClassOf(static_cast<PClass *>(cls)->Parent);
		}
		else
		{
			PClassActor *named = ActorClassOf(PClass::FindClass(scope));
			if (named == nullptr)
			{
				Position.Message(MSGSEV_Error, "Unknown class '%s' in state label", scope.GetChars());
				return Fail(this);
			}
			// A scope class must be cls itself or one of its ancestors; a sibling class's states
			// are refused.
			if (!IsAncestorOrSelf(named, cls))
			{
				Position.Message(MSGSEV_Error, "'%s' is not an ancestor of '%s'", scope.GetChars(),
				    cls->TypeIdent.GetChars());
				return Fail(this);
			}
			ScopeClass = named;
		}
	}

	int value;
	if (ScopeClass != nullptr)
	{
		// A scope with no label after it, such as "Super::", resolves to label 0 without any
		// lookup.
		if (Names.Size() < 2 || Names[1] == NAME_None)
		{
			value = 0;
		}
		else
		{
			// The count passed is every name after the scope. For example, four entries {Super, a,
			// b, c} search ScopeClass for the three names a, b, c.
			FState *state = static_cast<PClassActor *>(ScopeClass)->FindState(int(Names.Size()) - 1, &Names[1]);
			if (state == nullptr)
			{
				// Lax checking goes on with "no state": the node must not
				// stay in the tree without a type.
				const int errors = FScriptPosition::ErrorCounter;
				// In DECORATE the message may be an optional error that leaves ErrorCounter
				// unchanged. In that case the label quietly becomes 0 instead of failing.
				Position.Message(ctx.FromDecorate ? MSGSEV_OptError : MSGSEV_Error, "Unknown state jump destination");
				if (FScriptPosition::ErrorCounter != errors)
					return Fail(this);
				value = 0;
			}
			else
			{
				// The StateLabels entry index is the constant's value; the pointer is fixed at
				// compile time, so overriding subclasses do not change it.
				value = StateLabels.AddPointer(state);
			}
		}
	}
	else
	{
		// Looked up at run time in the actor's own class, so that a
		// subclass that redefines the label is honoured.
		Names.Delete(0);
		// A single name needs no table entry. Its value is 0x10000000 plus the name's index, and
		// an empty list uses NAME_None's index. Two or more names are stored as one StateLabels
		// entry, whose index is the value.
		if (Names.Size() <= 1)
			value = 0x10000000 + (Names.Size() == 1 ? Names[0] : FName(NAME_None)).GetIndex();
		else
			value = StateLabels.AddNames(&Names[0], int(Names.Size()));
	}
	// The node deletes itself and hands back the constant, so callers must keep the returned
	// pointer and never touch this one again.
	FxExpression *out = LabelConstant(value, Position);
	delete this;
	return out;
}

//==========================================================================
//
// Labels by index
//
//==========================================================================

FxExpression *FxStateByIndex::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Indices are positions in the compiled class's StateArray, so a class context that is an
	// actor class is required.
	PClassActor *cls = ActorClassOf(ctx.Class);
	if (cls == nullptr)
		return Fail(this);
	// A class with no states yields label 0 for any index, and no range check is made.
	if (cls->StateCount == 0)
	{
		FxExpression *none = LabelConstant(0, Position);
		delete this;
		return none;
	}
	// Negative numbers only come from a wrapped sum: they are no state.
	if (StateNumber < 0 || StateNumber >= cls->StateCount)
	{
		Position.Message(MSGSEV_Error, "%s: Attempt to jump to non existing state index %d", cls->TypeIdent.GetChars(),
		    StateNumber);
		return Fail(this);
	}
	// The label points at the StateNumber-th entry of the class's own StateArray. For example,
	// index 7 in a class of 10 states names StateArray[7].
	FxExpression *out = LabelConstant(StateLabels.AddPointer(&cls->StateArray[StateNumber]), Position);
	delete this;
	return out;
}

//==========================================================================
//
// Offsets computed at run time
//
//==========================================================================

FxRuntimeStateIndex::FxRuntimeStateIndex(FxExpression *index)
    : FxExpression(EFX_RuntimeStateIndex, index->Position), Index(index)
{
	ValueType = TypeStateLabel;
}

FxExpression *FxRuntimeStateIndex::Resolve(FCompileContext &ctx)
{
	if (Resolved)
		return this;
	Resolved = true;
	// Resolve may replace or delete the child, so the returned pointer is stored back. Null means
	// the child already failed.
	Index = Index->Resolve(ctx);
	if (Index == nullptr)
		return Fail(this);
	if (!Index->ValueType->isNumeric())
	{
		Position.Message(MSGSEV_Error, "Numeric type expected");
		return Fail(this);
	}
	if (Index->isConstant())
	{
		// A constant offset is folded now. In state 5, an offset of 2 becomes FxStateByIndex(7),
		// which does its own range check. An offset of 0 is accepted only from DECORATE and means
		// "no state".
		const int offset = ConstantValue(Index).GetInt();
		if (offset < 0 || (offset == 0 && !ctx.FromDecorate))
		{
			Position.Message(MSGSEV_Error, "State index must be positive");
			return Fail(this);
		}
		// The sum is taken in unsigned, so an overflowing offset wraps to a negative int, which
		// FxStateByIndex then rejects.
		FxExpression *out = offset == 0 ? LabelConstant(0, Position)
		                                : new FxStateByIndex(int(unsigned(ctx.StateIndex) + unsigned(offset)), Position);
		delete this;
		return out->Resolve(ctx);
	}
	// Float indices are cast to int before emission, since Emit works only on an int register.
	if (Index->ValueType->VmRegKind == REGT_FLOAT)
	{
		Index = new FxIntCast(Index, ctx.FromDecorate);
		if ((Index = Index->Resolve(ctx)) == nullptr)
			return Fail(this);
	}
	PClassActor *cls = ActorClassOf(ctx.Class);
	if (cls == nullptr)
		return Fail(this);
	// The computed label is relative to the state holding the expression, so ctx.StateIndex must
	// name a real state of the class.
	if (ctx.StateIndex < 0 || ctx.StateIndex >= cls->StateCount)
	{
		Position.Message(MSGSEV_Error, "%s: Attempt to jump to non existing state index %d", cls->TypeIdent.GetChars(),
		    ctx.StateIndex);
		return Fail(this);
	}
	// The label of the current state is kept as the base. Emit packs it into the low 16 bits,
	// which is why it is range-checked next.
	BaseLabel = StateLabels.AddPointer(&cls->StateArray[ctx.StateIndex]);
	// The computed value keeps the base's position in 16 bits; a larger
	// one would name some other word.
	if (BaseLabel > 0xFFFF)
	{
		Position.Message(MSGSEV_Error, "Too many state labels for a computed state index");
		return Fail(this);
	}
	ValueType = TypeStateLabel;
	return this;
}

ExpEmit FxRuntimeStateIndex::Emit(VMFunctionBuilder *build)
{
	ExpEmit index = Index->Emit(build);
	// The index register is released before the result is allocated, so the builder may hand the
	// same register to the result.
	index.Free(build);
	ExpEmit out(build, REGT_INT);
	// The index is clamped to [0, 32767] and shifted into the upper half; the base label and the
	// high bit are then ORed in. For example, index 3 with BaseLabel 12 gives (3 << 16) | 12 |
	// 0x80000000 = 0x8003000C.
	build->Emit(OP_MAX_RK, out.RegNumber, index.RegNumber, int(build->GetConstantInt(0)));
	build->Emit(OP_MIN_RK, out.RegNumber, out.RegNumber, int(build->GetConstantInt(32767)));
	build->Emit(OP_SLL_RI, out.RegNumber, out.RegNumber, 16);
	build->Emit(OP_OR_RK, out.RegNumber, out.RegNumber, int(build->GetConstantInt(int(unsigned(BaseLabel) | 0x80000000u))));
	return out;
}

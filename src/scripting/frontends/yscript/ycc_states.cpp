// State blocks: each actor class's labels, state lines and flow keywords
// go to the state-definition builder, started from the parent's labels; a
// line's action becomes a queued function, or the called action itself
// when the line only calls one.

#include <strings.h>

#include <algorithm>
#include <cstdint>

#include "actors/info.h"
#include "actors/sprites.h"
#include "actors/statedefinitions.h"
#include "core/i_error.h"
#include "mapspecials/p_lnspec.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/frontends/yscript/ycc_compiler.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"

namespace
{

// Pairs a States qualifier spelling with the usage bit it stands for. StateUsage matches the
// spelling case-insensitively, so "actor" and "ACTOR" both give SUF_ACTOR.
struct FUsageName
{
	const char *Name;
	int Bit;
};

// A qualifier not in this table is reported as unknown and adds no bit.
const FUsageName StateUsageNames[] = {
	{"Actor", SUF_ACTOR},
	{"Overlay", SUF_OVERLAY},
	{"Weapon", SUF_WEAPON},
	{"Item", SUF_ITEM},
};

// Ties an option bit that the parser sets on a state line to the FState flag bit it turns on.
struct FOptionBit
{
	uint8_t Option;
	uint16_t Flag;
};

// AddStateLine ORs in the flag of each row whose option is set. For example, a line marked bright
// and fast gets bFullbright | bFast.
const FOptionBit OptionBits[] = {
	{YCC_StateBright, FState::bFullbright},
	{YCC_StateFast, FState::bFast},
	{YCC_StateSlow, FState::bSlow},
	{YCC_StateCanRaise, FState::bCanRaise},
	{YCC_StateNoDelay, FState::bNoDelay},
};

} // namespace

// Classes without a type are skipped. Non-actor classes are reported only if they have state
// blocks, and are skipped either way. Every remaining actor class gets its states compiled.
void YCCCompiler::CompileStates()
{
	for (YCC_ClassWork *c : ClassWorks)
	{
		PClass *type = c->ClassType();
		if (type == nullptr)
			continue;
		if (!type->InheritsFrom(RUNTIME_CLASS(AActor)))
		{
			if (c->StatesList.Size() > 0)
				Error(c->ClassNode, "%s: States can only be defined for actors.", type->TypeIdent.GetChars());
			continue;
		}
		CompileClassStates(c, static_cast<PClassActor *>(type));
	}
}

// A single builder collects the parts of all of the class's blocks in source order, and Finalize
// installs the result only after the last block. A label or flow keyword applies to the states
// added before it, which is why the order of the parts matters.
void YCCCompiler::CompileClassStates(YCC_ClassWork *c, PClassActor *cls)
{
	Baggage bag;
	FStateDefinitions &builder = bag.StateBuilder;
	// The builder is seeded with the parent's labels so that labels the class does not redefine
	// still resolve. dyn_cast yields null when the parent is not an actor class.
	builder.MakeStateDefines(dyn_cast<PClassActor>(cls->Parent));

	for (YCC_States *block : c->StatesList)
	{
		const int usage = StateUsage(block, cls);
		YCC_StatePart *part = block->Parts;
		// A block with no parts adds nothing. The parts form a circular sibling list, so the loop
		// stops once it comes back to the first part.
		if (part == nullptr)
			continue;
		do
		{
			// Every part that is not a state line goes to AddFlowPart. Its bool result is ignored
			// here, so a part of any other kind is silently dropped.
			if (part->Kind == AST_StateLine)
				AddStateLine(static_cast<YCC_StateLine *>(part), cls, usage, bag);
			else
				AddFlowPart(part, cls, builder);
			part = static_cast<YCC_StatePart *>(part->Next);
		} while (part != block->Parts);
	}

	// A class whose defaults could not be made has been reported already;
	// there is nothing to install its states into.
	auto *defaults = reinterpret_cast<AActor *>(cls->DefaultInstance);
	if (defaults == nullptr)
		return;
	try
	{
		// Finalize reports trouble by throwing. A failed goto carries its own position; any other
		// recoverable error is reported at the class node.
		defaults->Finalize(builder);
	}
	catch (const CStateGotoError &err)
	{
		// At the state that holds the goto, not at the class.
		ErrorAt(err.Where, "%s", err.GetMessage());
	}
	catch (const CRecoverableError &err)
	{
		Error(c->ClassNode, "%s", err.GetMessage());
	}
}

// With no qualifiers, the block uses the class's default usage. Otherwise the named bits are ORed
// together: States(Actor, Item) gives SUF_ACTOR | SUF_ITEM. Unknown names are reported but the
// known ones still count, so a block naming only unknown qualifiers gets 0.
int YCCCompiler::StateUsage(YCC_States *states, PClassActor *cls)
{
	if (states->Usage == nullptr)
		return cls->DefaultStateUsage;
	int usage = 0;
	YCC_Identifier *id = states->Usage;
	do
	{
		const char *name = FName(id->Name).GetChars();
		auto found = std::find_if(std::begin(StateUsageNames), std::end(StateUsageNames),
		    [&](const FUsageName &u) { return strcasecmp(u.Name, name) == 0; });
		if (found == std::end(StateUsageNames))
			Error(id, "Unknown States qualifier %s", name);
		else
			usage |= found->Bit;
		id = static_cast<YCC_Identifier *>(id->Next);
	} while (id != states->Usage);
	return usage;
}

// Returns false only for kinds that are neither labels nor flow keywords. Each flow keyword fails
// in the builder while no state has been added yet, hence the "before first state" messages.
bool YCCCompiler::AddFlowPart(YCC_StatePart *part, PClassActor *cls, FStateDefinitions &builder)
{
	switch (part->Kind)
	{
	case AST_StateLabel:
		builder.AddStateLabel(FName(static_cast<YCC_StateLabel *>(part)->Label).GetChars());
		return true;
	case AST_StateStop:
		if (!builder.SetStop())
			Error(part, "STOP before first state");
		return true;
	case AST_StateWait:
	case AST_StateFail:
		// Fail behaves exactly as wait.
		if (!builder.SetWait())
			Error(part, "%s before first state", part->Kind == AST_StateFail ? "Fail" : "Wait");
		return true;
	case AST_StateLoop:
		if (!builder.SetLoop())
			Error(part, "LOOP before first state");
		return true;
	case AST_StateGoto: {
		auto *sg = static_cast<YCC_StateGoto *>(part);
		// The target is built as "Qualifier::A.B+N". For example, qualifier Super, target
		// Spawn.Sub and offset 2 give "Super::Spawn.Sub+2".
		FString target;
		if (sg->Qualifier != nullptr)
		{
			target = FName(sg->Qualifier->Name).GetChars();
			target += "::";
		}
		YCC_Identifier *id = sg->Target;
		do
		{
			if (id != sg->Target)
				target += ".";
			target += FName(id->Name).GetChars();
			id = static_cast<YCC_Identifier *>(id->Next);
		} while (id != sg->Target);
		if (sg->Offset != nullptr)
		{
			const int offset = IntConstFromNode(sg->Offset, cls);
			// An offset of 0 appends nothing. A negative offset is reported and dropped, so the
			// goto still targets the bare label.
			if (offset < 0)
				Error(sg->Offset, "GOTO offset must be positive");
			else if (offset > 0)
				target.AppendFormat("+%d", offset);
		}
		// The position is handed to the builder with the label, so a goto that fails later during
		// Finalize can be reported at this line.
		const FScriptPosition where(*part->SourceFile, part->Line);
		if (!builder.SetGotoLabel(target.GetChars(), &where))
			Error(part, "GOTO before first state");
		return true;
	}
	default:
		return false;
	}
}

// Builds one FState template and hands it to AddStates with the frame string, together with the
// usage bits of its block.
void YCCCompiler::AddStateLine(YCC_StateLine *line, PClassActor *cls, int usage, Baggage &bag)
{
	FStateDefinitions &builder = bag.StateBuilder;
	FState state;
	state.UseFlags = uint8_t(usage);

	// When the sprite name is the wrong length, the error is reported and the state keeps the
	// sprite value it was constructed with.
	if (line->Sprite->Len() != 4)
		Error(line, "Sprite name must be exactly 4 characters. Found '%s'", line->Sprite->GetChars());
	else
		state.sprite = GetSpriteIndex(line->Sprite->GetChars());

	YCC_Expression *duration = line->Duration;
	auto *call = static_cast<YCC_ExprFuncCall *>(duration);
	// For a Random(a, b) duration, Tics is the smaller bound clamped to 0..32767 and TicRange is
	// the spread clamped to 0..65535. Random(10, 4) gives Tics 4 and TicRange 6. The bounds are
	// widened to 64 bits so that hi - lo cannot overflow.
	if (duration->Kind == AST_ExprFuncCall && call->Function->Kind == AST_ExprID &&
	    static_cast<YCC_ExprID *>(call->Function)->Identifier == FName("Random"))
	{
		YCC_FuncParm *first = call->Arguments;
		YCC_FuncParm *second = first != nullptr ? static_cast<YCC_FuncParm *>(first->Next) : nullptr;
		// Exactly two arguments means the second argument differs from the first and links back to
		// it in the circular list.
		if (first == nullptr || second == first || second->Next != first)
			Error(duration, "Random duration requires exactly 2 parameters");
		// With no arguments at all, both bounds fall back to 0.
		const int a = first != nullptr ? IntConstFromNode(first->Value, cls) : 0;
		const int b = first != nullptr ? IntConstFromNode(second->Value, cls) : 0;
		const int64_t lo = std::min(a, b);
		const int64_t hi = std::max(a, b);
		state.Tics = int16_t(std::clamp<int64_t>(lo, 0, 32767));
		state.TicRange = uint16_t(std::clamp<int64_t>(hi - lo, 0, 65535));
	}
	else
	{
		// -1 stands for forever; the field holds no more than 32767.
		state.Tics = int16_t(std::clamp(IntConstFromNode(duration, cls), -1, 32767));
	}

	for (const FOptionBit &option : OptionBits)
	{
		if (line->Options & option.Option)
			state.FlagBits |= option.Flag;
	}
	// The warning fires unless the Spawn label points at the index this line's first state will
	// take, that is, unless this line comes directly after 'Spawn:'.
	if ((line->Options & YCC_StateNoDelay) && builder.GetStateLabelIndex(NAME_Spawn) != int(builder.NewStates.Size()))
		Warn(line, "NODELAY only has an effect on the first state after 'Spawn:'");

	if (line->Offset != nullptr)
	{
		// The offset's two expressions are siblings: the first sets Misc1 and the next one sets
		// Misc2.
		state.Misc1 = IntConstFromNode(line->Offset, cls);
		state.Misc2 = IntConstFromNode(line->Offset->Next, cls);
	}

	// The index is the number of states added before this line, so it names this line's first
	// state. It also names the function, as in "Imp.StateFunction.12".
	const int index = int(builder.NewStates.Size());
	if (line->Action != nullptr)
	{
		// Null means the action could not be converted and the error has already been reported, so
		// the state is left without an action.
		if (FxExpression *code = SetupActionFunction(cls, line->Action, usage))
		{
			PFunction *func = CreateAnonymousFunction(cls, nullptr, usage);
			FString name;
			name.Format("%s.StateFunction.%d", cls->TypeIdent.GetChars(), index);
			state.Action = FunctionBuildList.AddFunction(TargetNamespace, CompilerVersion, func, code, name, false,
			    index, int(line->Frames->Len()), Lump);
		}
	}

	// A negative result from AddStates rejects the frame string. The error names the characters as
	// written.
	if (builder.AddStates(&state, line->Frames->GetChars(), YCCPositionOf(line)) < 0)
		Error(line, "Invalid frame character string '%s'", line->Frames->GetChars());
}

// A plain call with no arguments to a non-virtual function whose first variant covers every usage
// bit of the block becomes a direct call on self. Everything else (other expressions, calls to
// ACS_NamedExecuteWithResult, line specials) goes through ConvertAST. An unknown name that is not
// a line special returns null after an error.
FxExpression *YCCCompiler::SetupActionFunction(PClass *cls, YCC_TreeNode *af, int StateFlags)
{
	auto *call = static_cast<YCC_ExprFuncCall *>(af);
	if (af->Kind != AST_ExprFuncCall || call->Function->Kind != AST_ExprID)
		return ConvertAST(cls, af);
	const FName id = static_cast<YCC_ExprID *>(call->Function)->Identifier;
	if (id == FName("ACS_NamedExecuteWithResult"))
		return ConvertAST(cls, af);

	auto *afd = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(id, true));
	if (afd == nullptr)
	{
		// A line special becomes a special call in the expression compiler.
		if (P_FindLineSpecial(id.GetChars()) != 0)
			return ConvertAST(cls, af);
		Error(af, "%s: action function not found in %s", id.GetChars(), cls->TypeIdent.GetChars());
		return nullptr;
	}
	if (call->Arguments == nullptr && afd->VariantList.Size() > 0 &&
	    !(afd->VariantList[0].VariantFlags & VFLAG_Virtual))
	{
		const uint32_t usage = afd->VariantList[0].UsageFlags;
		// Every bit of the block's usage must be present. For example, a Weapon and Actor block
		// needs a function whose usage has both SUF_WEAPON and SUF_ACTOR.
		if ((usage & uint32_t(StateFlags)) == uint32_t(StateFlags))
		{
			TArray<FxExpression *> args;
			const FScriptPosition pos = YCCPositionOf(af);
			return new FxVMFunctionCall(new FxSelf(pos), afd, args, pos, false);
		}
		// After this error the call still goes through the general conversion below.
		Error(af, "Cannot use non-action function %s here.", id.GetChars());
	}
	return ConvertAST(cls, af);
}

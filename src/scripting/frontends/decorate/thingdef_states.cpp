// DECORATE states blocks: labels, sprites, frames, durations and state
// keywords go to the class's builder; every action, even a call without
// arguments, becomes an unnamed function of its own, queued for building.

#include <strings.h>

#include "actors/sprites.h"
#include "actors/states.h"
#include "console/v_getcolor.h"
#include "core/cmdlib.h"
#include "mapspecials/p_lnspec.h"
#include "objects/symbols.h"
#include "objects/varflags.h"
#include "playsim/actor.h"
#include "scripting/compiler/codegen_classes.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_functioncall.h"
#include "scripting/compiler/codegen_self.h"
#include "scripting/compiler/codegen_statements.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"
#include "scripting/frontends/thingdef_properties.h"
#include "scripting/vm/thingdef_compile.h"
#include "scripting/vm/vmbuildlist.h"
#include "sound/s_sound.h"

namespace
{

// Blocks and else-if links are read, and later resolved and emitted, by
// recursion, one call chain per level; deeper nesting than this would only
// exhaust the stack. Hand-written actions nest a handful of levels.
constexpr int MaxStatementDepth = 2000;
// Shared by every guard below: the number of action blocks and else-if links currently open.
int StatementDepth = 0;

// Holds one level for as long as it lives; block readers and else-if links each keep one across
// their recursive call, so the count follows the depth of the call chain.
struct StatementDepthGuard
{
	explicit StatementDepthGuard(FScanner &sc)
	{
		// With the limit at 2000, the 2001st nested level is the first to fail.
		if (++StatementDepth > MaxStatementDepth)
		{
			// Zeroed before the error is raised; guards of outer levels destroyed afterwards then
			// find zero, and the destructor's check keeps the count from going negative.
			StatementDepth = 0;
			sc.ScriptError("Expression nested too deeply");
		}
	}
	~StatementDepthGuard()
	{
		if (StatementDepth > 0)
			--StatementDepth;
	}
	// Copying is forbidden so each increment is matched by exactly one decrement.
	StatementDepthGuard(const StatementDepthGuard &) = delete;
	StatementDepthGuard &operator=(const StatementDepthGuard &) = delete;
};

// Durations and random bounds as the state record holds them.
int ClampTics(int value)
{
	// Tics is 16-bit signed: every negative value becomes -1 and anything above 32767 is capped,
	// so -8 reads as -1 and 40000 as 32767.
	if (value < 0)
		return -1;
	return value > 32767 ? 32767 : value;
}

// A state-label constant of 0, standing for no state; used for a jump offset of 0 and for an empty
// or "None" label name.
FxExpression *NullStateLabel(const FScriptPosition &pos)
{
	ExpVal value;
	value.Type = TypeStateLabel;
	value.Int = 0;
	return new FxConstant(value, pos);
}

// A flow keyword at the start of a line: true when the text was one and
// has been handed to the builder.
bool ParseFlowKeyword(FScanner &sc, const FString &statestring, Baggage &bag)
{
	// CompareNoCase returns 0 on a match. A "+N" suffix stays in the label text, so "Goto See+2"
	// hands "See+2" to the builder.
	if (!statestring.CompareNoCase("GOTO"))
	{
		FString target = ParseStateLabelText(sc);
		if (sc.CheckString("+"))
		{
			sc.MustGetNumber();
			target += '+';
			target += sc.TokenText;
		}
		const FScriptPosition where(sc);
		// The builder returns false when no state exists yet to attach the jump to.
		if (!bag.StateBuilder.SetGotoLabel(target.GetChars(), &where))
			sc.ScriptError("GOTO before first state");
		return true;
	}
	if (!statestring.CompareNoCase("STOP"))
	{
		if (!bag.StateBuilder.SetStop())
			sc.ScriptError("STOP before first state");
		return true;
	}
	return false;
}

void ParseDuration(FScanner &sc, FState &state)
{
	// Bounds may come in either order: RANDOM(8, 3) stores Tics 3 and TicRange 5. Both are clamped
	// first, so RANDOM(-4, 40000) gives Tics -1 and a range of 32768, which still fits the
	// unsigned 16 bits.
	if (sc.CheckString("RANDOM"))
	{
		sc.MustGetStringName("(");
		sc.MustGetNumber();
		const int first = ClampTics(sc.IntValue);
		sc.MustGetStringName(",");
		sc.MustGetNumber();
		const int second = ClampTics(sc.IntValue);
		sc.MustGetStringName(")");
		const int low = first < second ? first : second;
		const int high = first < second ? second : first;
		state.Tics = int16_t(low);
		state.TicRange = uint16_t(high - low);
		return;
	}
	sc.MustGetNumber();
	state.Tics = int16_t(ClampTics(sc.IntValue));
	state.TicRange = 0;
}

// Queues the action as the state's own function and stores it.
void QueueStateFunction(FScanner &sc, FState &state, const FString &frames, Baggage &bag, FxExpression *action,
    bool endswithret)
{
	// A single call arrives already wrapped in a return with endswithret set, so only a braced
	// block gets here without one; a value-less return is appended so the function ends in one.
	if (!endswithret)
	{
		auto *ret = new FxReturnStatement(nullptr, FScriptPosition(sc));
		ret->NeedResult = false;
		static_cast<FxSequence *>(action)->Add(ret);
	}
	PClassActor *cls = bag.DefinedClass;
	// The number of states built so far is the index this state takes when AddStates runs at the
	// end of its line, which makes each name unique, e.g. "MyActor.StateFunction.12".
	const int index = int(bag.StateBuilder.NewStates.Size());
	PFunction *func = CreateAnonymousFunction(cls, nullptr, state.UseFlags);
	FString name;
	name.Format("%s.StateFunction.%d", cls->TypeIdent.GetChars(), index);
	state.Action = FunctionBuildList.AddFunction(bag.Namespace, bag.Version, func, action, name, true, index,
	    int(frames.Len()), bag.LumpIndex);
}

// The keywords after the duration, up to the action or the end of the
// line.
void ParseStateKeywords(FScanner &sc, FState &state, const FString &frames, Baggage &bag)
{
	while (sc.GetString())
	{
		// A word on a new line ends this state's keywords and is put back for the next line; only
		// "{" may open the action block on a following line.
		if (sc.CrossedLine && !sc.Compare("{"))
		{
			sc.UnGet();
			return;
		}
		if (sc.Compare("BRIGHT"))
			state.FlagBits |= FState::bFullbright;
		else if (sc.Compare("FAST"))
			state.FlagBits |= FState::bFast;
		else if (sc.Compare("SLOW"))
			state.FlagBits |= FState::bSlow;
		else if (sc.Compare("CANRAISE"))
			state.FlagBits |= FState::bCanRaise;
		else if (sc.Compare("NODELAY"))
		{
			// Allowed only when the Spawn label points at the state about to be added, the first
			// after "Spawn:"; elsewhere it is only reported and the flag stays unset.
			if (bag.StateBuilder.GetStateLabelIndex(NAME_Spawn) == int(bag.StateBuilder.NewStates.Size()))
				state.FlagBits |= FState::bNoDelay;
			else
				sc.ScriptMessage("NODELAY may only be used immediately after Spawn:");
		}
		else if (sc.Compare("OFFSET"))
		{
			sc.MustGetStringName("(");
			sc.MustGetNumber();
			state.Misc1 = sc.IntValue;
			sc.MustGetStringName(",");
			sc.MustGetNumber();
			state.Misc2 = sc.IntValue;
			sc.MustGetStringName(")");
		}
		else if (sc.Compare("LIGHT"))
		{
			// Light names are read and discarded; the state keeps nothing of them.
			sc.MustGetStringName("(");
			do
			{
				sc.MustGetString();
			} while (sc.CheckString(","));
			sc.MustGetStringName(")");
		}
		else
		{
			// Any other word starts the action, which is always last on the line; an empty braced
			// block yields no function.
			bool endswithret = false;
			FxExpression *action = ParseActions(sc, state, frames, bag, endswithret);
			if (action != nullptr)
				QueueStateFunction(sc, state, frames, bag, action, endswithret);
			return;
		}
	}
}

// One line of the block, after its first text.
void ParseStateLine(FScanner &sc, FState &state, FString statestring, Baggage &bag)
{
	// Flow keywords are tried before labels: WAIT, FAIL and LOOP count only as a line's first
	// text, while GOTO and STOP also follow labels.
	if (ParseFlowKeyword(sc, statestring, bag))
		return;
	if (!statestring.CompareNoCase("WAIT") || !statestring.CompareNoCase("FAIL"))
	{
		if (!bag.StateBuilder.SetWait())
			sc.ScriptError("%s before first state", statestring.GetChars());
		return;
	}
	if (!statestring.CompareNoCase("LOOP"))
	{
		if (!bag.StateBuilder.SetLoop())
			sc.ScriptError("LOOP before first state");
		return;
	}

	sc.MustGetString();
	// Each ":" turns the text before it into a label, so "Spawn: Idle: TROO A 10" adds Spawn and
	// Idle, then reads TROO as the sprite.
	while (sc.Compare(":"))
	{
		bag.StateBuilder.AddStateLabel(statestring.GetChars());
		statestring = ParseStateLabelText(sc);
		// WAIT, FAIL and LOOP are sprite names here.
		if (ParseFlowKeyword(sc, statestring, bag))
			return;
		sc.MustGetString();
	}
	// The word after the last label was read only to test for ":"; it is the frame string and goes
	// back to be read again.
	sc.UnGet();

	if (statestring.Len() != 4)
		sc.ScriptError("Sprite names must be exactly 4 characters\n");
	const FScriptPosition pos(sc);
	state.sprite = GetSpriteIndex(statestring.GetChars());
	sc.MustGetString();
	const FString frames = sc.TokenText;
	ParseDuration(sc, state);
	ParseStateKeywords(sc, state, frames, bag);
	// A negative result means the frame string held a character the builder rejects.
	if (bag.StateBuilder.AddStates(&state, frames.GetChars(), pos) < 0)
		sc.ScriptError("Invalid frame character string '%s'", frames.GetChars());
}

// One statement of an action block, from its first word; leaves the first
// word of the next one read.
FxExpression *ParseBlockStatement(FScanner &sc, FState &state, const FString &statestring, Baggage &bag,
    bool &isreturn)
{
	// Each branch ends by reading one more word, the next statement's first or the closing "}",
	// which ParseActions' loop tests. Loops leave isreturn false even when their body ends in
	// return, since the body may not run.
	PClassActor *cls = bag.DefinedClass;
	const FScriptPosition pos(sc);
	isreturn = false;
	if (sc.Compare("if"))
		return ParseIfStatement(sc, state, statestring, bag, isreturn);
	if (sc.Compare("while"))
	{
		sc.MustGetStringName("(");
		FxExpression *cond = ParseExpression(sc, cls);
		sc.MustGetStringName(")");
		sc.MustGetStringName("{");
		bool ret;
		FxExpression *body = ParseActions(sc, state, statestring, bag, ret);
		sc.MustGetString();
		return new FxWhileLoop(cond, body, pos);
	}
	if (sc.Compare("do"))
	{
		sc.MustGetStringName("{");
		bool ret;
		FxExpression *body = ParseActions(sc, state, statestring, bag, ret);
		sc.MustGetStringName("while");
		sc.MustGetStringName("(");
		FxExpression *cond = ParseExpression(sc, cls);
		sc.MustGetStringName(")");
		sc.MustGetStringName(";");
		sc.MustGetString();
		return new FxDoWhileLoop(cond, body, pos);
	}
	if (sc.Compare("for"))
	{
		sc.MustGetStringName("(");
		FxExpression *init = nullptr, *cond = nullptr, *step = nullptr;
		if (!sc.CheckString(";"))
		{
			init = ParseExpression(sc, cls);
			sc.MustGetStringName(";");
		}
		if (!sc.CheckString(";"))
		{
			cond = ParseExpression(sc, cls);
			sc.MustGetStringName(";");
		}
		if (!sc.CheckString(")"))
		{
			step = ParseExpression(sc, cls);
			sc.MustGetStringName(")");
		}
		sc.MustGetStringName("{");
		bool ret;
		FxExpression *body = ParseActions(sc, state, statestring, bag, ret);
		sc.MustGetString();
		return new FxForLoop(init, cond, step, body, pos);
	}
	if (sc.Compare("return"))
	{
		FxExpression *value = nullptr;
		sc.MustGetString();
		if (!sc.Compare(";"))
		{
			sc.UnGet();
			value = ParseExpression(sc, cls);
			sc.MustGetStringName(";");
		}
		sc.MustGetString();
		isreturn = true;
		return new FxReturnStatement(value, pos);
	}
	if (sc.Compare("break") || sc.Compare("continue"))
	{
		// Both words share this branch, so the word is tested again to pick the jump kind.
		const int token = sc.Compare("break") ? TK_Break : TK_Continue;
		sc.MustGetStringName(";");
		sc.MustGetString();
		return new FxJumpStatement(token, pos);
	}
	// A plain expression statement: its first token is handed back to the expression parser.
	sc.UnGet();
	FxExpression *x = ParseExpression(sc, cls);
	sc.MustGetStringName(";");
	sc.MustGetString();
	return x;
}

} // namespace

// Joins a qualified label into one text: "Super::Missile.Fire" is read as "Super", "::",
// "Missile", then ".Fire".
FString ParseStateLabelText(FScanner &sc)
{
	sc.MustGetString();
	FString text = sc.TokenText;
	// The scanner's C mode gives "::" as two colons; a single one is a
	// label's end and stays unread.
	const FScanner::SavedPos before = sc.SavePos();
	if (sc.CheckString(":"))
	{
		if (sc.CheckString(":"))
		{
			sc.MustGetString();
			text += "::";
			text += sc.TokenText;
		}
		else
		{
			// The check consumed the single colon; restoring the saved position puts it back for
			// the label test in ParseStateLine.
			sc.RestorePos(before);
		}
	}
	while (sc.CheckString("."))
	{
		sc.MustGetString();
		text += ".";
		text += sc.TokenText;
	}
	return text;
}

void ParseStates(FScanner &sc, PClassActor *actor, AActor *, Baggage &bag)
{
	// Qualifiers replace the class's default usage rather than adding to it; each state of the
	// block is tagged with the result.
	int usage = 0;
	if (sc.CheckString("("))
	{
		do
		{
			sc.MustGetString();
			if (sc.Compare("Actor"))
				usage |= SUF_ACTOR;
			else if (sc.Compare("Overlay"))
				usage |= SUF_OVERLAY;
			else if (sc.Compare("Weapon"))
				usage |= SUF_WEAPON;
			else if (sc.Compare("Item"))
				usage |= SUF_ITEM;
			else
				sc.ScriptError("Unknown state block qualifier %s", sc.TokenText);
		} while (sc.CheckString(","));
		sc.MustGetStringName(")");
	}
	else
	{
		usage = actor->DefaultStateUsage;
	}
	sc.MustGetStringName("{");
	// Escapes stay off for the whole block; parameter readers turn them on for a single string
	// only, and they come back on when the block ends.
	sc.SetEscape(false);
	while (!sc.CheckString("}") && !sc.AtEnd)
	{
		// Every state starts zeroed, with only its usage flags set.
		FState state{};
		state.UseFlags = uint8_t(usage);
		FString statestring = ParseStateLabelText(sc);
		ParseStateLine(sc, state, statestring, bag);
	}
	sc.SetEscape(true);
}

FxExpression *ParseActions(FScanner &sc, FState state, FString statestring, Baggage &bag, bool &endswithret)
{
	// The current word is either "{" or an action's name; a single call becomes a return of its
	// result and counts as ending in a return.
	if (!sc.Compare("{"))
	{
		endswithret = true;
		const FScriptPosition pos(sc);
		return new FxReturnStatement(ParseAction(sc, state, statestring, bag), pos);
	}
	StatementDepthGuard guard(sc);
	FxCompoundStatement *block = nullptr;
	// Overwritten by every statement, so only the last one decides: a return followed by more
	// statements does not count.
	bool lastwasret = false;
	sc.MustGetString();
	while (!sc.Compare("}"))
	{
		const FScriptPosition pos(sc);
		FxExpression *add = ParseBlockStatement(sc, state, statestring, bag, lastwasret);
		if (add != nullptr)
		{
			// Statement values are discarded; the compound statement is created only for the first
			// statement, so "{ }" returns null.
			add->NeedResult = false;
			if (block == nullptr)
				block = new FxCompoundStatement(pos);
			block->Add(add);
		}
	}
	endswithret = block != nullptr && lastwasret;
	return block;
}

// Leaves the word after the whole if read. It ends in a return only when both branches do, so an
// if without else never does.
FxExpression *ParseIfStatement(FScanner &sc, FState state, FString statestring, Baggage &bag, bool &endswithret)
{
	const FScriptPosition pos(sc);
	sc.MustGetStringName("(");
	FxExpression *cond = ParseExpression(sc, bag.DefinedClass);
	sc.MustGetStringName(")");
	sc.MustGetStringName("{");
	bool thenret = false, elseret = false;
	FxExpression *truex = ParseActions(sc, state, statestring, bag, thenret);
	FxExpression *falsex = nullptr;
	sc.MustGetString();
	if (sc.Compare("else"))
	{
		sc.MustGetString();
		if (sc.Compare("if"))
		{
			// This recursion bypasses ParseActions, so it takes its own depth level; a long "else
			// if" chain would otherwise grow the stack without limit.
			StatementDepthGuard guard(sc);
			falsex = ParseIfStatement(sc, state, statestring, bag, elseret);
		}
		else
		{
			sc.UnGet();
			sc.MustGetStringName("{");
			falsex = ParseActions(sc, state, statestring, bag, elseret);
			// The else block's "}" is current; reading one more word keeps the contract of the
			// other statements.
			sc.MustGetString();
		}
	}
	endswithret = thenret && elseret;
	return new FxIfStatement(cond, truex, falsex, pos);
}

// A call written as Int, Bool, Float or State is looked up under another name; any other name
// passes through unchanged.
FName CheckCastKludges(FName in)
{
	if (in == FName("Int"))
		return FName("__decorate_internal_int__");
	if (in == FName("Bool"))
		return FName("__decorate_internal_bool__");
	if (in == FName("Float"))
		return FName("__decorate_internal_float__");
	if (in == FName("State"))
		return NAME_ResolveState;
	return in;
}

FxVMFunctionCall *DoActionSpecials(FScanner &sc, FState &, Baggage &bag)
{
	int min_args = 0, max_args = 0;
	FString specname = sc.TokenText;
	specname.ToLower();
	const int special = P_FindLineSpecial(specname.GetChars(), &min_args, &max_args);
	// A non-positive number or negative minimum means the name is no usable special; null lets
	// ParseAction try it as a function.
	if (special <= 0 || min_args < 0)
		return nullptr;

	const FScriptPosition pos(sc);
	TArray<FxExpression *> args;
	args.Push(new FxConstant(special, pos));
	int count = 0;
	// Parentheses are optional: a bare special name passes no arguments and fails the count check
	// if the special needs any.
	if (sc.CheckString("("))
	{
		if (!sc.CheckString(")"))
		{
			do
			{
				// The special's number goes first, so the call carries count + 1 arguments, each
				// written one converted to an integer.
				args.Push(new FxIntCast(ParseExpression(sc, bag.DefinedClass), true));
				count++;
			} while (sc.CheckString(","));
			sc.MustGetStringName(")");
		}
	}
	if (count < min_args)
		sc.ScriptError("Too few arguments to %s", specname.GetChars());
	if (count > max_args)
		sc.ScriptError("Too many arguments to %s", specname.GetChars());

	// The root class's own function: a mod's class cannot hide it.
	auto *callspecial =
	    dyn_cast<PFunction>(RUNTIME_CLASS(AActor)->TypeSymbols.FindSymbol(FName("A_CallSpecial"), false));
	if (callspecial == nullptr)
		sc.ScriptError("Invalid parameter '%s'\n", "a_callspecial");
	return new FxVMFunctionCall(new FxSelf(pos), callspecial, args, pos, false);
}

FxVMFunctionCall *ParseAction(FScanner &sc, FState state, FString statestring, Baggage &bag)
{
	FString name = sc.TokenText;
	name.ToLower();
	// Specials are tried first, so a special's name wins over a class function of the same name.
	if (FxVMFunctionCall *call = DoActionSpecials(sc, state, bag))
		return call;

	const FName symname = CheckCastKludges(FName(name.GetChars(), true));
	auto *afd = dyn_cast<PFunction>(bag.DefinedClass->TypeSymbols.FindSymbol(symname, true));
	// A name that becomes NAME_None is rejected along with one the class's symbols do not hold as
	// a function.
	if (symname == NAME_None || afd == nullptr)
		sc.ScriptError("Invalid parameter '%s'\n", name.GetChars());
	const FScriptPosition pos(sc);
	TArray<FxExpression *> args;
	ParseFunctionParameters(sc, bag.DefinedClass, args, afd, statestring, &bag.StateBuilder);
	return new FxVMFunctionCall(new FxSelf(pos), afd, args, pos, false);
}

namespace
{

// The parameter types that DECORATE has a way of writing; ParseParameter
// reads exactly these.
bool CanReadParameter(PType *type)
{
	// Must stay in step with ParseParameter, which returns null for any type it does not handle.
	return type == TypeSound || type == TypeBool || type == TypeSInt32 || type == TypeFloat64 || type == TypeName ||
	       type == TypeString || type == TypeColor || type == TypeStateLabel ||
	       (type != nullptr && type->GetClass() == RUNTIME_CLASS(PClassPointer));
}

// A call must never carry a missing argument into the compiler. The error is
// counted and the argument's text, if any, read as an expression, so that
// reading goes on and the lump's other problems are reported in the same
// run; a missing text stands as the null pointer.
FxExpression *ParseUnreadableParameter(FScanner &sc, PClassActor *cls, PType *type)
{
	const FScriptPosition pos(sc);
	// A variable list's marker has no type and cannot start a list.
	pos.Message(MSGSEV_Error, "Parameters of type %s cannot be passed from DECORATE",
	    type != nullptr ? type->DescriptiveName() : "...");
	// The ")" or "," consumed by the check is put back so the caller's separator handling still
	// sees it.
	const bool missing = sc.CheckString(")") || sc.CheckString(",");
	if (missing)
	{
		sc.UnGet();
		return new FxConstant(pos);
	}
	return ParseExpression(sc, cls);
}

} // namespace

void ParseFunctionParameters(FScanner &sc, PClassActor *cls, TArray<FxExpression *> &out_params, PFunction *afd,
    const FString &statestring, FStateDefinitions *statedef)
{
	const PFunction::Variant &variant = afd->VariantList[0];
	const TArray<PType *> &params = variant.Prototype->ArgTypes;
	const TArray<uint32_t> &paramflags = variant.ArgFlagList;
	// Only the first variant is read, and written parameters start after the implicit ones: with 3
	// implicit and 2 declared, pnum starts at 3 and numparams at 2.
	unsigned pnum = unsigned(afd->GetImplicitArgs());
	int numparams = int(params.Size()) - int(pnum);
	const bool zeroparm = numparams <= 0;

	// Parentheses are required only when the first written parameter is required; otherwise a
	// missing "(" means the call with every default, or with nothing for a function without
	// parameters.
	if (!zeroparm && !(paramflags[pnum] & VFLAG_Optional))
		sc.MustGetStringName("(");
	else if (!sc.CheckString("("))
		return;
	// Empty parentheses on a call whose parameters are all optional are the
	// plain call with every default, as modders write it.
	if (!zeroparm && (paramflags[pnum] & VFLAG_Optional) && sc.CheckString(")"))
		return;

	while (numparams > 0)
	{
		FxExpression *x;
		// Only state actions, which pass a builder, may give a number for a state parameter.
		if (statedef != nullptr && params[pnum] == TypeStateLabel && sc.CheckNumber())
		{
			// A jump offset: the state that many places after this one.
			const int v = sc.IntValue;
			if (v < 0)
				sc.ScriptError("Negative jump offsets are not allowed");
			if (v > 0)
			{
				if (statestring.Len() > 1)
					sc.ScriptError("You cannot use state jumps commands with a jump offset on multistate definitions\n");
				// NewStates.Size() is this state's index, so with 5 states built an offset of 2
				// gives index 7. A frame string such as "ABC" defines several states, which the
				// check above rejects.
				x = new FxStateByIndex(int(statedef->NewStates.Size()) + v, FScriptPosition(sc));
			}
			else
			{
				x = NullStateLabel(FScriptPosition(sc));
			}
		}
		else if (!CanReadParameter(params[pnum]))
		{
			// An optional one can still be left out.
			if ((paramflags[pnum] & VFLAG_Optional) && sc.CheckString(")"))
				return;
			x = ParseUnreadableParameter(sc, cls, params[pnum]);
		}
		else
		{
			x = ParseParameter(sc, cls, params[pnum]);
		}
		out_params.Push(x);
		pnum++;
		numparams--;
		if (numparams == 0)
			break;
		// A null type marks a variable argument list: the last parameter is read again for each
		// further argument until ")".
		if (params[pnum] == nullptr)
		{
			// A variable argument list repeats its last parameter.
			if (sc.CheckString(")"))
				return;
			pnum--;
			numparams++;
		}
		else if ((paramflags[pnum] & VFLAG_Optional) && sc.CheckString(")"))
		{
			return;
		}
		sc.MustGetStringName(",");
	}
	// Without parameters the loop never runs; "(" was consumed above, so only ")" may follow.
	if (zeroparm)
	{
		if (!sc.CheckString(")"))
			sc.ScriptError("You cannot pass parameters to '%s'\n", afd->Ident.GetChars());
	}
	else
	{
		sc.MustGetStringName(")");
	}
}

FxExpression *ParseParameter(FScanner &sc, PClassActor *cls, PType *type)
{
	const FScriptPosition pos(sc);
	if (type == TypeSound)
	{
		sc.MustGetString();
		return new FxConstant(FSoundID(sc.TokenText), pos);
	}
	if (type == TypeBool)
		return new FxBoolCast(ParseExpression(sc, cls));
	if (type == TypeSInt32)
		return new FxIntCast(ParseExpression(sc, cls), true, false);
	if (type == TypeFloat64)
		return new FxFloatCast(ParseExpression(sc, cls));
	if (type == TypeName || type == TypeString)
	{
		// Escapes are on for just this string, then off again as the states block expects.
		sc.SetEscape(true);
		sc.MustGetString();
		sc.SetEscape(false);
		if (type == TypeName)
			return new FxConstant(sc.TokenText[0] == '\0' ? FName(NAME_None) : FName(sc.TokenText), pos);
		return new FxConstant(strbin1(sc.TokenText), pos);
	}
	if (type == TypeColor)
	{
		sc.MustGetString();
		int color;
		// "none" gives -1 and an empty text 0; a real color keeps its 24 RGB bits with bit 24 set,
		// so black becomes 0x1000000 and stays distinct from the empty 0.
		if (sc.Compare("none"))
			color = -1;
		else if (sc.TokenText[0] == '\0')
			color = 0;
		else
		{
			FScriptPosition where(sc);
			color = (V_GetColor(nullptr, sc.TokenText, &where) & 0xFFFFFF) | 0x1000000;
		}
		ExpVal value;
		value.Type = TypeColor;
		value.Int = color;
		return new FxConstant(value, pos);
	}
	if (type == TypeStateLabel)
	{
		if (sc.CheckToken(TK_StringConst))
		{
			// An empty or "None" string, in any case, is no state; other strings become a named
			// state reference, and anything not a string constant is read as an expression.
			if (sc.TokenText[0] == '\0' || !strcasecmp(sc.TokenText, "None"))
				return NullStateLabel(pos);
			if (!strcmp(sc.TokenText, "*"))
				sc.ScriptError("Invalid state name '*'");
			return new FxMultiNameState(sc.TokenText, pos);
		}
		return new FxRuntimeStateIndex(ParseExpression(sc, cls));
	}
	if (type != nullptr && type->GetClass() == RUNTIME_CLASS(PClassPointer))
	{
		sc.SetEscape(true);
		sc.MustGetString();
		sc.SetEscape(false);
		// The class name is read as a string and cast to the parameter's class type.
		return new FxClassTypeCast(static_cast<PClassPointer *>(type), new FxConstant(FName(sc.TokenText), pos));
	}
	return nullptr;
}

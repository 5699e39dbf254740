// DECORATE expressions: the text read into the shared expression nodes,
// with DECORATE's own precedence (equality binds tighter than the bit
// operators) and no type checks of its own. Resolution is the compiler's.

#include <strings.h>

#include "core/m_random.h"
#include "objects/symbols.h"
#include "scripting/compiler/codegen_arithmetic.h"
#include "scripting/compiler/codegen_arrayelement.h"
#include "scripting/compiler/codegen_assign.h"
#include "scripting/compiler/codegen_bitops.h"
#include "scripting/compiler/codegen_builtins.h"
#include "scripting/compiler/codegen_compare.h"
#include "scripting/compiler/codegen_constant.h"
#include "scripting/compiler/codegen_conversions.h"
#include "scripting/compiler/codegen_logical.h"
#include "scripting/compiler/codegen_calls.h"
#include "scripting/compiler/codegen_identifier.h"
#include "scripting/compiler/codegen_states.h"
#include "scripting/compiler/codegen_unary.h"
#include "actors/info.h"
#include "scripting/frontends/decorate/thingdef_decorate.h"

namespace
{

// Deeper nesting than this would only exhaust the stack, here and in every
// pass over the tree after it.
constexpr int MaxExpressionDepth = 1000;
int ExpressionDepth = 0;
// Binary operators and indices of the outermost expression being read; its
// tree is never deeper than their number plus the nesting.
int OperatorCount = 0;

struct DepthGuard
{
	explicit DepthGuard(FScanner &sc)
	{
		if (ExpressionDepth == 0)
			OperatorCount = 0;
		if (++ExpressionDepth > MaxExpressionDepth)
		{
			ExpressionDepth = 0;
			sc.ScriptError("Expression nested too deeply");
		}
	}
	~DepthGuard()
	{
		if (ExpressionDepth > 0)
			--ExpressionDepth;
	}
	DepthGuard(const DepthGuard &) = delete;
	DepthGuard &operator=(const DepthGuard &) = delete;
};

FxExpression *ParseExpressionM(FScanner &sc, PClassActor *cls);
FxExpression *ParseExpression0(FScanner &sc, PClassActor *cls);

// Whether one more operator may join the expression. Past the bound the
// error is counted once and the expression keeps the operands it has, so
// that reading goes on to the lump's end with a tree of bounded depth.
bool AddOperator(FScanner &sc)
{
	if (++OperatorCount == MaxOperatorDepth + 1)
		FScriptPosition(sc).Message(MSGSEV_Error, "Expression nested too deeply");
	return OperatorCount <= MaxOperatorDepth;
}

// Levels 2 (loosest) to 11 of the binary operators; 0 for any other token.
int BinaryLevel(int token)
{
	switch (token)
	{
	case TK_OrOr:
		return 2;
	case TK_AndAnd:
		return 3;
	case '|':
		return 4;
	case '^':
		return 5;
	case '&':
		return 6;
	case TK_Eq:
	case TK_Neq:
		return 7;
	case '<':
	case '>':
	case TK_Leq:
	case TK_Geq:
		return 8;
	case TK_LShift:
	case TK_RShift:
	case TK_URShift:
		return 9;
	case '+':
	case '-':
		return 10;
	case '*':
	case '/':
	case '%':
		return 11;
	default:
		return 0;
	}
}

FxExpression *MakeBinary(int level, int op, FxExpression *left, FxExpression *right)
{
	switch (level)
	{
	case 2:
	case 3:
		return new FxBinaryLogical(op, left, right);
	case 4:
	case 5:
	case 6:
		return new FxBitOp(op, left, right);
	case 7:
		return new FxCompareEq(op, left, right);
	case 8:
		return new FxCompareRel(op, left, right);
	case 9:
		return new FxShift(op, left, right);
	case 10:
		return new FxAddSub(op, left, right);
	default:
		return new FxMulDiv(op, left, right);
	}
}

// Levels minlevel to 11, each grouping to the left: the operand of an
// operator of level L is read at level L + 1, so the tree has the shape of a
// chain of one function per level without its depth on the stack.
FxExpression *ParseBinary(FScanner &sc, PClassActor *cls, int minlevel)
{
	FxExpression *left = ParseExpression0(sc, cls);
	while (sc.GetToken())
	{
		const int level = BinaryLevel(sc.TokenKind);
		if (level == 0 || level < minlevel)
		{
			sc.UnGet();
			break;
		}
		const int op = sc.TokenKind;
		FxExpression *right = ParseBinary(sc, cls, level + 1);
		if (AddOperator(sc))
			left = MakeBinary(level, op, left, right);
		else
			delete right;
	}
	return left;
}

// The operation of a compound assignment token, with the placeholder as
// its left operand; null for any other token.
FxExpression *CompoundOperation(int token, FxExpression *self, FxExpression *right)
{
	switch (token)
	{
	case TK_AddEq:
		return new FxAddSub('+', self, right);
	case TK_SubEq:
		return new FxAddSub('-', self, right);
	case TK_MulEq:
		return new FxMulDiv('*', self, right);
	case TK_DivEq:
		return new FxMulDiv('/', self, right);
	case TK_ModEq:
		return new FxMulDiv('%', self, right);
	case TK_AndEq:
		return new FxBitOp('&', self, right);
	case TK_XorEq:
		return new FxBitOp('^', self, right);
	case TK_OrEq:
		return new FxBitOp('|', self, right);
	case TK_LShiftEq:
		return new FxShift(TK_LShift, self, right);
	case TK_RShiftEq:
		return new FxShift(TK_RShift, self, right);
	case TK_URShiftEq:
		return new FxShift(TK_URShift, self, right);
	default:
		return nullptr;
	}
}

bool IsCompoundAssignment(int token)
{
	switch (token)
	{
	case TK_AddEq:
	case TK_SubEq:
	case TK_MulEq:
	case TK_DivEq:
	case TK_ModEq:
	case TK_AndEq:
	case TK_XorEq:
	case TK_OrEq:
	case TK_LShiftEq:
	case TK_RShiftEq:
	case TK_URShiftEq:
		return true;
	default:
		return false;
	}
}

// Level 1: one conditional or assignment after a level-2 expression.
FxExpression *ParseExpressionM(FScanner &sc, PClassActor *cls)
{
	DepthGuard guard(sc);
	FxExpression *base = ParseBinary(sc, cls, 2);
	if (sc.CheckToken('?'))
	{
		FxExpression *truex = ParseExpressionM(sc, cls);
		sc.MustGetToken(':');
		FxExpression *falsex = ParseExpressionM(sc, cls);
		return new FxConditional(base, truex, falsex);
	}
	if (sc.CheckToken('='))
	{
		FxExpression *right = ParseExpressionM(sc, cls);
		return new FxAssign(base, right);
	}
	auto *self = new FxAssignSelf(FScriptPosition(sc));
	if (!sc.GetToken())
	{
		delete self;
		return base;
	}
	if (!IsCompoundAssignment(sc.TokenKind))
	{
		sc.UnGet();
		delete self;
		return base;
	}
	const int token = sc.TokenKind;
	FxExpression *right = ParseExpressionM(sc, cls);
	auto *assign = new FxAssign(base, CompoundOperation(token, self, right), true);
	self->Assignment = assign;
	return assign;
}

// Arguments up to ")", which the caller has opened; an empty list allowed.
void ParseArgumentList(FScanner &sc, PClassActor *cls, TArray<FxExpression *> &args)
{
	if (sc.CheckToken(')'))
		return;
	do
	{
		args.Push(ParseExpressionM(sc, cls));
	} while (sc.CheckToken(','));
	sc.MustGetToken(')');
}

FxExpression *ParseRandomFunction(FScanner &sc, PClassActor *cls, const char *name, const FScriptPosition &pos)
{
	FRandom *rng = ParseRandomStream(sc);
	sc.MustGetToken('(');
	if (!strcasecmp(name, "random") || !strcasecmp(name, "frandom"))
	{
		FxExpression *min = ParseExpressionM(sc, cls);
		sc.MustGetToken(',');
		FxExpression *max = ParseExpressionM(sc, cls);
		sc.MustGetToken(')');
		if (!strcasecmp(name, "random"))
			return new FxRandom(rng, min, max, pos, true);
		return new FxFRandom(rng, min, max, pos);
	}
	if (!strcasecmp(name, "random2"))
	{
		FxExpression *mask = nullptr;
		if (!sc.CheckToken(')'))
		{
			mask = ParseExpressionM(sc, cls);
			sc.MustGetToken(')');
		}
		return new FxRandom2(rng, mask, pos, true);
	}
	TArray<FxExpression *> choices;
	do
	{
		choices.Push(ParseExpressionM(sc, cls));
	} while (sc.CheckToken(','));
	sc.MustGetToken(')');
	return new FxRandomPick(rng, choices, !strcasecmp(name, "frandompick"), pos, true);
}

bool IsRandomFunction(const char *name)
{
	for (const char *random : {"random", "frandom", "random2", "randompick", "frandompick"})
	{
		if (!strcasecmp(name, random))
			return true;
	}
	return false;
}

// The functions DECORATE has built in, by name, after their "(": null for
// any other name, with nothing read.
FxExpression *ParseBuiltinFunction(FScanner &sc, PClassActor *cls, const char *name, const FScriptPosition &pos)
{
	if (!strcasecmp(name, "atan2") || !strcasecmp(name, "vectorangle"))
	{
		FxExpression *first = ParseExpressionM(sc, cls);
		sc.MustGetToken(',');
		FxExpression *second = ParseExpressionM(sc, cls);
		sc.MustGetToken(')');
		// VectorAngle takes x first.
		if (!strcasecmp(name, "atan2"))
			return new FxATan2(first, second, pos);
		return new FxATan2(second, first, pos);
	}
	if (!strcasecmp(name, "abs"))
	{
		FxExpression *x = ParseExpressionM(sc, cls);
		sc.MustGetToken(')');
		return new FxAbs(x);
	}
	if (!strcasecmp(name, "clamp"))
	{
		FxExpression *value = ParseExpressionM(sc, cls);
		sc.MustGetToken(',');
		FxExpression *low = ParseExpressionM(sc, cls);
		sc.MustGetToken(',');
		FxExpression *high = ParseExpressionM(sc, cls);
		sc.MustGetToken(')');
		TArray<FxExpression *> lower;
		lower.Push(value);
		lower.Push(low);
		TArray<FxExpression *> upper;
		upper.Push(new FxMinMax(lower, NAME_Max, pos));
		upper.Push(high);
		return new FxMinMax(upper, NAME_Min, pos);
	}
	if (!strcasecmp(name, "min") || !strcasecmp(name, "max"))
	{
		TArray<FxExpression *> list;
		do
		{
			list.Push(ParseExpressionM(sc, cls));
		} while (sc.CheckToken(','));
		sc.MustGetToken(')');
		return new FxMinMax(list, !strcasecmp(name, "min") ? NAME_Min : NAME_Max, pos);
	}
	return nullptr;
}

FxExpression *ParseStateExpression(FScanner &sc, PClassActor *cls, const FScriptPosition &pos)
{
	sc.MustGetToken('(');
	FxExpression *x;
	if (sc.CheckToken(TK_StringConst))
	{
		if (sc.TokenText[0] == '\0' || !strcasecmp(sc.TokenText, "None"))
			x = new FxConstant(static_cast<FState *>(nullptr), pos);
		else
			x = new FxMultiNameState(sc.TokenText, pos);
	}
	else
	{
		x = new FxRuntimeStateIndex(ParseExpressionM(sc, cls));
	}
	if (!x->isConstant())
	{
		TArray<FxExpression *> args;
		args.Push(x);
		x = new FxFunctionCall(FName("ResolveState"), NAME_None, args, pos);
	}
	sc.MustGetToken(')');
	return x;
}

FxExpression *ParseCast(FScanner &sc, PClassActor *cls, int token)
{
	sc.MustGetToken('(');
	FxExpression *x = ParseExpressionM(sc, cls);
	sc.MustGetToken(')');
	if (token == TK_Bool)
		return new FxBoolCast(x);
	if (token == TK_Int)
		return new FxIntCast(x, true, false);
	return new FxFloatCast(x);
}

// A name: a random function, a function of the class, a built-in function,
// any other call, or an identifier.
FxExpression *ParseNamePrimary(FScanner &sc, PClassActor *cls, const FScriptPosition &pos)
{
	const FString text = sc.TokenText;
	const FName name(text.GetChars());
	if (IsRandomFunction(text.GetChars()))
		return ParseRandomFunction(sc, cls, text.GetChars(), pos);

	if (cls != nullptr && name != FName("ACS_NamedExecuteWithResult"))
	{
		auto *func = dyn_cast<PFunction>(cls->TypeSymbols.FindSymbol(name, true));
		if (func != nullptr)
		{
			TArray<FxExpression *> args;
			if (sc.CheckToken('('))
			{
				sc.UnGet();
				ParseFunctionParameters(sc, cls, args, func, "", nullptr);
			}
			return new FxFunctionCall(name, NAME_None, args, pos);
		}
	}

	if (sc.CheckToken('('))
	{
		if (FxExpression *builtin = ParseBuiltinFunction(sc, cls, text.GetChars(), pos))
			return builtin;
		TArray<FxExpression *> args;
		ParseArgumentList(sc, cls, args);
		return new FxFunctionCall(name, NAME_None, args, pos);
	}
	return new FxIdentifier(name, pos);
}

// Level 13: a primary with its postfix indices and one postfix step.
FxExpression *ParsePostfix(FScanner &sc, PClassActor *cls)
{
	sc.MustGetAnyToken();
	const FScriptPosition pos(sc);
	FxExpression *x;
	switch (sc.TokenKind)
	{
	case '(':
		x = ParseExpressionM(sc, cls);
		sc.MustGetToken(')');
		break;
	case TK_True:
	case TK_False:
		x = new FxConstant(sc.TokenKind == TK_True, pos);
		break;
	case TK_IntConst:
	case TK_UIntConst:
		x = new FxConstant(sc.IntValue, pos);
		break;
	case TK_FloatConst:
		x = new FxConstant(sc.FloatValue, pos);
		break;
	case TK_NameConst:
	case TK_StringConst:
		// DECORATE expressions have no string values.
		x = new FxConstant(FName(sc.TokenText), pos);
		break;
	case TK_Bool:
	case TK_Int:
	case TK_Float:
		x = ParseCast(sc, cls, sc.TokenKind);
		break;
	case TK_State:
		x = ParseStateExpression(sc, cls, pos);
		break;
	case TK_Identifier:
		x = ParseNamePrimary(sc, cls, pos);
		break;
	default:
		sc.ScriptError("Unexpected token %s", FScanner::TokenName(sc.TokenKind, sc.TokenText).GetChars());
	}
	while (sc.CheckToken('['))
	{
		FxExpression *index = ParseExpressionM(sc, cls);
		sc.MustGetToken(']');
		if (AddOperator(sc))
			x = new FxArrayElement(x, index);
		else
			delete index;
	}
	if (sc.CheckToken(TK_Incr))
		x = new FxPostIncrDecr(x, TK_Incr);
	else if (sc.CheckToken(TK_Decr))
		x = new FxPostIncrDecr(x, TK_Decr);
	return x;
}

// Level 12: one prefix operator over a primary, never over another prefix.
FxExpression *ParseExpression0(FScanner &sc, PClassActor *cls)
{
	if (sc.GetToken())
	{
		const int token = sc.TokenKind;
		switch (token)
		{
		case '!':
			return new FxUnaryNotBoolean(ParsePostfix(sc, cls));
		case '+':
			return new FxPlusSign(ParsePostfix(sc, cls));
		case '-':
			return new FxMinusSign(ParsePostfix(sc, cls));
		case '~':
			return new FxUnaryNotBitwise(ParsePostfix(sc, cls));
		case TK_Incr:
		case TK_Decr:
			return new FxPreIncrDecr(ParsePostfix(sc, cls), token);
		default:
			sc.UnGet();
			break;
		}
	}
	return ParsePostfix(sc, cls);
}

} // namespace

FxExpression *ParseExpression(FScanner &sc, PClassActor *cls, PNamespace *resolvenspc)
{
	FxExpression *data = ParseExpressionM(sc, cls);
	if (resolvenspc != nullptr)
	{
		FCompileContext ctx(resolvenspc, cls, true);
		data = data->Resolve(ctx);
	}
	return data;
}

FRandom *ParseRandomStream(FScanner &sc)
{
	if (!sc.CheckToken('['))
		return &pr_exrandom;
	sc.MustGetToken(TK_Identifier);
	FRandom *rng = FRandom::StaticFindRNG(sc.TokenText);
	sc.MustGetToken(']');
	return rng;
}

// The translator tables, their expression evaluators and the loading of a
// translator lump.

#include "maploader/xlat.h"

#include <strings.h>

#include "console/c_console.h"
#include "core/m_alloc.h"
#include "maploader/xlat_parser.h"

TAutoGrowArray<FLineTrans> SimpleLineTranslations;
FBoomishTranslator Boomish[MAX_BOOMISH];
int NumBoomish;
TAutoGrowArray<FSectorTrans> SectorTranslations;
TArray<FSectorMask> SectorMasks;
FLineFlagMapping LineFlagTranslations[16];
TArray<int32_t> XlatExpressions;
FString LastTranslator;

// Unsigned arithmetic wraps as the 32-bit code the language was made for.
int32_t XlatAdd(int32_t a, int32_t b)
{
	return int32_t(uint32_t(a) + uint32_t(b));
}

int32_t XlatSub(int32_t a, int32_t b)
{
	return int32_t(uint32_t(a) - uint32_t(b));
}

int32_t XlatMul(int32_t a, int32_t b)
{
	return int32_t(uint32_t(a) * uint32_t(b));
}

int32_t XlatNeg(int32_t a)
{
	return int32_t(0u - uint32_t(a));
}

int32_t XlatDiv(int32_t a, int32_t b)
{
	return b == -1 ? XlatNeg(a) : a / b;
}

int32_t XlatMod(int32_t a, int32_t b)
{
	return b == -1 ? 0 : a % b;
}

namespace
{

int EvalConst(int32_t *dest, int index, FXlatExprState *)
{
	*dest = XlatExpressions[index - 1];
	return index - 2;
}

int EvalTag(int32_t *dest, int index, FXlatExprState *state)
{
	*dest = state->tag;
	state->bIsConstant = false;
	return index - 1;
}

int32_t Combine(int32_t op, int32_t left, int32_t right, FXlatExprState *state)
{
	switch (op)
	{
	case XEXP_Add:
		return XlatAdd(left, right);
	case XEXP_Sub:
		return XlatSub(left, right);
	case XEXP_Mul:
		return XlatMul(left, right);
	case XEXP_And:
		return left & right;
	case XEXP_Or:
		return left | right;
	case XEXP_Xor:
		return left ^ right;
	default:
		break;
	}
	if (right == 0)
	{
		Printf("Xlat: Division by 0 for line type %d\n", state->linetype);
		return 0;
	}
	return op == XEXP_Div ? XlatDiv(left, right) : XlatMod(left, right);
}

// An operator waiting for its operands. A binary one takes its right
// operand first, which lies just below it, then its left one.
struct FPendingOp
{
	int32_t op;
	bool hasright;
	int32_t right;
};

// Operators along a chain such as "tag + 1 + 1 ..." nest as deep as the
// chain is long, so they wait here rather than on the call stack. Kept
// between calls so that translating lines allocates nothing.
TArray<FPendingOp> PendingOps;

// Evaluates the operator at index and everything it uses, in the order of
// the language: right operand before left.
int EvalOperator(int32_t *dest, int index, FXlatExprState *state)
{
	const unsigned base = PendingOps.Size();
	int32_t value = 0;
	for (;;)
	{
		const int32_t op = XlatExpressions[index];
		if (op == XEXP_Const)
		{
			index = EvalConst(&value, index, state);
		}
		else if (op == XEXP_Tag)
		{
			index = EvalTag(&value, index, state);
		}
		else
		{
			PendingOps.Push({op, false, 0});
			index--;
			continue;
		}
		// Hand the value up until an operator still needs its left operand.
		while (PendingOps.Size() > base)
		{
			FPendingOp &pending = PendingOps.Last();
			if (pending.op == XEXP_Neg)
			{
				value = XlatNeg(value);
			}
			else if (!pending.hasright)
			{
				pending.hasright = true;
				pending.right = value;
				break;
			}
			else
			{
				value = Combine(pending.op, value, pending.right, state);
			}
			PendingOps.Pop();
		}
		if (PendingOps.Size() == base)
		{
			*dest = value;
			return index;
		}
	}
}

void *AllocParser(size_t size)
{
	return M_Malloc(size);
}

} // namespace

const XlatExprEvalFunc XlatExprEval[XEXP_COUNT] = {
	EvalConst,
	EvalTag,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
	EvalOperator,
};

void P_ClearTranslator()
{
	SimpleLineTranslations.Clear();
	XlatExpressions.Clear();
	SectorTranslations.Clear();
	SectorMasks.Clear();
	NumBoomish = 0;
	for (FBoomishTranslator &range : Boomish)
		range.Args.Clear();
	for (FLineFlagMapping &mapping : LineFlagTranslations)
		mapping = {0, false};
	LastTranslator = "";
}

void P_LoadTranslator(const char *lumpname)
{
	if (strcasecmp(LastTranslator.GetChars(), lumpname) == 0)
		return;
	P_ClearTranslator();

	void *parser = XlatParseAlloc(AllocParser);
	{
		XlatParseContext context(parser, XlatParse, XlatTokenTrans);
		context.ParseLump(lumpname);
		XlatParse(parser, 0, FParseToken{}, &context);
	}
	XlatParseFree(parser, M_Free);
	LastTranslator = lumpname;
}

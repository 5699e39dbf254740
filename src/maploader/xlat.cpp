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

int Evaluate(int32_t *dest, int index, FXlatExprState *state)
{
	return XlatExprEval[XlatExpressions[index]](dest, index, state);
}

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

// The right operand lies just below the operator, the left one below it.
template<int32_t (*Op)(int32_t, int32_t)>
int EvalBinary(int32_t *dest, int index, FXlatExprState *state)
{
	int32_t left, right;
	index = Evaluate(&right, index - 1, state);
	index = Evaluate(&left, index, state);
	*dest = Op(left, right);
	return index;
}

template<int32_t (*Op)(int32_t, int32_t)>
int EvalDivision(int32_t *dest, int index, FXlatExprState *state)
{
	int32_t left, right;
	index = Evaluate(&right, index - 1, state);
	index = Evaluate(&left, index, state);
	if (right == 0)
	{
		Printf("Xlat: Division by 0 for line type %d\n", state->linetype);
		*dest = 0;
	}
	else
	{
		*dest = Op(left, right);
	}
	return index;
}

int32_t And(int32_t a, int32_t b)
{
	return a & b;
}

int32_t Or(int32_t a, int32_t b)
{
	return a | b;
}

int32_t Xor(int32_t a, int32_t b)
{
	return a ^ b;
}

int EvalNeg(int32_t *dest, int index, FXlatExprState *state)
{
	index = Evaluate(dest, index - 1, state);
	*dest = XlatNeg(*dest);
	return index;
}

void *AllocParser(size_t size)
{
	return M_Malloc(size);
}

} // namespace

const XlatExprEvalFunc XlatExprEval[XEXP_COUNT] = {
	EvalConst,
	EvalTag,
	EvalBinary<XlatAdd>,
	EvalBinary<XlatSub>,
	EvalBinary<XlatMul>,
	EvalDivision<XlatDiv>,
	EvalDivision<XlatMod>,
	EvalBinary<And>,
	EvalBinary<Or>,
	EvalBinary<Xor>,
	EvalNeg,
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

// The checked interpreter's verdicts and operand checks, and the class that
// new refuses.

#include "scripting/vm/vmexec_support.h"

#include <cstdio>
#include <cstdlib>

#include "objects/dobjtype.h"

void VMAssertionFailed(const char *condition, int line)
{
	// The path is fixed text: what a report names must not depend on where
	// the build ran.
	fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", "src/scripting/vm/vmexec", line, condition);
	fflush(stderr);
	abort();
}

PClass *VMActorClass()
{
	// A restart makes every descriptor anew, so it is never kept.
	return PClass::FindClass(NAME_Actor);
}

namespace
{

// The number of float registers a vector operand of the opcode spans.
int VectorWidth(int op)
{
	switch (op)
	{
	case OP_LV2:
	case OP_LV2_R:
	case OP_SV2:
	case OP_SV2_R:
	case OP_NEGV2:
	case OP_ADDV2:
	case OP_SUBV2:
	case OP_DOTV2:
	case OP_MULV2_R:
	case OP_MULV2_K:
	case OP_DIVV2_R:
	case OP_DIVV2_K:
	case OP_LENV2:
	case OP_BEQV2_R:
	case OP_BEQV2_K:
		return 2;
	default:
		return 3;
	}
}

struct FOperandTexts
{
	const char *RegD, *RegF, *RegS, *RegA, *RegV;
	const char *KonstD, *KonstF, *KonstS, *KonstA, *KonstV;
};

const FOperandTexts OperandTexts[] = {
	{"a < f->NumRegD", "a < f->NumRegF", "a < f->NumRegS", "a < f->NumRegA", "a + vecsize <= f->NumRegF",
	    "sfunc != NULL && a < sfunc->NumKonstD", "sfunc != NULL && a < sfunc->NumKonstF",
	    "sfunc != NULL && a < sfunc->NumKonstS", "sfunc != NULL && a < sfunc->NumKonstA",
	    "sfunc != NULL && a + vecsize <= sfunc->NumKonstF"},
	{"b < f->NumRegD", "b < f->NumRegF", "b < f->NumRegS", "b < f->NumRegA", "b + vecsize <= f->NumRegF",
	    "sfunc != NULL && b < sfunc->NumKonstD", "sfunc != NULL && b < sfunc->NumKonstF",
	    "sfunc != NULL && b < sfunc->NumKonstS", "sfunc != NULL && b < sfunc->NumKonstA",
	    "sfunc != NULL && b + vecsize <= sfunc->NumKonstF"},
	{"c < f->NumRegD", "c < f->NumRegF", "c < f->NumRegS", "c < f->NumRegA", "c + vecsize <= f->NumRegF",
	    "sfunc != NULL && c < sfunc->NumKonstD", "sfunc != NULL && c < sfunc->NumKonstF",
	    "sfunc != NULL && c < sfunc->NumKonstS", "sfunc != NULL && c < sfunc->NumKonstA",
	    "sfunc != NULL && c + vecsize <= sfunc->NumKonstF"},
	{"a < f->NumRegD", "a < f->NumRegF", "a < f->NumRegS", "a < f->NumRegA", "a + vecsize <= f->NumRegF",
	    "sfunc != NULL && bc < sfunc->NumKonstD", "sfunc != NULL && bc < sfunc->NumKonstF",
	    "sfunc != NULL && bc < sfunc->NumKonstS", "sfunc != NULL && bc < sfunc->NumKonstA",
	    "sfunc != NULL && bc + vecsize <= sfunc->NumKonstF"},
};

void CheckOperand(unsigned kind, int value, int vecsize, const FOperandTexts &texts, const VMFrame *f,
    const VMScriptFunction *sfunc, int line)
{
	auto check = [line](bool ok, const char *text) {
		if (!ok)
			VMAssertionFailed(text, line);
	};
	switch (kind)
	{
	case OPND_D: check(value < f->NumRegD, texts.RegD); break;
	case OPND_F: check(value < f->NumRegF, texts.RegF); break;
	case OPND_S: check(value < f->NumRegS, texts.RegS); break;
	case OPND_A: check(value < f->NumRegA, texts.RegA); break;
	case OPND_V: check(value + vecsize <= f->NumRegF, texts.RegV); break;
	case OPND_KD: check(value < sfunc->NumKonstD, texts.KonstD); break;
	case OPND_KF: check(value < sfunc->NumKonstF, texts.KonstF); break;
	case OPND_KS: check(value < sfunc->NumKonstS, texts.KonstS); break;
	case OPND_KA: check(value < sfunc->NumKonstA, texts.KonstA); break;
	case OPND_KV: check(value + vecsize <= sfunc->NumKonstF, texts.KonstV); break;
	default: break;
	}
}

} // namespace

void VMCheckOperands(const VMOP *pc, const VMFrame *f, const VMScriptFunction *sfunc, int line)
{
	if (pc->op >= NUM_OPS)
		return; // the handler of an unknown opcode reports it
	const uint32_t mode = OpInfo[pc->op].Mode;
	const int vecsize = VectorWidth(pc->op);
	const unsigned kinda = ModeKindA(mode), kindb = ModeKindB(mode), kindc = ModeKindC(mode);
	if (kinda == OPND_JOINT)
		return; // the 24-bit forms take no register
	CheckOperand(kinda, pc->a, vecsize, OperandTexts[0], f, sfunc, line);
	if (kindb == OPND_JOINT && kindc == OPND_JOINT)
	{
		CheckOperand(ModeForm(mode), pc->i16u, vecsize, OperandTexts[3], f, sfunc, line);
		return;
	}
	// The mode words of these name listing forms, not register operands:
	// reti's b and c are its immediate, throw and catch read b and c by
	// their kind in a.
	const unsigned form = ModeForm(mode);
	if (pc->op == OP_RETI || form == OPND_THROW || form == OPND_CATCH)
		return;
	CheckOperand(kindb, pc->b, vecsize, OperandTexts[1], f, sfunc, line);
	CheckOperand(kindc, pc->c, vecsize, OperandTexts[2], f, sfunc, line);
}

#pragma once
// The map translator: the process-wide tables that a translator lump fills,
// and its loading. A translator states what the line types, sector types and
// line flag bits of binary-layout maps mean in the engine's terms.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"
#include "maploader/parsecontext.h"

// One line type's translation. The flag bits: 0 repeatable, 1-3 the
// activation type, 4 monsters may activate, 5 first side only, and from bit
// 20 two bits per argument giving its kind (EArgKind).
struct FLineTrans
{
	int32_t special = 0;
	int32_t flags = 0;
	int32_t args[5] = {0, 0, 0, 0, 0};
};

enum EArgKind
{
	ARGKIND_Constant = 0,
	ARGKIND_Tag = 1,
	ARGKIND_Expression = 2,
	ARGKIND_Unused = 3, // read as the constant 0
};

// The selector of a range item: 0-3 the line's second to fifth argument, 4
// the flag field of bits 9 to 14.
constexpr int MAX_BOOMISH_LIST = 15;

struct FBoomishArg
{
	bool bOrExisting;
	bool bUseConstant;
	uint8_t ListSize;
	uint8_t ArgNum;
	uint8_t ConstantValue;
	uint16_t AndValue;
	uint16_t ResultFilter[MAX_BOOMISH_LIST];
	uint8_t ResultValue[MAX_BOOMISH_LIST];
};

// Translates a whole range of line types whose bits encode their behaviour.
struct FBoomishTranslator
{
	uint16_t FirstLinetype;
	uint16_t LastLinetype;
	uint8_t NewSpecial;
	TArray<FBoomishArg> Args;
};

struct FSectorTrans
{
	int32_t newtype = 0;
	bool bitmask_allowed = false;
};

// Bits of a sector type handled apart from the rest. Op 1 shifts them left,
// -1 right; op 0 keeps them (shift 0) or clears them (shift 1).
struct FSectorMask
{
	int32_t mask;
	int32_t op;
	int32_t shift;
};

// A binary line flag bit's meaning: a value ORed into the new flags (with -1,
// -2 and -3 special), or with ismask an AND applied to the binary flags.
struct FLineFlagMapping
{
	int32_t newvalue;
	bool ismask;
};

constexpr int MAX_BOOMISH = 16;

extern TAutoGrowArray<FLineTrans> SimpleLineTranslations;
extern FBoomishTranslator Boomish[MAX_BOOMISH];
extern int NumBoomish;
extern TAutoGrowArray<FSectorTrans> SectorTranslations;
extern TArray<FSectorMask> SectorMasks;
extern FLineFlagMapping LineFlagTranslations[16];
// Argument expressions in postfix order; an expression is named by the index
// of its last element.
extern TArray<int32_t> XlatExpressions;

// The opcodes of XlatExpressions.
enum EXlatOpcode
{
	XEXP_Const,  // the element below is the value
	XEXP_Tag,
	XEXP_Add,
	XEXP_Sub,
	XEXP_Mul,
	XEXP_Div,
	XEXP_Mod,
	XEXP_And,
	XEXP_Or,
	XEXP_Xor,
	XEXP_Neg,
	XEXP_COUNT
};

// What an evaluation reads besides the expression, and whether it read the
// tag.
struct FXlatExprState
{
	int32_t linetype;
	int32_t tag;
	bool bIsConstant;
};

// Evaluates the expression whose last element is at index into *dest and
// returns the index just below the elements it used.
using XlatExprEvalFunc = int (*)(int32_t *dest, int index, FXlatExprState *state);
extern const XlatExprEvalFunc XlatExprEval[XEXP_COUNT];

// The operations of the language, in 32-bit two's complement: a division or
// remainder of the most negative value by -1 gives what x86 code would have
// meant (the value itself, and 0) instead of trapping.
int32_t XlatAdd(int32_t a, int32_t b);
int32_t XlatSub(int32_t a, int32_t b);
int32_t XlatMul(int32_t a, int32_t b);
int32_t XlatNeg(int32_t a);
// Both require b != 0.
int32_t XlatDiv(int32_t a, int32_t b);
int32_t XlatMod(int32_t a, int32_t b);

// The lexer context of the translator language.
class XlatParseContext : public FParseContext
{
public:
	XlatParseContext(void *parser, FParseFunc parse, const int *tokens) : FParseContext(parser, parse, tokens) {}
	bool FindToken(const char *tok, int *type) override;

	int32_t DefiningLineType = -1;
	// The items of the range rule being read.
	TArray<FBoomishArg> BoomArgs;
};

// Makes the named lump the loaded translator; a name already loaded (in any
// case) is not parsed again.
void P_LoadTranslator(const char *lumpname);
// Empties every table and forgets the loaded name.
void P_ClearTranslator();
// The name of the loaded translator; empty when none is loaded.
extern FString LastTranslator;

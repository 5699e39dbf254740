// Console expressions: "test" runs one of two commands by a condition and
// "eval" prints a value or stores it in a variable. Expressions are prefix
// notation over the command line's arguments: an operator, then its
// operands, each again an expression; no precedence and no brackets.

#include <strings.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "core/m_alloc.h"
#include "core/stringformat.h"

namespace
{

enum EProductionType : uint32_t
{
	PROD_String = 0,
	PROD_Double = 1,
};

// Values made while evaluating. Each comes from M_Malloc and is freed as soon
// as it has been used.
struct FProduction
{
	uint32_t Type;
};

struct FDoubleProd
{
	FProduction Head;
	double Value;
};

// The text is stored inline, NUL-terminated, past the head.
struct FStringProd
{
	FProduction Head;
	char Value[1];
};

// The head is the first member, so a production's address is its kind's.
FDoubleProd *AsDouble(FProduction *prod)
{
	return reinterpret_cast<FDoubleProd *>(prod);
}

FStringProd *AsString(FProduction *prod)
{
	return reinterpret_cast<FStringProd *>(prod);
}

using DblProducer = FProduction *(*)(FDoubleProd *, FDoubleProd *);
using StrProducer = FProduction *(*)(FStringProd *, FStringProd *);

FProduction *DoubleToProduction(double value)
{
	FDoubleProd *prod = static_cast<FDoubleProd *>(M_Malloc(sizeof(FDoubleProd)));
	prod->Head.Type = PROD_Double;
	prod->Value = value;
	return &prod->Head;
}

FStringProd *NewStringProd(size_t len)
{
	FStringProd *prod = static_cast<FStringProd *>(M_Malloc(offsetof(FStringProd, Value) + len + 1));
	prod->Head.Type = PROD_String;
	return prod;
}

FProduction *StringToProduction(const char *text)
{
	size_t len = strlen(text);
	FStringProd *prod = NewStringProd(len);
	memcpy(prod->Value, text, len + 1);
	return &prod->Head;
}

double ProductionValue(FProduction *prod)
{
	if (prod->Type == PROD_Double)
		return AsDouble(prod)->Value;
	return strtod(AsString(prod)->Value, nullptr);
}

// Replaces a text production by the number strtod reads from it (0 when it
// reads nothing).
void StringToDouble(FProduction *&prod)
{
	if (prod->Type == PROD_String)
	{
		FProduction *number = DoubleToProduction(ProductionValue(prod));
		M_Free(prod);
		prod = number;
	}
}

// Replaces a number production by the text "%g" writes for it.
void DoubleToString(FProduction *&prod)
{
	if (prod->Type == PROD_Double)
	{
		char buf[128];
		mysnprintf(buf, sizeof(buf), "%g", AsDouble(prod)->Value);
		FProduction *text = StringToProduction(buf);
		M_Free(prod);
		prod = text;
	}
}

// For an operator with a text form: a number meeting a text becomes text.
void MaybeStringCoerce(FProduction *&prod1, FProduction *&prod2)
{
	if (prod1->Type == prod2->Type)
		return;
	DoubleToString(prod1);
	DoubleToString(prod2);
}

// For an operator with only a number form.
void DoubleCoerce(FProduction *&prod1, FProduction *&prod2)
{
	StringToDouble(prod1);
	StringToDouble(prod2);
}

// The processor's truncation to a 64-bit integer: a NaN or a value outside
// the range gives the integer-indefinite result instead of undefined
// behaviour.
int64_t TruncateToInt64(double value)
{
	if (value >= -9223372036854775808.0 && value < 9223372036854775808.0)
		return (int64_t)value;
	return INT64_MIN;
}

//==========================================================================
// The producers of the operator table
//==========================================================================

FProduction *ProdAddDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value + prod2->Value);
}

FProduction *ProdSubDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value - prod2->Value);
}

FProduction *ProdMulDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value * prod2->Value);
}

// IEEE division: a zero divisor gives an infinity or a NaN.
FProduction *ProdDivDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value / prod2->Value);
}

FProduction *ProdModDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(fmod(prod1->Value, prod2->Value));
}

FProduction *ProdPowDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(pow(prod1->Value, prod2->Value));
}

FProduction *ProdLTDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value < prod2->Value);
}

FProduction *ProdLTEDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value <= prod2->Value);
}

FProduction *ProdGTDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value > prod2->Value);
}

FProduction *ProdGTEDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value >= prod2->Value);
}

FProduction *ProdEqDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value == prod2->Value);
}

// A NaN is unequal to everything.
FProduction *ProdNeqDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(prod1->Value != prod2->Value);
}

FProduction *ProdXorDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction((double)(TruncateToInt64(prod1->Value) ^ TruncateToInt64(prod2->Value)));
}

FProduction *ProdAndDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction((double)(TruncateToInt64(prod1->Value) & TruncateToInt64(prod2->Value)));
}

FProduction *ProdOrDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction((double)(TruncateToInt64(prod1->Value) | TruncateToInt64(prod2->Value)));
}

FProduction *ProdLAndDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(TruncateToInt64(prod1->Value) != 0 && TruncateToInt64(prod2->Value) != 0);
}

FProduction *ProdLOrDbl(FDoubleProd *prod1, FDoubleProd *prod2)
{
	return DoubleToProduction(TruncateToInt64(prod1->Value) != 0 || TruncateToInt64(prod2->Value) != 0);
}

FProduction *ProdAddStr(FStringProd *prod1, FStringProd *prod2)
{
	size_t len1 = strlen(prod1->Value);
	size_t len2 = strlen(prod2->Value);
	FStringProd *prod = NewStringProd(len1 + len2);
	memcpy(prod->Value, prod1->Value, len1);
	memcpy(prod->Value + len1, prod2->Value, len2 + 1);
	return &prod->Head;
}

FProduction *ProdLTStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) < 0);
}

FProduction *ProdLTEStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) <= 0);
}

FProduction *ProdGTStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) > 0);
}

FProduction *ProdGTEStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) >= 0);
}

FProduction *ProdEqStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) == 0);
}

FProduction *ProdNeqStr(FStringProd *prod1, FStringProd *prod2)
{
	return DoubleToProduction(strcasecmp(prod1->Value, prod2->Value) != 0);
}

// Looked up in this order, by the whole token, with case.
struct FBinaryOperator
{
	const char *Token;
	DblProducer DoubleProducer;
	StrProducer StringProducer; // null: texts are read as numbers
};

const FBinaryOperator Producers[] = {
	{ "+", ProdAddDbl, ProdAddStr },
	{ "-", ProdSubDbl, nullptr },
	{ "*", ProdMulDbl, nullptr },
	{ "/", ProdDivDbl, nullptr },
	{ "%", ProdModDbl, nullptr },
	{ "^", ProdPowDbl, nullptr },
	{ "<", ProdLTDbl, ProdLTStr },
	{ "<=", ProdLTEDbl, ProdLTEStr },
	{ ">", ProdGTDbl, ProdGTStr },
	{ ">=", ProdGTEDbl, ProdGTEStr },
	{ "=", ProdEqDbl, ProdEqStr },
	{ "==", ProdEqDbl, ProdEqStr },
	{ "!=", ProdNeqDbl, ProdNeqStr },
	{ "<>", ProdNeqDbl, ProdNeqStr },
	{ "xor", ProdXorDbl, nullptr },
	{ "&", ProdAndDbl, nullptr },
	{ "|", ProdOrDbl, nullptr },
	{ "&&", ProdLAndDbl, nullptr },
	{ "||", ProdLOrDbl, nullptr },
};

struct FreeProduction
{
	void operator()(FProduction *prod) const { M_Free(prod); }
};
using ProductionPtr = std::unique_ptr<FProduction, FreeProduction>;

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Skips a run of digits; false when there is none.
bool SkipDigits(const char *&pt)
{
	if (!IsDigit(*pt))
		return false;
	while (IsDigit(*pt))
		pt++;
	return true;
}

// Whether the whole text is a decimal number: an optional sign, digits with
// an optional fraction of at least one digit, or a point and digits, then an
// optional exponent with at least one digit. "1." and "1e" are texts, and so
// is every hexadecimal form.
bool IsFloat(const char *str)
{
	const char *pt = str;
	if (*pt == '+' || *pt == '-')
		pt++;

	if (*pt == '.')
	{
		pt++;
		if (!SkipDigits(pt))
			return false;
	}
	else
	{
		if (!SkipDigits(pt))
			return false;
		if (*pt == '.')
		{
			pt++;
			if (!SkipDigits(pt))
				return false;
		}
	}

	if (*pt == 'e' || *pt == 'E')
	{
		pt++;
		if (*pt == '+' || *pt == '-')
			pt++;
		if (!SkipDigits(pt))
			return false;
	}
	return *pt == '\0';
}

FProduction *ParseConsoleExpr(FCommandLine &argv, int &parsept);

// Every operator nests one level deeper, so a long line of operators would
// run the parser out of stack. No expression anyone writes comes near this;
// deeper ones fail like an expression with a missing operand, with the
// command's usage line and no message for each of the levels.
constexpr int MAX_EXPR_DEPTH = 1000; // nested operators
int ExprDepth;
bool ExprTooDeep;

// One operator being parsed. Too deep, it is refused before its operands
// are parsed.
struct FExprLevel
{
	FExprLevel() { ExprDepth++; }
	~FExprLevel() { ExprDepth--; }
	FExprLevel(const FExprLevel &) = delete;
	FExprLevel &operator=(const FExprLevel &) = delete;

	bool TooDeep() const
	{
		if (ExprDepth > MAX_EXPR_DEPTH)
			ExprTooDeep = true;
		return ExprTooDeep;
	}
};

void MissingArgument(const char *token)
{
	if (!ExprTooDeep)
		Printf("Missing argument to %s\n", token);
}

FProduction *ParseBinary(FCommandLine &argv, int &parsept, const FBinaryOperator &op)
{
	FExprLevel level;
	if (level.TooDeep())
		return nullptr;
	FProduction *prod1 = ParseConsoleExpr(argv, parsept);
	FProduction *prod2 = ParseConsoleExpr(argv, parsept);
	if (prod1 == nullptr || prod2 == nullptr)
	{
		M_Free(prod1);
		M_Free(prod2);
		MissingArgument(op.Token);
		return nullptr;
	}

	FProduction *result;
	if (op.StringProducer != nullptr)
		MaybeStringCoerce(prod1, prod2);
	else
		DoubleCoerce(prod1, prod2);

	if (prod1->Type == PROD_String)
		result = op.StringProducer(AsString(prod1), AsString(prod2));
	else
		result = op.DoubleProducer(AsDouble(prod1), AsDouble(prod2));
	M_Free(prod1);
	M_Free(prod2);
	return result;
}

FProduction *ParseNot(FCommandLine &argv, int &parsept, const char *token)
{
	FExprLevel level;
	if (level.TooDeep())
		return nullptr;
	FProduction *prod = ParseConsoleExpr(argv, parsept);
	if (prod == nullptr)
	{
		MissingArgument(token);
		return nullptr;
	}
	// A NaN is not 0.0, so it gives 0.
	double value = ProductionValue(prod);
	M_Free(prod);
	return DoubleToProduction(value == 0.0);
}

// Parses one expression from argument parsept on and advances parsept past
// it; null when the arguments run out.
FProduction *ParseConsoleExpr(FCommandLine &argv, int &parsept)
{
	if (parsept >= argv.argc())
		return nullptr;

	const char *token = argv[parsept++];
	if (IsFloat(token))
		return DoubleToProduction(strtod(token, nullptr));
	if (strcasecmp(token, "true") == 0)
		return DoubleToProduction(1.0);
	if (strcasecmp(token, "false") == 0)
		return DoubleToProduction(0.0);

	for (const FBinaryOperator &op : Producers)
	{
		if (strcmp(token, op.Token) == 0)
			return ParseBinary(argv, parsept, op);
	}
	if (strcmp(token, "!") == 0)
		return ParseNot(argv, parsept, token);

	return StringToProduction(token);
}

// The expression of a command: the commands may nest ("test" runs another
// "test"), but never while an expression is being parsed.
FProduction *ParseCommandExpr(FCommandLine &argv, int &parsept)
{
	ExprTooDeep = false;
	return ParseConsoleExpr(argv, parsept);
}

constexpr int MAX_TEST_NESTING = 64;
int TestNesting;

// Counted down again also when the command raises an error.
struct FTestNesting
{
	FTestNesting() { TestNesting++; }
	~FTestNesting() { TestNesting--; }
	FTestNesting(const FTestNesting &) = delete;
	FTestNesting &operator=(const FTestNesting &) = delete;
};

} // namespace

CCMD(test)
{
	int parsept = 1;
	FProduction *prod = ParseCommandExpr(argv, parsept);
	if (prod == nullptr || parsept >= argv.argc())
	{
		M_Free(prod);
		Printf("Usage: test <expr> <true cmd> [false cmd]\n");
		return;
	}

	// Any value but 0.0, a NaN included, is true.
	double value = ProductionValue(prod);
	M_Free(prod);
	const char *command = nullptr;
	if (value != 0.0)
		command = argv[parsept];
	else if (parsept + 1 < argv.argc())
		command = argv[parsept + 1];
	if (command == nullptr)
		return;

	// A variable substituted into the command can hold the "test" itself
	// ("test 1 $var" with var set to that very text), which would run
	// until the stack ran out. Aliases and exec files have guards of their
	// own; this one counts the runs of "test" inside runs of "test".
	if (TestNesting >= MAX_TEST_NESTING)
	{
		Printf("\034GToo many nested test commands, \"%s\" skipped\n", command);
		return;
	}
	FTestNesting nesting;
	AddCommandString(command, 0);
}

CCMD(eval)
{
	ProductionPtr prod;
	int parsept = 1;
	if (argv.argc() >= 2)
		prod.reset(ParseCommandExpr(argv, parsept));
	if (prod == nullptr)
	{
		Printf("Usage: eval <expression> [variable]\n");
		return;
	}

	if (parsept >= argv.argc())
	{
		if (prod->Type == PROD_Double)
			Printf("%g\n", AsDouble(prod.get())->Value);
		else
			Printf("%s\n", AsString(prod.get())->Value);
		return;
	}

	FBaseCVar *var = FindCVar(argv[parsept]);
	if (var == nullptr)
	{
		Printf("Unknown variable %s\n", argv[parsept]);
		return;
	}

	// Past the cheat check and without unsafe marking: the set rules alone
	// decide. A callback may raise an error; the holder frees the value then.
	UCVarValue val;
	if (prod->Type == PROD_Double)
	{
		val.AsFloat = (float)AsDouble(prod.get())->Value;
		var->SetGenericRep(val, CVT_Float);
	}
	else
	{
		val.AsText = AsString(prod.get())->Value;
		var->SetGenericRep(val, CVT_String);
	}
}

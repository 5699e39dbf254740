// The expression evaluator: token ranges split at the operator of lowest
// precedence outside brackets, constants and variables, and calls of the
// built-in functions.

#include <cstdlib>
#include <cstring>

#include "core/numconv.h"
#include "quilletscript/qs_parser.h"

// Rows run from the lowest precedence to the highest, and EvaluateExpression takes the first row
// found at bracket depth 0, so that row's operator becomes the outermost split. A forward search
// splits at the leftmost match, which groups to the right: "a = b = c" is a = (b = c). A backward
// search splits at the rightmost match, which groups to the left: "a - b - c" splits at the second
// "-", giving (a - b) - c. Matching is by the whole token text, so "<" never matches "<=".
const FParser::FOperator FParser::operators[] = {
	{"=", &FParser::OPequals, forward},
	{"||", &FParser::OPor, backward},
	{"&&", &FParser::OPand, backward},
	{"|", &FParser::OPor_bin, backward},
	{"&", &FParser::OPand_bin, backward},
	{"==", &FParser::OPcmp, backward},
	{"!=", &FParser::OPnotcmp, backward},
	{"<", &FParser::OPlessthan, backward},
	{">", &FParser::OPgreaterthan, backward},
	{"<=", &FParser::OPlessthanorequal, backward},
	{">=", &FParser::OPgreaterthanorequal, backward},
	{"+", &FParser::OPplus, backward},
	{"-", &FParser::OPminus, backward},
	{"*", &FParser::OPmultiply, backward},
	{"/", &FParser::OPdivide, backward},
	{"%", &FParser::OPremainder, backward},
	{"~", &FParser::OPnot_bin, backward},
	{"!", &FParser::OPnot, backward},
	{"++", &FParser::OPincrement, backward},
	{"--", &FParser::OPdecrement, backward},
	{".", &FParser::OPstructure, backward},
};
// The count is taken from the table itself, so a row added above is counted without further
// change.
const int FParser::num_operators = int(sizeof(operators) / sizeof(operators[0]));

namespace
{

// The script's integers are 32 bits and wrap.
int32_t Wrap(uint32_t value)
{
	// Callers add, subtract and multiply in uint32_t, where overflow is defined, and convert back
	// here: 0x7fffffff + 1 comes out as -2147483648.
	return int32_t(value);
}

} // namespace

//===========================================================================
// Ranges
//===========================================================================

int FParser::FindOperator(int start, int stop, const char *value)
{
	// Returns the leftmost token that is an operator and matches at depth 0, or -1. String and
	// name tokens never change the depth, even when their text is a bracket. For "a , ( b , c )" a
	// search for "," returns the first comma, the one before the "(".
	int depth = 0;
	for (int i = start; i <= stop; i++)
	{
		if (TokenKind[i] != TOK_OPERATOR)
			continue;
		const char *text = TokenText[i];
		// The depth is taken before the comparison, so that a search for
		// ")" finds the bracket that closes the first one.
		if (text[0] == '(')
			depth++;
		else if (text[0] == ')')
			depth--;
		if (depth == 0 && strcmp(text, value) == 0)
			return i;
	}
	return -1;
}

int FParser::FindOperatorBackwards(int start, int stop, const char *value)
{
	int depth = 0;
	for (int i = stop; i >= start; i--)
	{
		if (TokenKind[i] != TOK_OPERATOR)
			continue;
		const char *text = TokenText[i];
		// The brackets themselves never match, because these tests come before the comparison.
		if (text[0] == ')')
			depth++;
		else if (text[0] == '(')
			depth--;
		else if (depth == 0 && strcmp(text, value) == 0)
			return i;
	}
	return -1;
}

void FParser::PointlessBrackets(int *start, int *stop)
{
	// Each pass strips one pair of outer brackets. "( ( a ) )" loses both pairs and becomes "a".
	// "( a ) + ( b )" is left as it is, because the depth falls back to 0 at the first ")".
	while (*start < *stop && TokenKind[*start] == TOK_OPERATOR && TokenKind[*stop] == TOK_OPERATOR &&
	       TokenText[*start][0] == '(' && TokenText[*stop][0] == ')')
	{
		// The brackets enclose the whole range only when the depth never
		// returns to 0 before the last token.
		int depth = 0;
		for (int i = *start; i < *stop; i++)
		{
			if (TokenKind[i] != TOK_OPERATOR)
				continue;
			if (TokenText[i][0] == '(')
				depth++;
			else if (TokenText[i][0] == ')')
				depth--;
			if (depth == 0)
				return;
		}
		++*start;
		--*stop;
	}
}

void FParser::EvaluateExpression(svalue_t &result, int start, int stop)
{
	// Brackets can only wrap the whole range when both ends are operator tokens.
	if (start <= stop && TokenKind[start] == TOK_OPERATOR && TokenKind[stop] == TOK_OPERATOR)
		PointlessBrackets(&start, &stop);

	if (start == stop)
	{
		SimpleEvaluate(result, start);
		return;
	}

	// Operators are searched before the function test, so "f ( a ) + 1" splits at "+". In "f ( a +
	// b )" the "+" is at depth 1, so the range falls through to the call.
	if (start < stop)
	{
		for (const FOperator &op : operators)
		{
			const int n = op.direction == forward ? FindOperator(start, stop, op.string)
			                                      : FindOperatorBackwards(start, stop, op.string);
			if (n != -1)
			{
				(this->*op.handler)(result, start, n, stop);
				return;
			}
		}
		if (TokenKind[start] == TOK_FUNCTION)
		{
			EvaluateFunction(result, start, stop);
			return;
		}
	}

	// An empty range, or one that no rule splits, ends up here. The tokens are listed, each
	// followed by a space.
	FString tokens;
	for (int i = start; i <= stop; i++)
	{
		tokens += TokenText[i];
		tokens += ' ';
	}
	script_error("couldnt evaluate expression: %s\n", tokens.GetChars());
}

void FParser::SimpleEvaluate(svalue_t &result, int n)
{
	// A kind not listed below leaves result as the caller passed it in.
	const char *text = TokenText[n];
	switch (TokenKind[n])
	{
	case TOK_STRING:
		result.type = SV_STRING;
		result.string = text;
		break;

	case TOK_NUMBER:
		// A number with a point becomes 16.16 fixed point: "1.5" gives 1.5 × 65536 = 98304.
		if (strchr(text, '.') != nullptr)
			result.SetFixed(TruncToInt32(strtod(text, nullptr) * 65536));
		else
			result.SetInt(QS_TextToInt(text));
		break;

	case TOK_NAME:
	{
		// Variables are looked up through the running script. An unknown name raises an error
		// rather than yielding a value.
		DQsVariable *var = DQsScript::FindVariable(Script, text);
		if (var == nullptr)
			script_error("unknown variable '%s'\n", text);
		var->GetValue(result);
		break;
	}

	default:
		break;
	}
}

//===========================================================================
// Calls
//===========================================================================

// The arguments between start and stop, split at the commas outside
// brackets; an empty argument ends the list.
int FParser::CollectArguments(svalue_t *argv, int start, int stop)
{
	// "a , b , c" gives 3 arguments, and an empty range gives 0. In "a , , b" the second argument
	// is empty, so the list stops with 1 argument. A trailing comma ends the list in the same way.
	int argc = 0;
	while (start <= stop)
	{
		const int comma = FindOperator(start, stop, ",");
		const int end = comma >= 0 ? comma - 1 : stop;
		if (end < start)
			break;
		// The limit is checked before the store, so argv never takes more than MAXARGS values.
		if (argc == MAXARGS)
			script_error("too many arguments to function\n");
		EvaluateExpression(argv[argc++], start, end);
		if (comma < 0)
			break;
		start = comma + 1;
	}
	return argc;
}

void FParser::CallFunction(svalue_t &result, DQsVariable *func, svalue_t *argv, int argc)
{
	// Handlers read their arguments and name from these parser fields. All arguments are evaluated
	// before the fields are set, so a call nested inside an argument cannot overwrite them.
	// ReturnValue is reset, so a handler that sets nothing returns a default svalue_t.
	ArgCount = argc;
	ArgValues = argv;
	CalledName = func->name;
	ReturnValue = svalue_t();
	if (func->type == SV_FUNCTION)
	{
		const QsHandler handler = func->handler;
		(this->*handler)();
	}
	else
		RunLineSpecial(func->special);
	result = ReturnValue;
}

void FParser::EvaluateFunction(svalue_t &result, int start, int stop)
{
	// The expected shape is name "(" arguments ")". The arguments lie between start + 2 and stop -
	// 1, so "f ( )" passes none.
	if (TokenKind[start] != TOK_FUNCTION || TokenKind[stop] != TOK_OPERATOR || TokenText[stop][0] != ')')
		script_error("misplaced closing paren\n");

	const char *name = TokenText[start];
	// Functions are found only in global_script. When there is no global_script, every name counts
	// as unknown.
	DQsVariable *func = global_script != nullptr ? global_script->VariableForName(name) : nullptr;
	if (func == nullptr)
		script_error("no such function: '%s'\n", name);
	if (func->type != SV_FUNCTION && func->type != SV_LINESPECIAL)
		script_error("'%s' not a function\n", name);

	svalue_t argv[MAXARGS];
	const int argc = CollectArguments(argv, start + 2, stop - 1);
	CallFunction(result, func, argv, argc);
}

// object.function(arguments): the object is the first argument.
void FParser::OPstructure(svalue_t &result, int start, int n, int stop)
{
	// The "." must be followed by at least the function's name.
	if (n + 1 > stop)
		script_error("misplaced closing paren\n");
	// Since "." is searched backward and last, "a . f ( ) . g ( )" splits at the second ".", and
	// "a . f ( )" becomes the object passed to g. Only SV_FUNCTION is accepted here, not line
	// specials.
	const int name = n + 1;
	const char *fname = TokenText[name];
	DQsVariable *func = global_script != nullptr ? global_script->VariableForName(fname) : nullptr;
	if (func == nullptr)
		script_error("no such function: '%s'\n", fname);
	if (func->type != SV_FUNCTION)
		script_error("'%s' not a function\n", fname);

	svalue_t argv[MAXARGS];
	EvaluateExpression(argv[0], start, n - 1);
	int argc = 1;
	const bool emptycall = stop == name + 2 && TokenText[name + 1][0] == '(' && TokenText[stop][0] == ')';
	// "obj . f" and "obj . f ( )" both pass only the object. Otherwise the arguments inside the
	// brackets follow it in argv.
	if (name != stop && !emptycall)
		argc += CollectArguments(argv + 1, name + 2, stop - 1);
	CallFunction(result, func, argv, argc);
}

//===========================================================================
// Operators
//===========================================================================

DQsVariable *FParser::NamedVariable(int token)
{
	DQsVariable *var = DQsScript::FindVariable(Script, TokenText[token]);
	if (var == nullptr)
		script_error("unknown variable '%s'\n", TokenText[token]);
	return var;
}

void FParser::Operands(svalue_t &left, svalue_t &right, int start, int n, int stop)
{
	EvaluateExpression(left, start, n - 1);
	EvaluateExpression(right, n + 1, stop);
}

void FParser::OPequals(svalue_t &result, int start, int n, int stop)
{
	// Only the first token names the variable. The assigned value is also the result, so "a = b =
	// 3" sets both a and b.
	DQsVariable *var = NamedVariable(start);
	EvaluateExpression(result, n + 1, stop);
	var->SetValue(result);
}

void FParser::OPor(svalue_t &result, int start, int n, int stop)
{
	// The right side is evaluated only when the left is 0. The result is always 0 or 1, so "0 ||
	// 5" gives 1.
	svalue_t side;
	EvaluateExpression(side, start, n - 1);
	if (intvalue(side) != 0)
	{
		result.SetInt(1);
		return;
	}
	EvaluateExpression(side, n + 1, stop);
	result.SetInt(intvalue(side) != 0);
}

void FParser::OPand(svalue_t &result, int start, int n, int stop)
{
	// The right side is evaluated only when the left is non-zero. The result is always 0 or 1.
	svalue_t side;
	EvaluateExpression(side, start, n - 1);
	if (intvalue(side) == 0)
	{
		result.SetInt(0);
		return;
	}
	EvaluateExpression(side, n + 1, stop);
	result.SetInt(intvalue(side) != 0);
}

void FParser::OPor_bin(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(intvalue(left) | intvalue(right));
}

void FParser::OPand_bin(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(intvalue(left) & intvalue(right));
}

bool FParser::Compare(int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	// Two strings compare by content and two objects compare by identity. Any other mix compares
	// as numbers, both sides as fixed when either one is fixed.
	if (left.type == SV_STRING && right.type == SV_STRING)
		return strcmp(left.string.GetChars(), right.string.GetChars()) == 0;
	if (left.type == SV_MOBJ && right.type == SV_MOBJ)
		return left.mobj == right.mobj;
	if (left.type == SV_FIXED || right.type == SV_FIXED)
		return fixedvalue(left) == fixedvalue(right);
	return intvalue(left) == intvalue(right);
}

void FParser::OPcmp(svalue_t &result, int start, int n, int stop)
{
	result.SetInt(Compare(start, n, stop));
}

void FParser::OPnotcmp(svalue_t &result, int start, int n, int stop)
{
	result.SetInt(!Compare(start, n, stop));
}

namespace
{

// The two sides as numbers of one kind: fixed when either is fixed.
template<class Test>
int32_t Order(const svalue_t &left, const svalue_t &right, Test test)
{
	// Uses the same number kinds as Compare, but strings and objects get no case of their own.
	if (left.type == SV_FIXED || right.type == SV_FIXED)
		return test(fixedvalue(left), fixedvalue(right));
	return test(intvalue(left), intvalue(right));
}

} // namespace

void FParser::OPlessthan(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(Order(left, right, [](int32_t a, int32_t b) { return a < b; }));
}

void FParser::OPgreaterthan(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(Order(left, right, [](int32_t a, int32_t b) { return a > b; }));
}

void FParser::OPlessthanorequal(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(Order(left, right, [](int32_t a, int32_t b) { return a <= b; }));
}

void FParser::OPgreaterthanorequal(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	result.SetInt(Order(left, right, [](int32_t a, int32_t b) { return a >= b; }));
}

void FParser::OPplus(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	// Only a string on the left joins text: "x" + 1.5 gives "x1.5000". A number on the left with a
	// string on the right is added as numbers.
	if (left.type == SV_STRING)
	{
		FString text;
		if (right.type == SV_STRING)
			text.Format("%s%s", left.string.GetChars(), right.string.GetChars());
		else if (right.type == SV_FIXED)
			text.Format("%s%4.4f", left.string.GetChars(), floatvalue(right));
		else
			text.Format("%s%i", left.string.GetChars(), intvalue(right));
		result.SetString(text);
	}
	else if (left.type == SV_FIXED || right.type == SV_FIXED)
		result.SetFixed(Wrap(uint32_t(fixedvalue(left)) + uint32_t(fixedvalue(right))));
	else
		result.SetInt(Wrap(uint32_t(intvalue(left)) + uint32_t(intvalue(right))));
}

void FParser::OPminus(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	// A leading minus has integer 0 on its left.
	if (n != start)
		EvaluateExpression(left, start, n - 1);
	// "- 3" evaluates as 0 - 3 = -3.
	EvaluateExpression(right, n + 1, stop);
	if (left.type == SV_FIXED || right.type == SV_FIXED)
		result.SetFixed(Wrap(uint32_t(fixedvalue(left)) - uint32_t(fixedvalue(right))));
	else
		result.SetInt(Wrap(uint32_t(intvalue(left)) - uint32_t(intvalue(right))));
}

void FParser::OPmultiply(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	// Fixed products are computed in double and rescaled: 1.5 * 2 gives 3.0 × 65536 = 196608.
	if (left.type == SV_FIXED || right.type == SV_FIXED)
		result.SetFixed(TruncToInt32(floatvalue(left) * floatvalue(right) * 65536));
	else
		result.SetInt(Wrap(uint32_t(intvalue(left)) * uint32_t(intvalue(right))));
}

void FParser::OPdivide(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	if (left.type == SV_FIXED || right.type == SV_FIXED)
	{
		const double divisor = floatvalue(right);
		if (divisor == 0.0)
			script_error("divide by zero\n");
		// Fixed division also goes through double, so no integer trap applies to it.
		result.SetFixed(TruncToInt32(floatvalue(left) / divisor * 65536));
		return;
	}
	const int32_t dividend = intvalue(left);
	const int32_t divisor = intvalue(right);
	if (divisor == 0)
		script_error("divide by zero\n");
	// The hardware traps on the one quotient that does not fit; it wraps.
	result.SetInt(divisor == -1 ? Wrap(0u - uint32_t(dividend)) : dividend / divisor);
}

void FParser::OPremainder(svalue_t &result, int start, int n, int stop)
{
	svalue_t left, right;
	Operands(left, right, start, n, stop);
	const int32_t dividend = intvalue(left);
	const int32_t divisor = intvalue(right);
	if (divisor == 0)
		script_error("divide by zero\n");
	// The same trap applies to INT_MIN % -1, and the remainder for -1 is always 0. Otherwise the
	// sign follows the dividend: -7 % 2 gives -1. Fixed operands are taken through intvalue here.
	result.SetInt(divisor == -1 ? 0 : dividend % divisor);
}

// Unary operators ignore the tokens to their left.
void FParser::OPnot_bin(svalue_t &result, int, int n, int stop)
{
	svalue_t right;
	EvaluateExpression(right, n + 1, stop);
	result.SetInt(~intvalue(right));
}

void FParser::OPnot(svalue_t &result, int, int n, int stop)
{
	svalue_t right;
	EvaluateExpression(right, n + 1, stop);
	result.SetInt(intvalue(right) == 0);
}

void FParser::StepVariable(svalue_t &result, int start, int n, int stop, int delta, const char *error)
{
	// "++ a" is prefix and names the last token. "a ++" is postfix and names the first. Any other
	// position is an error.
	int named;
	if (n == start)
		named = stop; // prefix
	else if (n == stop)
		named = start; // postfix
	else
		script_error("%s", error);

	DQsVariable *var = NamedVariable(named);
	svalue_t old;
	var->GetValue(old);
	svalue_t stepped;
	// A fixed variable steps by one whole unit: 1.5 becomes 2.5.
	if (var->type == SV_FIXED)
		stepped.SetFixed(TruncToInt32((floatvalue(old) + delta) * 65536));
	else
		stepped.SetInt(Wrap(uint32_t(intvalue(old)) + uint32_t(delta)));
	var->SetValue(stepped);
	// Prefix yields the new value, and postfix yields the value from before the step.
	result = n == start ? stepped : old;
}

void FParser::OPincrement(svalue_t &result, int start, int n, int stop)
{
	StepVariable(result, start, n, stop, 1, "incorrect arguments to ++ operator\n");
}

void FParser::OPdecrement(svalue_t &result, int start, int n, int stop)
{
	StepVariable(result, start, n, stop, -1, "incorrect arguments to ++ operator\n");
}

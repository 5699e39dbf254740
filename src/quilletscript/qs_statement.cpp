// The statement loop: one statement at a time, dispatched on its first
// token. Flow control has no block structure of its own; it moves the
// cursor over or back to the brace sections the preprocessor recorded.

#include <cstring>

#include "console/c_console.h"
#include "quilletscript/qs_parser.h"

namespace
{

struct FDeclaration
{
	const char *keyword;
	int kind;
};

// Matched as whole tokens, case-sensitively. There is no floating kind: a
// "float" is a fixed-point number.
const FDeclaration Declarations[] = {
    {"int", SV_INT},     {"string", SV_STRING}, {"mobj", SV_MOBJ},
    {"fixed", SV_FIXED}, {"float", SV_FIXED},   {"const", SV_CONST},
};

bool Is(const char *token, const char *word)
{
	return strcmp(token, word) == 0;
}

} // namespace

void FParser::Run(const char *rover, const char *data, const char *end)
{
	Cursor = rover;
	try
	{
		while (Cursor >= data && Cursor < end && *Cursor != '\0')
		{
			try
			{
				RunStatement();
			}
			catch (const CQsError &error)
			{
				ErrorMessage(error.GetMessage());
			}
		}
	}
	catch (const CQsTerminator &)
	{
	}
}

void FParser::RunStatement()
{
	LastSection = CurrentSection;
	Cursor = GetTokens(Cursor);

	if (TokenCount == 0)
	{
		if (CurrentSection != nullptr)
			spec_brace();
		return;
	}

	PrintTokens();

	const char *first = TokenText[0];
	const int last = TokenCount - 1;
	bool &lastiftrue = Script->lastiftrue;
	const auto requireIfBefore = [&](const char *error) {
		if (LastSection == nullptr || (LastSection->type != SEC_IF && LastSection->type != SEC_ELSEIF))
			script_error("%s", error);
	};

	switch (TokenKind[0])
	{
	case TOK_FUNCTION:
		if (Is(first, "if"))
			lastiftrue = spec_if();
		else if (Is(first, "elseif"))
		{
			requireIfBefore("elseif statement without if\n");
			lastiftrue = spec_elseif(lastiftrue);
		}
		else if (Is(first, "else"))
		{
			requireIfBefore("else statement without if\n");
			spec_else(lastiftrue);
			lastiftrue = true;
		}
		else if (Is(first, "while"))
			spec_while();
		else if (Is(first, "for"))
			spec_for();
		else
			EvaluateRange(0, last);
		return;

	case TOK_NAME:
		if (Is(first, "else"))
		{
			requireIfBefore("else statement without if\n");
			spec_else(lastiftrue);
			lastiftrue = true;
		}
		else if (!spec_variable())
			EvaluateRange(0, last);
		return;

	default:
	{
		int start = 0;
		int stop = last;
		if (TokenKind[start] == TOK_OPERATOR && TokenKind[stop] == TOK_OPERATOR)
			PointlessBrackets(&start, &stop);
		EvaluateRange(start, stop);
		return;
	}
	}
}

void FParser::EvaluateRange(int start, int stop)
{
	svalue_t scratch;
	EvaluateExpression(scratch, start, stop);
}

bool FParser::Condition(int start, int stop)
{
	svalue_t result;
	EvaluateExpression(result, start, stop);
	return intvalue(result) != 0;
}

const char *FParser::AfterSection() const
{
	return SectionEnd(CurrentSection) + 1;
}

//===========================================================================
// Braces and control statements
//===========================================================================

void FParser::spec_brace()
{
	// A closing brace of a loop reads the loop statement again; any other
	// brace has been stepped over already, which enters or leaves it.
	if (BraceKind == BRACE_CLOSE && CurrentSection->type == SEC_LOOP)
		Cursor = SectionLoop(CurrentSection);
}

bool FParser::spec_if()
{
	const int last = TokenCount - 1;
	const int endc = FindOperator(0, last, ")");
	if (endc == -1)
		script_error("parse error in if statement\n");
	const bool result = Condition(2, endc - 1);

	if (CurrentSection != nullptr)
	{
		if (endc == last)
		{
			if (!result)
				Cursor = AfterSection();
		}
		else if (result)
		{
			// if (x) y = 1 { ... } runs its statement only when true, but
			// enters the section either way.
			EvaluateRange(endc + 1, last);
		}
	}
	else if (result && endc < last)
	{
		EvaluateRange(endc + 1, last);
	}
	return result;
}

bool FParser::spec_elseif(bool lastif)
{
	const int endc = FindOperator(0, TokenCount - 1, ")");
	if (endc == -1)
		script_error("parse error in elseif statement\n");
	if (lastif)
	{
		// Without braces of its own there is nothing to skip.
		if (CurrentSection != nullptr)
			Cursor = AfterSection();
		return true;
	}
	return spec_if();
}

void FParser::spec_else(bool lastif)
{
	if (lastif && CurrentSection != nullptr)
		Cursor = AfterSection();
}

void FParser::spec_while()
{
	if (CurrentSection == nullptr)
		script_error("no {} section given for loop\n");
	const int endc = FindOperator(0, TokenCount - 1, ")");
	if (endc == -1)
		script_error("parse error in loop statement\n");
	if (!Condition(2, endc - 1))
		Cursor = AfterSection();
}

void FParser::spec_for()
{
	if (CurrentSection == nullptr)
		script_error("need {} delimiters for for()\n");
	// The parts are split by commas, since ";" would end the statement.
	const int last = TokenCount - 1;
	const int comma1 = FindOperator(2, last - 1, ",");
	const int comma2 = comma1 == -1 ? -1 : FindOperator(comma1 + 1, last - 1, ",");
	if (comma2 == -1)
		script_error("incorrect arguments to for()\n");

	if (LastSection == CurrentSection)
	{
		// Read again from the body's closing brace: step, then test.
		EvaluateRange(comma2 + 1, last - 1);
		if (!Condition(comma1 + 1, comma2 - 1))
			Cursor = AfterSection();
	}
	else
	{
		// Entering: the condition is first tested after the first pass.
		EvaluateRange(2, comma1 - 1);
	}
}

//===========================================================================
// Declarations and script definitions
//===========================================================================

bool FParser::spec_variable()
{
	int start = 0;
	if (Is(TokenText[start], "hub"))
		start++;
	if (start >= TokenCount)
		return false;

	const char *keyword = TokenText[start];
	if (Is(keyword, "script"))
	{
		spec_script();
		return true;
	}
	for (const FDeclaration &declaration : Declarations)
	{
		if (Is(keyword, declaration.keyword))
		{
			ParseVarLine(declaration.kind, Script, start + 1);
			return true;
		}
	}
	return false;
}

void FParser::ParseVarLine(int newvar_type, DQsScript *newvar_script, int start)
{
	const int last = TokenCount - 1;
	while (start <= last)
	{
		const int comma = FindOperator(start, last, ",");
		const int stop = comma == -1 ? last : comma - 1;
		CreateVariable(newvar_type, newvar_script, start, stop);
		if (comma == -1)
			break;
		start = comma + 1;
	}
}

void FParser::CreateVariable(int newvar_type, DQsScript *newvar_script, int start, int stop)
{
	if (start > stop || TokenKind[start] != TOK_NAME)
		script_error("invalid name for variable: '%s'\n", start < TokenCount ? TokenText[start] : "");

	const char *name = TokenText[start];
	if (newvar_script->VariableForName(name) != nullptr)
	{
		Printf("QS: redefined symbol: '%s'\n", name);
		return;
	}
	newvar_script->NewVariable(name, newvar_type);
	// An initialiser assigns through "=", converting by the new kind.
	if (stop != start)
		EvaluateRange(start, stop);
}

void FParser::spec_script()
{
	if (CurrentSection == nullptr)
		script_error("need seperators for newscript\n");
	if (TokenCount < 2)
		script_error("need newscript number\n");
	svalue_t result;
	EvaluateExpression(result, 1, TokenCount - 1);
	const int32_t snum = intvalue(result);
	if (snum < 0 || snum >= MAXSCRIPTS)
		script_error("invalid newscript number\n");

	// One character fewer than lie between the braces is the body, so the
	// character before the closing brace is lost; "{}" gives an empty text
	// rather than a negative length.
	const char *open = SectionStart(CurrentSection);
	const char *close = SectionEnd(CurrentSection);
	const ptrdiff_t length = close - open - 2;
	const FString body(open + 1, length > 0 ? size_t(length) : 0);

	// The script it replaces stays alive as long as a waiting run holds it.
	auto *child = new DQsScript;
	Script->children[snum] = child;
	child->SetText(body.GetChars());
	child->scriptnum = snum;
	child->parent = Script;
	child->Preprocess();

	Cursor = close + 1;
}

#pragma once
// The statement reader and expression evaluator: one statement at a time is
// split into tokens in the parser's own buffer, and token ranges are
// evaluated by splitting them at the operator of lowest precedence.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "quilletscript/qs_error.h"
#include "quilletscript/qs_scriptobj.h"

enum
{
	TOK_NAME = 0,
	TOK_NUMBER = 1,
	TOK_OPERATOR = 2,
	TOK_STRING = 3,
	TOK_FUNCTION = 5,
};

enum
{
	BRACE_OPEN = 0,
	BRACE_CLOSE = 1,
};

class FParser
{
public:
	static constexpr int MAXTOKENS = 256;
	static constexpr int MAXARGS = 128;

	// Runs the script's own text, with its sections.
	explicit FParser(DQsScript *script);
	// Runs another text in the script's scope (an include), whose sections
	// are in chains. text is NUL-ended, length bytes long.
	FParser(DQsScript *script, const char *text, ptrdiff_t length, FQsSectionChains &chains);
	FParser(const FParser &) = delete;
	FParser &operator=(const FParser &) = delete;

	const char *GetTokens(const char *start);
	void NextToken();
	void EvaluateExpression(svalue_t &result, int start, int stop);
	void SimpleEvaluate(svalue_t &result, int n);
	void EvaluateFunction(svalue_t &result, int start, int stop);
	int FindOperator(int start, int stop, const char *value);
	int FindOperatorBackwards(int start, int stop, const char *value);
	void PointlessBrackets(int *start, int *stop);
	// The statement's tokens and section, printed when script_debug is on.
	void PrintTokens();
	[[noreturn]] void ErrorMessage(const char *text);

	// The positions of a section in the text being run; a position outside
	// it (a damaged save) is the script error "section not found!\n".
	const char *SectionStart(const DQsSection *section) const;
	const char *SectionEnd(const DQsSection *section) const;
	const char *SectionLoop(const DQsSection *section) const;
	// A label's position in the text being run; an offset outside it is the
	// script error "goto argument not a label\n".
	const char *LabelPosition(const svalue_t &label) const;

	// Runs a line special with the call's arguments.
	void RunLineSpecial(const FLineSpecial *special);

	// The operator table, lowest precedence first.
	using OperatorHandler = void (FParser::*)(svalue_t &, int, int, int);
	struct FOperator
	{
		const char *string;
		OperatorHandler handler;
		int direction;
	};
	enum
	{
		forward,
		backward,
	};
	static const FOperator operators[];
	static const int num_operators;

	const char *StatementStart = nullptr;
	const char *Cursor = nullptr;
	char *TokenText[MAXTOKENS];
	int TokenKind[MAXTOKENS];
	int TokenCount = 0;
	DQsScript *Script;
	DQsSection *CurrentSection = nullptr;
	DQsSection *LastSection = nullptr;
	int BraceKind = BRACE_OPEN;
	int ArgCount = 0;
	svalue_t *ArgValues = nullptr;
	svalue_t ReturnValue;
	FString CalledName;

	// The text being run and its sections.
	const char *Text;
	ptrdiff_t TextLength;
	FQsSectionChains *Sections;

private:
	void StartToken();
	void AppendChar(char c);
	bool InText(const char *position) const { return position >= Text && position <= Text + TextLength; }
	const char *CheckedPosition(int32_t offset, const char *error) const;
	int CollectArguments(svalue_t *argv, int start, int stop);
	DQsVariable *NamedVariable(int token);
	void CallFunction(svalue_t &result, DQsVariable *func, svalue_t *argv, int argc);

	void OPequals(svalue_t &, int, int, int);
	void OPor(svalue_t &, int, int, int);
	void OPand(svalue_t &, int, int, int);
	void OPor_bin(svalue_t &, int, int, int);
	void OPand_bin(svalue_t &, int, int, int);
	void OPcmp(svalue_t &, int, int, int);
	void OPnotcmp(svalue_t &, int, int, int);
	void OPlessthan(svalue_t &, int, int, int);
	void OPgreaterthan(svalue_t &, int, int, int);
	void OPlessthanorequal(svalue_t &, int, int, int);
	void OPgreaterthanorequal(svalue_t &, int, int, int);
	void OPplus(svalue_t &, int, int, int);
	void OPminus(svalue_t &, int, int, int);
	void OPmultiply(svalue_t &, int, int, int);
	void OPdivide(svalue_t &, int, int, int);
	void OPremainder(svalue_t &, int, int, int);
	void OPnot_bin(svalue_t &, int, int, int);
	void OPnot(svalue_t &, int, int, int);
	void OPincrement(svalue_t &, int, int, int);
	void OPdecrement(svalue_t &, int, int, int);
	void OPstructure(svalue_t &, int, int, int);
	void StepVariable(svalue_t &result, int start, int n, int stop, int delta, const char *error);
	bool Compare(int start, int n, int stop);
	void Operands(svalue_t &left, svalue_t &right, int start, int n, int stop);

	// Token texts, each NUL-ended: twice the text's length and 64 bytes, so
	// every statement of a valid text fits; every write is checked.
	std::unique_ptr<char[]> TokenBuffer;
	size_t TokenBufferSize;
	char *TokenWrite = nullptr; // the current token's NUL
};

#pragma once
// The lexer of the map translator language: it reads a lump (following its
// includes), turns the text into tokens and feeds each one to a table-driven
// parser. The token numbering belongs to the parser, so the lexer translates
// its own token kinds through a table that the parser's context supplies.

#include <cstdint>

#include "core/fstring.h"
#include "core/tarray.h"

// The value of one token.
union FParseToken
{
	int32_t val;
	double fval;
	char sym[80];
};

struct FParseSymbol
{
	int32_t Value;
	char Sym[80];
};

// The lexer's token kinds, the indices of the token-code table.
enum EParseTokenKind
{
	PT_OR,
	PT_XOR,
	PT_AND,
	PT_MINUS,
	PT_PLUS,
	PT_MULTIPLY,
	PT_DIVIDE,
	PT_MODULUS,
	PT_NUM,
	PT_FLOATVAL,
	PT_LPAREN,
	PT_RPAREN,
	PT_SYM,
	PT_RBRACE,
	PT_LBRACE,
	PT_COMMA,
	PT_EQUALS,
	PT_LBRACKET,
	PT_RBRACKET,
	PT_OR_EQUAL,
	PT_COLON,
	PT_SEMICOLON,
	PT_LSHASSIGN,
	PT_RSHASSIGN,
	PT_STRING,
	PT_INCLUDE,
	PT_DEFINE,
	PT_NUMKINDS
};

class FParseContext;
// The parser's entry: parser, token code (0 ends the input), token value and
// the context handed back to the grammar's actions.
using FParseFunc = void (*)(void *parser, int tokentype, FParseToken token, FParseContext *context);

class FParseContext
{
public:
	FParseContext(void *parser, FParseFunc parse, const int *tokens)
	    : TokenTrans(tokens), Parser(parser), Parse(parse)
	{
	}
	virtual ~FParseContext() = default;

	// The parser's code of a keyword (any case); false for no keyword.
	virtual bool FindToken(const char *tok, int *type) = 0;

	// Appends without looking for an existing symbol of that name, so the
	// first definition of a name is the one found.
	void AddSym(const char *sym, int32_t val);
	bool FindSym(const char *sym, FParseSymbol **val);
	// The next token's parser code, 0 at the end of the text or at a
	// character that has no token.
	int GetToken(const char *&sourcep, FParseToken *yylval);
	// Prints the message after the current source name and line.
	void PrintError(const char *s);
	// Reads a lump and feeds its tokens, and those of its includes, to the
	// parser.
	void ParseLump(const char *lumpname);

	TArray<FParseSymbol> symbols;
	int32_t SourceLine = 0;
	FString SourceFile; // empty while no lump is read
	int32_t EnumVal = 0;
	const int *TokenTrans; // PT_NUMKINDS codes
	void *Parser;
	FParseFunc Parse;

private:
	int IncludeDepth = 0;

	int GetNumber(const char *&sourcep, FParseToken *yylval);
	int GetName(const char *&sourcep, FParseToken *yylval);
	int GetString(const char *&sourcep, FParseToken *yylval);
	int GetDirective(const char *&sourcep);
	int GetPunctuator(const char *&sourcep);
	bool SkipSpaceAndComments(const char *&sourcep);
	void ParseText(const char *sourcep);
};

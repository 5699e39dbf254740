// The translator lexer. Values are 32-bit as the language defines them, and
// are accumulated unsigned so that a long number wraps instead of
// overflowing.

#include "maploader/parsecontext.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "console/c_console.h"
#include "core/cmdlib.h"
#include "mapspecials/p_lnspec.h"
#include "resourcefiles/w_wad.h"

namespace
{

// Leaves room for the terminating zero in the 80-byte text buffers of FParseToken and
// FParseSymbol.
constexpr size_t MaxTokenText = 79;
// A lump that includes itself, directly or through others, would otherwise
// recurse until the stack runs out.
constexpr int MaxIncludeDepth = 64;

bool IsAsciiLetter(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Copies at most MaxTokenText characters and terminates.
void CopyTokenText(char *dest, const char *src, size_t len)
{
	if (len > MaxTokenText)
		len = MaxTokenText;
	memcpy(dest, src, len);
	dest[len] = 0;
}

} // namespace

void FParseContext::AddSym(const char *sym, int32_t val)
{
	FParseSymbol symbol;
	symbol.Value = val;
	// Longer names are cut to 79 characters, so two names that agree in their first 79 characters
	// are found as the same symbol.
	CopyTokenText(symbol.Sym, sym, strlen(sym));
	symbols.Push(symbol);
}

bool FParseContext::FindSym(const char *sym, FParseSymbol **val)
{
	// A linear search in insertion order; the earliest match wins.
	for (FParseSymbol &symbol : symbols)
	{
		if (strcmp(symbol.Sym, sym) == 0)
		{
			*val = &symbol;
			return true;
		}
	}
	return false;
}

// False when a comment runs to the end of the text.
bool FParseContext::SkipSpaceAndComments(const char *&sourcep)
{
	for (;;)
	{
		char c = *sourcep;
		if (c == '\n')
		{
			SourceLine++;
			sourcep++;
		}
		else if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f')
		{
			sourcep++;
		}
		else if (c == '/' && sourcep[1] == '*')
		{
			sourcep += 2;
			while (!(sourcep[0] == '*' && sourcep[1] == '/'))
			{
				if (*sourcep == 0)
					return false;
				if (*sourcep == '\n')
					SourceLine++;
				sourcep++;
			}
			sourcep += 2;
		}
		else if (c == '/' && sourcep[1] == '/')
		{
			// The newline is left in place so that the next pass of the loop counts it in
			// SourceLine.
			while (*sourcep != '\n')
			{
				if (*sourcep == 0)
					return false;
				sourcep++;
			}
		}
		else
		{
			return true;
		}
	}
}

int FParseContext::GetToken(const char *&sourcep, FParseToken *yylval)
{
	if (!SkipSpaceAndComments(sourcep))
		return 0;
	char c = *sourcep;
	if (c == 0)
		return 0;
	// A name must start with a letter. A leading underscore falls through to GetPunctuator, which
	// has no entry for it and returns 0, ending the input.
	if (IsAsciiDigit(c))
		return GetNumber(sourcep, yylval);
	if (IsAsciiLetter(c))
		return GetName(sourcep, yylval);
	if (c == '"')
		return GetString(sourcep, yylval);
	if (c == '#')
		return GetDirective(sourcep);
	return GetPunctuator(sourcep);
}

int FParseContext::GetNumber(const char *&sourcep, FParseToken *yylval)
{
	const char *start = sourcep;
	uint32_t value = 0;
	if (sourcep[0] == '0' && (sourcep[1] == 'x' || sourcep[1] == 'X'))
	{
		sourcep += 2;
		// Hex digits are taken while HexValue gives 0 or more; "0x1F" gives 1*16+15 = 31. A bare
		// "0x" yields 0. A hex number never becomes a float.
		for (int digit; (digit = HexValue(*sourcep)) >= 0; sourcep++)
			value = value * 16 + uint32_t(digit);
	}
	else
	{
		// For example, "3000000000" fits in uint32_t and becomes -1294967296 once cast to int32_t.
		// "4294967296" wraps to 0.
		for (; IsAsciiDigit(*sourcep); sourcep++)
			value = value * 10 + uint32_t(*sourcep - '0');
		// A dot after decimal digits makes strtod re-read the whole number from its start. Any
		// further characters strtod accepts belong to the token, so "1.5" yields fval 1.5.
		if (*sourcep == '.')
		{
			char *end;
			yylval->fval = strtod(start, &end);
			sourcep = end;
			return TokenTrans[PT_FLOATVAL];
		}
	}
	yylval->val = int32_t(value);
	return TokenTrans[PT_NUM];
}

int FParseContext::GetName(const char *&sourcep, FParseToken *yylval)
{
	const char *start = sourcep;
	while (IsAsciiLetter(*sourcep) || IsAsciiDigit(*sourcep) || *sourcep == '_')
		sourcep++;
	char name[80];
	CopyTokenText(name, start, size_t(sourcep - start));

	int token;
	// The lookup order is keyword, then a defined symbol, then a nonzero line special number, then
	// a plain symbol. A definition cannot hide a keyword, and it does hide a special of the same
	// name.
	if (FindToken(name, &token))
		return token;
	FParseSymbol *symbol;
	if (FindSym(name, &symbol))
	{
		yylval->val = symbol->Value;
		return TokenTrans[PT_NUM];
	}
	if (int special = P_FindLineSpecial(name); special != 0)
	{
		yylval->val = special;
		return TokenTrans[PT_NUM];
	}
	memcpy(yylval->sym, name, sizeof(name));
	return TokenTrans[PT_SYM];
}

// Strings have no escapes; an unterminated one runs to the end of the text.
// Only the first characters that fit the token are kept.
int FParseContext::GetString(const char *&sourcep, FParseToken *yylval)
{
	// Skips the opening quote, so the token text starts at the first character inside it.
	const char *start = ++sourcep;
	while (*sourcep != '"' && *sourcep != 0)
	{
		if (*sourcep == '\n')
			SourceLine++;
		sourcep++;
	}
	CopyTokenText(yylval->sym, start, size_t(sourcep - start));
	if (*sourcep == '"')
		sourcep++;
	return TokenTrans[PT_STRING];
}

int FParseContext::GetDirective(const char *&sourcep)
{
	// Only the first letters are compared. In "#includes", the "s" is lexed as the next token. An
	// unknown directive yields 0 and ends the input.
	if (strncasecmp(sourcep + 1, "include", 7) == 0)
	{
		// Steps over the '#' and the seven letters.
		sourcep += 8;
		return TokenTrans[PT_INCLUDE];
	}
	if (strncasecmp(sourcep + 1, "define", 6) == 0)
	{
		sourcep += 7;
		return TokenTrans[PT_DEFINE];
	}
	return 0;
}

int FParseContext::GetPunctuator(const char *&sourcep)
{
	static const struct
	{
		const char *text;
		EParseTokenKind kind;
	} punctuators[] = {
		// Longer ones first, so that "|=" is not read as "|" and "=".
		{"|=", PT_OR_EQUAL}, {"<<=", PT_LSHASSIGN}, {">>=", PT_RSHASSIGN},
		{"|", PT_OR}, {"^", PT_XOR}, {"&", PT_AND}, {"-", PT_MINUS}, {"+", PT_PLUS},
		{"*", PT_MULTIPLY}, {"/", PT_DIVIDE}, {"%", PT_MODULUS}, {"(", PT_LPAREN},
		{")", PT_RPAREN}, {"{", PT_LBRACE}, {"}", PT_RBRACE}, {"[", PT_LBRACKET},
		{"]", PT_RBRACKET}, {",", PT_COMMA}, {"=", PT_EQUALS}, {":", PT_COLON},
		{";", PT_SEMICOLON},
	};
	for (const auto &p : punctuators)
	{
		size_t len = strlen(p.text);
		// A shorter remaining text fails strncmp at its zero byte, so the comparison never reads
		// past the end.
		if (strncmp(sourcep, p.text, len) == 0)
		{
			sourcep += len;
			return TokenTrans[p.kind];
		}
	}
	return 0;
}

void FParseContext::PrintError(const char *s)
{
	if (SourceFile.IsNotEmpty())
		Printf("%s, line %d: %s\n", SourceFile.GetChars(), SourceLine, s);
	else
		Printf("%s\n", s);
}

void FParseContext::ParseLump(const char *lumpname)
{
	int lump = Wads.CheckNumForFullName(lumpname, true);
	if (lump == -1)
	{
		if (SourceFile.IsNotEmpty())
			Printf("%s, line %d: Lump '%s' not found\n", SourceFile.GetChars(), SourceLine, lumpname);
		else
			Printf("Lump '%s' not found\n", lumpname);
		return;
	}

	// Terminated by a zero byte past the lump's own bytes.
	std::vector<char> text(size_t(Wads.LumpLength(lump)) + 1, 0);
	Wads.ReadLump(lump, text.data());

	// The includer's name and line are saved here and put back after the included lump is parsed.
	// Errors therefore name the lump they occur in, and the includer's line count continues
	// afterwards.
	FString savedSource = SourceFile;
	int32_t savedLine = SourceLine;
	SourceFile = lumpname;
	SourceLine = 0;
	ParseText(text.data());
	SourceFile = savedSource;
	SourceLine = savedLine;
}

void FParseContext::ParseText(const char *sourcep)
{
	FParseToken token;
	// The loop stops at token 0; this function never passes that 0 to the parser.
	while (int tokentype = GetToken(sourcep, &token))
	{
		if (tokentype != TokenTrans[PT_INCLUDE])
		{
			Parse(Parser, tokentype, token, this);
			continue;
		}
		// A missing string after #include stops the rest of this text.
		if (GetToken(sourcep, &token) != TokenTrans[PT_STRING])
		{
			PrintError("Include: String parameter expected");
			return;
		}
		// The check comes before the recursion, so at most MaxIncludeDepth includes are nested.
		if (IncludeDepth == MaxIncludeDepth)
		{
			PrintError("Includes nested too deeply");
			return;
		}
		IncludeDepth++;
		ParseLump(token.sym);
		IncludeDepth--;
	}
}

// The tokenizer: one statement at a time from the text into the parser's
// token buffer, and the reporting of script errors with their line.

#include "quilletscript/qs_parser.h"

#include <cstring>

#include "console/c_console.h"
#include "console/c_cvars.h"

// Turns on PrintTokens' dump of each statement's tokens and section.
CVAR(Bool, script_debug, false, 0)

namespace
{

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

bool IsNameStart(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c)
{
	return IsNameStart(c) || IsDigit(c);
}

// Control characters, the space and bytes above 127 separate tokens.
bool IsSpace(char c)
{
	const auto u = uint8_t(c);
	// NUL is not a separator, so the scanners stop at it as the end of the text.
	return (u >= 1 && u <= 32) || u >= 128;
}

} // namespace

FParser::FParser(DQsScript *script)
    : FParser(script, script->data, script->len, script->sections, script->sectionindex)
{
}

FParser::FParser(DQsScript *script, const char *text, ptrdiff_t length, FQsSectionChains &chains,
                 FQsSectionIndex &index)
    : Script(script), Text(text), TextLength(length), Sections(&chains), SectionIndex(&index)
{
	TokenBufferSize = size_t(length) * 2 + 64;
	TokenBuffer.reset(new char[TokenBufferSize]);
	TokenBuffer[0] = '\0';
	TokenText[0] = TokenBuffer.get();
	TokenKind[0] = TOK_NAME;
	TokenWrite = TokenBuffer.get();
}

//===========================================================================
// Tokens
//===========================================================================

void FParser::AppendChar(char c)
{
	// One byte is kept free after the new character for the token's NUL.
	if (TokenWrite + 1 >= TokenBuffer.get() + TokenBufferSize)
		script_error("statement too long\n");
	*TokenWrite++ = c;
	*TokenWrite = '\0';
}

// A new empty token after the current one's NUL.
void FParser::StartToken()
{
	// Two bytes are needed: the step past the current token's NUL and the new token's own NUL.
	if (TokenCount >= MAXTOKENS || TokenWrite + 2 >= TokenBuffer.get() + TokenBufferSize)
		script_error("statement too long\n");
	TokenWrite++;
	*TokenWrite = '\0';
	TokenText[TokenCount] = TokenWrite;
	TokenKind[TokenCount] = TOK_NAME;
	TokenCount++;
}

// Token 0 starts as an empty name; tokens are read until a ';' outside a string, or until a brace
// sets CurrentSection. The returned pointer is just past that ';' or brace. For "a += 1;" the
// tokens are "a", "+=" and "1".
const char *FParser::GetTokens(const char *start)
{
	Cursor = start;
	TokenCount = 1;
	TokenWrite = TokenBuffer.get();
	*TokenWrite = '\0';
	TokenText[0] = TokenWrite;
	TokenKind[0] = TOK_NAME;
	CurrentSection = nullptr;
	NextToken();
	// Leading separators are already skipped here, so ErrorMessage counts lines up to the
	// statement's first token.
	StatementStart = Cursor;

	// At the end of the text there is no statement: TokenCount 0, and the cursor moves past the
	// NUL so the caller's bounds check ends its loop.
	if (*Cursor == '\0')
	{
		TokenCount = 0;
		Cursor++;
		return Cursor;
	}

	while (CurrentSection == nullptr)
	{
		const char c = *Cursor;
		const int last = TokenCount - 1;
		// Only a statement whose tokens were all discarded by a label gets
		// here at the end of the text.
		if (c == '\0')
			break;
		// A ';' inside a string literal is part of its text.
		if (c == ';' && TokenKind[last] != TOK_STRING)
			break;

		switch (TokenKind[last])
		{
		case TOK_NAME:
			while (IsNameChar(*Cursor))
				AppendChar(*Cursor++);
			NextToken();
			break;

		case TOK_NUMBER:
			while (IsDigit(*Cursor) || *Cursor == '.')
				AppendChar(*Cursor++);
			NextToken();
			break;

		case TOK_OPERATOR:
		{
			const char first = TokenText[last][0];
			// An empty operator token takes any character; a second character joins only if it is
			// '=' or repeats the first, so "+=", "++", "==" and "<=" are single tokens, while "("
			// and ")" always stand alone.
			if (first == '\0' || ((c == '=' || c == first) && first != '(' && first != ')'))
			{
				AppendChar(c);
				Cursor++;
			}
			else
			{
				NextToken();
			}
			break;
		}

		case TOK_STRING:
			// A string that runs into the end of the text ends there; the
			// statement is then missing its ";".
			while (*Cursor != '"' && *Cursor != '\0')
			{
				char ch = *Cursor++;
				// A backslash before a digit d writes byte 0x1c and then 'A' + d, so "\3" gives
				// 0x1c 'D'.
				if (ch == '\\' && *Cursor != '\0')
				{
					ch = *Cursor++;
					if (IsDigit(ch))
					{
						AppendChar('\x1c');
						ch = char('A' + (ch - '0'));
					}
					else if (ch == 'n')
						ch = '\n';
					else if (ch == 'a')
						ch = '\a';
					else if (ch == 't')
						ch = '\t';
					// Any other escaped character stands for itself.
				}
				else if (ch == '\\')
				{
					// A backslash that is the last character of the text is dropped.
					continue;
				}
				AppendChar(ch);
			}
			if (*Cursor == '"')
				Cursor++;
			NextToken();
			break;

		default:
			NextToken();
			break;
		}
	}

	// The last token is dropped when it is still empty; an empty string literal "" is kept as a
	// real token.
	if (TokenCount > 0 && TokenText[TokenCount - 1][0] == '\0' && TokenKind[TokenCount - 1] != TOK_STRING)
		TokenCount--;
	Cursor++;
	return Cursor;
}

void FParser::NextToken()
{
	const int last = TokenCount - 1;
	// A new token is opened only if the last one has text or is a string; otherwise the empty one
	// is reused for the next token.
	if (TokenText[last][0] != '\0' || TokenKind[last] == TOK_STRING)
		StartToken();

	while (IsSpace(*Cursor))
		Cursor++;

	const int current = TokenCount - 1;
	if (*Cursor == '\0')
	{
		// The text ended while a statement had tokens, so its ';' is missing; a statement with no
		// tokens ends without an error.
		if (TokenText[0][0] != '\0' || TokenKind[0] == TOK_STRING)
			script_error("missing ';'\n");
		return;
	}

	// A name directly followed by '(' is retagged as a function call.
	if (*Cursor == '(' && current > 0 && TokenKind[current - 1] == TOK_NAME)
		TokenKind[current - 1] = TOK_FUNCTION;

	switch (*Cursor)
	{
	case '{':
		BraceKind = BRACE_OPEN;
		// The brace's offset in the text finds its section; setting CurrentSection ends GetTokens'
		// loop, and the tokens read so far are the head of the block, such as an "if" condition.
		CurrentSection = SectionIndex->FindStart(*Sections, Cursor - Text);
		if (CurrentSection == nullptr)
			script_error("section not found!\n");
		return;

	case '}':
		BraceKind = BRACE_CLOSE;
		CurrentSection = SectionIndex->FindEnd(*Sections, Cursor - Text);
		if (CurrentSection == nullptr)
			script_error("section not found!\n");
		return;

	case ':':
		// A label throws away every token before the ':', and the statement goes on after it.
		TokenCount = 1;
		TokenWrite = TokenBuffer.get();
		*TokenWrite = '\0';
		TokenKind[0] = TOK_NAME;
		Cursor++;
		return;

	case '"':
		Cursor++;
		if (current > 0 && TokenKind[current - 1] == TOK_STRING)
		{
			// Adjacent literals join: the new token is dropped and the
			// previous string goes on.
			TokenCount--;
			// The joined string is continued: writing resumes at the previous string's NUL.
			TokenWrite = TokenText[current - 1] + strlen(TokenText[current - 1]);
			return;
		}
		TokenKind[current] = TOK_STRING;
		return;

	default:
		if (IsDigit(*Cursor))
			TokenKind[current] = TOK_NUMBER;
		else if (IsNameStart(*Cursor))
			TokenKind[current] = TOK_NAME;
		else
			TokenKind[current] = TOK_OPERATOR;
		return;
	}
}

void FParser::PrintTokens()
{
	if (!script_debug)
		return;
	static const char *const kinds[] = {"name", "number", "operator", "string", "duh", "function name"};
	for (int i = 0; i < TokenCount; i++)
	{
		Printf("\n'%s' \t\t --", TokenText[i]);
		const int kind = TokenKind[i];
		// Only kinds inside the table get a name; others print nothing.
		Printf("%s", kind >= 0 && kind <= TOK_FUNCTION ? kinds[kind] : "");
	}
	Printf("\n");
	if (CurrentSection != nullptr)
		Printf("current section: offset %i\n", CurrentSection->start_index);
}

//===========================================================================
// Positions from sections and labels
//===========================================================================

const char *FParser::CheckedPosition(int32_t offset, const char *error) const
{
	// A saved or stale offset may point anywhere; the cursor moves only
	// inside the text being run.
	if (Text == nullptr || offset < 0 || offset > TextLength)
		script_error("%s", error);
	return Text + offset;
}

const char *FParser::SectionStart(const DQsSection *section) const
{
	return CheckedPosition(section->start_index, "section not found!\n");
}

const char *FParser::SectionEnd(const DQsSection *section) const
{
	return CheckedPosition(section->end_index, "section not found!\n");
}

const char *FParser::SectionLoop(const DQsSection *section) const
{
	return CheckedPosition(section->loop_index, "section not found!\n");
}

const char *FParser::LabelPosition(const svalue_t &label) const
{
	if (label.type != SV_LABEL)
		script_error("goto argument not a label\n");
	return CheckedPosition(label.value, "goto argument not a label\n");
}

//===========================================================================
// Errors
//===========================================================================

void FParser::ErrorMessage(const char *text)
{
	int linenum = 0;
	// Only when both pointers lie inside the text being run are newlines counted; otherwise the
	// line is 0. Lines count from 0.
	if (InText(Cursor) && InText(StatementStart))
	{
		for (const char *p = Text; p < StatementStart; p++)
		{
			if (*p == '\n')
				linenum++;
		}
	}
	// -1 stands for the script number when the parser has no script.
	QS_Error("Script %d, line %d: %s", Script != nullptr ? Script->scriptnum : -1, linenum, text);
}

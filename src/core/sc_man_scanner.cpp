// The token rules of FScanner: what one scan reads in string mode (plain and
// C-like), token mode and state-definition mode.
//
// The text always ends in a line feed, so a rule that stops at a line feed
// or at any byte it does not accept never runs off the text, and every look
// ahead past a byte that is not a line feed stays inside it. Rules that can
// cross line feeds (quoted strings, block comments) check Limit themselves.

#include "core/sc_man.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "core/cmdlib.h"

namespace
{

enum : uint16_t
{
	CC_Blank = 1 << 0,          // 0 to 32: skipped by string and state modes
	CC_TokenBlank = 1 << 1,     // tab, LF, VT, FF, CR, blank: skipped by token mode
	CC_Digit = 1 << 2,
	CC_HexDigit = 1 << 3,
	CC_IdentStart = 1 << 4,     // letters and _
	CC_IdentChar = 1 << 5,      // letters, digits and _
	CC_CWord = 1 << 6,          // C-like word bytes: letters, digits, _, ', 127 to 255
	CC_PlainStop = 1 << 7,      // ends a plain word: blanks " { } | = ;
	CC_PlainSlashStop = 1 << 8, // after a slash, ends a plain word: the above, / and *
	CC_StateStop = 1 << 9,      // ends a non-whitespace token: blanks " : ; }
	CC_StateSlashStop = 1 << 10 // after a slash, ends a non-whitespace token: the above, / and *
};

constexpr std::array<uint16_t, 256> MakeCharClasses()
{
	std::array<uint16_t, 256> cls{};
	for (int c = 0; c < 256; c++)
	{
		bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
		bool digit = c >= '0' && c <= '9';
		uint16_t bits = 0;
		if (c <= 32)
			bits |= CC_Blank | CC_PlainStop | CC_PlainSlashStop | CC_StateStop | CC_StateSlashStop;
		if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ')
			bits |= CC_TokenBlank;
		if (digit)
			bits |= CC_Digit | CC_HexDigit;
		if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
			bits |= CC_HexDigit;
		if (letter || c == '_')
			bits |= CC_IdentStart | CC_IdentChar;
		if (digit)
			bits |= CC_IdentChar;
		if (letter || digit || c == '_' || c == '\'' || c >= 127)
			bits |= CC_CWord;
		if (c == '"' || c == '{' || c == '}' || c == '|' || c == '=' || c == ';')
			bits |= CC_PlainStop | CC_PlainSlashStop;
		if (c == '/' || c == '*')
			bits |= CC_PlainSlashStop | CC_StateSlashStop;
		if (c == '"' || c == ':' || c == ';' || c == '}')
			bits |= CC_StateStop | CC_StateSlashStop;
		cls[c] = bits;
	}
	return cls;
}

constexpr std::array<uint16_t, 256> CharClasses = MakeCharClasses();

inline bool Is(char c, uint16_t cls)
{
	return (CharClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

inline char ToLower(char c)
{
	return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

// Whether the len bytes at p spell word (lower case) ignoring case, without
// reading at or past limit.
bool MatchNoCase(const char *p, const char *limit, const char *word, size_t len)
{
	if (size_t(limit - p) < len)
		return false;
	for (size_t i = 0; i < len; i++)
	{
		if (ToLower(p[i]) != word[i])
			return false;
	}
	return true;
}

bool IsRegionMarker(const char *p, const char *limit)
{
	size_t left = size_t(limit - p);
	return (left >= 7 && memcmp(p, "#region", 7) == 0) || (left >= 10 && memcmp(p, "#endregion", 10) == 0);
}

// --- Keyword lookup ----------------------------------------------------------

constexpr size_t LongestKeyword = 17; // defaultproperties
constexpr size_t KeywordSlots = 512;

constexpr uint32_t KeywordHash(const char *text, size_t len)
{
	uint32_t hash = 2166136261u;
	for (size_t i = 0; i < len; i++)
	{
		hash ^= static_cast<unsigned char>(text[i]);
		hash *= 16777619u;
	}
	return hash;
}

constexpr size_t ConstLength(const char *text)
{
	size_t len = 0;
	while (text[len] != '\0')
		len++;
	return len;
}

// Open addressing over the lower-case keyword texts; a slot holds the
// keyword's index in ScannerKeywords plus one, 0 when empty.
constexpr std::array<uint8_t, KeywordSlots> MakeKeywordSlots()
{
	std::array<uint8_t, KeywordSlots> slots{};
	for (size_t i = 0; i < std::size(ScannerKeywords); i++)
	{
		const char *text = ScannerKeywords[i].Text;
		size_t slot = KeywordHash(text, ConstLength(text)) % KeywordSlots;
		while (slots[slot] != 0)
			slot = (slot + 1) % KeywordSlots;
		slots[slot] = uint8_t(i + 1);
	}
	return slots;
}

constexpr std::array<uint8_t, KeywordSlots> KeywordSlotTable = MakeKeywordSlots();

constexpr bool KeywordsInCodeOrder()
{
	for (size_t i = 0; i < std::size(ScannerKeywords); i++)
	{
		if (ScannerKeywords[i].Code != TK_Action + i || ConstLength(ScannerKeywords[i].Text) > LongestKeyword)
			return false;
	}
	return true;
}
static_assert(KeywordsInCodeOrder());

// The keyword spelled by the text ignoring case, or null.
const FScannerKeyword *FindKeyword(const char *text, size_t len)
{
	if (len < 2 || len > LongestKeyword)
		return nullptr;
	char lower[LongestKeyword];
	for (size_t i = 0; i < len; i++)
		lower[i] = ToLower(text[i]);
	size_t slot = KeywordHash(lower, len) % KeywordSlots;
	for (; KeywordSlotTable[slot] != 0; slot = (slot + 1) % KeywordSlots)
	{
		const FScannerKeyword &kw = ScannerKeywords[KeywordSlotTable[slot] - 1];
		if (strncmp(kw.Text, lower, len) == 0 && kw.Text[len] == '\0')
			return &kw;
	}
	return nullptr;
}

// --- Token-mode helpers --------------------------------------------------------

// e or E, an optional sign and digits; returns p unchanged when there is none.
const char *SkipExponent(const char *p)
{
	if (*p != 'e' && *p != 'E')
		return p;
	const char *q = p + 1;
	if (*q == '+' || *q == '-')
		q++;
	if (!Is(*q, CC_Digit))
		return p;
	while (Is(*q, CC_Digit))
		q++;
	return q;
}

// Up to two letters from u, U, l and L.
const char *SkipIntSuffix(const char *p)
{
	for (int i = 0; i < 2 && (*p == 'u' || *p == 'U' || *p == 'l' || *p == 'L'); i++)
		p++;
	return p;
}

// The operator or one-character token at p, its length in len; 0 when the
// byte starts none.
int OperatorToken(const char *p, size_t &len)
{
	len = 1;
	const char c = p[0];
	switch (c)
	{
	case ':':
		if (p[1] == ':')
			return len = 2, TK_ColonColon;
		return c;
	case '.':
		if (p[1] == '.')
		{
			if (p[2] == '.')
				return len = 3, TK_Ellipsis;
			return len = 2, TK_DotDot;
		}
		return c;
	case '>':
		if (p[1] == '>')
		{
			if (p[2] == '>')
			{
				if (p[3] == '=')
					return len = 4, TK_URShiftEq;
				return len = 3, TK_URShift;
			}
			if (p[2] == '=')
				return len = 3, TK_RShiftEq;
			return len = 2, TK_RShift;
		}
		if (p[1] == '=')
			return len = 2, TK_Geq;
		return c;
	case '<':
		if (p[1] == '<')
		{
			if (p[2] == '=')
				return len = 3, TK_LShiftEq;
			return len = 2, TK_LShift;
		}
		if (p[1] == '>' && p[2] == '=')
			return len = 3, TK_LtGtEq;
		if (p[1] == '=')
			return len = 2, TK_Leq;
		return c;
	case '+':
		if (p[1] == '=')
			return len = 2, TK_AddEq;
		if (p[1] == '+')
			return len = 2, TK_Incr;
		return c;
	case '-':
		if (p[1] == '=')
			return len = 2, TK_SubEq;
		if (p[1] == '-')
			return len = 2, TK_Decr;
		if (p[1] == '>')
			return len = 2, TK_Arrow;
		return c;
	case '*':
		if (p[1] == '=')
			return len = 2, TK_MulEq;
		if (p[1] == '*')
			return len = 2, TK_MulMul;
		return c;
	case '/':
		if (p[1] == '=')
			return len = 2, TK_DivEq;
		return c;
	case '%':
		if (p[1] == '=')
			return len = 2, TK_ModEq;
		return c;
	case '&':
		if (p[1] == '=')
			return len = 2, TK_AndEq;
		if (p[1] == '&')
			return len = 2, TK_AndAnd;
		return c;
	case '^':
		if (p[1] == '=')
			return len = 2, TK_XorEq;
		return c;
	case '|':
		if (p[1] == '=')
			return len = 2, TK_OrEq;
		if (p[1] == '|')
			return len = 2, TK_OrOr;
		return c;
	case '=':
		if (p[1] == '=')
			return len = 2, TK_Eq;
		return c;
	case '!':
		if (p[1] == '=')
			return len = 2, TK_Neq;
		return c;
	case '~':
		if (p[1] == '=' && p[2] == '=')
			return len = 3, TK_ApproxEq;
		return c;
	case '#':
	case '(':
	case ')':
	case ',':
	case ';':
	case '?':
	case '@':
	case '[':
	case ']':
	case '{':
	case '}':
		return c;
	default:
		return 0;
	}
}

// --- C-like string-mode helpers --------------------------------------------------

// A run of word bytes, which may begin with a minus sign before a digit.
size_t CWordLength(const char *p)
{
	const char *q = p;
	if (*q == '-')
	{
		if (!Is(q[1], CC_Digit))
			return 0;
		q++;
	}
	while (Is(*q, CC_CWord))
		q++;
	return size_t(q - p);
}

// [-] digits [. digits] [exponent] [f]: digits on at least one side of the
// point, or the point alone after a minus sign.
size_t CNumberLength(const char *p)
{
	const char *q = p;
	bool minus = *q == '-';
	if (minus)
		q++;
	const char *digits = q;
	while (Is(*q, CC_Digit))
		q++;
	bool intPart = q != digits;
	if (*q == '.')
	{
		const char *frac = q + 1;
		const char *end = frac;
		while (Is(*end, CC_Digit))
			end++;
		if (intPart || end != frac || minus)
			q = end;
	}
	if (q == digits)
		return 0;
	q = SkipExponent(q);
	if (*q == 'f' || *q == 'F')
		q++;
	return size_t(q - p);
}

} // namespace

// --- Whitespace and comments -----------------------------------------------------

bool FScanner::SkipSpace(ESkipRules rules)
{
	const uint16_t blank = rules == SKIP_Token ? CC_TokenBlank : CC_Blank;
	const char *p = Cursor;
	for (;;)
	{
		const char c = *p;
		if (c == '\n')
		{
			// The final line feed only marks the end of the text.
			if (p + 1 >= Limit)
				break;
			Line++;
			CrossedLine = true;
			p++;
		}
		else if (Is(c, blank))
		{
			p++;
		}
		else if ((c == '/' && p[1] == '/') || (c == ';' && rules == SKIP_Plain) || (c == '#' && IsRegionMarker(p, Limit)))
		{
			// Up to the line feed, which the next round counts.
			p = static_cast<const char *>(memchr(p, '\n', size_t(Limit - p)));
		}
		else if (c == '/' && p[1] == '*')
		{
			const char *q = p + 2;
			for (;; q++)
			{
				if (q >= Limit)
				{
					// A comment left open runs to the end of the text.
					Cursor = Limit;
					return false;
				}
				if (*q == '\n')
				{
					if (q + 1 < Limit)
					{
						Line++;
						CrossedLine = true;
					}
				}
				else if (*q == '*' && q[1] == '/')
				{
					break;
				}
			}
			p = q + 2;
		}
		else
		{
			Cursor = p;
			return true;
		}
	}
	Cursor = Limit;
	return false;
}

// --- String mode ---------------------------------------------------------------

bool FScanner::ScanPlainString()
{
	if (!SkipSpace(SKIP_Plain))
		return false;
	const char *start = Cursor;
	const char c = *start;
	if (c == '"')
		return ScanQuotedString(false);
	if (c == '{' || c == '}' || c == '|' || c == '=')
	{
		CopyTokenText(start, 1);
		Cursor = start + 1;
		return true;
	}
	// A word. A slash before a separator ends it and is a token of its own.
	const char *p = start;
	do
	{
		if (*p == '/' && Is(p[1], CC_PlainSlashStop))
		{
			if (p == start)
				p++;
			break;
		}
		p++;
	} while (!Is(*p, CC_PlainStop));
	CopyTokenText(start, size_t(p - start));
	Cursor = p;
	return true;
}

bool FScanner::ScanCString()
{
	if (!SkipSpace(SKIP_CMode))
		return false;
	const char *start = Cursor;
	const char c = *start;
	if (c == '"')
		return ScanQuotedString(true);
	size_t len = 0;
	if (Is(c, CC_CWord) || c == '-' || c == '.')
	{
		size_t word = CWordLength(start);
		size_t number = CNumberLength(start);
		len = word > number ? word : number;
	}
	// Every other byte is punctuation, a token by itself.
	if (len == 0)
		len = 1;
	CopyTokenText(start, len);
	Cursor = start + len;
	return true;
}

// A quoted string of string mode. With Escape set, a backslash directly
// before a double quote makes the quote part of the text and is dropped.
bool FScanner::ScanQuotedString(bool cmode)
{
	const char *content = Cursor + 1;
	const char *p = content;
	size_t escapes = 0;
	int lines = 0;
	for (; p < Limit; p++)
	{
		if (*p == '"')
		{
			if (!(Escape && p != content && p[-1] == '\\'))
				break;
			escapes++;
		}
		else if (*p == '\n')
		{
			if (cmode)
				ScriptError("Unterminated string constant");
			if (p + 1 < Limit)
				lines++;
		}
	}
	// A plain string left open takes the rest of the text.
	char *buffer = TokenBuffer(size_t(p - content) - escapes);
	size_t len = 0;
	for (const char *q = content; q < p; q++)
	{
		if (Escape && *q == '\\' && q + 1 < p && q[1] == '"')
			continue;
		buffer[len++] = *q;
	}
	SetTokenText(buffer, len);
	Line += lines;
	Cursor = p < Limit ? p + 1 : Limit;
	return true;
}

// --- Token mode --------------------------------------------------------------------

int FScanner::KeywordToken(const char *text, size_t len) const
{
	const FScannerKeyword *kw = FindKeyword(text, len);
	if (kw == nullptr)
		return TK_Identifier;
	static constexpr VersionInfo Version1_0{1, 0, 0};
	static constexpr VersionInfo Version2_4{2, 4, 0};
	switch (kw->Gate)
	{
	case KWG_Always:
		return kw->Code;
	case KWG_Version1_0:
		return LanguageVersion >= Version1_0 ? int(kw->Code) : int(TK_Identifier);
	case KWG_Version2_4:
		return LanguageVersion >= Version2_4 ? int(kw->Code) : int(TK_Identifier);
	case KWG_StateOption:
		return StateKeywords ? int(kw->Code) : int(TK_Identifier);
	default:
		return TK_Identifier;
	}
}

bool FScanner::ScanToken()
{
	if (!SkipSpace(SKIP_Token))
		return false;
	const char *start = Cursor;
	const char c = *start;

	if (Is(c, CC_IdentStart))
	{
		const char *p = start + 1;
		while (Is(*p, CC_IdentChar))
			p++;
		size_t len = size_t(p - start);
		TokenKind = KeywordToken(start, len);
		CopyTokenText(start, len);
		Cursor = p;
		return true;
	}
	if (Is(c, CC_Digit) || (c == '.' && Is(start[1], CC_Digit)))
	{
		ScanNumber(start);
		return true;
	}
	if (c == '"')
	{
		ScanStringConstant(start);
		// The escapes are decoded here, once, so that a token put back and
		// read again keeps its text.
		char *buffer = TokenText == ShortBuffer ? ShortBuffer : TokenBuffer(size_t(TokenLength));
		SetTokenText(buffer, strbin(buffer));
		TokenKind = TK_StringConst;
		return true;
	}
	if (c == '\'')
	{
		const char *p = start + 1;
		while (*p != '\'' && *p != '\n')
			p++;
		if (*p == '\'')
		{
			CopyTokenText(start + 1, size_t(p - start - 1));
			Cursor = p + 1;
			TokenKind = TK_NameConst;
			NameValue = FName(TokenText);
			return true;
		}
	}
	else if (c == '#' && MatchNoCase(start + 1, Limit, "include", 7))
	{
		CopyTokenText(start, 8);
		Cursor = start + 8;
		TokenKind = TK_Include;
		return true;
	}
	else
	{
		size_t len;
		int token = OperatorToken(start, len);
		if (token != 0)
		{
			// State options last until the end of the frame's options or the
			// start of its anonymous function.
			if (token == ';' || token == '{')
				StateKeywords = false;
			CopyTokenText(start, len);
			Cursor = start + len;
			TokenKind = token;
			return true;
		}
	}
	ScriptError("Unexpected character: %c (ASCII %d)\n", c, static_cast<unsigned char>(c));
}

// Integer and float constants, longest match, then classified.
void FScanner::ScanNumber(const char *start)
{
	const char *p = start;
	bool isFloat = false;
	if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && Is(p[2], CC_HexDigit))
	{
		p += 2;
		while (Is(*p, CC_HexDigit))
			p++;
		p = SkipIntSuffix(p);
	}
	else
	{
		while (Is(*p, CC_Digit))
			p++;
		if (*p == '.')
		{
			isFloat = true;
			p++;
			while (Is(*p, CC_Digit))
				p++;
			p = SkipExponent(p);
		}
		else
		{
			const char *exponent = SkipExponent(p);
			isFloat = exponent != p;
			p = isFloat ? exponent : SkipIntSuffix(p);
		}
		if (isFloat && (*p == 'f' || *p == 'F'))
			p++;
	}
	CopyTokenText(start, size_t(p - start));
	Cursor = p;

	if (isFloat)
	{
		TokenKind = TK_FloatConst;
		FloatValue = strtod(TokenText, nullptr);
		return;
	}
	size_t len = size_t(TokenLength);
	if (len > 1 && (ToLower(TokenText[len - 1]) == 'u' || ToLower(TokenText[len - 2]) == 'u'))
	{
		TokenKind = TK_UIntConst;
		uint32_t value = uint32_t(strtoull(TokenText, nullptr, 0));
		IntValue = int(value);
		FloatValue = value;
	}
	else
	{
		TokenKind = TK_IntConst;
		IntValue = int(strtoll(TokenText, nullptr, 0));
		FloatValue = IntValue;
	}
}

// The bytes between double quotes, escapes left encoded; a backslash before
// a double quote always escapes it.
void FScanner::ScanStringConstant(const char *start)
{
	const char *content = start + 1;
	const char *p = content;
	for (;; p++)
	{
		if (p >= Limit)
			ScriptError("Unterminated string constant");
		if (*p == '"' && p[-1] != '\\')
			break;
	}
	CopyTokenText(content, size_t(p - content));
	Cursor = p + 1;
}

// --- State-definition mode -------------------------------------------------------

bool FScanner::ScanStateToken()
{
	if (!SkipSpace(SKIP_State))
		return false;
	const char *start = Cursor;
	const char c = *start;

	if (c == ':' || c == ';' || c == '}')
	{
		CopyTokenText(start, 1);
		Cursor = start + 1;
		TokenKind = c;
		if (c == '}')
		{
			StateMode = 0;
			StateKeywords = false;
		}
		else
		{
			StateMode = 2;
		}
		return true;
	}

	if (c == '"')
	{
		ScanStringConstant(start);
	}
	else
	{
		// A slash before a separator ends the run; at the start of a token
		// that gives an empty token, and the slash is read again next time.
		const char *p = start;
		while (!Is(*p, CC_StateStop) && !(*p == '/' && Is(p[1], CC_StateSlashStop)))
			p++;
		size_t len = size_t(p - start);
		CopyTokenText(start, len);
		Cursor = p;

		static constexpr struct
		{
			const char *Text;
			int Code;
		} StateWords[] = {
			{"stop", TK_Stop}, {"wait", TK_Wait}, {"fail", TK_Fail}, {"loop", TK_Loop}, {"goto", TK_Goto},
		};
		for (auto &word : StateWords)
		{
			if (len == 4 && MatchNoCase(start, Limit, word.Text, 4))
			{
				TokenKind = word.Code;
				if (word.Code == TK_Goto)
				{
					StateMode = 0;
					StateKeywords = false;
				}
				else
				{
					StateMode = 2;
				}
				return true;
			}
		}
	}
	TokenKind = TK_NonWhitespace;
	StateMode--;
	return true;
}

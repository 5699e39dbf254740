// FScanner outside the token rules: opening texts, the push-back rule,
// typed reads, positions and error reporting; FScriptPosition and
// VersionInfo.

#include "core/sc_man.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/foundationimports.h"
#include "core/i_error.h"
#include "core/numconv.h"
#include "core/printhook.h"

namespace
{

// Texts of the token codes from TK_Identifier to TK_LastToken, in code order.
const char *const TokenNames[] = {
	"identifier", "string constant", "name constant", "integer constant", "unsigned constant",
	"float constant", "non-whitespace",
	"'::'", "'..'", "'...'", "'>>='", "'>>>='", "'<<='", "'+='", "'-='", "'*='", "'/='", "'%='", "'&='",
	"'^='", "'|='", "'>>'", "'>>>'", "'<<'", "'++'", "'--'", "'&&'", "'||'", "'<='", "'>='", "'=='", "'!='",
	"'~=='", "'<>='", "'**'", "'->'",
	"'action'", "'break'", "'case'", "'const'", "'continue'", "'default'", "'do'", "'else'", "'for'", "'if'",
	"'return'", "'switch'", "'until'", "'while'", "'bool'", "'float'", "'float32'", "'double'", "'char'",
	"'byte'", "'sbyte'", "'short'", "'ushort'", "'int8'", "'uint8'", "'int16'", "'uint16'", "'int'", "'uint'",
	"'long'", "'ulong'", "'void'", "'struct'", "'property'", "'class'", "'enum'", "'name'", "'string'",
	"'sound'", "'state'", "'color'", "'goto'", "'abstract'", "'foreach'", "'true'", "'false'", "'none'",
	"'instanceof'", "'auto'", "'exec'", "'defaultproperties'", "'native'", "'var'", "'out'", "'ref'",
	"'event'", "'static'", "'transient'", "'volatile'", "'final'", "'throws'", "'extend'", "'public'",
	"'protected'", "'private'", "'dot'", "'cross'", "'ignores'", "'localized'", "'latent'", "'singular'",
	"'config'", "'coerce'", "'iterator'", "'virtual'", "'vararg'", "'ui'", "'play'", "'clearscope'",
	"'virtualscope'", "'override'", "'super'", "'null'", "'global'", "'stop'", "'include'", "'is'",
	"'replaces'", "'vector2'", "'vector3'", "'map'", "'array'", "'in'", "'sizeof'", "'alignof'", "'states'",
	"'loop'", "'fail'", "'wait'", "'meta'", "'deprecated'", "'version'", "'readonly'", "'canraise'",
	"'fast'", "'light'", "'nodelay'", "'offset'", "'slow'", "'bright'", "'let'",
};
// TokenName indexes this table with token - TK_Identifier, so a token code added without its text
// stops the build here instead of reading past the end.
static_assert(sizeof(TokenNames) / sizeof(TokenNames[0]) == 147, "one text per code from 257 to 403");

} // namespace

// --- Opening and closing -------------------------------------------------

FScanner::FScanner()
{
	// Before any open, TokenText is an empty string in ShortBuffer, so Compare and TokenName have
	// something to read, while IsOpen stays false and any scan ends in CheckOpen's fatal error.
	ShortBuffer[0] = '\0';
	TokenText = ShortBuffer;
	TokenLength = 0;
	TokenKind = 0;
	IntValue = 0;
	FloatValue = 0;
	Line = 0;
	AtEnd = false;
	CrossedLine = false;
	Pushed = false;
	PushedLine = 0;
	LastScanWasToken = false;
	LastStart = nullptr;
	LastLine = 0;
	CMode = false;
	Escape = true;
	StateMode = 0;
	StateKeywords = false;
}

// Delegating first gives CopyFrom a fully set scanner to Close, even when the source is closed and
// nothing else is copied.
FScanner::FScanner(const FScanner &other) : FScanner()
{
	CopyFrom(other);
}

FScanner &FScanner::operator=(const FScanner &other)
{
	// CopyFrom starts with Close, which would empty the very text it is about to copy from.
	if (this != &other)
		CopyFrom(other);
	return *this;
}

// The copy reads the same text (shared, so the cursors stay valid) but owns
// its token text. Neither the lump number nor the language version travel.
void FScanner::CopyFrom(const FScanner &other)
{
	Close();
	TextLump = -1;
	if (!other.IsOpen)
		return;

	Source = other.Source;
	Cursor = other.Cursor;
	Limit = other.Limit;
	LastStart = other.LastStart;
	ScriptName = other.ScriptName;
	IsOpen = true;
	// The text is copied into this scanner's own buffers; keeping other's TokenText would leave it
	// pointing into other's ShortBuffer or LongBuffer.
	CopyTokenText(other.TokenText, size_t(other.TokenLength));
	TokenKind = other.TokenKind;
	IntValue = other.IntValue;
	FloatValue = other.FloatValue;
	NameValue = other.NameValue;
	Line = other.Line;
	AtEnd = other.AtEnd;
	CrossedLine = other.CrossedLine;
	Pushed = other.Pushed;
	PushedLine = other.PushedLine;
	LastScanWasToken = other.LastScanWasToken;
	LastLine = other.LastLine;
	CMode = other.CMode;
	Escape = other.Escape;
	StateMode = other.StateMode;
	StateKeywords = other.StateKeywords;
}

void FScanner::OpenMem(const char *name, const char *buffer, size_t size)
{
	Close();
	// The size bytes need not end in a NUL or a line feed; PrepareScript settles the end.
	Source = FString(buffer, size);
	ScriptName = name;
	TextLump = -1;
	PrepareScript();
}

void FScanner::OpenString(const char *name, FString buffer)
{
	Close();
	Source = buffer;
	ScriptName = name;
	TextLump = -1;
	PrepareScript();
}

// The text always ends in a line feed: the token rules rely on it to find
// the end of every line, comment and word before running off the text.
void FScanner::PrepareScript()
{
	size_t len = Source.Len();
	// A trailing NUL becomes the line feed in place, so "ab\0" stays three bytes as "ab\n"; "ab"
	// grows to "ab\n" and an empty text becomes "\n".
	if (len != 0 && Source.GetChars()[len - 1] == '\0')
	{
		char *chars = Source.LockBuffer();
		chars[len - 1] = '\n';
		Source.UnlockBuffer();
	}
	else if (len == 0 || Source.GetChars()[len - 1] != '\n')
	{
		Source += '\n';
	}

	// Cursor and Limit are taken only after the last change to Source, so they point into its
	// final buffer.
	Cursor = Source.GetChars();
	Limit = Cursor + Source.Len();
	Line = 1;
	AtEnd = false;
	IsOpen = true;
	ShortBuffer[0] = '\0';
	TokenText = ShortBuffer;
	TokenLength = 0;
	LongBuffer = FString();
	Pushed = false;
	LastScanWasToken = false;
	LastStart = nullptr;
	LastLine = 1;
	CMode = false;
	Escape = true;
	StateMode = 0;
	StateKeywords = false;
}

void FScanner::Close()
{
	// Line, TokenKind and the values are left as they were; any later scan fails in CheckOpen.
	IsOpen = false;
	Source = FString();
	LongBuffer = FString();
	ShortBuffer[0] = '\0';
	TokenText = ShortBuffer;
	TokenLength = 0;
	Cursor = Limit = LastStart = nullptr;
	Pushed = false;
}

void FScanner::SetStateMode(bool stately)
{
	// ScanString sends token-mode scans to ScanStateToken whenever StateMode is non-zero.
	StateMode = stately ? 2 : 0;
	StateKeywords = stately;
}

void FScanner::CheckOpen()
{
	if (!IsOpen)
		I_FatalError("SC_ call before SC_Open().");
}

// --- Token text storage ----------------------------------------------------

char *FScanner::TokenBuffer(size_t len)
{
	// Strictly less, to leave room for the NUL: a length of 127 fits the 128 bytes, 128 goes to
	// LongBuffer.
	if (len < sizeof(ShortBuffer))
		return ShortBuffer;
	// LongBuffer is never shared, so a buffer with room is written in place.
	if (LongBuffer.Len() < len)
	{
		// The room at least doubles: with 200 bytes and len 250 it becomes 400; with len 500 it
		// becomes 500.
		size_t room = len < 2 * LongBuffer.Len() ? 2 * LongBuffer.Len() : len;
		LongBuffer.LockNewBuffer(room);
		LongBuffer.UnlockBuffer();
	}
	char *chars = LongBuffer.LockBuffer();
	LongBuffer.UnlockBuffer();
	return chars;
}

// Makes the len characters at buffer (a TokenBuffer) the token text. A text
// that shrank below the short size while being built moves to ShortBuffer.
void FScanner::SetTokenText(char *buffer, size_t len)
{
	// For example, a token built in a 130-byte LongBuffer that came out 100 characters long is
	// copied down, so TokenText no longer rests on LongBuffer.
	if (buffer != ShortBuffer && len < sizeof(ShortBuffer))
	{
		memcpy(ShortBuffer, buffer, len);
		buffer = ShortBuffer;
	}
	// The NUL goes at index len, which the TokenBuffer that produced buffer left room for.
	buffer[len] = '\0';
	TokenText = buffer;
	TokenLength = int(len);
}

void FScanner::CopyTokenText(const char *text, size_t len)
{
	char *buffer = TokenBuffer(len);
	memcpy(buffer, text, len);
	SetTokenText(buffer, len);
}

// --- The push-back rule ----------------------------------------------------

bool FScanner::ScanString(bool tokens)
{
	CheckOpen();
	if (!IsOpen)
		return false;

	// A put-back token keeps its text and values, so the read that takes it back scans nothing.
	if (Pushed)
	{
		Pushed = false;
		if (!tokens || LastScanWasToken)
			return true;
		// The token was read as a string: read it again as a token.
		if (LastStart != nullptr)
		{
			Cursor = LastStart;
			Line = LastLine;
		}
	}

	CrossedLine = false;
	// At the end the previous token's text and values stay in place; only AtEnd and the false
	// result tell the caller.
	if (Cursor >= Limit)
	{
		AtEnd = true;
		return false;
	}

	// This scan's start is kept so that UnGet can report its line and a later token-mode read can
	// rescan it.
	LastStart = Cursor;
	LastLine = Line;
	bool found;
	if (!tokens)
		found = CMode ? ScanCString() : ScanPlainString();
	else if (StateMode != 0)
		found = ScanStateToken();
	else
		found = ScanToken();
	// Only a successful scan records its mode, so a failed one does not change how a put-back
	// token is taken back.
	if (found)
		LastScanWasToken = tokens;
	return found;
}

void FScanner::UnGet()
{
	// The cursor does not move back, so only one token can be put back; a second UnGet before a
	// scan changes nothing. PushedLine makes messages name the line of the put-back token, not the
	// line the cursor has reached.
	Pushed = true;
	PushedLine = LastLine;
}

// --- String reads ----------------------------------------------------------

void FScanner::MustGetString()
{
	if (!GetString())
		ScriptError("Missing string (unexpected end of file).");
}

void FScanner::MustGetStringName(const char *name)
{
	MustGetString();
	// Compare ignores case, so MustGetStringName("Foo") accepts "FOO".
	if (!Compare(name))
		ScriptError("Expected '%s', got '%s'.", name, TokenText);
}

bool FScanner::CheckString(const char *name)
{
	if (GetString())
	{
		if (Compare(name))
			return true;
		// At the end of the text nothing is put back; only a string that did not match is.
		UnGet();
	}
	return false;
}

bool FScanner::Compare(const char *text)
{
	return strcasecmp(TokenText, text) == 0;
}

// --- Token reads -----------------------------------------------------------

void FScanner::MustGetAnyToken()
{
	if (!GetToken())
		ScriptError("Missing token (unexpected end of file).");
}

void FScanner::MustGetToken(int token)
{
	MustGetAnyToken();
	TokenMustBe(token);
}

bool FScanner::CheckToken(int token)
{
	if (GetToken())
	{
		if (TokenKind == token)
			return true;
		UnGet();
	}
	return false;
}

void FScanner::TokenMustBe(int token)
{
	if (TokenKind != token)
	{
		// Only the actual token gets its text: an identifier foo where ';' was wanted gives
		// "Expected ';' but got identifier 'foo' instead."
		FString expected = TokenName(token);
		FString actual = TokenName(TokenKind, TokenText);
		ScriptError("Expected %s but got %s instead.", expected.GetChars(), actual.GetChars());
	}
}

// --- Numbers in string mode ------------------------------------------------

bool FScanner::GetNumber()
{
	if (!GetString())
		return false;
	// The word must match exactly, in upper case.
	if (strcmp(TokenText, "MAXINT") == 0)
	{
		IntValue = INT_MAX;
	}
	else
	{
		char *stopper;
		// Base 0 takes decimal, "0x" hex and leading-0 octal: "0x10" gives 16 and "010" gives 8.
		// The cast to int keeps the low 32 bits, so "4294967297" gives 1.
		IntValue = int(strtoll(TokenText, &stopper, 0));
		if (*stopper != '\0')
			ScriptError("SC_GetNumber: Bad numeric constant \"%s\".", TokenText);
	}
	// FloatValue mirrors the integer, so callers may read either field.
	FloatValue = IntValue;
	return true;
}

void FScanner::MustGetNumber()
{
	if (!GetNumber())
		ScriptError("Missing integer (unexpected end of file).");
}

bool FScanner::CheckNumber()
{
	if (!GetString())
		return false;
	if (strcmp(TokenText, "MAXINT") == 0)
	{
		IntValue = INT_MAX;
	}
	else
	{
		char *stopper;
		long long value = strtoll(TokenText, &stopper, 0);
		// An empty quoted string is not a number here, and it is put back together with any other
		// text strtoll does not take whole.
		if (TokenText[0] == '\0' || *stopper != '\0')
		{
			UnGet();
			return false;
		}
		IntValue = int(value);
	}
	FloatValue = IntValue;
	return true;
}

bool FScanner::GetFloat()
{
	if (!GetString())
		return false;
	char *stopper;
	// IntValue comes from TruncToInt32, so "2.9" gives 2, "-2.9" gives -2, and "1e10" or "nan"
	// give INT32_MIN.
	FloatValue = strtod(TokenText, &stopper);
	if (*stopper != '\0')
		ScriptError("SC_GetFloat: Bad numeric constant \"%s\".", TokenText);
	IntValue = TruncToInt32(FloatValue);
	return true;
}

void FScanner::MustGetFloat()
{
	if (!GetFloat())
		ScriptError("Missing floating-point number (unexpected end of file).");
}

bool FScanner::CheckFloat()
{
	if (!GetString())
		return false;
	char *stopper;
	double value = strtod(TokenText, &stopper);
	if (TokenText[0] == '\0' || *stopper != '\0')
	{
		UnGet();
		return false;
	}
	FloatValue = value;
	return true;
}

// --- Values in token mode --------------------------------------------------

bool FScanner::CheckBoolToken()
{
	// A token that is not true is put back by CheckToken, so the second check sees the same token.
	if (CheckToken(TK_True))
	{
		IntValue = 1;
		FloatValue = 1.0;
		return true;
	}
	if (CheckToken(TK_False))
	{
		IntValue = 0;
		FloatValue = 0.0;
		return true;
	}
	return false;
}

void FScanner::MustGetBoolToken()
{
	if (!CheckBoolToken())
		ScriptError("Expected true or false");
}

bool FScanner::ScanValue(bool allowfloat)
{
	if (!GetToken())
		return false;
	bool negative = false;
	// The sign is its own token. When no number follows it, the sign and the token after it are
	// already read, which CheckValue undoes by restoring its position.
	if (TokenKind == '-' || TokenKind == '+')
	{
		negative = TokenKind == '-';
		if (!GetToken())
			return false;
	}
	if (TokenKind != TK_IntConst && !(allowfloat && TokenKind == TK_FloatConst))
		return false;
	if (negative)
	{
		// -2147483648 arrives as the cut value INT_MIN and must stay there.
		IntValue = int(0u - unsigned(IntValue));
		FloatValue = -FloatValue;
	}
	return true;
}

bool FScanner::CheckValue(bool allowfloat)
{
	// A token that was put back before the call is still put back after a
	// failed check: go back to where its scan began, so that it is read again.
	SavedPos start;
	if (Pushed && LastStart != nullptr)
		start = {LastStart, LastLine};
	else
		start = SavePos();
	if (ScanValue(allowfloat))
		return true;
	// RestorePos also clears the push-back, so the next read scans afresh from the restored
	// cursor.
	RestorePos(start);
	return false;
}

void FScanner::MustGetValue(bool allowfloat)
{
	if (!ScanValue(allowfloat))
		ScriptError(allowfloat ? "Numeric constant expected" : "Integer constant expected");
}

// --- Tables, positions, text test ----------------------------------------

int FScanner::MatchString(const char *const *strings, size_t stride)
{
	// Entries are whole pointers apart; a smaller stride would never advance.
	stride -= stride % sizeof(const char *);
	if (stride == 0)
		stride = sizeof(const char *);
	// The result counts entries, not bytes.
	for (int i = 0; *strings != nullptr; i++)
	{
		if (Compare(*strings))
			return i;
		strings = reinterpret_cast<const char *const *>(reinterpret_cast<const char *>(strings) + stride);
	}
	return -1;
}

int FScanner::MustMatchString(const char *const *strings, size_t stride)
{
	int i = MatchString(strings, stride);
	if (i == -1)
		ScriptError("Unknown keyword '%s'", TokenText);
	return i;
}

FScanner::SavedPos FScanner::SavePos()
{
	CheckOpen();
	// A position taken at the end keeps no cursor; restoring it sets AtEnd again and leaves the
	// cursor and line where they are.
	return {AtEnd ? nullptr : Cursor, Line};
}

void FScanner::RestorePos(const SavedPos &pos)
{
	if (pos.SavedCursor != nullptr)
	{
		Cursor = pos.SavedCursor;
		Line = pos.SavedLine;
		AtEnd = false;
	}
	else
	{
		AtEnd = true;
	}
	// Restoring cancels any put-back token, so the next read scans from the cursor.
	Pushed = false;
	LastScanWasToken = false;
	CrossedLine = false;
}

bool FScanner::isText()
{
	const char *chars = Source.GetChars();
	for (size_t i = 0, len = Source.Len(); i < len; i++)
	{
		unsigned char c = chars[i];
		// Bytes above 127, such as UTF-8, and a NUL anywhere make the text count as not text; the
		// final line feed PrepareScript ensures always passes.
		if (c != '\t' && c != '\n' && c != '\r' && (c < 32 || c > 127))
			return false;
	}
	return true;
}

// --- Messages --------------------------------------------------------------

FString FScanner::TokenName(int token, const char *string)
{
	FString work;
	// Single characters above the space are their own token codes: ';' prints as "';'", while
	// control codes fall to Unknown.
	if (token > ' ' && token < 256)
	{
		work.Format("'%c'", token);
	}
	else if (token >= TK_Identifier && token <= TK_LastToken)
	{
		work = TokenNames[token - TK_Identifier];
		// Only the identifier and constant codes carry their text; every later code's name already
		// is its text.
		if (string != nullptr && token <= TK_FloatConst)
		{
			if (token == TK_StringConst)
				work.AppendFormat(" \"%s\"", string);
			else
				work.AppendFormat(" '%s'", string);
		}
	}
	else
	{
		work.Format("Unknown(%d)", token);
	}
	return work;
}

void FScanner::ScriptError(const char *message, ...)
{
	FString composed;
	if (message == nullptr)
	{
		composed = "Bad syntax.";
	}
	else
	{
		va_list arglist;
		va_start(arglist, message);
		composed.VFormat(message, arglist);
		va_end(arglist);
	}
	// GetMessageLine names the put-back token's line while one is pending.
	I_Error("Script error, \"%s\" line %d:\n%s\n", ScriptName.GetChars(), GetMessageLine(), composed.GetChars());
}

void FScanner::ScriptMessage(const char *message, ...)
{
	FString composed;
	if (message == nullptr)
	{
		composed = "Bad syntax.";
	}
	else
	{
		va_list arglist;
		va_start(arglist, message);
		composed.VFormat(message, arglist);
		va_end(arglist);
	}
	// The same wording as ScriptError, printed at MSG_HIGH, after which scanning goes on.
	CorePrintf("\034GScript error, \"%s\" line %d:\n\034G%s\n", ScriptName.GetChars(), GetMessageLine(),
	       composed.GetChars());
}

// --- FScriptPosition -------------------------------------------------------

int FScriptPosition::ErrorCounter;
int FScriptPosition::WarnCounter;
bool FScriptPosition::StrictErrors;
bool FScriptPosition::errorout;
bool (*FScriptPosition::StrictDecorate)() = [] { return false; };

FScriptPosition &FScriptPosition::operator=(const FScanner &sc)
{
	// Like the constructor, this takes the put-back token's line while one is pending.
	ScriptFile = sc.ScriptName;
	Line = sc.GetMessageLine();
	return *this;
}

void FScriptPosition::Message(int severity, const char *message, ...) const
{
	// For example, with StrictErrors off and StrictDecorate answering false, a strict message
	// becomes a warning and raises WarnCounter.
	if (severity == SEVERITY_STRICT)
		severity = (StrictErrors || StrictDecorate()) ? SEVERITY_ERROR : SEVERITY_WARNING;
	if (severity == SEVERITY_ERROR && errorout)
		severity = SEVERITY_FATAL;
	switch (severity)
	{
	// Each developer severity needs a higher level: DEV1 at least 1, DEV2 at least 2, DEV3 and
	// DEVLOG at least 3. The default level of 0 drops them all.
	case SEVERITY_DEV1:
		if (FoundationImports.Print.DeveloperLevel() <= 0)
			return;
		break;
	case SEVERITY_DEV2:
		if (FoundationImports.Print.DeveloperLevel() <= 1)
			return;
		break;
	case SEVERITY_DEV3:
	case SEVERITY_DEVLOG:
		if (FoundationImports.Print.DeveloperLevel() <= 2)
			return;
		break;
	default:
		// Severities outside 0 to 9, such as -1 or 10, are dropped without a word.
		if (severity < SEVERITY_WARNING || severity > SEVERITY_NOTE)
			return;
		break;
	}

	FString composed;
	if (message == nullptr)
	{
		composed = "Bad syntax.";
	}
	else
	{
		va_list arglist;
		va_start(arglist, message);
		composed.VFormat(message, arglist);
		va_end(arglist);
	}

	const char *type = "message";
	const char *color = "\034D";
	int level = MSG_HIGH;
	switch (severity)
	{
	case SEVERITY_WARNING:
	// DEV1 and DEV2 print and count as warnings; DEV3 prints as a plain message and counts
	// nothing.
	case SEVERITY_DEV1:
	case SEVERITY_DEV2:
		type = "warning";
		color = "\034I";
		WarnCounter++;
		break;
	case SEVERITY_ERROR:
		type = "error";
		color = "\034G";
		ErrorCounter++;
		break;
	case SEVERITY_FATAL:
		// A fatal message uses ScriptError's wording and counts nothing.
		I_Error("Script error, \"%s\" line %d:\n%s\n", ScriptFile.GetChars(), Line, composed.GetChars());
	case SEVERITY_LOG:
	case SEVERITY_DEVLOG:
		// Log-only messages have no colour prefix, and the default print function drops
		// MSG_LOGONLY entirely, so before start-up they are lost.
		color = "";
		level = MSG_LOGONLY;
		break;
	default: // SEVERITY_DEV3, SEVERITY_NOTE
		break;
	}
	// The colour goes before both lines, the heading and the text.
	CorePrintf(level, "%sScript %s, \"%s\" line %d:\n%s%s\n", color, type, ScriptFile.GetChars(), Line, color,
	       composed.GetChars());
}

// --- VersionInfo -----------------------------------------------------------

namespace
{

// One decimal part: digits only, 65535 or more held at 65535.
bool ParseVersionPart(const char *&text, uint32_t &value)
{
	// A part must start with a digit, so "", ".5" and "+1" fail.
	if (*text < '0' || *text > '9')
		return false;
	uint32_t v = 0;
	for (; *text >= '0' && *text <= '9'; text++)
	{
		// Once v reaches 65535 the remaining digits are read but not added, so v stays below
		// 655350 and cannot overflow: "70000" is 70000, then held at 65535.
		if (v < 65535)
			v = v * 10 + uint32_t(*text - '0');
	}
	value = v < 65535 ? v : 65535;
	return true;
}

} // namespace

VersionInfo &VersionInfo::operator=(const char *text)
{
	uint32_t parts[3] = {0, 0, 0};
	bool good = true;
	for (int i = 0;; i++)
	{
		if (!ParseVersionPart(text, parts[i]))
		{
			good = false;
			break;
		}
		if (*text != '.' || i == 2)
			break;
		text++;
	}
	// Trailing text, as in "2.4a" or "2.", also marks the version unusable.
	if (*text != '\0')
		good = false;

	// Minor and Revision keep what was parsed even when the version is unusable; only Major is
	// overwritten.
	Major = uint16_t(parts[0]);
	Minor = uint16_t(parts[1]);
	// The revision keeps the order of its 16-bit form: values from 32768 up
	// read as negative numbers seen unsigned, and 65535 as the largest.
	uint32_t rev = parts[2];
	// 5 stays 5, 40000 becomes 0xFFFF9C40 (-25536 seen unsigned), and 65535 becomes 0xFFFFFFFF,
	// the largest.
	if (rev >= 65535)
		Revision = 0xFFFFFFFF;
	else if (rev >= 32768)
		Revision = rev - 65536;
	else
		Revision = rev;
	// With the ordering by Major first, an unusable version sorts above every version whose Major
	// is below 65535.
	if (!good)
		Major = 65535;
	return *this;
}

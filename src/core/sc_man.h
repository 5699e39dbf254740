#pragma once
// FScanner: the lexer under every text format of the engine, from the small
// definition lumps to both script languages. It holds one whole text and
// hands out one token at a time, either as a plain string (string mode) or
// as a typed token (token mode), with typed reads, one token of push-back,
// saved positions and error messages that name the script and the line.
// The token rules themselves live in sc_man_scanner.cpp.

#include <cstddef>
#include <cstdint>

#include "core/fstring.h"
#include "core/name.h"
#include "core/sc_man_tokens.h"
#include "core/tarray.h"

// The version a script declares. Ordered by Major, then Minor, then Revision.
struct VersionInfo
{
	uint16_t Major = 0;
	uint16_t Minor = 0;
	uint32_t Revision = 0;

	// One to three decimal parts separated by points, e.g. "2.4" or "3";
	// anything else marks the version as unusable with Major 65535.
	VersionInfo &operator=(const char *text);

	friend auto operator<=>(const VersionInfo &, const VersionInfo &) = default;
};

class FScanner
{
public:
	struct SavedPos
	{
		const char *SavedCursor; // null: the position was taken at the end
		int SavedLine;
	};

	FScanner();
	explicit FScanner(int lumpnum);
	FScanner(const FScanner &other);
	FScanner &operator=(const FScanner &other);
	~FScanner() = default;

	// Each of these first closes what was open.
	void Open(const char *lumpname);
	void OpenLumpNum(int lump);
	void OpenFile(const char *filename);
	void OpenMem(const char *name, const char *buffer, size_t size);
	void OpenString(const char *name, FString buffer);
	void Close();

	void SetCMode(bool cmode) { CMode = cmode; }
	void SetEscape(bool esc) { Escape = esc; }
	void SetStateMode(bool stately);

	// String mode.
	bool GetString() { return ScanString(false); }
	void MustGetString();
	void MustGetStringName(const char *name);
	bool CheckString(const char *name);

	// Token mode.
	bool GetToken() { return ScanString(true); }
	void MustGetAnyToken();
	void MustGetToken(int token);
	bool CheckToken(int token);
	void TokenMustBe(int token);

	void UnGet();

	// Numbers read in string mode.
	bool GetNumber();
	void MustGetNumber();
	bool CheckNumber();
	bool GetFloat();
	void MustGetFloat();
	bool CheckFloat();

	// Values read in token mode.
	bool CheckBoolToken();
	void MustGetBoolToken();
	bool ScanValue(bool allowfloat);
	bool CheckValue(bool allowfloat);
	void MustGetValue(bool allowfloat);

	// Entries of the table are stride bytes apart, each starting with a
	// string pointer; a null pointer ends it.
	int MatchString(const char *const *strings, size_t stride = sizeof(const char *));
	int MustMatchString(const char *const *strings, size_t stride = sizeof(const char *));
	bool Compare(const char *text);

	SavedPos SavePos();
	void RestorePos(const SavedPos &pos);

	bool isText();
	int GetMessageLine() const { return Pushed ? PushedLine : Line; }
	void CheckOpen();

	static FString TokenName(int token, const char *string = nullptr);

	[[noreturn]] void ScriptError(const char *message, ...) __attribute__((format(printf, 2, 3)));
	void ScriptMessage(const char *message, ...) __attribute__((format(printf, 2, 3)));

	// What a scan left behind.
	const char *TokenText;
	int TokenLength;
	int TokenKind;
	int IntValue;
	double FloatValue;
	FName NameValue;
	int Line;
	bool AtEnd;
	bool CrossedLine;

	int TextLump = -1;
	FString ScriptName;
	bool IsOpen = false;
	// Gates some keywords; set by the script front ends, kept across opens.
	VersionInfo LanguageVersion;

protected:
	void PrepareScript();

	// One scan by the rules of the current mode; a token-mode scan also
	// classifies its token.
	bool ScanString(bool tokens);

	// The rule sets (sc_man_scanner.cpp). Each returns false when only
	// whitespace and comments were left.
	enum ESkipRules
	{
		SKIP_Plain,
		SKIP_CMode,
		SKIP_Token,
		SKIP_State,
	};
	bool SkipSpace(ESkipRules rules);
	bool ScanPlainString();
	bool ScanCString();
	bool ScanQuotedString(bool cmode);
	bool ScanToken();
	bool ScanStateToken();
	void ScanNumber(const char *start);
	void ScanStringConstant(const char *start);
	int KeywordToken(const char *text, size_t len) const;

	// Token text storage: room for len characters and a NUL, in ShortBuffer
	// when it fits, else in LongBuffer, which is reused from token to token.
	char *TokenBuffer(size_t len);
	void SetTokenText(char *buffer, size_t len);
	void CopyTokenText(const char *text, size_t len);

	FString Source;
	const char *Cursor = nullptr;
	const char *Limit = nullptr;
	char ShortBuffer[128];
	FString LongBuffer; // its length is the room in it, not the token's
	bool Pushed;
	int PushedLine;
	bool LastScanWasToken;
	const char *LastStart;
	int LastLine;
	bool CMode;
	bool Escape;
	uint8_t StateMode;
	bool StateKeywords;

private:
	void CopyFrom(const FScanner &other);
};

enum
{
	SEVERITY_WARNING = 0,
	SEVERITY_FATAL = 1,
	SEVERITY_ERROR = 2,
	SEVERITY_STRICT = 3,
	SEVERITY_DEV1 = 4,
	SEVERITY_DEV2 = 5,
	SEVERITY_DEV3 = 6,
	SEVERITY_LOG = 7,
	SEVERITY_DEVLOG = 8,
	SEVERITY_NOTE = 9,
};

// A script and line kept for messages about it after scanning has moved on;
// the class-wide counters tell a compiler run whether anything went wrong.
struct FScriptPosition
{
	static int ErrorCounter;
	static int WarnCounter;
	static bool StrictErrors; // strict messages are errors
	static bool errorout;     // errors are raised at once, not counted
	// Reads the "strictdecorate" console variable, which strict messages
	// also obey. Start-up puts it in before any script is read; until then
	// it answers false.
	static bool (*StrictDecorate)();

	FString ScriptFile;
	int Line;

	FScriptPosition(const FScriptPosition &other) = default;
	FScriptPosition(FString fname, int line) : ScriptFile(fname), Line(line) {}
	FScriptPosition(const FScanner &sc) : ScriptFile(sc.ScriptName), Line(sc.GetMessageLine()) {}
	FScriptPosition &operator=(const FScriptPosition &other) = default;
	FScriptPosition &operator=(const FScanner &sc);

	void Message(int severity, const char *message, ...) const __attribute__((format(printf, 3, 4)));
};
// A file name and a line: kept in arrays, which move their elements.
template<> struct IsRelocatable<FScriptPosition> : std::true_type {};

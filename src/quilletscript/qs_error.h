#pragma once
// The faults of the legacy map script interpreter. A fault inside a script
// is raised as CQsError, which the statement loop turns into the reported
// CQuilletScriptError naming the script and the line; CQsTerminator ends a
// run without a report.

#include "core/i_error.h"

// A fault in a map's legacy script, as reported: "Script %d, line %d: %s".
class CQuilletScriptError : public CYelkError
{
public:
	using CYelkError::CYelkError;
};

// A raw fault met while reading or evaluating a statement. Not of the
// engine's error family: only the interpreter catches it.
class CQsError
{
public:
	static constexpr int MAX_ERRORTEXT = 2048;

	explicit CQsError(const char *message);

	const char *GetMessage() const { return Message; }

private:
	char Message[MAX_ERRORTEXT];
};

// Ends the current script run quietly.
class CQsTerminator
{
};

// Throws CQsError with the formatted text, of which at most 2,047
// characters are kept.
[[noreturn]] void script_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Throws CQuilletScriptError with the formatted text, at most 1,023
// characters.
[[noreturn]] void QS_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));

#pragma once
// The engine's error family and its two error paths. Every folder raises its
// failures through these, so they sit at the bottom of the build: recoverable
// errors throw, fatal errors report and end the process.

#include <exception>

// Every error the engine raises belongs to this one family; the text is kept
// in the object itself so that throwing never needs the heap.
class CYelkError : public std::exception
{
public:
	static constexpr int MAX_ERRORTEXT = 1024;

	CYelkError() { m_Message[0] = '\0'; }
	explicit CYelkError(const char *message);

	// Empty when there is nothing to print.
	const char *GetMessage() const { return m_Message; }
	const char *what() const noexcept override { return m_Message; }

protected:
	char m_Message[MAX_ERRORTEXT];
};

// Thrown by I_Error; the main loop recovers from it.
class CRecoverableError : public CYelkError
{
public:
	using CYelkError::CYelkError;
};

// Thrown by the decoder of imploded zip members when its output runs out.
class CExplosionError : public CRecoverableError
{
public:
	using CRecoverableError::CRecoverableError;
};

// Set by the first fatal error; the console prints nothing after it.
extern bool gameisdead;
// Set once the program has begun to end: the exit functions are running.
extern bool ExitStarted;

[[noreturn]] void I_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reports and ends the process with status -1. Returns only when called again
// while the exit functions are already running after I_Quit.
void I_FatalError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reports the first fatal error's message just before the process ends. The
// default writes it and a line feed to standard error, and serves until
// start-up puts in the platform's, which writes the log file first.
using FatalErrorReporter = void (*)(const char *message);
extern FatalErrorReporter I_ReportFatalError;

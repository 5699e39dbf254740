#pragma once
// Errors, exit functions and console text output of the platform layer.

#include <cstdint>
#include <exception>

class FString;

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

// Thrown with an empty message when start-up must not enter the main loop.
class CNoRunExit : public CYelkError
{
public:
	CNoRunExit() = default;
};

// Set by the first fatal error; the console prints nothing after it.
extern bool gameisdead;
// Set once the program has begun to end: the exit functions are running.
extern bool ExitStarted;

[[noreturn]] void I_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Reports and ends the process with status -1. Returns only when called again
// while the exit functions are already running after I_Quit.
void I_FatalError(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Writes console text to standard output without its colour escapes.
void I_PrintStr(const char *text);

void NewHandlerFatal();
void I_Quit();

// Platform start-up. The first call detects the processor (CPU) and prints
// what it found; later calls (engine restarts) do nothing.
void I_Init();

// A seed for the random generators that differs from run to run.
uint32_t I_MakeRNGSeed();

// The clipboard's text, empty when there is none; the primary selection is
// not distinguished.
FString I_GetFromClipboard(bool use_primary_selection);
void I_PutInClipboard(const char *str);

// Exit functions run last registered first when the process exits.
void addterm(void (*func)(), const char *name);
void popterm();
void call_terms();

// Fills the head of a crash report; returns the bytes written including the
// final newline and NUL.
int CrashTextCallback(char *buffer, char *end);

// The program's folder with a trailing '/', set by the entry point.
extern FString progdir;

// Computes progdir from argv[0]: the folder of its resolved path, or "./".
void I_SetProgDir(const char *argv0);

#pragma once
// Exit functions, start-up services and console text output of the platform
// layer. The error family and its two error paths come from core.

#include <cstdint>

#include "core/cmdlib.h"
#include "core/i_error.h"

class FString;

// Thrown with an empty message when start-up must not enter the main loop.
class CNoRunExit : public CYelkError
{
public:
	CNoRunExit() = default;
};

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

// Computes progdir from argv[0]: the folder of its resolved path, or "./".
void I_SetProgDir(const char *argv0);

#pragma once
// Exit functions, start-up services and console text output of the platform
// layer. The error family and its two error paths come from core.

#include <cstdint>

#include "core/cmdlib.h"
#include "core/i_error.h"
#include "platform/d_ticcmd.h"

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
// The platform's fatal-error report (I_ReportFatalError): the log file, if
// one is open, then standard error. Start-up puts it in before it can open
// the log; until then core's own reports to standard error alone.
void I_ReportFatalToLog(const char *message);
void I_Quit();

// Platform start-up. The first call detects the processor (CPU) and prints
// what it found, starts the sound back end and the tic clock; later calls
// (engine restarts) do nothing.
void I_Init();

// A tic command with every field 0, the base that input is added to.
extern const ticcmd_t emptycmd;
const ticcmd_t *I_BaseTiccmd();

// Nothing to do on this platform.
void I_Tactile(int on, int off, int total);
void I_BeginRead();
void I_EndRead();
void I_DebugPrint(const char *text);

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

// The two error paths: recoverable errors throw, fatal errors report and end
// the process.

#include "platform/i_system.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_console.h"
#include "core/stringformat.h"

bool gameisdead;

// A fatal error has been reported; a second one while the exit functions run
// must not report again.
static bool FatalReported;
bool ExitStarted;

CYelkError::CYelkError(const char *message)
{
	if (message == nullptr)
	{
		m_Message[0] = '\0';
		return;
	}
	strncpy(m_Message, message, MAX_ERRORTEXT - 1);
	m_Message[MAX_ERRORTEXT - 1] = '\0';
}

void I_Error(const char *format, ...)
{
	char buffer[CYelkError::MAX_ERRORTEXT];
	va_list argptr;
	va_start(argptr, format);
	myvsnprintf(buffer, sizeof(buffer), format, argptr);
	va_end(argptr);
	throw CRecoverableError(buffer);
}

void I_FatalError(const char *format, ...)
{
	gameisdead = true;

	if (FatalReported)
	{
		if (ExitStarted)
			return;
		ExitStarted = true;
		exit(-1);
	}
	FatalReported = true;

	char buffer[CYelkError::MAX_ERRORTEXT];
	va_list argptr;
	va_start(argptr, format);
	vsnprintf(buffer, sizeof(buffer), format, argptr);
	va_end(argptr);

	if (Logfile != nullptr)
	{
		fprintf(Logfile, "\n**** DIED WITH FATAL ERROR:\n%s\n", buffer);
		fflush(Logfile);
	}
	fprintf(stderr, "%s\n", buffer);
	exit(-1);
}

void NewHandlerFatal()
{
	I_FatalError("Failed to allocate memory from system heap");
}

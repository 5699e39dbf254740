// The two error paths: recoverable errors throw, fatal errors report and end
// the process.

#include "core/i_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/stringformat.h"

bool gameisdead;
bool ExitStarted;

namespace
{

// A fatal error has been reported; a second one while the exit functions run
// must not report again.
bool FatalReported;

void ReportToStderr(const char *message)
{
	fprintf(stderr, "%s\n", message);
}

} // namespace

constinit FatalErrorReporter I_ReportFatalError = ReportToStderr;

CYelkError::CYelkError(const char *message)
{
	if (message == nullptr)
	{
		m_Message[0] = '\0';
		return;
	}
	size_t length = strnlen(message, MAX_ERRORTEXT - 1);
	memcpy(m_Message, message, length);
	m_Message[length] = '\0';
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

	I_ReportFatalError(buffer);
	exit(-1);
}

// Raising the interpreter's faults.

#include "quilletscript/qs_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/fstring.h"

CQsError::CQsError(const char *message)
{
	// strncpy leaves the copy unterminated when the message fills all 2,047 places, so the last
	// byte is set by hand.
	strncpy(Message, message, MAX_ERRORTEXT - 1);
	Message[MAX_ERRORTEXT - 1] = '\0';
}

void script_error(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	FString text;
	text.VFormat(format, args);
	va_end(args);
	throw CQsError(text.GetChars());
}

void QS_Error(const char *format, ...)
{
	char text[CYelkError::MAX_ERRORTEXT];
	va_list args;
	va_start(args, format);
	// vsnprintf cuts longer text to fit the buffer and always terminates it.
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	throw CQuilletScriptError(text);
}

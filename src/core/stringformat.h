#pragma once
// The one printf-style formatting engine behind FString::Format, Printf and
// mysnprintf. Output is handed, run by run, to an output function chosen by
// the caller.

#include <cstdarg>

namespace StringFormat
{
// Writes (some of) count characters somewhere and returns how many it took.
typedef int (*OutputFunc)(void *context, const char *text, int count);

int VWorker(OutputFunc output, void *context, const char *format, va_list arglist);
int Worker(OutputFunc output, void *context, const char *format, ...) __attribute__((format(printf, 3, 4)));
}

// Bounded snprintf replacements: store at most size - 1 characters and a NUL
// (nothing at all for size <= 0); return the length of the complete output,
// capped at 2,147,483,647.
int myvsnprintf(char *buffer, long size, const char *format, va_list argptr);
int mysnprintf(char *buffer, long size, const char *format, ...) __attribute__((format(printf, 3, 4)));

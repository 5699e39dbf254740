/*
 * Note records a formatted call only while enabled, then passes it to Observer; Start clears the
 * record, and Stop disables.
 */
#include "core/calltrace.h"

#include <cstdarg>

FCallTrace CallTrace;

void FCallTrace::Note(const char *format, ...)
{
	if (!Enabled)
		return;
	FString call;
	va_list args;
	va_start(args, format);
	call.VFormat(format, args);
	va_end(args);
	// The call is stored before the observer runs, so it stays recorded even if the observer
	// throws.
	Calls.Push(call);
	if (Observer != nullptr)
		Observer(call.GetChars());
}

void FCallTrace::Start()
{
	Calls.Clear();
	Observer = nullptr;
	Enabled = true;
}

void FCallTrace::Stop()
{
	Enabled = false;
	Observer = nullptr;
}

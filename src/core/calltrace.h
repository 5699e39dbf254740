#pragma once
// Stand-ins for parts of the engine that do nothing yet note their calls
// here, so that the order in which the engine makes them can be read back.
// Nothing is kept until a reader switches the trace on: the program itself
// never does, so a long run keeps no record.

#include "core/fstring.h"
#include "core/tarray.h"

struct FCallTrace
{
	bool Enabled = false;
	// The calls noted while enabled, oldest first, each as its name and
	// arguments ("Draw 3").
	TArray<FString> Calls;
	// Sees every call noted while enabled, after it was recorded; it may
	// throw, standing for a callee that fails.
	void (*Observer)(const char *call) = nullptr;

	void Note(const char *format, ...) __attribute__((format(printf, 2, 3)));
	// Switches the trace on, empty, with no observer; Stop switches it off.
	void Start();
	void Stop();
};

extern FCallTrace CallTrace;

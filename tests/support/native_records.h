#pragma once
// The natives of the engine as tests call them: their registration records
// found by class and script name, and the function objects made for them
// released when a test is done.

#include "scripting/vm/vm.h"
#include "scripting/vm/vmfunction.h"

// The record registered under that class (with its prefix letter) and
// function name, or null.
const AFuncDesc *FindNative(const char *classname, const char *funcname);

// Functions live in the class data arena, which keeps their memory; what
// they own (default arguments, names) is released when this goes, and the
// native records' slots that point to them are nulled, as the class
// system's shutdown does. Wrap a start-up (InitThingdef, LoadActors) that
// a test program runs without that shutdown.
class FScopedFunctions
{
public:
	FScopedFunctions() : Before(VMFunction::AllFunctions.Size()) {}
	~FScopedFunctions();
	FScopedFunctions(const FScopedFunctions &) = delete;
	FScopedFunctions &operator=(const FScopedFunctions &) = delete;

	// A native function object for a registered native; null when none is
	// registered under the names.
	VMNativeFunction *Native(const char *classname, const char *funcname);

private:
	unsigned Before;
};

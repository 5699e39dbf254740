#pragma once
// The frame stack that script functions run on, one per thread.

#include "scripting/vm/vm.h"

class VMException;
class VMFunction;

class VMFrameStack
{
public:
	// Runs func with the parameters and stores up to numresults results.
	// Returns the number of results the function produced. Only functions
	// implemented by the engine can run yet.
	int Call(VMFunction *func, VMValue *params, int numparams, VMReturn *results, int numresults,
	    VMException **trap = nullptr);
};

extern thread_local VMFrameStack GlobalVMStack;

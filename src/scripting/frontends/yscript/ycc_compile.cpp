#include "scripting/frontends/yscript/ycc_compiler.h"

// Each step finds what it needs made by an earlier one, and none is skipped
// after errors, so that one run reports as many problems as it can.
int YCCCompiler::Compile()
{
	CreateClassTypes();
	CreateStructTypes();
	CompileAllConstants();
	CompileAllFields();
	// Property declarations go here: CompileProperties for every class that
	// has any, in class-work order, with the class's type name as prefix.
	// Default blocks go here: InitDefaults.
	// Functions go here: InitFunctions.
	// State blocks go here: CompileStates.
	return FScriptPosition::ErrorCounter;
}

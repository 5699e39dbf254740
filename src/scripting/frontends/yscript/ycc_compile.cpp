#include "scripting/frontends/yscript/ycc_compiler.h"

// Each step finds what it needs made by an earlier one, and none is skipped
// after errors, so that one run reports as many problems as it can.
int YCCCompiler::Compile()
{
	CreateClassTypes();
	CreateStructTypes();
	CompileAllConstants();
	CompileAllFields();
	CompileAllProperties();
	InitDefaults();
	InitFunctions();
	CompileStates();
	return FScriptPosition::ErrorCounter;
}

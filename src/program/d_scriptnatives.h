#pragma once
// The engine's structures and variables that the script start-up declares
// (ScriptNatives, scripting/vm/thingdef.h), filled and checked by the
// program; D_FillInterfaces and D_CheckInterfaces call these, so that they
// are filled before anything compiles scripts.

// Fills every layout, offset and variable of ScriptNatives.
void D_FillScriptNatives();

// A fatal error naming the first member of ScriptNatives that is not set.
void D_CheckScriptNatives();

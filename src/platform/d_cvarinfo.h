#pragma once
// CVARINFO: console variables that game data declares.

// Creates the variables of every CVARINFO lump, in load order, and then
// reads their saved values from the configuration's mod sections. Errors are
// script errors; what was created before one stays.
void ParseCVarInfo();

#pragma once
// The OPL emulator core the next OPL object is built with: 0 the OPL2 core,
// 1 to 3 the OPL3 cores; any other value means the OPL2 core.
extern int current_opl_core;

// current_opl_core becomes opl_core, or the digit 0 to 3 the argument text
// starts with (a song's or device's argument).
void OPL_SetCore(const char *args);

#pragma once
// Commands that run at a later game tic: the rest of a command string after
// "wait", and the commands met during start-up, which run at the first tic.
// Both are thinkers of status list 100 (DWaitingCommand, DStoredCommand).
// The thinker code links above the console: the dispatcher makes them
// through the foundation's imports (FoundationImports.DeferredCommand), and
// the thinkers run the commands through the functions below.

#include "core/foundationimports.h"

class FConsoleCommand;

// Runs deferred text as content the user did not type: UnsafeExecutionContext
// is raised for it and put back on every way out, errors included.
void C_RunWaitingText(const char *text);
// Runs a stored command as the console player with key 0.
void C_RunStoredCommand(FConsoleCommand *command, const char *text);

// Defers text (from its ';' on) by tics game tics through
// FoundationImports.DeferredCommand.Wait.
// During start-up the text is held instead: the first level start destroys
// every thinker made before it, which would lose what the command line and
// the start-up files asked for. The level start hands the held texts on.
void C_DeferWaitingText(const char *text, int tics, bool unsafe);
// Makes the waiting-command thinkers of the held texts, in their order; the
// level start calls it once its thinkers stand.
void C_ReleaseStartupWaits();
// Forgets the held texts (a restart runs the start-up commands again).
void C_ClearStartupWaits();

#pragma once
// Commands that run at a later game tic: the rest of a command string after
// "wait", and the commands met during start-up, which run at the first tic.
// Both are thinkers of status list 100 (DWaitingCommand, DStoredCommand).
// The thinker code links above the console: it fills in the hooks through
// which the dispatcher makes them, and its thinkers run the commands through
// the functions below.

class FConsoleCommand;

struct FDeferredCommandHooks
{
	// Runs text (from its ';' on) after tics game tics.
	void (*Wait)(const char *text, int tics, bool unsafe);
	// Runs the command with its text at the first game tic.
	void (*Store)(FConsoleCommand *command, const char *text);
};
extern FDeferredCommandHooks DeferredCommandHooks;

// Runs deferred text as content the user did not type: UnsafeExecutionContext
// is raised for it and put back on every way out, errors included.
void C_RunWaitingText(const char *text);
// Runs a stored command as the console player with key 0.
void C_RunStoredCommand(FConsoleCommand *command, const char *text);

// Defers text (from its ';' on) by tics game tics through the Wait hook.
// During start-up the text is held instead: the first level start destroys
// every thinker made before it, which would lose what the command line and
// the start-up files asked for. The level start hands the held texts on.
void C_DeferWaitingText(const char *text, int tics, bool unsafe);
// Makes the waiting-command thinkers of the held texts, in their order; the
// level start calls it once its thinkers stand.
void C_ReleaseStartupWaits();
// Forgets the held texts (a restart runs the start-up commands again).
void C_ClearStartupWaits();

#pragma once
// Commands that run at a later game tic: the rest of a command string after
// "wait", and the commands met during start-up, which run at the first tic.
//
// They are thinkers of status list 100 once the thinker lists exist. Until
// then they wait in a list of their own, in the order they were made, and
// FDeferredCommand::RunAll stands in for the thinker pass of one game tic.

#include "core/fstring.h"
#include "core/tarray.h"

class FConsoleCommand;

class FDeferredCommand
{
public:
	virtual ~FDeferredCommand() = default;

	FDeferredCommand(const FDeferredCommand &) = delete;
	FDeferredCommand &operator=(const FDeferredCommand &) = delete;

	virtual void Tick() = 0;
	// Marks the command dead; the list frees it after the pass.
	void Destroy() { Destroyed = true; }
	bool IsDestroyed() const { return Destroyed; }

	// Ticks every live command once, those made during the pass excepted,
	// and frees the dead ones.
	static void RunAll();
	// Frees every command, live or dead.
	static void DestroyAll();
	// The live and dead commands in the order they were made.
	static const TArray<FDeferredCommand *> &List();

protected:
	FDeferredCommand();

private:
	bool Destroyed = false;
};

// The text after a "wait"; runs when its tics are used up, always as
// content the user did not type.
class DWaitingCommand : public FDeferredCommand
{
public:
	DWaitingCommand(const char *cmd, int tics, bool unsafe);
	void Tick() override;

	FString WaitText;
	int WaitTics;
	bool WaitUnsafe;   // recorded for savegames; the text runs unsafe anyway
};

// A command met during start-up, run at the first game tic.
class DStoredCommand : public FDeferredCommand
{
public:
	DStoredCommand(FConsoleCommand *command, const char *args);
	void Tick() override;

	FConsoleCommand *StoredCmd;
	FString StoredText;
};

#pragma once
// Thinkers of status list 100 that run console commands at a later tic: the
// rest of a command string after "wait", and the commands met during
// start-up, which run at the first tic.

#include "core/fstring.h"
#include "objects/dthinker.h"

class FConsoleCommand;

class DWaitingCommand : public DThinker
{
	DECLARE_CLASS(DWaitingCommand, DThinker)
public:
	// One made from a savegame starts with no text, 1 tic left and false.
	DWaitingCommand();
	DWaitingCommand(const char *cmd, int tics, bool unsafe);

	// Counts its tics down; at 0 runs the text as content the user did not
	// type, whatever WaitUnsafe says, and destroys itself.
	void Tick() override;
	// "command", "ticsleft" and "unsafe", after the thinker's own keys.
	void Serialize(FSerializer &arc) override;

	FString WaitText;
	int WaitTics;
	bool WaitUnsafe; // recorded for savegames
};

class DStoredCommand : public DThinker
{
	DECLARE_CLASS(DStoredCommand, DThinker)
public:
	// Stored commands are never saved: one made from a savegame destroys
	// itself at once.
	DStoredCommand();
	DStoredCommand(FConsoleCommand *command, const char *args);

	// Runs the command at its first tic and destroys itself.
	void Tick() override;

	FConsoleCommand *StoredCmd;
	FString StoredText;
};

// The deferred commands and the list that ticks them.

#include "console/c_deferred.h"

#include "console/c_cvars.h"
#include "console/c_dispatch.h"
#include "gameflow/g_players.h"

namespace
{

TArray<FDeferredCommand *> DeferredCommands;

void FreeDead()
{
	unsigned kept = 0;
	for (unsigned i = 0; i < DeferredCommands.Size(); i++)
	{
		FDeferredCommand *command = DeferredCommands[i];
		if (command->IsDestroyed())
			delete command;
		else
			DeferredCommands[kept++] = command;
	}
	DeferredCommands.Resize(kept);
}

// Marks the command dead and puts the unsafe flag back on every way out,
// errors raised by the command included, so that a failing command neither
// runs again nor leaves the console unsafe.
class FRunGuard
{
public:
	FRunGuard(FDeferredCommand *command, bool unsafe)
	    : Command(command), SavedUnsafe(UnsafeExecutionContext)
	{
		UnsafeExecutionContext = unsafe;
	}
	~FRunGuard()
	{
		Command->Destroy();
		UnsafeExecutionContext = SavedUnsafe;
	}

private:
	FDeferredCommand *Command;
	bool SavedUnsafe;
};

} // namespace

FDeferredCommand::FDeferredCommand()
{
	DeferredCommands.Push(this);
}

void FDeferredCommand::RunAll()
{
	FreeDead();
	// Commands made during the pass (a deferred "wait") tick from the next one.
	unsigned count = DeferredCommands.Size();
	for (unsigned i = 0; i < count; i++)
	{
		FDeferredCommand *command = DeferredCommands[i];
		if (!command->IsDestroyed())
			command->Tick();
	}
	FreeDead();
}

void FDeferredCommand::DestroyAll()
{
	for (FDeferredCommand *command : DeferredCommands)
		delete command;
	DeferredCommands.Clear();
}

const TArray<FDeferredCommand *> &FDeferredCommand::List()
{
	return DeferredCommands;
}

DWaitingCommand::DWaitingCommand(const char *cmd, int tics, bool unsafe)
    : WaitText(cmd), WaitTics(tics), WaitUnsafe(unsafe)
{
}

void DWaitingCommand::Tick()
{
	if (--WaitTics > 0)
		return;
	FRunGuard guard(this, true);
	AddCommandString(WaitText, 0);
}

DStoredCommand::DStoredCommand(FConsoleCommand *command, const char *args)
    : StoredCmd(command), StoredText(args)
{
}

void DStoredCommand::Tick()
{
	FRunGuard guard(this, UnsafeExecutionContext);
	if (StoredCmd != nullptr && StoredText.IsNotEmpty())
	{
		FCommandLine args(StoredText);
		StoredCmd->Run(args, players[consoleplayer].mo, 0);
	}
}

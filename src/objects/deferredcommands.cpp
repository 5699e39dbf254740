/*
 * Runs console commands at a later tic: a waiting command counts its tics down and then runs its
 * text, and a stored command runs at its first tic. Both destroy themselves through a scope guard,
 * so neither runs twice even when the command raises an error.
 */
#include "objects/deferredcommands.h"

#include "console/c_deferred.h"
#include "objects/serializer.h"

IMPLEMENT_CLASS(DWaitingCommand, false, false)
IMPLEMENT_CLASS(DStoredCommand, false, false)

namespace
{

// Destroys the thinker on every way out, so that a command that raises an
// error does not run again.
class FDestroyAtEnd
{
public:
	explicit FDestroyAtEnd(DThinker *thinker) : Thinker(thinker) {}
	~FDestroyAtEnd() { Thinker->Destroy(); }
	FDestroyAtEnd(const FDestroyAtEnd &) = delete;
	FDestroyAtEnd &operator=(const FDestroyAtEnd &) = delete;

private:
	DThinker *Thinker;
};

} // namespace

DWaitingCommand::DWaitingCommand() : DThinker(STAT_DEFAULT), WaitTics(1), WaitUnsafe(false)
{
}

DWaitingCommand::DWaitingCommand(const char *cmd, int tics, bool unsafe)
    : DThinker(STAT_DEFAULT), WaitText(cmd), WaitTics(tics), WaitUnsafe(unsafe)
{
}

void DWaitingCommand::Tick()
{
	// The count is decremented before the test, so 3 tics run the text at the third Tick, and 0 or
	// 1 runs it at the first.
	if (--WaitTics > 0)
		return;
	FDestroyAtEnd destroy(this);
	C_RunWaitingText(WaitText);
}

void DWaitingCommand::Serialize(FSerializer &arc)
{
	Super::Serialize(arc);
	::Serialize(arc, "command", WaitText, static_cast<FString *>(nullptr));
	::Serialize(arc, "ticsleft", WaitTics, static_cast<int *>(nullptr));
	::Serialize(arc, "unsafe", WaitUnsafe, static_cast<bool *>(nullptr));
}

DStoredCommand::DStoredCommand() : DThinker(STAT_DEFAULT), StoredCmd(nullptr)
{
	// Only a savegame builds one this way, and it has no command to run.
	Destroy();
}

DStoredCommand::DStoredCommand(FConsoleCommand *command, const char *args)
    : DThinker(STAT_DEFAULT), StoredCmd(command), StoredText(args)
{
}

void DStoredCommand::Tick()
{
	FDestroyAtEnd destroy(this);
	// Null or empty text skips the run, but the guard still destroys the thinker.
	if (StoredCmd != nullptr && StoredText.IsNotEmpty())
		C_RunStoredCommand(StoredCmd, StoredText);
}

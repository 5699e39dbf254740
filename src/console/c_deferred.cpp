// What the deferred-command thinkers run.

#include "console/c_deferred.h"

#include <vector>

#include "console/c_console.h"
#include "console/c_cvars.h"
#include "console/c_dispatch.h"

namespace
{

// One held text, with the tic count and unsafe flag it will later be handed to Wait with.
struct FStartupWait
{
	FString Text;
	int Tics;
	bool Unsafe;
};

// Held in the order the texts were deferred, which is the order in which they are released.
std::vector<FStartupWait> StartupWaits;

} // namespace

void C_DeferWaitingText(const char *text, int tics, bool unsafe)
{
	if (C_InStartup())
	{
		StartupWaits.push_back(FStartupWait{FString(text), tics, unsafe});
		return;
	}
	// Outside start-up, when no Wait hook is set, the text is dropped instead of held.
	if (FoundationImports.DeferredCommand.Wait != nullptr)
		FoundationImports.DeferredCommand.Wait(text, tics, unsafe);
}

void C_ReleaseStartupWaits()
{
	// Without a Wait hook the held texts are kept, so a later call can still hand them on.
	if (StartupWaits.empty() || FoundationImports.DeferredCommand.Wait == nullptr)
		return;
	// Taken first: a hook that defers again must not see these twice.
	std::vector<FStartupWait> waits;
	waits.swap(StartupWaits);
	for (const FStartupWait &wait : waits)
		FoundationImports.DeferredCommand.Wait(wait.Text.GetChars(), wait.Tics, wait.Unsafe);
}

void C_ClearStartupWaits()
{
	StartupWaits.clear();
}

void C_RunWaitingText(const char *text)
{
	FUnsafeScope scope(true);
	AddCommandString(text, 0);
}

void C_RunStoredCommand(FConsoleCommand *command, const char *text)
{
	// FCommandLine borrows the text, so it must stay valid until Run returns.
	FCommandLine args(text);
	command->Run(args, FoundationImports.ConsolePlayer.ConsolePawn(), 0);
}

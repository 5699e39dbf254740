// Named events raised by a user or a script: console events, delivered at
// once on this machine, and network events, sent as net command 70 and
// delivered on every machine in the tic that executes them.

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "scripting/vm/eventcall.h"
#include "scripting/vm/eventrecords.h"
#include "scripting/vm/events.h"

namespace
{

// The network event's command code in the net command stream.
constexpr uint8_t DEM_NETEVENT = 70;

// Base-10 strtol clamped to 32 bits, as the command's arguments were read
// where long has 32 bits.
int EventArgument(const char *text)
{
	const long value = strtol(text, nullptr, 10);
	if (value > INT_MAX)
		return INT_MAX;
	if (value < INT_MIN)
		return INT_MIN;
	return int(value);
}

// The three arguments after the name; false (with the usage text printed)
// for a wrong word count.
bool ReadEventArguments(FCommandLine &argv, const char *usage, int (&args)[3])
{
	if (argv.argc() < 2 || argv.argc() > 5)
	{
		Printf("%s", usage);
		return false;
	}
	for (int i = 0; i < 3; i++)
		args[i] = i + 2 < argv.argc() ? EventArgument(argv[i + 2]) : 0;
	return true;
}

bool InLevel()
{
	return FoundationImports.EventHandler.GameState != nullptr && *FoundationImports.EventHandler.GameState == 0;
}

int SendNetworkEventNative(VMValue *params, TArray<VMValue> &defaults, int numparams, VMReturn *rets, int numrets)
{
	const FString &name = VMReadString(params, defaults, numparams, 0);
	const int arg1 = VMReadInt(params, defaults, numparams, 1);
	const int arg2 = VMReadInt(params, defaults, numparams, 2);
	const int arg3 = VMReadInt(params, defaults, numparams, 3);
	const bool sent = E_SendNetworkEvent(name, arg1, arg2, arg3, false);
	if (numrets < 1)
		return 0;
	rets[0].SetInt(sent);
	return 1;
}

} // namespace

VMNativeFunction *DEventHandler_SendNetworkEvent_VMPtr;
const AFuncDesc DEventHandler_SendNetworkEvent_Desc = {"DEventHandler", "SendNetworkEvent", SendNetworkEventNative,
    &DEventHandler_SendNetworkEvent_VMPtr};
AREG_RECORD(DEventHandler_SendNetworkEvent_Desc);

void DStaticEventHandler::ConsoleProcess(int player, const FString &name, int arg1, int arg2, int arg3, bool manual)
{
	FEventCallback &callback = player < 0 ? EventCallback_ConsoleProcess : EventCallback_NetworkProcess;
	if (VMFunction *func = E_FindOverride(this, callback))
	{
		FConsoleEvent e;
		e.Player = player;
		e.Name = name;
		e.Args[0] = arg1;
		e.Args[1] = arg2;
		e.Args[2] = arg3;
		e.IsManual = manual;
		E_CallOverride(func, this, &e);
	}
}

void E_Console(int player, const FString &name, int arg1, int arg2, int arg3, bool manual)
{
	DStaticEventHandler *handler = E_FirstEventHandler;
	while (handler != nullptr)
	{
		handler->ConsoleProcess(player, name, arg1, arg2, arg3, manual);
		handler = handler->next;
	}
}

// Command 70: the code, the name and its zero byte, the count (always 3),
// three big-endian 32-bit arguments and the manual byte; n + 15 bytes after
// the code. Peers of every machine read exactly this layout.
bool E_SendNetworkEvent(const FString &name, int arg1, int arg2, int arg3, bool manual)
{
	const FEventHandlerImports &net = FoundationImports.EventHandler;
	if (!InLevel() || net.NetWriteByte == nullptr || net.NetWriteString == nullptr || net.NetWriteLong == nullptr)
		return false;
	net.NetWriteByte(DEM_NETEVENT);
	net.NetWriteString(name.GetChars());
	net.NetWriteByte(3);
	net.NetWriteLong(arg1);
	net.NetWriteLong(arg2);
	net.NetWriteLong(arg3);
	net.NetWriteByte(manual);
	return true;
}

CCMD(event)
{
	int args[3];
	if (!ReadEventArguments(argv, "Usage: event <name> [arg1] [arg2] [arg3]\n", args))
		return;
	E_Console(-1, argv[1], args[0], args[1], args[2], true);
}

CCMD(netevent)
{
	if (!InLevel())
	{
		DPrintf(4, "netevent cannot be used outside of a map.\n");
		return;
	}
	int args[3];
	if (!ReadEventArguments(argv, "Usage: netevent <name> [arg1] [arg2] [arg3]\n", args))
		return;
	E_SendNetworkEvent(argv[1], args[0], args[1], args[2], true);
}

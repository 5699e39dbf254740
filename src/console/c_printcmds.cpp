// Registers the console's own print commands with the command system.

#include "console/c_console.h"
#include "console/c_dispatch.h"
#include "core/tarray.h"

namespace
{

void CallWithArgs(void (*handler)(int, const char *const *), FCommandLine &argv)
{
	TArray<const char *> args;
	for (int i = 0; i < argv.argc(); i++)
		args.Push(argv[i]);
	args.Push(nullptr);
	handler(argv.argc(), args.Data());
}

} // namespace

CCMD(echo)
{
	CallWithArgs(::Cmd_echo, argv);
}

CCMD(clear)
{
	CallWithArgs(::Cmd_clear, argv);
}

UNSAFE_CCMD(logfile)
{
	CallWithArgs(::Cmd_logfile, argv);
}

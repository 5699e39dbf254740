// Handlers of the console's own print commands. They are registered with the
// command system under the names "echo" and "clear".

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_notifybuffer.h"
#include "core/cmdlib.h"

// Prints the arguments with their backslash escapes decoded, separated by
// spaces; the pieces continue one line, which the last one ends.
void Cmd_echo(int argc, const char *const *argv)
{
	int last = argc - 1;
	for (int i = 1; i <= last; ++i)
	{
		FString formatted = strbin1(argv[i]);
		Printf("%s%s", formatted.GetChars(), i != last ? " " : "\n");
	}
}

void Cmd_clear(int, const char *const *)
{
	C_FlushDisplay();
	if (conbuffer != nullptr)
		conbuffer->Clear();
}

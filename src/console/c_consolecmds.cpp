// Handlers of the console's own print commands. They are registered with the
// command system under the names "echo" and "clear".

#include "console/c_console.h"
#include "console/c_consolebuffer.h"
#include "console/c_notifybuffer.h"

void Cmd_clear(int, const char *const *)
{
	C_FlushDisplay();
	if (conbuffer != nullptr)
		conbuffer->Clear();
}

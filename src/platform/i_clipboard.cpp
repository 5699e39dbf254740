// The clipboard. The system clipboard needs the video system's window; until
// it exists, copied text stays within the program.

#include "core/fstring.h"
#include "platform/i_system.h"

namespace
{

FString ClipboardText;

} // namespace

FString I_GetFromClipboard(bool)
{
	return ClipboardText;
}

void I_PutInClipboard(const char *str)
{
	ClipboardText = str;
}

// The clipboard. The system clipboard belongs to the video system's window;
// until SDL's video is up, copied text stays within the program.

#include <SDL.h>

#include "core/fstring.h"
#include "console/c_console.h"
#include "platform/i_system.h"

namespace
{

FString ClipboardText;

} // namespace

FString I_GetFromClipboard(bool)
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
		return ClipboardText;
	char *text = SDL_GetClipboardText();
	if (text == nullptr)
		return FString();
	FString copy = text;
	SDL_free(text);
	return copy;
}

void I_PutInClipboard(const char *str)
{
	if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
	{
		ClipboardText = str;
		return;
	}
	if (SDL_SetClipboardText(str) != 0)
		Printf("Could not copy to the clipboard: %s\n", SDL_GetError());
}

// The floor of a start: a process that starts SDL as the program does before
// anything of its own (the library itself and its timer) and exits. The
// start-up benchmark runs it beside the program to give its figure a
// reference measured on the same machine in the same run.

#include <SDL.h>

int main(int, char **)
{
	if (SDL_Init(0) < 0 || SDL_InitSubSystem(SDL_INIT_TIMER) < 0)
		return 1;
	SDL_Quit();
	return 0;
}

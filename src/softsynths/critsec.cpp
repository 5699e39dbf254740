// The lock of streamed music over an SDL mutex, which SDL makes re-entrant
// for the thread that holds it.

#include "softsynths/critsec.h"

#include <SDL.h>

#include "core/i_error.h"

#ifdef THYRREL_TEST_HOOKS
bool FCriticalSection::FailCreation = false;

void FCriticalSection::DropMutex()
{
	if (CritSec != nullptr)
		SDL_DestroyMutex(CritSec);
	CritSec = nullptr;
}
#endif

FCriticalSection::FCriticalSection()
{
#ifdef THYRREL_TEST_HOOKS
	CritSec = FailCreation ? nullptr : SDL_CreateMutex();
#else
	CritSec = SDL_CreateMutex();
#endif
	if (CritSec == nullptr)
		I_FatalError("Failed to create a critical section mutex.");
}

FCriticalSection::~FCriticalSection()
{
	if (CritSec != nullptr)
		SDL_DestroyMutex(CritSec);
}

void FCriticalSection::Enter()
{
	if (SDL_LockMutex(CritSec) != 0)
		I_FatalError("Failed entering a critical section.");
}

void FCriticalSection::Leave()
{
	if (SDL_UnlockMutex(CritSec) != 0)
		I_FatalError("Failed to leave a critical section.");
}

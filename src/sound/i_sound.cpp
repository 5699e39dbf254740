// No sound back end exists yet: the game runs silently, so there is nothing
// to create or shut down.

#include "sound/i_sound.h"

void I_InitSound()
{
}

void I_ShutdownSound()
{
}

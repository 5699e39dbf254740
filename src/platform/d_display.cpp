#include "platform/d_display.h"

#include "gameflow/g_state.h"

int NoWipe;
// The first frame shows the state start-up begins in, without a wipe.
int wipegamestate = Startup;

// Nothing can be drawn before the window exists: the window opens at the end
// of the first start-up, which the player classes gate still stops.
void D_Display()
{
}

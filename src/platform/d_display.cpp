#include "platform/d_display.h"

int NoWipe;

// Nothing can be drawn before the window exists: the window opens at the end
// of the first start-up, which the player classes gate still stops.
void D_Display()
{
}

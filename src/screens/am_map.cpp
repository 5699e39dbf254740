#include "screens/am_map.h"

bool automapactive;

// Nothing is drawn yet, so closing only clears the state.
void AM_Stop()
{
	automapactive = false;
}

// The GTK picker. GTK is not linked into the program yet, so the dialog is
// never available and the terminal prompt or the default choice answers.

#include "platform/i_pickiwad.h"

bool I_GtkAvailable()
{
	return false;
}

int I_PickIWad_Gtk(WadStuff *, int, bool, int)
{
	return -1;
}

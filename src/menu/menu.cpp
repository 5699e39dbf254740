// The menu state that the rest of the program reads. No menu can open yet.

#include "menu/menu.h"

DMenu *CurrentMenu;
int menuactive;

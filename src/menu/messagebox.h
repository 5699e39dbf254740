#pragma once
// Message boxes: a question (mode 0) whose confirmation calls a native
// handler and then opens the action menu, or a notice (mode 1) that any
// key closes. M_StartMessage and ActivateEndGameMenu are in menu.h.

#include "core/name.h"

class DMenu;

using hfunc = void (*)();

// Made and initialised by the script class "MessageBoxMenu", not activated.
DMenu *CreateMessageBoxMenu(DMenu *parent, const char *message, int messagemode, bool playsound,
    FName action = NAME_None, hfunc handler = nullptr);

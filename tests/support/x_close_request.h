#pragma once
// Asks a window to close as a window manager does when a person clicks its
// close button: a WM_DELETE_WINDOW client message, which the program answers
// by shutting down on its own. Destroying the window outright is no such
// request; it pulls the drawable from under the program.

#include <string>

// False, with the reason in error, when the display or the window cannot
// be reached.
bool XSendCloseRequest(const std::string &display, unsigned long window, std::string &error);

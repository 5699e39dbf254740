#pragma once
// Errors of the display server that the dialogs ignore while they are open.
// Kept apart from the engine's headers: the X library's own names clash with
// them.

#include <gtk/gtk.h>

// Starts ignoring the display's errors; returns the display to hand back, or
// null when the display has no such errors to trap.
GdkDisplay *I_GtkTrapDisplayErrors(GtkWidget *window);
// Stops ignoring them, dropping any that arrived; null does nothing.
void I_GtkUntrapDisplayErrors(GdkDisplay *display);

#include "platform/i_gtkerrortrap.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

GdkDisplay *I_GtkTrapDisplayErrors(GtkWidget *window)
{
#ifdef GDK_WINDOWING_X11
	GdkDisplay *display = gtk_widget_get_display(window);
	if (GDK_IS_X11_DISPLAY(display))
	{
		gdk_x11_display_error_trap_push(display);
		return display;
	}
#else
	(void)window;
#endif
	return nullptr;
}

void I_GtkUntrapDisplayErrors(GdkDisplay *display)
{
#ifdef GDK_WINDOWING_X11
	if (display != nullptr)
		gdk_x11_display_error_trap_pop_ignored(display);
#else
	(void)display;
#endif
}

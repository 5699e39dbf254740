#include "platform/i_gtkerrortrap.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/i_gtkapi.h"

namespace
{

// GTK's functions, from the library loaded at run time; the dialogs load it
// before they make a window, so each is there by the time it is asked for.
template<class F>
F TrapGtkFunction(const char *name)
{
	return reinterpret_cast<F>(I_GtkSymbol(name));
}

} // namespace

GdkDisplay *I_GtkTrapDisplayErrors(GtkWidget *window)
{
#ifdef GDK_WINDOWING_X11
	static const auto displayOf = TrapGtkFunction<decltype(&gtk_widget_get_display)>("gtk_widget_get_display");
	static const auto x11Type = TrapGtkFunction<decltype(&gdk_x11_display_get_type)>("gdk_x11_display_get_type");
	static const auto isA = TrapGtkFunction<decltype(&g_type_check_instance_is_a)>("g_type_check_instance_is_a");
	static const auto push =
	    TrapGtkFunction<decltype(&gdk_x11_display_error_trap_push)>("gdk_x11_display_error_trap_push");
	if (displayOf == nullptr || x11Type == nullptr || isA == nullptr || push == nullptr)
		return nullptr;
	GdkDisplay *display = displayOf(window);
	// GDK_IS_X11_DISPLAY, through the loaded functions.
	if (display != nullptr && isA(reinterpret_cast<GTypeInstance *>(display), x11Type()))
	{
		push(display);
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
	static const auto pop = TrapGtkFunction<decltype(&gdk_x11_display_error_trap_pop_ignored)>(
	    "gdk_x11_display_error_trap_pop_ignored");
	if (display != nullptr && pop != nullptr)
		pop(display);
#else
	(void)display;
#endif
}

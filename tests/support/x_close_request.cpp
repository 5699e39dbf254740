/*
 * Opens its own connection to the named display, sends the window a WM_PROTOCOLS client message
 * carrying WM_DELETE_WINDOW, and closes the connection again, so each call stands alone.
 */
#include "support/x_close_request.h"

// Xlib's graphics-context type would clash with the engine's collector.
#define GC XlibGC
#include <X11/Xlib.h>
#undef GC

bool XSendCloseRequest(const std::string &display, unsigned long window, std::string &error)
{
	Display *dpy = XOpenDisplay(display.c_str());
	if (dpy == nullptr)
	{
		error = "cannot open display " + display;
		return false;
	}
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = Window(window);
	event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
	event.xclient.data.l[1] = CurrentTime;
	const bool sent = XSendEvent(dpy, Window(window), False, NoEventMask, &event) != 0;
	// XSync makes the server handle the send before the connection closes.
	XSync(dpy, False);
	XCloseDisplay(dpy);
	if (!sent)
		error = "the close request could not be sent";
	return sent;
}

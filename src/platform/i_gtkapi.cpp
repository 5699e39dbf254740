#include "platform/i_gtkapi.h"

#include <dlfcn.h>

namespace
{

void *GtkLibrary()
{
	// Global, as if linked: GTK's own modules (input methods, themes) look
	// for its functions among the process's. Never closed: GTK cannot be
	// unloaded once started.
	static void *const library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
	return library;
}

} // namespace

bool I_LoadGtk()
{
	return GtkLibrary() != nullptr;
}

void *I_GtkSymbol(const char *name)
{
	void *library = GtkLibrary();
	return library != nullptr ? dlsym(library, name) : nullptr;
}

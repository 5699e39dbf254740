// The process entry: prepares the process and hands over to the start-up
// sequence.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <new>
#include <unistd.h>

#include <SDL.h>

#include "console/c_console.h"
#include "core/version.h"
#include "objects/dargs.h"
#include "platform/i_crash.h"
#include "platform/i_joystick.h"
#include "platform/i_system.h"
#include "platform/i_testhooks.h"
#include "program/d_interfaces.h"
#include "program/d_main.h"

int main(int argc, char **argv)
{
	int signals[] = {SIGSEGV, SIGILL, SIGFPE, SIGBUS};
	cc_install_handlers(argc, argv, 4, signals, "thyrrel-crash.log", CrashTextCallback);

	printf("Thyrrel %s - %s - SDL version\nCompiled on %s\n", GetVersionString(), GetGitTime(), __DATE__);

	// The program may be installed set-user-id; it never needs the privilege.
	if (seteuid(getuid()) != 0)
		perror("seteuid");

	std::set_new_handler(NewHandlerFatal);

	// Configuration and script text always use '.' as the decimal point.
	setenv("LC_NUMERIC", "C", 1);
	setlocale(LC_ALL, "C");

	if (SDL_Init(0) < 0)
	{
		fprintf(stderr, "Could not initialize SDL:\n%s\n", SDL_GetError());
		return -1;
	}
	addterm(SDL_Quit, "SDL_Quit");
	printf("\n");

	try
	{
		// Before anything calls up across a layer: an entry left empty
		// stops the program here, by name.
		D_FillInterfaces();
		D_CheckInterfaces();

		Args = new DArgs(argc, argv);

		atexit(call_terms);
		addterm(I_Quit, "I_Quit");

		I_SetProgDir(argv[0]);

		I_StartupJoysticks();
		C_InitConsole(640, 200, false);

		I_RunTestHook();

		D_YelkMain();
	}
	catch (const CYelkError &error)
	{
		I_ShutdownJoysticks();
		if (error.GetMessage()[0] != '\0')
			fprintf(stderr, "%s\n", error.GetMessage());
		exit(-1);
	}
	catch (...)
	{
		call_terms();
		throw;
	}
	return 0;
}

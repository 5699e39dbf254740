/*
 * Sets progdir to the running program's folder, with a trailing slash, taken from argv[0] resolved
 * through realpath where possible.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/fstring.h"
#include "platform/i_system.h"

void I_SetProgDir(const char *argv0)
{
	char path[PATH_MAX];
	if (realpath(argv0, path) == nullptr)
	{
		strncpy(path, argv0, sizeof(path) - 1);
		path[sizeof(path) - 1] = '\0';
	}
	char *slash = strrchr(path, '/');
	if (slash == nullptr)
	{
		progdir = "./";
		return;
	}
	slash[1] = '\0';
	progdir = path;
}

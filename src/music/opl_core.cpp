/*
 * Only the first character counts: "2x" picks core 2, while "4" or null keeps opl_core.
 */
#include "music/opl_core.h"

#include "oplsynth/opl_settings.h"

int current_opl_core = 0;

void OPL_SetCore(const char *args)
{
	current_opl_core = opl_core;
	if (args != nullptr && *args >= '0' && *args <= '3')
		current_opl_core = *args - '0';
}

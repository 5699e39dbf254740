/*
 * Splits a ",CD," music name into its track number and its optional hexadecimal disc identity.
 */
#include "sound/s_cdmusicname.h"

#include <cstdlib>
#include <strings.h>

bool S_ParseCDMusicName(const char *name, int *track, unsigned int *id)
{
	if (name == nullptr || strncasecmp(name, ",CD,", 4) != 0)
		return false;
	char *end;
	*track = int(strtoul(name + 4, &end, 0));
	*id = *end == ',' ? unsigned(strtoul(end + 1, nullptr, 16)) : 0;
	return true;
}

// Until the map translators exist a line keeps its tag as its first argument
// and carries no special, and sector types pass through unchanged.

#include "maploader/p_xlat.h"

#include "maploader/r_defs.h"

void P_TranslateLineDef(line_t *ld, maplinedef_t *mld, int)
{
	ld->flags = 0;
	ld->special = 0;
	ld->args[0] = mld->tag;
	for (int i = 1; i < 5; i++)
		ld->args[i] = 0;
}

int P_TranslateSectorSpecial(int special)
{
	return special;
}

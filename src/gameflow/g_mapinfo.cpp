// The MAPINFO reader.

#include "gameflow/g_mapinfo.h"

void FMapInfoParser::ParseOpenBrace()
{
	sc.MustGetStringName("{");
}

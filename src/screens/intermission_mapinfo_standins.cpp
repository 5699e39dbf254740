// The least readers of the intermission and automap blocks of MAPINFO:
// they take the block off the text and define nothing, so no end-game
// keyword names a sequence yet.

#include "gameflow/g_mapinfo.h"
#include "screens/intermission.h"

void FMapInfoParser::ParseIntermission()
{
	sc.MustGetString();
	SkipBlock("intermission");
}

void FMapInfoParser::ParseAMColors(bool)
{
	SkipBlock("automap");
}

FName FMapInfoParser::CheckEndSequence()
{
	return NAME_None;
}

void DeinitIntermissions()
{
}
